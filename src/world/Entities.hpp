#ifndef KESTAL_ENTITIES_HPP
#define KESTAL_ENTITIES_HPP

// The entity table every object and player occupies a slot of, the seven
// draw lists the object pass fills, and the slot being processed.

#include <stdint.h>

#include "formats/ObjectTypes.hpp"
#include "formats/Screen.hpp"

// Players in slots 0-1, act objects from ACTENTITY_START, temporary objects
// from TEMPENTITY_START to the end.
#define ENTITY_COUNT (0x400 + 0x20 + 0x80)
#define ACTENTITY_START 0x20
#define TEMPENTITY_START (ENTITY_COUNT - 0x80)
// Every object type a file can name.
#define OBJECT_COUNT kObjectTypeCount
#define DRAWLAYER_COUNT 7

// Activity window around the screen; the right edge follows the screen width
// (OBJECT_BORDER_X2 lives with the screen size in render/Drawing).
#define OBJECT_BORDER_X1 0x80
#define OBJECT_BORDER_Y1 0x100
#define OBJECT_BORDER_Y2 (SCREEN_YSIZE + 0x100)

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

// What a player entity's propertyValue makes of it in the object pass.
enum PlayerEntityModes {
    // Control, the main and the state subroutine, animation, tile collision.
    PLAYERMODE_NORMAL = 0,
    // Control and animation first, then the main subroutine only.
    PLAYERMODE_MAIN_ONLY = 1,
    // Free movement through walls (the debug mode); B leaves it.
    PLAYERMODE_DEBUG = 2,
};

#endif
