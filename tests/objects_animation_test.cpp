// Player characters: the animation file loader with its limits, the
// per-frame animation and the drawing rotation.
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include "data/Reader.hpp"
#include "objects/Animation.hpp"
#include "objects/Player.hpp"
#include "support/TestSupport.hpp"

namespace {

// Builds animation files byte by byte, loads them into the global tables, and separately steps a
// player whose tables are filled by hand. An entry in playerScriptList points into animFrames,
// where each player has a block of 1024 frames, with 8 hitboxes per player in hitboxList. These
// tables outlive a test, so the fixtures reset the parts they rely on. The loading tests look at
// what lands inside a player's block and what stays untouched next to it, while the play tests
// need no files at all.
struct AnimSpec {
    // `speed` is what each step adds to the animation timer, with 240 making one frame;
    // `loopPoint` is the frame to go back to after the last.
    uint8_t speed, loopPoint;
    std::vector<std::vector<uint8_t>> frames; // 8 bytes each
    int frameCount = -1;                      // when it should differ from frames.size()
};

// Gives the eight bytes in file order. The pivots are signed: -8 is stored as 248 and has to come
// back from the loader as -8.
std::vector<uint8_t> Frame(int sheet, int hitbox, int x, int y, int w, int h, int px, int py)
{
    return { (uint8_t)sheet, (uint8_t)hitbox, (uint8_t)x, (uint8_t)y, (uint8_t)w, (uint8_t)h, (uint8_t)(int8_t)px,
             (uint8_t)(int8_t)py };
}

// Writes the header, four sheet names, the animations with their frames, then the hitboxes. Counts
// and name lengths take one byte each. Passing `animCount` makes the file claim a number of
// animations it does not hold.
std::vector<uint8_t> AnimFile(const std::vector<std::string> &sheets, const std::vector<AnimSpec> &anims,
                              const std::vector<std::vector<int8_t>> &hitboxes, int animCount = -1)
{
    std::vector<uint8_t> out = { 'K', 'A', 'N', 0, 1 };
    // Four sheet entries are written whatever the list holds; a missing one becomes a length of 0,
    // so what follows keeps its place.
    for (int s = 0; s < 4; ++s) {
        const std::string name = s < (int)sheets.size() ? sheets[s] : "";
        out.push_back((uint8_t)name.size());
        out.insert(out.end(), name.begin(), name.end());
    }
    out.push_back((uint8_t)(animCount >= 0 ? animCount : (int)anims.size()));
    for (const AnimSpec &a : anims) {
        out.push_back((uint8_t)(a.frameCount >= 0 ? a.frameCount : (int)a.frames.size()));
        out.push_back(a.speed);
        out.push_back(a.loopPoint);
        for (const auto &f : a.frames)
            out.insert(out.end(), f.begin(), f.end());
    }
    out.push_back((uint8_t)hitboxes.size());
    for (const auto &h : hitboxes)
        for (int8_t v : h)
            out.push_back((uint8_t)v);
    return out;
}

// Consecutive values make each byte tell its position: direction d and side s hold base + 4 * d +
// s, with the sides numbered left 0, top 1, right 2, bottom 3.
std::vector<int8_t> HitboxBytes(int8_t base)
{
    std::vector<int8_t> h(32);
    for (int i = 0; i < 32; ++i)
        h[i] = (int8_t)(base + i);
    return h;
}

class AnimationLoadTest : public ::testing::Test
{
protected:
    kt::ScopedGameDir game;
    // Needs `game` to be declared above it, since members are initialised in the order of their
    // declaration.
    std::string dir = game.Path();
    void SetUp() override
    {
        memset(playerScriptList, 0, sizeof(playerScriptList));
        // Fills the tables with a marker rather than zeros, because zero is a value the loader may
        // well write. An untouched int field then reads 0x5A5A5A5A and an untouched hitbox byte
        // 0x5A.
        memset(animFrames, 0x5A, sizeof(animFrames));
        memset(hitboxList, 0x5A, sizeof(hitboxList));
    }
    void Write(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        kt::WriteFile(dir + "/Data/Animations/" + name, bytes);
    }
};

TEST_F(AnimationLoadTest, ReadsSheetsAnimationsFramesAndHitboxes)
{
    // Eleven animations are needed because the start speed for jumping comes from number 10, whose
    // speed is 60 + 10 = 70.
    std::vector<AnimSpec> anims(11);
    for (int a = 0; a < 11; ++a)
        anims[a] = { (uint8_t)(60 + a), 0, { Frame(0, 0, a, 0, 16, 32, -8, -16) } };
    // The one animation with two frames, so the next one must start at 1027 and not at 1026.
    anims[1] = { 99, 1, { Frame(1, 3, 1, 2, 3, 4, -5, 6), Frame(0, 1, 200, 201, 202, 203, 127, -128) } };
    Write("Hero.ani", AnimFile({ "", "hero.gif" }, anims, { HitboxBytes(0), HitboxBytes(-16) }));

    LoadPlayerAnimation("Hero.ani", 1);
    const PlayerScript &s = playerScriptList[1];
    // Frames follow each other from player 1's block at 1024.
    EXPECT_EQ(s.animations[0].frames, &animFrames[1024]);
    EXPECT_EQ(s.animations[1].frames, &animFrames[1025]);
    EXPECT_EQ(s.animations[2].frames, &animFrames[1027]);
    EXPECT_EQ(s.animations[1].frameCount, 2);
    EXPECT_EQ(s.animations[1].speed, 99);
    EXPECT_EQ(s.animations[1].loopPoint, 1);
    const SpriteFrame &f = animFrames[1025];
    EXPECT_EQ(f.sheetID, 16 + 1 * 4 + 1); // sheet entry 1 of player 1, loaded or not
    EXPECT_EQ(f.hitboxID, 3);
    EXPECT_EQ(f.sprX, 1);
    EXPECT_EQ(f.sprY, 2);
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 4);
    EXPECT_EQ(f.pivotX, -5);
    EXPECT_EQ(f.pivotY, 6);
    const SpriteFrame &g = animFrames[1026];
    EXPECT_EQ(g.sheetID, 0); // empty sheet entry
    EXPECT_EQ(g.sprX, 200);
    EXPECT_EQ(g.pivotX, 127);
    EXPECT_EQ(g.pivotY, -128);
    // Hitboxes: per direction left, top, right, bottom.
    EXPECT_EQ(hitboxList[8].left[0], 0);
    EXPECT_EQ(hitboxList[8].top[0], 1);
    EXPECT_EQ(hitboxList[8].right[0], 2);
    // Byte 4 * 7 + 3 = 31 of a hitbox that starts at 0, the last one in it.
    EXPECT_EQ(hitboxList[8].bottom[7], 31);
    // The second hitbox starts at -16, so left of direction 1 is -16 + 4 = -12.
    EXPECT_EQ(hitboxList[9].left[1], -12);
    // Start speeds: walking 65 - 20, running 66, jumping 70 - 48.
    EXPECT_EQ(s.startWalkSpeed, 45);
    EXPECT_EQ(s.startRunSpeed, 66);
    EXPECT_EQ(s.startJumpSpeed, 22);
    // Player 0's tables untouched.
    EXPECT_EQ(animFrames[1023].sprX, 0x5A5A5A5A);
    EXPECT_EQ(hitboxList[7].left[0], 0x5A);
}

TEST_F(AnimationLoadTest, MissingFileChangesNothing)
{
    // A value other than zero, so that clearing the tables before finding the file missing would
    // be noticed.
    playerScriptList[0].animations[3].speed = 77;
    LoadPlayerAnimation("Nope.ani", 0);
    EXPECT_EQ(playerScriptList[0].animations[3].speed, 77);
    EXPECT_EQ(animFrames[0].sprX, 0x5A5A5A5A);
}

// Damaged files: whatever they claim, nothing is written past player 0's
// 1024 frames, 8 hitboxes or 64 animations.
TEST_F(AnimationLoadTest, DamagedFilesStayInsideTheTables)
{
    // 70 animations of 20 frames: 1400 frames; 12 hitboxes; frames naming
    // sheet 9 and hitbox 200.
    std::vector<AnimSpec> many(70);
    for (int a = 0; a < 70; ++a) {
        many[a].speed = 1;
        for (int f = 0; f < 20; ++f)
            many[a].frames.push_back(Frame(a == 2 ? 9 : 0, a == 3 ? 200 : 1, a, f, 1, 1, 0, 0));
    }
    std::vector<std::vector<int8_t>> hitboxes(12, HitboxBytes(1));
    const std::vector<uint8_t> big = AnimFile({ "x.bmp" }, many, hitboxes);

    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    // The sheet names end at byte 14 and the animation count follows, so animations start at byte
    // 15 and take 3 + 20 * 8 = 163 bytes each. A cut at 300 falls inside the fifteenth frame of
    // the second animation, a cut at 8 after two letters of "x.bmp", and a cut at 3 inside the
    // header. The last case claims 255 animations and has none.
    std::vector<Case> cases = {
        { "big", big },
        { "cut-in-frames", std::vector<uint8_t>(big.begin(), big.begin() + 300) },
        { "cut-in-sheets", std::vector<uint8_t>(big.begin(), big.begin() + 8) },
        { "header-only", std::vector<uint8_t>(big.begin(), big.begin() + 3) },
        { "count-without-animations", AnimFile({}, {}, {}, 255) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from clean tables; otherwise the marker checks could trip over what the
        // case before had loaded.
        memset(playerScriptList, 0, sizeof(playerScriptList));
        memset(animFrames, 0x5A, sizeof(animFrames));
        memset(hitboxList, 0x5A, sizeof(hitboxList));
        Write(std::string(c.name) + ".ani", c.bytes);
        LoadPlayerAnimation((std::string(c.name) + ".ani").c_str(), 0);
        EXPECT_EQ(animFrames[1024].sprX, 0x5A5A5A5A);
        EXPECT_EQ(hitboxList[8].left[0], 0x5A);
        int total = 0;
        for (int a = 0; a < PLAYER_ANIMATION_COUNT; ++a) {
            const SpriteAnimation &anim = playerScriptList[0].animations[a];
            total += anim.frameCount;
            // An animation without frames is passed over, as its pointer need not lead into the
            // table.
            if (anim.frameCount) {
                EXPECT_GE(anim.frames, &animFrames[0]);
                EXPECT_LE(anim.frames + anim.frameCount, &animFrames[1024]);
            }
        }
        EXPECT_LE(total, 1024);
        // Stops at the number of frames loaded: entries beyond that still hold the marker, which
        // would fail both limits.
        for (int i = 0; i < 1024 && i < total; ++i) {
            EXPECT_LT(animFrames[i].sheetID, 24);
            EXPECT_LT(animFrames[i].hitboxID, 32);
        }
        // Cleared to null above, so anything else means the load spilled over into player 1's
        // animations.
        EXPECT_EQ(playerScriptList[1].animations[0].frames, nullptr);
    }
    // The full file: 51 whole animations (1020 frames), 4 of the 52nd, the
    // rest empty; the bad sheet and hitbox numbers became 0.
    Write("big.ani", big);
    LoadPlayerAnimation("big.ani", 0);
    EXPECT_EQ(playerScriptList[0].animations[50].frameCount, 20);
    // 51 * 20 = 1020 frames are taken, which leaves 1024 - 1020 = 4 for this animation.
    EXPECT_EQ(playerScriptList[0].animations[51].frameCount, 4);
    EXPECT_EQ(playerScriptList[0].animations[52].frameCount, 0);
    // Frame 40 is the first of animation 2, the one naming sheet 9. Frame 20 belongs to animation
    // 1, whose valid entry 0 becomes 16, the first sheet number of player 0.
    EXPECT_EQ(animFrames[40].sheetID, 0);
    EXPECT_EQ(animFrames[20].sheetID, 16);
    EXPECT_EQ(animFrames[60].hitboxID, 0);
    // The file has twelve hitboxes; the eighth is the last that fits and must still be loaded
    // properly.
    EXPECT_EQ(hitboxList[7].left[0], 1);
}

// LoadPlayerFromList(1, 0): entry 1's animation into slot 0; the script
// paths of the first two entries go to slots 0 and 1 regardless.
TEST_F(AnimationLoadTest, LoadPlayerFromListPicksTheEntry)
{
    kt::GameConfigSpec spec;
    spec.scripts = { "A.txt" };
    spec.globals = { { "G", 1 } };
    spec.soundEffects = { "s.wav" };
    spec.players = { { "First.ani", "Players/First.txt", "FIRST" },
                     { "Second.ani", "Players/Second.txt", "SECOND" },
                     { "Third.ani", "Players/Third.txt", "THIRD" } };
    kt::WriteGameConfig(dir, spec);
    // The two files differ in speed, 11 against 22, so the speed found in the slot tells which
    // entry was loaded.
    std::vector<AnimSpec> one = { { 11, 0, { Frame(0, 0, 1, 1, 1, 1, 0, 0) } } };
    std::vector<AnimSpec> two = { { 22, 0, { Frame(0, 0, 2, 2, 2, 2, 0, 0) } } };
    Write("First.ani", AnimFile({}, one, {}));
    Write("Second.ani", AnimFile({}, two, {}));

    LoadPlayerFromList(1, 0);
    EXPECT_EQ(playerScriptList[0].animations[0].speed, 22);
    EXPECT_STREQ(playerScriptList[0].scriptPath, "Players/First.txt");
    EXPECT_STREQ(playerScriptList[1].scriptPath, "Players/Second.txt");
}

// Steps the first player with hand-made animations, leaving the loader out.
class AnimationPlayTest : public ::testing::Test
{
protected:
    Player *p = &playerList[0];
    SpriteAnimation *anims = playerScriptList[0].animations;
    void SetUp() override
    {
        memset(p, 0, sizeof(*p));
        memset(playerScriptList, 0, sizeof(playerScriptList));
        // All animations share the same three frames and loop back to frame 1, so a test has just
        // the speeds left to choose.
        for (int a = 0; a < PLAYER_ANIMATION_COUNT; ++a) {
            anims[a].frameCount = 3;
            anims[a].loopPoint = 1;
            anims[a].frames = &animFrames[0];
        }
        // On the ground the player's speed would overwrite the animation speeds that the tests
        // set.
        p->gravity = 1; // airborne: no speed rules
    }
    // Records the frame after each step, so the starting frame is not part of the result.
    std::vector<int> Play(int frames)
    {
        std::vector<int> seen;
        for (int i = 0; i < frames; ++i) {
            ProcessPlayerAnimation(p);
            seen.push_back(p->frame);
        }
        return seen;
    }
};

TEST_F(AnimationPlayTest, FrameStepsAndLoopPoint)
{
    anims[0].speed = 240;
    // The timer gains 240 per step, enough for one frame each time. After frame 2 the next would
    // be 3, past the end, so it goes back to loop point 1; frame 0 is not shown again.
    EXPECT_EQ(Play(6), (std::vector<int>{ 1, 2, 1, 2, 1, 2 }));
    p->frame = 0;
    p->animationTimer = 0;
    anims[0].speed = 120;
    // Half the speed needs two steps per frame. Six steps add 720, exactly three frames, so the
    // timer is back at 0 for the next part.
    EXPECT_EQ(Play(6), (std::vector<int>{ 0, 1, 1, 2, 2, 1 }));
    p->frame = 0;
    anims[0].speed = 0;
    EXPECT_EQ(Play(3), (std::vector<int>{ 0, 0, 0 }));
    p->animationSpeed = 240; // overrides the animation's own speed
    EXPECT_EQ(Play(2), (std::vector<int>{ 1, 2 }));
}

// Hitbox 0 bottom 20, hitbox 1 bottom 15: into the jump the player moves
// down 20 - 15 = 5 pixels, out of it up 5; frame and timer restart.
TEST_F(AnimationPlayTest, ChangingToAndFromTheJump)
{
    // The jump's hitbox reaches less far down. Moving the player keeps the lower edge in place:
    // 100 + 20 before equals 105 + 15 after.
    hitboxList[0].bottom[0] = 20;
    hitboxList[1].bottom[0] = 15;
    // Positions have 16 fraction bits, so this is pixel 100.
    p->YPos = 100 << 16;
    p->frame = 2;
    p->animationTimer = 100;
    p->animation = ANI_JUMPING;
    ProcessPlayerAnimationChange(p);
    EXPECT_EQ(p->YPos, 105 << 16);
    EXPECT_EQ(p->frame, 0);
    EXPECT_EQ(p->animationTimer, 0);
    EXPECT_EQ(p->prevAnimation, ANI_JUMPING);
    ProcessPlayerAnimationChange(p); // nothing pending
    EXPECT_EQ(p->YPos, 105 << 16);
    p->animation = ANI_WALKING;
    // The full step handles a pending change itself, so the position is corrected without a
    // separate call.
    ProcessPlayerAnimation(p);
    EXPECT_EQ(p->YPos, 100 << 16);
    EXPECT_EQ(p->prevAnimation, ANI_WALKING);
}

TEST_F(AnimationPlayTest, GroundSpeedSetsAnimationSpeeds)
{
    // Puts the player on the ground, where speeds follow from how fast it moves.
    p->gravity = 0;
    p->walkingSpeed = 64;
    p->runningSpeed = 200;
    p->jumpingSpeed = 100;
    // Moving left: the results are the same as for a positive speed, since the size alone counts.
    p->speed = -0x30000;
    // Setting both fields alike leaves no change pending, so the step deals with speeds alone.
    p->animation = p->prevAnimation = ANI_WALKING;
    ProcessPlayerAnimation(p);
    // The division gives 32, and 20 is added. The jump speed is updated in the same step although
    // the player is walking.
    EXPECT_EQ(anims[ANI_WALKING].speed, 52);  // 0x30000 * 64 / 0x60000 + 20
    EXPECT_EQ(anims[ANI_JUMPING].speed, 98);  // 0x30000 * 100 / 0x60000 + 48
    p->speed = 0x90000;
    p->animation = p->prevAnimation = ANI_RUNNING;
    ProcessPlayerAnimation(p);
    // 0x90000 * 200 / 0x60000 is 300; the cap of 240 amounts to one frame per step.
    EXPECT_EQ(anims[ANI_RUNNING].speed, 240); // 300, capped
    EXPECT_EQ(anims[ANI_JUMPING].speed, 198); // 150 + 48
}

TEST(PlayerDrawRotation, SnapsOnlyTheRunningAnimations)
{
    Player p = {};
    // Each row holds the animation, the player's rotation and the expected drawing rotation. In
    // the second row (266 - 250) >> 5 is 0, so nothing is taken off 512. In the third, 21 is the
    // largest rotation that still gives 0, as 22 + 10 would reach 32.
    const int cases[][3] = {
        { ANI_RUNNING, 40, 64 },   // (40 + 10) >> 5 = 1 -> 64
        { ANI_RUNNING, 250, 512 }, // 512 - ((266 - 250) >> 5 << 6)
        { ANI_WALKING, 21, 0 },    // 31 >> 5 = 0
        { ANI_CORKSCREW, 128, 256 },
        { ANI_JUMPING, 40, 0 },
    };
    for (const auto &c : cases) {
        p.animation = (uint8_t)c[0];
        p.rotation = c[1];
        EXPECT_EQ(PlayerDrawRotation(&p), c[2]) << c[0] << "/" << c[1];
    }
}

} // namespace
