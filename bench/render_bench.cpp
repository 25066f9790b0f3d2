// kestal-tool render on each act of the bundled demo, in the process: the
// stage load, the sweep of engine frames and the stitching, plain and with
// the collision and object marks.
#include <benchmark/benchmark.h>

#include <string>

#include "Render.hpp"

namespace {

const char *const kActs[][2] = { { "Title", "1" }, { "Meadow", "1" }, { "Meadow", "2" }, { "Bonus", "1" } };

void RenderDemoAct(benchmark::State &state)
{
    const char *folder = kActs[state.range(0)][0];
    const char *act = kActs[state.range(0)][1];
    tool::RenderOptions options;
    options.collision = options.objects = state.range(1) != 0;
    state.SetLabel(std::string(folder) + " " + act + (options.collision ? " --collision --objects" : ""));
    host::Canvas picture;
    std::string error;
    for (auto _ : state) {
        if (!tool::RenderAct(KESTAL_DEMO_GAME, folder, act, options, &picture, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.counters["pixels"] = (double)picture.pixels.size();
}
BENCHMARK(RenderDemoAct)->ArgsProduct({ { 0, 1, 2, 3 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
