/*
 * Paints a collision world pixel by pixel and turns it into the engine's global stage tables, on
 * which a test player can then be placed. The painting methods change one byte per pixel on two
 * planes and note angle, solidity and flip overrides per 16-pixel tile. Nothing painted reaches
 * the engine until Build clears the tables, cuts the picture into 128-pixel chunks and writes
 * masks, angles and flags, so painting after Build needs another Build. The free functions for the
 * character and player write engine globals directly, and a later call replaces what an earlier
 * one set.
 */
#include "support/StageBuilder.hpp"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "objects/Animation.hpp"
#include "objects/Player.hpp"
#include "world/StageLayers.hpp"

namespace kt {

// Measures direction in 256 steps per full turn, with y growing downwards: (1, 0) gives 0, (0, 1)
// gives 64, (-1, 0) gives 128. For (0, -1) the rounded value is -64, and the double modulo lifts
// it to 192, so the result stays in 0 to 255.
int Angle256(double dx, double dy)
{
    const double a = atan2(dy, dx) * 128.0 / M_PI;
    int r = (int)lround(a);
    return ((r % 256) + 256) % 256;
}

// Puts the tables into the state of an empty stage. Build relies on this for tile 0 and chunk 0,
// which it never fills itself.
void ClearStageTables()
{
    memset(stageLayouts[0].tiles, 0, sizeof(stageLayouts[0].tiles));
    stageLayouts[0].width = 0;
    stageLayouts[0].height = 0;
    memset(&tiles128x128, 0, sizeof(tiles128x128));
    memset(tiles128x128.collisionFlags, SOLID_NONE, sizeof(tiles128x128.collisionFlags));
    for (int p = 0; p < 2; ++p) {
        CollisionMasks &m = collisionMasks[p];
        // 64 and -64 lie outside the tile's 0 to 15 range and mark a column or row without a solid
        // pixel. ComputeMasks and FaceAngles use the same two values, so all three must change
        // together.
        memset(m.floorMasks, 64, sizeof(m.floorMasks));
        memset(m.lWallMasks, 64, sizeof(m.lWallMasks));
        memset(m.roofMasks, -64, sizeof(m.roofMasks));
        memset(m.rWallMasks, -64, sizeof(m.rWallMasks));
        memset(m.angles, 0, sizeof(m.angles));
        memset(m.flags, 0, sizeof(m.flags));
    }
}

// Gives both hitbox slots the same box, centred on the player, and lets every animation of every
// player share one frame. With hw 10 and hh 20, modes 0 and 2 span 10 to each side and 20 up and
// down; modes 1 and 3 swap the two. The extents must fit in int8_t.
void InstallTestCharacter(int hw, int hh)
{
    Hitbox box;
    // Entries 2m, 2m + 1 belong to collision mode m; the feet point at the
    // surface: down (floor), right (left-facing wall), up (roof), left.
    const int8_t l[8] = { (int8_t)-hw, (int8_t)-hw, (int8_t)-hh, (int8_t)-hh, (int8_t)-hw, (int8_t)-hw, (int8_t)-hh, (int8_t)-hh };
    const int8_t t[8] = { (int8_t)-hh, (int8_t)-hh, (int8_t)-hw, (int8_t)-hw, (int8_t)-hh, (int8_t)-hh, (int8_t)-hw, (int8_t)-hw };
    for (int i = 0; i < 8; ++i) {
        box.left[i] = l[i];
        box.top[i] = t[i];
        box.right[i] = (int8_t)-l[i];
        box.bottom[i] = (int8_t)-t[i];
    }
    // The odd entries place the three surface probes; a pixel inside the
    // sides so that a player pushed against a wall does not stand on it.
    for (int m = 0; m < 4; ++m) {
        // Picks the pair of edges that runs along the surface: left and right for modes 0 and 2,
        // top and bottom for modes 1 and 3. With hw 10 the odd entry shrinks from -10..10 to
        // -9..9.
        int8_t *across[2][2] = { { &box.left[2 * m + 1], &box.right[2 * m + 1] },
                                 { &box.top[2 * m + 1], &box.bottom[2 * m + 1] } };
        const int axis = (m == 0 || m == 2) ? 0 : 1;
        *across[axis][0] = (int8_t)(*across[axis][0] + 1);
        *across[axis][1] = (int8_t)(*across[axis][1] - 1);
    }
    hitboxList[0] = box;
    hitboxList[1] = box;
    SpriteFrame frame = {};
    frame.width = 2 * hw;
    frame.height = 2 * hh;
    frame.pivotX = -hw;
    frame.pivotY = -hh;
    animFrames[0] = frame;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        for (int a = 0; a < PLAYER_ANIMATION_COUNT; ++a) {
            SpriteAnimation &anim = playerScriptList[p].animations[a];
            anim.frameCount = 1;
            anim.speed = 0;
            anim.loopPoint = 0;
            anim.frames = &animFrames[0];
        }
    }
}

// Always reuses slot 0 and returns a pointer into the engine's own list, so an earlier returned
// pointer sees the reset too. The stats must be set after the memset, which would wipe them.
Player *ResetTestPlayer(int xPx, int yPx)
{
    Player *p = &playerList[0];
    memset(p, 0, sizeof(*p));
    SetMovementStats(&p->stats);
    p->visible = 1;
    p->tileCollisions = 1;
    p->objectInteraction = 1;
    // Positions are fixed point with 16 fraction bits, so pixel 3 is stored as 0x30000.
    p->XPos = xPx * 0x10000;
    p->YPos = yPx * 0x10000;
    activePlayer = 0;
    return p;
}

// Rounds both sides up to whole 128-pixel chunks, since Build writes only whole chunks: 300
// becomes 384, while 256 stays 256.
StageBuilder::StageBuilder(int widthPx, int heightPx)
    : w((widthPx + 127) & ~127), h((heightPx + 127) & ~127)
{
    pixels[0].assign((size_t)w * h, 0);
    pixels[1].assign((size_t)w * h, 0);
}

// Distinct for tx from 0 to 4095; tile (3, 2) gives 8195.
static inline int TileKey(int tx, int ty) { return ty * 4096 + tx; }

// Paints a half-open rectangle, clipped to the world. Bit p of planes selects plane p, so 3 paints
// both.
void StageBuilder::Fill(int x0, int y0, int x1, int y1, int planes)
{
    for (int p = 0; p < 2; ++p) {
        if (!(planes & (1 << p)))
            continue;
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < h; ++y)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < w; ++x)
                pixels[p][(size_t)y * w + x] = 1;
    }
}

// Removes pixels only. Angle, solidity and flip overrides and recorded rings stay, so a forced
// solidity still applies to a tile emptied here.
void StageBuilder::Clear(int x0, int y0, int x1, int y1, int planes)
{
    for (int p = 0; p < 2; ++p) {
        if (!(planes & (1 << p)))
            continue;
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < h; ++y)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < w; ++x)
                pixels[p][(size_t)y * w + x] = 0;
    }
}

// Fills each column from the slope line down to the bottom of the world. Positive angles descend
// to the right, and 32 drops one pixel per column. The tangent grows without bound near 64 and
// 192, so this suits only slopes well away from vertical.
void StageBuilder::FloorSlope(int x0, int x1, int y0, int angle, int planes)
{
    const double slope = tan(angle * M_PI / 128.0);
    for (int x = x0; x < x1; ++x) {
        // Samples the line at the column's centre: with y0 100 and angle 32, the first column
        // starts at 100 and the second at 101.
        const int top = (int)floor(y0 + (x - x0 + 0.5) * slope);
        Fill(x, top, x + 1, h, planes);
        // The tiles holding the surface line get the exact angle.
        if (top >= 0 && top < h)
            floorAngle[TileKey(x >> 4, top >> 4)] = angle;
    }
}

// Takes pixel bounds but acts on whole tiles: x from 10 to 33 touches tile columns 0 to 2. The
// angle is kept per tile, not per plane, so it holds on both.
void StageBuilder::SetFloorAngle(int x0, int y0, int x1, int y1, int angle)
{
    for (int ty = y0 >> 4; ty <= (y1 - 1) >> 4; ++ty)
        for (int tx = x0 >> 4; tx <= (x1 - 1) >> 4; ++tx)
            floorAngle[TileKey(tx, ty)] = angle;
}

// Paints a square of half-side outer with a round hole of the given radius, testing pixel centres.
// Pixels already solid inside the hole are not erased. The ring is also recorded, because Build
// takes tile angles from its geometry rather than from the stepped pixels.
void StageBuilder::Ring(int cx, int cy, int radius, int outer, int planes)
{
    for (int p = 0; p < 2; ++p) {
        if (!(planes & (1 << p)))
            continue;
        for (int y = cy - outer; y < cy + outer; ++y) {
            for (int x = cx - outer; x < cx + outer; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h)
                    continue;
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy >= (double)radius * radius)
                    pixels[p][(size_t)y * w + x] = 1;
            }
        }
    }
    rings.push_back({ cx, cy, radius, outer, planes });
}

// Overrides the flag Build would derive from the pixels, even for a tile with none, on the chosen
// planes only.
void StageBuilder::SetSolidity(int x0, int y0, int x1, int y1, int s, int planes)
{
    for (int ty = y0 >> 4; ty <= (y1 - 1) >> 4; ++ty)
        for (int tx = x0 >> 4; tx <= (x1 - 1) >> 4; ++tx)
            for (int p = 0; p < 2; ++p)
                if (planes & (1 << p))
                    solidity[p][TileKey(tx, ty)] = s;
}

// Takes tile coordinates, not pixels. The painted world keeps its shape, because Build mirrors the
// stored tile to match.
void StageBuilder::SetFlip(int tx, int ty, int flip) { flips[TileKey(tx, ty)] = flip; }

// Reads the painted pixels, so solidity overrides have no effect here; outside the world nothing
// is solid.
bool StageBuilder::Solid(int plane, int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return false;
    return pixels[plane][(size_t)y * w + x] != 0;
}

namespace {

// Floor and roof are indexed by column and hold the topmost and bottommost solid row; lwall and
// rwall are indexed by row and hold the leftmost and rightmost solid column.
struct TileMasks {
    int8_t floor[16], roof[16], lwall[16], rwall[16];
};

TileMasks ComputeMasks(const uint8_t *px)
{
    TileMasks m;
    for (int i = 0; i < 16; ++i) {
        m.floor[i] = 64;
        m.roof[i] = -64;
        m.lwall[i] = 64;
        m.rwall[i] = -64;
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!px[y * 16 + x])
                continue;
            // Rows are scanned downwards, so the first hit in a column is its top and the last one
            // its bottom. Rows 10 to 15 solid give floor 10 and roof 15; gaps between them leave
            // no trace.
            if (m.floor[x] == 64)
                m.floor[x] = (int8_t)y;
            m.roof[x] = (int8_t)y;
            if (m.lwall[y] == 64)
                m.lwall[y] = (int8_t)x;
            m.rwall[y] = (int8_t)x;
        }
    }
    return m;
}

// Per face: the direction a player moving with positive speed follows along
// that face (floor to the right, left-facing wall upwards, roof to the left,
// right-facing wall downwards), from the face's two outermost entries.
int FaceAngles(const TileMasks &m)
{
    int c1 = -1, c2 = -1;
    for (int i = 0; i < 16; ++i)
        if (m.floor[i] != 64) {
            if (c1 < 0)
                c1 = i;
            c2 = i;
        }
    // With no entry or just one there is no line to measure, and the face gets its flat direction.
    // Floor rows 0 at column 0 and 15 at column 15 give 32.
    const int a0 = c1 < 0 || c1 == c2 ? 0 : Angle256(c2 - c1, m.floor[c2] - m.floor[c1]);
    c1 = c2 = -1;
    for (int i = 0; i < 16; ++i)
        if (m.roof[i] != -64) {
            if (c1 < 0)
                c1 = i;
            c2 = i;
        }
    // Runs from the last column to the first, so a flat roof gives 128, the same as the fallback.
    const int a3 = c1 < 0 || c1 == c2 ? 128 : Angle256(c1 - c2, m.roof[c1] - m.roof[c2]);
    int r1 = -1, r2 = -1;
    for (int i = 0; i < 16; ++i)
        if (m.lwall[i] != 64) {
            if (r1 < 0)
                r1 = i;
            r2 = i;
        }
    const int a1 = r1 < 0 || r1 == r2 ? 192 : Angle256(m.lwall[r1] - m.lwall[r2], r1 - r2);
    r1 = r2 = -1;
    for (int i = 0; i < 16; ++i)
        if (m.rwall[i] != -64) {
            if (r1 < 0)
                r1 = i;
            r2 = i;
        }
    const int a2 = r1 < 0 || r1 == r2 ? 64 : Angle256(m.rwall[r2] - m.rwall[r1], r2 - r1);
    // One byte per face, from the lowest: floor, left-facing wall, right-facing wall, roof. The
    // forced angles in Build depend on this order.
    return a0 | (a1 << 8) | (a2 << 16) | (a3 << 24);
}

} // namespace

// Gives each 128-pixel block a chunk of its own, while tiles are shared through tileIds. Ids of
// both start at 1, leaving 0 empty. The painted data is only read, so Build can run again after
// more painting.
void StageBuilder::Build()
{
    ClearStageTables();
    const int wc = w / 128, hc = h / 128;
    stageLayouts[0].width = (uint8_t)wc;
    stageLayouts[0].height = (uint8_t)hc;

    std::map<std::vector<uint8_t>, int> tileIds;
    int nextTile = 1;
    int nextChunk = 1;
    for (int cy = 0; cy < hc; ++cy) {
        for (int cx = 0; cx < wc; ++cx) {
            const int chunk = nextChunk++;
            if (chunk >= CHUNK_COUNT) {
                fprintf(stderr, "StageBuilder: more than %d chunks\n", CHUNK_COUNT - 1);
                abort();
            }
            stageLayouts[0].tiles[cx + cy * 256] = (uint16_t)chunk;
            for (int ty = 0; ty < 8; ++ty) {
                for (int tx = 0; tx < 8; ++tx) {
                    const int gtx = cx * 8 + tx, gty = cy * 8 + ty;
                    const int key = TileKey(gtx, gty);
                    // A chunk holds 64 entries, 8 per row: chunk 1, tile column 3, row 2 is entry
                    // 83.
                    const int e = chunk * 64 + ty * 8 + tx;
                    auto flipIt = flips.find(key);
                    const int flip = flipIt == flips.end() ? 0 : flipIt->second;

                    // Source pixels: the painted world un-flipped.
                    uint8_t src[2][256];
                    bool any[2] = { false, false };
                    for (int p = 0; p < 2; ++p) {
                        for (int y = 0; y < 16; ++y) {
                            for (int x = 0; x < 16; ++x) {
                                // Bit 0 of flip mirrors columns and bit 1 rows, so with bit 0 set,
                                // stored column 0 comes from world column 15. Drawing the stored
                                // tile with that flip gives the painted picture back.
                                const int wx = (flip & 1) ? 15 - x : x;
                                const int wy = (flip & 2) ? 15 - y : y;
                                const uint8_t v = pixels[p][(size_t)(gty * 16 + wy) * w + gtx * 16 + wx];
                                src[p][y * 16 + x] = v;
                                any[p] = any[p] || v;
                            }
                        }
                    }
                    // Angles: forced floor angle, or the ring's geometry, or the masks.
                    int forced = -1;
                    auto fa = floorAngle.find(key);
                    if (fa != floorAngle.end())
                        forced = fa->second;
                    // Ring tiles take the circle's direction on the planes where
                    // they hold part of its boundary.
                    int ringAngle[2] = { -1, -1 };
                    for (const RingInfo &r : rings) {
                        for (int p = 0; p < 2; ++p) {
                            bool boundary = false;
                            for (int y = 0; y < 16 && !boundary; ++y) {
                                for (int x = 0; x < 16 && !boundary; ++x) {
                                    const int wx = gtx * 16 + x, wy = gty * 16 + y;
                                    if (!pixels[p][(size_t)wy * w + wx])
                                        continue;
                                    const double dx = wx + 0.5 - r.cx, dy = wy + 0.5 - r.cy;
                                    const double d = sqrt(dx * dx + dy * dy);
                                    // Only solid pixels whose centres lie within 1.5 pixels
                                    // outside the radius count as the ring's edge.
                                    boundary = d >= r.radius && d < r.radius + 1.5;
                                }
                            }
                            if (boundary) {
                                // Turns the direction from ring centre to tile centre back by a
                                // quarter, giving the surface direction: straight below, 64
                                // becomes 0, a flat floor; to the right, 0 becomes 192.
                                const double dx = gtx * 16 + 8 - r.cx, dy = gty * 16 + 8 - r.cy;
                                ringAngle[p] = (Angle256(dx, dy) - 64 + 256) % 256;
                            }
                        }
                    }

                    int id = 0;
                    if (any[0] || any[1]) {
                        // Both planes belong to the key because one tile id serves both. The flip
                        // does too, since the stored form of a forced angle depends on it.
                        std::vector<uint8_t> k(src[0], src[0] + 256);
                        k.insert(k.end(), src[1], src[1] + 256);
                        k.push_back((uint8_t)(forced + 1));
                        k.push_back((uint8_t)(ringAngle[0] + 1));
                        k.push_back((uint8_t)(ringAngle[1] + 1));
                        k.push_back((uint8_t)flip);
                        auto it = tileIds.find(k);
                        if (it != tileIds.end()) {
                            id = it->second;
                        }
                        else {
                            id = nextTile++;
                            if (id >= TILE_COUNT) {
                                fprintf(stderr, "StageBuilder: more than %d distinct tiles\n", TILE_COUNT - 1);
                                abort();
                            }
                            tileIds[k] = id;
                            for (int p = 0; p < 2; ++p) {
                                TileMasks m = ComputeMasks(src[p]);
                                CollisionMasks &cm = collisionMasks[p];
                                memcpy(&cm.floorMasks[id * 16], m.floor, 16);
                                memcpy(&cm.roofMasks[id * 16], m.roof, 16);
                                memcpy(&cm.lWallMasks[id * 16], m.lwall, 16);
                                memcpy(&cm.rWallMasks[id * 16], m.rwall, 16);
                                int angles = FaceAngles(m);
                                // A ring angle replaces all four face angles: 64 becomes
                                // 0x40404040. A forced floor angle is applied afterwards and so
                                // wins for its one byte.
                                if (ringAngle[p] >= 0)
                                    angles = (int)((unsigned)ringAngle[p] * 0x01010101u);
                                if (forced >= 0) {
                                    // Stored so that the flip gives back the world angle.
                                    switch (flip) {
                                        case FLIP_NO: angles = (angles & ~0xFF) | forced; break;
                                        // Mirroring left to right negates the slope, so a world
                                        // angle of 16 is stored as 240.
                                        case FLIP_X: angles = (angles & ~0xFF) | ((256 - forced) & 0xFF); break;
                                        // Upside down, the stored tile's roof is the world's
                                        // floor, so the angle goes into the top byte: 16 is stored
                                        // as 112, or as 144 when both flips are set.
                                        case FLIP_Y:
                                            angles = (angles & 0x00FFFFFF) | (((128 - forced) & 0xFF) << 24);
                                            break;
                                        default:
                                            angles = (angles & 0x00FFFFFF) | (((forced - 128) & 0xFF) << 24);
                                            break;
                                    }
                                }
                                cm.angles[id] = angles;
                            }
                        }
                    }
                    tiles128x128.tileIndex[e] = (uint16_t)id;
                    tiles128x128.gfxDataPos[e] = id * 256;
                    tiles128x128.direction[e] = (uint8_t)flip;
                    for (int p = 0; p < 2; ++p) {
                        auto s = solidity[p].find(key);
                        // An override wins; otherwise each plane is judged by its own pixels, so a
                        // tile painted on one plane only is not solid on the other.
                        tiles128x128.collisionFlags[p][e] =
                            (uint8_t)(s != solidity[p].end() ? s->second : (any[p] ? (int)SOLID_ALL : (int)SOLID_NONE));
                    }
                }
            }
        }
    }
}

} // namespace kt
