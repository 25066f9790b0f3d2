#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "3ds/Log.hpp"
#include "host/common/Replay.hpp"
#include "host/desktop/Host.hpp"
#include "render/Drawing.hpp"
#include "support/TestSupport.hpp"

namespace {

using Runs = std::vector<host::ReplayRun>;

TEST(Replay, ParsesCountsButtonsAndComments)
{
    Runs runs;
    std::string error;
    ASSERT_TRUE(host::ParseReplayText("# intro\n2 -\n\n1 right+A  # jump\n2 START\n1 START\n1 up+down+left+c+b\n",
                                      "r.txt", &runs, &error))
        << error;
    // Neighbouring lines with the same buttons are one run.
    Runs expected = { { 2, 0 }, { 1, KEY_DRIGHT | KEY_Y }, { 3, KEY_START },
                      { 1, KEY_DUP | KEY_DDOWN | KEY_DLEFT | KEY_A | KEY_B } };
    EXPECT_EQ(runs, expected);
}

TEST(Replay, MalformedLinesNameFileAndLine)
{
    struct Case {
        std::string text;
        const char *where;
    } cases[] = {
        { "1 -\n0 A\n", "r.txt:2:" },       { "1 -\nx A\n", "r.txt:2:" },  { "3 JUMP\n", "r.txt:1:" },
        { "1\n", "r.txt:1:" },              { "1 A B\n", "r.txt:1:" },     { "\n\n1 A+\n", "r.txt:3:" },
        { "-4 A\n", "r.txt:1:" },           { "99999999999999999999 A\n", "r.txt:1:" },
        { "60000000 A\n60000000 B\n", "r.txt:2:" },
        // Lines past the steps that are kept are still checked.
        { "99999990 -\n1 JUMP\n", "r.txt:2:" },
    };
    for (const Case &c : cases) {
        Runs runs;
        std::string error;
        EXPECT_FALSE(host::ParseReplayText(c.text, "r.txt", &runs, &error, 60)) << c.text;
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << error;
        EXPECT_TRUE(runs.empty());
    }
}

TEST(Replay, KeepsOnlyTheStepsThatRunAndQuotesLittleOfABadLine)
{
    Runs runs;
    std::string error;
    ASSERT_TRUE(host::ParseReplayText("99999990 -\n5 A\n", "r.txt", &runs, &error, 60)) << error;
    EXPECT_EQ(runs, (Runs{ { 60, 0 } }));
    ASSERT_TRUE(host::ParseReplayText("50 -\n20 A\n30 B\n", "r.txt", &runs, &error, 60)) << error;
    EXPECT_EQ(runs, (Runs{ { 50, 0 }, { 10, KEY_Y } }));

    EXPECT_FALSE(host::ParseReplayText("1 " + std::string(100000, 'X') + "\x1b\n", "r.txt", &runs, &error));
    EXPECT_LT(error.size(), 200u) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos);
}

TEST(Replay, PlayerGivesEachStepItsButtonsInAndOutOfOrder)
{
    host::ReplayPlayer player;
    player.Set({ { 2, KEY_Y }, { 1, 0 }, { 3, KEY_B } });
    const uint32_t expected[] = { KEY_Y, KEY_Y, 0, KEY_B, KEY_B, KEY_B, 0, 0 };
    for (long step = 1; step <= 8; ++step) EXPECT_EQ(player.HeldAt(step), expected[step - 1]) << step;
    // A run started over from step 1 (tests reset the step counter).
    EXPECT_EQ(player.HeldAt(1), (uint32_t)KEY_Y);
    EXPECT_EQ(player.HeldAt(5), (uint32_t)KEY_B);
    EXPECT_EQ(player.HeldAt(3), 0u);
}

TEST(Replay, OnlyRegularFilesOfBoundedSizeAreRead)
{
    std::string dir = kt::MakeTempDir();
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    FILE *f = fopen((dir + "/huge.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), host::kReplayFileMax + 1), 0);
    fclose(f);
    struct Case {
        std::string path;
        const char *why;
    } cases[] = {
        { dir, "not a regular file" },
        { "/dev/zero", "not a regular file" },
        { dir + "/pipe", "not a regular file" },
        { dir + "/huge.txt", "larger than" },
        { dir + "/missing.txt", "cannot read" },
    };
    for (const Case &c : cases) {
        Runs runs;
        std::string error;
        EXPECT_FALSE(host::LoadReplayFile(c.path, &runs, &error)) << c.path;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(Replay, RecorderWritesRunsThatReadBackTheSame)
{
    std::vector<uint32_t> steps = { 0, 0, KEY_DRIGHT, KEY_DRIGHT | KEY_Y, KEY_CPAD_RIGHT, KEY_DRIGHT, 0 };
    host::ReplayRecorder rec;
    for (uint32_t s : steps) rec.Add(s);
    EXPECT_EQ(rec.Text(), "# kestal input recording\n2 -\n1 RIGHT\n1 RIGHT+A\n2 RIGHT\n1 -\n");
    Runs back;
    std::string error;
    ASSERT_TRUE(host::ParseReplayText(rec.Text(), "rec", &back, &error));
    // The circle pad reads as the d-pad: the same logical buttons.
    steps[4] = KEY_DRIGHT;
    host::ReplayPlayer player;
    player.Set(back);
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(player.HeldAt((long)i + 1), steps[i]) << i;
}

// Checked against the published FNV-1a 64-bit test vectors: "" gives
// cbf29ce484222325 and "foobar" 85944171f73967e8. "foobar" is the three
// pixels 0x6F66, 0x626F, 0x7261 written low byte first.
TEST(FrameHash, IsFnv1a64OverLittleEndianPixels)
{
    EXPECT_EQ(host::HashText(host::FrameHash(nullptr, 0)), "cbf29ce484222325");
    const uint16_t foobar[] = { 0x6F66, 0x626F, 0x7261 };
    EXPECT_EQ(host::HashText(host::FrameHash(foobar, 3)), "85944171f73967e8");
    EXPECT_EQ(host::HashText(0xABCull), "0000000000000abc");
}

// The screen is stored column by column from the bottom row: the frame's
// top-left pixel is the first column's last entry. Frames are copied in
// blocks of eight columns, so a width that is not a multiple of eight is
// checked as well.
TEST(ScreenCopy, RotatesIntoTheConsoleLayoutAndKeepsColumnsBeyondTheFrame)
{
    gfxInitDefault();
    gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
    const int oldWidth = SCREEN_XSIZE;
    for (int width : { 320, 317 }) {
        SCOPED_TRACE(width);
        u16 *screen = (u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
        for (int i = 0; i < 400 * 240; ++i) screen[i] = 0x1234;
        SetScreenSize(width, 240);
        std::vector<u16> frame((size_t)width * 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < width; ++x) frame[(size_t)y * width + x] = (u16)(y * width + x);
        CopyFrameBuffer16(frame.data());
        EXPECT_EQ(screen[239], 0);                                  // top-left
        EXPECT_EQ(screen[0], (u16)(239 * width));                   // bottom-left
        EXPECT_EQ(screen[1 * 240 + 239], 1);                        // top row, second column
        EXPECT_EQ(screen[(width - 1) * 240], (u16)(239 * width + width - 1));
        EXPECT_EQ(screen[width * 240], 0x1234);                     // the column after the frame untouched
        EXPECT_EQ(screen[399 * 240 + 239], 0x1234);

        gfxSwapBuffers();
        std::vector<uint16_t> shown;
        host::ReadPresentedFrame(width, shown);
        EXPECT_EQ(shown, std::vector<uint16_t>(frame.begin(), frame.end()));
    }
    SetScreenSize(oldWidth, 240);
    gfxExit();
}

// A new start (gfxInitDefault) shows black in both buffers, whatever an
// earlier run in the same process drew into them.
TEST(ScreenCopy, ANewStartBlacksOutBothBuffers)
{
    gfxInitDefault();
    for (int i = 0; i < 2; ++i) {
        u16 *screen = (u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
        for (int p = 0; p < 400 * 240; ++p) screen[p] = 0x1234;
        gfxSwapBuffers();
    }
    gfxExit();

    gfxInitDefault();
    const std::vector<uint16_t> black(400 * 240, 0);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::vector<uint16_t> shown;
        host::ReadPresentedFrame(400, shown);
        EXPECT_EQ(shown, black);
        const u16 *back = (const u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
        EXPECT_EQ(std::vector<uint16_t>(back, back + 400 * 240), black);
        gfxSwapBuffers();
    }
    gfxExit();
}

// Screenshots go to the home folder, which a game may have filled: a link
// under the name is replaced by the picture, its target left alone.
TEST(Screenshot, ALinkUnderItsNameIsReplacedNotWrittenThrough)
{
    std::string dir = kt::MakeTempDir();
    kt::WriteFile(dir + "/victim", std::string("precious"));
    ASSERT_EQ(symlink((dir + "/victim").c_str(), (dir + "/shot.png").c_str()), 0);
    ASSERT_TRUE(host::WriteScreenPNG(dir + "/shot.png"));
    EXPECT_EQ(kt::ReadText(dir + "/victim"), "precious");
    std::vector<uint8_t> png = kt::ReadFile(dir + "/shot.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(memcmp(png.data(), "\x89PNG", 4), 0);
    EXPECT_EQ(kt::ListDir(dir), (std::vector<std::string>{ "shot.png", "victim" }));
}

// An indexed frame goes onto the screen through its rows' palettes in the same
// pass that turns it: rows above the water line through the first set, the
// rest through the second. The line is placed inside a block of eight rows,
// on a block's edge and at both ends; a width that is no multiple of four
// checks the columns left over by the copy's four-column steps.
TEST(ScreenCopy, IndexedFrameTakesEachRowsPaletteAsItTurns)
{
    gfxInitDefault();
    gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
    const int oldWidth = SCREEN_XSIZE;
    u16 palette[256], water[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = (u16)(i * 3 + 1);
        water[i] = (u16)(0x8000 | (i * 5));
    }
    for (int width : { 400, 317 }) {
        for (int waterRow : { 100, 104, 0, 240 }) {
            SCOPED_TRACE(std::to_string(width) + " " + std::to_string(waterRow));
            u16 *screen = (u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
            for (int i = 0; i < 400 * 240; ++i) screen[i] = 0x1234;
            SetScreenSize(width, 240);
            std::vector<u8> frame((size_t)width * 240);
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < width; ++x) frame[(size_t)y * width + x] = (u8)(x * 7 + y * 13);
            CopyFrameBuffer8(frame.data(), palette, water, waterRow);
            int wrong = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < width; ++x) {
                    const u16 want = (y < waterRow ? palette : water)[frame[(size_t)y * width + x]];
                    wrong += screen[x * 240 + (239 - y)] != want;
                }
            EXPECT_EQ(wrong, 0);
            if (width < 400) {
                EXPECT_EQ(screen[width * 240], 0x1234); // the column after the frame untouched
            }
        }
    }
    SetScreenSize(oldWidth, 240);
    gfxExit();
}

// The copy keeps what it worked out from a palette between frames (the pairs
// of colours it looks up at once), so a sequence of frames changes the
// palettes as a game does: one entry (a rotation), a few, every entry (a
// fade), the other set of rows. Each frame, on every path (SSE4.1 where the
// machine has it, SSE2, the portable code), against the screen worked out
// pixel by pixel.
TEST(ScreenCopy, PalettesChangedBetweenFramesShowOnEveryPath)
{
    gfxInitDefault();
    gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
    const int oldWidth = SCREEN_XSIZE;
    uint32_t seed = 9;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    u16 palette[256], water[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = (u16)next(65536);
        water[i] = (u16)next(65536);
    }
    struct Step {
        int width, waterRow, changed; // entries of both sets changed before the frame
    } steps[] = { { 400, 240, 0 }, { 400, 240, 1 }, { 400, 240, 0 }, { 400, 120, 3 }, { 392, 100, 256 },
                  { 317, 0, 1 },   { 400, 240, 40 }, { 16, 9, 2 },   { 400, 240, 256 }, { 400, 240, 1 } };
    for (int vectors : { 2, 1, 0 }) {
        for (const Step &st : steps) {
            SCOPED_TRACE("vectors " + std::to_string(vectors) + " width " + std::to_string(st.width) +
                         " water " + std::to_string(st.waterRow) + " changed " + std::to_string(st.changed));
            for (int c = 0; c < st.changed; ++c) {
                const int i = st.changed == 256 ? c : next(256);
                palette[i] = (u16)next(65536);
                water[i] = (u16)next(65536);
            }
            u16 *screen = (u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
            for (int i = 0; i < 400 * 240; ++i) screen[i] = 0x1234;
            SetScreenSize(st.width, 240);
            std::vector<u8> frame((size_t)st.width * 240);
            for (u8 &p : frame) p = (u8)next(256);
            screenCopyVectors = vectors;
            CopyFrameBuffer8(frame.data(), palette, water, st.waterRow);
            screenCopyVectors = 2;
            int wrong = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < st.width; ++x) {
                    const u16 want = (y < st.waterRow ? palette : water)[frame[(size_t)y * st.width + x]];
                    wrong += screen[x * 240 + (239 - y)] != want;
                }
            ASSERT_EQ(wrong, 0);
            for (int i = st.width * 240; i < 400 * 240; ++i) ASSERT_EQ(screen[i], 0x1234) << "past the frame";
        }
    }
    SetScreenSize(oldWidth, 240);
    gfxExit();
}

TEST(Buttons, NewlyPressedOnlyInTheFirstStepHeld)
{
    host::Reset();
    host::SetReplay({ KEY_Y, KEY_Y, KEY_Y | KEY_B, 0, KEY_Y });
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (int i = 0; i < 6; ++i) {
        hidScanInput();
        seen.emplace_back(hidKeysHeld(), hidKeysDown());
    }
    std::vector<std::pair<uint32_t, uint32_t>> expected = {
        { KEY_Y, KEY_Y }, { KEY_Y, 0 }, { KEY_Y | KEY_B, KEY_B }, { 0, 0 }, { KEY_Y, KEY_Y }, { 0, 0 },
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(host::StepCount(), 6);
    host::ClearReplay();
    host::Reset();
}

TEST(AppLoop, EndsAfterTheGivenStepsOrAQuitRequest)
{
    host::Reset();
    host::Options o;
    o.frames = 2;
    host::Configure(o);
    EXPECT_TRUE(aptMainLoop());
    hidScanInput();
    EXPECT_TRUE(aptMainLoop());
    hidScanInput();
    EXPECT_FALSE(aptMainLoop());
    host::Reset();
    host::Configure(host::Options());
    EXPECT_TRUE(aptMainLoop());
    host::RequestQuit();
    EXPECT_FALSE(aptMainLoop());
    host::Reset();
}

// SIGTERM and SIGINT only raise a flag; the loop check then ends the run,
// so the engine shuts down as after its last frame.
TEST(AppLoop, TerminationSignalsEndTheLoop)
{
    for (int sig : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(sig);
        host::Reset();
        host::Configure(host::Options());
        gfxInitDefault();
        EXPECT_TRUE(aptMainLoop());
        ASSERT_EQ(raise(sig), 0);
        EXPECT_FALSE(aptMainLoop());
        EXPECT_FALSE(aptMainLoop());
        gfxExit();
    }
    host::Reset();
}

} // namespace
