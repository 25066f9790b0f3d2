// Saved states and the rewind on the demo's act 1 (the replay played to step
// 400 in this process): capturing and restoring a state, writing its file,
// a logic step with and without the rewind recording, the two ways a rewind
// could record (a state every REWIND_KEYFRAME_STEPS steps plus the buttons,
// as built, against every step's state kept as its difference from the last,
// compressed), the memory each takes for ten seconds, and going back a step.
// Medians of ten repetitions.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "engine/KestalEngine.hpp"
#include "game/MainLoop.hpp"
#include "game/Rewind.hpp"
#include "game/SavedState.hpp"
#include "game/StateFile.hpp"
#include "host/common/Replay.hpp"
#include "host/desktop/Host.hpp"

namespace {

const long kAtStep = 400;
const int kTenSeconds = 600;

std::vector<uint8_t> Capture()
{
    std::vector<uint8_t> s(StateMaxSize());
    s.resize(CaptureState(s.data(), (uint32_t)s.size()));
    return s;
}

void BM_CaptureState(benchmark::State &state)
{
    std::vector<uint8_t> buffer(StateMaxSize());
    uint32_t size = 0;
    for (auto _ : state) {
        size = CaptureState(buffer.data(), (uint32_t)buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["state_KiB"] = size / 1024.0;
}

void BM_RestoreState(benchmark::State &state)
{
    const std::vector<uint8_t> saved = Capture();
    for (auto _ : state) {
        const char *why = RestoreState(saved.data(), (uint32_t)saved.size(), (int)state.range(0));
        if (why)
            state.SkipWithError(why);
    }
}

void BM_EncodeStateFile(benchmark::State &state)
{
    size_t size = 0;
    for (auto _ : state) {
        const char *why = nullptr;
        uint8_t *file = EncodeStateFile(kAtStep, &size, &why);
        if (!file) {
            state.SkipWithError(why);
            break;
        }
        free(file);
    }
    state.counters["file_KiB"] = size / 1024.0;
}

// Steps on from the state, standing still, with the rewind off or on.
void BM_Step(benchmark::State &state)
{
    const std::vector<uint8_t> saved = Capture();
    const bool recording = state.range(0) != 0;
    SetRewindSteps(recording ? kTenSeconds : 0);
    long n = 0;
    for (auto _ : state) {
        RunStepWithButtons(0, 0);
        if (recording)
            RecordRewindStep();
        // Back to act 1 now and then, so every step is one of play.
        if (++n % 1200 == 0) {
            state.PauseTiming();
            RestoreState(saved.data(), (uint32_t)saved.size(), 0);
            state.ResumeTiming();
        }
    }
    EndStepsWithButtons();
    if (recording)
        state.counters["ring_MiB"] = RewindMemory() / (1024.0 * 1024.0);
    SetRewindSteps(0);
    RestoreState(saved.data(), (uint32_t)saved.size(), 0);
}

// The other way to record: every step's state, kept as its bytewise
// difference from the step before, compressed.
void BM_StepKeepingEveryStateAsADelta(benchmark::State &state)
{
    const std::vector<uint8_t> saved = Capture();
    std::vector<uint8_t> previous = saved, now(StateMaxSize()), delta(saved.size());
    std::vector<uint8_t> packed(saved.size() + saved.size() / 100 + 64);
    double bytes = 0;
    long n = 0;
    for (auto _ : state) {
        RunStepWithButtons(0, 0);
        const uint32_t size = CaptureState(now.data(), (uint32_t)now.size());
        for (uint32_t i = 0; i < size && i < previous.size(); ++i) delta[i] = now[i] ^ previous[i];
        const long got = PlatformDeflate(delta.data(), (long)size, packed.data(), (long)packed.size());
        bytes += got > 0 ? (double)got : 0;
        memcpy(previous.data(), now.data(), size);
        if (++n % 1200 == 0) {
            state.PauseTiming();
            RestoreState(saved.data(), (uint32_t)saved.size(), 0);
            state.ResumeTiming();
        }
    }
    EndStepsWithButtons();
    // Ten seconds of such steps, and the full state the differences start from.
    if (n)
        state.counters["ring_MiB"] = (bytes / n * kTenSeconds + saved.size()) / (1024.0 * 1024.0);
    RestoreState(saved.data(), (uint32_t)saved.size(), 0);
}

// Going back one step with ten seconds recorded (each stretch between two
// kept states is run once, then walked back through).
void BM_RewindOneStep(benchmark::State &state)
{
    const std::vector<uint8_t> saved = Capture();
    SetRewindSteps(kTenSeconds);
    for (auto _ : state) {
        state.PauseTiming();
        if (RewindAvailable() == 0) {
            RestoreState(saved.data(), (uint32_t)saved.size(), 0);
            ClearRewind();
            for (int i = 0; i < kTenSeconds; ++i) {
                RunStepWithButtons(0, 0);
                RecordRewindStep();
            }
            EndStepsWithButtons();
        }
        state.ResumeTiming();
        uint32_t held, pressed;
        RewindOneStep(&held, &pressed);
    }
    SetRewindSteps(0);
    RestoreState(saved.data(), (uint32_t)saved.size(), 0);
}

BENCHMARK(BM_CaptureState)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreState)->Arg(0)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreState)->Arg(RESTORE_MUSIC)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeStateFile)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Step)->Arg(0)->Arg(1)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepKeepingEveryStateAsADelta)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RewindOneStep)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

// The engine runs the replay to act 1; the benchmarks run between two of its
// steps, on the game as it stands there.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string game = KESTAL_DEMO_GAME;
    struct stat st;
    if (stat((game + "/Data.bin").c_str(), &st) != 0) {
        fprintf(stderr, "state_bench: the demo was not built\n");
        return 1;
    }
    char home[] = "/tmp/kestal-state-bench-XXXXXX";
    if (!mkdtemp(home))
        return 1;
    const std::string copy = std::string("cp '") + game + "/Data.bin' '" + home + "/'";
    if (system(copy.c_str()) != 0 || chdir(home) != 0)
        return 1;
    snprintf(basePath, sizeof(basePath), "%s/", home);
    std::vector<host::ReplayRun> replay;
    std::string error;
    if (!host::LoadReplayFile(std::string(KESTAL_SOURCE_DIR) + "/demo/replays/acts.txt", &replay, &error)) {
        fprintf(stderr, "state_bench: %s\n", error.c_str());
        return 1;
    }
    host::SetReplay(replay);
    host::Options o;
    o.frames = kAtStep;
    host::Configure(o);
    host::SetLoopHook([]() {
        if (host::StepCount() == kAtStep)
            benchmark::RunSpecifiedBenchmarks();
        return false;
    });
    EngineMain();
    if (system((std::string("rm -rf '") + home + "'").c_str()) != 0)
        return 1;
    return 0;
}
