// Player control and the movement routines, exact to the unit.
#include <gtest/gtest.h>

#include <string.h>

#include "collision/Collision.hpp"
#include "engine/Math.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"
#include "objects/Player.hpp"
#include "support/StageBuilder.hpp"

namespace {

class MovementTest : public ::testing::Test
{
protected:
    Player *p = nullptr;
    void SetUp() override
    {
        CalculateTrigAngles();
        p = kt::ResetTestPlayer(100, 100);
        memset(&keyDown, 0, sizeof(keyDown));
        memset(&keyPress, 0, sizeof(keyPress));
        upBuffer = downBuffer = leftBuffer = rightBuffer = jumpPressBuffer = jumpHoldBuffer = 0;
    }
};

TEST_F(MovementTest, DefaultStats)
{
    PlayerMovementStats s;
    s.rollingAcceleration = 1234;
    SetMovementStats(&s);
    EXPECT_EQ(s.topSpeed, 0x60000);
    EXPECT_EQ(s.acceleration, 0xC00);
    EXPECT_EQ(s.deceleration, 0xC00);
    EXPECT_EQ(s.airAcceleration, 0x1800);
    EXPECT_EQ(s.airDeceleration, 0x600);
    EXPECT_EQ(s.gravityStrength, 0x3800);
    EXPECT_EQ(s.jumpStrength, 0x68000);
    EXPECT_EQ(s.rollingAcceleration, 1234); // only scripts own it
    EXPECT_EQ(s.rollingDeceleration, 0x2000);
}

// Right held from rest on flat ground: +0xC00 a frame up to exactly
// topSpeed (128 * 0xC00 = 0x60000), then no further; released: -0xC00 a frame.
TEST_F(MovementTest, AcceleratesToTopSpeedAndFrictionStopsIt)
{
    struct Row {
        int frame;
        int speed;
    };
    p->right = 1;
    const Row accel[] = { { 1, 0xC00 }, { 2, 0x1800 }, { 64, 0x30000 }, { 128, 0x60000 }, { 129, 0x60000 }, { 200, 0x60000 } };
    int frame = 0;
    for (const Row &r : accel) {
        while (frame < r.frame) {
            DefaultGroundMovement(p);
            ++frame;
        }
        EXPECT_EQ(p->speed, r.speed) << "frame " << r.frame;
        EXPECT_EQ(p->direction, 0);
        EXPECT_EQ(p->skidding, 0);
    }
    p->right = 0;
    const Row decel[] = { { 1, 0x5F400 }, { 127, 0xC00 }, { 128, 0 }, { 129, 0 } };
    frame = 0;
    for (const Row &r : decel) {
        while (frame < r.frame) {
            DefaultGroundMovement(p);
            ++frame;
        }
        EXPECT_EQ(p->speed, r.speed) << "release frame " << r.frame;
    }
}

// Reversing at 0x50000: -0x8000 a frame with the skid flag; a speed between
// 0 and 0x8000 turns straight into -0x8000; at 0 normal acceleration starts.
TEST_F(MovementTest, SkidsWhenReversing)
{
    struct Row {
        int speedBefore;
        int speed;
        int skidding;
        int direction;
    };
    const Row rows[] = {
        { 0x50000, 0x48000, 16, 0 }, // > 0x40000: skid starts
        { 0x40000, 0x38000, 0, 0 },  // not above 0x40000: no new skid flag
        { 0x8000, 0, 0, 1 },         // >= 0x8000: subtract; at 0 it faces left
        { 0x4000, -0x8000, 0, 1 },   // < 0x8000: straight to -0x8000, faces left
        { 0, -0xC00, 0, 1 },         // from rest: plain acceleration
    };
    for (const Row &r : rows) {
        p->speed = r.speedBefore;
        p->skidding = 0;
        p->direction = 0;
        p->left = 1;
        DefaultGroundMovement(p);
        EXPECT_EQ(p->speed, r.speed) << std::hex << r.speedBefore;
        EXPECT_EQ(p->skidding, r.skidding) << std::hex << r.speedBefore;
        EXPECT_EQ(p->direction, r.direction) << std::hex << r.speedBefore;
    }
    // Mirror cases from the spec's examples, holding right.
    p->left = 0;
    p->right = 1;
    p->speed = -0x50000;
    DefaultGroundMovement(p);
    EXPECT_EQ(p->speed, -0x48000);
    EXPECT_EQ(p->skidding, 16);
    p->speed = -0x4000;
    DefaultGroundMovement(p);
    EXPECT_EQ(p->speed, 0x8000);
    EXPECT_EQ(p->skidding, 0);
}

TEST_F(MovementTest, AtTopSpeedOnlyTurnsToFace)
{
    p->left = 1;
    p->speed = -0x60000;
    p->direction = 0;
    DefaultGroundMovement(p);
    EXPECT_EQ(p->speed, -0x60000);
    EXPECT_EQ(p->direction, 1);
}

// Right held, then the slope push s * factor / 256 with s the sine of the
// angle (amplitude 256); the factor is 0x2000, or 0x1400 on a steep part of
// a wall or the ceiling while |speed| <= 0x60000. Sines: 20 -> 120,
// 70 -> 253, 90 -> 205, 128 -> 0, 170 -> -220, 180 -> -245.
TEST_F(MovementTest, SlopePushByModeAndSpeed)
{
    struct Row {
        int mode, angle, speed, expected;
    };
    const Row rows[] = {
        { CMODE_FLOOR, 20, 0x10000, 0x10C00 + 3840 },  // 120 * 0x2000 / 256
        { CMODE_LWALL, 170, 0x10000, 0x10C00 - 4400 }, // angle <= 175 and slow: -220 * 0x1400 / 256
        { CMODE_LWALL, 180, 0x10000, 0x10C00 - 7840 }, // -245 * 0x2000 / 256
        { CMODE_LWALL, 170, 0x58000, 0x58C00 - 4400 }, // 0x58000 + accel stays slow
        { CMODE_ROOF, 128, 0x10000, 0x10C00 },
        { CMODE_ROOF, 128, 0x80000, 0x80000 },         // fast: top speed stops accel too
        { CMODE_RWALL, 90, 0x10000, 0x10C00 + 4100 },  // 205 * 0x1400 / 256
        { CMODE_RWALL, 70, 0x10000, 0x10C00 + 8096 },  // angle not above 80: 253 * 0x2000 / 256
    };
    for (const Row &r : rows) {
        p->collisionMode = (uint8_t)r.mode;
        p->angle = r.angle;
        p->speed = r.speed;
        p->right = 1;
        p->frictionLoss = 0;
        DefaultGroundMovement(p);
        EXPECT_EQ(p->speed, r.expected) << r.mode << "/" << r.angle;
    }
}

TEST_F(MovementTest, StandingStillOnASlopeGetsNoPushButLocksControls)
{
    p->angle = 40; // within 31-63
    p->speed = 0;
    DefaultGroundMovement(p);
    EXPECT_EQ(p->speed, 0);
    EXPECT_EQ(p->frictionLoss, 30);
    // While locked: no input, only the full slope push; then unlocks.
    p->right = 1;
    DefaultGroundMovement(p);
    EXPECT_EQ(p->speed, 6784); // sine of 40 is 212: 212 * 0x2000 / 256
    EXPECT_EQ(p->frictionLoss, 29);
}

TEST_F(MovementTest, SlowClimbLocksControls)
{
    struct Row {
        int angle, left, right, speed, lock;
    };
    const Row rows[] = {
        { 200, 0, 1, 0x10000, 30 }, // 193-225, climbing right slowly
        { 200, 0, 1, 0x30000, 0 },  // fast enough
        { 230, 0, 1, 0x10000, 0 },  // beyond 225
        { 40, 1, 0, -0x10000, 30 }, // 31-63, climbing left slowly
        { 40, 1, 1, -0x10000, 0 },  // both held
    };
    for (const Row &r : rows) {
        p->angle = r.angle;
        p->left = (uint8_t)r.left;
        p->right = (uint8_t)r.right;
        p->speed = r.speed;
        p->frictionLoss = 0;
        p->collisionMode = CMODE_FLOOR;
        DefaultGroundMovement(p);
        EXPECT_EQ(p->frictionLoss, r.lock) << r.angle << " " << std::hex << r.speed;
    }
}

TEST_F(MovementTest, AirControlAndDrag)
{
    // Rising slower than 4 px/frame: speed loses speed >> 5 first.
    p->YVelocity = -0x20000;
    p->speed = 0x40000;
    p->right = 1;
    DefaultAirMovement(p);
    EXPECT_EQ(p->speed, 0x40000 - (0x40000 >> 5) + 0x1800); // 0x3E000 + 0x1800
    EXPECT_EQ(p->direction, 0);
    // Falling: no drag; at -topSpeed only the facing changes.
    p->YVelocity = 0x10000;
    p->right = 0;
    p->left = 1;
    p->speed = -0x60000;
    DefaultAirMovement(p);
    EXPECT_EQ(p->speed, -0x60000);
    EXPECT_EQ(p->direction, 1);
}

// Jump from flat ground at speed 0x20000: XV = (256 * 0x20000 + 0) >> 8,
// YV = (0 - 256 * 0x68000) >> 8.
TEST_F(MovementTest, JumpAction)
{
    p->speed = 0x20000;
    p->frictionLoss = 5;
    p->collisionMode = CMODE_RWALL;
    p->angle = 0;
    DefaultJumpAction(p);
    EXPECT_EQ(p->XVelocity, 0x20000);
    EXPECT_EQ(p->YVelocity, -0x68000);
    EXPECT_EQ(p->speed, 0x20000);
    EXPECT_EQ(p->gravity, 1);
    EXPECT_EQ(p->timer, 1);
    EXPECT_EQ(p->animation, ANI_JUMPING);
    EXPECT_EQ(p->collisionMode, CMODE_FLOOR);
    EXPECT_EQ(p->frictionLoss, 0);
    EXPECT_EQ(p->trackScroll, 1);

    // Off a wall (angle 64): the jump pushes away from it.
    p->angle = 64;
    p->speed = 0;
    DefaultJumpAction(p);
    EXPECT_EQ(p->XVelocity, (256 * 0x68000) >> 8);
    EXPECT_EQ(p->YVelocity, 0);
    EXPECT_EQ(p->angle, 0);
}

TEST_F(MovementTest, GravityAndEarlyRelease)
{
    struct Row {
        int YV, timer, hold, speed;
        int expYV, expTimer, expSpeed;
    };
    const Row rows[] = {
        // -0x60000 + 0x3800 = -0x5C800 < -0x40000, released, timer 1: cut.
        { -0x60000, 1, 0, 0x20000, -0x3C800, 0, 0x20000 - (0x20000 >> 5) },
        // Still held: plain gravity.
        { -0x60000, 1, 1, 0x20000, -0x5C800, 1, 0x20000 },
        // -0x30000 + 0x3800 >= -0x40000: timer cleared, no cut.
        { -0x30000, 1, 0, 0x20000, -0x2C800, 0, 0x20000 },
    };
    for (const Row &r : rows) {
        p->YVelocity = r.YV;
        p->timer = r.timer;
        p->jumpHold = (uint8_t)r.hold;
        p->speed = r.speed;
        DefaultGravityTrue(p);
        EXPECT_EQ(p->YVelocity, r.expYV);
        EXPECT_EQ(p->timer, r.expTimer);
        EXPECT_EQ(p->speed, r.expSpeed);
        EXPECT_EQ(p->XVelocity, r.expSpeed);
        EXPECT_EQ(p->trackScroll, 1);
    }
}

TEST_F(MovementTest, AirborneRotationEasesToZero)
{
    const int cases[][2] = { { 1, 0 }, { 40, 38 }, { 127, 125 }, { 128, 130 }, { 254, 0 }, { 255, 0 }, { 0, 0 } };
    for (const auto &c : cases) {
        p->rotation = c[0];
        DefaultGravityTrue(p);
        EXPECT_EQ(p->rotation, c[1]) << c[0];
    }
}

TEST_F(MovementTest, GroundVelocityFollowsAngle)
{
    p->angle = 32;
    p->speed = 0x40000;
    DefaultGravityFalse(p);
    // Sine and cosine of 32 are both 181: 181 * 0x40000 / 256 = 185344.
    EXPECT_EQ(p->XVelocity, 185344);
    EXPECT_EQ(p->YVelocity, 185344);
    EXPECT_EQ(p->trackScroll, 0);
}

TEST_F(MovementTest, Rolling)
{
    // Flat, right held while rolling left: +rollingDeceleration, then
    // friction 0x600: -0x30000 + 0x2000 + 0x600.
    p->speed = -0x30000;
    p->right = 1;
    DefaultRollingMovement(p);
    EXPECT_EQ(p->speed, -0x30000 + 0x2000 + 0x600);

    // Coming to rest on flat ground ends the roll (state 0).
    p->right = 0;
    p->state = 7;
    p->speed = 0x400;
    DefaultRollingMovement(p);
    EXPECT_EQ(p->speed, 0);
    EXPECT_EQ(p->state, 0);

    // Downhill push capped at 0x180000; no lower bound.
    p->angle = 32;
    p->speed = 0x17F000;
    DefaultRollingMovement(p);
    EXPECT_EQ(p->speed, 0x180000);
    p->angle = 224; // s < 0, moving left: downhill the other way
    p->speed = -0x200000;
    DefaultRollingMovement(p);
    EXPECT_EQ(p->speed, -0x200000 + 0x600 - 14480); // sine of 224 is -181: -181 * 0x5000 / 256
    // Uphill: only rollingDeceleration * s.
    p->angle = 32;
    p->speed = -0x20000;
    DefaultRollingMovement(p);
    EXPECT_EQ(p->speed, -0x20000 + 0x600 + 5792); // 181 * 0x2000 / 256
}

TEST_F(MovementTest, DebugModeFliesByHeldButtons)
{
    p->right = 1;
    keyDown.right = true;
    keyDown.down = true;
    ProcessDebugMode(p);
    EXPECT_EQ(p->speed, 0xC00);
    EXPECT_EQ(p->XPos, (100 << 16) + 0xC00);
    EXPECT_EQ(p->YPos, (100 << 16) + 0xC00);
    p->speed = 0xFFA00; // + 0xC00 passes 0x100000: capped
    ProcessDebugMode(p);
    EXPECT_EQ(p->speed, 0x100000);
    p->right = 0;
    ProcessDebugMode(p);
    EXPECT_EQ(p->speed, 0);
}

TEST_F(MovementTest, ButtonControlAndHistory)
{
    p->controlMode = 0;
    keyDown.left = keyDown.right = true;
    keyDown.up = true;
    keyDown.B = true;
    keyPress.C = true;
    ProcessPlayerControl(p);
    EXPECT_EQ(p->left, 0);
    EXPECT_EQ(p->right, 0);
    EXPECT_EQ(p->up, 1);
    EXPECT_EQ(p->down, 0);
    EXPECT_EQ(p->jumpHold, 1);
    EXPECT_EQ(p->jumpPress, 1);
    EXPECT_EQ(upBuffer, 1);
    EXPECT_EQ(leftBuffer, 0);
    EXPECT_EQ(jumpPressBuffer, 1);
}

// A follower in replay mode repeats what the leader recorded 15 frames
// earlier; recording mode keeps script-set flags and only records them.
TEST_F(MovementTest, ReplayRepeatsInputFifteenFramesLate)
{
    Player *follower = &playerList[1];
    memset(follower, 0, sizeof(*follower));
    follower->controlMode = 1;
    p->controlMode = -1;
    for (int frame = 0; frame < 40; ++frame) {
        const int pattern = (frame * 7) % 5; // arbitrary but varied
        p->left = pattern & 1;
        p->right = (pattern >> 1) & 1;
        p->jumpHold = pattern == 4;
        ProcessPlayerControl(p);
        EXPECT_EQ(p->left, pattern & 1); // kept as set
        ProcessPlayerControl(follower);
        if (frame >= 15) {
            const int old = ((frame - 15) * 7) % 5;
            EXPECT_EQ(follower->left, old & 1) << frame;
            EXPECT_EQ(follower->right, (old >> 1) & 1) << frame;
            EXPECT_EQ(follower->jumpHold, old == 4) << frame;
        }
    }
}

} // namespace
