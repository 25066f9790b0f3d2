// Saved states on the demo: a state taken in act 1 and put back into an
// engine that played something else goes on with the very frames, trace
// lines and values of the run that took it; every engine global that play
// changes is either in the state or named here as data the state names;
// damaged and foreign files are refused whole; the rewind gives back the
// frames of the steps it goes back over.

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <new>
#include <utility>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "3ds/Screen.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "formats/SavedStateFile.hpp"
#include "game/MainLoop.hpp"
#include "game/Rewind.hpp"
#include "game/SavedState.hpp"
#include "game/StateFile.hpp"
#include "gfx/SpriteSheets.hpp"
#include "host/common/Replay.hpp"
#include "host/common/Screen.hpp"
#include "host/desktop/Host.hpp"
#include "stage/StageLoop.hpp"
#include "support/TestSupport.hpp"
#include "world/Entities.hpp"

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kPack = std::string(KESTAL_BINARY_DIR) + "/demo/Data.bin";
const std::string kReplay = kSource + "/demo/replays/acts.txt";

// Act 1 starts near step 80 of the replay; the state is taken well inside it.
const long kSaveStep = 400;
const long kOnSteps = 240;

std::vector<std::string> *traceSink = nullptr;
void CollectTrace(const char *fields)
{
    if (traceSink)
        traceSink->push_back(std::to_string(host::StepCount()) + " " + fields);
}

struct Played {
    std::map<long, std::string> hashes; // step -> hash line
    std::vector<std::string> trace;
    std::vector<uint8_t> stateAtEnd;
};

class SavedStateTest : public ::testing::Test {
protected:
    std::string home;
    char oldBase[sizeof(basePath)];
    char oldCwd[4096] = "";
    std::vector<host::ReplayRun> acts;
    // The run being played (the callbacks may start its record afresh).
    Played *live = nullptr;

    void SetUp() override
    {
        struct stat st;
        if (stat(kPack.c_str(), &st) != 0) {
            const char *ci = getenv("CI");
            if (ci && *ci)
                FAIL() << "the demo was not built; CI is set, so this is a failure";
            GTEST_SKIP() << "the demo was not built";
        }
        home = kt::MakeTempDir();
        kt::WriteFile(home + "/Data.bin", kt::ReadFile(kPack));
        memcpy(oldBase, basePath, sizeof(basePath));
        snprintf(basePath, sizeof(basePath), "%s/", home.c_str());
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        ASSERT_EQ(chdir(home.c_str()), 0);
        std::string error;
        ASSERT_TRUE(host::LoadReplayFile(kReplay, &acts, &error)) << error;
    }
    void TearDown() override
    {
        host::SetPresentHook(nullptr);
        host::SetLoopHook(nullptr);
        host::ClearReplay();
        host::Configure(host::Options());
        stageTraceHook = nullptr;
        traceSink = nullptr;
        SetRewindSteps(0);
        UseLooseFiles();
        memcpy(basePath, oldBase, sizeof(basePath));
        if (oldCwd[0] && chdir(oldCwd) != 0)
            ADD_FAILURE() << "cannot go back to " << oldCwd;
    }

    // One whole run of the engine in this process for `frames` steps, with
    // `between(step)` called between steps (after step `step`).
    Played Play(long frames, const std::vector<host::ReplayRun> &input, long recordFrom,
             const std::function<void(long)> &between)
    {
        Played run;
        live = &run;
        // A fresh engine object on zeroed storage: the byte comparison below
        // then sees no leftover padding of a temporary.
        memset((void *)&Engine, 0, sizeof(Engine));
        new (&Engine) KestalEngine();
        host::Reset();
        host::SetReplay(input);
        host::Options o;
        o.frames = frames;
        host::Configure(o);
        host::SetPresentHook([&](long step) {
            if (step < recordFrom)
                return;
            std::vector<uint16_t> frame;
            host::ReadPresentedFrame(SCREEN_XSIZE, frame);
            run.hashes[step] = host::HashLineText(step, host::FrameHash(frame.data(), frame.size()));
        });
        traceSink = &run.trace;
        stageTraceHook = CollectTrace;
        host::SetLoopHook([&]() {
            const long step = host::StepCount();
            if (between)
                between(step);
            if (step == frames) {
                run.stateAtEnd.resize(StateMaxSize());
                run.stateAtEnd.resize(CaptureState(run.stateAtEnd.data(), (uint32_t)run.stateAtEnd.size()));
            }
            return false;
        });
        EngineMain();
        stageTraceHook = nullptr;
        traceSink = nullptr;
        live = nullptr;
        std::vector<std::string> from;
        for (const std::string &line : run.trace)
            if (atol(line.c_str()) >= recordFrom)
                from.push_back(line);
        run.trace = from;
        return run;
    }

    static std::vector<uint8_t> Capture()
    {
        std::vector<uint8_t> s(StateMaxSize());
        s.resize(CaptureState(s.data(), (uint32_t)s.size()));
        return s;
    }
};

void ExpectSameStates(const std::vector<uint8_t> &want, const std::vector<uint8_t> &got)
{
    ASSERT_EQ(want.size(), got.size());
    std::string areas;
    const char *last = nullptr;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i])
            continue;
        const char *area = StateAreaAt((uint32_t)i);
        if (area != last)
            areas += std::string(" ") + area + "@" + std::to_string(i);
        last = area;
    }
    EXPECT_TRUE(areas.empty()) << "the states differ in:" << areas;
}

void ExpectSameRuns(const Played &want, const Played &got)
{
    ASSERT_EQ(want.hashes.size(), got.hashes.size());
    for (const auto &h : want.hashes) {
        auto it = got.hashes.find(h.first);
        ASSERT_NE(it, got.hashes.end()) << "no frame for step " << h.first;
        ASSERT_EQ(h.second, it->second) << "frame of step " << h.first;
    }
    ASSERT_EQ(want.trace.size(), got.trace.size());
    for (size_t i = 0; i < want.trace.size(); ++i) ASSERT_EQ(want.trace[i], got.trace[i]);
    ExpectSameStates(want.stateAtEnd, got.stateAtEnd);
}

// The held buttons of the acts replay, step by step, with something else in
// front: the first `steps` steps get `other`.
std::vector<host::ReplayRun> OtherFirst(const std::vector<host::ReplayRun> &acts, long steps, uint32_t other)
{
    std::vector<host::ReplayRun> runs;
    runs.push_back({ (int)steps, other });
    long skipped = 0;
    for (const host::ReplayRun &r : acts) {
        long count = r.count;
        if (skipped < steps) {
            const long take = std::min<long>(count, steps - skipped);
            skipped += take;
            count -= take;
        }
        if (count > 0)
            runs.push_back({ (int)count, r.held });
    }
    return runs;
}

// What the engine a state is put back into played before: the first
// playedSteps steps of the acts replay with these buttons held instead.
struct OtherPlay {
    const char *what;
    long playedSteps;
    uint32_t buttons;
};
const OtherPlay kOtherPlay[] = {
    { "the title screen, never reaching act 1", 60, 0 },
    { "act 1, played otherwise", 300, KEY_DLEFT | KEY_A },
    { "further than the state, holding jump", 600, KEY_DRIGHT | KEY_Y },
};

TEST_F(SavedStateTest, RestoredIntoAnEngineThatPlayedSomethingElseItGoesOnAsTheUnbrokenRun)
{
    std::vector<uint8_t> state;
    const Played unbroken = Play(kSaveStep + kOnSteps, acts, kSaveStep + 1, [&](long step) {
        if (step == kSaveStep)
            state = Capture();
    });
    ASSERT_FALSE(state.empty());
    ASSERT_EQ(unbroken.hashes.size(), (size_t)kOnSteps);

    for (const OtherPlay &c : kOtherPlay) {
        SCOPED_TRACE(c.what);
        bool restoredOnce = false;
        const Played restored = Play(kSaveStep + kOnSteps, OtherFirst(acts, c.playedSteps, c.buttons), 0, [&](long step) {
            if (step != c.playedSteps || restoredOnce)
                return;
            restoredOnce = true;
            live->hashes.clear();
            live->trace.clear();
            const char *why = RestoreState(state.data(), (uint32_t)state.size(), RESTORE_MUSIC);
            ASSERT_EQ(why, nullptr) << why;
            uint32_t held = 0, pressed = 0;
            StateButtons(state.data(), &held, &pressed);
            host::ResumeAt(kSaveStep, held, pressed);
            host::SetReplay(acts);
        });
        ASSERT_TRUE(restoredOnce);
        ExpectSameRuns(unbroken, restored);
    }
}

// ---- Every engine global -------------------------------------------------

// A global of the engine library: its mangled name, where it lies in this
// program and its size, from the symbol lists written when the test was
// linked.
struct Global {
    std::string name;
    uintptr_t address;
    size_t size;
};

std::vector<Global> EngineGlobals()
{
    std::vector<Global> out;
    std::ifstream engine(std::string(KESTAL_STATE_SYMBOLS) + ".engine.symbols");
    std::ifstream self(std::string(KESTAL_STATE_SYMBOLS) + ".symbols");
    if (!engine || !self)
        return out;
    auto parse = [](const std::string &line, unsigned long long *addr, unsigned long long *size, char *type,
                    std::string *name) {
        char n[1024];
        if (sscanf(line.c_str(), "%llx %llx %c %1023s", addr, size, type, n) != 4)
            return false;
        *name = n;
        return true;
    };
    std::map<std::string, int> writable; // engine data symbols, by name
    std::string line;
    while (std::getline(engine, line)) {
        unsigned long long a, z;
        char t;
        std::string n;
        if (parse(line, &a, &z, &t, &n) && strchr("bBdD", t) && z > 0)
            writable[n] = 1;
    }
    // Where the program was loaded: one known global's address against the
    // list's.
    long long bias = 0;
    bool biasFound = false;
    std::vector<std::pair<std::string, std::pair<unsigned long long, unsigned long long>>> found;
    while (std::getline(self, line)) {
        unsigned long long a, z;
        char t;
        std::string n;
        if (!parse(line, &a, &z, &t, &n) || !strchr("bBdD", t) || z == 0)
            continue;
        if (n == "objectEntityList") {
            bias = (long long)(uintptr_t)objectEntityList - (long long)a;
            biasFound = true;
        }
        if (writable.count(n))
            found.push_back({ n, { a, z } });
    }
    if (!biasFound)
        return out;
    for (const auto &f : found) out.push_back({ f.first, (uintptr_t)((long long)f.second.first + bias), (size_t)f.second.second });
    return out;
}

std::vector<std::vector<uint8_t>> Snapshot(const std::vector<Global> &globals)
{
    std::vector<std::vector<uint8_t>> bytes;
    for (const Global &g : globals) {
        const uint8_t *p = (const uint8_t *)g.address;
        bytes.emplace_back(p, p + g.size);
        if (g.address == (uintptr_t)&Engine) {
            // The frame buffer's address is the allocator's business.
            KestalEngine e;
            memcpy((void *)&e, p, sizeof(e));
            e.pixelBuffer = nullptr;
            memcpy(bytes.back().data(), (const void *)&e, sizeof(e));
        }
    }
    return bytes;
}

// Globals a state leaves out, each for a reason: where a symbol of the
// engine differs between the run that took a state and the engine it was put
// back into, and is not listed here, a field that changes in play is
// missing from the state's table.
const char *const kNotState[][2] = {
    // The game's data, which a state names by identity and a restore loads.
    { "graphicData", "sheets' pixels (loaded from their files; a video's come with the state)" },
    { "sfxList", "sound effects (loaded)" },
    { "sfxDecodedBytes", "what the loaded sound effects take" },
    { "musicTracks", "the music's loaded bytes (its slots' files and loop flags are in the state)" },
    { "modList", "the mods (part of the identity)" },
    // Scratch and caches made from the data.
    { "fileBuffer", "the reader's buffer" },
    { "fileName", "the reader's last file" },
    { "fileSize", "the reader's last file" },
    { "vFileSize", "the reader's last file" },
    { "readPos", "the reader's last file" },
    { "readSize", "the reader's last file" },
    { "bufferPosition", "the reader's last file" },
    { "virtualFileOffset", "the reader's last file" },
    { "cFileHandle", "the reader's last file" },
    { "isModdedFile", "the reader's last file" },
    { "readPastEnd", "the reader's last file" },
    { "_ZL16gifStringLength", "the image decoder's tables" },
    { "gifDecoder", "the image decoder's tables" },
    { "frameBuffer32", "the presented frame in 32-bit colour, made from the frame buffer" },
    { "_ZL7frame16", "the presented frame for tests, made from the frame buffer" },
    { "_ZL14shownWaterRow", "what the presented frame was made with" },
    { "_ZL12shownPalette", "what the presented frame was made with" },
    { "_ZL17shownWaterPalette", "what the presented frame was made with" },
    { "_ZL9shownFrom", "what the presented frame was made with" },
    { "_ZL9shownMade", "what the presented frame was made with" },
    { "_ZL10shownWidth", "what the presented frame was made with" },
    { "objectHitboxes", "the debug overlay's record of the last object pass" },
    { "objectHitboxCount", "the debug overlay's record of the last object pass" },
    { "_ZL10channelSfx", "sound effects playing (a restore stops them)" },
    { "sfxChannels", "sound effects playing (a restore stops them)" },
    { "_ZL9keptMusic", "the music a dev reload keeps (a restore forgets it)" },
    { "_ZL13musicLengthMs", "the loaded music's length" },
    { "extras", "the state's own staging of what it copies through accessors" },
    { "_ZN12_GLOBAL__N_110currentSubE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_110tableCountE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_111subJumpBaseE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_112touchedCountE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_115touchedOverflowE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_13opsE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_14argsE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_16blocksE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_16fixupsE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_16posMapE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_16tablesE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_17opCountE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_17touchedE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_18argCountE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_18posStampE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_18subStateE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_19walkStampE", "the fast path's translations, made from the compiled code as subroutines first run" },
    { "_ZN12_GLOBAL__N_111switchDepthE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_112subStartLineE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_112switchRangesE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_113lineStringCutE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_113seenObjectSubE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_114seenPlayerMainE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_115currentScriptIDE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_115lineOpenedBlockE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_115seenPlayerStateE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_115switchRangeNextE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_115switchReturnPosE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_115switchScanRangeE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_115switchScanStartE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_116switchRangeCountE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_116switchReturnLineE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_117switchUndoDataPosE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_117switchUndoJumpPosE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_118switchUndoStackPosE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_119switchScanBytesLeftE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_127lineConditionWithoutCompareE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_16lineNoE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_18aliasSetE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_18lineTextE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_19blockKindE", "the script compiler's working tables" },
    { "_ZN12_GLOBAL__N_19parseModeE", "the script compiler's working tables" },
    { "_ZZL14WriteTraceLinevE4line", "the text of the last trace line" },
    { "_ZN12_GLOBAL__N_112indexBucketsE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_112indexEntriesE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_110indexNamesE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_114packReadWindowE", "the pack's bytes read ahead while its index is made" },
    { "_ZN12_GLOBAL__N_111smallWindowE", "the pack's bytes read ahead while its index is made" },
};

bool NamedNotState(const std::string &name)
{
    for (const auto &row : kNotState)
        if (name == row[0])
            return true;
    return false;
}

TEST_F(SavedStateTest, EveryEngineGlobalThatPlayChangesIsInTheStateOrNamedAsNotState)
{
    const std::vector<Global> globals = EngineGlobals();
    ASSERT_GT(globals.size(), 100u) << "the symbol lists beside the test are missing or empty";
    std::vector<uint8_t> state;
    std::vector<std::vector<uint8_t>> saved;
    Play(kSaveStep, acts, kSaveStep + 1, [&](long step) {
        if (step == kSaveStep) {
            state = Capture();
            saved = Snapshot(globals);
        }
    });
    ASSERT_FALSE(state.empty());
    size_t pool = 0;
    while (pool < globals.size() && globals[pool].name != "graphicData") ++pool;
    ASSERT_LT(pool, globals.size());
    for (const OtherPlay &c : kOtherPlay) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> restored;
        Play(c.playedSteps, OtherFirst(acts, c.playedSteps, c.buttons), 0, [&](long step) {
            if (step != c.playedSteps)
                return;
            ASSERT_EQ(RestoreState(state.data(), (uint32_t)state.size(), RESTORE_MUSIC), nullptr);
            restored = Snapshot(globals);
        });
        ASSERT_EQ(restored.size(), saved.size());
        std::string missing;
        for (size_t i = 0; i < globals.size(); ++i) {
            if (saved[i] == restored[i] || NamedNotState(globals[i].name))
                continue;
            size_t at = 0;
            while (saved[i][at] == restored[i][at]) ++at;
            missing += "\n  " + globals[i].name + " (" + std::to_string(globals[i].size) +
                       " bytes, first differs at " + std::to_string(at) + ")";
        }
        EXPECT_TRUE(missing.empty())
            << "globals that differ after the restore, neither in the state nor named as data:" << missing;
        // The pool is left out above for what lies between and after the
        // sheets; every sheet's own pixels must be the saved ones.
        for (int s = 0; s < SURFACE_MAX; ++s) {
            const GFXSurface &g = gfxSurface[s];
            if (!g.fileName[0] || g.dataPosition < 0 || (long long)g.dataPosition + g.width * g.height > GFXDATA_MAX)
                continue;
            const size_t from = (size_t)g.dataPosition, to = from + (size_t)(g.width * g.height);
            EXPECT_TRUE(std::equal(saved[pool].begin() + from, saved[pool].begin() + to, restored[pool].begin() + from))
                << "pixels of sheet " << s << " (" << g.fileName << ")";
        }
    }
}

// ---- Files --------------------------------------------------------------

// The file's header fields set to something else, the header's checksum made
// right again (so only the field itself is wrong).
std::vector<uint8_t> WithHeaderField(std::vector<uint8_t> file, int at, const void *bytes, size_t n)
{
    memcpy(file.data() + at, bytes, n);
    StatePutU32(file.data() + STATEHDR_HEADER_CRC, StateCrc32(file.data(), STATEHDR_HEADER_CRC));
    return file;
}

TEST_F(SavedStateTest, AStateFileLoadedInAnotherRunGoesOnAsTheUnbrokenRun)
{
    const std::string path = home + "/at400.kstate";
    const Played unbroken = Play(kSaveStep + kOnSteps, acts, kSaveStep + 1, [&](long step) {
        if (step == kSaveStep) {
            ASSERT_EQ(SaveStateFile(path.c_str(), (uint64_t)step), nullptr);
        }
    });
    const std::vector<uint8_t> file = kt::ReadFile(path);
    ASSERT_GT(file.size(), (size_t)STATEHDR_SIZE);
    // The demo's state is small on disk: mostly empty tables.
    EXPECT_LE(file.size(), 256u * 1024u);
    bool loaded = false;
    const Played resumed = Play(kSaveStep + kOnSteps, OtherFirst(acts, 60, 0), 0, [&](long step) {
        if (step != 60 || loaded)
            return;
        loaded = true;
        live->hashes.clear();
        live->trace.clear();
        LoadedState state;
        const char *why = LoadStateFile(path.c_str(), RESTORE_MUSIC, &state);
        ASSERT_EQ(why, nullptr) << why;
        EXPECT_EQ(state.step, (uint64_t)kSaveStep);
        host::ResumeAt((long)state.step, state.held, state.pressed);
        host::SetReplay(acts);
    });
    ASSERT_TRUE(loaded);
    ExpectSameRuns(unbroken, resumed);
}

TEST_F(SavedStateTest, EveryKindOfBadFileIsRefusedWithItsReasonAndNothingApplied)
{
    const std::string good = home + "/good.kstate";
    std::vector<uint8_t> file;
    Play(kSaveStep, acts, kSaveStep + 1, [&](long step) {
        if (step != kSaveStep)
            return;
        ASSERT_EQ(SaveStateFile(good.c_str(), (uint64_t)step), nullptr);
        file = kt::ReadFile(good);
    });
    ASSERT_GT(file.size(), (size_t)STATEHDR_SIZE + 16);

    std::vector<uint8_t> flippedState = file;
    flippedState[file.size() / 2] ^= 0x40;
    std::vector<uint8_t> flippedHeader = file;
    flippedHeader[STATEHDR_STEP] ^= 1;
    std::vector<uint8_t> longer = file;
    longer.push_back(0);
    const uint8_t version[4] = { 2, 0, 0, 0 };
    uint8_t identity[kStateIdentitySize];
    memcpy(identity, file.data() + STATEHDR_IDENTITY, sizeof(identity));
    identity[3] ^= 0xFF;
    const std::vector<uint8_t> otherBuild = WithHeaderField(file, STATEHDR_IDENTITY, identity, sizeof(identity));
    char title[kStateGameTitleSize] = "Another Game";
    const std::vector<uint8_t> otherGame = WithHeaderField(otherBuild, STATEHDR_TITLE, title, sizeof(title));
    const uint8_t narrow[4] = { 0x40, 0x01, 0, 0 };
    const uint8_t layout[4] = { 1, 2, 3, 4 };

    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *reason; // a part of the one line that says why
    };
    const std::vector<Case> cases = {
        { "empty", {}, "empty" },
        { "not a state", std::vector<uint8_t>(300, 'x'), "not a saved state" },
        { "cut in the header", std::vector<uint8_t>(file.begin(), file.begin() + 20), "cut short" },
        { "cut in the state", std::vector<uint8_t>(file.begin(), file.end() - 9), "cut short" },
        { "a byte of the state changed", flippedState, "damaged" },
        { "a byte of the header changed", flippedHeader, "header's checksum" },
        { "bytes after the end", longer, "bytes after its end" },
        { "another format version", WithHeaderField(file, STATEHDR_VERSION, version, 4), "format 2" },
        { "another engine's layout", WithHeaderField(file, STATEHDR_LAYOUT, layout, 4), "another engine build" },
        { "another build of the game", otherBuild, "another build of this game" },
        { "another game", otherGame, "another game ('Another Game')" },
        { "another frame width", WithHeaderField(file, STATEHDR_FRAME_WIDTH, narrow, 4), "320 pixels wide" },
    };
    Play(kSaveStep + 1, acts, 0, [&](long step) {
        if (step != kSaveStep)
            return;
        const std::vector<uint8_t> before = Capture();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const std::string path = home + "/bad.kstate";
            kt::WriteFile(path, c.bytes);
            const char *why = LoadStateFile(path.c_str(), RESTORE_MUSIC, nullptr);
            ASSERT_NE(why, nullptr);
            EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
            EXPECT_EQ(std::string(why).find('\n'), std::string::npos);
            EXPECT_TRUE(Capture() == before) << "a refused file changed the game";
        }
        EXPECT_NE(LoadStateFile(home.c_str(), 0, nullptr), nullptr);
        EXPECT_NE(LoadStateFile((home + "/none.kstate").c_str(), 0, nullptr), nullptr);
    });
}

// ---- Rewind -----------------------------------------------------------------

TEST_F(SavedStateTest, RewindingShowsTheStepsBackwardsAndPlayGoesOnWithTheirFramesAgain)
{
    const long kBack = 57; // across two kept states and into a third stretch
    const Played unbroken = Play(kSaveStep + kOnSteps, acts, 1, nullptr);
    ASSERT_TRUE(SetRewindSteps(600));
    std::vector<std::string> shownBackwards;
    bool done = false;
    Played again = Play(kSaveStep + kOnSteps, acts, 1, [&](long step) {
        if (step != kSaveStep || done)
            return;
        done = true;
        uint32_t held = 0, pressed = 0;
        for (long k = 0; k < kBack; ++k) {
            ASSERT_TRUE(RewindOneStep(&held, &pressed));
            std::vector<uint16_t> frame;
            host::ReadPresentedFrame(SCREEN_XSIZE, frame);
            shownBackwards.push_back(host::HashLineText(step - 1 - k, host::FrameHash(frame.data(), frame.size())));
        }
        EndRewind();
        host::ResumeAt(kSaveStep - kBack, held, pressed);
    });
    ASSERT_TRUE(done);
    // The pictures shown going back are those of steps N-1, N-2, ... N-K.
    ASSERT_EQ(shownBackwards.size(), (size_t)kBack);
    for (long k = 0; k < kBack; ++k) EXPECT_EQ(shownBackwards[k], unbroken.hashes.at(kSaveStep - 1 - k));
    // Play then went on from step N-K+1 with the very frames of the
    // unbroken run, to its end.
    for (long s = kSaveStep - kBack + 1; s <= kSaveStep + kOnSteps; ++s)
        ASSERT_EQ(again.hashes.at(s), unbroken.hashes.at(s)) << "step " << s;
    ExpectSameStates(unbroken.stateAtEnd, again.stateAtEnd);
}

TEST_F(SavedStateTest, RewindReachesItsLengthAndNoFurther)
{
    ASSERT_TRUE(SetRewindSteps(100));
    int available = -1, went = 0;
    Play(kSaveStep, acts, 1, [&](long step) {
        if (step != kSaveStep)
            return;
        available = RewindAvailable();
        uint32_t held, pressed;
        while (RewindOneStep(&held, &pressed)) ++went;
        EndRewind();
    });
    EXPECT_EQ(available, 100);
    EXPECT_EQ(went, 100);
    ASSERT_TRUE(SetRewindSteps(0));
    EXPECT_EQ(RewindAvailable(), 0);
}

} // namespace
