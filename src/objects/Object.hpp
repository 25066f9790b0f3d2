#ifndef KESTAL_OBJECT_HPP
#define KESTAL_OBJECT_HPP

#include <stdint.h>

// Players in slots 0-1, act objects from ACTENTITY_START, temporary objects
// from TEMPENTITY_START to the end.
#define ENTITY_COUNT (0x400 + 0x20 + 0x80)
#define ACTENTITY_START 0x20
#define TEMPENTITY_START (ENTITY_COUNT - 0x80)
#define OBJECT_COUNT 0x100
#define DRAWLAYER_COUNT 7

// Activity window around the screen; the right edge follows the screen width
// (OBJECT_BORDER_X2 lives with the screen size in render/Drawing).
#define OBJECT_BORDER_X1 0x80
#define OBJECT_BORDER_Y1 0x100
#define OBJECT_BORDER_Y2 (240 + 0x100)

enum ObjectTypes {
    OBJ_TYPE_BLANKOBJECT = 0,
    OBJ_TYPE_PLAYER = 1,
};

enum ObjectPriority {
    PRIORITY_BOUNDS = 0,
    PRIORITY_ALWAYS = 1,
};

enum InkFlags {
    INK_NONE = 0,
    INK_BLEND = 1,
    INK_TINT = 2,
};

struct Entity {
    int32_t XPos;
    int32_t YPos;
    int32_t values[8];
    int32_t scale;
    int32_t rotation;
    uint8_t type;
    uint8_t propertyValue;
    uint8_t state;
    uint8_t priority;
    uint8_t drawOrder;
    uint8_t direction;
    uint8_t inkEffect;
    uint8_t frame;
};

struct DrawListEntry {
    int entityRefs[ENTITY_COUNT];
    int listSize;
};

extern Entity objectEntityList[ENTITY_COUNT];
extern DrawListEntry drawListEntries[DRAWLAYER_COUNT];
extern int objectLoop;
extern int activePlayerCount;

// Puts player 0 into the free-movement (debug) control mode or back into
// its normal one, as pressing B in that mode does. False when slot 0 holds
// no player.
bool SetPlayerDebugMode(bool on);

void ProcessStartupObjects();
void ProcessObjects();
void DrawObjectList(int layer);

// Engine side of the entity built-ins.
void ResetObjectEntity(int slot, int type, int propertyValue, int XPos, int YPos);
// Whether the entity lies inside the window around the camera where entities
// with the bounds priority run; Object.OutOfBounds reads its negation.
bool InActivityWindow(const Entity *entity);
void CreateTempObject(int type, int propertyValue, int XPos, int YPos);

#endif
