// The bundled demo game as a whole: its scripts compile cleanly, the
// recorded replay plays from the title through both acts and the bonus
// stage without a complaint in the log, and headless runs are repeatable
// down to the committed frame hashes.

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.hpp"

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kGame = std::string(KESTAL_BINARY_DIR) + "/demo";
const std::string kReplay = kSource + "/demo/replays/acts.txt";
const std::string kHashes = kSource + "/demo/replays/acts.hash";
// The committed hashes cover the title screen and the first 300 steps of act 1.
const int kHashSteps = 380;

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a command through the shell; returns its exit status and output.
int RunCommand(const std::string &cmd, std::string *output)
{
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    output->clear();
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Exists(kGame + "/Data.bin")) {
            // Missing tools skip these tests on a developer's machine, never
            // in continuous integration.
            const char *ci = getenv("CI");
            if (ci && *ci)
                FAIL() << "the demo was not built (needs python3 with Pillow, sox and oggenc); CI is set, so this "
                          "is a failure";
            GTEST_SKIP() << "the demo was not built (needs python3 with Pillow, sox and oggenc)";
        }
        home = kt::MakeTempDir();
        // The data pack is looked for in the home folder; a fresh home per
        // run keeps settings and log from leaking between runs.
        std::ofstream(home + "/Data.bin", std::ios::binary) << ReadFile(kGame + "/Data.bin");
    }

    // One headless run of the replay in this test's home folder.
    std::string Play(int frames, const std::string &extra)
    {
        std::string out;
        const std::string cmd = std::string(KESTAL_BIN) + " --game " + kGame + " --home " + home +
                                " --headless --frames " + std::to_string(frames) + " --input " + kReplay + " " + extra;
        EXPECT_EQ(RunCommand(cmd, &out), 0) << cmd << "\n" << out;
        return out;
    }

    std::string home;
};

TEST_F(DemoTest, EveryScriptChecksClean)
{
    std::string files;
    for (const char *dir : {"/demo/game/scripts/Demo", "/demo/game/scripts/Players"}) {
        std::string list;
        ASSERT_EQ(RunCommand("ls " + kSource + dir, &list), 0);
        std::istringstream in(list);
        std::string name;
        while (in >> name) files += " " + kSource + dir + "/" + name;
    }
    std::string out;
    const int rc = RunCommand(std::string(KESTAL_TOOL_BIN) + " script check --config " + kGame +
                           "/Data/Game/GameConfig.bin" + files,
                       &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "") << "script check reported something";
}

// Logic steps the replay holds buttons for, plus a second to settle.
int ReplaySteps()
{
    std::ifstream in(kReplay);
    std::string line;
    int steps = 0;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            steps += atoi(line.c_str());
    return steps + 60;
}

// The replay starts the game from the title menu and reaches both acts, the
// bonus stage and the title again, in that order; nothing is logged that
// says a file was missing or a limit was hit.
TEST_F(DemoTest, ReplayPlaysThroughBothActs)
{
    const std::string trace = home + "/trace.txt";
    Play(ReplaySteps(), "--log --trace " + trace + " --screenshot 30:" + home + "/title.png");
    std::vector<std::pair<int, int>> visited;
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        int list = -1, pos = -1;
        const size_t l = line.find(" list="), p = line.find(" pos=");
        ASSERT_NE(l, std::string::npos) << line;
        ASSERT_NE(p, std::string::npos) << line;
        list = atoi(line.c_str() + l + 6);
        pos = atoi(line.c_str() + p + 5);
        if (visited.empty() || visited.back() != std::make_pair(list, pos))
            visited.push_back({list, pos});
    }
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {0, 0}};
    EXPECT_EQ(visited, expected);

    const std::string log = ReadFile(home + "/log.txt");
    ASSERT_FALSE(log.empty());
    for (const char *bad : {"Couldn't", "warning", "Warning", "error", "Error", "refus", "cut "})
        EXPECT_EQ(log.find(bad), std::string::npos) << "log has '" << bad << "'";
    EXPECT_TRUE(Exists(home + "/title.png"));
}

TEST_F(DemoTest, ReplayHashesRepeatAndMatchTheCommittedOnes)
{
    Play(kHashSteps, "--hash " + home + "/a.hash");
    Play(kHashSteps, "--hash " + home + "/b.hash");
    const std::string a = ReadFile(home + "/a.hash");
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, ReadFile(home + "/b.hash"));
    if (kt::UpdatingGoldens()) {
        kt::RewriteGolden(kHashes, a);
        return;
    }
    EXPECT_EQ(a, ReadFile(kHashes)) << "the demo changed; regenerate with KESTAL_UPDATE_GOLDENS=1 (or "
                                       "demo/tools/regen_hash.sh, see demo/README.md)";
}

} // namespace
