#ifndef KESTAL_ENTITIES_HPP
#define KESTAL_ENTITIES_HPP

// The entity table every object and player occupies a slot of, the seven
// draw lists the object pass fills, and the slot being processed.
//
// The table's slots (ENTITY_COUNT, 1184):
//   0-1        the players (PLAYER_COUNT); the act loader sets up slot 0.
//              An entity of the player type anywhere else is blanked by the
//              object pass the first frame it is active there, unrun and
//              undrawn.
//   2-31       left empty by the act loader; free for scripts that place
//              an entity by number (ResetObjectEntity).
//   32-1055    the act layout's objects in file order (ACTENTITY_START).
//   1056-1183  temporary objects (TEMPENTITY_START): CreateTempObject takes
//              the slot TempObjectPos names (the last one it made) when it
//              is free, else the next one, busy or not, round to 1056 after
//              the end. Slot 1056 is also the scratch entity the startup
//              subroutines run on at a stage load.
// Type 0 (OBJ_TYPE_BLANKOBJECT) is a free slot; any other type is an index
// into the object scripts. A stage load clears every slot (drawOrder 3,
// scale 512, everything else 0) before placing the act.
//
// Every frame the object pass (stage/ObjectPass) walks the slots in order:
// an entity a script creates or changes ahead of the walk is processed in
// the same frame, one behind it in the next. objectLoop is the slot being
// processed or drawn, the entity every Object.* variable without an index
// means; activePlayer (world/Players) is the player Player.* means.
//
// Priority decides whether an entity runs at all. PRIORITY_BOUNDS: only
// while it lies inside the activity window, 128 pixels left and right of
// the screen and 256 above and below it (OBJECT_BORDER_*; the bounds are
// strict); outside it the entity runs no script and is not drawn.
// PRIORITY_ALWAYS, and any value but 0: everywhere. Temporary objects start
// with PRIORITY_ALWAYS, so one that leaves the screen runs on until its
// script ends it or lowers its priority.
//
// An entity that ran is listed for drawing in the list its drawOrder names
// (read after its scripts), 0-6; 7 or more keeps it out of every list. The
// lists are emptied at the start of each pass and drawn between the tile
// layers of the same frame, each in the order its entities were listed.

#include <stdint.h>

#include "formats/ObjectTypes.hpp"
#include "formats/Screen.hpp"

// The slot ranges above; OBJECT_COUNT counts the object types (the scripts'
// table), DRAWLAYER_COUNT the draw lists.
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

enum ObjectPriorities {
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

// What a player entity's propertyValue makes of it in the object pass. Only
// PLAYERMODE_NORMAL points activePlayer at the player's own slot; the other
// modes leave it as it was, so Player.* in their scripts, and the hitbox
// their tile collision uses, may be another player's. Values 3-255 run
// nothing, but the entity is still listed for drawing.
enum PlayerEntityModes {
    // Control, then the main and the state subroutine, then animation and
    // tile collision; the animation speed is cleared before the scripts.
    PLAYERMODE_NORMAL = 0,
    // Control and animation, then the main subroutine and tile collision: no
    // state subroutine, and the scripts see this frame's animation already
    // advanced.
    PLAYERMODE_NO_STATE = 1,
    // Free movement through everything (the debug mode): control and the
    // debug movement only, no scripts, animation or collision. In slot 0 it
    // keeps the camera on, and B goes back to PLAYERMODE_NORMAL.
    PLAYERMODE_DEBUG = 2,
};

#endif
