// The object pass: startup subroutines at a stage load, and each frame the
// entities' scripts, the players' movement and the draw lists.
#include "stage/ObjectPass.hpp"

#include "collision/Collision.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "script/Script.hpp"
#include "world/CameraState.hpp"
#include "world/Entities.hpp"
#include "world/Players.hpp"

// A subroutine is present when its first word is a real opcode; empty
// entries point at the final 0 of the store.
static inline bool HasCode(int scriptCodePtr)
{
    // The range tests come first, so a pointer outside the store is never used as an index.
    return scriptCodePtr >= 0 && scriptCodePtr < SCRIPTDATA_COUNT && scriptData[scriptCodePtr] > 0;
}

static inline void RunSub(const ScriptPtr &sub, uint8_t kind)
{
    if (HasCode(sub.scriptCodePtr))
        ProcessScript(sub.scriptCodePtr, sub.jumpTablePtr, kind);
}

// Runs each type's startup subroutine once on a single scratch entity. Only its type is set anew
// for each turn, so other fields keep what an earlier startup wrote.
void ProcessStartupObjects()
{
    scriptFrameCount = 0;
    ClearAnimationData();
    activePlayer = 0;
    activePlayerCount = 1;
    scriptEng.arrayPosition[2] = TEMPENTITY_START;

    Entity *scratch = &objectEntityList[TEMPENTITY_START];
    for (int t = 0; t < OBJECT_COUNT; ++t) {
        ObjectScript *script = &objectScriptList[t];
        objectLoop = TEMPENTITY_START;
        scratch->type = (uint8_t)t;
        // Frames of all types lie packed in one array. If earlier types added 40 and this one adds
        // 5, its frames start at index 40 and its count is 5; the count is kept in a byte.
        const int before = scriptFrameCount;
        script->frameStartPtr = &scriptFrames[before];
        script->spriteSheetID = 0;
        RunSub(script->subStartup, SUB_SETUP);
        script->frameCount = (uint8_t)(scriptFrameCount - before);
    }
    // A blank type makes the frame pass and the drawing skip the scratch entity.
    scratch->type = OBJ_TYPE_BLANKOBJECT;
}

static void ProcessPlayerEntity(Entity *entity, int slot)
{
    Player *player = &playerList[slot];
    PlayerScript *script = &playerScriptList[slot];
    switch (entity->propertyValue) {
        case PLAYERMODE_NORMAL:
            activePlayer = slot;
            ProcessPlayerControl(player);
            // Cleared before the scripts and used after them, so a speed set by a script lasts one
            // frame unless it is set again.
            player->animationSpeed = 0;
            if (HasCode(script->scriptCodePtr_PlayerMain))
                ProcessScript(script->scriptCodePtr_PlayerMain, script->jumpTablePtr_PlayerMain, SUB_PLAYERMAIN);
            // The main subroutine may have changed the state.
            if (HasCode(script->scriptCodePtr_PlayerState[player->state]))
                ProcessScript(script->scriptCodePtr_PlayerState[player->state],
                              script->jumpTablePtr_PlayerState[player->state], SUB_PLAYERSTATE);
            // Animation and tile collision follow both subroutines, so they act on what the
            // scripts decided this frame, including a change to tileCollisions.
            ProcessPlayerAnimation(player);
            if (player->tileCollisions)
                ProcessPlayerTileCollisions(player);
            break;
        case PLAYERMODE_NO_STATE:
            ProcessPlayerControl(player);
            // Here the animation runs before the main subroutine, so an animation chosen there is
            // first processed on the next frame.
            ProcessPlayerAnimation(player);
            if (HasCode(script->scriptCodePtr_PlayerMain))
                ProcessScript(script->scriptCodePtr_PlayerMain, script->jumpTablePtr_PlayerMain, SUB_PLAYERMAIN);
            if (player->tileCollisions)
                ProcessPlayerTileCollisions(player);
            break;
        case PLAYERMODE_DEBUG:
            ProcessPlayerControl(player);
            ProcessDebugMode(player);
            // Debug mode runs no player subroutine and no tile collision. Only slot 0 turns the
            // camera on and can leave the mode.
            if (slot == 0) {
                cameraEnabled = 1;
                if (keyPress.B)
                    LeaveDebugMode(entity, player);
            }
            break;
        default: break;
    }
}

void ProcessObjects()
{
    for (int l = 0; l < DRAWLAYER_COUNT; ++l)
        drawListEntries[l].listSize = 0;
    objectHitboxCount = 0;

    // objectLoop is a global that tells the called code which entity is current; a callee that
    // changed it without restoring it would redirect this loop.
    for (objectLoop = 0; objectLoop < ENTITY_COUNT; ++objectLoop) {
        Entity *entity = &objectEntityList[objectLoop];
        if (entity->type == OBJ_TYPE_BLANKOBJECT)
            continue;
        // An entity skipped here is not listed for drawing either.
        if (entity->priority == PRIORITY_BOUNDS && !InActivityWindow(entity))
            continue;

        if (entity->type == OBJ_TYPE_PLAYER) {
            // playerList has a record only for the first PLAYER_COUNT slots, so a player type in a
            // later slot is blanked before it can index past them.
            if (objectLoop >= PLAYER_COUNT) {
                entity->type = OBJ_TYPE_BLANKOBJECT;
                continue;
            }
            ProcessPlayerEntity(entity, objectLoop);
        }
        else {
            // Looked up once: if the main subroutine changes the entity's type, the interaction
            // subroutine run below is still the old type's.
            const ObjectScript *script = &objectScriptList[entity->type];
            // Reset for each object, because player entities and the interaction loop below leave
            // other values behind.
            activePlayer = 0;
            RunSub(script->subMain, SUB_MAIN);
            if (HasCode(script->subPlayerInteraction.scriptCodePtr)) {
                for (activePlayer = 0; activePlayer < activePlayerCount; ++activePlayer) {
                    if (activePlayer < PLAYER_COUNT && playerList[activePlayer].objectInteraction)
                        ProcessScript(script->subPlayerInteraction.scriptCodePtr,
                                      script->subPlayerInteraction.jumpTablePtr, SUB_PLAYERINTERACTION);
                }
            }
        }

        // Scripts may have just moved the entity to another list.
        if (entity->drawOrder < DRAWLAYER_COUNT) {
            // Slots are appended in ascending order, so within a layer higher slots are drawn
            // later. An entity that blanked itself in its script is still listed, and
            // DrawObjectList passes over it.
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
            // Runs for invisible players too, so an animation change is not held back until they
            // are shown.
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

