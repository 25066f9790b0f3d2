// The script interpreter against Lua 5.4 on the same three workloads, each
// written once per language: a tight arithmetic loop, a loop of three
// built-in calls, and an object update over 1,000 entities for 1,000
// frames. Also the compile time of a
// 10,000-line script, and of switches nested deeper than any real script
// (the compiler's cost must stay linear in the length whatever the nesting).

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "objects/Object.hpp"
#include "script/Script.hpp"
#include "script/ScriptInternal.hpp"

namespace {

// The same count stands as a literal in the loop scripts and the Lua chunks. RunScriptLoop
// compares TempValue0 with it after the runs, so changing it here alone makes both script loops
// report an error.
const int kLoopCount = 1000000;
// The Lua update chunk repeats this and kFrames as the literal 1000; change them together, or the
// two languages no longer do equal work.
const int kEntities = 1000;
const int kFrames = 1000;

// TempValue1 holds the answer and TempValue0 the count. The first passes give 0+0=0, ^3 is 3;
// 3+1=4, ^3 is 7; 7+2=9, ^3 is 10. Each sum depends on the last one, so no pass can be dropped.
const char kLoopScript[] = "sub ObjectMain\n"
                           "  TempValue0=0\n"
                           "  TempValue1=0\n"
                           "  while TempValue0<1000000\n"
                           "    TempValue1+=TempValue0\n"
                           "    TempValue1^=3\n"
                           "    TempValue0++\n"
                           "  loop\n"
                           "endsub\n";

// In Lua a binary ~ is exclusive or, matching ^= in the script. Both variables are locals set at
// the top, so the chunk can be called again and repeats the whole loop.
const char kLoopLua[] = "local i, s = 0, 0\n"
                        "while i < 1000000 do\n"
                        "  s = s + i\n"
                        "  s = s ~ 3\n"
                        "  i = i + 1\n"
                        "end\n"
                        "return s\n";

// Three library calls a pass: two table look-ups and a blend of their results.
const char kBuiltinLoopScript[] = "sub ObjectMain\n"
                                  "  TempValue0=0\n"
                                  "  TempValue4=96\n"
                                  "  while TempValue0<1000000\n"
                                  "    Sin(TempValue1,TempValue0)\n"
                                  "    Cos(TempValue2,TempValue0)\n"
                                  "    Interpolate(TempValue3,TempValue1,TempValue2,TempValue4)\n"
                                  "    TempValue0++\n"
                                  "  loop\n"
                                  "endsub\n";

// The same library in Lua: the engine's sine and cosine are look-ups in a
// 512-entry table, the blend a weighted sum over 256.
const char kBuiltinLoopLua[] = "local sinTable, cosTable = {}, {}\n"
                               "for a = 0, 511 do\n"
                               "  sinTable[a] = math.floor(math.sin(a * math.pi / 256) * 512)\n"
                               "  cosTable[a] = math.floor(math.cos(a * math.pi / 256) * 512)\n"
                               "end\n"
                               "local function sin512(a)\n"
                               "  if a < 0 then a = 512 - a end\n"
                               "  return sinTable[a & 511]\n"
                               "end\n"
                               "local function cos512(a)\n"
                               "  if a < 0 then a = 512 - a end\n"
                               "  return cosTable[a & 511]\n"
                               "end\n"
                               "local function interpolate(from, to, t)\n"
                               "  return (from * (256 - t) + to * t) // 256\n"
                               "end\n"
                               "return function()\n"
                               "  local i, s, c, m, t = 0, 0, 0, 0, 96\n"
                               "  while i < 1000000 do\n"
                               "    s = sin512(i)\n"
                               "    c = cos512(i)\n"
                               "    m = interpolate(s, c, t)\n"
                               "    i = i + 1\n"
                               "  end\n"
                               "  return m\n"
                               "end\n";

// Value0/1: velocity, Value2: angle, Value3: oscillation, Value4: bounces.
const char kUpdateScript[] = "sub ObjectMain\n"
                             "  Object.XPos+=Object.Value0\n"
                             "  Object.YPos+=Object.Value1\n"
                             "  Object.Value2+=4\n"
                             "  Sin(TempValue0,Object.Value2)\n"
                             "  Object.Value3=TempValue0\n"
                             "  Object.Value3>>=2\n"
                             "  switch Object.State\n"
                             "  case 0\n"
                             "    if(Object.XPos>0x4000000)\n"
                             "      Object.State=1\n"
                             "    endif\n"
                             "    break\n"
                             "  case 1\n"
                             "    FlipSign(Object.Value0)\n"
                             "    Object.Value4++\n"
                             "    Object.State=2\n"
                             "    break\n"
                             "  case 2\n"
                             "    if(Object.XPos<0)\n"
                             "      FlipSign(Object.Value0)\n"
                             "      Object.State=0\n"
                             "    endif\n"
                             "    break\n"
                             "  endswitch\n"
                             "  if(Object.YPos<0)\n"
                             "    Object.YPos=0\n"
                             "    FlipSign(Object.Value1)\n"
                             "  endif\n"
                             "  if(Object.YPos>0x1000000)\n"
                             "    Object.YPos=0x1000000\n"
                             "    FlipSign(Object.Value1)\n"
                             "  endif\n"
                             "endsub\n";

// Running the chunk builds a new set of entities and returns the function that steps them, so a
// second run of the chunk starts afresh. The start values for i=1 to 1000 are those ResetEntities
// gives slots 32 to 1031, and the branches follow kUpdateScript in the same order; an edit to one
// has to be made in the others.
const char kUpdateLua[] = "local sinTable = {}\n"
                          "for a = 0, 511 do sinTable[a] = math.floor(math.sin(a * math.pi / 256) * 512) end\n"
                          "local function sin512(a)\n"
                          "  if a < 0 then a = 512 - a end\n"
                          "  return sinTable[a & 511]\n"
                          "end\n"
                          "local ents = {}\n"
                          "for i = 1, 1000 do\n"
                          "  ents[i] = { x = i * 65536, y = i * 4096, vx = 0x20000 + i, vy = 0x8000 + i,\n"
                          "              angle = i, osc = 0, bounces = 0, state = 0 }\n"
                          "end\n"
                          "local function update(e)\n"
                          "  e.x = e.x + e.vx\n"
                          "  e.y = e.y + e.vy\n"
                          "  e.angle = e.angle + 4\n"
                          "  local t = sin512(e.angle)\n"
                          "  e.osc = t\n"
                          "  e.osc = e.osc >> 2\n"
                          "  local state = e.state\n"
                          "  if state == 0 then\n"
                          "    if e.x > 0x4000000 then e.state = 1 end\n"
                          "  elseif state == 1 then\n"
                          "    e.vx = -e.vx\n"
                          "    e.bounces = e.bounces + 1\n"
                          "    e.state = 2\n"
                          "  elseif state == 2 then\n"
                          "    if e.x < 0 then e.vx = -e.vx; e.state = 0 end\n"
                          "  end\n"
                          "  if e.y < 0 then e.y = 0; e.vy = -e.vy end\n"
                          "  if e.y > 0x1000000 then e.y = 0x1000000; e.vy = -e.vy end\n"
                          "end\n"
                          "return function()\n"
                          "  for f = 1, 1000 do\n"
                          "    for i = 1, 1000 do update(ents[i]) end\n"
                          "  end\n"
                          "end\n";

// The static is set on the first call, so every script of the process lands in the same directory.
// If mkdtemp fails, /tmp itself is used.
std::string ScratchDir()
{
    static std::string dir = [] {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array; the
        // returned std::string is a copy that outlives it.
        char tmpl[] = "/tmp/kestal-bench-XXXXXX";
        const char *d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

// Goes through a file because the compiler is handed a path. Each call overwrites the same file
// and compiles into object type 2, the slot the callers then run. False means that the file could
// not be opened or that type 2 ended up with no ObjectMain code.
bool CompileText(const std::string &text)
{
    std::string path = ScratchDir() + "/bench-script.txt";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    CloseFile();
    UseLooseFiles();
    ClearScriptData();
    ParseScriptFilePath(path.c_str(), 2);
    return objectScriptList[2].subMain.scriptCodePtr != SCRIPTCODE_EMPTY;
}

// Puts the entities back to the start that kUpdateLua builds for itself. BM_ScriptObjectUpdate
// calls it before each iteration, as a run leaves them moved, turned round and in other states.
void ResetEntities()
{
    // Clears the fields not set below too, so the state, oscillation and bounce count start from
    // zero as in Lua.
    memset(objectEntityList, 0, sizeof(objectEntityList));
    for (int i = 0; i < kEntities; ++i) {
        // Slot 32 is the first one used; BM_ScriptObjectUpdate adds the same offset when it sets
        // objectLoop.
        Entity &e = objectEntityList[32 + i];
        e.type = 2;
        // i+1 because Lua counts from 1: slot 32 gets XPos 65536, YPos 4096 and velocity 0x20001,
        // the values of ents[1].
        e.XPos = (i + 1) * 65536;
        e.YPos = (i + 1) * 4096;
        e.values[0] = 0x20000 + i + 1;
        e.values[1] = 0x8000 + i + 1;
        e.values[2] = i + 1;
    }
}

// Runs a script whose ObjectMain loops kLoopCount times (counting in
// TempValue0), once per iteration; TempValue<result> is its answer.
void RunScriptLoop(benchmark::State &state, const char *text, int result)
{
    // Sin and Cos in the scripts are table look-ups, so the tables are filled before any script
    // runs.
    CalculateTrigAngles();
    if (!CompileText(text)) {
        state.SkipWithError("compile failed");
        return;
    }
    objectLoop = 32;
    const ScriptPtr sub = objectScriptList[2].subMain;
    // A million passes go far past the budget a game's call has; the
    // budget is still counted, only larger.
    const int savedBudget = scriptCallBudget;
    // The budget is a global, so the old value is put back after the loop; otherwise later
    // benchmarks would run under the raised one.
    scriptCallBudget = 0x7FFFFFFF;
    for (auto _ : state) {
        // The script zeroes its own counter first, so each iteration does the full million passes
        // with nothing to reset here.
        ProcessScript(sub.scriptCodePtr, sub.jumpTablePtr, SUB_MAIN);
        benchmark::DoNotOptimize(scriptEng.tempValue[result]);
    }
    scriptCallBudget = savedBudget;
    // The loop ends when TempValue0 is no longer below the limit, so a complete run leaves exactly
    // kLoopCount. A smaller value means the script was stopped early and the time measured is not
    // that of the workload.
    if (scriptEng.tempValue[0] != kLoopCount)
        state.SkipWithError("loop did not run to its end");
}

// Runs a Lua chunk once per iteration. A chunk with setUp first builds what
// it needs and returns the function to run instead.
void RunLuaLoop(benchmark::State &state, const char *text, bool setUp)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, text) != LUA_OK) {
        // The message is a string owned by the Lua state, so it has to be handed over before
        // lua_close.
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    // Runs the chunk once, untimed; the function it returns takes the chunk's place on top of the
    // stack, where luaL_ref picks it up.
    if (setUp)
        lua_call(L, 0, 1);
    // lua_call consumes the function it calls, so it is kept in the registry and pushed again for
    // each iteration.
    int run = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, run);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        // Drops the one result asked for; without this the stack would grow with each iteration.
        lua_pop(L, 1);
    }
    lua_close(L);
}

// The last argument is the TempValue that holds the answer: 1 for the sum here, 3 for the blend in
// the built-in loop.
void BM_ScriptLoop(benchmark::State &state) { RunScriptLoop(state, kLoopScript, 1); }
void BM_LuaLoop(benchmark::State &state) { RunLuaLoop(state, kLoopLua, false); }
void BM_ScriptBuiltinLoop(benchmark::State &state) { RunScriptLoop(state, kBuiltinLoopScript, 3); }
// True because this chunk only builds the tables and returns the loop; kLoopLua is itself the
// loop, so it passes false.
void BM_LuaBuiltinLoop(benchmark::State &state) { RunLuaLoop(state, kBuiltinLoopLua, true); }

// One iteration makes kFrames * kEntities, a million, ProcessScript calls, so entering and leaving
// the interpreter is part of the time, unlike in the loop benchmarks, which enter once. Each call
// is short, so the call budget stays as it is.
void BM_ScriptObjectUpdate(benchmark::State &state)
{
    CalculateTrigAngles();
    if (!CompileText(kUpdateScript)) {
        state.SkipWithError("compile failed");
        return;
    }
    const ScriptPtr sub = objectScriptList[2].subMain;
    for (auto _ : state) {
        state.PauseTiming();
        ResetEntities();
        state.ResumeTiming();
        // Frames outside, entities inside, as in the Lua runner. The last entity starts at
        // 65536000 with velocity 132072: it passes 0x4000000 in frame 12, turns in frame 13 and
        // drops below 0 in frame 523, so all three cases of the switch get run.
        for (int f = 0; f < kFrames; ++f) {
            for (int i = 0; i < kEntities; ++i) {
                // Selects the entity that Object.* in the script refers to.
                objectLoop = 32 + i;
                ProcessScript(sub.scriptCodePtr, sub.jumpTablePtr, SUB_MAIN);
            }
        }
        benchmark::DoNotOptimize(objectEntityList[32].XPos);
    }
}

// Keeps the chunk rather than the runner, since each iteration needs entities at their start
// values and the chunk is what builds them.
void BM_LuaObjectUpdate(benchmark::State &state)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, kUpdateLua) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        state.PauseTiming();
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 1); // fresh entities; returns the frame runner
        state.ResumeTiming();
        // Consumes the runner left by the call above and asks for no results, so the stack is
        // level again for the next iteration.
        lua_call(L, 0, 0);
    }
    lua_close(L);
}

// Compiles the file at path as a stage load would, once per iteration.
void CompileFileLoop(benchmark::State &state, const std::string &text, const char *name)
{
    // Written once, before the timing; each iteration then compiles from the file, so opening and
    // reading it count towards the time.
    std::string path = ScratchDir() + "/" + name;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        state.SkipWithError("cannot write script");
        return;
    }
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    for (auto _ : state) {
        // The same four calls in the same order as in CompileText. They are repeated for each
        // iteration so that every compile starts from cleared script data, and they are timed with
        // it.
        CloseFile();
        UseLooseFiles();
        ClearScriptData();
        ParseScriptFilePath(path.c_str(), 2);
        benchmark::DoNotOptimize(scriptDataPos);
    }
}

// Two opening lines, then blocks of eight until 10,000 is reached: 1,250 blocks make 10,002 lines,
// and endsub brings the reported count to 10,003.
void BM_Compile10000Lines(benchmark::State &state)
{
    std::string text = "#alias 3:STATE_RUN\nsub ObjectMain\n";
    int lines = 2;
    while (lines < 10000) {
        text += "  if(Object.State==STATE_RUN)\n"
                "    Object.XPos+=Object.Value0[+1]\n"
                "  else\n"
                "    Sin(TempValue0,Object.Value2)\n"
                "  endif\n"
                "  while TempValue1<4\n"
                "    TempValue1++\n"
                "  loop\n";
        // Has to equal the number of lines in the block above, or the counter reports a wrong
        // length.
        lines += 8;
    }
    text += "endsub\n";
    CompileFileLoop(state, text, "bench-10000.txt");
    state.counters["lines"] = lines + 1;
}

// range(0) switches, each inside the one before.
void BM_CompileNestedSwitches(benchmark::State &state)
{
    const int depth = (int)state.range(0);
    std::string text = "sub ObjectMain\n";
    // Two lines on the way in and one endswitch on the way out, plus sub and endsub, give the 3 *
    // depth + 2 reported below: 3,002 lines for a depth of 1,000.
    for (int i = 0; i < depth; ++i) text += "switch Object.Value0\ncase " + std::to_string(i) + "\n";
    for (int i = 0; i < depth; ++i) text += "endswitch\n";
    text += "endsub\n";
    CompileFileLoop(state, text, "bench-nested.txt");
    state.counters["lines"] = 3 * depth + 2;
}

} // namespace

// Each script benchmark is registered just before its Lua counterpart, so the two times stand next
// to each other in the report.
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptBuiltinLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaBuiltinLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptObjectUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaObjectUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compile10000Lines)->Unit(benchmark::kMillisecond);
// The second depth is twenty times the first. A linear compiler takes about twenty times as long
// for it, a quadratic one about four hundred times.
BENCHMARK(BM_CompileNestedSwitches)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
