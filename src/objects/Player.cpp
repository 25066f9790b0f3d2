#include "objects/Player.hpp"

Player playerList[PLAYER_COUNT];
int activePlayer = 0;

uint16_t upBuffer = 0;
uint16_t downBuffer = 0;
uint16_t leftBuffer = 0;
uint16_t rightBuffer = 0;
uint16_t jumpPressBuffer = 0;
uint16_t jumpHoldBuffer = 0;

void ProcessPlayerControl(Player *player) {} // in progress
void SetMovementStats(PlayerMovementStats *stats) {}
void DefaultGroundMovement(Player *player) {}
void DefaultAirMovement(Player *player) {}
void DefaultRollingMovement(Player *player) {}
void DefaultGravityTrue(Player *player) {}
void DefaultGravityFalse(Player *player) {}
void DefaultJumpAction(Player *player) {}
void ProcessDebugMode(Player *player) {}
