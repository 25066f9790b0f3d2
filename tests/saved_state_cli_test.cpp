// kestal's saved-state options on the demo replayed into act 1: a run that
// saves at step N and one that loads that state give the unbroken run's hash
// and trace lines for every later step, and record what replays it;
// --rewind N:K shows steps N-1 ... N-K and then the frames of N-K+1 ... N
// again; every kind of bad state file is refused with status 1 and one line
// before anything is played.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/SavedStateFile.hpp"
#include "support/TestSupport.hpp"

namespace {

const std::string kKestal = KESTAL_BIN;
const std::string kPack = std::string(KESTAL_BINARY_DIR) + "/demo/Data.bin";
const std::string kReplay = std::string(KESTAL_SOURCE_DIR) + "/demo/replays/acts.txt";
const long kFrames = 700;
const long kSaveStep = 400;

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

long StepOf(const std::string &line)
{
    const size_t at = line.rfind("step=", 0) == 0 ? 5 : 0;
    return atol(line.c_str() + at);
}

// The lines of steps after `step`.
std::vector<std::string> After(const std::vector<std::string> &lines, long step)
{
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (StepOf(l) > step)
            out.push_back(l);
    return out;
}

struct Played {
    kt::RunResult result;
    std::vector<std::string> hashes, trace;
};

class SavedStateCliTest : public ::testing::Test
{
protected:
    std::string game;

    void SetUp() override
    {
        struct stat st;
        if (stat(kPack.c_str(), &st) != 0) {
            const char *ci = getenv("CI");
            if (ci && *ci)
                FAIL() << "the demo was not built; CI is set, so this is a failure";
            GTEST_SKIP() << "the demo was not built";
        }
        game = kt::MakeTempDir();
        kt::WriteFile(game + "/Data.bin", kt::ReadFile(kPack));
    }

    // kestal on the demo with the acts replay (unless the options name
    // another), its hash and trace lines.
    Played Kestal(const std::string &options, const std::string &input = kReplay)
    {
        const std::string out = kt::MakeTempDir();
        Played run;
        run.result = kt::Run(kKestal + " --headless --game " + kt::Quote(game) + " --input " + kt::Quote(input) +
                             " --hash " + out + "/hash.txt --trace " + out + "/trace.txt " + options);
        run.hashes = Lines(kt::ReadText(out + "/hash.txt"));
        run.trace = Lines(kt::ReadText(out + "/trace.txt"));
        return run;
    }
};

std::string Frames(long n) { return " --frames " + std::to_string(n); }

TEST_F(SavedStateCliTest, ARunLoadingAStateGoesOnAsTheUnbrokenRunAndRecordsWhatReplaysIt)
{
    const std::string dir = kt::MakeTempDir(), state = dir + "/at400.kstate";
    const Played unbroken = Kestal(Frames(kFrames));
    ASSERT_EQ(unbroken.result.exitCode, 0) << unbroken.result.err;
    ASSERT_EQ(unbroken.hashes.size(), (size_t)kFrames);

    // Saving changes nothing of the run that saves.
    const Played saving = Kestal(Frames(kFrames) + " --save-state " + std::to_string(kSaveStep) + ":" + state);
    ASSERT_EQ(saving.result.exitCode, 0) << saving.result.err;
    EXPECT_EQ(saving.hashes, unbroken.hashes);
    EXPECT_EQ(saving.trace, unbroken.trace);
    EXPECT_LE(kt::ReadFile(state).size(), 256u * 1024u);

    // The steps after it are numbered as in the saving run, get the buttons
    // the replay has for them, and end with --frames' step.
    const Played loaded = Kestal(Frames(kFrames) + " --load-state " + state + " --record " + dir + "/rec.txt");
    ASSERT_EQ(loaded.result.exitCode, 0) << loaded.result.err;
    EXPECT_EQ(loaded.hashes, After(unbroken.hashes, kSaveStep));
    EXPECT_EQ(loaded.trace, After(unbroken.trace, kSaveStep));
    ASSERT_FALSE(loaded.hashes.empty());
    EXPECT_EQ(StepOf(loaded.hashes.front()), kSaveStep + 1);

    // The recording holds no buttons before the state's step, so that it
    // replays the run from the state as it went.
    const std::string rec = kt::ReadText(dir + "/rec.txt");
    EXPECT_EQ(rec.rfind("# kestal input recording\n" + std::to_string(kSaveStep) + " -\n", 0), 0u) << rec;
    const Played replayed = Kestal(Frames(kFrames) + " --load-state " + state, dir + "/rec.txt");
    EXPECT_EQ(replayed.hashes, loaded.hashes);

    // A state saved at the last step: a run loading it plays nothing more.
    const Played none = Kestal(Frames(kSaveStep) + " --load-state " + state);
    EXPECT_EQ(none.result.exitCode, 0) << none.result.err;
    EXPECT_TRUE(none.hashes.empty());
}

TEST_F(SavedStateCliTest, RewindShowsTheStepsBackAndThenTheirFramesAgain)
{
    const Played unbroken = Kestal(Frames(kFrames));
    std::map<long, std::string> hashOf, traceOf;
    for (const std::string &l : unbroken.hashes) hashOf[StepOf(l)] = l;
    for (const std::string &l : unbroken.trace) traceOf[StepOf(l)] = l;

    struct Case {
        const char *options;
        std::vector<long> steps; // the steps the hash lines show, in order
    } cases[] = {
        { " --rewind 500:57", {} },
        // Each is done once, the first time its step ends; the same step twice
        // goes back twice; one step back from the first state kept.
        { " --rewind 450:10 --rewind 450:10 --rewind 445:100", {} },
        { " --rewind 31:1 --rewind 2:1", {} },
    };
    // What the hash lines must show, worked out step by step.
    auto steps = [](long frames, std::vector<std::pair<long, long>> rewinds) {
        std::vector<long> out;
        std::vector<bool> done(rewinds.size(), false);
        for (long s = 1; s <= frames;) {
            out.push_back(s);
            bool back = false;
            for (size_t i = 0; i < rewinds.size() && !back; ++i) {
                if (done[i] || rewinds[i].first != s)
                    continue;
                done[i] = back = true;
                for (long k = 1; k <= rewinds[i].second; ++k) out.push_back(s - k);
                s -= rewinds[i].second;
            }
            ++s;
        }
        return out;
    };
    cases[0].steps = steps(kFrames, { { 500, 57 } });
    cases[1].steps = steps(kFrames, { { 450, 10 }, { 450, 10 }, { 445, 100 } });
    cases[2].steps = steps(kFrames, { { 31, 1 }, { 2, 1 } });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const Played r = Kestal(Frames(kFrames) + c.options);
        ASSERT_EQ(r.result.exitCode, 0) << r.result.err;
        ASSERT_EQ(r.hashes.size(), c.steps.size());
        for (size_t i = 0; i < r.hashes.size(); ++i) {
            ASSERT_EQ(StepOf(r.hashes[i]), c.steps[i]) << "line " << i + 1;
            ASSERT_EQ(r.hashes[i], hashOf[c.steps[i]]) << "line " << i + 1;
        }
        // The stage steps run again write their trace lines again; the steps
        // shown going back write none.
        for (const std::string &l : r.trace) ASSERT_EQ(l, traceOf[StepOf(l)]);
        EXPECT_GT(r.trace.size(), unbroken.trace.size());
    }
}

TEST_F(SavedStateCliTest, ARewindFartherThanItReachesOrWithoutTheRewindIsRefused)
{
    Played r = Kestal(Frames(100) + " --rewind 50:50");
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_EQ(r.result.err, "kestal: --rewind 50:50: only 49 steps back can be reached after step 50\n");
    EXPECT_EQ(r.hashes.size(), 100u) << "the run goes on without it";
    r = Kestal(Frames(1000) + " --rewind-seconds 1 --rewind 900:61");
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_NE(r.result.err.find("only 60 steps back"), std::string::npos) << r.result.err;

    for (const char *bad : { " --rewind 50:0", " --rewind 0:5", " --rewind 5", " --rewind-seconds -1",
                             " --rewind-seconds 301", " --rewind 5:1 --rewind-seconds 0", " --save-state 0:x",
                             " --save-state 5:" }) {
        SCOPED_TRACE(bad);
        r = Kestal(Frames(10) + bad);
        EXPECT_EQ(r.result.exitCode, 2);
        EXPECT_EQ(std::count(r.result.err.begin(), r.result.err.end(), '\n'), 1) << r.result.err;
        EXPECT_TRUE(r.hashes.empty());
    }
}

TEST_F(SavedStateCliTest, EveryKindOfBadStateFileIsRefusedWithOneLineAndNothingPlayed)
{
    const std::string dir = kt::MakeTempDir(), good = dir + "/good.kstate";
    ASSERT_EQ(Kestal(Frames(kSaveStep) + " --save-state " + std::to_string(kSaveStep) + ":" + good).result.exitCode, 0);
    const std::vector<uint8_t> file = kt::ReadFile(good);
    ASSERT_GT(file.size(), (size_t)STATEHDR_SIZE);

    // Another game's state: the smallest game, on its system menu.
    const std::string tiny = kt::MakeTempDir();
    kt::GameConfigSpec spec;
    spec.windowText = "A Tiny Game";
    spec.lists[0] = { { "Title", "1", "TITLE", 0 } };
    kt::WriteGameConfig(tiny, spec);
    ASSERT_EQ(kt::Run(kKestal + " --headless --frames 5 --game " + tiny + " --save-state 5:" + dir + "/tiny.kstate")
                  .exitCode,
              0);

    auto variant = [&](const std::string &name, std::vector<uint8_t> bytes) {
        kt::WriteFile(dir + "/" + name, bytes);
        return dir + "/" + name;
    };
    std::vector<uint8_t> damaged = file, version = file, bigStep = file;
    damaged[file.size() - 10] ^= 0x20;
    version[STATEHDR_VERSION] = 9;
    StatePutU64(bigStep.data() + STATEHDR_STEP, 1ull << 40);
    StatePutU32(bigStep.data() + STATEHDR_HEADER_CRC, StateCrc32(bigStep.data(), STATEHDR_HEADER_CRC));
    mkdir((dir + "/folder.kstate").c_str(), 0777);

    struct Case {
        std::string path;
        const char *reason;
    } cases[] = {
        { variant("empty.kstate", {}), "the file is empty" },
        { variant("text.kstate", std::vector<uint8_t>(200, 'k')), "it is not a saved state" },
        { variant("header.kstate", std::vector<uint8_t>(file.begin(), file.begin() + 30)), "cut short" },
        { variant("cut.kstate", std::vector<uint8_t>(file.begin(), file.end() - 1)), "cut short" },
        { variant("damaged.kstate", damaged), "it is damaged" },
        { variant("version.kstate", version), "saved state format 9" },
        { variant("step.kstate", bigStep), "its step is beyond any run's" },
        { dir + "/tiny.kstate", "it belongs to another game ('A Tiny Game')" },
        { dir + "/folder.kstate", "it is not a regular file" },
        { dir + "/missing.kstate", "there is no such file" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const Played r = Kestal(Frames(kFrames) + " --load-state " + c.path);
        EXPECT_EQ(r.result.exitCode, 1);
        EXPECT_EQ(r.result.err.rfind("kestal: cannot load the saved state '" + c.path + "': ", 0), 0u) << r.result.err;
        EXPECT_NE(r.result.err.find(c.reason), std::string::npos) << r.result.err;
        EXPECT_EQ(std::count(r.result.err.begin(), r.result.err.end(), '\n'), 1) << r.result.err;
        EXPECT_TRUE(r.hashes.empty()) << "steps were played";
        EXPECT_TRUE(r.trace.empty());
    }
}

// A state that cannot be written is said and makes the run fail, but the
// run plays to its end.
TEST_F(SavedStateCliTest, AStateThatCannotBeWrittenFailsTheRunAtItsEnd)
{
    const Played r = Kestal(Frames(50) + " --save-state 20:/nonexistent/folder/s.kstate");
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_EQ(r.result.err, "kestal: cannot write the saved state '/nonexistent/folder/s.kstate': cannot create a file "
                            "there\n");
    EXPECT_EQ(r.hashes.size(), 50u);
}

// The example commands of the docs, run as written there (in a folder of
// their own, on a copy of the demo): what the text says they give.
std::vector<std::string> DocCommands(const std::string &doc, const std::string &heading)
{
    const std::string text = kt::ReadText(std::string(KESTAL_SOURCE_DIR) + "/docs/" + doc);
    const size_t from = text.find(heading);
    const size_t to = text.find("\n## ", from + heading.size());
    std::vector<std::string> commands;
    for (const std::string &line : Lines(text.substr(from, to == std::string::npos ? std::string::npos : to - from)))
        if (line.rfind("    kestal ", 0) == 0)
            commands.push_back(line.substr(4));
    return commands;
}

std::string Replaced(std::string text, const std::string &what, const std::string &with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

TEST_F(SavedStateCliTest, TheDocumentedCommandsGiveWhatTheDocsSay)
{
    const Played unbroken = Kestal(Frames(kFrames));
    std::map<long, std::string> hashOf;
    for (const std::string &l : unbroken.hashes) hashOf[StepOf(l)] = l;
    struct Doc {
        const char *file, *heading, *state, *hashes;
    } docs[] = {
        { "dev-tools.md", "## Trying a section again and again", "jump.kstate", "after.txt" },
        { "saved-states.md", "## Using them", "s.kstate", "h.txt" },
    };
    for (const Doc &d : docs) {
        SCOPED_TRACE(d.file);
        const std::vector<std::string> commands = DocCommands(d.file, d.heading);
        ASSERT_GE(commands.size(), 2u);
        const std::string work = kt::MakeTempDir();
        for (const std::string &c : commands) {
            std::string run = Replaced(c, "build/demo", kt::Quote(game));
            run = Replaced(run, "demo/replays/acts.txt", kt::Quote(kReplay));
            const kt::RunResult r = kt::Run("cd " + kt::Quote(work) + " && " + kKestal + run.substr(6));
            ASSERT_EQ(r.exitCode, 0) << c << "\n" << r.err;
        }
        EXPECT_TRUE(kt::FileExists(work + "/" + d.state));
        EXPECT_EQ(Lines(kt::ReadText(work + "/" + d.hashes)), After(unbroken.hashes, kSaveStep));
        if (std::string(d.file) == "dev-tools.md") {
            // "steps 1 to 500, then 499 down to 380, then 381 to 700 again"
            std::vector<std::string> want;
            for (long s = 1; s <= 500; ++s) want.push_back(hashOf[s]);
            for (long s = 499; s >= 380; --s) want.push_back(hashOf[s]);
            for (long s = 381; s <= 700; ++s) want.push_back(hashOf[s]);
            EXPECT_EQ(Lines(kt::ReadText(work + "/rewound.txt")), want);
        }
    }
}

} // namespace
