// The drawing code's shortcuts against the code they stand in for, over every
// frame of the demo's replay: the unturned copy of a sprite at angle 0 against
// the rotation walk, and the portable tile and screen copies (the console's
// CPU has only those) against the vector ones.

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "3ds/Screen.hpp"
#include "engine/KestalEngine.hpp"
#include "game/MainLoop.hpp"
#include "host/common/Replay.hpp"
#include "host/common/Screen.hpp"
#include "host/desktop/Host.hpp"
#include "render/PixelRows.hpp"
#include "render/Sprites.hpp"
#include "render/TileRenderer.hpp"
#include "support/TestSupport.hpp"

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kGame = std::string(KESTAL_BINARY_DIR) + "/demo";
const std::string kReplay = kSource + "/demo/replays/acts.txt";

struct Paths {
    bool alwaysRotate = false;
    bool portable = false;
    int screenVectors = 2;
};

// The whole replay and a second to settle, as scripts/test-console-cpu.sh plays it.
long ReplaySteps()
{
    std::istringstream in(kt::ReadText(kReplay));
    std::string line;
    long steps = 60;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            steps += atol(line.c_str());
    return steps;
}

// Plays the demo's replay headless in a child process (so that every run
// starts from a fresh engine) with the drawing paths set; the hash line of
// every presented frame, as kestal --hash writes them.
std::string PlayDemo(const Paths &paths, long steps)
{
    const std::string home = kt::MakeTempDir();
    kt::WriteFile(home + "/Data.bin", kt::ReadFile(kGame + "/Data.bin"));
    const std::string hashes = home + "/hashes.txt";
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        spritesAlwaysRotate = paths.alwaysRotate;
        drawWordsOnly = paths.portable;
        screenCopyVectors = paths.screenVectors;
        std::vector<host::ReplayRun> runs;
        std::string error;
        FILE *out = fopen(hashes.c_str(), "w");
        if (!out || !host::LoadReplayFile(kReplay, &runs, &error, steps) || chdir(kGame.c_str()) != 0)
            _exit(2);
        snprintf(basePath, sizeof(basePath), "%s/", home.c_str());
        host::Options o;
        o.frames = steps;
        o.home = home;
        host::Configure(o);
        host::SetReplay(runs);
        std::vector<uint16_t> frame;
        host::SetPresentHook([&](long step) {
            host::ReadPresentedFrame(SCREEN_XSIZE, frame);
            fprintf(out, "%s\n", host::HashLineText(step, host::FrameHash(frame.data(), frame.size())).c_str());
        });
        const int status = EngineMain();
        fclose(out);
        _exit(status == 0 ? 0 : 1);
    }
    int status = -1;
    EXPECT_GT(child, 0);
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the demo run failed, status " << status;
    return kt::ReadText(hashes);
}

// The first line where two runs' hashes part, or "" when they are the same.
std::string FirstDifference(const std::string &a, const std::string &b)
{
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    while (true) {
        const bool ha = (bool)std::getline(ia, la), hb = (bool)std::getline(ib, lb);
        if (!ha && !hb)
            return "";
        if (!ha || !hb || la != lb)
            return "'" + la + "' against '" + lb + "'";
    }
}

class DrawPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!kt::FileExists(kGame + "/Data.bin"))
            GTEST_SKIP() << "the demo was not built (needs python3 with Pillow, sox and oggenc)";
    }
};

TEST_F(DrawPaths, ShortcutsAndPortableCodeGiveEveryFrameOfTheDemo)
{
    const long steps = ReplaySteps();
    const std::string plain = PlayDemo(Paths(), steps);
    // Every step presents a frame, and the run starts as the committed hashes do.
    ASSERT_EQ((size_t)steps, (size_t)std::count(plain.begin(), plain.end(), '\n'));
    const std::string committed = kt::ReadText(kSource + "/demo/replays/acts.hash");
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(committed, plain.substr(0, committed.size()));

    Paths walk;
    walk.alwaysRotate = true;
    EXPECT_EQ("", FirstDifference(plain, PlayDemo(walk, steps))) << "the rotation walk at angle 0";
    Paths portable;
    portable.portable = true;
    portable.screenVectors = 0;
    EXPECT_EQ("", FirstDifference(plain, PlayDemo(portable, steps))) << "the portable tile and screen copies";
    Paths sse2;
    sse2.screenVectors = 1;
    EXPECT_EQ("", FirstDifference(plain, PlayDemo(sse2, steps))) << "the screen copy by pairs of colours, SSE2";
}

} // namespace
