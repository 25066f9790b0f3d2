// The builder's check of a whole source folder: the demo's generated sources
// and the starter game, from reading the files to the last reference checked.
// A creator runs it on every change, so it should stay well under 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "Build.hpp"

namespace {

void BuildFolder(benchmark::State &state, const std::string &src)
{
    for (auto _ : state) {
        tool::BuildResult r = tool::BuildGameFiles(src);
        if (!r.errors.empty()) {
            state.SkipWithError((r.errors[0].file + ": " + r.errors[0].message).c_str());
            return;
        }
        benchmark::DoNotOptimize(r.files.data());
    }
    state.SetLabel(src);
}

#ifdef KESTAL_DEMO_SOURCE
void BM_BuildDemo(benchmark::State &state) { BuildFolder(state, KESTAL_DEMO_SOURCE); }
BENCHMARK(BM_BuildDemo)->Unit(benchmark::kMillisecond);
#endif

void BM_BuildStarter(benchmark::State &state) { BuildFolder(state, std::string(KESTAL_SOURCE_DIR) + "/tools/starter/game"); }
BENCHMARK(BM_BuildStarter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
