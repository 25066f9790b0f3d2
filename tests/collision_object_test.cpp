// Object scripts' collision: objects on the floor tiles, the player against
// boxes and platforms.
#include <gtest/gtest.h>

#include <string.h>

#include "collision/Collision.hpp"
#include "engine/Math.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "script/Script.hpp"
#include "support/StageBuilder.hpp"
#include "world/StageLayers.hpp"

namespace {

const int FX = 0x10000;

class ObjectCollisionTest : public ::testing::Test
{
protected:
    Player *p = nullptr;
    Entity *e = nullptr;
    void SetUp() override
    {
        CalculateTrigAngles();
        kt::ClearStageTables();
        kt::InstallTestCharacter(10, 20);
        p = kt::ResetTestPlayer(100, 100);
        objectLoop = 40;
        e = &objectEntityList[objectLoop];
        memset(e, 0, sizeof(*e));
        scriptEng.checkResult = -1;
    }
    void Floor(int top, int planes = 3)
    {
        kt::StageBuilder b(512, 512);
        b.Fill(0, top, 512, 512, planes);
        b.Build();
    }
};

// Floor top at 256 (mask 0 in the tile at 256): the point is pushed up
// only once it has sunk below the surface inside that tile.
TEST_F(ObjectCollisionTest, FloorCollisionSnapsSunkenPoints)
{
    Floor(256);
    struct Row {
        int entityY, yOffset, cPath, result, newY;
    };
    const Row rows[] = {
        { 256, 0, 0, 0, 256 },  // on the surface row: y & 15 = 0, not > 0
        { 257, 0, 0, 1, 256 },  // one lower: (256 + 0 - 0)
        { 245, 16, 0, 1, 240 }, // point 261: (256 + 0 - 16)
        { 250, 0, 0, 0, 250 },  // above the floor
    };
    for (const Row &r : rows) {
        e->XPos = 100 * FX;
        e->YPos = r.entityY * FX + 0x1234;
        ObjectFloorCollision(0, r.yOffset, r.cPath);
        EXPECT_EQ(scriptEng.checkResult, r.result) << r.entityY;
        EXPECT_EQ(e->YPos, r.result ? r.newY * FX : r.entityY * FX + 0x1234) << r.entityY;
    }
    // At x = 0 or y = 0 nothing is looked at.
    e->XPos = 0;
    e->YPos = 300 * FX;
    ObjectFloorCollision(0, 0, 0);
    EXPECT_EQ(scriptEng.checkResult, 0);
    e->XPos = 100 * FX;
    e->YPos = 300 * FX;
    ObjectFloorCollision(0, -300, 0);
    EXPECT_EQ(scriptEng.checkResult, 0);
    EXPECT_EQ(e->YPos, 300 * FX);
}

TEST_F(ObjectCollisionTest, FloorCollisionHonoursPathAndSolidity)
{
    Floor(256, 2); // plane 1 only
    e->XPos = 100 * FX;
    e->YPos = 260 * FX;
    ObjectFloorCollision(0, 0, 0);
    EXPECT_EQ(scriptEng.checkResult, 0);
    ObjectFloorCollision(0, 0, 1);
    EXPECT_EQ(scriptEng.checkResult, 1);
    EXPECT_EQ(e->YPos, 256 * FX);

    kt::StageBuilder b(512, 512);
    b.Fill(0, 256, 512, 512);
    b.SetSolidity(0, 256, 512, 512, SOLID_LRB);
    b.Build();
    e->YPos = 260 * FX;
    ObjectFloorCollision(0, 0, 0);
    EXPECT_EQ(scriptEng.checkResult, 0);
}

// Floor top at 260 (mask 4 in the tile at 256). The grip looks at the
// tiles of y - 16, y, y + 16 and accepts a surface within 15 pixels.
TEST_F(ObjectCollisionTest, FloorGripFollowsTheGroundWithinFifteenPixels)
{
    Floor(260);
    struct Row {
        int pointY, result, newY;
    };
    const Row rows[] = {
        { 250, 1, 260 }, // third tile: 260 - 250 = 10
        { 245, 1, 260 }, // third tile: 15, the window's edge
        { 244, 0, 244 }, // third tile: 16 below, rejected, fraction dropped
        { 262, 1, 260 }, // own tile: -2
        { 275, 1, 260 }, // first tile (259): -15
        { 276, 0, 276 }, // first tile (260): -16, rejected
        { 240, 0, 240 }, // third tile, 20 below: rejected
        { 200, 0, -1 },  // nothing in reach: unchanged
    };
    for (const Row &r : rows) {
        e->XPos = 100 * FX;
        e->YPos = (r.pointY - 8) * FX + 0x8000;
        ObjectFloorGrip(0, 8, 0);
        EXPECT_EQ(scriptEng.checkResult, r.result) << r.pointY;
        if (r.newY < 0)
            EXPECT_EQ(e->YPos, (r.pointY - 8) * FX + 0x8000);
        else if (r.result)
            EXPECT_EQ(e->YPos, (r.newY - 8) * FX) << r.pointY;
        else
            EXPECT_EQ(e->YPos, (r.pointY - 8) * FX) << r.pointY;
    }
}

// Player at (100, 100) with edges -10, -20, 10, 20: world box 90..110 x 80..120.
TEST_F(ObjectCollisionTest, TouchNeedsRealOverlap)
{
    struct Row {
        int l, t, r, b, result;
    };
    const Row rows[] = {
        { 110, 80, 130, 120, 0 }, // shares the right edge
        { 109, 80, 130, 120, 1 },
        { 60, 60, 90, 90, 0 },    // shares the left edge
        { 60, 60, 91, 81, 1 },
        { 95, 120, 105, 140, 0 }, // shares the bottom
    };
    for (const Row &r : rows) {
        TouchCollision(r.l, r.t, r.r, r.b);
        EXPECT_EQ(scriptEng.checkResult, r.result) << r.l << "," << r.t;
    }
    EXPECT_EQ(collisionLeft, 90);
    EXPECT_EQ(collisionTop, 80);
    EXPECT_EQ(collisionRight, 110);
    EXPECT_EQ(collisionBottom, 120);
}

// A box 50..150 x 200..250 (pixels; passed in 16.16).
class BoxTest : public ObjectCollisionTest
{
protected:
    void Box() { BoxCollision(50 * FX, 200 * FX, 150 * FX, 250 * FX); }
};

TEST_F(BoxTest, LandsOnTop)
{
    // Feet at 201, previous centre 179 above the top: lands at 200 - 20.
    p->XPos = 100 * FX;
    p->YPos = 181 * FX;
    p->YVelocity = 0x20000;
    p->gravity = 1;
    p->angle = 30;
    Box();
    EXPECT_EQ(scriptEng.checkResult, 1);
    EXPECT_EQ(p->YPos, 180 * FX);
    EXPECT_EQ(p->gravity, 0);
    EXPECT_EQ(p->YVelocity, 0);
    EXPECT_EQ(p->angle, 0);
    EXPECT_EQ(p->flailing[0] + p->flailing[1] + p->flailing[2], 3);
}

TEST_F(BoxTest, HeadBumpsTheBottom)
{
    // Head at 249, previous centre 273 below the bottom: put at 250 + 20.
    p->XPos = 100 * FX;
    p->YPos = 269 * FX;
    p->YVelocity = -0x40000;
    p->gravity = 1;
    Box();
    EXPECT_EQ(scriptEng.checkResult, 4);
    EXPECT_EQ(p->YPos, 270 * FX);
    EXPECT_EQ(p->YVelocity, 0);

    // On the ground the bump is reported but the player is not moved.
    p = kt::ResetTestPlayer(100, 269);
    p->YVelocity = -0x40000;
    Box();
    EXPECT_EQ(scriptEng.checkResult, 4);
    EXPECT_EQ(p->YPos, 269 * FX);
    EXPECT_EQ(p->YVelocity, 0);
}

TEST_F(BoxTest, SidesStopAndPush)
{
    // Walking right: right edge 51 >= 50, previous X 39 < 50.
    p->XPos = 41 * FX;
    p->YPos = 225 * FX;
    p->XVelocity = 0x20000;
    p->speed = 0x20000;
    p->direction = 0;
    Box();
    EXPECT_EQ(scriptEng.checkResult, 2);
    EXPECT_EQ(p->XPos, 40 * FX);
    EXPECT_EQ(p->speed, 0);
    EXPECT_EQ(p->XVelocity, 0);
    EXPECT_EQ(p->pushing, 2);

    // Walking left into the right face.
    p->XPos = 159 * FX;
    p->XVelocity = -0x20000;
    p->speed = -0x20000;
    p->direction = 1;
    p->pushing = 0;
    Box();
    EXPECT_EQ(scriptEng.checkResult, 3);
    EXPECT_EQ(p->XPos, 160 * FX);
    EXPECT_EQ(p->speed, 0);
    EXPECT_EQ(p->pushing, 2);

    // Far from the box: nothing.
    p->XPos = 300 * FX;
    Box();
    EXPECT_EQ(scriptEng.checkResult, 0);

    // The side band is y - 2 < bottom and y + 8 > top; a face is only hit
    // from outside (previous x strictly left of it). Walking right at 2 px.
    struct Row {
        int x, y, result;
    };
    const Row rows[] = {
        { 41, 193, 2 }, // 201 > 200: in the band
        { 41, 192, 0 }, // 200 is not above the top
        { 41, 251, 2 }, // 249 < 250
        { 52, 225, 0 }, // previous x 50 is the face itself
        { 51, 225, 2 }, // previous x 49
    };
    for (const Row &r : rows) {
        p = kt::ResetTestPlayer(r.x, r.y);
        p->XVelocity = 0x20000;
        p->speed = 0x20000;
        Box();
        EXPECT_EQ(scriptEng.checkResult, r.result) << r.x << "," << r.y;
    }
}

TEST_F(ObjectCollisionTest, PlatformsHoldOnlyFromAbove)
{
    const int l = 50 * FX, t = 200 * FX, r = 150 * FX, b = 210 * FX;
    struct Row {
        int y, yv, result, newY;
    };
    const Row rows[] = {
        { 180, 0, 1, 180 },        // feet exactly on the top
        { 183, 0x10000, 1, 180 },  // sunk in while falling
        { 183, -0x10000, 0, 183 }, // rising: passes through
        { 179, 0, 0, 179 },        // a pixel above
        { 191, 0x10000, 0, 191 },  // feet at the bottom: below the platform
    };
    for (const Row &row : rows) {
        p = kt::ResetTestPlayer(100, row.y);
        p->gravity = 1;
        p->YVelocity = row.yv;
        PlatformCollision(l, t, r, b);
        EXPECT_EQ(scriptEng.checkResult, row.result) << row.y;
        EXPECT_EQ(p->YPos, row.newY * FX) << row.y;
        EXPECT_EQ(p->gravity, row.result ? 0 : 1);
    }
    // "top - 1" is one fixed-point unit: feet 1/65536 above the top still land.
    p = kt::ResetTestPlayer(100, 180);
    p->YPos -= 1;
    p->gravity = 1;
    PlatformCollision(l, t, r, b);
    EXPECT_EQ(scriptEng.checkResult, 1);
    EXPECT_EQ(p->YPos, 180 * FX);
    p = kt::ResetTestPlayer(100, 180);
    p->YPos -= 2;
    p->gravity = 1;
    PlatformCollision(l, t, r, b);
    EXPECT_EQ(scriptEng.checkResult, 0);
}

// The built-in adds the object's position: whole pixels for touch, 16.16
// for box and platform.
TEST_F(ObjectCollisionTest, PlayerObjectCollisionOffsetsByTheObject)
{
    e->XPos = 100 * FX + 0x8000;
    e->YPos = 200 * FX;
    p->XPos = 100 * FX;
    p->YPos = 181 * FX;
    p->YVelocity = 0x20000;
    p->gravity = 1;
    PlayerObjectCollision(C_PLATFORM, -50, 0, 50, 10);
    EXPECT_EQ(scriptEng.checkResult, 1);
    EXPECT_EQ(p->YPos, 180 * FX);
    PlayerObjectCollision(C_TOUCH, 10, -100, 20, 100); // 110..120: right edge 110
    EXPECT_EQ(scriptEng.checkResult, 0);
    PlayerObjectCollision(C_TOUCH, 9, -100, 20, 100);
    EXPECT_EQ(scriptEng.checkResult, 1);
    scriptEng.checkResult = 7;
    PlayerObjectCollision(9, 0, 0, 0, 0);
    EXPECT_EQ(scriptEng.checkResult, 7);
}

} // namespace
