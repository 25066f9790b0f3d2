#ifndef KESTAL_PLAYERS_HPP
#define KESTAL_PLAYERS_HPP

// The players' records: position, speed, surface angle and collision mode,
// the buttons they act on and their movement stats, and the input buffers
// the second player follows the first by.

#include <stdint.h>

// The surface the player stands on, named for the solid's face: LWALL is a
// solid's left face (the feet point right), RWALL its right face (the feet
// point left), ROOF a ceiling's underside. See collision/PlayerCollision.cpp.
enum CollisionModes {
    CMODE_FLOOR = 0,
    CMODE_LWALL = 1,
    CMODE_ROOF = 2,
    CMODE_RWALL = 3,
};

#define PLAYER_COUNT 2

struct PlayerMovementStats {
    int topSpeed;
    int acceleration;
    int deceleration;
    int airAcceleration;
    int airDeceleration;
    int gravityStrength;
    int jumpStrength;
    int rollingAcceleration;
    int rollingDeceleration;
};

struct Player {
    int XPos;
    int YPos;
    int XVelocity;
    int YVelocity;
    int speed;
    int screenXPos;
    int screenYPos;
    int angle;
    int rotation;
    int timer;
    uint8_t type;
    uint8_t state;
    uint8_t collisionMode;
    int animationTimer;
    uint8_t animation;
    uint8_t animationSpeed;
    uint8_t prevAnimation;
    uint8_t frame;
    uint8_t direction;
    uint8_t skidding;
    uint8_t pushing;
    uint8_t collisionPlane;
    int8_t controlMode;
    uint8_t frictionLoss;
    int lookPos;
    PlayerMovementStats stats;
    uint8_t visible;
    uint8_t tileCollisions;
    uint8_t objectInteraction;
    uint8_t left;
    uint8_t right;
    uint8_t up;
    uint8_t down;
    uint8_t jumpPress;
    uint8_t jumpHold;
    uint8_t followPlayer1;
    uint8_t trackScroll;
    uint8_t gravity;
    uint8_t water;
    uint8_t flailing[3];
    uint8_t runningSpeed;
    uint8_t walkingSpeed;
    uint8_t jumpingSpeed;
};

extern Player playerList[PLAYER_COUNT];
extern int activePlayer;

extern uint16_t upBuffer;
extern uint16_t downBuffer;
extern uint16_t leftBuffer;
extern uint16_t rightBuffer;
extern uint16_t jumpPressBuffer;
extern uint16_t jumpHoldBuffer;

#endif
