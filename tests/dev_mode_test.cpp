// kestal --dev headless, in this process: a tile changed in a map while the
// game runs reaches the picture at the next look for changes, with the
// player, the clock and the music going on; a broken source keeps the old
// game running and says why; the source watcher on both of its ways.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "game/MainLoop.hpp"
#include "game/Rewind.hpp"
#include "host/common/SavedStates.hpp"
#include "host/desktop/Host.hpp"
#include "host/dev/DebugOverlay.hpp"
#include "host/dev/DevBuild.hpp"
#include "host/dev/DevSession.hpp"
#include "host/dev/SourceWatcher.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "stage/StageFiles.hpp"
#include "support/TestSupport.hpp"
#include "world/CameraState.hpp"
#include "world/Entities.hpp"
#include "world/StageState.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kTool = KESTAL_TOOL_BIN;
const std::string kKestal = KESTAL_BIN;

std::string NewStarter()
{
    const std::string src = kt::MakeTempDir() + "/src";
    kt::RunResult r = kt::Run(kTool + " new " + kt::Quote(src));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return src;
}

// Puts tile `gid` into cell (x, y) of the starter's first act's low layer.
void SetTile(const std::string &src, int x, int y, int gid)
{
    const std::string path = src + "/stages/Valley/Act1.tmj";
    std::ifstream in(path);
    nlohmann::json map = nlohmann::json::parse(in);
    for (auto &layer : map["layers"])
        if (layer["type"] == "tilelayer" && layer["name"] == "Ground")
            layer["data"][y * layer["width"].get<int>() + x] = gid;
    kt::WriteFile(path, map.dump());
}

// The 16 x 16 pixels of the presented frame that show world pixel (x, y)
// onwards, at the camera of the step just drawn.
std::vector<uint16_t> WorldCell(const std::vector<uint16_t> &frame, int x, int y)
{
    std::vector<uint16_t> cell;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const int sx = x - xScrollOffset + c, sy = y - yScrollOffset + r;
            cell.push_back(sx >= 0 && sy >= 0 && sx < SCREEN_XSIZE && sy < SCREEN_YSIZE
                               ? frame[(size_t)sy * SCREEN_XSIZE + sx]
                               : 0xFFFF);
        }
    return cell;
}

class DevModeTest : public ::testing::Test
{
protected:
    char oldCwd[4096] = {};
    char oldBase[sizeof(basePath)];

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        memcpy(oldBase, basePath, sizeof(basePath));
        Engine = KestalEngine();
        // A stage folder left loaded by an earlier run in this process would
        // make the first load a reload.
        ResetCurrentStageFolder();
        host::Reset();
        host::ClearReplay();
        UseLooseFiles();
    }
    void TearDown() override
    {
        SetRewindSteps(0);
        host::SetPresentHook(nullptr);
        host::SetLoopHook(nullptr);
        host::Configure(host::Options());
        host::DevEnd();
        UseLooseFiles();
        memcpy(basePath, oldBase, sizeof(basePath));
        ASSERT_EQ(0, chdir(oldCwd));
    }

    // Plays the game kestal --dev builds from src for `frames` steps,
    // looking for changes every `poll` steps; onFrame sees every frame,
    // between(step) runs after each step, before the look for changes.
    void Play(const std::string &src, long frames, long poll, const std::function<void(long)> &onFrame,
              const std::function<void(long)> &between = nullptr)
    {
        host::DevOptions dev;
        dev.source = src;
        dev.tool = kTool;
        dev.headless = true;
        dev.pollSteps = poll;
        std::vector<std::string> messages;
        ASSERT_TRUE(host::DevBegin(dev, &messages)) << (messages.empty() ? "" : messages[0]);
        ASSERT_EQ(0, chdir(host::DevPlayFolder().c_str()));
        snprintf(basePath, sizeof(basePath), "%s/", host::DevPlayFolder().c_str());
        host::Options o;
        o.frames = frames;
        host::Configure(o);
        host::SetLoopHook([&between]() {
            if (between)
                between(host::StepCount());
            return host::DevBetweenSteps();
        });
        host::SetPresentHook(onFrame);
        testing::internal::CaptureStdout();
        EXPECT_EQ(EngineMain(), 0);
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(DevModeTest, AChangedTileIsShownAtTheNextLookWithThePlayerClockAndMusicKept)
{
    const std::string src = NewStarter();
    // A dirt block in the air right of the player's start, as the dirt
    // under the ground's surface (tile 2, cell 6 of row 14).
    const int blockX = 6 * 16, blockY = 9 * 16, dirtY = 14 * 16;
    std::vector<uint16_t> frame, before, after, dirt;
    int xBefore = 0, yBefore = 0, xAfter = 0, yAfter = 0;
    uint frameCountBefore = 0, frameCountAfter = 0;
    // The bytes the music streams from: a track started again reads its file
    // into new ones before it lets the old ones go.
    const byte *musicBefore = nullptr, *musicLater = nullptr;
    int stageBefore = -1, stageAfter = -2;
    bool audioOn = false;
    std::vector<int> reloadsAt(61, -1);
    // The player runs right first, away from where the act starts it.
    host::SetReplay(std::vector<host::ReplayRun>{ { 24, KEY_DRIGHT } });
    testing::internal::CaptureStderr();
    Play(src, 60, 10, [&](long step) {
        reloadsAt[step] = host::DevReloadCount();
        host::ReadPresentedFrame(SCREEN_XSIZE, frame);
        if (step == 25) {
            before = WorldCell(frame, blockX, blockY);
            SetTile(src, 6, 9, 2);
        }
        if (step == 30) {
            xBefore = playerList[0].XPos >> 16;
            yBefore = playerList[0].YPos >> 16;
            frameCountBefore = Engine.frameCount;
            stageBefore = activeStageList * 256 + stageListPosition;
            audioOn = audioEnabled;
            if (trackID >= 0)
                musicBefore = musicTracks[trackID].buffer;
        }
        if (step == 31) {
            after = WorldCell(frame, blockX, blockY);
            dirt = WorldCell(frame, blockX, dirtY);
            xAfter = playerList[0].XPos >> 16;
            yAfter = playerList[0].YPos >> 16;
            frameCountAfter = Engine.frameCount;
            stageAfter = activeStageList * 256 + stageListPosition;
        }
        if (step == 50 && trackID >= 0)
            musicLater = musicTracks[trackID].buffer;
    });
    const std::string err = testing::internal::GetCapturedStderr();

    // The change made in step 25 is seen at the look after step 30 and the
    // stage reloaded before step 31 is drawn.
    EXPECT_EQ(reloadsAt[30], 0);
    EXPECT_EQ(reloadsAt[31], 1) << err;
    EXPECT_EQ(reloadsAt[60], 1);
    EXPECT_EQ(host::DevBuildCount(), 2);
    EXPECT_NE(before, after) << "the block is not drawn";
    EXPECT_EQ(after, dirt) << "the block is not the dirt tile";
    EXPECT_EQ(stageAfter, stageBefore);
    EXPECT_GT(xBefore, 48 + 4) << "the player did not move from its start";
    EXPECT_LE(abs(xAfter - xBefore), 2);
    EXPECT_LE(abs(yAfter - yBefore), 2);
    EXPECT_GT(frameCountAfter, frameCountBefore) << "the stage's frame count started over";
    if (audioOn) {
        EXPECT_NE(musicBefore, nullptr);
        EXPECT_EQ(musicLater, musicBefore) << "the music was started again";
    }
    EXPECT_NE(err.find("stage reloaded with the player kept"), std::string::npos) << err;
}

// A script grown by a note moves every file packed after it, the act's map
// among them: the reloaded stage reads them at their new places.
TEST_F(DevModeTest, ABuildThatMovesThePacksFilesIsReadAtTheirNewPlaces)
{
    const std::string src = NewStarter();
    const std::string script = src + "/scripts/Game/Gem.txt";
    const int blockX = 6 * 16, blockY = 9 * 16, dirtY = 14 * 16;
    std::vector<uint16_t> frame, after, dirt;
    std::vector<int> reloadsAt(41, -1);
    testing::internal::CaptureStderr();
    Play(src, 40, 10, [&](long step) {
        reloadsAt[step] = host::DevReloadCount();
        host::ReadPresentedFrame(SCREEN_XSIZE, frame);
        if (step == 15) {
            SetTile(src, 6, 9, 2);
            kt::WriteFile(script, kt::ReadText(script) + "\n// A note that moves the files after this one.\n");
        }
        if (step == 21) {
            after = WorldCell(frame, blockX, blockY);
            dirt = WorldCell(frame, blockX, dirtY);
        }
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reloadsAt[21], 1) << err;
    EXPECT_EQ(after, dirt) << "the block is not the dirt tile";
}

TEST_F(DevModeTest, ABrokenSourceKeepsTheGameRunningOnTheLastGoodBuildUntilItIsMended)
{
    const std::string src = NewStarter();
    const std::string script = src + "/scripts/Game/Gem.txt";
    const std::string good = kt::ReadText(script);
    long presented = 0;
    std::vector<std::string> refusalsAtStep30;
    std::vector<int> reloads(41, -1);
    testing::internal::CaptureStderr();
    Play(src, 40, 10, [&](long step) {
        ++presented;
        reloads[step] = host::DevReloadCount();
        if (step == 5)
            kt::WriteFile(script, good + "\nsub ObjectMain\n\tBounce(3)\nendsub\n");
        if (step == 15)
            refusalsAtStep30 = host::DevLastRefusals();
        if (step == 25)
            kt::WriteFile(script, good);
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(presented, 40) << "the game stopped with the failed build";
    EXPECT_EQ(reloads[15], 0);
    ASSERT_FALSE(refusalsAtStep30.empty());
    EXPECT_NE(refusalsAtStep30[0].find("Gem.txt"), std::string::npos) << refusalsAtStep30[0];
    EXPECT_NE(err.find("the build failed; the game goes on with the last good build"), std::string::npos) << err;
    EXPECT_NE(err.find("Gem.txt"), std::string::npos) << err;
    EXPECT_EQ(reloads[31], 1) << "the mended source was not played";
    EXPECT_TRUE(host::DevLastRefusals().empty());
}

// A state saved before a rebuild names the old build's files: the new build
// refuses it, saying so, and the rewind forgets the steps before the
// rebuild; a state saved after it loads.
TEST_F(DevModeTest, AStateFromBeforeARebuildIsRefusedAndTheRewindStartsAfresh)
{
    const std::string src = NewStarter();
    ASSERT_TRUE(SetRewindSteps(600));
    std::map<long, std::string> said;
    std::map<long, bool> done;
    int rewindAfterRebuild = -1;
    testing::internal::CaptureStderr();
    Play(
        src, 40, 10, nullptr, [&](long step) {
            // A load takes the steps back; each of these runs once.
            if (done[step])
                return;
            done[step] = true;
            if (step == 5 || step == 25) {
                host::SaveQuickState();
                said[step] = host::StateMessage();
            }
            if (step == 8 || step == 22 || step == 30) {
                host::LoadQuickState();
                said[step] = host::StateMessage();
            }
            if (step == 12)
                SetTile(src, 6, 9, 2);
            if (step == 22)
                rewindAfterRebuild = RewindAvailable();
        });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host::DevReloadCount(), 1) << err;
    EXPECT_EQ(said[5], "State saved");
    EXPECT_EQ(said[8], "State loaded");
    EXPECT_EQ(said[22], "State not loaded: it was saved with another build of this game (its files have changed since)");
    // The rebuild was taken at the look after step 20.
    EXPECT_EQ(rewindAfterRebuild, 1);
    EXPECT_EQ(said[25], "State saved");
    EXPECT_EQ(said[30], "State loaded");
}

// The command itself: a source that does not build is refused before
// anything plays, and the scratch folder goes with the run.
// The overlay's two lines of numbers stand on a solid band across the top of
// the picture, so a HUD drawn there does not show between their letters.
TEST(DebugOverlay, TheLinesOfNumbersStandOnASolidBand)
{
    const int savedMode = stageMode, savedType = objectEntityList[0].type;
    stageMode = STAGEMODE_NORMAL;
    objectEntityList[0].type = OBJ_TYPE_PLAYER;
    host::Canvas c;
    c.Reset(400, 240, 0);
    host::DrawDebugOverlay(&c, 1.5);
    stageMode = savedMode;
    objectEntityList[0].type = savedType;
    int ink[2] = { 0, 0 };
    for (int y = 0; y < 2 + 2 * host::kGlyphLineHeight; ++y)
        for (int x = 0; x < 400; ++x) {
            const uint32_t p = c.pixels[(size_t)y * 400 + x];
            ASSERT_EQ(p >> 24, 0xFFu) << "(" << x << ", " << y << ") lets the picture show through";
            ink[y >= 2 + host::kGlyphLineHeight] += p == 0xFFFFFFFFu;
        }
    EXPECT_GT(ink[0], 100) << "no numbers on the first line";
    EXPECT_GT(ink[1], 100) << "no tile on the second line";
}

TEST(DevCommand, RefusesASourceThatDoesNotBuildAndLeavesNoScratchFolder)
{
    const std::string src = NewStarter();
    const std::string tmp = kt::MakeTempDir();
    kt::WriteFile(src + "/game.json", std::string("{ \"title\": 5 }"));
    kt::RunResult r = kt::Run("TMPDIR=" + kt::Quote(tmp) + " " + kKestal + " --dev " + kt::Quote(src) +
                              " --headless --frames 10");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot build"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("game.json"), std::string::npos) << r.err;
    EXPECT_TRUE(kt::ListDir(tmp).empty());

    EXPECT_EQ(kt::Run(kKestal + " --dev " + kt::Quote(src) + " --game " + kt::Quote(src)).exitCode, 2);
    EXPECT_EQ(kt::Run(kKestal + " --dev " + kt::Quote(tmp + "/none") + " --headless").exitCode, 1);

    const std::string good = NewStarter();
    r = kt::Run("TMPDIR=" + kt::Quote(tmp) + " " + kKestal + " --dev " + kt::Quote(good) +
                " --headless --frames 30 --hash " + kt::Quote(tmp + "/../dev-hash.txt"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(kt::ListDir(tmp).empty());

    // KESTAL_TOOL names the builder outright.
    r = kt::Run("KESTAL_TOOL=" + kt::Quote(tmp + "/no-builder") + " TMPDIR=" + kt::Quote(tmp) + " " + kKestal +
                " --dev " + kt::Quote(good) + " --headless --frames 10");
    EXPECT_EQ(r.exitCode, 1);
    // Spawning reports the missing program itself, except under an emulator,
    // where the child it made ends with the shell's "not found" status.
    EXPECT_TRUE(r.err.find("cannot run " + tmp + "/no-builder") != std::string::npos ||
                r.err.find("the builder ended with code 127") != std::string::npos)
        << r.err;
    EXPECT_TRUE(kt::ListDir(tmp).empty());
}

// Whichever signal ends a --dev run, its scratch folder goes with it: the
// run ends after its step through the normal shutdown (status 0), as for
// SIGTERM and Ctrl+C.
TEST(DevCommand, EverySignalThatEndsTheRunTakesTheScratchFolderWithIt)
{
    const std::string good = NewStarter();
    for (const char *sig : { "INT", "TERM", "HUP", "QUIT", "USR1", "ALRM" }) {
        SCOPED_TRACE(sig);
        const std::string tmp = kt::MakeTempDir(), out = kt::MakeTempDir() + "/hash.txt";
        // Signalled once the game has presented frames; the waits are bounded.
        const std::string script = "TMPDIR=" + kt::Quote(tmp) + " " + kKestal + " --dev " + kt::Quote(good) +
                                   " --headless --hash " + kt::Quote(out) + " & pid=$!; " +
                                   "for i in $(seq 400); do [ -s " + kt::Quote(out) + " ] && break; sleep 0.05; done; " +
                                   "kill -" + sig + " $pid; " +
                                   "for i in $(seq 400); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; " +
                                   "kill -KILL $pid 2>/dev/null; wait $pid";
        const kt::RunResult r = kt::Run(script);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(kt::ListDir(tmp).empty()) << "a scratch folder was left in TMPDIR";
    }
}

// Started from a parent that ignores SIGCHLD, the builder's exit code is
// still read; a builder that dies says so rather than nothing.
TEST(DevBuild, TheBuildersEndIsSeenUnderAnIgnoredSigchldAndADeathIsNamed)
{
    const std::string src = NewStarter();
    const std::string out = kt::MakeTempDir() + "/out";
    void (*before)(int) = signal(SIGCHLD, SIG_IGN);
    host::BuildRun run;
    ASSERT_TRUE(run.Start(kTool, src, out));
    run.Wait();
    signal(SIGCHLD, before);
    EXPECT_TRUE(run.Succeeded()) << (run.Lines().empty() ? std::string("no message") : run.Lines()[0]);
    EXPECT_TRUE(fs::exists(out + "/Data.bin"));

    const std::string dir = kt::MakeTempDir();
    kt::WriteFile(dir + "/killer", "#!/bin/sh\nkill -KILL $$\n");
    ASSERT_EQ(chmod((dir + "/killer").c_str(), 0755), 0);
    host::BuildRun dies;
    ASSERT_TRUE(dies.Start(dir + "/killer", src, out));
    dies.Wait();
    EXPECT_FALSE(dies.Succeeded());
    ASSERT_EQ(dies.Lines().size(), 1u);
    EXPECT_EQ(dies.Lines()[0], "the builder was stopped by signal 9");
}

TEST(SourceWatcher, SeesWritesNewFoldersAndRemovalsButNotHiddenFilesEitherWay)
{
    for (bool polling : { false, true }) {
        SCOPED_TRACE(polling ? "listings" : "notifications");
        const std::string root = kt::MakeTempDir();
        fs::create_directories(root + "/stages/Field");
        kt::WriteFile(root + "/game.json", std::string("[0]"));
        host::SourceWatcher w;
        ASSERT_TRUE(w.Start(root, polling));
        EXPECT_EQ(w.Polling(), polling);
        EXPECT_FALSE(w.Changed());

        kt::WriteFile(root + "/.game.json.swp", std::string("x"));
        kt::WriteFile(root + "/game.json~", std::string("x"));
        EXPECT_FALSE(w.Changed()) << "hidden and backup files";

        // The same size, so that only the time or the notification tells.
        usleep(20000);
        kt::WriteFile(root + "/game.json", std::string("[1]"));
        EXPECT_TRUE(w.Changed());
        EXPECT_FALSE(w.Changed());

        fs::create_directories(root + "/stages/Cave");
        EXPECT_TRUE(w.Changed());
        kt::WriteFile(root + "/stages/Cave/Act1.tmj", std::string("{}"));
        EXPECT_TRUE(w.Changed()) << "a file in a folder made after the start";

        fs::remove(root + "/stages/Cave/Act1.tmj");
        EXPECT_TRUE(w.Changed());
        EXPECT_FALSE(w.Changed());
    }
}

// A source folder deleted and made again (a checkout, an editor that
// saves a whole tree anew) is watched again: saves into the new folder and
// into a folder of it are seen. So is a folder moved away and replaced.
TEST(SourceWatcher, SeesTheSourceFolderComeBackAfterItWasRemovedOrMoved)
{
    for (bool polling : { false, true }) {
        SCOPED_TRACE(polling ? "listings" : "notifications");
        const std::string parent = kt::MakeTempDir(), root = parent + "/src";
        fs::create_directories(root + "/stages");
        kt::WriteFile(root + "/game.json", std::string("[0]"));
        host::SourceWatcher w;
        ASSERT_TRUE(w.Start(root, polling));
        EXPECT_FALSE(w.Changed());

        fs::remove_all(root);
        EXPECT_TRUE(w.Changed()) << "the removal";
        EXPECT_FALSE(w.Changed());
        fs::create_directories(root + "/stages");
        kt::WriteFile(root + "/game.json", std::string("[1]"));
        EXPECT_TRUE(w.Changed()) << "the folder made again";
        EXPECT_FALSE(w.Changed());
        usleep(20000);
        kt::WriteFile(root + "/game.json", std::string("[2]"));
        EXPECT_TRUE(w.Changed()) << "a save into the new folder";
        kt::WriteFile(root + "/stages/Act1.tmj", std::string("{}"));
        EXPECT_TRUE(w.Changed()) << "a save into a folder of the new folder";

        fs::rename(root, parent + "/old");
        fs::create_directories(root);
        kt::WriteFile(root + "/game.json", std::string("[3]"));
        EXPECT_TRUE(w.Changed()) << "moved away and replaced";
        EXPECT_FALSE(w.Changed());
        kt::WriteFile(parent + "/old/game.json", std::string("[4]"));
        EXPECT_FALSE(w.Changed()) << "a save into the folder that was moved away";
        usleep(20000);
        kt::WriteFile(root + "/game.json", std::string("[5]"));
        EXPECT_TRUE(w.Changed()) << "a save into the replacement";
    }
}

} // namespace
