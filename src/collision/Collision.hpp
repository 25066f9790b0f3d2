#ifndef KESTAL_COLLISION_HPP
#define KESTAL_COLLISION_HPP

#include "objects/Animation.hpp"
#include "objects/Player.hpp"

enum CollisionModes {
    CMODE_FLOOR = 0,
    CMODE_LWALL = 1,
    CMODE_ROOF = 2,
    CMODE_RWALL = 3,
};

enum CollisionSidess {
    CSIDE_FLOOR = 0,
    CSIDE_LWALL = 1,
    CSIDE_RWALL = 2,
    CSIDE_ROOF = 3,
};

enum ObjectCollisionTypes {
    C_TOUCH = 0,
    C_BOX = 1,
    C_PLATFORM = 2,
};

struct CollisionSensor {
    int XPos;
    int YPos;
    int angle;
    bool collided;
};

extern CollisionSensor sensors[6];
extern int collisionLeft;
extern int collisionTop;
extern int collisionRight;
extern int collisionBottom;

// The hitbox of the player's current frame (the character of slot
// activePlayer). An animation, frame or hitbox number outside the tables gives
// an all-zero box instead of a read past them.
Hitbox *GetPlayerHitbox(Player *player);

// Player against the stage's layer 0.
void ProcessPlayerTileCollisions(Player *player);
void ProcessTracedCollision(Player *player);
void ProcessPathGrip(Player *player);
void SetPathGripSensors(Player *player);

void FindFloorPosition(Player *player, CollisionSensor *sensor, int startY);
void FindLWallPosition(Player *player, CollisionSensor *sensor, int startX);
void FindRoofPosition(Player *player, CollisionSensor *sensor, int startY);
void FindRWallPosition(Player *player, CollisionSensor *sensor, int startX);

void FloorCollision(Player *player, CollisionSensor *sensor);
void LWallCollision(Player *player, CollisionSensor *sensor);
void RoofCollision(Player *player, CollisionSensor *sensor);
void RWallCollision(Player *player, CollisionSensor *sensor);

// Objects: results go to scriptEng.checkResult.
void ObjectFloorCollision(int xOffset, int yOffset, int cPath);
void ObjectFloorGrip(int xOffset, int yOffset, int cPath);
void TouchCollision(int left, int top, int right, int bottom);
void BoxCollision(int left, int top, int right, int bottom);
void PlatformCollision(int left, int top, int right, int bottom);

// Engine side of the PlayerObjectCollision built-in.
void PlayerObjectCollision(int kind, int left, int top, int right, int bottom);

#endif
