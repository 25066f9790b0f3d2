#include "collision/Collision.hpp"

CollisionSensor sensors[6];
int collisionLeft = 0;
int collisionTop = 0;
int collisionRight = 0;
int collisionBottom = 0;

void ProcessPlayerTileCollisions(Player *player) {} // in progress
void ProcessTracedCollision(Player *player) {}
void ProcessPathGrip(Player *player) {}
void SetPathGripSensors(Player *player) {}
void FindFloorPosition(Player *player, CollisionSensor *sensor, int startY) {}
void FindLWallPosition(Player *player, CollisionSensor *sensor, int startX) {}
void FindRoofPosition(Player *player, CollisionSensor *sensor, int startY) {}
void FindRWallPosition(Player *player, CollisionSensor *sensor, int startX) {}
void FloorCollision(Player *player, CollisionSensor *sensor) {}
void LWallCollision(Player *player, CollisionSensor *sensor) {}
void RoofCollision(Player *player, CollisionSensor *sensor) {}
void RWallCollision(Player *player, CollisionSensor *sensor) {}
