// Loading the running stage again in place, for a creator who changed its
// files while it runs: the stage starts over on the new files while the
// clock, the music and the player's place go on.

#include <string.h>

#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "gfx/SpriteSheets.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "stage/StageFiles.hpp"
#include "stage/StageLoop.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

struct KeptGlobals {
    int count;
    char names[GLOBALVAR_COUNT][32];
    int values[GLOBALVAR_COUNT];
};

// Static: the table is too large for a console's stack.
KeptGlobals keptGlobals;

void KeepGlobals()
{
    keptGlobals.count = globalVariablesCount < GLOBALVAR_COUNT ? globalVariablesCount : GLOBALVAR_COUNT;
    for (int i = 0; i < keptGlobals.count; ++i) {
        memcpy(keptGlobals.names[i], globalVariableNames[i], sizeof(keptGlobals.names[i]));
        keptGlobals.values[i] = globalVariables[i];
    }
}

// A variable keeps its value when the new configuration still has one of
// its name; new ones start from the configuration's value.
void RestoreGlobals()
{
    for (int i = 0; i < globalVariablesCount && i < GLOBALVAR_COUNT; ++i) {
        for (int k = 0; k < keptGlobals.count; ++k) {
            if (strcmp(globalVariableNames[i], keptGlobals.names[k]) == 0) {
                globalVariables[i] = keptGlobals.values[k];
                break;
            }
        }
    }
}

} // namespace

bool ReloadStage()
{
    if (Engine.gameMode != ENGINE_MAINGAME || stageMode == STAGEMODE_LOAD)
        return false;

    const bool hadPlayer = objectEntityList[0].type == OBJ_TYPE_PLAYER;
    const int playerX = playerList[0].XPos, playerY = playerList[0].YPos;
    const int keptMode = stageMode;
    const bool keptPause = pauseEnabled, keptTime = timeEnabled;
    const int keptCounter = frameCounter, keptHundredths = stageMilliseconds, keptSeconds = stageSeconds,
              keptMinutes = stageMinutes;
    const uint keptFrames = Engine.frameCount;
    KeepGlobals();
    KeepMusicThroughLoad();

    Engine.LoadGameConfig(kGameConfigPath);
    RestoreGlobals();
    // The stage may be gone from its list; its list's first stage stands in.
    if (activeStageList < 0 || activeStageList >= STAGELIST_MAX)
        activeStageList = 0;
    if (stageListPosition >= stageListCount[activeStageList])
        stageListPosition = 0;

    StopAllSfx();
    ReleaseGlobalSfx();
    LoadGlobalSfx();
    ClearGraphicsData();
    LoadPlayerFromList(playerCharacter[0], 0);
    ResetCurrentStageFolder();
    LoadCurrentStage();

    stageMode = keptMode == STAGEMODE_PAUSED ? STAGEMODE_PAUSED : STAGEMODE_NORMAL;
    pauseEnabled = keptPause;
    timeEnabled = keptTime;
    frameCounter = keptCounter;
    stageMilliseconds = keptHundredths;
    stageSeconds = keptSeconds;
    stageMinutes = keptMinutes;
    Engine.frameCount = keptFrames;

    const TileLayer &layout = stageLayouts[0];
    const int x = playerX >> 16, y = playerY >> 16;
    const bool room = x >= 0 && y >= 0 && x < layout.width * 128 && y < layout.height * 128;
    if (!hadPlayer || objectEntityList[0].type != OBJ_TYPE_PLAYER || !room)
        return false;
    playerList[0].XPos = playerX;
    playerList[0].YPos = playerY;
    PlaceCameraOnPlayer();
    return true;
}
