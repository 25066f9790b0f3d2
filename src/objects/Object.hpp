#ifndef KESTAL_OBJECT_HPP
#define KESTAL_OBJECT_HPP

// What scripts and hosts do to single entities: reset one, create a
// temporary one, ask whether it is in the activity window, switch player 0's
// free movement. The per-frame pass over the table is stage/ObjectPass's;
// the table's slot ranges, the priorities and what a player entity's mode
// runs are told at the top of world/Entities.hpp.

#include "engine/Wrap.hpp"
#include "render/Drawing.hpp"
#include "world/CameraState.hpp"
#include "world/Entities.hpp"
#include "world/Players.hpp"

// Puts player 0 into the free-movement (debug) control mode or back into
// its normal one, as pressing B in that mode does. False when slot 0 holds
// no player.
bool SetPlayerDebugMode(bool on);
// Back from free movement to the player's normal control.
void LeaveDebugMode(Entity *entity, Player *player);

// Engine side of the entity built-ins.
void ResetObjectEntity(int slot, int type, int propertyValue, int XPos, int YPos);
// Whether the entity lies inside the window around the camera where entities
// with the bounds priority run; Object.OutOfBounds reads its negation. Asked
// for every entity of every frame, so the object pass has it inline.
inline bool InActivityWindow(const Entity *entity)
{
    // The offsets are script-writable; the window's edges wrap as on the console.
    const int x = entity->XPos >> 16;
    const int y = entity->YPos >> 16;
    return x > WrapSub(xScrollOffset, OBJECT_BORDER_X1) && x < WrapAdd(xScrollOffset, OBJECT_BORDER_X2)
           && y > WrapSub(yScrollOffset, OBJECT_BORDER_Y1) && y < WrapAdd(yScrollOffset, OBJECT_BORDER_Y2);
}
void CreateTempObject(int type, int propertyValue, int XPos, int YPos);

#endif
