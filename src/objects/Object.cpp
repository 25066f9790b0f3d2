/*
 * Runs the entity table through a frame in two passes. ProcessObjects walks objectEntityList in
 * slot order, runs player control or object scripts, and files the slot of what it ran under its
 * drawOrder; DrawObjectList later replays one layer from those lists, so it needs a ProcessObjects
 * pass first. ProcessStartupObjects has to come before both, because it runs each type's startup
 * script and records which sprite frames belong to that type. The globals objectLoop and
 * activePlayer carry the current entity and player into the scripts.
 */
#include "objects/Object.hpp"

#include "collision/Collision.hpp"
#include "engine/Wrap.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "stage/Scene.hpp"

// Zero-filled at start, which makes every slot OBJ_TYPE_BLANKOBJECT and therefore free.
Entity objectEntityList[ENTITY_COUNT];
DrawListEntry drawListEntries[DRAWLAYER_COUNT];
int objectLoop = 0;
int activePlayerCount = 1;

// A subroutine is present when its first word is a real opcode; empty
// entries point at the final 0 of the store.
static inline bool HasCode(int scriptCodePtr)
{
    // The range tests come first so that a bad pointer counts as an absent subroutine instead of
    // reading outside scriptData.
    return scriptCodePtr >= 0 && scriptCodePtr < SCRIPTDATA_COUNT && scriptData[scriptCodePtr] > 0;
}

static inline void RunSub(const ScriptPtr &sub, uint8_t kind)
{
    if (HasCode(sub.scriptCodePtr))
        ProcessScript(sub.scriptCodePtr, sub.jumpTablePtr, kind);
}

void ProcessStartupObjects()
{
    scriptFrameCount = 0;
    ClearAnimationData();
    activePlayer = 0;
    activePlayerCount = 1;
    scriptEng.arrayPosition[2] = TEMPENTITY_START;

    // Startup scripts need an entity to act on, so the first temporary slot is lent to each type
    // in turn.
    Entity *scratch = &objectEntityList[TEMPENTITY_START];
    for (int t = 0; t < OBJECT_COUNT; ++t) {
        ObjectScript *script = &objectScriptList[t];
        objectLoop = TEMPENTITY_START;
        scratch->type = (uint8_t)t;
        // A type's frames are whatever its startup script appends: if the count goes from 10 to
        // 13, the type starts at scriptFrames[10] and owns 3 frames. The count is stored in a
        // byte, so it must stay below 256.
        const int before = scriptFrameCount;
        script->frameStartPtr = &scriptFrames[before];
        script->spriteSheetID = 0;
        RunSub(script->subStartup, SUB_SETUP);
        script->frameCount = (uint8_t)(scriptFrameCount - before);
    }
    // Frees the borrowed slot; otherwise ProcessObjects would run it as an object of the last
    // type.
    scratch->type = OBJ_TYPE_BLANKOBJECT;
}

bool InActivityWindow(const Entity *entity)
{
    // The offsets are script-writable; the window's edges wrap as on the console.
    const int x = entity->XPos >> 16;
    const int y = entity->YPos >> 16;
    // All four edges are exclusive. With xScrollOffset 1000 and a 320-wide screen, x has to lie
    // between 873 and 1447.
    return x > WrapSub(xScrollOffset, OBJECT_BORDER_X1) && x < WrapAdd(xScrollOffset, OBJECT_BORDER_X2)
           && y > WrapSub(yScrollOffset, OBJECT_BORDER_Y1) && y < WrapAdd(yScrollOffset, OBJECT_BORDER_Y2);
}

// Back from free movement to the player's normal control.
static void LeaveDebugMode(Entity *entity, Player *player)
{
    entity->propertyValue = 0;
    player->tileCollisions = 1;
    player->objectInteraction = 1;
    // Mode 0 makes ProcessPlayerControl read the keys again, whatever mode was set before.
    player->controlMode = 0;
}

bool SetPlayerDebugMode(bool on)
{
    Entity *entity = &objectEntityList[0];
    Player *player = &playerList[0];
    if (entity->type != OBJ_TYPE_PLAYER)
        return false;
    // Switching off touches only a player that is in debug mode, so a propertyValue of 1 survives
    // the call.
    if (!on) {
        if (entity->propertyValue == 2)
            LeaveDebugMode(entity, player);
        return true;
    }
    if (entity->propertyValue == 2)
        return true;
    // Free movement starts from rest, through walls and past every object.
    entity->propertyValue = 2;
    player->tileCollisions = 0;
    player->objectInteraction = 0;
    player->speed = 0;
    player->XVelocity = 0;
    player->YVelocity = 0;
    return true;
}

// propertyValue picks the order of work: 0 runs both scripts and then animates, 1 animates before
// the main script and runs no state script, 2 is free movement. The slot indexes the player tables
// directly, so the caller must keep it below PLAYER_COUNT.
static void ProcessPlayerEntity(Entity *entity, int slot)
{
    Player *player = &playerList[slot];
    PlayerScript *script = &playerScriptList[slot];
    switch (entity->propertyValue) {
        case 0:
            activePlayer = slot;
            ProcessPlayerControl(player);
            // Cleared before the scripts run, so a speed they set lasts for this frame only.
            player->animationSpeed = 0;
            if (HasCode(script->scriptCodePtr_PlayerMain))
                ProcessScript(script->scriptCodePtr_PlayerMain, script->jumpTablePtr_PlayerMain, SUB_PLAYERMAIN);
            // The main subroutine may have changed the state.
            if (HasCode(script->scriptCodePtr_PlayerState[player->state]))
                ProcessScript(script->scriptCodePtr_PlayerState[player->state],
                              script->jumpTablePtr_PlayerState[player->state], SUB_PLAYERSTATE);
            ProcessPlayerAnimation(player);
            if (player->tileCollisions)
                ProcessPlayerTileCollisions(player);
            break;
        case 1:
            ProcessPlayerControl(player);
            ProcessPlayerAnimation(player);
            if (HasCode(script->scriptCodePtr_PlayerMain))
                ProcessScript(script->scriptCodePtr_PlayerMain, script->jumpTablePtr_PlayerMain, SUB_PLAYERMAIN);
            if (player->tileCollisions)
                ProcessPlayerTileCollisions(player);
            break;
        case 2:
            ProcessPlayerControl(player);
            ProcessDebugMode(player);
            if (slot == 0) {
                cameraEnabled = 1;
                // Tested after the move, so the frame in which B is pressed still moves freely and
                // normal control starts with the next one.
                if (keyPress.B)
                    LeaveDebugMode(entity, player);
            }
            break;
        default: break;
    }
}

void ProcessObjects()
{
    // The lists are rebuilt from nothing each frame; an entity skipped below is therefore not
    // drawn either.
    for (int l = 0; l < DRAWLAYER_COUNT; ++l)
        drawListEntries[l].listSize = 0;
    objectHitboxCount = 0;

    // The global is the loop counter itself, so code called from the loop must leave it unchanged
    // or entities are skipped or repeated.
    for (objectLoop = 0; objectLoop < ENTITY_COUNT; ++objectLoop) {
        Entity *entity = &objectEntityList[objectLoop];
        if (entity->type == OBJ_TYPE_BLANKOBJECT)
            continue;
        if (entity->priority == PRIORITY_BOUNDS && !InActivityWindow(entity))
            continue;

        if (entity->type == OBJ_TYPE_PLAYER) {
            // Only the first PLAYER_COUNT slots have a player record, so a player type anywhere
            // else is erased.
            if (objectLoop >= PLAYER_COUNT) {
                entity->type = OBJ_TYPE_BLANKOBJECT;
                continue;
            }
            ProcessPlayerEntity(entity, objectLoop);
        }
        else {
            const ObjectScript *script = &objectScriptList[entity->type];
            activePlayer = 0;
            RunSub(script->subMain, SUB_MAIN);
            if (HasCode(script->subPlayerInteraction.scriptCodePtr)) {
                // The interaction script runs once per player and finds that player through
                // activePlayer. The counter ends at activePlayerCount, which is why it is set
                // again before other scripts run.
                for (activePlayer = 0; activePlayer < activePlayerCount; ++activePlayer) {
                    if (activePlayer < PLAYER_COUNT && playerList[activePlayer].objectInteraction)
                        ProcessScript(script->subPlayerInteraction.scriptCodePtr,
                                      script->subPlayerInteraction.jumpTablePtr, SUB_PLAYERINTERACTION);
                }
            }
        }

        // Scripts may have just moved the entity to another list.
        if (entity->drawOrder < DRAWLAYER_COUNT) {
            // A drawOrder of 7 or more hides the entity while its scripts still run. Within a
            // layer, higher slots are drawn later.
            DrawListEntry *list = &drawListEntries[entity->drawOrder];
            list->entityRefs[list->listSize++] = objectLoop;
        }
    }
}

void DrawObjectList(int layer)
{
    if (layer < 0 || layer >= DRAWLAYER_COUNT)
        return;
    const DrawListEntry *list = &drawListEntries[layer];
    for (int i = 0; i < list->listSize; ++i) {
        objectLoop = list->entityRefs[i];
        const Entity *entity = &objectEntityList[objectLoop];
        if (entity->type == OBJ_TYPE_PLAYER) {
            // A script can turn an object into a player after the frame pass
            // listed it; only the two player slots have a player record.
            if (objectLoop >= PLAYER_COUNT)
                continue;
            Player *player = &playerList[objectLoop];
            // Done before the visibility test, so animation changes are also handled for a hidden
            // player.
            ProcessPlayerAnimationChange(player);
            if (player->visible) {
                SpriteFrame *frame = GetPlayerFrame(player);
                if (frame)
                    DrawPlayer(player, frame);
            }
        }
        else if (entity->type != OBJ_TYPE_BLANKOBJECT) {
            activePlayer = 0;
            RunSub(objectScriptList[entity->type].subDraw, SUB_DRAW);
        }
    }
}

void ResetObjectEntity(int slot, int type, int propertyValue, int XPos, int YPos)
{
    if (slot < 0 || slot >= ENTITY_COUNT)
        return;
    Entity *entity = &objectEntityList[slot];
    // The cast keeps the low byte, so the type stays within the 256 object types.
    entity->type = (uint8_t)type;
    entity->propertyValue = (uint8_t)propertyValue;
    entity->XPos = XPos;
    entity->YPos = YPos;
    entity->state = 0;
    entity->priority = PRIORITY_BOUNDS;
    entity->drawOrder = 3;
    entity->direction = 0;
    entity->inkEffect = INK_NONE;
    entity->frame = 0;
    entity->rotation = 0;
    entity->scale = 512;
    for (int i = 0; i < 8; ++i)
        entity->values[i] = 0;
}

// arrayPosition[2] remembers the slot used last. If that slot is still busy the next one is taken,
// and past the end the search wraps: from 1183 to 1056. A cursor outside the temporary range also
// restarts at 1056.
void CreateTempObject(int type, int propertyValue, int XPos, int YPos)
{
    int slot = scriptEng.arrayPosition[2];
    if (slot < TEMPENTITY_START || slot >= ENTITY_COUNT)
        slot = TEMPENTITY_START;
    if (objectEntityList[slot].type != OBJ_TYPE_BLANKOBJECT) {
        // One step only: when the next slot is busy too it is taken over.
        if (++slot >= ENTITY_COUNT)
            slot = TEMPENTITY_START;
    }
    scriptEng.arrayPosition[2] = slot;
    ResetObjectEntity(slot, type, propertyValue, XPos, YPos);
    // Has to follow the reset, which sets PRIORITY_BOUNDS; temporary objects keep running outside
    // the activity window.
    objectEntityList[slot].priority = PRIORITY_ALWAYS;
}
