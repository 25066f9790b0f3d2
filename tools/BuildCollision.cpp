// kestal-tool build: collision tiles from painted pixels.
//
// A tile's profile is one height per column: the topmost solid pixel (floor
// profile) or the lowest (ceiling profile). The engine derives its wall and
// roof masks from that profile when it loads the file; the angles are worked
// out here from the same derived masks, so that what the player meets and
// the slope it is told about agree.

#include <math.h>

#include "BuildInternal.hpp"
#include "formats/CollisionMasksFile.hpp"

namespace tool {

namespace {

int Angle256(int dx, int dy)
{
    const double a = atan2((double)dy, (double)dx) * 128.0 / M_PI;
    const int r = (int)lround(a);
    return ((r % 256) + 256) % 256;
}

} // namespace

CollisionRecord MakeCollisionRecord(const bool solid[kTilePixels], bool ceiling)
{
    CollisionRecord rec;
    rec.ceiling = ceiling;
    for (int x = 0; x < kTileSide; ++x) {
        int h = -1;
        for (int k = 0; k < kTileSide; ++k) {
            const int y = ceiling ? kTileSide - 1 - k : k;
            if (solid[y * kTileSide + x]) {
                h = y;
                break;
            }
        }
        if (h >= 0) {
            rec.heights[x] = (uint8_t)h;
            rec.solidColumns |= (uint16_t)(1 << x);
        }
    }

    // The masks exactly as the engine's loader derives them.
    int floorM[kTileSide], roofM[kTileSide], lwall[kTileSide], rwall[kTileSide];
    for (int x = 0; x < kTileSide; ++x) {
        const bool on = (rec.solidColumns >> x) & 1;
        if (!on) {
            floorM[x] = 64;
            roofM[x] = -64;
        } else if (ceiling) {
            roofM[x] = rec.heights[x];
            floorM[x] = 0;
        } else {
            floorM[x] = rec.heights[x];
            roofM[x] = kTileSide - 1;
        }
    }
    for (int y = 0; y < kTileSide; ++y) {
        lwall[y] = 64;
        rwall[y] = -64;
        for (int x = 0; x < kTileSide; ++x) {
            const bool hit = ceiling ? (roofM[x] != -64 && roofM[x] >= y) : (floorM[x] != 64 && floorM[x] <= y);
            if (hit) {
                if (lwall[y] == 64)
                    lwall[y] = x;
                rwall[y] = x;
            }
        }
    }

    // Each face's angle is the direction from its first to its last entry,
    // in the sense a player with positive speed follows it: the floor to the
    // right, the roof to the left, the left-facing wall upwards, the
    // right-facing wall downwards. Fewer than two entries: the flat face.
    int c1 = -1, c2 = -1;
    for (int i = 0; i < kTileSide; ++i)
        if (floorM[i] != 64) {
            if (c1 < 0)
                c1 = i;
            c2 = i;
        }
    const int a0 = c1 < 0 || c1 == c2 ? 0 : Angle256(c2 - c1, floorM[c2] - floorM[c1]);
    c1 = c2 = -1;
    for (int i = 0; i < kTileSide; ++i)
        if (roofM[i] != -64) {
            if (c1 < 0)
                c1 = i;
            c2 = i;
        }
    const int a3 = c1 < 0 || c1 == c2 ? 128 : Angle256(c1 - c2, roofM[c1] - roofM[c2]);
    c1 = c2 = -1;
    for (int i = 0; i < kTileSide; ++i)
        if (lwall[i] != 64) {
            if (c1 < 0)
                c1 = i;
            c2 = i;
        }
    const int a1 = c1 < 0 || c1 == c2 ? 192 : Angle256(lwall[c1] - lwall[c2], c1 - c2);
    c1 = c2 = -1;
    for (int i = 0; i < kTileSide; ++i)
        if (rwall[i] != -64) {
            if (c1 < 0)
                c1 = i;
            c2 = i;
        }
    const int a2 = c1 < 0 || c1 == c2 ? 64 : Angle256(rwall[c2] - rwall[c1], c2 - c1);
    rec.angles = (uint32_t)a0 | ((uint32_t)a1 << 8) | ((uint32_t)a2 << 16) | ((uint32_t)a3 << 24);
    return rec;
}

void WriteCollisionRecord(const CollisionRecord &rec, std::vector<uint8_t> *out)
{
    out->push_back((uint8_t)((rec.ceiling ? 1 << kCollisionCeilingShift : 0) | (rec.flags & kCollisionFlagsMask)));
    for (int i = COLLISIONREC_ANGLES; i < COLLISIONREC_HEIGHTS; ++i)
        out->push_back((uint8_t)(rec.angles >> (8 * (i - COLLISIONREC_ANGLES))));
    for (int x = 0; x < kTileSide; x += 2)
        out->push_back((uint8_t)(((rec.heights[x] & kCollisionHeightMask) << 4) |
                                 (rec.heights[x + 1] & kCollisionHeightMask)));
    out->push_back((uint8_t)(rec.solidColumns >> 8));
    out->push_back((uint8_t)(rec.solidColumns & 0xFF));
}

} // namespace tool
