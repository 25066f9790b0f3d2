#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include "3ds/Console.hpp"
#include "engine/KestalEngine.hpp"
#include "host/desktop/Host.hpp"
#include "input/Input.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "stage/Camera.hpp"
#include "stage/StageFiles.hpp"
#include "stage/StageLoop.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

// A camera in open space: wide limits, window at the origin, player 0 on the
// ground.
class CameraTest : public ::testing::Test
{
protected:
    Player *player = &playerList[0];

    void SetUp() override
    {
        SetScreenSize(400, 240);
        memset(playerList, 0, sizeof(playerList));
        xBoundary1 = newXBoundary1 = yBoundary1 = newYBoundary1 = 0;
        xBoundary2 = newXBoundary2 = yBoundary2 = newYBoundary2 = 0x4000;
        earthquakeX = earthquakeY = cameraAdjustY = 0;
        cameraLag = 0;
        yScrollMove = 0;
        PlaceWindow(1000, 1000);
    }

    void PlaceWindow(int x, int y)
    {
        xScrollA = xScrollOffset = x;
        xScrollB = x + SCREEN_XSIZE;
        yScrollA = yScrollOffset = y;
        yScrollB = y + SCREEN_YSIZE;
    }

    void PlacePlayer(int px, int py)
    {
        player->XPos = px << 16;
        player->YPos = py << 16;
    }
};

TEST_F(CameraTest, FollowingCameraStepsOrUsesDeadZone)
{
    // Offset from the window centre -> how far the window moves.
    struct Case {
        int dx, shift;
    } cases[] = {{30, 16}, {25, 16}, {24, 16}, {20, 12}, {8, 0}, {-8, 0}, {-20, -12}, {-24, -16}, {-30, -16}};
    for (const Case &c : cases) {
        PlaceWindow(1000, 1000);
        PlacePlayer(1000 + SCREEN_CENTERX + c.dx, 1104);
        SetPlayerScreenPosition(player);
        EXPECT_EQ(1000 + c.shift, xScrollA) << c.dx;
        EXPECT_EQ(xScrollA + SCREEN_XSIZE, xScrollB) << c.dx;
    }
}

TEST_F(CameraTest, FollowingCameraWritesScreenPosition)
{
    PlacePlayer(1000 + SCREEN_CENTERX + 4, 1104);
    SetPlayerScreenPosition(player);
    // Inside the dead zone the window stays and the player moves on screen.
    EXPECT_EQ(1000, xScrollOffset);
    EXPECT_EQ(SCREEN_CENTERX + 4, player->screenXPos);
    EXPECT_EQ(1000, yScrollOffset);
    EXPECT_EQ(104, player->screenYPos);

    // Against the left limit the player moves on the screen instead.
    newXBoundary1 = xBoundary1 = 1000;
    PlaceWindow(1000, 1000);
    PlacePlayer(1050, 1104);
    SetPlayerScreenPosition(player);
    EXPECT_EQ(1000, xScrollA);
    EXPECT_EQ(1000, xScrollOffset);
    EXPECT_EQ(50, player->screenXPos);
}

// A gap of -2^31 between the player and the window (a script's camera
// offset, or window, set that far) has no magnitude of its own: -2^31 wraps
// to itself, which is no more than the step's threshold, so the camera does
// not take its 16-pixel step but follows as it does for a small gap.
TEST_F(CameraTest, AGapOfMinusTwoToTheThirtyOneIsNoStep)
{
    // Vertically: target = 0 + cameraAdjustY, 2^31 below the window's line.
    yBoundary1 = newYBoundary1 = INT32_MIN;
    yBoundary2 = newYBoundary2 = INT32_MAX;
    PlaceWindow(1000, 0);
    PlacePlayer(1000 + SCREEN_CENTERX, 0);
    cameraAdjustY = (int)(0x80000000u + 104u);
    SetPlayerScreenPosition(player);
    EXPECT_EQ(yScrollA, INT32_MIN) << "the window follows the target (target - 104)";

    // Horizontally: the window's left edge 2^31 away from the player.
    SetUp();
    const int px = 1000 + SCREEN_CENTERX;
    PlaceWindow((int)((unsigned)px - (unsigned)SCREEN_CENTERX + 0x80000000u), 1000);
    xBoundary1 = newXBoundary1 = 0;
    PlacePlayer(px, 1104);
    SetPlayerScreenPosition(player);
    EXPECT_EQ(xScrollA, px - SCREEN_SCROLL_RIGHT) << "the window is put where the player is, not stepped";
}

TEST_F(CameraTest, RaisedLeftLimitFollowsTheCamera)
{
    newXBoundary1 = 1100;
    PlacePlayer(1000 + SCREEN_CENTERX, 1104);
    for (int frame = 0; frame < 5; ++frame) {
        int before = xScrollOffset;
        SetPlayerScreenPosition(player);
        EXPECT_EQ(before, xBoundary1) << frame;
        player->XPos += 4 << 16;
    }
    // Walking back left: the limit holds the camera.
    int held = xScrollA;
    for (int frame = 0; frame < 10; ++frame) {
        player->XPos -= 8 << 16;
        SetPlayerScreenPosition(player);
        EXPECT_GE(xScrollA, held - 0) << frame;
        // Held, not pushed the other way: the camera stays where the limit is.
        EXPECT_EQ(xScrollA, held) << frame;
        EXPECT_EQ(xScrollA, xBoundary1) << frame;
    }
    // Once the camera passes the new value, the limit takes it.
    PlaceWindow(1200, 1000);
    PlacePlayer(1200 + SCREEN_CENTERX, 1104);
    SetPlayerScreenPosition(player);
    EXPECT_EQ(1100, xBoundary1);
}

TEST_F(CameraTest, LoweredRightLimitEasesWithSpeed)
{
    xBoundary2 = 1000 + SCREEN_XSIZE;
    newXBoundary2 = 2000;
    player->XVelocity = 3 << 16;
    PlacePlayer(1000 + SCREEN_CENTERX, 1104);
    SetPlayerScreenPosition(player);
    EXPECT_EQ(1000 + SCREEN_XSIZE + 1 + 3, xBoundary2);
}

TEST_F(CameraTest, TrackScrollTwoDiffersBetweenCameras)
{
    player->trackScroll = 2;
    PlacePlayer(1000 + SCREEN_CENTERX, 1104);
    SetPlayerScreenPosition(player);
    EXPECT_EQ(32, yScrollMove);

    // The centred camera takes the look window only for trackScroll 1: from
    // 32 it eases toward the player.
    player->screenYPos = 80;
    SetPlayerScreenPositionCentred(player);
    EXPECT_EQ(24 - 6, yScrollMove);

    yScrollMove = 0;
    player->trackScroll = 1;
    SetPlayerScreenPositionCentred(player);
    EXPECT_EQ(32, yScrollMove);
}

TEST_F(CameraTest, EasingKeepsSmallOffsets)
{
    struct Case {
        int before, after;
    } cases[] = {{2, 2}, {4, 4}, {6, 0}, {10, 4}, {-2, 4}, {-10, -4}, {0, 0}};
    PlacePlayer(1000 + SCREEN_CENTERX, 1104);
    for (const Case &c : cases) {
        yScrollMove = c.before;
        SetPlayerScreenPosition(player);
        EXPECT_EQ(c.after, yScrollMove) << c.before;
    }
}

TEST_F(CameraTest, CentredCameraLeadsAtSpeed)
{
    player->gravity = 0;
    player->speed = 0x60000;
    PlacePlayer(2000, 1104);
    for (int i = 0; i < 40; ++i) SetPlayerScreenPositionCentred(player);
    EXPECT_EQ(-64, cameraLag);
    EXPECT_EQ(2000 - SCREEN_CENTERX + 64, xScrollOffset);
    EXPECT_EQ(SCREEN_CENTERX - 64, player->screenXPos);
    EXPECT_EQ(xScrollOffset, xScrollA);

    player->speed = 0x10000;
    SetPlayerScreenPositionCentred(player);
    EXPECT_EQ(-62, cameraLag);
    // In the air the lead holds.
    player->gravity = 1;
    SetPlayerScreenPositionCentred(player);
    EXPECT_EQ(-62, cameraLag);
}

TEST_F(CameraTest, LockedCameraOnlyPositions)
{
    earthquakeX = 4;
    PlacePlayer(1000 + 50, 1000 + 60);
    SetPlayerLockedScreenPosition(player);
    EXPECT_EQ(1000, xScrollA);
    EXPECT_EQ(1000, yScrollA);
    EXPECT_EQ(54, player->screenXPos);
    EXPECT_EQ(1000 - 4, xScrollOffset);
    EXPECT_EQ(-4, earthquakeX);
    SetPlayerLockedScreenPosition(player);
    EXPECT_EQ(3, earthquakeX);
}

// The comparisons at the camera's edges, each where the two sides of it give
// different numbers. Window (1000, 1000) to (1400, 1240), centre x 1200.
TEST_F(CameraTest, EdgeComparisons)
{
    // A player exactly at the centre is on its left side: the window stays
    // and the shake moves the player (screen x 200 + 4, offset 1000 - 4); one
    // pixel right it is past the centre, where the shake moves the window.
    struct Horizontal {
        int px, shake, screenX, offset;
    };
    const Horizontal horizontal[] = { { 1200, 4, 204, 996 }, { 1200, 0, 200, 1000 }, { 1201, 4, 205, 996 } };
    for (const Horizontal &h : horizontal) {
        SCOPED_TRACE(h.px);
        PlaceWindow(1000, 1000);
        earthquakeX = h.shake;
        PlacePlayer(h.px, 1104);
        SetPlayerScreenPosition(player);
        EXPECT_EQ(1000, xScrollA);
        EXPECT_EQ(h.screenX, player->screenXPos);
        EXPECT_EQ(h.offset, xScrollOffset);
    }

    // In the look window (trackScroll 1) a target 105 below the window's top
    // is at the bottom edge (yScrollB - 135): the window stays and the player
    // is drawn 105 down; 104 down as well by the other rule.
    struct Vertical {
        int py, offset, screenY;
    };
    const Vertical vertical[] = { { 1105, 1000, 105 }, { 1104, 1000, 104 }, { 1106, 1000, 106 } };
    earthquakeX = 0;
    player->trackScroll = 1;
    for (const Vertical &v : vertical) {
        SCOPED_TRACE(v.py);
        PlaceWindow(1000, 1000);
        PlacePlayer(1200, v.py);
        SetPlayerScreenPosition(player);
        EXPECT_EQ(1000, yScrollA);
        EXPECT_EQ(v.offset, yScrollOffset);
        EXPECT_EQ(v.screenY, player->screenYPos);
    }

    // Easing offset 4 (it stays 4): a target 20 below the centre line is
    // within |4| + 16, so the window goes to target + 4 - 104 = 1024; at 21 it
    // steps by 16.
    player->trackScroll = 0;
    const int steps[][2] = { { 20, 1024 }, { 21, 1016 } };
    for (const auto &st : steps) {
        SCOPED_TRACE(st[0]);
        PlaceWindow(1000, 1000);
        yScrollMove = 4;
        PlacePlayer(1200, 1104 + st[0]);
        SetPlayerScreenPosition(player);
        EXPECT_EQ(4, yScrollMove);
        EXPECT_EQ(st[1], yScrollA);
    }
}

// A lowered left limit eases down one pixel a frame (more when running left)
// while the camera sits on the current limit, and jumps once it is right of it.
TEST_F(CameraTest, LoweredLeftLimitEases)
{
    struct Case {
        int offset, xVelocity, limit;
    };
    const Case cases[] = { { 1000, 0, 999 }, { 1000, -0x30000, 996 }, { 1000, 0x30000, 999 }, { 1001, 0, 900 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset << " " << c.xVelocity);
        xBoundary1 = 1000;
        newXBoundary1 = 900;
        PlaceWindow(c.offset, 1000);
        player->XVelocity = c.xVelocity;
        PlacePlayer(c.offset + SCREEN_CENTERX, 1104);
        SetPlayerScreenPosition(player);
        EXPECT_EQ(c.limit, xBoundary1);
    }
}

// The centred camera leads only above 0x5F5C2.
TEST_F(CameraTest, CentredCameraLeadThreshold)
{
    const int cases[][2] = { { 0x5F5C2, 0 }, { 0x5F5C3, -2 } };
    for (const auto &c : cases) {
        cameraLag = 0;
        player->gravity = 0;
        player->speed = c[0];
        PlacePlayer(2000, 1104);
        SetPlayerScreenPositionCentred(player);
        EXPECT_EQ(c[1], cameraLag) << std::hex << c[0];
    }
}

// The stage loop over an empty stage: no stage files exist, so loading
// places nothing and objects do nothing.
class StageLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenSize(400, 240);
        if (!Engine.pixelBuffer) {
            ASSERT_TRUE(InitRenderDevice());
        }
        host::Reset();
        Engine.refreshRate = 60;
        activeStageList = 0;
        stageListPosition = 0;
        ResetCurrentStageFolder();
        stageMode = STAGEMODE_LOAD;
        ProcessStage();
        ASSERT_EQ(STAGEMODE_NORMAL, stageMode);
        memset(activeTileLayers, 9, sizeof(activeTileLayers));
    }

    // Runs one stage step with the given console buttons held.
    void Step(uint32_t held)
    {
        replay.push_back(held);
        host::SetReplay(replay);
        ProcessInput();
        ProcessStage();
    }

    std::vector<uint32_t> replay;
};

TEST_F(StageLoopTest, ClockCountsHundredthsAndWraps)
{
    timeEnabled = true;
    for (int i = 0; i < 59; ++i) Step(0);
    EXPECT_EQ(98, stageMilliseconds);
    EXPECT_EQ(0, stageSeconds);
    Step(0);
    EXPECT_EQ(1, stageSeconds);
    EXPECT_EQ(0, stageMilliseconds);

    stageMinutes = 59;
    stageSeconds = 59;
    frameCounter = 59;
    Step(0);
    EXPECT_EQ(0, stageMinutes);
    EXPECT_EQ(0, stageSeconds);
    EXPECT_EQ(0, stageMilliseconds);
}

TEST_F(StageLoopTest, PauseStopsDrawingAndCSingleSteps)
{
    Step(0);
    EXPECT_EQ(1u + 1u, Engine.frameCount);
    // Start with pausing off: nothing happens.
    Step(KEY_START);
    EXPECT_EQ(STAGEMODE_NORMAL, stageMode);
    Step(0);

    pauseEnabled = true;
    timeEnabled = true;
    objectEntityList[0].type = OBJ_TYPE_PLAYER;
    cameraEnabled = 0; // the locked camera shows that the camera step ran
    earthquakeX = 2;
    memset(Engine.pixelBuffer, 0x33, (size_t)SCREEN_XSIZE * SCREEN_YSIZE);
    Step(KEY_START);
    EXPECT_EQ(STAGEMODE_PAUSED, stageMode);
    EXPECT_EQ(1, frameCounter); // the pausing frame still runs in full
    EXPECT_EQ(-2, earthquakeX);

    // Paused frames draw nothing and do not run the game.
    memset(Engine.pixelBuffer, 0x44, (size_t)SCREEN_XSIZE * SCREEN_YSIZE);
    Step(0);
    Step(0);
    EXPECT_EQ(1, frameCounter);
    EXPECT_EQ(-2, earthquakeX);
    // C steps one frame, still without drawing.
    Step(KEY_A);
    EXPECT_EQ(2, frameCounter);
    EXPECT_EQ(1, earthquakeX);
    EXPECT_EQ(STAGEMODE_PAUSED, stageMode);
    for (int i = 0; i < SCREEN_XSIZE * SCREEN_YSIZE; ++i) ASSERT_EQ(0x44, Engine.pixelBuffer[i]) << i;

    Step(0);
    Step(KEY_START);
    EXPECT_EQ(STAGEMODE_NORMAL, stageMode);
}

TEST_F(StageLoopTest, OtherCameraStylesLeaveTheWindow)
{
    objectEntityList[0].type = OBJ_TYPE_PLAYER;
    cameraEnabled = 1;
    cameraStyle = 2;
    playerList[0].XPos = 5000 << 16;
    playerList[0].screenXPos = 123;
    xScrollA = 10;
    xScrollOffset = 20;
    Step(0);
    EXPECT_EQ(10, xScrollA);
    EXPECT_EQ(20, xScrollOffset);
    EXPECT_EQ(123, playerList[0].screenXPos);
}

std::vector<std::string> traced;
void CollectTrace(const char *fields) { traced.push_back(fields); }

TEST_F(StageLoopTest, TraceLineAfterEveryPlayedStep)
{
    traced.clear();
    stageTraceHook = CollectTrace;
    playerList[0].XPos = -5;
    playerList[0].animation = 3;
    Step(0);
    stageMode = STAGEMODE_LOAD;
    Step(0); // loading writes no line
    Step(0);
    stageTraceHook = nullptr;
    ASSERT_EQ(2u, traced.size());
    EXPECT_EQ("frame=2 list=0 pos=0 x=-5 y=0 xv=0 yv=0 speed=0 angle=0 gravity=1 mode=0 anim=3 aframe=0 state=0 "
              "camx=0 camy=0",
              traced[0]);
    EXPECT_EQ(0u, traced[1].find("frame=2 "));
}

} // namespace
