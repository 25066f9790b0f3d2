#ifndef KESTAL_STAGELAYERS_HPP
#define KESTAL_STAGELAYERS_HPP

// The stage's map as it runs: the tile layers and their line scrolling, the
// 128x128 chunks built of 16x16 tiles, the tileset's pixels and the two
// collision planes' masks. Loaded by stage/StageFiles, read by the renderer
// and the collision code.

#include <stdint.h>

typedef uint8_t byte;
typedef int8_t sbyte;
typedef uint16_t ushort;

// ---- Tile layers -----------------------------------------------------------

#define LAYER_COUNT 9
// A layer's chunk grid is this many chunks on a side.
#define LAYER_GRID_SIDE 0x100
#define LAYER_TILE_COUNT (LAYER_GRID_SIDE * LAYER_GRID_SIDE)
#define LAYER_LINESCROLL_SIZE 0x8000
#define PARALLAX_COUNT 0x100

enum TileLayerTypes {
    LAYER_NOSCROLL = 0,
    LAYER_HSCROLL = 1,
    LAYER_VSCROLL = 2,
    LAYER_3DCLOUD = 3,
    LAYER_3DSKY = 4,
};

struct TileLayer {
    ushort tiles[LAYER_TILE_COUNT];
    byte lineScroll[LAYER_LINESCROLL_SIZE];
    int parallaxFactor;
    int scrollSpeed;
    int scrollPos;
    int angle;
    int XPos;
    int YPos;
    int ZPos;
    byte type;
    byte width;
    byte height;
};

struct LineScroll {
    int parallaxFactor[PARALLAX_COUNT];
    int scrollSpeed[PARALLAX_COUNT];
    int scrollPos[PARALLAX_COUNT];
    int linePos[PARALLAX_COUNT];
    byte deform[PARALLAX_COUNT];
    byte entryCount;
};

extern TileLayer stageLayouts[LAYER_COUNT];
extern byte activeTileLayers[4];
extern byte tLayerMidPoint;
extern LineScroll hParallax;
extern LineScroll vParallax;

// ---- Chunks and tiles ------------------------------------------------------

#define CHUNK_COUNT 0x200
#define CHUNKTILE_COUNT (CHUNK_COUNT * 8 * 8)
#define TILE_COUNT 0x400
#define TILE_SIZE 0x100
#define TILESET_SIZE (TILE_COUNT * TILE_SIZE)

enum FlipFlags {
    FLIP_NO = 0,
    FLIP_X = 1,
    FLIP_Y = 2,
    FLIP_XY = 3,
};

enum CollisionSolidity {
    SOLID_ALL = 0,
    SOLID_TOP = 1,
    SOLID_LRB = 2,
    SOLID_NONE = 3,
};

struct Tiles128x128 {
    int gfxDataPos[CHUNKTILE_COUNT];
    ushort tileIndex[CHUNKTILE_COUNT];
    byte direction[CHUNKTILE_COUNT];
    byte visualPlane[CHUNKTILE_COUNT];
    byte collisionFlags[2][CHUNKTILE_COUNT];
};

extern Tiles128x128 tiles128x128;
extern byte tilesetGFXData[TILESET_SIZE];

// ---- Collision masks -------------------------------------------------------

struct CollisionMasks {
    sbyte floorMasks[TILE_COUNT * 16];
    sbyte roofMasks[TILE_COUNT * 16];
    sbyte lWallMasks[TILE_COUNT * 16];
    sbyte rWallMasks[TILE_COUNT * 16];
    int angles[TILE_COUNT];
    byte flags[TILE_COUNT];
};

extern CollisionMasks collisionMasks[2];

#endif
