#include <gtest/gtest.h>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <SDL2/SDL_mixer.h>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "Pack.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "game/MainLoop.hpp"
#include "host/desktop/Host.hpp"
#include "host/desktop/HostAudio.hpp"
#include "input/Input.hpp"
#include "render/Drawing.hpp"
#include "support/TestSupport.hpp"

namespace {

// Runs the whole program body (start-up, loop, shutdown) in this process on the
// headless host, in a fresh game folder.
class EngineRunTest : public ::testing::Test
{
protected:
    kt::ScopedGameDir game;
    std::string dir = game.Path();
    char oldBase[sizeof(basePath)];
    long presented = 0;
    std::vector<long> presentedSteps;

    void SetUp() override
    {
        memcpy(oldBase, basePath, sizeof(basePath));
        snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
        Engine = KestalEngine();
        host::Reset();
        host::ClearReplay();
        host::SetPresentHook([this](long step) {
            ++presented;
            presentedSteps.push_back(step);
        });
    }
    void TearDown() override
    {
        host::SetPresentHook(nullptr);
        host::SetScanHook(nullptr);
        host::SetTimeSource(nullptr, nullptr);
        host::Configure(host::Options());
        UseLooseFiles();
        memcpy(basePath, oldBase, sizeof(basePath));
    }

    int RunFrames(long frames)
    {
        host::Options o;
        o.frames = frames;
        host::Configure(o);
        return EngineMain();
    }

    // A data pack of everything under dir/Data/.
    static std::vector<uint8_t> PackOf(const std::string &dir)
    {
        std::vector<tool::PackFile> files;
        std::string error;
        std::vector<uint8_t> pack;
        EXPECT_TRUE(tool::CollectDataTree(dir, &files, &error)) << error;
        EXPECT_TRUE(tool::BuildPack(files, &pack, &error)) << error;
        return pack;
    }

    void MakeLooseGame() { kt::WriteGameConfig(dir, kt::GameConfigSpec()); }
};

TEST_F(EngineRunTest, LooseGameStartsInTheMenuAndRunsTheGivenSteps)
{
    MakeLooseGame();
    RunFrames(120);
    EXPECT_EQ(host::StepCount(), 120);
    EXPECT_EQ(presented, 120);
    EXPECT_EQ(Engine.gameMode, ENGINE_SYSMENU);
    EXPECT_TRUE(Engine.initialised);
    EXPECT_EQ(Engine.pixelBuffer, nullptr);  // released at shutdown
    EXPECT_TRUE(kt::FileExists(dir + "/settings.ini"));
}

TEST_F(EngineRunTest, PackGameBootsIntoTheStage)
{
    kt::GameConfigSpec spec;
    spec.lists[0] = { { "Title", "1", "TITLE", 0 } };
    kt::WriteGameConfig(dir, spec);
    kt::WriteFile(dir + "/Data.bin", PackOf(dir));
    ASSERT_EQ(system(("rm -rf " + kt::Quote(dir + "/Data")).c_str()), 0);
    EXPECT_EQ(RunFrames(3), 0);
    EXPECT_TRUE(usingBinFile);
    EXPECT_EQ(Engine.gameMode, ENGINE_MAINGAME);
    EXPECT_EQ(presented, 3);
}

// A mod in front of the pack's game configuration: the reader then reads
// that one file as a loose file, and the engine must still know it plays a
// pack when it decides to boot (a game with no global sound effects opens no
// other file in between).
TEST_F(EngineRunTest, APackGameWhoseConfigurationAModReplacesStillBootsIntoTheStage)
{
    kt::GameConfigSpec spec;
    spec.lists[0] = { { "Title", "1", "TITLE", 0 } };
    kt::WriteGameConfig(dir, spec);
    kt::WriteFile(dir + "/Data.bin", PackOf(dir));
    spec.windowText = "Modded";
    kt::WriteGameConfig(dir + "/mods/M", spec);
    kt::WriteFile(dir + "/mods/M/mod.ini", std::string("[Mod]\nName=M\n"));
    kt::WriteFile(dir + "/mods/modconfig.ini", std::string("[Mods]\nM=true\n"));
    ASSERT_EQ(system(("rm -rf " + kt::Quote(dir + "/Data")).c_str()), 0);
    EXPECT_EQ(RunFrames(3), 0);
    EXPECT_STREQ(Engine.gameWindowText, "Modded");
    EXPECT_EQ(Engine.gameMode, ENGINE_MAINGAME);
}

// A headless run with a driver started (as a test does to listen) that ends
// its process right after leaves the silent dummy device for the process's
// end (closing it waits for it to drain); every other run closes it, and a
// run after one that left it open closes both. Settings are written either
// way.
TEST_F(EngineRunTest, OnlyARunThatEndsTheProcessLeavesTheDummyDeviceOpen)
{
    MakeLooseGame();
    ASSERT_TRUE(host::StartAudioDriver("dummy"));
    struct Case {
        bool processEndsAfterRun;
        bool leftOpen;
    };
    const Case cases[] = { { false, false }, { true, true }, { false, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.processEndsAfterRun ? "process ends after the run" : "process goes on");
        unlink((dir + "/settings.ini").c_str());
        host::Reset();
        host::Options o;
        o.frames = 2;
        o.processEndsAfterRun = c.processEndsAfterRun;
        host::Configure(o);
        auto deviceOpen = [] {
            int rate = 0, channels = 0;
            Uint16 format = 0;
            return Mix_QuerySpec(&rate, &format, &channels) != 0;
        };
        bool openWhilePlaying = false;
        host::SetPresentHook([&](long) { openWhilePlaying = deviceOpen(); });
        ASSERT_EQ(EngineMain(), 0);
        EXPECT_TRUE(openWhilePlaying);
        EXPECT_EQ(deviceOpen(), c.leftOpen);
        EXPECT_TRUE(kt::FileExists(dir + "/settings.ini"));
    }
    host::StopAudioDriver();
}

// What keeps a game from starting is said on stderr, and the program body
// reports the failure; nothing runs.
TEST_F(EngineRunTest, AGameThatCannotStartSaysWhy)
{
    kt::GameConfigSpec spec;
    spec.lists[0] = { { "Title", "1", "TITLE", 0 } };
    const std::vector<uint8_t> config = kt::BuildGameConfig(spec);
    kt::WriteGameConfig(dir, spec);
    const std::vector<uint8_t> pack = PackOf(dir);
    kt::WriteGameConfig(dir, kt::GameConfigSpec());
    const std::vector<uint8_t> packWithoutStages = PackOf(dir);
    ASSERT_EQ(system(("rm -rf " + kt::Quote(dir + "/Data")).c_str()), 0);
    std::vector<uint8_t> otherDirPack = pack;
    otherDirPack[6 + 5] = 'X'; // its one folder "Data/Game/" becomes "Data/Xame/"

    enum Source { NONE, LOOSE, PACK };
    struct Case {
        const char *what;
        Source source;
        std::vector<uint8_t> bytes; // the loose configuration or the pack
        const char *message;
    } cases[] = {
        { "no config at all", NONE, {}, "cannot be read" },
        { "empty loose config", LOOSE, {}, "ends before" },
        { "truncated loose config", LOOSE, std::vector<uint8_t>(config.begin(), config.end() - 3), "ends before" },
        { "empty pack", PACK, {}, "is damaged" },
        { "cut pack", PACK, std::vector<uint8_t>(pack.begin(), pack.end() - 2), "is damaged" },
        { "foreign file as pack", PACK, std::vector<uint8_t>(300, 0x5A), "is damaged" },
        { "pack without config", PACK, otherDirPack, "holds no Data/Game/GameConfig.bin" },
        { "pack without a first stage", PACK, packWithoutStages, "no presentation stage" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink((dir + "/Data.bin").c_str());
        unlink((dir + "/Data/Game/GameConfig.bin").c_str());
        if (c.source == LOOSE)
            kt::WriteFile(dir + "/Data/Game/GameConfig.bin", c.bytes);
        if (c.source == PACK)
            kt::WriteFile(dir + "/Data.bin", c.bytes);
        host::Reset();
        Engine = KestalEngine();
        presented = 0;
        testing::internal::CaptureStderr();
        const int status = RunFrames(5);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(presented, 0);
        EXPECT_FALSE(Engine.initialised);
        EXPECT_EQ(err.rfind("cannot start the game: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// A mod never stops the game: its cut configuration gives way to the game's.
TEST_F(EngineRunTest, AModsCutConfigurationGivesWayToTheGamesOwn)
{
    kt::GameConfigSpec spec;
    spec.windowText = "Own";
    kt::WriteGameConfig(dir, spec);
    spec.windowText = "Modded";
    const std::vector<uint8_t> modded = kt::BuildGameConfig(spec);
    kt::WriteFile(dir + "/mods/Bad/mod.ini", std::string("[Mod]\nName=Bad\n"));
    kt::WriteFile(dir + "/mods/Bad/Data/Game/GameConfig.bin", std::vector<uint8_t>(modded.begin(), modded.end() - 2));
    kt::WriteFile(dir + "/mods/modconfig.ini", std::string("[Mods]\nBad=true\n"));
    EXPECT_EQ(RunFrames(3), 0);
    EXPECT_TRUE(Engine.initialised);
    EXPECT_STREQ(Engine.gameWindowText, "Own");
    EXPECT_EQ(presented, 3);
}

// A folder or a device under the pack's name is no pack: the loose files
// play, and stderr says why they were taken.
TEST_F(EngineRunTest, AFolderNamedLikeThePackLeavesTheLooseFilesInUse)
{
    MakeLooseGame();
    ASSERT_EQ(mkdir((dir + "/Data.bin").c_str(), 0700), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunFrames(3), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(usingBinFile);
    EXPECT_EQ(Engine.gameMode, ENGINE_SYSMENU);
    EXPECT_EQ(presented, 3);
    EXPECT_NE(err.find("Data.bin' is not a regular file"), std::string::npos) << err;
}

TEST_F(EngineRunTest, MissingGameConfigEndsWithoutTheLoopButWritesSettings)
{
    RunFrames(50);
    EXPECT_EQ(host::StepCount(), 0);
    EXPECT_EQ(presented, 0);
    EXPECT_FALSE(Engine.running);
    EXPECT_EQ(Engine.gameMode, ENGINE_EXITGAME);
    std::string settings = kt::ReadText(dir + "/settings.ini");
    EXPECT_NE(settings.find("; Determines the target FPS\nRefreshRate=60"), std::string::npos);
}

TEST_F(EngineRunTest, PausedStepsScanInputButPresentNothingUntilAFrameStep)
{
    MakeLooseGame();
    host::SetScanHook([](long step, uint32_t) {
        if (step == 3)
            Engine.masterPaused = true;
        if (step == 6)
            Engine.frameStep = true;
    });
    RunFrames(8);
    EXPECT_EQ(host::StepCount(), 8);
    EXPECT_EQ(presentedSteps, (std::vector<long>{ 1, 2, 6 }));
    EXPECT_FALSE(Engine.frameStep);
}

TEST_F(EngineRunTest, UnknownStateOnlyScansAndPresents)
{
    MakeLooseGame();
    host::SetScanHook([](long step, uint32_t) {
        if (step == 2)
            Engine.gameMode = 7;
    });
    RunFrames(5);
    EXPECT_EQ(presented, 5);
    EXPECT_EQ(Engine.gameMode, 7);
}

TEST_F(EngineRunTest, ExitStateEndsTheLoopAfterItsStep)
{
    MakeLooseGame();
    host::SetScanHook([](long step, uint32_t) {
        if (step == 4)
            Engine.gameMode = ENGINE_EXITGAME;
    });
    RunFrames(100);
    EXPECT_EQ(host::StepCount(), 4);
    EXPECT_EQ(presented, 3);  // the exit step presents nothing
}

// What a host's keys ask beyond the buttons takes effect in the step it is
// scanned in: the system menu before the step is dispatched (never while the
// game is ending), the end after the step's frame, through the shutdown.
TEST_F(EngineRunTest, AKeysRequestTakesEffectInTheStepOfItsScan)
{
    struct Case {
        const char *what;
        int modeBefore; // set in the asking step's scan, -1: left alone
        int request;
        long steps, presented;
        int modeAfter;
    } cases[] = {
        { "menu from a state that does nothing", 7, PLATFORM_REQUEST_MENU, 6, 6, ENGINE_SYSMENU },
        { "menu while the game is ending", ENGINE_EXITGAME, PLATFORM_REQUEST_MENU, 3, 2, ENGINE_EXITGAME },
        { "quit", -1, PLATFORM_REQUEST_QUIT, 3, 3, ENGINE_SYSMENU },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink((dir + "/settings.ini").c_str());
        MakeLooseGame();
        host::Reset();
        Engine = KestalEngine();
        presented = 0;
        host::SetScanHook([&](long step, uint32_t) {
            if (step != 3)
                return;
            if (c.modeBefore >= 0)
                Engine.gameMode = c.modeBefore;
            host::SetScanRequest(c.request);
        });
        EXPECT_EQ(RunFrames(6), 0);
        EXPECT_EQ(host::StepCount(), c.steps);
        EXPECT_EQ(presented, c.presented);
        EXPECT_EQ(Engine.gameMode, c.modeAfter);
        EXPECT_TRUE(kt::FileExists(dir + "/settings.ini"));
    }
}

// The loop sleeps out the rest of each frame period, truncated to whole
// milliseconds, and never catches up a late frame.
TEST_F(EngineRunTest, PacingSleepsTheRestOfThePeriod)
{
    struct Case {
        int refreshRate;
        uint32_t frameCost;
        uint32_t expectedSleep;  // 0: no sleep
    } cases[] = {
        { 60, 10, 6 },   // 16.67 - 10 = 6.67 -> 6
        { 50, 20, 0 },   // exactly the period
        { 60, 40, 0 },   // late frame: no sleep, no extra step
        { 30, 1, 32 },   // 33.33 - 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refreshRate);
        kt::WriteFile(dir + "/settings.ini", "[Window]\nRefreshRate=" + std::to_string(c.refreshRate) + "\n");
        MakeLooseGame();
        uint32_t clock = 1000;
        std::vector<uint32_t> sleeps;
        host::SetTimeSource([&]() { return clock; },
                            [&](uint32_t ms) {
                                sleeps.push_back(ms);
                                clock += ms;
                            });
        host::SetScanHook([&](long, uint32_t) { clock += c.frameCost; });
        host::Reset();
        Engine = KestalEngine();
        RunFrames(6);
        EXPECT_EQ(host::StepCount(), 6);
        // The first frame starts right after start-up, so it sleeps a whole
        // period; each later one follows a frame that cost frameCost.
        std::vector<uint32_t> expected = { (uint32_t)(1000.0f / (float)c.refreshRate) };
        if (c.expectedSleep)
            expected.insert(expected.end(), 5, c.expectedSleep);
        EXPECT_EQ(sleeps, expected);
        host::SetTimeSource(nullptr, nullptr);
        host::SetScanHook(nullptr);
    }
}

} // namespace
