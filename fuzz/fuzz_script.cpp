// The script compiler on arbitrary bytes, then every subroutine it produced
// run through the interpreter. Each subroutine runs on both interpreter
// paths from the same state. The paths count the same call budget, so a
// loop that never ends stops at the same instruction on both: any
// difference in the resulting state, or in whether the budget ran out, is a
// finding too.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "FuzzSupport.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "input/Input.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "script/ScriptInternal.hpp"
#include "world/CameraState.hpp"
#include "world/StageState.hpp"

namespace {

const int kWorldCount = 26;
int *const *WorldInts()
{
    static int *const ints[kWorldCount] = {
        &activeStageList, &stageListPosition, &actID,         &stageMilliseconds, &stageSeconds,  &stageMinutes,
        &xScrollA,        &xScrollB,          &yScrollA,      &yScrollB,          &xScrollOffset, &yScrollOffset,
        &xBoundary1,      &xBoundary2,        &yBoundary1,    &yBoundary2,        &newXBoundary1, &newXBoundary2,
        &newYBoundary1,   &newYBoundary2,     &cameraEnabled, &cameraStyle,       &yScrollMove,   &masterVolume,
        &bgmVolume,       &sfxVolume,
    };
    return ints;
}

struct Snapshot {
    Entity entities[ENTITY_COUNT];
    Player players[PLAYER_COUNT];
    int tempValue[8];
    int arrayPosition[3];
    int checkResult;
    int globals[GLOBALVAR_COUNT];
    int frameCount;
    SpriteFrame frames[SPRITEFRAME_COUNT];
    // Everything else a script variable can write; the second path must start
    // from exactly what the first one saw.
    InputData down, press;
    TextMenu menus[2];
    int world[26];
    bool flags[2];
    // Restored but not compared: only the plain interpreter keeps them.
    int operands[10];

    void Take()
    {
        memcpy(entities, objectEntityList, sizeof(entities));
        memcpy(players, playerList, sizeof(players));
        memcpy(tempValue, scriptEng.tempValue, sizeof(tempValue));
        memcpy(arrayPosition, scriptEng.arrayPosition, sizeof(arrayPosition));
        checkResult = scriptEng.checkResult;
        memcpy(globals, globalVariables, sizeof(globals));
        frameCount = scriptFrameCount;
        memcpy(frames, scriptFrames, sizeof(frames));
        memcpy(operands, scriptEng.operands, sizeof(operands));
        down = keyDown;
        press = keyPress;
        memcpy(menus, gameMenu, sizeof(menus));
        for (int i = 0; i < kWorldCount; ++i) world[i] = *WorldInts()[i];
        flags[0] = pauseEnabled;
        flags[1] = timeEnabled;
    }
    void Restore() const
    {
        memcpy(objectEntityList, entities, sizeof(entities));
        memcpy(playerList, players, sizeof(players));
        memcpy(scriptEng.tempValue, tempValue, sizeof(tempValue));
        memcpy(scriptEng.arrayPosition, arrayPosition, sizeof(arrayPosition));
        scriptEng.checkResult = checkResult;
        memcpy(globalVariables, globals, sizeof(globals));
        scriptFrameCount = frameCount;
        memcpy(scriptFrames, frames, sizeof(frames));
        memcpy(scriptEng.operands, operands, sizeof(operands));
        keyDown = down;
        keyPress = press;
        memcpy(gameMenu, menus, sizeof(menus));
        for (int i = 0; i < kWorldCount; ++i) *WorldInts()[i] = world[i];
        pauseEnabled = flags[0];
        timeEnabled = flags[1];
    }
    bool Same(const Snapshot &o) const { return memcmp(this, &o, offsetof(Snapshot, operands)) == 0; }
};

Snapshot before, afterPlain, afterFast;

void RunSub(int codePtr, int jumpPtr, uint8_t sub)
{
    if (scriptData[codePtr] <= 0)
        return;
    before.Take();
    ResetRandom();
    ProcessScriptPlain(codePtr, jumpPtr, sub);
    const bool plainStopped = scriptBudgetExhausted;
    afterPlain.Take();
    before.Restore();
    ResetRandom();
    ProcessScript(codePtr, jumpPtr, sub);
    const bool fastStopped = scriptBudgetExhausted;
    afterFast.Take();
    if (plainStopped != fastStopped) {
        fprintf(stderr, "interpreter paths differ: sub at %d (kind %d) ran out of its budget on the %s path only\n",
                codePtr, sub, plainStopped ? "plain" : "translated");
        abort();
    }
    if (!afterPlain.Same(afterFast)) {
        const unsigned char *a = reinterpret_cast<const unsigned char *>(&afterPlain);
        const unsigned char *b = reinterpret_cast<const unsigned char *>(&afterFast);
        size_t at = 0;
        while (a[at] == b[at]) ++at;
        fprintf(stderr, "interpreter paths differ: sub at %d (kind %d), snapshot byte %zu\n", codePtr, sub, at);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        CalculateTrigAngles();
        InitRenderDevice();
        return chdir(FuzzDir().c_str()) == 0;
    }();
    if (!ready)
        return 0;
    FuzzWriteFile("script.txt", data, size);
    UseLooseFiles();
    // Small enough that a loop that never ends costs little, large enough
    // for every loop the compiler's tests write to finish.
    scriptCallBudget = 1 << 14;

    memset(objectEntityList, 0, sizeof(objectEntityList));
    memset(playerList, 0, sizeof(playerList));
    memset(&scriptEng, 0, sizeof(scriptEng));
    memset(globalVariables, 0, sizeof(globalVariables));
    scriptEng.arrayPosition[2] = TEMPENTITY_START;
    ClearAnimationData();
    ClearScriptData();
    // Slot 0 takes both object and player subroutines.
    ParseScriptFilePath("script.txt", 0);

    objectLoop = 32;
    activePlayer = 0;
    for (int t = 0; t < OBJECTSCRIPT_COUNT; ++t) {
        const ObjectScript &s = objectScriptList[t];
        RunSub(s.subStartup.scriptCodePtr, s.subStartup.jumpTablePtr, SUB_SETUP);
        RunSub(s.subMain.scriptCodePtr, s.subMain.jumpTablePtr, SUB_MAIN);
        RunSub(s.subPlayerInteraction.scriptCodePtr, s.subPlayerInteraction.jumpTablePtr, SUB_PLAYERINTERACTION);
        RunSub(s.subDraw.scriptCodePtr, s.subDraw.jumpTablePtr, SUB_DRAW);
    }
    const PlayerScript &ps = playerScriptList[0];
    RunSub(ps.scriptCodePtr_PlayerMain, ps.jumpTablePtr_PlayerMain, SUB_PLAYERMAIN);
    for (int s = 0; s < 256; ++s)
        RunSub(ps.scriptCodePtr_PlayerState[s], ps.jumpTablePtr_PlayerState[s], SUB_PLAYERSTATE);
    return 0;
}
