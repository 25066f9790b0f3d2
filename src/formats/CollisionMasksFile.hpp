// A stage's collision masks, CollisionMasks.bin: for each of the 1024 tiles,
// plane A's record and then plane B's, 15 bytes each.
//
//   byte 0      high nibble nonzero: the heights are a ceiling profile (as seen
//               from below); low nibble: the tile's flags
//   bytes 1-4   the surface angles, 256 steps to a turn: floor, left wall,
//               right wall, roof
//   bytes 5-12  16 heights of 4 bits, column 0 first, the even column in
//               the high nibble
//   byte 13     solid bits of columns 8-15 (bit 0 = column 8)
//   byte 14     solid bits of columns 0-7 (bit 0 = column 0)
#ifndef KESTAL_FORMATS_COLLISIONMASKSFILE_HPP
#define KESTAL_FORMATS_COLLISIONMASKSFILE_HPP

#include "formats/TilesFile.hpp"

constexpr char kCollisionMasksFile[] = "CollisionMasks.bin";

constexpr int kCollisionPlanes = 2;
constexpr int kCollisionRecordBytes = 15;

enum CollisionRecordFields {
    COLLISIONREC_KIND = 0,
    COLLISIONREC_ANGLES = 1,
    COLLISIONREC_HEIGHTS = 5,
    COLLISIONREC_SOLID_HIGH = 13,
    COLLISIONREC_SOLID_LOW = 14,
};
static_assert(COLLISIONREC_HEIGHTS + kTileSide / 2 == COLLISIONREC_SOLID_HIGH, "two heights to a byte");
static_assert(COLLISIONREC_SOLID_LOW + 1 == kCollisionRecordBytes, "the solid bits end the record");

constexpr int kCollisionCeilingShift = 4;
constexpr int kCollisionFlagsMask = 15;
constexpr int kCollisionHeightMask = 15;

#endif
