// The starter game of `kestal-tool new`, used as a creator would: written
// into a fresh folder, built without a word from the builder, and played
// headless under a replay that holds right and jumps through both acts;
// its frames stay those committed, the creator's title arrives in the
// built game, and a folder that already holds something is never touched.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.hpp"

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kStarter = kSource + "/tools/starter/game";
const std::string kReplay = kSource + "/tools/starter/replays/run.txt";
const std::string kHashes = kSource + "/tools/starter/replays/run.hash";
// The committed hashes cover this many steps (see tools/starter/regen-hash.sh).
const int kHashSteps = 300;
const int kScreenWidth = 400;

std::string Tool(const std::string &args) { return std::string(KESTAL_TOOL_BIN) + " " + args; }

// A fresh starter game, built: its source in <dir>/src, the game in <dir>/game.
struct Built {
    std::string dir;
    kt::RunResult made, build;
};

Built MakeAndBuild(const std::string &newArgs = "")
{
    Built b;
    b.dir = kt::MakeTempDir();
    b.made = kt::Run(Tool("new " + kt::Quote(b.dir + "/src") + newArgs));
    b.build = kt::Run(Tool("build " + kt::Quote(b.dir + "/src") + " " + kt::Quote(b.dir + "/game")));
    return b;
}

// Plays the built game from its own folder (so its data pack boots straight
// into the first act) under the committed replay.
kt::RunResult Play(const Built &b, int frames, const std::string &extra)
{
    return kt::Run(std::string(KESTAL_BIN) + " --game " + kt::Quote(b.dir + "/game") + " --headless --frames " +
                   std::to_string(frames) + " --input " + kt::Quote(kReplay) + " " + extra);
}

struct Step {
    int step = 0, pos = 0, x = 0, y = 0, gravity = 0, anim = 0, state = 0;
};

int Field(const std::string &line, const char *name)
{
    const std::string key = std::string(" ") + name + "=";
    const size_t at = (" " + line).find(key);
    EXPECT_NE(at, std::string::npos) << name << " missing in: " << line;
    return at == std::string::npos ? 0 : atoi(line.c_str() + at - 1 + key.size());
}

std::vector<Step> ReadTrace(const std::string &path)
{
    std::vector<Step> out;
    std::istringstream in(kt::ReadText(path));
    std::string line;
    while (std::getline(in, line)) {
        Step s;
        s.step = Field(line, "step");
        s.pos = Field(line, "pos");
        s.x = Field(line, "x") >> 16;
        s.y = Field(line, "y") >> 16;
        s.gravity = Field(line, "gravity");
        s.anim = Field(line, "anim");
        s.state = Field(line, "state");
        out.push_back(s);
    }
    return out;
}

const Built &Starter()
{
    static const Built b = MakeAndBuild();
    return b;
}

TEST(StarterGame, NewWritesTheStarterAndTheBuilderHasNothingToSay)
{
    const Built &b = Starter();
    ASSERT_EQ(0, b.made.exitCode) << b.made.err;
    EXPECT_EQ("", b.made.err);
    ASSERT_EQ(0, b.build.exitCode) << b.build.err;
    EXPECT_EQ("", b.build.err) << "the builder warned about the starter";
    EXPECT_TRUE(kt::FileExists(b.dir + "/game/Data.bin"));

    // Exactly the starter's files, byte for byte: the embedding is neither
    // stale nor damaged.
    std::vector<std::string> want, got;
    std::istringstream a(kt::Run("cd " + kt::Quote(kStarter) + " && find . -type f | sort").out);
    std::istringstream c(kt::Run("cd " + kt::Quote(b.dir + "/src") + " && find . -type f | sort").out);
    for (std::string l; std::getline(a, l);) want.push_back(l);
    for (std::string l; std::getline(c, l);) got.push_back(l);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(want, got);
    for (const std::string &f : want)
        EXPECT_EQ(kt::ReadFile(kStarter + "/" + f), kt::ReadFile(b.dir + "/src/" + f)) << f;
}

// Holding right with a few jumps, the player crosses act 1 (far past the
// first screen), leaves the ground in the jumping animation, comes down
// again, and the goal hands over to act 2 within 600 steps.
TEST(StarterGame, TheReplayRunsRightAcrossTheFirstActAndJumps)
{
    const Built &b = Starter();
    ASSERT_EQ(0, b.build.exitCode);
    const std::string trace = b.dir + "/trace-600.txt";
    kt::RunResult r = Play(b, 600, "--trace " + kt::Quote(trace));
    ASSERT_EQ(0, r.exitCode) << r.err;
    const std::vector<Step> steps = ReadTrace(trace);
    ASSERT_GT(steps.size(), 500u);

    int maxX = 0, startX = steps[0].x;
    size_t jump = 0;
    for (size_t i = 0; i < steps.size() && steps[i].pos == 0; ++i) {
        maxX = std::max(maxX, steps[i].x);
        if (!jump && steps[i].anim == 10 && steps[i].gravity == 1)
            jump = i;
    }
    EXPECT_GT(maxX, startX + 3 * kScreenWidth) << "the player did not run across act 1";
    ASSERT_GT(jump, 0u) << "no jump in act 1";
    EXPECT_EQ(1, steps[jump].state) << "a jump puts the player into the air state";
    // Up, then down again (onto the spring, a ledge or the ground), then on
    // the ground.
    const int takeOff = steps[jump - 1].y;
    int top = takeOff, fell = 0;
    size_t i = jump;
    for (; i < steps.size() && steps[i].gravity == 1; ++i) {
        top = std::min(top, steps[i].y);
        fell = std::max(fell, steps[i].y - top);
    }
    EXPECT_LT(top, takeOff - 48) << "the jump did not go up";
    EXPECT_GT(fell, 24) << "the player did not come down";
    EXPECT_LT(i, steps.size()) << "the player never landed";

    bool actTwo = false;
    for (const Step &s : steps) actTwo |= s.pos == 1;
    EXPECT_TRUE(actTwo) << "act 1's goal did not lead to act 2";
}

// The whole replay: act 1, act 2 (whose goal leads back to act 1), with
// nothing in the log that says a file was missing or a limit was hit.
TEST(StarterGame, BothActsArePlayableAndTheSecondLeadsBackToTheFirst)
{
    const Built &b = Starter();
    ASSERT_EQ(0, b.build.exitCode);
    const std::string trace = b.dir + "/trace-all.txt";
    kt::RunResult r = Play(b, 1240, "--log --trace " + kt::Quote(trace));
    ASSERT_EQ(0, r.exitCode) << r.err;
    std::vector<int> acts;
    for (const Step &s : ReadTrace(trace))
        if (acts.empty() || acts.back() != s.pos)
            acts.push_back(s.pos);
    EXPECT_EQ((std::vector<int>{0, 1, 0}), acts);
    const std::string log = kt::ReadText(b.dir + "/game/log.txt");
    ASSERT_FALSE(log.empty());
    for (const char *bad : {"Couldn't", "Unable", "warning", "error", "cut", "full"})
        EXPECT_EQ(std::string::npos, log.find(bad)) << "log has '" << bad << "'";
}

TEST(StarterGame, FramesMatchTheCommittedHashes)
{
    const Built &b = Starter();
    ASSERT_EQ(0, b.build.exitCode);
    kt::RunResult r = Play(b, kHashSteps, "--hash " + kt::Quote(b.dir + "/run.hash"));
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(kt::ReadText(kHashes), kt::ReadText(b.dir + "/run.hash"))
        << "the starter's frames changed; if on purpose, run tools/starter/regen-hash.sh";
}

// The title arrives in GameConfig.bin as the creator typed it, however it
// has to be escaped in game.json; a title longer than the engine's field is
// cut between characters, with a note.
TEST(StarterGame, TheTitleArrivesInTheBuiltGame)
{
    const std::string longTitle = std::string(60, 'a') + "\xc3\xa9\xc3\xa9"; // 64 bytes: the second é is cut
    const struct {
        std::string title, built;
        bool note;
    } cases[] = {
        {"Say \"hi\"", "Say \"hi\"", false},
        {"back\\slash and /", "back\\slash and /", false},
        {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x94 \xe5\x86\x92\xe9\x99\xba \xf0\x9f\x90\xa6", "", false},
        {"tab\there", "tab\there", false},
        {longTitle, std::string(60, 'a') + "\xc3\xa9", true},
    };
    for (const auto &c : cases) {
        const Built b = MakeAndBuild(" --title " + kt::Quote(c.title));
        ASSERT_EQ(0, b.made.exitCode) << c.title << ": " << b.made.err;
        EXPECT_EQ(c.note, b.made.err.find("cut") != std::string::npos) << c.title << ": " << b.made.err;
        ASSERT_EQ(0, b.build.exitCode) << c.title << ": " << b.build.err;
        EXPECT_EQ("", b.build.err);
        const std::vector<uint8_t> cfg = kt::ReadFile(b.dir + "/game/Data/Game/GameConfig.bin");
        ASSERT_FALSE(cfg.empty());
        ASSERT_GE(cfg.size(), 1u + cfg[0]);
        const std::string built(cfg.begin() + 1, cfg.begin() + 1 + cfg[0]);
        EXPECT_EQ(c.built.empty() ? c.title : c.built, built);
    }
}

// A script loop that never ends is cut, and the log names the object type by
// its number, its name and its script, as the guides show it.
TEST(StarterGame, AnEndlessLoopIsLoggedWithItsTypesNameAndScript)
{
    Built b;
    b.dir = kt::MakeTempDir();
    ASSERT_EQ(0, kt::Run(Tool("new " + kt::Quote(b.dir + "/src"))).exitCode);
    const std::string gem = b.dir + "/src/scripts/Game/Gem.txt";
    std::string text = kt::ReadText(gem);
    const size_t main = text.find("sub ObjectMain\n");
    ASSERT_NE(main, std::string::npos);
    text.insert(main + 15, "\twhile 1 == 1\n\t\tTempValue0++\n\tloop\n");
    kt::WriteFile(gem, text);
    b.build = kt::Run(Tool("build " + kt::Quote(b.dir + "/src") + " " + kt::Quote(b.dir + "/game")));
    ASSERT_EQ(0, b.build.exitCode) << b.build.err;
    const kt::RunResult r = Play(b, 3, "--log");
    ASSERT_EQ(0, r.exitCode) << r.err;
    const std::string line =
        "Script: sub ObjectMain of object type 3 'Gem' (Game/Gem.txt) ended, still looping after 4194304 words";
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << r.err;
    for (const char *doc : {"/docs/scripting.md", "/docs/building-games.md"}) {
        std::string shown = kt::ReadText(kSource + doc);
        for (size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at))
            shown[at] = ' ';
        EXPECT_NE(shown.find("`" + line + "`"), std::string::npos) << doc << " shows another line";
    }
}

// A folder that holds anything, or a path that is a file, is refused with
// one line and left exactly as it was.
TEST(StarterGame, NewRefusesAFolderThatIsNotEmpty)
{
    const std::string dir = kt::MakeTempDir();
    kt::WriteFile(dir + "/full/keep.txt", std::string("mine"));
    kt::WriteFile(dir + "/file", std::string("also mine"));
    for (const char *target : {"full", "file"}) {
        kt::RunResult r = kt::Run(Tool("new " + kt::Quote(dir + "/" + target)));
        EXPECT_EQ(1, r.exitCode) << target;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    }
    EXPECT_EQ((std::vector<std::string>{"keep.txt"}), kt::ListDir(dir + "/full"));
    EXPECT_EQ("mine", kt::ReadText(dir + "/full/keep.txt"));
    EXPECT_EQ("also mine", kt::ReadText(dir + "/file"));

    // An empty folder is fine, and so is one that does not exist yet.
    EXPECT_EQ(0, kt::Run(Tool("new " + kt::Quote(dir + "/empty-made-below"))).exitCode);
    EXPECT_TRUE(kt::FileExists(dir + "/empty-made-below/game.json"));
    EXPECT_EQ(0, kt::Run("mkdir " + kt::Quote(dir + "/empty") + " && " + Tool("new " + kt::Quote(dir + "/empty"))).exitCode);
    EXPECT_TRUE(kt::FileExists(dir + "/empty/game.json"));
}

TEST(StarterGame, BadUsageExitsTwoAndWritesNothing)
{
    const std::string dir = kt::MakeTempDir();
    const std::string x = kt::Quote(dir + "/x");
    for (const std::string &args : std::vector<std::string>{"", "--title", x + " --title", x + " " + x + "2", "--bogus " + x,
                                    x + " --title ''", x + " --title " + kt::Quote("\xff\xfe"),
                                    x + " --title " + kt::Quote("\xed\xa0\x80")}) {
        kt::RunResult r = kt::Run(Tool("new " + args));
        EXPECT_EQ(2, r.exitCode) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
    EXPECT_TRUE(kt::ListDir(dir).empty());
}

// Paths the system refuses end in one line and exit 1, and whatever the run
// made on its way (the folders of a long path, the starter's first files)
// is gone again: a path far past the system's limit, one whose folder fits
// but whose files do not, and a name longer than a folder entry can be.
TEST(StarterGame, NewLeavesNothingBehindWhenThePathIsRefused)
{
    const std::string dir = kt::MakeTempDir();
    std::string longPath = dir;
    while (longPath.size() < 5000) longPath += "/" + std::string(199, 'd');
    std::string filesDoNotFit = dir;
    while (filesDoNotFit.size() < 3980) filesDoNotFit += "/" + std::string(99, 'f');
    // The folder's own path fits the system's 4095 characters; the starter's
    // files below it do not.
    filesDoNotFit += "/" + std::string(4085 - filesDoNotFit.size() - 1, 'g');
    for (const std::string &target : { longPath, filesDoNotFit, dir + "/" + std::string(300, 'n') }) {
        const kt::RunResult r = kt::Run(Tool("new " + kt::Quote(target)));
        EXPECT_EQ(1, r.exitCode) << target.size() << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_EQ(0u, r.err.find("kestal-tool new: ")) << r.err;
        EXPECT_TRUE(kt::ListDir(dir).empty()) << target.size() << ": left " << kt::ListDir(dir).size() << " entries";
    }
}

} // namespace
