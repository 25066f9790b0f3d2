#ifndef KESTAL_COLLISION_HPP
#define KESTAL_COLLISION_HPP

// Collision: the player against the stage's tiles (its probes, surfaces
// and the four modes) and the object collision functions scripts call.

#include "objects/Animation.hpp"
#include "objects/Player.hpp"

enum CollisionSides {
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

// Grip probes: seat a probe on the surface of their kind near start, its
// coordinate across the surface in whole pixels.
void FindFloorPosition(Player *player, CollisionSensor *sensor, int startY);
void FindLWallPosition(Player *player, CollisionSensor *sensor, int startX);
void FindRoofPosition(Player *player, CollisionSensor *sensor, int startY);
void FindRWallPosition(Player *player, CollisionSensor *sensor, int startX);

// Trace probes for a solid's left and right faces; the grip's wall probe
// (probe 3) uses them too. Floors and ceilings are traced in
// PlayerCollision.cpp alone.
void LWallCollision(Player *player, CollisionSensor *sensor);
void RWallCollision(Player *player, CollisionSensor *sensor);

// Objects: results go to scriptEng.checkResult.
void ObjectFloorCollision(int xOffset, int yOffset, int cPath);
void ObjectFloorGrip(int xOffset, int yOffset, int cPath);
void TouchCollision(int left, int top, int right, int bottom);
void BoxCollision(int left, int top, int right, int bottom);
void PlatformCollision(int left, int top, int right, int bottom);

// Engine side of the PlayerObjectCollision built-in.
void PlayerObjectCollision(int kind, int left, int top, int right, int bottom);

// Every box an object tested the players against in this frame's object
// pass, in world pixels (the pass empties the list as it starts): what a
// debug view shows as the objects' hitboxes. Boxes past the capacity are
// not listed.
struct ObjectHitbox {
    int entity;
    int kind; // C_TOUCH, C_BOX or C_PLATFORM
    int left, top, right, bottom;
};
#define OBJECT_HITBOX_LOG_SIZE 1024
extern ObjectHitbox objectHitboxes[OBJECT_HITBOX_LOG_SIZE];
extern int objectHitboxCount;

// Where the probes of the player's next tile-collision pass start (16.16),
// as that pass would place them, without running it: the probes the pass
// uses and the hitbox edges stay as they were. Returns one bit per probe the
// pass places (bit i: probe i). lastSensorHits[slot] holds, one bit per
// probe, which probes found a surface in the player's last pass.
int GetPlayerSensorLayout(Player *player, CollisionSensor out[6]);
extern uint8_t lastSensorHits[PLAYER_COUNT];

#endif
