#ifndef KESTAL_STAGE_BUILDER_HPP
#define KESTAL_STAGE_BUILDER_HPP

// Lays out layer 0, the chunk table and the collision masks in memory from a
// painted pixel map, so collision tests and benchmarks need no stage files.

#include <stdint.h>

#include <map>
#include <vector>

struct Player;

namespace kt {

class StageBuilder
{
public:
    // Size in pixels; both rounded up to whole 128-pixel chunks.
    StageBuilder(int widthPx, int heightPx);

    // Solid pixels on the given planes (bit 0: plane 0, bit 1: plane 1).
    void Fill(int x0, int y0, int x1, int y1, int planes = 3); // [x0, x1) x [y0, y1)
    void Clear(int x0, int y0, int x1, int y1, int planes = 3);
    // Solid below the line through (x0, y0) rising or falling at `angle`
    // (256 steps per turn, 0 flat, small positive values fall to the right)
    // over [x0, x1), down to the bottom; the tiles it touches get `angle` as
    // their floor angle so tests can rely on it exactly.
    void FloorSlope(int x0, int x1, int y0, int angle, int planes = 3);
    // Forces the floor angle of the tiles meeting the rectangle, whatever
    // their pixels say (for thresholds that depend on the angle alone).
    void SetFloorAngle(int x0, int y0, int x1, int y1, int angle);
    // Solid everywhere at distance >= radius from the centre inside the
    // square of half size `outer`; angles follow the circle.
    void Ring(int cx, int cy, int radius, int outer, int planes = 3);
    // Per-tile solidity for the tiles meeting the rectangle (default SOLID_ALL).
    void SetSolidity(int x0, int y0, int x1, int y1, int solidity, int planes = 3);
    // Places tile `tx, ty` (tile coordinates) as a copy of the tile at
    // `srcTx, srcTy`, drawn with the given flip.
    void SetFlip(int tx, int ty, int flip);

    // Writes stageLayouts[0], tiles128x128 and collisionMasks.
    void Build();

    bool Solid(int plane, int x, int y) const;
    int widthPx() const { return w; }
    int heightPx() const { return h; }

private:
    int w, h;
    std::vector<uint8_t> pixels[2];
    std::map<int, int> floorAngle;  // tile key -> forced floor angle
    std::map<int, int> solidity[2]; // tile key -> solidity
    std::map<int, int> flips;       // tile key -> flip
    struct RingInfo {
        int cx, cy, radius, outer, planes;
    };
    std::vector<RingInfo> rings;
};

// A character whose every animation shows one frame with hitbox 0: a box
// 2 * halfWidth wide and 2 * halfHeight tall around the player's position,
// turned with the collision mode (feet toward the surface), its surface
// probes spread one pixel less than its width. Hitbox 1 is the
// same, so switching to the jump animation does not shift the player.
void InstallTestCharacter(int halfWidth = 10, int halfHeight = 20);

// Player slot 0 cleared and set up as the stage loop does: default stats,
// visible, collisions on, on the ground (gravity 0), at pixel (x, y).
Player *ResetTestPlayer(int xPx, int yPx);

// Resets layer 0, the chunk table and the masks to an empty stage.
void ClearStageTables();

// The angle (256 steps, 0-255) of vector (dx, dy) in screen coordinates.
int Angle256(double dx, double dy);

} // namespace kt

#endif
