#ifndef KESTAL_PLAYER_HPP
#define KESTAL_PLAYER_HPP

// Player control and movement physics: buttons into the player's intents,
// ground, air and rolling movement, gravity, jumping and free movement. The
// records they move are world/Players'.

#include "world/Players.hpp"

void ProcessPlayerControl(Player *player);
void SetMovementStats(PlayerMovementStats *stats);

void DefaultGroundMovement(Player *player);
void DefaultAirMovement(Player *player);
void DefaultRollingMovement(Player *player);
void DefaultGravityTrue(Player *player);
void DefaultGravityFalse(Player *player);
void DefaultJumpAction(Player *player);

void ProcessDebugMode(Player *player);

#endif
