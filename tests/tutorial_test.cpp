// docs/tutorial.md run as written: its shell blocks make a starter game,
// apply each step, build and play it. Every step builds without a word from
// the builder, the code the tutorial shows is the code of its step's files,
// and the finished game plays through all three acts with the new object
// and the new music at work.

#include <gtest/gtest.h>

#include <ctype.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.hpp"

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kDoc = kSource + "/docs/tutorial.md";

struct Block {
    std::string file; // the step file a code block is taken from, or empty
    std::string text;
    bool shell = false;
};

// The fenced blocks of the tutorial, in order. A block shown from a step's
// file is preceded by a comment line naming it: <!-- step-N/path -->.
std::vector<Block> Blocks()
{
    std::vector<Block> out;
    std::istringstream in(kt::ReadText(kDoc));
    std::string line, pending;
    Block *open = nullptr;
    while (std::getline(in, line)) {
        if (open) {
            if (line == "```")
                open = nullptr;
            else
                open->text += line + "\n";
        } else if (line.rfind("<!-- ", 0) == 0 && line.size() > 9 && line.compare(line.size() - 4, 4, " -->") == 0) {
            pending = line.substr(5, line.size() - 9);
        } else if (line.rfind("```", 0) == 0) {
            out.push_back(Block());
            out.back().shell = line == "```sh";
            out.back().file = pending;
            pending.clear();
            open = &out.back();
        }
    }
    return out;
}

TEST(Tutorial, TheCodeItShowsIsTheCodeOfItsSteps)
{
    int shown = 0;
    for (const Block &b : Blocks()) {
        if (b.file.empty())
            continue;
        ++shown;
        const std::string path = kSource + "/docs/tutorial/" + b.file;
        ASSERT_TRUE(kt::FileExists(path)) << b.file;
        EXPECT_NE(std::string::npos, kt::ReadText(path).find(b.text)) << b.file << " does not hold:\n" << b.text;
    }
    EXPECT_GT(shown, 0);
}

// A line as compared between versions of a file: a trailing comma (one
// more list entry follows) and a map's next object id (one more object) do
// not count as changes.
std::string Normal(std::string line)
{
    const size_t id = line.find("\"nextobjectid\": ");
    if (id != std::string::npos) {
        size_t end = id + 16;
        while (end < line.size() && isdigit((unsigned char)line[end])) ++end;
        line.erase(id, end - id);
    }
    while (!line.empty() && (line.back() == ',' || line.back() == ' ')) line.pop_back();
    return line;
}

// A step's copy of a file it changes only adds to the file as the starter
// (and the steps before) left it, so the tutorial cannot go stale: every
// line of the earlier version is still there, in order.
TEST(Tutorial, StepsOnlyAddToTheFilesTheyChange)
{
    std::map<std::string, std::string> tree;
    const std::string starter = kSource + "/tools/starter/game";
    std::istringstream files(kt::Run("cd " + kt::Quote(starter) + " && find . -type f | sort").out);
    for (std::string f; std::getline(files, f);) tree[f.substr(2)] = kt::ReadText(starter + "/" + f);
    ASSERT_FALSE(tree.empty());
    int changed = 0;
    for (int step = 1; step <= 3; ++step) {
        const std::string dir = kSource + "/docs/tutorial/step-" + std::to_string(step);
        std::istringstream list(kt::Run("cd " + kt::Quote(dir) + " && find . -type f | sort").out);
        for (std::string f; std::getline(list, f);) {
            const std::string rel = f.substr(2), now = kt::ReadText(dir + "/" + rel);
            auto before = tree.find(rel);
            if (before != tree.end()) {
                ++changed;
                std::istringstream a(before->second), b(now);
                std::string la, lb;
                bool more = true;
                while (std::getline(a, la) && more) {
                    more = false;
                    while (std::getline(b, lb))
                        if (Normal(lb) == Normal(la)) {
                            more = true;
                            break;
                        }
                    EXPECT_TRUE(more) << "step-" << step << "/" << rel << " lost or changed the line: " << la;
                }
            }
            tree[rel] = now;
        }
    }
    EXPECT_GT(changed, 0);
}

void WriteScript(const std::string &path, const std::string &text)
{
    kt::WriteFile(path, text);
    ASSERT_EQ(0, chmod(path.c_str(), 0755));
}

int FirstJump(const std::string &replay)
{
    std::istringstream in(kt::ReadText(replay));
    int step = 1;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.find("+A") != std::string::npos)
            return step;
        step += atoi(line.c_str());
    }
    return step;
}

TEST(Tutorial, EveryStepBuildsCleanlyAndTheGamePlaysThroughAllActs)
{
    // The reader's commands, in a folder where docs/ is the tutorial's
    // docs/; kestal plays headless for a moment unless a block says more.
    const std::string dir = kt::MakeTempDir();
    ASSERT_EQ(0, kt::Run("ln -s " + kt::Quote(kSource + "/docs") + " " + kt::Quote(dir + "/docs")).exitCode);
    WriteScript(dir + "/bin/kestal-tool", "#!/bin/sh\nexec " + kt::Quote(KESTAL_TOOL_BIN) + " \"$@\"\n");
    // (Its --log lines go to stderr too; they are kept apart.)
    WriteScript(dir + "/bin/kestal", "#!/bin/sh\nexec " + kt::Quote(KESTAL_BIN) + " --headless --frames 120 \"$@\" 2>>" +
                                         kt::Quote(dir + "/kestal.err") + "\n");
    std::string script = "set -e\n";
    int shellBlocks = 0;
    for (const Block &b : Blocks())
        if (b.shell) {
            script += b.text;
            ++shellBlocks;
        }
    ASSERT_GE(shellBlocks, 5);
    kt::WriteFile(dir + "/tutorial.sh", script);
    kt::RunResult r = kt::Run("cd " + kt::Quote(dir) + " && PATH=" + kt::Quote(dir + "/bin") + ":$PATH sh tutorial.sh");
    ASSERT_EQ(0, r.exitCode) << r.out << r.err;
    EXPECT_EQ("", r.err) << "a step did not build cleanly";

    // The last block played the replay with a trace: all three acts in
    // order, the balloon of step 1 bouncing the player before the replay's
    // first jump (the only way up to the spring), and the music of step 3.
    std::vector<int> acts;
    int firstBounce = -1;
    std::istringstream trace(kt::ReadText(dir + "/trace.txt"));
    for (std::string line; std::getline(trace, line);) {
        const int pos = atoi(line.c_str() + line.find(" pos=") + 5);
        const int anim = atoi(line.c_str() + line.find(" anim=") + 6);
        if (acts.empty() || acts.back() != pos)
            acts.push_back(pos);
        if (anim == 11 && firstBounce < 0)
            firstBounce = atoi(line.c_str() + 5);
    }
    ASSERT_GE(acts.size(), 3u);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), std::vector<int>(acts.begin(), acts.begin() + 3));
    EXPECT_GT(firstBounce, 0);
    EXPECT_LT(firstBounce, FirstJump(kSource + "/docs/tutorial/replay.txt")) << "the balloon did not bounce the player";
    const std::string log = kt::ReadText(dir + "/mygame-built/log.txt");
    EXPECT_NE(std::string::npos, log.find("Data/Music/Evening.ogg")) << "act 3 did not load its music";
    EXPECT_EQ(std::string::npos, log.find("Couldn't"));
}

} // namespace
