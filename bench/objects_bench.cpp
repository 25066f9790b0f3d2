// Player tile collision on a slope-and-loop course, and the object frame
// pass over 250 to 1,000 active entities running a small main subroutine.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "collision/Collision.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "stage/ObjectPass.hpp"
#include "support/StageBuilder.hpp"
#include "world/CameraState.hpp"

namespace {

const int FX = 0x10000;
const int floorY = 896;
const int loopX = 2400, loopY = 640, loopR = 192;

// Flat run, a hill up and down, then a loop; paths switch at its top.
void BuildCourse()
{
    kt::ClearStageTables();
    kt::StageBuilder b(4096, 1024);
    b.Fill(0, floorY, 4096, 1024);
    b.FloorSlope(400, 700, floorY, 240);
    int crest = 0;
    while (!b.Solid(0, 699, crest))
        ++crest;
    b.Fill(700, crest, 900, 1024);
    b.FloorSlope(900, 1200, crest, 16);
    b.Ring(loopX, loopY, loopR, loopR + 48);
    b.Clear(loopX - loopR - 48, loopY, loopX, loopY + loopR, 1);
    b.Clear(loopX, loopY, loopX + loopR + 48, loopY + loopR, 2);
    b.Build();
}

void CollisionsAtSpeed(benchmark::State &state)
{
    CalculateTrigAngles();
    BuildCourse();
    kt::InstallTestCharacter(10, 20);
    const int speed = (int)state.range(0) * FX;
    Player *p = kt::ResetTestPlayer(100, floorY - 20);
    long laps = 0;
    for (auto _ : state) {
        if (p->gravity) {
            p->YVelocity += 0x3800;
            p->XVelocity = speed;
        }
        else {
            p->speed = speed;
        }
        ProcessPlayerTileCollisions(p);
        if (p->collisionMode == CMODE_ROOF)
            p->collisionPlane = 1;
        if (p->XPos > 3200 * FX || p->YPos > 1000 * FX) {
            p = kt::ResetTestPlayer(100, floorY - 20);
            ++laps;
        }
    }
    state.counters["laps"] = (double)laps;
    state.counters["x"] = p->XPos >> 16;
    state.counters["y"] = p->YPos >> 16;
    state.counters["g"] = p->gravity;
}
BENCHMARK(CollisionsAtSpeed)->Arg(6)->Arg(16)->Unit(benchmark::kNanosecond);

// A 20-instruction main subroutine: arithmetic, comparisons and a branch.
const char *kMainScript = "sub ObjectMain\n"
                          "Object.Value0+=1\n"
                          "Object.Value1=Object.Value0\n"
                          "Object.Value1*=3\n"
                          "Object.Value1>>=1\n"
                          "TempValue0=Object.XPos\n"
                          "TempValue0+=0x10000\n"
                          "TempValue1=TempValue0\n"
                          "TempValue1&=0xFFFF\n"
                          "Object.Value2=TempValue1\n"
                          "Object.Value3+=Object.Value2\n"
                          "if Object.Value0>100\n"
                          "Object.Value0=0\n"
                          "endif\n"
                          "Object.Value4=Object.Value3\n"
                          "Object.Value4^=0x55\n"
                          "Object.Value5-=1\n"
                          "Object.Value6=Object.Value5\n"
                          "Object.Value6|=1\n"
                          "Object.Value7=Object.Value6\n"
                          "Object.Frame=1\n"
                          "endsub\n";

void ProcessObjectsThousand(benchmark::State &state)
{
    CalculateTrigAngles();
    SetScreenSize(400, 240);
    char dir[] = "/tmp/kestal-objbench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temp dir");
        return;
    }
    std::string path = std::string(dir) + "/Main.txt";
    FILE *f = fopen(path.c_str(), "w");
    fputs(kMainScript, f);
    fclose(f);
    UseLooseFiles();
    ClearScriptData();
    ParseScriptFilePath(path.c_str(), 5);
    unlink(path.c_str());
    rmdir(dir);

    memset(objectEntityList, 0, sizeof(objectEntityList));
    memset(playerList, 0, sizeof(playerList));
    xScrollOffset = yScrollOffset = 0;
    const int count = (int)state.range(0);
    for (int i = 0; i < count; ++i) {
        Entity &e = objectEntityList[32 + i];
        e.type = 5;
        e.priority = PRIORITY_BOUNDS;
        e.drawOrder = 3;
        e.XPos = (i % 400) * FX;
        e.YPos = (i % 240) * FX;
    }
    for (auto _ : state)
        ProcessObjects();
    benchmark::DoNotOptimize(objectEntityList[32].values[0]);
    state.counters["listed"] = drawListEntries[3].listSize;
    // Per entity, so that the counts side by side show the pass stays linear.
    state.counters["ns_per_object"] = benchmark::Counter((double)state.iterations() * count * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ProcessObjectsThousand)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
