#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include "3ds/3ds_func.hpp"
#include "Pack.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "host/Host.hpp"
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
        kt::ResetReader();
        memcpy(basePath, oldBase, sizeof(basePath));
    }

    void RunFrames(long frames)
    {
        host::Options o;
        o.frames = frames;
        host::Configure(o);
        EngineMain();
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
    MakeLooseGame();
    std::vector<tool::PackFile> files;
    std::string error;
    std::vector<uint8_t> pack;
    ASSERT_TRUE(tool::CollectDataTree(dir, &files, &error));
    ASSERT_TRUE(tool::BuildPack(files, &pack, &error));
    kt::WriteFile(dir + "/Data.bin", pack);
    ASSERT_EQ(system(("rm -rf " + kt::Quote(dir + "/Data")).c_str()), 0);
    RunFrames(3);
    EXPECT_TRUE(Engine.usingBinFile);
    EXPECT_EQ(Engine.gameMode, ENGINE_MAINGAME);
    EXPECT_EQ(presented, 3);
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
