// A stage's chunks, 128x128Tiles.bin: exactly 512 chunks of 8 x 8 tiles, 3
// bytes per tile, chunk 0 row 0 column 0 first.
//
//   byte 0   bits 5-4 the visual plane, bits 3-2 the flip (FlipFlags), bits
//            1-0 the high bits of the tile number
//   byte 1   the tile number's low 8 bits
//   byte 2   solidity (CollisionSolidity) on collision plane A in the high
//            nibble, plane B in the low one
#ifndef KESTAL_FORMATS_CHUNKSFILE_HPP
#define KESTAL_FORMATS_CHUNKSFILE_HPP

#include "formats/TilesFile.hpp"

constexpr char kChunksFile[] = "128x128Tiles.bin";

constexpr int kChunkCount = 0x200;
constexpr int kChunkSide = 8; // tiles
constexpr int kChunkPixels = kChunkSide * kTileSide;
constexpr int kChunkEntries = kChunkSide * kChunkSide;
constexpr int kChunkEntryBytes = 3;
constexpr int kChunkBytes = kChunkEntries * kChunkEntryBytes;

constexpr int kChunkPlaneShift = 4;
constexpr int kChunkPlaneMask = 3;
constexpr int kChunkFlipShift = 2;
constexpr int kChunkFlipMask = 3;
constexpr int kChunkTileHighBits = kTileNumberBits - 8;
constexpr int kChunkTileHighMask = (1 << kChunkTileHighBits) - 1;
constexpr int kChunkSolidityAShift = 4;
constexpr int kChunkSolidityMask = 15;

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

#endif
