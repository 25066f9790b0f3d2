// The debug overlay's drawing: everything read from the engine's state and
// put back as it was found.

#include "host/dev/DebugOverlay.hpp"

#include <stdio.h>

#include "collision/Collision.hpp"
#include "collision/CollisionTiles.hpp"
#include "engine/Math.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "render/Drawing.hpp"
#include "world/CameraState.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace host {
namespace {

// In these inks the top byte is the opacity: kNumbersBand's FF covers the picture, while
// kTextBack's B0 lets it show through.
const uint32_t kHitboxInk = 0xFFFFFFFFu;
const uint32_t kProbeHit = 0xFF40FF40u;
const uint32_t kProbeMiss = 0xFFFF9020u;
const uint32_t kObjectInk = 0xC0C0C0C0u;
const uint32_t kTouchInk = 0xFFFFE040u;
const uint32_t kBoxInk = 0xFFFF4040u;
const uint32_t kPlatformInk = 0xFF40C0FFu;
const uint32_t kCameraInk = 0xC040FFFFu;
const uint32_t kBoundaryInk = 0xFFFF40FFu;
const uint32_t kTextInk = 0xFFFFFFFFu;
const uint32_t kTextBack = 0xB0000000u;
// Under the lines of numbers: a HUD drawn at the top would show through a
// see-through box, between the letters.
const uint32_t kNumbersBand = 0xFF000000u;

// The mode is printed unmasked, so a value outside the four gives "?" here, while DrawPlayer masks
// it with 3 before using it as an index.
const char *ModeName(int mode)
{
    switch (mode) {
        case CMODE_FLOOR: return "floor";
        case CMODE_LWALL: return "lwall";
        case CMODE_ROOF: return "roof";
        case CMODE_RWALL: return "rwall";
        default: return "?";
    }
}

const char *SolidityName(int s)
{
    switch (s) {
        case SOLID_ALL: return "all";
        case SOLID_TOP: return "top";
        case SOLID_LRB: return "lrb";
        default: return "none";
    }
}

// Returns 0 for a tile that is not solid, which DrawPlayer takes as "fill nothing". The other inks
// have an opacity of 0x90, so the tile's art stays visible under them.
uint32_t SolidityInk(int s)
{
    switch (s) {
        case SOLID_ALL: return 0x90E03838u;
        case SOLID_TOP: return 0x9030D040u;
        case SOLID_LRB: return 0x903878F0u;
        default: return 0;
    }
}

bool HasPlayer() { return objectEntityList[0].type == OBJ_TYPE_PLAYER; }

// The hitbox of player 0's frame; the look-up reads activePlayer, which is
// put back.
Hitbox PlayerHitbox()
{
    const int saved = activePlayer;
    activePlayer = 0;
    // Copied by value while activePlayer is still 0, so the result does not depend on the look-up
    // once the old value is back.
    Hitbox h = *GetPlayerHitbox(&playerList[0]);
    activePlayer = saved;
    return h;
}

// The tile under player 0's feet (the middle of its hitbox's bottom edge).
int FootEntry(int *tileX, int *tileY)
{
    const Player &p = playerList[0];
    const Hitbox h = PlayerHitbox();
    // Positions are 16.16 fixed point, so the shift gives whole pixels. Index 0 is the floor-mode
    // bottom edge, used whatever mode the player is in. Clearing the low four bits then gives the
    // tile's corner: x 37 becomes 32, and -5 becomes -16.
    const int x = p.XPos >> 16, y = (p.YPos >> 16) + h.bottom[0];
    *tileX = x & ~15;
    *tileY = y & ~15;
    // Callers take a negative entry as no tile here and must check it before indexing
    // tiles128x128.
    return CollisionEntryAt(x, y);
}

int ActiveObjects()
{
    int n = 0;
    // Counts the player slots too, so the number can exceed the crosses DrawObjects draws, which
    // start after them.
    for (int i = 0; i < ENTITY_COUNT; ++i) n += objectEntityList[i].type != OBJ_TYPE_BLANKOBJECT;
    return n;
}

void DrawCamera(Canvas *c)
{
    // World positions become picture positions by subtracting the scroll offset, here and in the
    // other drawing functions.
    const int ox = xScrollOffset, oy = yScrollOffset;
    // The window the camera keeps round the player: the dead zone across,
    // the look window up and down.
    c->Rect(xScrollA - ox + SCREEN_SCROLL_LEFT, yScrollA - oy + 72, SCREEN_SCROLL_RIGHT - SCREEN_SCROLL_LEFT + 1, 65,
            kCameraInk);
    c->Rect(xScrollA - ox, yScrollA - oy, SCREEN_XSIZE, SCREEN_YSIZE, kCameraInk);
    // Boundaries, where they are on screen.
    struct Edge {
        int at;
        bool vertical;
        const char *name;
    } edges[] = { { xBoundary1 - ox, true, "x1" },
                  { xBoundary2 - ox - 1, true, "x2" },
                  { yBoundary1 - oy, false, "y1" },
                  { yBoundary2 - oy - 1, false, "y2" } };
    for (const Edge &e : edges) {
        if (e.vertical && e.at >= 0 && e.at < SCREEN_XSIZE) {
            c->Line(e.at, 0, e.at, SCREEN_YSIZE - 1, kBoundaryInk);
            // Near the right edge the name moves to the left of its line, so that it stays on the
            // picture.
            c->Label(e.at + (e.at > SCREEN_XSIZE - 20 ? -14 : 3), SCREEN_YSIZE - 30, e.name, kBoundaryInk, kTextBack);
        }
        if (!e.vertical && e.at >= 0 && e.at < SCREEN_YSIZE) {
            c->Line(0, e.at, SCREEN_XSIZE - 1, e.at, kBoundaryInk);
            c->Label(SCREEN_XSIZE - 16, e.at + (e.at > SCREEN_YSIZE - 12 ? -10 : 3), e.name, kBoundaryInk, kTextBack);
        }
    }
}

void DrawObjects(Canvas *c)
{
    const int ox = xScrollOffset, oy = yScrollOffset;
    for (int i = PLAYER_COUNT; i < ENTITY_COUNT; ++i) {
        const Entity &e = objectEntityList[i];
        if (e.type != OBJ_TYPE_BLANKOBJECT)
            c->Cross((e.XPos >> 16) - ox, (e.YPos >> 16) - oy, 2, kObjectInk);
    }
    // The count may run past what the log holds, so both limits are needed to stay inside the
    // array.
    for (int i = 0; i < objectHitboxCount && i < OBJECT_HITBOX_LOG_SIZE; ++i) {
        const ObjectHitbox &b = objectHitboxes[i];
        const uint32_t ink = b.kind == C_TOUCH ? kTouchInk : (b.kind == C_BOX ? kBoxInk : kPlatformInk);
        const long w = (long)b.right - b.left, h = (long)b.bottom - b.top;
        // Empty, inverted and enormous boxes are skipped before the sizes are narrowed to int.
        if (w > 0 && h > 0 && w < 4096 && h < 4096)
            c->Rect(b.left - ox, b.top - oy, (int)w, (int)h, ink);
    }
}

void DrawPlayer(Canvas *c)
{
    Player &p = playerList[0];
    const int ox = xScrollOffset, oy = yScrollOffset;
    const int px = (p.XPos >> 16) - ox, py = (p.YPos >> 16) - oy;
    const Hitbox h = PlayerHitbox();
    // The hitbox arrays are read at every second entry, one per collision mode: mode 3 reads index
    // 6. The mask keeps the index within 0 to 6.
    const int m = (p.collisionMode & 3) * 2;
    c->Rect(px + h.left[m], py + h.top[m], h.right[m] - h.left[m] + 1, h.bottom[m] - h.top[m] + 1, kHitboxInk);
    c->Cross(px, py, 3, kHitboxInk);

    CollisionSensor probes[6];
    // Bit i of the result says probe i was placed, and lastSensorHits uses the same numbering. A
    // result of 5 draws probes 0 and 2 only; the rest are not read.
    const int placed = GetPlayerSensorLayout(&p, probes);
    for (int i = 0; i < 6; ++i) {
        if (!(placed & (1 << i)))
            continue;
        const int x = (probes[i].XPos >> 16) - ox, y = (probes[i].YPos >> 16) - oy;
        const uint32_t ink = (lastSensorHits[0] & (1 << i)) ? kProbeHit : kProbeMiss;
        c->FillRect(x - 1, y - 1, 3, 3, ink);
    }

    int tx = 0, ty = 0;
    const int e = FootEntry(&tx, &ty);
    if (e < 0)
        return;
    const int plane = p.collisionPlane & 1;
    const uint32_t ink = SolidityInk(tiles128x128.collisionFlags[plane][e]);
    // Fills the solid part of the tile column by column, from the floor surface down to the roof
    // surface. Offsets 4 and 15 shade rows 4 to 15; a column lacking either surface stays clear.
    for (int u = 0; u < 16 && ink; ++u) {
        const SurfaceRead top = ReadSurface(PROBE_FLOOR, e, u, plane);
        const SurfaceRead bottom = ReadSurface(PROBE_ROOF, e, u, plane);
        if (!top.present || !bottom.present)
            continue;
        for (int y = top.offset; y <= bottom.offset && y < 16; ++y) c->Blend(tx - ox + u, ty - oy + y, ink);
    }
    c->Rect(tx - ox, ty - oy, 16, 16, 0xFFFFFFFFu);
    const int angle = ReadSurface(PROBE_FLOOR, e, 8, plane).angle;
    // A table value of 256 gives 7 pixels, so the line reaches at most about 7 pixels each way
    // from the tile's centre, tilted to the floor angle read at column 8.
    const int dx = (cosVal256[angle] * 7) >> 8, dy = (sinVal256[angle] * 7) >> 8;
    c->Line(tx - ox + 8 - dx, ty - oy + 8 - dy, tx - ox + 8 + dx, ty - oy + 8 + dy, 0xFF000000u);
}

} // namespace

std::string DebugNumbersLine(double stepMs)
{
    char line[256];
    const Player &p = playerList[0];
    // Speed is fixed point like the position, so 0x18000 prints as 1.50.
    snprintf(line, sizeof(line), "x %d y %d spd %.2f ang %d %s st %d ani %d obj %d %.1fms", p.XPos >> 16,
             p.YPos >> 16, p.speed / 65536.0, p.angle, ModeName(p.collisionMode), p.state, p.animation,
             ActiveObjects(), stepMs);
    return line;
}

void DrawDebugOverlay(Canvas *c, double stepMs)
{
    // During a stage load only the numbers and the key help are drawn, and the world drawing is
    // left out.
    const bool stage = stageMode != STAGEMODE_LOAD;
    if (stage) {
        DrawCamera(c);
        DrawObjects(c);
        if (HasPlayer())
            DrawPlayer(c);
    }
    const bool tileLine = stage && HasPlayer();
    // Filled after the world drawing, so that no box or cross runs through the numbers, and tall
    // enough for the second line only when there is one.
    c->FillRect(0, 0, c->width, 3 + (tileLine ? 2 : 1) * kGlyphLineHeight, kNumbersBand);
    c->Text(2, 2, DebugNumbersLine(stepMs), kTextInk);
    if (tileLine) {
        int tx = 0, ty = 0;
        const int e = FootEntry(&tx, &ty);
        // This text stays when there is no tile underfoot.
        char tile[160] = "tile -";
        if (e >= 0) {
            const int plane = playerList[0].collisionPlane & 1;
            // Both planes' solidity is shown, but the angle comes from the plane the player is on.
            snprintf(tile, sizeof(tile), "tile %d at %d,%d A %s B %s ang %d plane %c%s", tiles128x128.tileIndex[e], tx,
                     ty, SolidityName(tiles128x128.collisionFlags[0][e]),
                     SolidityName(tiles128x128.collisionFlags[1][e]), ReadSurface(PROBE_FLOOR, e, 8, plane).angle,
                     plane ? 'B' : 'A', objectEntityList[0].propertyValue == 2 ? " free move" : "");
        }
        c->Text(2, 2 + kGlyphLineHeight, tile, kTextInk);
    }
    c->Label(2, SCREEN_YSIZE - 10, "F1 overlay F2 pause F3 step F4 free move F5 rebuild", kTextInk, kTextBack);
}

} // namespace host
