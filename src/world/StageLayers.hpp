#ifndef KESTAL_STAGELAYERS_HPP
#define KESTAL_STAGELAYERS_HPP

// The stage's map as it runs: the tile layers and their line scrolling, the
// 128x128 chunks built of 16x16 tiles, the tileset's pixels and the two
// collision planes' masks. Loaded by stage/StageFiles from the files of
// formats/, read by the renderer and the collision code.

#include <stdint.h>

#include "formats/ActFile.hpp"
#include "formats/BackgroundsFile.hpp"
#include "formats/ChunksFile.hpp"
#include "formats/CollisionMasksFile.hpp"
#include "formats/TilesFile.hpp"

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
// The files' sizes and counts are bytes: every column, row and parallax
// entry they can name has its place.
static_assert(LAYER_GRID_SIDE > kMaxActSide, "a layer's grid holds the widest layer a file can give");
static_assert(PARALLAX_COUNT > kMaxByteCount, "a parallax table holds every entry its count byte can list");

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
extern byte activeTileLayers[kActDrawSlots];
extern byte tLayerMidPoint;
extern LineScroll hParallax;
extern LineScroll vParallax;

// ---- Chunks and tiles ------------------------------------------------------

#define CHUNK_COUNT kChunkCount
#define CHUNKTILE_COUNT (CHUNK_COUNT * kChunkEntries)
#define TILE_COUNT kTileCount
#define TILE_SIZE kTilePixels
#define TILESET_SIZE kTilesetPixels

struct Tiles128x128 {
    int gfxDataPos[CHUNKTILE_COUNT];
    ushort tileIndex[CHUNKTILE_COUNT];
    byte direction[CHUNKTILE_COUNT];
    byte visualPlane[CHUNKTILE_COUNT];
    byte collisionFlags[kCollisionPlanes][CHUNKTILE_COUNT];
};

extern Tiles128x128 tiles128x128;
extern byte tilesetGFXData[TILESET_SIZE];

// ---- Collision masks -------------------------------------------------------

struct CollisionMasks {
    sbyte floorMasks[TILE_COUNT * kTileSide];
    sbyte roofMasks[TILE_COUNT * kTileSide];
    sbyte lWallMasks[TILE_COUNT * kTileSide];
    sbyte rWallMasks[TILE_COUNT * kTileSide];
    int angles[TILE_COUNT];
    byte flags[TILE_COUNT];
};

extern CollisionMasks collisionMasks[kCollisionPlanes];

#endif
