// The bundled demo under its recorded replay: the player binary run
// headless and uncapped from the title screen to the end of act 1, as a
// user's machine would run it. Reports logic steps per second (one core)
// and the peak resident memory of the run.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace {

std::string Quote(const std::string &s) { return "'" + s + "'"; }

// The step at which the replay leaves act 1: the first trace line of act 2.
int ActOneEnd(const std::string &base, const std::string &home)
{
    const std::string trace = home + "/trace.txt";
    if (system((base + " --frames 6000 --trace " + Quote(trace) + " > /dev/null 2>&1").c_str()) != 0)
        return -1;
    FILE *f = fopen(trace.c_str(), "r");
    if (!f)
        return -1;
    char line[512];
    int step = -1;
    while (fgets(line, sizeof line, f))
        if (strstr(line, " list=1 pos=1 ")) {
            step = atoi(line + 5); // "step=N ..."
            break;
        }
    fclose(f);
    return step > 1 ? step - 1 : -1;
}

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void BM_DemoActOneReplay(benchmark::State &state)
{
    const std::string game = KESTAL_DEMO_GAME;
    struct stat st;
    if (stat((game + "/Data.bin").c_str(), &st) != 0) {
        state.SkipWithError("the demo was not built");
        return;
    }
    char home[] = "/tmp/kestal-demo-bench-XXXXXX";
    if (!mkdtemp(home)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string copy = "cp '" + game + "/Data.bin' '" + home + "/'";
    if (system(copy.c_str()) != 0) {
        state.SkipWithError("cannot copy the data pack");
        return;
    }
    const std::string base = Quote(KESTAL_BIN) + " --game " + Quote(game) + " --home " + Quote(home) +
                             " --headless --input " + Quote(std::string(KESTAL_SOURCE_DIR) + "/demo/replays/acts.txt");
    const int steps = ActOneEnd(base, home);
    if (steps < 0) {
        state.SkipWithError("the replay does not reach act 2");
        return;
    }
    const std::string cmd = base + " --frames " + std::to_string(steps) + " > /dev/null 2>&1";
    double total = 0;
    for (auto _ : state) {
        const double t0 = Now();
        const int rc = system(cmd.c_str());
        const double t = Now() - t0;
        if (rc != 0) {
            state.SkipWithError("kestal failed");
            break;
        }
        state.SetIterationTime(t);
        total += t;
    }
    rusage ru;
    getrusage(RUSAGE_CHILDREN, &ru);
    state.counters["steps_per_s"] =
        benchmark::Counter((double)steps * state.iterations() / (total > 0 ? total : 1));
    state.counters["peak_rss_MiB"] = ru.ru_maxrss / 1024.0;
    state.counters["steps"] = steps;
    const std::string clean = std::string("rm -rf '") + home + "'";
    if (system(clean.c_str()) != 0)
        fprintf(stderr, "demo_bench: could not remove %s\n", home);
}
BENCHMARK(BM_DemoActOneReplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
