// What scripts and hosts do to single entities: reset, temporary objects,
// the activity window, player 0's free movement (world/Entities.hpp tells
// the table's design).
#include "objects/Object.hpp"

#include "engine/Wrap.hpp"
#include "render/Drawing.hpp"
#include "world/CameraState.hpp"
#include "world/ScriptRegisters.hpp"

// Back from free movement to the player's normal control.
void LeaveDebugMode(Entity *entity, Player *player)
{
    entity->propertyValue = 0;
    player->tileCollisions = 1;
    player->objectInteraction = 1;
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
