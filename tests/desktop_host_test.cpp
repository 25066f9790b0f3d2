// The window-independent parts of the desktop host, on their own: the step
// pacer against a test clock, the button latch, whole-factor placement of the
// picture, screenshot numbering and the desktop's settings keys.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_scancode.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "3ds/Console.hpp"
#include "3ds/Log.hpp"
#include "engine/KestalEngine.hpp"
#include "game/Settings.hpp"
#include "host/common/ButtonLatch.hpp"
#include "host/common/Screenshots.hpp"
#include "host/common/StepPacer.hpp"
#include "host/common/WindowLayout.hpp"
#include "host/desktop/DesktopSettings.hpp"
#include "host/desktop/Host.hpp"
#include "host/desktop/PlayerOptions.hpp"
#include "host/desktop/Window.hpp"
#include "support/TestSupport.hpp"

namespace {

const int64_t kMs = 1000000;

// A loop as the window runs it, against a clock that only moves when the
// loop sleeps or works: before each step it sleeps what the pacer asks,
// then the step costs `cost(step)` nanoseconds.
struct PacedRun {
    int64_t now = 0;
    long steps = 0;
    long shown = 0;
    int64_t dropped = 0;
    host::StepPacer pacer;

    template <typename Cost>
    void RunUntil(int64_t end, Cost cost)
    {
        if (!pacer.Started())
            pacer.Start(now, 60);
        while (now < end) {
            now += pacer.WaitNs(now);
            dropped += pacer.Step(now);
            ++steps;
            now += cost(steps);
            if (pacer.ShowFrame(now))
                ++shown;
        }
    }
};

TEST(StepPacer, KeepsGameTimeThroughLateFrames)
{
    struct Case {
        const char *what;
        int64_t costNs;      // of every step
        int64_t spikeNs;     // of every tenth step
    } cases[] = {
        { "a quiet machine", 2 * kMs, 2 * kMs },
        { "every step nearly a whole period", 16 * kMs, 16 * kMs },
        { "a 30 ms frame in every ten", 3 * kMs, 30 * kMs },
        { "a 50 ms frame in every ten", 3 * kMs, 50 * kMs },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PacedRun run;
        run.RunUntil(20 * 1000 * kMs, [&](long step) { return step % 10 == 0 ? c.spikeNs : c.costNs; });
        // 20 s at 60 steps a second: 1200 steps, one more for the step at 0.
        EXPECT_NEAR(run.steps, 1201, 2);
        EXPECT_EQ(run.dropped, 0);
        // Only steps that were behind skip their frame.
        if (c.spikeNs < 16666667)
            EXPECT_EQ(run.shown, run.steps);
        else
            EXPECT_LT(run.shown, run.steps);
    }
}

TEST(StepPacer, WaitsOutThePeriodBetweenStepsOnTime)
{
    host::StepPacer pacer;
    pacer.Start(1000 * kMs, 60);
    EXPECT_EQ(pacer.WaitNs(1000 * kMs), 0);
    EXPECT_EQ(pacer.Step(1000 * kMs), 0);
    // 1/60 s, to the nanosecond.
    EXPECT_EQ(pacer.WaitNs(1000 * kMs), 16666667);
    EXPECT_EQ(pacer.WaitNs(1010 * kMs), 6666667);
    EXPECT_TRUE(pacer.ShowFrame(1010 * kMs));
}

TEST(StepPacer, AStallPastAFewStepsIsWrittenOffAndTheRestCaughtUp)
{
    host::StepPacer pacer;
    const int64_t period = 16666667;
    pacer.Start(0, 60);
    pacer.Step(0);
    // The next step was due at one period; it runs a whole second late.
    const int64_t late = 1000 * kMs + period;
    int64_t dropped = pacer.Step(late);
    EXPECT_EQ(dropped, 1000 * kMs - host::StepPacer::kMaxCatchUp * period);
    // What is kept is run back to back: the late step's own period was
    // taken above, so kMaxCatchUp more are due at once, then the waiting
    // starts again.
    int immediate = 0, shown = 0;
    shown += pacer.ShowFrame(late);
    while (pacer.WaitNs(late) == 0) {
        pacer.Step(late);
        shown += pacer.ShowFrame(late);
        ++immediate;
    }
    EXPECT_EQ(immediate, host::StepPacer::kMaxCatchUp);
    EXPECT_GT(pacer.WaitNs(late), 0);
    // Catching up shows a frame at least every kMaxCatchUp steps.
    EXPECT_GE(shown, (immediate + 1) / host::StepPacer::kMaxCatchUp);
    EXPECT_LT(shown, immediate + 1);
}

// The same stall, frame by frame, worked out by hand for a catch-up of
// four steps: the late step is due 3 periods back after the write-off, so it
// and the next two skip their frames (three in a row, the most), the fourth
// must show, and the fifth, on time again, shows.
TEST(StepPacer, CatchingUpSkipsAtMostThreeFramesInARow)
{
    ASSERT_EQ(host::StepPacer::kMaxCatchUp, 4);
    host::StepPacer pacer;
    const int64_t period = 16666667;
    pacer.Start(0, 60);
    pacer.Step(0);
    const int64_t late = 1000 * kMs + period;
    pacer.Step(late);
    std::vector<bool> shown = { pacer.ShowFrame(late) };
    while (pacer.WaitNs(late) == 0) {
        pacer.Step(late);
        shown.push_back(pacer.ShowFrame(late));
    }
    EXPECT_EQ(shown, (std::vector<bool>{ false, false, false, true, true }));

    // A loop that stays behind by more than a period skips three frames and
    // shows the fourth, over and over.
    host::StepPacer behind;
    behind.Start(0, 60);
    std::vector<bool> pattern;
    for (int i = 0; i < 12; ++i) {
        const int64_t now = (int64_t)i * period + 2 * period;
        behind.Step(now);
        pattern.push_back(behind.ShowFrame(now));
    }
    EXPECT_EQ(pattern, (std::vector<bool>{ false, false, false, true, false, false, false, true, false, false, false,
                                           true }));
}

TEST(ButtonLatch, PressesBetweenScansReachTheNextStep)
{
    const uint32_t A = KEY_Y, R = KEY_DRIGHT;
    // Each step: the live button words set before its scan, then what the
    // scan reports as held and as newly pressed.
    struct Step {
        std::vector<uint32_t> events;
        uint32_t held, down;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        { "a tap between two scans", { { { A, 0 }, A, A }, { {}, 0, 0 } } },
        { "a hold", { { { A }, A, A }, { {}, A, 0 }, { { 0 }, 0, 0 } } },
        { "released and pressed again between scans", { { { A }, A, A }, { { 0, A }, A, A }, { {}, A, 0 } } },
        { "a tap while another button is held", { { { R }, R, R }, { { R | A, R }, R | A, A }, { {}, R, 0 } } },
        { "a release alone", { { { A }, A, A }, { { 0 }, 0, 0 } } },
        { "two taps of one button between scans", { { { A, 0, A, 0 }, A, A }, { {}, 0, 0 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host::ButtonLatch latch;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            for (uint32_t e : c.steps[i].events) latch.Set(e);
            uint32_t held = 0, down = 0;
            latch.Scan(&held, &down);
            EXPECT_EQ(held, c.steps[i].held) << "step " << i;
            EXPECT_EQ(down, c.steps[i].down) << "step " << i;
        }
    }
}

TEST(WindowLayout, LargestWholeFactorCentredWithBorders)
{
    struct Case {
        int w, h;
        host::PictureRect r;
    } cases[] = {
        { 800, 480, { 0, 0, 800, 480, 2 } },
        { 1280, 800, { 40, 40, 1200, 720, 3 } },
        { 1000, 700, { 100, 110, 800, 480, 2 } },
        { 1920, 1080, { 160, 60, 1600, 960, 4 } },
        { 799, 480, { 199, 120, 400, 240, 1 } },
        { 300, 200, { -50, -20, 400, 240, 1 } },
    };
    for (const Case &c : cases) {
        host::PictureRect r = host::FitPicture(c.w, c.h, 400, 240);
        EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.w, c.r.w) << c.w << "x" << c.h;
        EXPECT_EQ(r.h, c.r.h) << c.w << "x" << c.h;
        EXPECT_EQ(r.scale, c.r.scale) << c.w << "x" << c.h;
    }
    EXPECT_EQ(host::LargestScale(1280, 800, 400, 240), 3);
    EXPECT_EQ(host::LargestScale(399, 240, 400, 240), 0);
    EXPECT_EQ(host::LargestScale(0, 0, 400, 240), 0);
}

// The window's placement: filling keeps the shape at the largest size (its
// whole factor for the sharp scaling's first pass), whole factors as
// FitPicture, and an output smaller than the picture scales it down either
// way instead of cutting it.
TEST(WindowLayout, PlacedFillingOrByWholeFactorsAndScaledDownWhenTooSmall)
{
    struct Case {
        int w, h;
        bool fill;
        host::PictureRect r;
    } cases[] = {
        { 1000, 700, true, { 0, 50, 1000, 600, 2 } },
        { 1000, 700, false, { 100, 110, 800, 480, 2 } },
        { 1280, 720, true, { 40, 0, 1200, 720, 3 } },
        { 1280, 800, true, { 0, 16, 1280, 768, 3 } },
        { 800, 480, true, { 0, 0, 800, 480, 2 } },
        { 399, 240, true, { 0, 0, 399, 239, 1 } },
        { 320, 200, false, { 0, 4, 320, 192, 1 } },
        { 200, 300, true, { 0, 90, 200, 120, 1 } },
        { 0, 240, true, { 0, 0, 0, 0, 1 } },
    };
    for (const Case &c : cases) {
        host::PictureRect r = host::PlacePicture(c.w, c.h, 400, 240, c.fill);
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + (c.fill ? " filled" : " whole");
        EXPECT_EQ(r.x, c.r.x) << what;
        EXPECT_EQ(r.y, c.r.y) << what;
        EXPECT_EQ(r.w, c.r.w) << what;
        EXPECT_EQ(r.h, c.r.h) << what;
        EXPECT_EQ(r.scale, c.r.scale) << what;
    }
}

TEST(Screenshots, NumberedAfterTheHighestAndNeverOverwritten)
{
    std::string dir = kt::MakeTempDir();
    EXPECT_EQ(host::HighestScreenshotNumber(dir), -1);
    for (const char *name : { "screenshot-000.png", "screenshot-007.png", "screenshot-0041.png", "screenshot-abc.png",
                              "screenshot-.png", "screenshot-9999999999.png", "screenshot-12.jpg", "other-500.png" })
        kt::WriteFile(dir + "/" + name, std::string("old"));
    EXPECT_EQ(host::HighestScreenshotNumber(dir), 41);

    long next = -1;
    EXPECT_EQ(host::ClaimScreenshotPath(dir, &next), dir + "/screenshot-042.png");
    EXPECT_EQ(host::ClaimScreenshotPath(dir, &next), dir + "/screenshot-043.png");
    // A name taken meanwhile by someone else, or a link pointing out of the
    // folder, is passed over, not written through.
    std::string outside = kt::MakeTempDir() + "/target";
    ASSERT_EQ(symlink(outside.c_str(), (dir + "/screenshot-044.png").c_str()), 0);
    kt::WriteFile(dir + "/screenshot-045.png", std::string("old"));
    EXPECT_EQ(host::ClaimScreenshotPath(dir, &next), dir + "/screenshot-046.png");
    EXPECT_FALSE(kt::FileExists(outside));
    EXPECT_EQ(kt::ReadText(dir + "/screenshot-007.png"), "old");
    EXPECT_EQ(kt::ReadText(dir + "/screenshot-045.png"), "old");

    long none = -1;
    EXPECT_EQ(host::ClaimScreenshotPath(dir + "/missing", &none), "");
}

// The desktop's settings keys go through the engine's settings table with
// its own: read by the engine's start-up (InitUserdata), written by its exit
// (writeSettings).
class DesktopSettingsTest : public ::testing::Test
{
protected:
    std::string dir, path;
    char oldBase[sizeof(basePath)];
    host::DesktopSettings s = host::DefaultDesktopSettings();

    void SetUp() override
    {
        dir = kt::MakeTempDir();
        path = dir + "/settings.ini";
        memcpy(oldBase, basePath, sizeof(basePath));
        snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
        Engine = KestalEngine();
        host::UseDesktopSettings(&s);
    }
    void TearDown() override
    {
        host::UseDesktopSettings(nullptr);
        memcpy(basePath, oldBase, sizeof(basePath));
    }

    // The bindings a start-up reads from `text` (defaults first, as a run
    // starts with them).
    host::DesktopSettings Read(const std::string &text)
    {
        kt::WriteFile(path, text);
        return ReadAgain();
    }
    host::DesktopSettings ReadAgain()
    {
        s = host::DefaultDesktopSettings();
        InitUserdata();
        return s;
    }
    // What an exit writes for `settings`.
    std::string Exit(const host::DesktopSettings &settings)
    {
        s = settings;
        writeSettings();
        return kt::ReadText(path);
    }
};

bool SameBindings(const host::DesktopSettings &a, const host::DesktopSettings &b)
{
    return memcmp(a.keys, b.keys, sizeof(a.keys)) == 0 && memcmp(a.buttons, b.buttons, sizeof(a.buttons)) == 0 &&
           a.pauseOnFocusLoss == b.pauseOnFocusLoss;
}

TEST_F(DesktopSettingsTest, NamesAndNumbersReadUnknownNamesKeepTheDefault)
{
    testing::internal::CaptureStderr();
    host::DesktopSettings got = Read("[Window]\nPauseOnFocusLoss=false\n"
                                   "[Keyboard 1]\nUp=0\nA=Space\nB=29\nC=Banana\nStart=Keypad Enter\n"
                                   "[Controller 1]\nA=y\nB=nonsense\nStart=back\nUp=0\n");
    const std::string err = testing::internal::GetCapturedStderr();
    host::DesktopSettings d = host::DefaultDesktopSettings();
    EXPECT_EQ(got.keys[0], d.keys[0]); // the engine's 0 is "nothing set"
    EXPECT_EQ(got.keys[0], SDL_SCANCODE_UP);
    EXPECT_EQ(got.keys[4], SDL_SCANCODE_SPACE);
    EXPECT_EQ(got.keys[5], SDL_SCANCODE_Z); // scancode 29
    EXPECT_EQ(got.keys[6], SDL_SCANCODE_C);
    EXPECT_EQ(got.keys[7], SDL_SCANCODE_KP_ENTER);
    EXPECT_EQ(got.buttons[4], SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(got.buttons[5], SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(got.buttons[7], SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(got.buttons[0], SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_FALSE(got.pauseOnFocusLoss);
    EXPECT_TRUE(d.pauseOnFocusLoss);
    EXPECT_EQ(err, "kestal: settings: [Keyboard 1] C=Banana is no key SDL knows; using C\n"
                   "kestal: settings: [Controller 1] B=nonsense is no controller button SDL knows; using b\n");
}

TEST_F(DesktopSettingsTest, TheEnginesFileGetsNamesBackAndReadsTheSame)
{
    InitUserdata();
    Engine.refreshRate = 50;
    // The engine's file on its own, as a host without keys of its own gets it.
    host::UseDesktopSettings(nullptr);
    writeSettings();
    std::string engineText = kt::ReadText(path);
    host::UseDesktopSettings(&s);

    host::DesktopSettings changed = host::DefaultDesktopSettings();
    changed.keys[4] = SDL_SCANCODE_SPACE;
    changed.buttons[6] = SDL_CONTROLLER_BUTTON_Y;
    changed.pauseOnFocusLoss = false;
    std::string text = Exit(changed);
    for (const char *needle : { "[Keyboard 1]\n; Keyboard Mappings for P1 (Based on: ", "\nUp=Up\nDown=Down\n",
                                "\nA=Space\nB=X\nC=C\nStart=Return\n", "[Controller 1]\nUp=dpup\n", "\nC=y\nStart=start\n",
                                "ColourMode=1\n; Pauses the game while its window is minimised or in the background\n"
                                "PauseOnFocusLoss=false\n; Where the window was last (left edge), and its size below\n"
                                "WindowX=0\nWindowY=0\nWindowWidth=0\nWindowHeight=0\n; Whether the window was "
                                "maximised\nMaximised=false\n\n[Audio]\n" })
        EXPECT_NE(text.find(needle), std::string::npos) << needle << "\n" << text;

    // Everything the engine writes outside the two sections stands as it was.
    std::string head = engineText.substr(0, engineText.find("[Keyboard 1]"));
    std::string want = head;
    want.insert(want.find("\n\n[Audio]") + 1,
                "; Pauses the game while its window is minimised or in the background\nPauseOnFocusLoss=false\n"
                "; Where the window was last (left edge), and its size below\nWindowX=0\nWindowY=0\nWindowWidth=0\n"
                "WindowHeight=0\n; Whether the window was maximised\nMaximised=false\n");
    EXPECT_EQ(text.substr(0, text.find("[Keyboard 1]")), want);

    host::DesktopSettings back = ReadAgain();
    EXPECT_EQ(memcmp(back.keys, changed.keys, sizeof(changed.keys)), 0);
    EXPECT_EQ(memcmp(back.buttons, changed.buttons, sizeof(changed.buttons)), 0);
    EXPECT_FALSE(back.pauseOnFocusLoss);
    // The engine still reads its own keys from the file, and a second exit
    // changes nothing.
    EXPECT_EQ(Engine.refreshRate, 50);
    EXPECT_EQ(Exit(back), text);
}

// Files the engine reads its own way (a header with text after it, line
// ends of every kind, a key named "0"): the exit's file must read back to
// the same keys.
TEST_F(DesktopSettingsTest, OddFilesReadBackTheSameAfterTheRewrite)
{
    const char *cases[] = {
        "[Keyboard 1]\nC=C\n[Controller 1]trailing\nStart=back\n",
        "[Keyboard 1]\nB=39\n[Controller 1]\nA=0\n",
        "[Keyboard 1]\rA=Space\r\n[Window]\rPauseOnFocusLoss=false",
        "[Window]\nX=1",
        "# [Keyboard 1]\nA=Space\n  [Keyboard 1]\nA = Space\n",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        host::DesktopSettings read = Read(text);
        Exit(read);
        host::DesktopSettings back = ReadAgain();
        EXPECT_EQ(memcmp(back.keys, read.keys, sizeof(read.keys)), 0);
        EXPECT_EQ(memcmp(back.buttons, read.buttons, sizeof(read.buttons)), 0);
        EXPECT_EQ(back.pauseOnFocusLoss, read.pauseOnFocusLoss);
    }
    // The header with text after it starts [Controller 1] for the engine.
    EXPECT_EQ(Read(cases[0]).buttons[7], SDL_CONTROLLER_BUTTON_BACK);
    // The digit key 0 is kept by its number.
    EXPECT_NE(Exit(Read(cases[1])).find("B=39\n"), std::string::npos) << kt::ReadText(path);
    // Old Mac line ends are read as line ends.
    host::DesktopSettings mac = Read(cases[2]);
    EXPECT_EQ(mac.keys[4], SDL_SCANCODE_SPACE);
    EXPECT_FALSE(mac.pauseOnFocusLoss);
}

// The exit's file goes through a file of its own beside settings.ini: a link
// left at the name a fixed scratch file would have leads nowhere it writes.
TEST_F(DesktopSettingsTest, ALinkBesideTheFileIsNotWrittenThrough)
{
    const std::string outside = kt::MakeTempDir() + "/victim";
    kt::WriteFile(outside, std::string("precious"));
    ASSERT_EQ(symlink(outside.c_str(), (path + ".tmp").c_str()), 0);

    Exit(Read("[Keyboard 1]\nA=Space\n"));

    EXPECT_EQ(kt::ReadText(outside), "precious");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(kt::ReadText(path).find("A=Space"), std::string::npos);
}

// The README's binding examples are read as they stand: every name in them
// is one SDL knows, and reads as itself.
TEST_F(DesktopSettingsTest, TheReadmeExamplesUseNamesSdlKnows)
{
    std::string readme = kt::ReadText(std::string(KESTAL_SOURCE_DIR) + "/README.md");
    int examples = 0;
    for (const char *header : { "    [Keyboard 1]\n", "    [Controller 1]\n" }) {
        size_t at = readme.find(header);
        ASSERT_NE(at, std::string::npos) << header;
        size_t end = readme.find("\n\n", at);
        std::string block = readme.substr(at, end - at);
        std::string text;
        for (size_t p = 0; p < block.size();) {
            size_t nl = block.find('\n', p);
            std::string line = block.substr(p, nl == std::string::npos ? std::string::npos : nl - p);
            text += line.substr(line.find_first_not_of(' ')) + "\n";
            p = nl == std::string::npos ? block.size() : nl + 1;
        }
        host::DesktopSettings got = Read(text);
        bool keyboard = std::string(header).find("Keyboard") != std::string::npos;
        for (int i = 0; i < host::kLogicalButtons; ++i) {
            std::string key = std::string("\n") + host::LogicalButtonKey(i) + "=";
            size_t k = text.find(key);
            if (k == std::string::npos)
                continue;
            std::string value = text.substr(k + key.size(), text.find('\n', k + 1) - k - key.size());
            const char *name = keyboard ? SDL_GetScancodeName((SDL_Scancode)got.keys[i])
                                        : SDL_GameControllerGetStringForButton((SDL_GameControllerButton)got.buttons[i]);
            EXPECT_EQ(value, name) << header;
            ++examples;
        }
    }
    EXPECT_GE(examples, 8);
}

TEST_F(DesktopSettingsTest, DamagedOrMissingFilesGiveDefaults)
{
    host::DesktopSettings d = host::DefaultDesktopSettings();
    EXPECT_TRUE(SameBindings(ReadAgain(), d)) << "no file";

    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += (char)((i * 7919) % 256);
    garbage += "\n[Keyboard 1]\nA=" + std::string(300, 'x') + "\n[Controller 1\nB=\xff\xfe\n";
    testing::internal::CaptureStderr();
    host::DesktopSettings g = Read(garbage);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcmp(g.keys, d.keys, sizeof(d.keys)), 0);
    EXPECT_EQ(memcmp(g.buttons, d.buttons, sizeof(d.buttons)), 0);

    // Far larger than any settings file: only its start is read.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(SameBindings(Read(std::string(3 << 20, 'x')), d));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("only its start is read"), std::string::npos);
}

// The names are the project's own: a run without SDL reads and writes them
// all the same, and has nothing to say about it.
TEST_F(DesktopSettingsTest, WithoutSdlBindingsAreReadAndWrittenByName)
{
    host::SetSdlLibraryNames("libkestal-no-such-sdl.so", nullptr);
    testing::internal::CaptureStderr();
    const host::DesktopSettings read = Read("[Keyboard 1]\nUp=W\nDown=81\n[Controller 1]\nA=y\n");
    const std::string text = Exit(read);
    const std::string err = testing::internal::GetCapturedStderr();
    host::SetSdlLibraryNames(nullptr, nullptr);
    EXPECT_EQ(read.keys[0], SDL_SCANCODE_W);
    EXPECT_EQ(read.keys[1], 81);
    EXPECT_EQ(read.buttons[4], SDL_CONTROLLER_BUTTON_Y);
    EXPECT_NE(text.find("[Keyboard 1]\n; Keyboard Mappings for P1 (Based on: https://wiki.libsdl.org/SDL_Scancode)\n"
                        "Up=W\nDown=Down\nLeft=Left\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Controller 1]\nUp=dpup\nDown=dpdown\nLeft=dpleft\nRight=dpright\nA=y\n"), std::string::npos)
        << text;
    EXPECT_EQ(err, "");
}

// The name tables are SDL's, entry for entry: every scancode's and
// controller button's name, and what every name (in any letter case) and a
// few that are none give back.
TEST(DesktopSettingsNames, TheTablesAreSdls)
{
    std::vector<std::string> names = { "", "0", "39", "Enter", "Esc", "Keypad", "a ", " a", "+a", "-a", "\xc3\xa4",
                                       "Space\t", "dpup2" };
    for (int s = -1; s <= SDL_NUM_SCANCODES; ++s) {
        const char *sdl = s >= 0 && s < SDL_NUM_SCANCODES ? SDL_GetScancodeName((SDL_Scancode)s) : "";
        EXPECT_STREQ(host::KeyName(s), sdl) << "scancode " << s;
        names.push_back(sdl);
    }
    for (int b = -1; b <= SDL_CONTROLLER_BUTTON_MAX; ++b) {
        const char *sdl = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)b);
        EXPECT_STREQ(host::ControllerButtonName(b), sdl ? sdl : "") << "button " << b;
        names.push_back(sdl ? sdl : "");
    }
    const size_t given = names.size();
    for (size_t i = 0; i < given; ++i) {
        std::string lower = names[i], upper = names[i];
        for (char &c : lower) c = (char)tolower((unsigned char)c);
        for (char &c : upper) c = (char)toupper((unsigned char)c);
        names.push_back(lower);
        names.push_back(upper);
    }
    for (const std::string &name : names) {
        if (!name.empty()) {
            EXPECT_EQ(host::KeyFromName(name.c_str()), SDL_GetScancodeFromName(name.c_str())) << "'" << name << "'";
        }
        EXPECT_EQ(host::ControllerButtonFromName(name.c_str()), SDL_GameControllerGetButtonFromString(name.c_str()))
            << "'" << name << "'";
    }
}

} // namespace

namespace {

// Without SDL's library a window run goes on headless, as it does without a
// display, saying why in one line.
TEST(WindowFallback, AMissingSdlLibraryRunsHeadlessSayingWhy)
{
    host::SetSdlLibraryNames("libkestal-no-such-sdl.so", nullptr);
    host::Options o;
    o.headless = false;
    o.frames = 3;
    host::Configure(o);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();
    gfxInitDefault();
    const bool fellBack = host::FellBackToHeadless(), headless = host::GetOptions().headless;
    gfxExit();
    const std::string err = testing::internal::GetCapturedStderr();
    host::SetSdlLibraryNames(nullptr, nullptr);
    host::Configure(host::Options());
    EXPECT_TRUE(fellBack);
    EXPECT_TRUE(headless);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("kestal: no window (cannot load libkestal-no-such-sdl.so"), std::string::npos) << err;
    EXPECT_NE(err.find("running headless for 3 steps"), std::string::npos) << err;
}

// A controller plugged in while the game runs drives the buttons (through
// the settings' remapping), and unplugging it while a button is held lets
// go of everything. SDL's virtual joystick stands in for the device, on
// SDL's dummy video driver.
TEST(Controllers, HotPluggedPadDrivesButtonsAndLetsGoWhenUnplugged)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy driver's window never has the focus, without which SDL
    // holds controller input back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::string why;
    ASSERT_TRUE(host::WindowConnect(&why)) << why;
    std::string home = kt::MakeTempDir();
    // A damaged database next to the game is read and shrugged off.
    std::string db = "# mappings\n\xff\xfe garbage,,,:\n03000000,Broken,a:b99,b:zz,platform:Linux\n,,\n";
    db += std::string(2000, 'x') + "\n";
    kt::WriteFile(home + "/gamecontrollerdb.txt", db);
    host::WindowRequest request;
    request.home = home;
    request.settings = host::DefaultDesktopSettings();
    request.settings.buttons[6] = SDL_CONTROLLER_BUTTON_Y; // C
    ASSERT_TRUE(host::WindowOpen(request));

    auto scan = [](uint32_t *down = nullptr) {
        // A virtual device's state turns into events at SDL's next update.
        SDL_GameControllerUpdate();
        host::WindowPumpEvents(nullptr);
        uint32_t held = 0, d = 0;
        host::WindowScanButtons(&held, &d);
        if (down)
            *down = d;
        return held;
    };
    EXPECT_EQ(scan(), 0u);
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    scan();
    SDL_Joystick *pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(pad, nullptr) << "the plugged-in controller was not opened";

    // The virtual device's buttons and axes are numbered as SDL's controller
    // buttons and axes.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    uint32_t down = 0;
    EXPECT_EQ(scan(&down), (uint32_t)(KEY_Y | KEY_A | KEY_CPAD_LEFT));
    EXPECT_EQ(down, (uint32_t)(KEY_Y | KEY_A | KEY_CPAD_LEFT));
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    EXPECT_EQ(scan(), (uint32_t)(KEY_Y | KEY_DUP));

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    EXPECT_EQ(scan(), 0u);
    EXPECT_EQ(scan(), 0u);
    host::WindowClose();
}

// A close request is never lost: SDL drops events posted onto its full
// queue (65535 events, which a long stall with the window system's events
// forwarded can reach), and a close posted then still ends the game.
TEST(WindowClose, ARequestPostedOntoAFullQueueStillEndsTheGame)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string why;
    ASSERT_TRUE(host::WindowConnect(&why)) << why;
    host::WindowRequest request;
    request.home = kt::MakeTempDir();
    request.settings = host::DefaultDesktopSettings();
    ASSERT_TRUE(host::WindowOpen(request));
    host::WindowPumpEvents(nullptr);
    ASSERT_FALSE(host::WindowQuitRequested());
    SDL_Event filler;
    memset(&filler, 0, sizeof(filler));
    filler.type = SDL_USEREVENT;
    int pushed = 0;
    while (SDL_PushEvent(&filler) > 0 && pushed < 200000) ++pushed;
    ASSERT_LT(pushed, 200000) << "SDL's queue never filled";
    SDL_Event close;
    memset(&close, 0, sizeof(close));
    close.type = SDL_QUIT;
    EXPECT_LT(SDL_PushEvent(&close), 1) << "the queue took it after all";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    host::WindowPumpEvents(nullptr);
    EXPECT_TRUE(host::WindowQuitRequested());
    host::WindowClose();
}

// A controller's Back opens the player's options, its d-pad moves through
// them and B closes them again; meanwhile its buttons drive no game button.
TEST(WindowOptions, AControllersBackOpensThemAndItsButtonsMoveThrough)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::string why;
    ASSERT_TRUE(host::WindowConnect(&why)) << why;
    host::WindowRequest request;
    request.home = kt::MakeTempDir();
    request.settings = host::DefaultDesktopSettings();
    host::DesktopSettings settings = request.settings;
    ASSERT_TRUE(host::WindowOpen(request));
    host::AttachOptions(&settings, false);
    auto scan = [] {
        SDL_GameControllerUpdate();
        host::WindowPumpEvents(nullptr);
        uint32_t held = 0, down = 0;
        host::WindowScanButtons(&held, &down);
        return held;
    };
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    scan();
    SDL_Joystick *pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(pad, nullptr);
    auto tap = [&](int button) {
        SDL_JoystickSetVirtualButton(pad, button, 1);
        uint32_t held = scan();
        SDL_JoystickSetVirtualButton(pad, button, 0);
        scan();
        return held;
    };
    EXPECT_FALSE(host::OptionsShown());
    tap(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_TRUE(host::OptionsShown());
    EXPECT_EQ(tap(SDL_CONTROLLER_BUTTON_A), 0u) << "A chose Resume, and pressed no game button";
    EXPECT_FALSE(host::OptionsShown());
    tap(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_TRUE(host::OptionsShown());
    EXPECT_EQ(tap(SDL_CONTROLLER_BUTTON_DPAD_UP), 0u);
    tap(SDL_CONTROLLER_BUTTON_A); // Quit: asks again
    tap(SDL_CONTROLLER_BUTTON_B); // No, back to the first screen
    EXPECT_TRUE(host::OptionsShown());
    EXPECT_FALSE(host::TakeOptionsQuit());
    tap(SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(host::OptionsShown());
    // Closed, the controller drives the game again.
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    EXPECT_EQ(scan(), host::LogicalButtonConsoleBits(4)) << "the A button's bits";
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    scan();
    host::DetachOptions();
    host::WindowClose();
}

} // namespace
