// Player against layer 0: traced movement in the air, path grip on surfaces.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>

#include "collision/Collision.hpp"
#include "collision/CollisionTiles.hpp"
#include "engine/Math.hpp"
#include "objects/Animation.hpp"
#include "objects/Player.hpp"
#include "support/StageBuilder.hpp"
#include "world/StageLayers.hpp"

namespace {

const int FX = 0x10000; // one pixel

struct Input {
    bool left, right, jump;
};

class TileCollisionTest : public ::testing::Test
{
protected:
    Player *p = nullptr;
    bool jumpWasHeld = false;
    void SetUp() override
    {
        CalculateTrigAngles();
        kt::ClearStageTables();
        kt::InstallTestCharacter(10, 20);
        p = kt::ResetTestPlayer(0, 0);
        jumpWasHeld = false;
    }

    // One frame the way a plain player script drives the routines.
    void Step(Input in)
    {
        p->left = in.left;
        p->right = in.right;
        p->jumpHold = in.jump;
        p->jumpPress = in.jump && !jumpWasHeld;
        jumpWasHeld = in.jump;
        if (!p->gravity) {
            DefaultGroundMovement(p);
            DefaultGravityFalse(p);
            if (p->jumpPress)
                DefaultJumpAction(p);
        }
        else {
            DefaultAirMovement(p);
            DefaultGravityTrue(p);
        }
        ProcessPlayerTileCollisions(p);
    }
};

// A floor whose top row is y = 256 (a tile boundary) over the whole map.
void FlatFloor(kt::StageBuilder &b) { b.Fill(0, 256, b.widthPx(), b.heightPx()); }

TEST_F(TileCollisionTest, StandingStillReseatsOnTheFloor)
{
    kt::StageBuilder b(1024, 512);
    FlatFloor(b);
    b.Build();
    // Feet (bottom 20) on row 256: YPos 236.
    p->XPos = 100 * FX;
    p->YPos = 236 * FX;
    for (int i = 0; i < 3; ++i) {
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->XPos, 100 * FX);
        EXPECT_EQ(p->YPos, 236 * FX);
        EXPECT_EQ(p->gravity, 0);
        EXPECT_EQ(p->angle, 0);
        EXPECT_EQ(p->flailing[0] + p->flailing[1] * 2 + p->flailing[2] * 4, 7);
    }
    // Sunk 5 pixels into the floor: the grip lifts it back.
    p->YPos = 241 * FX;
    ProcessPlayerTileCollisions(p);
    EXPECT_EQ(p->YPos, 236 * FX);
}

// Right held from rest: speed 0xC00 * n up to 0x60000 at frame 128; on flat
// ground the grip moves XPos by exactly the speed (whole 4-pixel steps of
// 256 * 1024 plus rest * 256 >> 8), so XPos = X0 + 0xC00 * n(n+1)/2 until
// frame 128 (0xC00 * 8256 = 0x1830000), then + 0x60000 a frame.
TEST_F(TileCollisionTest, AcceleratingAndStoppingOnFlatGround)
{
    kt::StageBuilder b(2048, 512);
    FlatFloor(b);
    b.Build();
    p->XPos = 100 * FX;
    p->YPos = 236 * FX;
    struct Row {
        int frame;
        int speed;
        int x;
    };
    const Row rows[] = {
        { 1, 0xC00, 100 * FX + 0xC00 },
        { 2, 0x1800, 100 * FX + 0xC00 * 3 },
        { 64, 0x30000, 100 * FX + 0xC00 * 2080 },
        { 128, 0x60000, 100 * FX + 0x1830000 },
        { 130, 0x60000, 100 * FX + 0x1830000 + 2 * 0x60000 },
    };
    int frame = 0;
    for (const Row &r : rows) {
        while (frame < r.frame) {
            Step({ false, true, false });
            ++frame;
        }
        EXPECT_EQ(p->speed, r.speed) << r.frame;
        EXPECT_EQ(p->XPos, r.x) << r.frame;
        EXPECT_EQ(p->YPos, 236 * FX) << r.frame;
        EXPECT_EQ(p->gravity, 0);
    }
    // Released: 128 frames of -0xC00 bring it to rest and it stays there.
    // Distance: 0xC00 * (127 + 126 + ... + 0) = 0xC00 * 8128.
    const int x0 = p->XPos;
    for (int i = 0; i < 140; ++i)
        Step({ false, false, false });
    EXPECT_EQ(p->speed, 0);
    EXPECT_EQ(p->XPos, x0 + 0xC00 * 8128);
}

// 4 px/frame toward a ledge at x = 300; floor probes at x - 10, x, x + 9
// (after the step). The outer probe loses the ground first, and only when
// the last one (x - 10 + 4 >= 300) finds nothing does the player fall.
TEST_F(TileCollisionTest, WalkingOffALedge)
{
    kt::StageBuilder b(1024, 512);
    b.Fill(0, 256, 300, 512);
    b.Build();
    p->XPos = 290 * FX;
    p->YPos = 236 * FX;
    struct Row {
        int x, flailing, gravity;
    };
    const Row rows[] = {
        { 294, 0b011, 0 }, // probes 284, 294, 303
        { 298, 0b011, 0 }, // 288, 298, 307
        { 302, 0b001, 0 }, // 292, 302, 311
        { 306, 0b001, 0 }, // 296: 299 is the last floor column
        { 310, 0b000, 1 }, // 300: nothing; XPos 306 += XVelocity (0x40000)
    };
    for (const Row &r : rows) {
        p->speed = 0x40000;
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->XPos, r.x * FX);
        EXPECT_EQ(p->flailing[0] | (p->flailing[1] << 1) | (p->flailing[2] << 2), r.flailing) << r.x;
        EXPECT_EQ(p->gravity, r.gravity) << r.x;
    }
    EXPECT_EQ(p->XVelocity, 0x40000);
    EXPECT_EQ(p->YVelocity, 0);
    EXPECT_EQ(p->speed, 0x40000);
    EXPECT_EQ(p->YPos, 236 * FX);
}

// Leaving the ground on a slope: the ground speed becomes a velocity along
// the angle and the new speed is its horizontal part. At angle 20 (cosine
// 225, sine 120) and 4 pixels a frame: 225 * 0x40000 / 256 = 0x38400 across,
// 120 * 0x40000 / 256 = 0x1E000 down.
TEST_F(TileCollisionTest, WalkingOffASlopeKeepsTheHorizontalPart)
{
    kt::StageBuilder b(1024, 512);
    b.Build();
    p = kt::ResetTestPlayer(400, 200);
    p->angle = 20;
    p->speed = 0x40000;
    ProcessPlayerTileCollisions(p);
    EXPECT_EQ(p->gravity, 1);
    EXPECT_EQ(p->angle, 0);
    EXPECT_EQ(p->XVelocity, 0x38400);
    EXPECT_EQ(p->YVelocity, 0x1E000);
    EXPECT_EQ(p->speed, 0x38400);
    EXPECT_EQ(p->XPos, 400 * FX + 0x38400);
    EXPECT_EQ(p->YPos, 200 * FX + 0x1E000);
}

// A wall whose first column is x = 400. The wall probe sits at
// x + right + 1 + step, 4 px below the centre; it catches the wall once it
// is one pixel inside (lWall mask 0: hit when t >= 1), and the player is
// put at 400 - right = 390 with speed 0; held direction counts up pushing.
TEST_F(TileCollisionTest, RunningIntoAWallPushes)
{
    kt::StageBuilder b(1024, 512);
    FlatFloor(b);
    b.Fill(400, 0, 1024, 256);
    b.Build();
    p->XPos = 385 * FX;
    p->YPos = 236 * FX;
    p->right = 1;
    struct Row {
        int x, speed, pushing;
    };
    const Row rows[] = {
        { 387, 0x20000, 0 }, // probe 385 + 11 + 2 = 398
        { 389, 0x20000, 0 }, // 400: not yet inside
        { 390, 0, 1 },       // 402: hit
        { 390, 0, 2 },
        { 390, 0, 2 },
    };
    for (const Row &r : rows) {
        p->speed = 0x20000;
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->XPos, r.x * FX);
        EXPECT_EQ(p->speed, r.speed);
        EXPECT_EQ(p->pushing, r.pushing);
        EXPECT_EQ(p->YPos, 236 * FX);
    }
    // Walking away clears it.
    p->right = 0;
    p->left = 1;
    p->speed = -0x10000;
    ProcessPlayerTileCollisions(p);
    EXPECT_EQ(p->pushing, 0);
    EXPECT_EQ(p->XPos, 389 * FX);
}

// Jump on flat ground. YV starts at -0x68000 and gains 0x3800 a frame; with
// the button held the timer clears when YV >= -0x40000 (12th air frame:
// -0x68000 + 12 * 0x3800 = -0x3E000). Released on the second frame, YV is
// cut to -0x3C800 at once.
TEST_F(TileCollisionTest, JumpWithAndWithoutEarlyRelease)
{
    kt::StageBuilder b(1024, 1024);
    b.Fill(0, 768, 1024, 1024);
    b.Build();
    const int y0 = (768 - 20) * FX;
    p->XPos = 200 * FX;
    p->YPos = y0;

    Step({ false, false, true });
    EXPECT_EQ(p->gravity, 1);
    EXPECT_EQ(p->YVelocity, -0x68000);
    EXPECT_EQ(p->YPos, y0 - 0x68000);
    EXPECT_EQ(p->timer, 1);
    // After k more frames: YV = -0x68000 + k * 0x3800 and the height lost
    // since the jump frame is -0x68000 * k + 0x3800 * k (k + 1) / 2.
    struct Row {
        int k, yv, y, timer;
    };
    const Row rows[] = {
        { 1, -0x64800, y0 - 0xCC800, 1 },   { 2, -0x61000, y0 - 0x12D800, 1 },
        { 11, -0x41800, y0 - 0x3F9000, 1 }, { 12, -0x3E000, y0 - 0x437000, 0 },
    };
    int frames = 1;
    for (const Row &r : rows) {
        while (frames <= r.k) {
            Step({ false, false, true });
            ++frames;
        }
        EXPECT_EQ(p->YVelocity, r.yv) << r.k;
        EXPECT_EQ(p->YPos, r.y) << r.k;
        EXPECT_EQ(p->timer, r.timer) << r.k;
    }
    // Falls back and lands on the floor row with the feet on y = 768.
    while (p->gravity && frames < 200) {
        Step({ false, false, true });
        ++frames;
    }
    EXPECT_EQ(p->gravity, 0);
    EXPECT_EQ(p->YPos, y0);
    EXPECT_EQ(p->YVelocity, 0);
    EXPECT_EQ(p->speed, 0);
    // Back at the start height after k air frames when 0x3800 * k / 2 =
    // 0x68000, k = 59.4: after 59 the feet are still 60 * 3072 units above
    // the floor, the 60th air frame (frame 61) takes them 61 * 4096 below.
    EXPECT_EQ(frames, 61);

    // Early release.
    Step({ false, false, false }); // let go once so the next press counts
    Step({ false, false, true });
    EXPECT_EQ(p->YVelocity, -0x68000);
    Step({ false, false, false });
    EXPECT_EQ(p->YVelocity, -0x3C800);
    EXPECT_EQ(p->timer, 0);
    EXPECT_EQ(p->YPos, y0 - 0x68000 - 0x3C800);
}

// A ceiling whose lowest row is y = 99. The rising head probe (top - 1)
// catches it once it is inside that row's tile below the surface
// (roof mask 3 in the tile at 96: hit when t < 3); the player then sits
// with its top one pixel below the ceiling: YPos = 99 - top + 1 = 120.
TEST_F(TileCollisionTest, BumpingACeiling)
{
    kt::StageBuilder b(1024, 512);
    FlatFloor(b);
    b.Fill(0, 0, 1024, 100);
    b.Build();
    p->XPos = 200 * FX;
    p->YPos = 125 * FX;
    p->gravity = 1;
    p->YVelocity = -0x40000;
    ProcessPlayerTileCollisions(p); // probes 104 -> 100: not inside yet
    EXPECT_EQ(p->YPos, 121 * FX);
    EXPECT_EQ(p->YVelocity, -0x40000);
    ProcessPlayerTileCollisions(p); // 100 -> 98: hit
    EXPECT_EQ(p->YPos, 120 * FX);
    EXPECT_EQ(p->YVelocity, 0);
    EXPECT_EQ(p->gravity, 1);
}

// Landing on a slope: the mode follows the landing angle (33-95 right
// wall, 161-223 left wall) and the fall speed adds its slope share to the
// ground speed: speed += sine * YV / 256, with YV = 0x50000 = 1280 * 256 and
// the sines 171 (30), 212 (40), -172 (226), -213 (216).
TEST_F(TileCollisionTest, LandingOnSlopes)
{
    struct Row {
        int angle, mode, speed;
    };
    const Row rows[] = {
        { 0, CMODE_FLOOR, 0 },           { 30, CMODE_FLOOR, 171 * 1280 },   { 40, CMODE_RWALL, 212 * 1280 },
        { 226, CMODE_FLOOR, -172 * 1280 }, { 216, CMODE_LWALL, -213 * 1280 },
    };
    for (const Row &r : rows) {
        kt::ClearStageTables();
        kt::StageBuilder b(1024, 1024);
        // Through about (500, 600), 100 pixels to each side.
        b.FloorSlope(400, 600, 600 - (int)(100 * tan(r.angle * M_PI / 128)), r.angle);
        b.Build();
        p = kt::ResetTestPlayer(500, 400);
        p->gravity = 1;
        const int yv = 0x50000;
        int frames = 0;
        while (p->gravity && frames++ < 200) {
            p->YVelocity = yv;
            p->XVelocity = 0;
            p->speed = 0;
            ProcessPlayerTileCollisions(p);
        }
        ASSERT_EQ(p->gravity, 0) << r.angle;
        EXPECT_EQ(p->angle, r.angle);
        EXPECT_EQ(p->rotation, r.angle);
        EXPECT_EQ(p->collisionMode, r.mode) << r.angle;
        EXPECT_EQ(p->speed, r.speed) << r.angle;
        EXPECT_EQ(p->YVelocity, 0);
        // Feet on the top pixel under the higher of the two foot probes
        // (x - 9 and x + 8).
        int top = 0;
        const int footX = r.angle < 128 ? 500 - 9 : 500 + 8;
        while (top < 1024 && !b.Solid(0, footX, top))
            ++top;
        // A surface on a tile's last row does not stop the trace; the
        // solid top row of the tile below does.
        if ((top & 15) == 15)
            ++top;
        EXPECT_EQ(p->YPos, (top - 20) * FX) << r.angle;
    }
}

// On a wall a slow player drops off: 0 <= speed < 2 px on the left-facing
// wall, -2 px < speed <= 0 on the right-facing one; moving the other way
// (down either wall) or fast enough it keeps the grip and moves along the
// wall by its speed (sine of 192 is -256, of 64 is 256).
TEST_F(TileCollisionTest, SlowOnAWallFallsOff)
{
    struct Row {
        int mode, speed;
        bool falls;
    };
    const Row rows[] = {
        { CMODE_LWALL, 0x10000, true },   { CMODE_LWALL, 0, true },        { CMODE_LWALL, 0x1FFFF, true },
        { CMODE_LWALL, 0x20000, false },  { CMODE_LWALL, -0x10000, false }, { CMODE_LWALL, 0x28000, false },
        { CMODE_RWALL, -0x10000, true },  { CMODE_RWALL, 0, true },        { CMODE_RWALL, -0x1FFFF, true },
        { CMODE_RWALL, -0x20000, false }, { CMODE_RWALL, 0x10000, false },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << r.mode << " speed " << std::hex << r.speed);
        kt::ClearStageTables();
        kt::StageBuilder b(1024, 1024);
        // The left-facing wall starts at x 400; the right-facing one ends at
        // x 399, its face found 21 pixels left of the player (left[6] - 1).
        const bool left = r.mode == CMODE_LWALL;
        if (left)
            b.Fill(400, 0, 1024, 1024);
        else
            b.Fill(0, 0, 400, 1024);
        b.Build();
        const int x = left ? 380 : 420;
        p = kt::ResetTestPlayer(x, 500);
        p->collisionMode = (uint8_t)r.mode;
        p->angle = left ? 192 : 64;
        p->speed = r.speed;
        p->XVelocity = 0x1234;
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->gravity, r.falls ? 1 : 0);
        EXPECT_EQ(p->XPos, x * FX);
        if (r.falls) {
            EXPECT_EQ(p->collisionMode, CMODE_FLOOR);
            EXPECT_EQ(p->angle, 0);
            EXPECT_EQ(p->speed, 0x1234);
        }
        else {
            EXPECT_EQ(p->collisionMode, r.mode);
            EXPECT_EQ(p->angle, left ? 192 : 64);
            EXPECT_EQ(p->YPos, 500 * FX + (left ? -r.speed : r.speed));
        }
    }
}

// The landing angle alone picks the mode: a flat floor whose tiles claim
// the angle. The edges of both wall ranges, and the ground speed gained
// from a fall of 0x50000: sine * 1280 (sines 181 at 32 and 96, 185 at 33
// and 95, negated past 128).
TEST_F(TileCollisionTest, LandingAngleThresholdsPickTheMode)
{
    struct Row {
        int angle, mode, sine;
    };
    const Row rows[] = {
        { 32, CMODE_FLOOR, 181 },  { 33, CMODE_RWALL, 185 },  { 95, CMODE_RWALL, 185 },  { 96, CMODE_FLOOR, 181 },
        { 160, CMODE_FLOOR, -181 }, { 161, CMODE_LWALL, -185 }, { 223, CMODE_LWALL, -185 }, { 224, CMODE_FLOOR, -181 },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.angle);
        kt::ClearStageTables();
        kt::StageBuilder b(1024, 1024);
        b.Fill(0, 608, 1024, 1024);
        b.SetFloorAngle(0, 608, 1024, 624, r.angle);
        b.Build();
        p = kt::ResetTestPlayer(500, 500);
        p->gravity = 1;
        int frames = 0;
        while (p->gravity && frames++ < 100) {
            p->YVelocity = 0x50000;
            p->XVelocity = 0;
            p->speed = 0;
            ProcessPlayerTileCollisions(p);
        }
        ASSERT_EQ(p->gravity, 0);
        EXPECT_EQ(p->YPos, (608 - 20) * FX);
        EXPECT_EQ(p->angle, r.angle);
        EXPECT_EQ(p->collisionMode, r.mode);
        EXPECT_EQ(p->speed, r.sine * 1280);
    }
}

// Both landing probes (x - 9 and x + 8) reach the floor in the same step;
// on equal heights the right-hand one (probe 5) gives the angle.
TEST_F(TileCollisionTest, LandingOnEqualHeightsTakesTheRightProbe)
{
    kt::StageBuilder b(1024, 1024);
    b.Fill(0, 608, 1024, 1024);
    b.SetFloorAngle(480, 608, 496, 624, 10);
    b.SetFloorAngle(496, 608, 512, 624, 20);
    b.Build();
    p = kt::ResetTestPlayer(500, 585);
    p->gravity = 1;
    p->YVelocity = 0x40000;
    ProcessPlayerTileCollisions(p);
    ASSERT_EQ(p->gravity, 0);
    EXPECT_EQ(p->YPos, 588 * FX);
    EXPECT_EQ(p->angle, 20);
}

// On the ground the same thresholds turn a floor grip into a wall grip: a
// player standing on tiles of angle 33 (with that angle already, so the
// grip accepts it) is in right-wall mode afterwards; at 32 it stays.
TEST_F(TileCollisionTest, GripAngleThresholdsPickTheMode)
{
    struct Row {
        int angle, mode;
    };
    const Row rows[] = { { 32, CMODE_FLOOR }, { 33, CMODE_RWALL }, { 160, CMODE_FLOOR }, { 161, CMODE_LWALL },
                         { 223, CMODE_LWALL }, { 224, CMODE_FLOOR } };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.angle);
        kt::ClearStageTables();
        kt::StageBuilder b(1024, 512);
        FlatFloor(b);
        b.SetFloorAngle(0, 256, 1024, 272, r.angle);
        b.Build();
        p = kt::ResetTestPlayer(100, 236);
        p->angle = r.angle;
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->gravity, 0);
        EXPECT_EQ(p->angle, r.angle);
        EXPECT_EQ(p->collisionMode, r.mode);
    }
}

// Probes 0, 1 and 2 of a standing player (x - 10, x, x + 9 at x = 100) all
// find the floor row 256; probe 0's tile (80-95) claims angle 20, the others
// (96-111) the angle in the table. Of equal heights the first probe wins
// unless a later one is level (0-7 or 249-255).
TEST_F(TileCollisionTest, LevelProbeWinsATieOnTheGround)
{
    struct Row {
        int otherAngle, result;
    };
    const Row rows[] = { { 0, 0 }, { 7, 7 }, { 8, 20 }, { 248, 20 }, { 249, 249 }, { 30, 20 } };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.otherAngle);
        kt::ClearStageTables();
        kt::StageBuilder b(1024, 512);
        FlatFloor(b);
        b.SetFloorAngle(80, 256, 96, 272, 20);
        b.SetFloorAngle(96, 256, 112, 272, r.otherAngle);
        b.Build();
        p = kt::ResetTestPlayer(100, 236);
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->gravity, 0);
        EXPECT_EQ(p->YPos, 236 * FX);
        EXPECT_EQ(p->angle, r.result);
        EXPECT_EQ(p->rotation, r.result);
    }
}

// On a wall and on the roof the grip's probes that find the same surface
// position tie, and the first probe of the tie gives the angle (only on the
// floor does a level probe win instead). A straight wall, or roof, whose
// tiles in each row claim an angle of their own: the three probes all meet
// the face at one depth, and the angle the player takes must be the first
// probe's, which is the tile of the probe the grip lists first.
TEST_F(TileCollisionTest, WallAndRoofGripTiesGoToTheFirstProbe)
{
    struct Row {
        int mode;
        bool roof;
    };
    const Row rows[] = { { CMODE_LWALL, false }, { CMODE_RWALL, false }, { CMODE_ROOF, true } };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        kt::ClearStageTables();
        kt::StageBuilder b(1024, 1024);
        int x = 500, y = 500, base = 0;
        if (r.mode == CMODE_LWALL) {
            b.Fill(400, 0, 1024, 1024);
            x = 380;
            base = 192;
        }
        else if (r.mode == CMODE_RWALL) {
            b.Fill(0, 0, 400, 1024);
            x = 420;
            base = 64;
        }
        else {
            b.Fill(0, 0, 1024, 400);
            y = 420;
            base = 128;
        }
        // A forced floor angle per tile row (or column) keeps the tiles
        // apart; the angle the grip reads is then set on each.
        for (int i = 0; i < 64; ++i) {
            if (r.roof)
                b.SetFloorAngle(i * 16, 384, i * 16 + 16, 400, i + 1);
            else
                b.SetFloorAngle(r.mode == CMODE_LWALL ? 400 : 384, i * 16, r.mode == CMODE_LWALL ? 416 : 400,
                                i * 16 + 16, i + 1);
        }
        b.Build();
        // The angle a probe reads in tile row (or column) i is base - 8 + i % 16:
        // inside the mode's range, and different from its neighbours'.
        auto angleOf = [&](int i) { return base - 8 + i % 16; };
        for (int i = 0; i < 64; ++i) {
            const int e = r.roof ? CollisionEntryAt(i * 16, 390)
                                 : CollisionEntryAt(r.mode == CMODE_LWALL ? 405 : 395, i * 16);
            ASSERT_GE(e, 0);
            for (int plane = 0; plane < 2; ++plane) {
                int &angles = collisionMasks[plane].angles[tiles128x128.tileIndex[e]];
                const int shift = r.roof ? 24 : r.mode == CMODE_LWALL ? 8 : 16;
                angles = (int)(((unsigned)angles & ~(0xFFu << shift)) | ((unsigned)angleOf(i) << shift));
            }
        }
        p = kt::ResetTestPlayer(x, y);
        p->collisionMode = (uint8_t)r.mode;
        p->angle = base;
        // Fast enough to keep the grip, too slow to leave the tiles.
        p->speed = r.mode == CMODE_LWALL ? -0x30000 : 0x30000;
        ProcessPlayerTileCollisions(p);
        ASSERT_EQ(p->gravity, 0);
        ASSERT_EQ(p->collisionMode, r.mode);
        ASSERT_TRUE(sensors[0].collided && sensors[1].collided && sensors[2].collided);
        // Every probe stands on the face: a tie on position.
        if (r.roof) {
            EXPECT_EQ(sensors[0].YPos, sensors[2].YPos);
        }
        else {
            EXPECT_EQ(sensors[0].XPos, sensors[2].XPos);
        }
        // The probes keep their places along the face (16.16: a tile row is
        // 1 << 20); each read the angle of its own tile there.
        auto along = [&](int i) { return (r.roof ? sensors[i].XPos : sensors[i].YPos) >> 20; };
        ASSERT_NE(angleOf(along(0)), angleOf(along(2)))
            << "the probes must read different angles: " << sensors[0].XPos << "," << sensors[0].YPos << " "
            << sensors[1].XPos << "," << sensors[1].YPos << " " << sensors[2].XPos << "," << sensors[2].YPos;
        EXPECT_EQ(p->angle, angleOf(along(0)));
    }
}

// A wall whose face steps: rows above y 200 solid from x 400, rows below
// from x 402. Probe 0 (y - 16) and probe 1 (y + 16) start inside it and both
// hit in the first step, at different depths; the player is put against
// the nearer face, 400 - right. Mirrored on the left: faces at 99 above and
// 97 below, the player at the farther-out one, 99 - left + 1.
TEST_F(TileCollisionTest, AirborneWallHitTakesTheNearerFace)
{
    {
        kt::StageBuilder b(1024, 512);
        b.Fill(400, 0, 1024, 200);
        b.Fill(402, 200, 1024, 512);
        b.Build();
        p = kt::ResetTestPlayer(393, 200); // right probes at 403, 404 after the step
        p->gravity = 1;
        p->XVelocity = FX;
        ProcessPlayerTileCollisions(p);
        ASSERT_TRUE(sensors[0].collided && sensors[1].collided);
        EXPECT_EQ(sensors[0].XPos, 400);
        EXPECT_EQ(sensors[1].XPos, 402);
        EXPECT_EQ(p->XPos, 390 * FX);
        EXPECT_EQ(p->XVelocity, 0);
        EXPECT_EQ(p->speed, 0);
    }
    {
        kt::ClearStageTables();
        kt::StageBuilder b(1024, 512);
        b.Fill(0, 0, 100, 200);
        b.Fill(0, 200, 98, 512);
        b.Build();
        p = kt::ResetTestPlayer(106, 200); // left probes at 95, 94 after the step
        p->gravity = 1;
        p->XVelocity = -FX;
        ProcessPlayerTileCollisions(p);
        ASSERT_TRUE(sensors[2].collided && sensors[3].collided);
        EXPECT_EQ(sensors[2].XPos, 99);
        EXPECT_EQ(sensors[3].XPos, 97);
        EXPECT_EQ(p->XPos, 110 * FX);

        // Falling straight down (no horizontal speed) both sides are traced:
        // a left edge sunk one pixel into the wall (probes at 98, the floor
        // probe at 100 beside it) is pushed out too.
        p = kt::ResetTestPlayer(109, 150);
        p->gravity = 1;
        p->YVelocity = FX;
        ProcessPlayerTileCollisions(p);
        EXPECT_TRUE(sensors[2].collided);
        EXPECT_EQ(p->XPos, 110 * FX);
        EXPECT_EQ(p->YPos, 151 * FX);
    }
}

// A falling floor probe accepts a surface at most 17 pixels above itself.
// A one-tile pillar (x 192-207) whose top is y 256, under a 16-pixel-wide
// player at x 200: its floor probes (193, 206) are over the pillar, its wall
// probes (191, 208) beside it. Feet 16 below the top, one pixel down: the
// tile above holds the top 17 pixels up, accepted; from one pixel lower it
// is 18 up and refused, and the trace seats on the tile the probe is in.
TEST_F(TileCollisionTest, FallingFloorProbeLooksBackSeventeenPixels)
{
    kt::InstallTestCharacter(8, 20);
    struct Row {
        int feet, landedTop;
    };
    const Row rows[] = { { 272, 256 }, { 273, 272 } };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.feet);
        kt::ClearStageTables();
        kt::StageBuilder b(512, 512);
        b.Fill(192, 256, 208, 512);
        b.Build();
        p = kt::ResetTestPlayer(200, r.feet - 20);
        p->gravity = 1;
        p->YVelocity = FX;
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->gravity, 0);
        EXPECT_EQ(p->XPos, 200 * FX);
        EXPECT_EQ(p->YPos, (r.landedTop - 20) * FX);
    }
}

// The grip probes' angle tests against a lone solid tile: the floor probe
// compares with wrap-around, the right-wall probe without, the other two
// accept any angle. A rejected probe keeps its start and entry angle.
TEST_F(TileCollisionTest, GripProbeAngleTests)
{
    kt::StageBuilder b(512, 512);
    b.Fill(256, 256, 272, 272);
    b.Build();
    struct Row {
        int kind, entry, tileAngle;
        bool accepted;
    };
    enum { FLOOR, LWALL, ROOF, RWALL };
    const Row rows[] = {
        { FLOOR, 0, 40, false },    { FLOOR, 10, 250, true },   { FLOOR, 250, 5, true },
        { FLOOR, 200, 250, false }, { FLOOR, 0, 32, true },     { FLOOR, 0, 33, false },
        { FLOOR, 250, 26, true },   { FLOOR, 250, 27, false },  { FLOOR, 20, 244, true },
        { FLOOR, 20, 243, false },  { RWALL, 250, 10, false },  { RWALL, 40, 60, true },
        { RWALL, 40, 72, true },    { RWALL, 40, 73, false },   { RWALL, 40, 8, true },
        { RWALL, 40, 7, false },    { LWALL, 0, 128, true },    { ROOF, 0, 100, true },
    };
    for (const Row &r : rows) {
        for (int t = 1; t < TILE_COUNT; ++t)
            collisionMasks[0].angles[t] = (int)((unsigned)r.tileAngle * 0x01010101u);
        CollisionSensor s = {};
        s.angle = r.entry;
        int start = 0, found = 0;
        switch (r.kind) {
            case FLOOR:
                s.XPos = 260 * FX;
                s.YPos = 258 * FX;
                start = 258;
                found = 256;
                FindFloorPosition(p, &s, start);
                break;
            case LWALL:
                s.XPos = 258 * FX;
                s.YPos = 260 * FX;
                start = 258;
                found = 256;
                FindLWallPosition(p, &s, start);
                break;
            case ROOF:
                s.XPos = 260 * FX;
                s.YPos = 270 * FX;
                start = 270;
                found = 271;
                FindRoofPosition(p, &s, start);
                break;
            default:
                s.XPos = 270 * FX;
                s.YPos = 260 * FX;
                start = 270;
                found = 271;
                FindRWallPosition(p, &s, start);
                break;
        }
        const int across = (r.kind == FLOOR || r.kind == ROOF) ? s.YPos : s.XPos;
        EXPECT_EQ(s.collided, r.accepted) << r.kind << " " << r.entry << "->" << r.tileAngle;
        if (r.accepted) {
            EXPECT_EQ(across, found); // whole pixels once found
            EXPECT_EQ(s.angle, r.tileAngle);
        }
        else {
            EXPECT_EQ(across, start * FX);
            EXPECT_EQ(s.angle, r.entry);
        }
    }
}

// The grip probes' windows against the same lone tile (256-271): a floor
// probe takes its top (256) from at most 8 pixels away, a roof probe its
// bottom row (271) from at most 15; beyond that nothing is found and the
// probe keeps its start.
TEST_F(TileCollisionTest, GripProbeWindows)
{
    kt::StageBuilder b(512, 512);
    b.Fill(256, 256, 272, 272);
    b.Build();
    struct Row {
        bool roof;
        int start;
        bool found;
    };
    const Row rows[] = { { false, 248, true }, { false, 247, false }, { false, 264, true }, { false, 265, false },
                         { true, 256, true },  { true, 255, false },  { true, 286, true },  { true, 287, false } };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << (r.roof ? "roof " : "floor ") << r.start);
        CollisionSensor s = {};
        s.XPos = 260 * FX;
        s.YPos = r.start * FX;
        if (r.roof)
            FindRoofPosition(p, &s, r.start);
        else
            FindFloorPosition(p, &s, r.start);
        EXPECT_EQ(s.collided, r.found);
        EXPECT_EQ(s.YPos, r.found ? (r.roof ? 271 : 256) : r.start * FX);
    }
}

// Five right and two down in one frame: five traced steps of x 65536 and
// y 2 * 65536 / 5 = 26214, so the side probes end 5 * 26214 = 131070 lower.
TEST_F(TileCollisionTest, TracedStepPlan)
{
    kt::StageBuilder b(1024, 512);
    b.Build();
    p->XPos = 200 * FX;
    p->YPos = 200 * FX;
    p->gravity = 1;
    p->XVelocity = 5 * FX;
    p->YVelocity = 2 * FX;
    ProcessPlayerTileCollisions(p);
    EXPECT_EQ(sensors[0].XPos, (200 + 10 + 5) * FX);
    EXPECT_EQ(sensors[0].YPos, (200 - 20 + 4) * FX + 131070);
    EXPECT_EQ(p->XPos, 205 * FX);
    EXPECT_EQ(p->YPos, 202 * FX);
}

// Tiles that only hold from the top: passed through from below and from
// the sides, landed on from above.
TEST_F(TileCollisionTest, TopSolidTilesArePassedFromBelow)
{
    kt::StageBuilder b(1024, 1024);
    b.Fill(0, 400, 1024, 416);
    b.SetSolidity(0, 400, 1024, 416, SOLID_TOP);
    b.Build();
    p->XPos = 300 * FX;
    p->YPos = 450 * FX;
    p->gravity = 1;
    int frames = 0;
    while (p->YPos > 360 * FX && frames++ < 100) {
        p->YVelocity = -0x40000;
        ProcessPlayerTileCollisions(p);
    }
    EXPECT_LE(p->YPos, 360 * FX);
    EXPECT_EQ(p->gravity, 1);
    while (p->gravity && frames++ < 200) {
        p->YVelocity = 0x30000;
        ProcessPlayerTileCollisions(p);
    }
    EXPECT_EQ(p->gravity, 0);
    EXPECT_EQ(p->YPos, (400 - 20) * FX);
}

// Every flip must describe the same world as plain tiles: a run over
// hills, into a wall and a jump against a ceiling gives identical frames
// whichever way the tiles are stored.
TEST_F(TileCollisionTest, AllFourTileFlipsMatchPlainTiles)
{
    // Landings only on flat ground at a tile boundary: a trace stops on a
    // last-row surface differently for vertically flipped tiles.
    auto paint = [](kt::StageBuilder &b) {
        b.Fill(0, 600, 2048, 1024);
        b.FloorSlope(300, 500, 600, 248); // up to the right
        b.Fill(500, 560, 700, 1024);
        b.FloorSlope(700, 900, 560, 8); // and down again
        b.Fill(1400, 0, 2048, 1024);    // a wall
        b.Fill(1000, 0, 1400, 480);     // a ceiling over the flat
    };
    auto run = [&](int flip) {
        kt::ClearStageTables();
        kt::StageBuilder b(2048, 1024);
        paint(b);
        if (flip >= 0)
            for (int ty = 0; ty < 64; ++ty)
                for (int tx = 0; tx < 128; ++tx)
                    b.SetFlip(tx, ty, flip);
        b.Build();
        p = kt::ResetTestPlayer(100, 580);
        p->speed = 0x40000;
        jumpWasHeld = false;
        std::vector<int> trace;
        for (int f = 0; f < 400; ++f) {
            const bool jump = p->XPos > 1100 * FX && p->XPos < 1300 * FX;
            Step({ false, true, jump });
            trace.push_back(p->XPos);
            trace.push_back(p->YPos);
            trace.push_back(p->angle);
            trace.push_back(p->collisionMode | (p->gravity << 4) | (p->pushing << 8));
        }
        return trace;
    };
    const std::vector<int> plain = run(-1);
    // The course is really used: the player climbed, pushed and jumped.
    bool sawSlope = false, sawPush = false, sawAir = false;
    int highest = 1 << 30;
    for (size_t i = 0; i < plain.size(); i += 4) {
        highest = std::min(highest, plain[i + 1]);
        sawSlope = sawSlope || plain[i + 2] == 248 || plain[i + 2] == 8;
        sawPush = sawPush || (plain[i + 3] >> 8) == 2;
        sawAir = sawAir || ((plain[i + 3] >> 4) & 1);
    }
    EXPECT_TRUE(sawSlope);
    EXPECT_TRUE(sawPush);
    EXPECT_TRUE(sawAir);
    EXPECT_EQ(highest, (479 + 20 + 1) * FX); // bumped the ceiling's last row 479
    for (int flip = FLIP_NO; flip <= FLIP_XY; ++flip) {
        const std::vector<int> flipped = run(flip);
        ASSERT_EQ(flipped.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(flipped[i], plain[i]) << "flip " << flip << " frame " << i / 4 << " field " << i % 4;
    }
}

// A rising roof probe accepts a ceiling at most 14 pixels into its own
// tile: a one-tile column (x 192-207) solid above y 256 over
// the same narrow player. Head probes one pixel up at 241: the column's
// lowest row 255 is 14 away, the player bumps and sits at 255 + 20 + 1;
// at 240 it is 15 away, refused, and the player rises on.
TEST_F(TileCollisionTest, RisingRoofProbeReachesFourteenPixels)
{
    kt::InstallTestCharacter(8, 20);
    struct Row {
        int head, y;
        bool bumped;
    };
    const Row rows[] = { { 241, 276, true }, { 240, 261, false } };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.head);
        kt::ClearStageTables();
        kt::StageBuilder b(512, 512);
        b.Fill(192, 0, 208, 256);
        b.Build();
        p = kt::ResetTestPlayer(200, r.head + 1 + 21); // head probes at y - 21, before the step
        p->gravity = 1;
        p->YVelocity = -FX;
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->YVelocity, r.bumped ? 0 : -FX);
        EXPECT_EQ(p->XPos, 200 * FX);
        EXPECT_EQ(p->YPos, r.y * FX);
    }
}

// The loop: plane 0 lacks the entry quarter, plane 1 the exit quarter, and
// the test switches planes at the top as a path-swap object would. At top
// speed the player goes floor -> right wall -> ceiling -> left wall ->
// floor and leaves to the right; a slower one drops off the ceiling.
class LoopTest : public TileCollisionTest
{
protected:
    static const int cx = 1024, cy = 512, radius = 160;
    void BuildLoop()
    {
        kt::StageBuilder b(2560, 1024);
        b.Fill(0, cy + radius, 2560, 1024);
        b.Ring(cx, cy, radius, radius + 48);
        b.Clear(cx - radius - 48, cy, cx, cy + radius, 1);        // plane 0: no entry quarter
        b.Clear(cx, cy, cx + radius + 48, cy + radius, 2);        // plane 1: no exit quarter
        b.Build();
    }
};

TEST_F(LoopTest, TopSpeedRunsTheFullLoop)
{
    BuildLoop();
    p->XPos = 400 * FX;
    p->YPos = (cy + radius - 20) * FX;
    p->speed = 0x60000;
    int order[8];
    int orderCount = 0;
    int lastMode = -1;
    for (int f = 0; f < 600; ++f) {
        Step({ false, true, false });
        ASSERT_EQ(p->gravity, 0) << "left the surface on frame " << f;
        if (p->collisionMode == CMODE_ROOF)
            p->collisionPlane = 1;
        if (p->collisionMode != lastMode && orderCount < 8)
            order[orderCount++] = p->collisionMode;
        lastMode = p->collisionMode;
        if (p->XPos > (cx + radius + 200) * FX && p->collisionPlane == 1)
            break;
    }
    ASSERT_EQ(orderCount, 5);
    EXPECT_EQ(order[0], CMODE_FLOOR);
    EXPECT_EQ(order[1], CMODE_LWALL); // the wall on the player's right
    EXPECT_EQ(order[2], CMODE_ROOF);
    EXPECT_EQ(order[3], CMODE_RWALL);
    EXPECT_EQ(order[4], CMODE_FLOOR);
    EXPECT_GT(p->XPos, (cx + radius + 200) * FX);
    EXPECT_EQ(p->YPos, (cy + radius - 20) * FX);
    EXPECT_GT(p->speed, 0);
    EXPECT_EQ(p->angle, 0);
    EXPECT_EQ(p->collisionMode, CMODE_FLOOR);
}

TEST_F(LoopTest, SlowPlayerFallsOffTheCeiling)
{
    BuildLoop();
    // Placed on the ceiling, upside down: below 2 pixels a frame either way
    // it falls; at 2 it holds on.
    struct Row {
        int speed;
        bool falls;
    };
    const Row rows[] = { { 0x18000, true }, { -0x1FFFF, true }, { 0x20000, false }, { -0x20000, false } };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.speed);
        p = kt::ResetTestPlayer(cx, cy - radius + 20);
        p->collisionMode = CMODE_ROOF;
        p->angle = 128;
        p->speed = r.speed;
        ProcessPlayerTileCollisions(p);
        EXPECT_EQ(p->gravity, r.falls ? 1 : 0);
        EXPECT_EQ(p->collisionMode, r.falls ? CMODE_FLOOR : CMODE_ROOF);
        if (r.falls)
            EXPECT_EQ(p->angle, 0);
        else
            EXPECT_NEAR(p->angle, 128, 4);
    }
}

// Probes far outside the chunk grid, at negative coordinates or on a
// damaged chunk number find nothing and read nothing outside the tables.
// The floor (top y 112) runs under every place; chunks (1, 0) and (1, 1)
// (x 128-255) carry a chunk number past the table. A player at (30, 100)
// stands on it, which shows the floor is there.
TEST_F(TileCollisionTest, ProbesOutsideTheGridFindNothing)
{
    kt::StageBuilder b(512, 512);
    b.Fill(0, 112, 512, 512);
    b.Build();
    stageLayouts[0].tiles[1] = CHUNK_COUNT + 1; // would be chunk 1 if cut to the table
    stageLayouts[0].tiles[1 + 256] = 0xFFFF;
    struct Place {
        int x, y, gravity;
    };
    const Place places[] = { { 30, 100, 0 },     { 190, 100, 1 },     { 32760, 100, 1 },
                             { 32767, 32767, 1 }, { -50, -50, 1 }, { 100, 32767, 1 } };
    for (const Place &pl : places) {
        for (int g = 0; g < 2; ++g) {
            p = kt::ResetTestPlayer(pl.x, pl.y);
            p->gravity = (uint8_t)g;
            p->speed = 0x80000;
            p->XVelocity = 0x80000;
            p->YVelocity = 0x80000;
            ProcessPlayerTileCollisions(p);
            EXPECT_EQ(p->gravity, pl.gravity) << pl.x << "," << pl.y << " starting with gravity " << g;
        }
    }
}

} // namespace
