#ifndef KESTAL_COLLISION_TILES_HPP
#define KESTAL_COLLISION_TILES_HPP

// Layer 0 lookups shared by the player and object collision code.

#include "engine/Wrap.hpp"
#include "world/StageLayers.hpp"

// Whole pixels to 16.16; a wild script-set value wraps as on the console.
static inline int ToFixed(int pixels) { return WrapShl(pixels, 16); }

// The grid of layer 0 is 256 x 256 chunks of 128 pixels.
#define COLLISION_GRID_PIXELS (256 * 128)

// Chunk-table entry under pixel (x, y) of layer 0, or -1 where nothing can be
// found: negative coordinates, points past the grid, and chunk or tile numbers
// beyond the tables (a damaged layout must not steer a read outside them).
static inline int CollisionEntryAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= COLLISION_GRID_PIXELS || y >= COLLISION_GRID_PIXELS)
        return -1;
    int chunk = stageLayouts[0].tiles[(x >> 7) + (y >> 7) * 256];
    if (chunk >= CHUNK_COUNT)
        return -1;
    int e = chunk * 64 + ((y & 127) >> 4) * 8 + ((x & 127) >> 4);
    if (tiles128x128.tileIndex[e] >= TILE_COUNT)
        return -1;
    return e;
}

enum CollisionProbeKinds {
    PROBE_FLOOR = 0,
    PROBE_LWALL = 1,
    PROBE_ROOF = 2,
    PROBE_RWALL = 3,
};

struct SurfaceRead {
    int mask;   // the raw mask value read
    int offset; // surface offset within the tile, before any bounds
    int angle;
    bool present;
};

// Reads the mask and angle a probe of the given kind sees in entry e at
// position u along the surface (column for floor/roof, row for walls),
// honouring the tile's flip.
static inline SurfaceRead ReadSurface(int kind, int e, int u, int plane)
{
    const CollisionMasks &cm = collisionMasks[plane];
    const int tile = tiles128x128.tileIndex[e];
    const int base = tile * 16;
    const unsigned angles = (unsigned)cm.angles[tile];
    const int a0 = angles & 0xFF;
    const int a1 = (angles >> 8) & 0xFF;
    const int a2 = (angles >> 16) & 0xFF;
    const int a3 = (angles >> 24) & 0xFF;
    const int flip = tiles128x128.direction[e] & 3;
    SurfaceRead r;
    int m = 0;
    bool emptyHigh = true; // the empty value is 64 (false: -64)
    bool invert = false;   // s = 15 - m
    int angle = 0;
    switch (kind) {
        case PROBE_FLOOR:
            switch (flip) {
                case FLIP_NO: m = cm.floorMasks[base + u]; angle = a0; break;
                case FLIP_X: m = cm.floorMasks[base + 15 - u]; angle = 256 - a0; break;
                case FLIP_Y: m = cm.roofMasks[base + u]; emptyHigh = false; invert = true; angle = (128 - a3) & 0xFF; break;
                default: m = cm.roofMasks[base + 15 - u]; emptyHigh = false; invert = true; angle = 256 - ((128 - a3) & 0xFF); break;
            }
            break;
        case PROBE_ROOF:
            switch (flip) {
                case FLIP_NO: m = cm.roofMasks[base + u]; emptyHigh = false; angle = a3; break;
                case FLIP_X: m = cm.roofMasks[base + 15 - u]; emptyHigh = false; angle = 256 - a3; break;
                case FLIP_Y: m = cm.floorMasks[base + u]; invert = true; angle = (128 - a0) & 0xFF; break;
                default: m = cm.floorMasks[base + 15 - u]; invert = true; angle = 256 - ((128 - a0) & 0xFF); break;
            }
            break;
        case PROBE_LWALL:
            switch (flip) {
                case FLIP_NO: m = cm.lWallMasks[base + u]; angle = a1; break;
                case FLIP_X: m = cm.rWallMasks[base + u]; emptyHigh = false; invert = true; angle = 256 - a2; break;
                case FLIP_Y: m = cm.lWallMasks[base + 15 - u]; angle = (128 - a1) & 0xFF; break;
                default: m = cm.rWallMasks[base + 15 - u]; emptyHigh = false; invert = true; angle = 256 - ((128 - a2) & 0xFF); break;
            }
            break;
        default:
            switch (flip) {
                case FLIP_NO: m = cm.rWallMasks[base + u]; emptyHigh = false; angle = a2; break;
                case FLIP_X: m = cm.lWallMasks[base + u]; invert = true; angle = 256 - a1; break;
                case FLIP_Y: m = cm.rWallMasks[base + 15 - u]; emptyHigh = false; angle = (128 - a2) & 0xFF; break;
                default: m = cm.lWallMasks[base + 15 - u]; invert = true; angle = 256 - ((128 - a1) & 0xFF); break;
            }
            break;
    }
    r.mask = m;
    r.present = emptyHigh ? (m != 64) : (m != -64);
    r.offset = invert ? 15 - m : m;
    r.angle = angle & 0xFF; // 256 folds to 0
    return r;
}

#endif
