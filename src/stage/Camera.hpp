#ifndef KESTAL_CAMERA_HPP
#define KESTAL_CAMERA_HPP

// The camera's three ways of following player 0 (with a lag and a look
// window, centred, locked), which move the scroll window of
// world/CameraState.

#include "world/Players.hpp"

void SetPlayerScreenPosition(Player *player);
void SetPlayerScreenPositionCentred(Player *player);
void SetPlayerLockedScreenPosition(Player *player);

#endif
