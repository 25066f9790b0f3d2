// Saved states on the demo: a state taken in act 1 and put back into an
// engine that played something else goes on with the very frames, trace
// lines and values of the run that took it; every engine global that play
// changes is either in the state or named here as data the state names,
// and comes back from a restore over poisoned values; damaged and foreign
// files are refused whole; the quick slot writes only into the home's
// states/ folder; the rewind gives back the frames of the steps it goes
// back over.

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
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "formats/SavedStateFile.hpp"
#include "game/MainLoop.hpp"
#include "game/Rewind.hpp"
#include "game/SavedState.hpp"
#include "game/StateFile.hpp"
#include "gfx/SpriteSheets.hpp"
#include "host/common/Replay.hpp"
#include "host/common/SavedStates.hpp"
#include "host/common/Screen.hpp"
#include "host/desktop/Host.hpp"
#include "objects/Animation.hpp"
#include "script/Script.hpp"
#include "stage/StageLoop.hpp"
#include "support/TestSupport.hpp"
#include "world/Entities.hpp"
#include "world/StageLayers.hpp"

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kPack = std::string(KESTAL_BINARY_DIR) + "/demo/Data.bin";
const std::string kReplay = kSource + "/demo/replays/acts.txt";

// Act 1 starts near step 80 of the replay; the state is taken well inside it.
const long kSaveStep = 400;
// The unbroken run records from step 401 and ends at step 640, so this is also the number of
// frames compared: 640 - 400 = 240. A restore must be reached before step 640, or nothing is left
// to play after it.
const long kOnSteps = 240;

// Where CollectTrace puts its lines; null drops them. The hook is a free function with no
// captures, so the run being played is reached through this pointer. Play sets it to its own local
// record and clears it before that record goes out of scope.
std::vector<std::string> *traceSink = nullptr;
// Puts the step number in front of the engine's line. Play reads that number back with atol to
// drop early lines, and in a comparison it makes a line that comes one step late count as
// different.
void CollectTrace(const char *fields)
{
    if (traceSink)
        traceSink->push_back(std::to_string(host::StepCount()) + " " + fields);
}

// What one run leaves behind for comparison. Two runs count as the same when the frame hashes, the
// trace lines and the bytes of the final state all agree; ExpectSameRuns checks them in that
// order.
struct Played {
    // Keyed by step, so a step presented a second time after a jump back replaces its first hash.
    // The rewind test depends on this: the steps after the rewind are judged by their second
    // showing.
    std::map<long, std::string> hashes; // step -> hash line
    std::vector<std::string> trace;
    // Filled at the step equal to the run's length. It stays empty if the run ends before that
    // step.
    std::vector<uint8_t> stateAtEnd;
};

// Gives each test a temporary home holding a copy of the demo's pack, makes it both the engine's
// base path and the working folder, and undoes the process-wide settings afterwards. Tests play
// the engine through Play and do their work in its callback, between steps.
class SavedStateTest : public ::testing::Test {
protected:
    std::string home;
    char oldBase[sizeof(basePath)];
    // Empty until getcwd fills it, which is how TearDown knows whether there is a folder to go
    // back to.
    char oldCwd[4096] = "";
    std::vector<host::ReplayRun> acts;
    // The run being played (the callbacks may start its record afresh).
    Played *live = nullptr;

    void SetUp() override
    {
        struct stat st;
        if (stat(kPack.c_str(), &st) != 0) {
            // On a developer's machine a missing demo skips the tests. Under CI the same thing is
            // a failure, since a skipped suite would look like a pass while checking nothing.
            const char *ci = getenv("CI");
            if (ci && *ci)
                FAIL() << "the demo was not built; CI is set, so this is a failure";
            GTEST_SKIP() << "the demo was not built";
        }
        home = kt::MakeTempDir();
        // The tests write states, links and damaged files under the home, so they work on a copy
        // and leave the build folder as it was.
        kt::WriteFile(home + "/Data.bin", kt::ReadFile(kPack));
        memcpy(oldBase, basePath, sizeof(basePath));
        // The trailing slash belongs to the value: file names are joined straight onto it.
        snprintf(basePath, sizeof(basePath), "%s/", home.c_str());
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        ASSERT_EQ(chdir(home.c_str()), 0);
        std::string error;
        ASSERT_TRUE(host::LoadReplayFile(kReplay, &acts, &error)) << error;
    }
    void TearDown() override
    {
        // Play leaves the present and loop hooks installed when it returns, and their lambdas
        // refer to its finished locals. They are taken out first, before anything else could call
        // them.
        host::SetPresentHook(nullptr);
        host::SetLoopHook(nullptr);
        host::ClearReplay();
        host::Configure(host::Options());
        stageTraceHook = nullptr;
        traceSink = nullptr;
        // The rewind's length is a process-wide setting that one test turns on, so it is put back
        // to zero for the tests that follow.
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
        // Lets the test's callback reach the record while the run is still going, since the caller
        // gets it only when Play returns. The tests that restore a state use it to throw away what
        // was recorded before the restore.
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
        // Frames before recordFrom are not hashed. With 0 every presented frame is kept; with
        // kSaveStep + 1 in a run of 640 steps, those of steps 401 to 640 are.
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
            // The step is read before the callback runs. A callback that restores a state and
            // moves the counter does not change which step this call is for, so the check for the
            // last step below still means the step that was just played.
            const long step = host::StepCount();
            if (between)
                between(step);
            if (step == frames) {
                // CaptureState needs room for the largest state and returns how many bytes it
                // wrote, so the buffer is first made as large as it can get and then cut to the
                // real length.
                run.stateAtEnd.resize(StateMaxSize());
                run.stateAtEnd.resize(CaptureState(run.stateAtEnd.data(), (uint32_t)run.stateAtEnd.size()));
            }
            return false;
        });
        // Does not return until the run is over; the hooks set above do their work inside this
        // call. The trace hook and its sink are cleared directly afterwards because they point
        // into this function's record.
        EngineMain();
        stageTraceHook = nullptr;
        traceSink = nullptr;
        live = nullptr;
        // The trace is gathered from the first step and filtered here: atol reads the number at
        // the front of a line, so "399 ..." is dropped and "401 ..." kept when recordFrom is 401.
        // A run recorded from 0 keeps all its lines, less those its callback cleared.
        std::vector<std::string> from;
        for (const std::string &line : run.trace)
            if (atol(line.c_str()) >= recordFrom)
                from.push_back(line);
        run.trace = from;
        return run;
    }

    // Takes the state of the engine as it stands. The tests call it from Play's callback, between
    // two steps, so that it sees a finished step and not one half done.
    static std::vector<uint8_t> Capture()
    {
        std::vector<uint8_t> s(StateMaxSize());
        s.resize(CaptureState(s.data(), (uint32_t)s.size()));
        return s;
    }
};

// Names the areas that differ rather than dumping bytes. The sizes must agree first, as the loop
// reads both states at the same offset.
void ExpectSameStates(const std::vector<uint8_t> &want, const std::vector<uint8_t> &got)
{
    ASSERT_EQ(want.size(), got.size());
    std::string areas;
    const char *last = nullptr;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] == got[i])
            continue;
        // An area is reported at the first byte of each stretch that differs, not once a byte.
        // Differences at 10 and 11 in area A and at 50 in area B read " A@10 B@50". The comparison
        // is of pointers, so it relies on StateAreaAt giving the same pointer for bytes of the
        // same area.
        const char *area = StateAreaAt((uint32_t)i);
        if (area != last)
            areas += std::string(" ") + area + "@" + std::to_string(i);
        last = area;
    }
    EXPECT_TRUE(areas.empty()) << "the states differ in:" << areas;
}

// Stops at the first difference. The map is ordered by step, so a failing frame is the earliest
// one that differs, which is the place to start looking; later frames would mostly differ as a
// consequence. An ASSERT here leaves this helper, not the test that called it.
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
    // The replaced steps are cut from the front of the acts replay, so what follows keeps its step
    // numbers. With acts of 100 steps A and 400 steps B and steps = 300, the first run loses all
    // 100 and is dropped, the second loses 200, and the result is 300 of the other buttons and
    // then 200 of B.
    std::vector<host::ReplayRun> runs;
    runs.push_back({ (int)steps, other });
    long skipped = 0;
    for (const host::ReplayRun &r : acts) {
        long count = r.count;
        if (skipped < steps) {
            // Takes no more than this run holds and no more than is still to be skipped, so a run
            // that straddles the boundary is split and the later ones pass through whole.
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
    // Also the step at which the state is put back, so it must be below kSaveStep + kOnSteps for
    // the runs that play on after the restore.
    long playedSteps;
    uint32_t buttons;
};
// The three lie on different sides of the saved step 400: before act 1 has begun, inside the act
// but short of the state, and beyond it. In the last one the restore has to take the game and the
// step counter backwards, from 600 to 400.
const OtherPlay kOtherPlay[] = {
    { "the title screen, never reaching act 1", 60, 0 },
    { "act 1, played otherwise", 300, KEY_DLEFT | KEY_A },
    { "further than the state, holding jump", 600, KEY_DRIGHT | KEY_Y },
};

// Plays the acts once without a break and keeps the state of step 400 in memory. Each other play
// is then run up to its own step, given that state, and must match the unbroken run from step 401
// to 640 in frames, trace and final state.
TEST_F(SavedStateTest, RestoredIntoAnEngineThatPlayedSomethingElseItGoesOnAsTheUnbrokenRun)
{
    std::vector<uint8_t> state;
    const Played unbroken = Play(kSaveStep + kOnSteps, acts, kSaveStep + 1, [&](long step) {
        if (step == kSaveStep)
            state = Capture();
    });
    ASSERT_FALSE(state.empty());
    // Makes sure there is something to compare: two empty records would agree as well.
    ASSERT_EQ(unbroken.hashes.size(), (size_t)kOnSteps);

    for (const OtherPlay &c : kOtherPlay) {
        SCOPED_TRACE(c.what);
        // The counter goes back to 400 after the restore, so a play that restored at step 600
        // passes 600 a second time on its way to 640. Without this flag it would restore again
        // there, and go round without end.
        bool restoredOnce = false;
        const Played restored = Play(kSaveStep + kOnSteps, OtherFirst(acts, c.playedSteps, c.buttons), 0, [&](long step) {
            if (step != c.playedSteps || restoredOnce)
                return;
            restoredOnce = true;
            // What the other play recorded has to go at this moment, and a recordFrom could not do
            // it: the play of 600 steps has frames numbered 401 to 600 of its own, under the same
            // numbers as the ones wanted.
            live->hashes.clear();
            live->trace.clear();
            // Null means the state was applied; otherwise the text is the reason for the refusal.
            const char *why = RestoreState(state.data(), (uint32_t)state.size(), RESTORE_MUSIC);
            ASSERT_EQ(why, nullptr) << why;
            // The buttons of the saved step come out of the state itself and are handed to the
            // host with the step number, so step 401 follows on from the input of step 400 and not
            // from what the other play was holding.
            uint32_t held = 0, pressed = 0;
            StateButtons(state.data(), &held, &pressed);
            host::ResumeAt(kSaveStep, held, pressed);
            // From here on the real acts input is read. The run was started on the altered replay,
            // whose first steps hold other buttons.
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

// Takes the writable symbols of the engine library's list and looks them up by name in the list of
// this program, which has the addresses. The result is empty when a list cannot be opened or the
// load offset is not found; the test that uses it insists on more than 100 entries, so that cannot
// pass unnoticed.
std::vector<Global> EngineGlobals()
{
    std::vector<Global> out;
    std::ifstream engine(std::string(KESTAL_STATE_SYMBOLS) + ".engine.symbols");
    std::ifstream self(std::string(KESTAL_STATE_SYMBOLS) + ".symbols");
    if (!engine || !self)
        return out;
    // A line holds address, size, type letter and name, the two numbers in hexadecimal: "4010 8 B
    // name" is 8 bytes at 0x4010. Lines without all four fields, such as symbols that have no
    // size, give false and are passed over.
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
        // These type letters are initialised data (d, D) and zeroed data (b, B), lower case for
        // symbols local to one source file. Code and read-only symbols have other letters and
        // cannot change in play.
        if (parse(line, &a, &z, &t, &n) && strchr("bBdD", t) && z > 0)
            writable[n] = 1;
    }
    // Where the program was loaded: one known global's address against the
    // list's.
    long long bias = 0;
    // Kept apart from the offset because an offset of 0 is a good value: it is what a program
    // loaded at its linked addresses has.
    bool biasFound = false;
    std::vector<std::pair<std::string, std::pair<unsigned long long, unsigned long long>>> found;
    while (std::getline(self, line)) {
        unsigned long long a, z;
        char t;
        std::string n;
        if (!parse(line, &a, &z, &t, &n) || !strchr("bBdD", t) || z == 0)
            continue;
        if (n == "objectEntityList") {
            // The whole program is moved by one offset, so one symbol is enough to find it. If the
            // list has objectEntityList at 0xc010 and it really lies at 0x555555560010, the offset
            // is 0x555555554000, and the same is added to every other address.
            bias = (long long)(uintptr_t)objectEntityList - (long long)a;
            biasFound = true;
        }
        // Matching is by name alone, so two file-local variables that share a name are both taken,
        // each with its own address and size.
        if (writable.count(n))
            found.push_back({ n, { a, z } });
    }
    if (!biasFound)
        return out;
    // The offset is added after the whole list has been read, because objectEntityList may come
    // after symbols that need it.
    for (const auto &f : found) out.push_back({ f.first, (uintptr_t)((long long)f.second.first + bias), (size_t)f.second.second });
    return out;
}

// One byte vector for each global, in the order of the list, so that saved[i], restored[i] and
// globals[i] speak of the same variable. Code that filters globals must keep these indices.
std::vector<std::vector<uint8_t>> Snapshot(const std::vector<Global> &globals)
{
    std::vector<std::vector<uint8_t>> bytes;
    for (const Global &g : globals) {
        const uint8_t *p = (const uint8_t *)g.address;
        bytes.emplace_back(p, p + g.size);
        if (g.address == (uintptr_t)&Engine) {
            // The frame buffer's address is the allocator's business.
            KestalEngine e;
            // Done on a copy, so the running engine keeps its frame buffer. Copying all the bytes
            // over, padding included, and back again leaves the pointer as the one thing changed
            // in the snapshot. The pixels themselves are compared separately.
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
    { "_ZL15gifStringLength", "the image decoder's tables" },
    { "_ZL9gifString", "the image decoder's tables" },
    { "gifDecoder", "the image decoder's tables" },
    { "frameBuffer32", "the presented frame in 32-bit colour, made from the frame buffer" },
    { "_ZL7frame16", "the presented frame for tests, made from the frame buffer" },
    { "_ZL13shownWaterRow", "what the presented frame was made with" },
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
    { "_ZL11modsLeadOut", "whether the home folder's mods lead out of it (found with the mods, part of the identity)" },
    { "_ZZL17ReadWholeOpenFileRK8FileInfoPiPPKcE8tooLarge", "the text of the last sound file refused as too large" },
    { "_ZN12_GLOBAL__N_112indexBucketsE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_112indexEntriesE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_110indexNamesE", "the data pack's index, made when the pack opens" },
    { "_ZL9pairTable", "the frame copy's colour pairs, made from the palette as frames are presented" },
    { "_ZL11pairPalette", "the frame copy's colour pairs, made from the palette as frames are presented" },
    { "_ZL8pairMade", "the frame copy's colour pairs, made from the palette as frames are presented" },
    { "_ZN12_GLOBAL__N_114packReadWindowE", "the pack's bytes read ahead while its index is made" },
    { "_ZN12_GLOBAL__N_111smallWindowE", "the pack's bytes read ahead while its index is made" },
};

// Whole names only, as the linker has them, unlike NameMatches below, which knows the '*'.
bool NamedNotState(const std::string &name)
{
    for (const auto &row : kNotState)
        if (name == row[0])
            return true;
    return false;
}

// ---- Poisoned before the restore -------------------------------------------

// A value that two runs hold alike slips through the comparison above even
// when the state leaves it out. So every engine global is filled with a
// pattern before a second restore, and must come out of it as the saved run
// had it: one the restore does not write stays poisoned. Left unpoisoned are
// the state's own exclusions above and these, which the engine keeps over a
// restore on purpose: the game's data the state names (loaded, compared by
// name, never copied), its configuration and settings, and the engine's
// machinery. The restore compares the names of what is loaded, so those
// stay as they are and nothing is loaded again.
const char *const kKeptOverRestore[][2] = {
    { "OBJECT_BORDER_X2", "the frame's width and what follows from it (a setting)" },
    { "SCREEN_CENTERX", "the frame's width and what follows from it (a setting)" },
    { "SCREEN_SCROLL_LEFT", "the frame's width and what follows from it (a setting)" },
    { "SCREEN_SCROLL_RIGHT", "the frame's width and what follows from it (a setting)" },
    { "SCREEN_XSIZE", "the frame's width (a setting)" },
    { "_ZL10bypassMods", "the mods (part of the identity)" },
    { "_ZL11modRequests", "the mods (part of the identity)" },
    { "_ZL12modFileCount", "the mods (part of the identity)" },
    { "_ZL14modSavedActive", "the mods (part of the identity)" },
    { "_ZL15modRequestCount", "the mods (part of the identity)" },
    { "_ZL15modsFolderFound", "the mods (part of the identity)" },
    { "_ZL8modsRoot", "the mods (part of the identity)" },
    { "modCount", "the mods (part of the identity)" },
    { "_ZL11emptyHitbox", "the hitbox of no frame, all zeros" },
    { "_ZL12budgetLogged", "what the log has said once" },
    { "_ZL13refusedLogged", "what the log has said once" },
    { "_ZN12_GLOBAL__N_111errorLoggedE", "what the log has said once" },
    { "_ZL7logFile", "the log" },
    { "_ZL7logPath", "the log" },
    { "engineDebugMode", "the log's setting" },
    { "forceDebugLog", "the log's switch for this run" },
    { "errorPrefix", "the host's name for its messages" },
    { "_ZL12replayedHeld", "the buttons of steps the rewind runs again" },
    { "_ZL15buttonsReplayed", "the buttons of steps the rewind runs again" },
    { "_ZL15replayedPressed", "the buttons of steps the rewind runs again" },
    { "_ZL14pendingStrings", "the image decoder's tables" },
    { "_ZN12_GLOBAL__N_111oggCrcReadyE", "the sound decoder's table" },
    { "_ZN12_GLOBAL__N_111oggCrcTableE", "the sound decoder's table" },
    { "_ZN12_GLOBAL__N_110indexReadyE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_113indexDirCountE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_113indexPackSizeE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_115indexBucketMaskE", "the data pack's index, made when the pack opens" },
    { "_ZN12_GLOBAL__N_19indexDirsE", "the data pack's index, made when the pack opens" },
    { "packLookupWalks", "the data pack's lookups" },
    { "_ZN12_GLOBAL__N_111keptGlobalsE", "what a dev reload keeps over a stage load" },
    { "_ZN12_GLOBAL__N_111rewindStepsE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_14keysE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_13posE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_16inputsE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_16keyCapE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_17keyHeadE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_18keyCountE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_15cacheE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_18cacheKeyE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_18cacheTopE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_15shownE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_16newestE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_18inputCapE", "the rewind's ring" },
    { "_ZN12_GLOBAL__N_112hostRowCountE", "the settings' table" },
    { "_ZN12_GLOBAL__N_18hostRowsE", "the settings' table" },
    { "_ZN12_GLOBAL__N_1L15kEngineSettingsE", "the settings' table" },
    { "bgmVolume", "a setting" },
    { "sfxVolume", "a setting" },
    { "audioEnabled", "whether the mixer opened" },
    { "_ZN12_GLOBAL__N_113scratchEntityE", "what an out-of-range entity's writes land in, wiped before use" },
    { "scriptBudgetLeft", "the script call's budget, set as each call begins" },
    { "scriptBudgetExhausted", "the script call's budget, set as each call begins" },
    { "scriptCallBudget", "the script calls' budget (a limit)" },
    { "scriptDiagnostic", "the compiler's diagnostics" },
    { "scriptLineCompiled", "the compiler's diagnostics" },
    { "scriptLinesRead", "the compiler's diagnostics" },
    { "scriptStringAsNumber", "the compiler's diagnostics" },
    { "_ZZ11IniReadLinePKcPcS1_E8patterns", "a reader's scratch" },
    { "_ZZ12GameIdentityPhE5bytes", "a reader's scratch" },
    { "_ZZN12_GLOBAL__N_111AddHostFileERNS_6DigestEPKcE5chunk", "a reader's scratch" },
    // Its parameters' mangling names size_t, which differs on a 32-bit CPU.
    { "_ZZ14LoadStateBytesPKh*P11LoadedStateE3why", "the text of the last refusal" },
    { "_ZZN12_GLOBAL__N_17ForeignERK11StateHeaderS2_E3why", "the text of the last refusal" },
    { "_ZZL9LaneMasksvE4made", "the renderer's constant table" },
    { "_ZZL9LaneMasksvE5masks", "the renderer's constant table" },
    { "cosVal256", "the trigonometry tables, made at start" },
    { "cosVal512", "the trigonometry tables, made at start" },
    { "sinVal256", "the trigonometry tables, made at start" },
    { "sinVal512", "the trigonometry tables, made at start" },
    { "basePath", "the home folder" },
    { "binFileName", "the reader's mode" },
    { "forceFolder", "the reader's mode" },
    { "usingBinFile", "the reader's mode" },
    { "usingDataFileStore", "the reader's mode" },
    { "stageTraceHook", "the host's hook" },
    { "gameConfigEndedEarly", "the game configuration" },
    { "globalVariableNames", "the game configuration" },
    { "globalVariablesCount", "the game configuration" },
    { "globalSFXCount", "the game configuration" },
    { "stageList", "the game configuration" },
    { "stageListCount", "the game configuration" },
    { "stageListNames", "the game configuration" },
    { "aliasCount", "the compiled scripts' aliases" },
    { "aliases", "the compiled scripts' aliases" },
    { "scriptData", "the compiled scripts" },
    { "scriptDataOffset", "the compiled scripts" },
    { "scriptDataPos", "the compiled scripts" },
    { "jumpTableData", "the compiled scripts" },
    { "jumpTableDataOffset", "the compiled scripts" },
    { "jumpTableDataPos", "the compiled scripts" },
    { "jumpTablePos", "the compiled scripts" },
    { "playerScriptList", "the players' compiled scripts, named by the state" },
    { "playerCharacter", "the players' characters, which the restore compares" },
    { "animFrames", "the players' animations (loaded)" },
    { "hitboxList", "the players' animations (loaded)" },
    { "currentStageFolder", "which stage is loaded, which the restore compares" },
    { "loadedStageList", "which stage is loaded, which the restore compares" },
    { "loadedStagePosition", "which stage is loaded, which the restore compares" },
    { "stageSFXCount", "the stage's sound effects (loaded)" },
    { "tiles128x128", "the stage's chunks (loaded)" },
    { "collisionMasks", "the stage's collision masks (loaded)" },
    { "tilesetGFXData", "the stage's tiles (loaded)" },
    { "bgDeformationData0", "the stage's deformation tables (loaded)" },
    { "bgDeformationData1", "the stage's deformation tables (loaded)" },
    { "bgDeformationData2", "the stage's deformation tables (loaded)" },
    { "bgDeformationData3", "the stage's deformation tables (loaded)" },
    { "_ZL12tileRowClass", "the stage's tiles sorted by row, made when they load" },
    { "objectTypeLabels", "the stage's object types' names (loaded)" },
    { "_ZN12_GLOBAL__N_110aliasTableE", "the compiler's name buckets, made from the language and the game's names" },
    { "_ZN12_GLOBAL__N_111globalTableE", "the compiler's name buckets, made from the language and the game's names" },
    { "_ZN12_GLOBAL__N_113functionTableE", "the compiler's name buckets, made from the language and the game's names" },
    { "_ZN12_GLOBAL__N_113variableTableE", "the compiler's name buckets, made from the language and the game's names" },
    { "_ZN12_GLOBAL__N_113compareTokensE", "the compiler's name buckets, made from the language and the game's names" },
    { "_ZN12_GLOBAL__N_116arithmeticTokensE", "the compiler's name buckets, made from the language and the game's names" },
    { "_ZN12_GLOBAL__N_115languageIndexedE", "the compiler's name buckets, made from the language and the game's names" },
    { "_ZN12_GLOBAL__N_112inUnknownSubE", "the compiler's working state" },
    { "_ZZL8HasSse41vE3has", "what the processor offers, asked once" },
    { "_ZGVZL8HasSse41vE3has", "what the processor offers, asked once" },
    { "drawWordsOnly", "a switch of the renderer's paths, for tests" },
    { "screenCopyVectors", "a switch of the renderer's paths, for tests" },
    { "spritesAlwaysRotate", "a switch of the renderer's paths, for tests" },
};

// Globals that are data and play state at once: only their play fields are
// poisoned (the test's own list, from the structures). The rest of each is
// the stage's layout, the compiled code, the engine's settings or the loaded
// music, kept as above.
struct PlayField {
    // The name of the whole global as the symbol list has it. KeptOverRestore uses it to leave the
    // global out of the poisoning as a whole, and PoisonedRestore to find its snapshot.
    const char *global;
    const char *what;
    void *first;
    // Element k lies at first + k * stride and is size bytes long. A single field has count 1, for
    // which the stride plays no part and is given as 0.
    size_t size, count, stride;
};

std::vector<PlayField> PlayFields()
{
    // The text in the second place is for messages, with one exception: PoisonedRestore looks for
    // "objectScriptList[].frameStartPtr" by this very text to treat it as a pointer, so the two
    // must be changed together.
    std::vector<PlayField> f = {
        { "Engine", "Engine.gameMode", &Engine.gameMode, sizeof(Engine.gameMode), 1, 0 },
        { "Engine", "Engine.frameCount", &Engine.frameCount, sizeof(Engine.frameCount), 1, 0 },
        { "stageLayouts", "stageLayouts[].scrollPos", &stageLayouts[0].scrollPos, sizeof(int), LAYER_COUNT,
          sizeof(TileLayer) },
        { "objectScriptList", "objectScriptList[].frameCount", &objectScriptList[0].frameCount, 1,
          OBJECTSCRIPT_COUNT, sizeof(ObjectScript) },
        { "objectScriptList", "objectScriptList[].spriteSheetID", &objectScriptList[0].spriteSheetID, 1,
          OBJECTSCRIPT_COUNT, sizeof(ObjectScript) },
        { "objectScriptList", "objectScriptList[].frameStartPtr", &objectScriptList[0].frameStartPtr,
          sizeof(SpriteFrame *), OBJECTSCRIPT_COUNT, sizeof(ObjectScript) },
        { "musicTracks", "musicTracks[].fileName", &musicTracks[0].fileName, sizeof(musicTracks[0].fileName),
          TRACK_COUNT, sizeof(TrackInfo) },
        { "musicTracks", "musicTracks[].trackLoop", &musicTracks[0].trackLoop, 1, TRACK_COUNT, sizeof(TrackInfo) },
    };
    // Line scroll: the positions move every frame; of the deformation flags
    // the renderer sets the vertical one's first (the rest is the stage's).
    f.push_back({ "hParallax", "hParallax.scrollPos", hParallax.scrollPos, sizeof(hParallax.scrollPos), 1, 0 });
    f.push_back({ "hParallax", "hParallax.linePos", hParallax.linePos, sizeof(hParallax.linePos), 1, 0 });
    f.push_back({ "vParallax", "vParallax.scrollPos", vParallax.scrollPos, sizeof(vParallax.scrollPos), 1, 0 });
    f.push_back({ "vParallax", "vParallax.linePos", vParallax.linePos, sizeof(vParallax.linePos), 1, 0 });
    // One byte of the array, its first element. The others are not written by a restore, and would
    // stay poisoned if the whole array were filled.
    f.push_back({ "vParallax", "vParallax.deform[0]", vParallax.deform, 1, 1, 0 });
    return f;
}

// A name of the list, or one that matches it up to its '*' and from there
// on to the end.
bool NameMatches(const std::string &name, const std::string &listed)
{
    // The mangled letter for size_t is m on a 64-bit system and j on many 32-bit ones, so
    // "_ZZ14LoadStateBytesPKh*P11LoadedStateE3why" stands for both.
    const size_t star = listed.find('*');
    if (star == std::string::npos)
        return name == listed;
    const std::string tail = listed.substr(star + 1);
    // The length check keeps head and tail from sharing characters: "ab*bc" needs at least four,
    // so "abc" does not match although it begins with "ab" and ends with "bc". It also keeps the
    // subtraction for the tail's place from going below zero.
    return name.size() >= listed.size() - 1 && name.compare(0, star, listed, 0, star) == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// True for names a restore is not expected to write as a whole: the list above, the globals of
// which just some fields are play, and all that a state leaves out. A name wrongly added here goes
// unchecked by the poisoning, so a new entry needs a real reason.
bool KeptOverRestore(const std::string &name)
{
    for (const auto &row : kKeptOverRestore)
        if (NameMatches(name, row[0]))
            return true;
    // A global with play fields is not filled as a whole, since that would wreck the data beside
    // them; its fields are poisoned one by one in PoisonedRestore.
    for (const PlayField &f : PlayFields())
        if (name == f.global)
            return true;
    return NamedNotState(name);
}

// Whether [address, address + size) lies in memory the program may write:
// a table of constants that needs relocating is a data symbol too, but is
// made read-only once the program is loaded. A large global may span two
// mappings (the zeroed data runs on past the file's pages).
bool WritableMemory(uintptr_t address, size_t size)
{
    // Linux lists the process's mappings here, a line each, beginning "from-to perms". If the file
    // cannot be read, no mapping is known and the answer for any global is no.
    std::ifstream maps("/proc/self/maps");
    std::vector<std::pair<unsigned long long, unsigned long long>> writable;
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long from = 0, to = 0;
        char perms[5] = {};
        // The permissions read like "rw-p", so the second letter tells whether the mapping can be
        // written.
        if (sscanf(line.c_str(), "%llx-%llx %4s", &from, &to, perms) == 3 && perms[1] == 'w')
            writable.push_back({ from, to });
    }
    std::sort(writable.begin(), writable.end());
    // Walks along the sorted mappings as far as they join up. For 0x1f00 to 0x2100 with writable
    // mappings 0x1000-0x2000 and 0x2000-0x3000, the position goes to 0x2000, then to 0x3000, which
    // is past the end: true. With a gap between them it stops at 0x2000: false.
    unsigned long long at = address;
    const unsigned long long end = (unsigned long long)address + size;
    for (const auto &m : writable)
        if (m.first <= at && at < m.second)
            at = m.second;
    return at >= end;
}

// The pattern, by size: one byte may be a bool, which holds 0 or 1 only.
void Poison(void *at, size_t size)
{
    memset(at, size == 1 ? 0x01 : 0xA5, size);
}

// Fills every global (and play field, and the frame) the restore must write,
// restores, and says which came out other than the saved run had them; then
// puts every poisoned byte back as it was before, whatever the outcome.
std::string PoisonedRestore(const std::vector<Global> &globals, const std::vector<std::vector<uint8_t>> &saved,
                            const std::vector<uint8_t> &savedFrame, const std::vector<uint8_t> &state)
{
    struct Undo {
        // Bytes as they were just before they were poisoned, and the place they go back to.
        uint8_t *at;
        std::vector<uint8_t> bytes;
    };
    std::vector<Undo> undo;
    auto poison = [&](void *at, size_t size) {
        // The old bytes are copied first, then overwritten. Every poisoning in this function goes
        // through here, so the undo list at the end is complete.
        undo.push_back({ (uint8_t *)at, std::vector<uint8_t>((uint8_t *)at, (uint8_t *)at + size) });
        Poison(at, size);
    };
    std::vector<size_t> poisoned;
    for (size_t i = 0; i < globals.size(); ++i) {
        // The sanitizers' own symbols are none of the engine's.
        if (KeptOverRestore(globals[i].name) || globals[i].name.rfind("__", 0) == 0 ||
            !WritableMemory(globals[i].address, globals[i].size))
            continue;
        // Indices rather than copies, as they serve for both the global and its saved bytes when
        // the results are checked.
        poisoned.push_back(i);
        poison((void *)globals[i].address, globals[i].size);
    }
    const std::vector<PlayField> fields = PlayFields();
    for (const PlayField &f : fields)
        for (size_t k = 0; k < f.count; ++k) poison((uint8_t *)f.first + k * f.stride, f.size);
    const size_t frameBytes = (size_t)SCREEN_XSIZE * SCREEN_YSIZE;
    // The pointer in Engine is still good here: Engine is among the globals with play fields, so
    // only its gameMode and frameCount were filled and not the address of this buffer.
    poison(Engine.pixelBuffer, frameBytes);

    // Findings are gathered as text and not asserted on the spot, because leaving early would let
    // the engine run on with poisoned memory. Empty means that all came back.
    std::string wrong;
    // A refusal does not end the function. The checks still run, and list whatever stayed
    // poisoned, and the undo below is still reached.
    const char *why = RestoreState(state.data(), (uint32_t)state.size(), RESTORE_MUSIC);
    if (why)
        wrong += std::string("\n  the restore refused: ") + why;
    for (size_t i : poisoned) {
        const uint8_t *now = (const uint8_t *)globals[i].address;
        if (!std::equal(saved[i].begin(), saved[i].end(), now))
            wrong += "\n  " + globals[i].name;
    }
    // Points into the saved snapshots, or is null when the symbol list has no such global. The
    // caller gets the index back by subtracting the start of the list, and with it the global's
    // address.
    auto savedOf = [&](const char *global) -> const std::vector<uint8_t> * {
        for (size_t i = 0; i < globals.size(); ++i)
            if (globals[i].name == global)
                return &saved[i];
        return nullptr;
    };
    for (const PlayField &f : fields) {
        const std::vector<uint8_t> *whole = savedOf(f.global);
        if (!whole)
            continue;
        const uintptr_t base = globals[(size_t)(whole - saved.data())].address;
        for (size_t k = 0; k < f.count; ++k) {
            const uint8_t *now = (const uint8_t *)f.first + k * f.stride;
            // The field's distance from the start of its global, which is the same in the snapshot
            // as in memory. This is how element k of an array of structures finds its saved bytes.
            const size_t at = (size_t)((uintptr_t)now - base);
            // A pointer into the scripts' frames is the same offset in either run.
            if (strcmp(f.what, "objectScriptList[].frameStartPtr") == 0)
                continue;
            if (!std::equal(now, now + f.size, whole->begin() + (long)at)) {
                // One element is enough to name the field; the break keeps a field left out of the
                // state from filling the message with every element of its array.
                wrong += std::string("\n  ") + f.what + " [" + std::to_string(k) + "]";
                break;
            }
        }
    }
    // The pointers left out above are checked by range instead: each must lie within scriptFrames
    // or just at its end, where a script with no frames of its own may point. The poison pattern
    // is far outside, so a pointer the restore did not write shows up here.
    for (const ObjectScript &s : objectScriptList)
        if ((const uint8_t *)s.frameStartPtr < (const uint8_t *)scriptFrames ||
            (const uint8_t *)s.frameStartPtr > (const uint8_t *)(scriptFrames + SPRITEFRAME_COUNT)) {
            wrong += "\n  objectScriptList[].frameStartPtr";
            break;
        }
    if (memcmp(Engine.pixelBuffer, savedFrame.data(), frameBytes) != 0)
        wrong += "\n  the frame buffer";
    // Backwards, so that if some bytes were poisoned twice the oldest copy is written last and the
    // original value stands. Play goes on to capture its end state after this, so the engine must
    // be whole again.
    for (auto u = undo.rbegin(); u != undo.rend(); ++u) memcpy(u->at, u->bytes.data(), u->bytes.size());
    return wrong;
}

// Two checks for each other play. After a plain restore, a global that differs from the saved run
// must be named in kNotState. After a second restore over poisoned memory, each global filled must
// hold the saved value, which also catches a field that both runs happened to have alike.
TEST_F(SavedStateTest, EveryEngineGlobalThatPlayChangesIsInTheStateOrNamedAsNotState)
{
    const std::vector<Global> globals = EngineGlobals();
    ASSERT_GT(globals.size(), 100u) << "the symbol lists beside the test are missing or empty";
    std::vector<uint8_t> state, savedFrame;
    std::vector<std::vector<uint8_t>> saved;
    Play(kSaveStep, acts, kSaveStep + 1, [&](long step) {
        if (step == kSaveStep) {
            state = Capture();
            saved = Snapshot(globals);
            // The pixels are kept on their own because Snapshot blanks the buffer's address and
            // does not follow it.
            savedFrame.assign(Engine.pixelBuffer, Engine.pixelBuffer + (size_t)SCREEN_XSIZE * SCREEN_YSIZE);
        }
    });
    ASSERT_FALSE(state.empty());
    // The place of the sheets' pixel pool in the list, for the comparison sheet by sheet at the
    // end.
    size_t pool = 0;
    while (pool < globals.size() && globals[pool].name != "graphicData") ++pool;
    ASSERT_LT(pool, globals.size());
    for (const OtherPlay &c : kOtherPlay) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> restored;
        std::string poisonedWrong;
        // Ends at the very step of the restore, so no flag against a second restore is needed and
        // nothing is played between the restore and the snapshot.
        Play(c.playedSteps, OtherFirst(acts, c.playedSteps, c.buttons), 0, [&](long step) {
            if (step != c.playedSteps)
                return;
            ASSERT_EQ(RestoreState(state.data(), (uint32_t)state.size(), RESTORE_MUSIC), nullptr);
            // Taken before the poisoning, so that it shows the work of the first restore alone.
            restored = Snapshot(globals);
            poisonedWrong = PoisonedRestore(globals, saved, savedFrame, state);
        });
        EXPECT_TRUE(poisonedWrong.empty())
            << "poisoned before a restore, these did not come back as the saved run had them (a field left out of "
               "the state's table, or one to name as kept over a restore):"
            << poisonedWrong;
        // An ASSERT that fails inside the callback leaves just the callback, with no snapshot
        // taken. This check then stops the test before the loop reads a list that is empty.
        ASSERT_EQ(restored.size(), saved.size());
        std::string missing;
        for (size_t i = 0; i < globals.size(); ++i) {
            if (saved[i] == restored[i] || NamedNotState(globals[i].name))
                continue;
            // Runs without a bound of its own: the two vectors are the same length and are known
            // to differ, so a differing byte is there to be found.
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
            // Passes over slots with no file name and those whose pixels would not lie inside the
            // pool, as the slices taken below would then run outside the snapshot.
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
    // The file is taken by value, so the caller's good copy can be used for the next case. The
    // checksum covers the bytes in front of its own field, so the changed field has to lie before
    // STATEHDR_HEADER_CRC.
    memcpy(file.data() + at, bytes, n);
    StatePutU32(file.data() + STATEHDR_HEADER_CRC, StateCrc32(file.data(), STATEHDR_HEADER_CRC));
    return file;
}

// The same comparison as the restore from memory, but by way of a file: the step number and the
// buttons now come back in LoadedState instead of being read from the state's bytes.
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
        // Set before the load, so that a failed load is not tried again, and the check after the
        // run still tells whether the step was reached at all.
        loaded = true;
        live->hashes.clear();
        live->trace.clear();
        LoadedState state;
        const char *why = LoadStateFile(path.c_str(), RESTORE_MUSIC, &state);
        ASSERT_EQ(why, nullptr) << why;
        // The step is what SaveStateFile was given, carried through the file. The host's counter
        // is set from it, so a wrong value would shift every frame that follows.
        EXPECT_EQ(state.step, (uint64_t)kSaveStep);
        host::ResumeAt((long)state.step, state.held, state.pressed);
        host::SetReplay(acts);
    });
    ASSERT_TRUE(loaded);
    ExpectSameRuns(unbroken, resumed);
}

// Makes one good file and spoils it in one way for each case. Each is offered to an engine that
// stands at the step of the save; the reason must contain the expected words, and a capture taken
// before must equal one taken after.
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
    // Leaves room for the case that drops the last 9 bytes: with more than 16 bytes behind the
    // header, that cut falls in the state and not in the header.
    ASSERT_GT(file.size(), (size_t)STATEHDR_SIZE + 16);

    std::vector<uint8_t> flippedState = file;
    flippedState[file.size() / 2] ^= 0x40;
    std::vector<uint8_t> flippedHeader = file;
    // The header's checksum is not made right here, on purpose: this case is about the checksum
    // itself. The cases for single fields go through WithHeaderField, so that their own reason is
    // reached.
    flippedHeader[STATEHDR_STEP] ^= 1;
    std::vector<uint8_t> longer = file;
    longer.push_back(0);
    const uint8_t version[4] = { 2, 0, 0, 0 };
    uint8_t identity[kStateIdentitySize];
    memcpy(identity, file.data() + STATEHDR_IDENTITY, sizeof(identity));
    // Turns over all the bits of one byte, so the identity is sure to differ whatever it was.
    identity[3] ^= 0xFF;
    const std::vector<uint8_t> otherBuild = WithHeaderField(file, STATEHDR_IDENTITY, identity, sizeof(identity));
    char title[kStateGameTitleSize] = "Another Game";
    // Built on the file whose identity is already changed. The two cases differ in the title
    // alone, and that decides between "another build of this game" and "another game".
    const std::vector<uint8_t> otherGame = WithHeaderField(otherBuild, STATEHDR_TITLE, title, sizeof(title));
    // The low byte comes first: 0x40 + 0x01 * 256 = 320, the width the expected reason names. The
    // version above is written the same way and reads as 2.
    const uint8_t narrow[4] = { 0x40, 0x01, 0, 0 };
    const uint8_t layout[4] = { 1, 2, 3, 4 };

    // The spoiled file, and some words the refusal must contain. Part of the line is enough, so
    // the rest of the wording may change.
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
        // One capture serves for all the cases: as long as none of them changes the game, it holds
        // for the next one too.
        const std::vector<uint8_t> before = Capture();
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const std::string path = home + "/bad.kstate";
            kt::WriteFile(path, c.bytes);
            const char *why = LoadStateFile(path.c_str(), RESTORE_MUSIC, nullptr);
            ASSERT_NE(why, nullptr);
            EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
            // The reason is meant to be shown as a single line, so it may hold no line break.
            EXPECT_EQ(std::string(why).find('\n'), std::string::npos);
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print two whole states
            // on a failure.
            EXPECT_TRUE(Capture() == before) << "a refused file changed the game";
        }
        // A folder in the file's place and a file that is not there must give a reason as well.
        EXPECT_NE(LoadStateFile(home.c_str(), 0, nullptr), nullptr);
        EXPECT_NE(LoadStateFile((home + "/none.kstate").c_str(), 0, nullptr), nullptr);
    });
}

// ---- The quick slot -------------------------------------------------------

// F6 and F7's slot is <home>/states/quick.kstate: written only into that
// folder (made when missing, refused when a link or no folder stands there,
// a link in the file's place replaced, never written through), and loaded
// back with the step counter following; each says what it did.
TEST_F(SavedStateTest, TheQuickSlotIsWrittenOnlyIntoTheHomesStatesFolderAndLoadsBack)
{
    // A folder apart from the home, with one file in it. The links made below point here, so
    // anything written through a link would show up as a new or changed file.
    const std::string outside = kt::MakeTempDir();
    kt::WriteFile(outside + "/kept.txt", std::string("not a state"));
    const std::string states = home + "/states", quick = states + "/quick.kstate";
    std::vector<uint8_t> at400;
    bool loaded = false;
    Play(kSaveStep + 60, acts, 1, [&](long step) {
        // The load takes the steps back to 400; what follows runs once.
        if (loaded)
            return;
        if (step == 100) {
            // Nothing saved yet.
            EXPECT_FALSE(host::LoadQuickState());
            EXPECT_EQ(host::StateMessage(), "No state saved yet (F6 saves one)");
            // A link where the folder goes, and a file there: refused.
            ASSERT_EQ(symlink(outside.c_str(), states.c_str()), 0);
            EXPECT_FALSE(host::SaveQuickState());
            EXPECT_NE(host::StateMessage().find("is a link"), std::string::npos) << host::StateMessage();
            // The refused save must have left nothing behind at the link's target.
            EXPECT_EQ(kt::ListDir(outside), std::vector<std::string>{ "kept.txt" });
            ASSERT_EQ(unlink(states.c_str()), 0);
            kt::WriteFile(states, std::string("a file"));
            EXPECT_FALSE(host::SaveQuickState());
            EXPECT_NE(host::StateMessage().find("is not a folder"), std::string::npos) << host::StateMessage();
            ASSERT_EQ(unlink(states.c_str()), 0);
        }
        if (step == 200) {
            // The folder is made; a link in the slot's place is replaced.
            EXPECT_TRUE(host::SaveQuickState());
            // Swaps the slot just written for a link to the file outside. The save at step 400
            // meets it there, and the check at step 430 tells whether it was replaced or followed.
            ASSERT_EQ(unlink(quick.c_str()), 0);
            ASSERT_EQ(symlink((outside + "/kept.txt").c_str(), quick.c_str()), 0);
        }
        if (step == kSaveStep) {
            EXPECT_TRUE(host::SaveQuickState());
            EXPECT_EQ(host::StateMessage(), "State saved");
            // Taken in the same pause between steps as the save, so it is what the loaded state
            // must equal later.
            at400 = Capture();
        }
        if (step == kSaveStep + 30) {
            struct stat st;
            // lstat looks at the entry itself. stat would follow a link to kept.txt and call that
            // a regular file, and the check would prove nothing.
            ASSERT_EQ(lstat(quick.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was written through, not replaced";
            EXPECT_EQ(kt::ReadText(outside + "/kept.txt"), "not a state");
            // A damaged slot is refused and changes nothing.
            const std::vector<uint8_t> good = kt::ReadFile(quick), before = Capture();
            std::vector<uint8_t> bad = good;
            bad[bad.size() / 2] ^= 0x10;
            kt::WriteFile(quick, bad);
            EXPECT_FALSE(host::LoadQuickState());
            // rfind from position 0 is a test of how the message begins; what follows may say
            // more.
            EXPECT_EQ(host::StateMessage().rfind("State not loaded: it is damaged", 0), 0u) << host::StateMessage();
            EXPECT_TRUE(Capture() == before);
            EXPECT_EQ(host::StepCount(), kSaveStep + 30);
            // The good one: the game and the step counter are the saved step's.
            kt::WriteFile(quick, good);
            // Set before the load takes the counter from 430 back to 400. Without the early return
            // it turns on, step 430 would come round and load again each time, and the run would
            // not reach its end at 460.
            loaded = true;
            EXPECT_TRUE(host::LoadQuickState());
            EXPECT_EQ(host::StateMessage(), "State loaded");
            EXPECT_EQ(host::StepCount(), kSaveStep);
            ExpectSameStates(at400, Capture());
        }
    });
    EXPECT_TRUE(loaded);
}

// ---- Rewind -----------------------------------------------------------------

TEST_F(SavedStateTest, RewindingShowsTheStepsBackwardsAndPlayGoesOnWithTheirFramesAgain)
{
    const long kBack = 57; // across two kept states and into a third stretch
    const Played unbroken = Play(kSaveStep + kOnSteps, acts, 1, nullptr);
    // Longer than the 400 steps played before the rewind, so its length does not limit the 57
    // steps back. The unbroken run above was made before this was set and so shows the frames
    // without the rewind at work.
    ASSERT_TRUE(SetRewindSteps(600));
    std::vector<std::string> shownBackwards;
    bool done = false;
    Played again = Play(kSaveStep + kOnSteps, acts, 1, [&](long step) {
        if (step != kSaveStep || done)
            return;
        // After the rewind the run passes step 400 once more; without this flag it would go back
        // again each time.
        done = true;
        uint32_t held = 0, pressed = 0;
        for (long k = 0; k < kBack; ++k) {
            // Each call goes one step further back and leaves that step's picture presented and
            // its buttons in held and pressed. After the loop they are those of the step reached,
            // which is what ResumeAt needs.
            ASSERT_TRUE(RewindOneStep(&held, &pressed));
            std::vector<uint16_t> frame;
            host::ReadPresentedFrame(SCREEN_XSIZE, frame);
            // Labelled with the step the picture should belong to, since the host's counter is not
            // moved until the end: k = 0 is step 399 and k = 56 is step 343.
            shownBackwards.push_back(host::HashLineText(step - 1 - k, host::FrameHash(frame.data(), frame.size())));
        }
        EndRewind();
        // 400 - 57 = 343 becomes the last step played, so the next one is 344. The acts replay was
        // not swapped for another and needs no setting again.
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
    // Matching pictures could hide a value that went astray in the rewind, so the state at step
    // 640 is compared as well.
    ExpectSameStates(unbroken.stateAtEnd, again.stateAtEnd);
}

TEST_F(SavedStateTest, RewindReachesItsLengthAndNoFurther)
{
    ASSERT_TRUE(SetRewindSteps(100));
    // A value that no working rewind reports, so the test fails if the callback did not run.
    int available = -1, went = 0;
    Play(kSaveStep, acts, 1, [&](long step) {
        if (step != kSaveStep)
            return;
        // Asked before going back. At step 400 far more than 100 steps have been played, so the
        // answer is the length that was set and not the length of the run.
        available = RewindAvailable();
        uint32_t held, pressed;
        while (RewindOneStep(&held, &pressed)) ++went;
        // Closes the rewind before play goes on, as in the test above.
        EndRewind();
    });
    EXPECT_EQ(available, 100);
    EXPECT_EQ(went, 100);
    // A length of zero turns the rewind off, and the steps it held are no longer offered.
    ASSERT_TRUE(SetRewindSteps(0));
    EXPECT_EQ(RewindAvailable(), 0);
}

} // namespace
