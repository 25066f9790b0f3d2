// The engine's life: start-up (KestalEngine::Init), the main loop that runs
// the system menu or the stage each logic step (KestalEngine::Run) and the
// console's program body around them (EngineMain).
#include "game/MainLoop.hpp"

#include "engine/KestalEngine.hpp"

#include <stdio.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "3ds/Screen.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/Math.hpp"
#include "engine/Mods.hpp"
#include "game/Rewind.hpp"
#include "game/Settings.hpp"
#include "input/Input.hpp"
#include "menu/SystemMenu.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "stage/StageFiles.hpp"
#include "stage/StageLoop.hpp"

KestalEngine Engine;

// Says on stderr why the game cannot start; the start-up then stops where
// the step failed, as it would without the message.
static bool StartStepOk(bool ok, const char *what)
{
    if (!ok)
        printError("cannot start the game: %s", what);
    return ok;
}

void KestalEngine::Init()
{
    CalculateTrigAngles();
    InitUserdata();
    initMods();

    char path[512];
    snprintf(path, sizeof(path), "%s%s", basePath, dataFile);
    CheckBinFile(path);

    gameMode = ENGINE_EXITGAME;
    running = false;

    char problem[300];
    char packProblem[120] = "";
    if (UsingDataPack() && !CheckPackTables(binFileName, packProblem, (int)sizeof(packProblem))) {
        snprintf(problem, sizeof(problem), "the data pack '%s' is damaged: %s", binFileName, packProblem);
        StartStepOk(false, problem);
        return;
    }
    bool configLoaded = LoadGameConfig(kGameConfigPath);
    if (!configLoaded) {
        if (UsingDataPack())
            snprintf(problem, sizeof(problem), "the data pack '%s' holds no %s", binFileName, kGameConfigPath);
        else
            snprintf(problem, sizeof(problem), "there is no data pack '%s' and %s cannot be read", path,
                     kGameConfigPath);
        StartStepOk(false, problem);
        return;
    }
    snprintf(problem, sizeof(problem), "%s is damaged: it ends before its last stage list", kGameConfigPath);
    if (!StartStepOk(!gameConfigEndedEarly, problem))
        return;
    // With a pack the game boots straight into the first presentation stage.
    snprintf(problem, sizeof(problem), "%s lists no presentation stage to boot into", kGameConfigPath);
    if (!StartStepOk(!UsingDataPack() || stageListCount[STAGELIST_PRESENTATION] > 0, problem))
        return;
    if (StartStepOk(InitRenderDevice() != 0, "no memory for the frame buffer")) {
        if (InitAudioPlayback()) {
            InitSystemMenu();
            ClearScriptData();
            initialised = true;
            running = true;
        }
    }
}

// The console's pacing: what is left of the frame period since the last
// pass is slept out, in single precision and truncated (at 60 a frame that
// took 10 ms sleeps 6); a late frame sleeps nothing and is not made up. The
// next period is measured from the end of the sleep.
static void SleepOutFramePeriod(uint *frameStart, int refreshRate)
{
    float elapsed = (float)(uint)(PlatformGetTicks() - *frameStart);
    // refreshRate comes from the settings; a rate of zero or below would
    // make the period meaningless, so such a rate is not paced at all.
    if (refreshRate > 0) {
        float period = 1000.0f / (float)refreshRate;
        if (period > elapsed)
            PlatformDelay((uint)(period - elapsed));
    }
    *frameStart = PlatformGetTicks();
}

void KestalEngine::Run()
{
    // A host that paces the loop does it inside aptMainLoop (3ds/Platform.hpp).
    const bool sleepsOutFrames = !PlatformPacesLoop();
    uint frameStart = sleepsOutFrames ? PlatformGetTicks() : 0;

    while (running) {
        if (!aptMainLoop())
            break;
        if (sleepsOutFrames)
            SleepOutFramePeriod(&frameStart, refreshRate);

        for (int s = 0; s < gameSpeed; ++s) {
            // The scan runs every step, paused or not. What a host's keys ask
            // beyond the buttons is acted on here: the system menu through
            // the state that re-enters it, before this step is dispatched;
            // the end after this step's frame, as the system menu's QUIT.
            const int request = ProcessInput();
            if (request == PLATFORM_REQUEST_MENU && gameMode != ENGINE_EXITGAME)
                gameMode = ENGINE_INITSYSMENU;
            else if (request == PLATFORM_REQUEST_QUIT)
                running = false;
            if (!masterPaused || frameStep) {
                RunLogicStep();
                FlipScreen();
                AdvanceMusicClock();
                RecordRewindStep();
                frameStep = false;
            }
        }
    }

    ReleaseAudioDevice();
    ReleaseRenderDevice();
    writeSettings();
    saveMods();
}

void RunLogicStep()
{
    switch (Engine.gameMode) {
        case ENGINE_SYSMENU: ProcessSystemMenu(); break;
        case ENGINE_MAINGAME: ProcessStage(); break;
        case ENGINE_INITSYSMENU:
            Engine.LoadGameConfig(kGameConfigPath);
            InitSystemMenu();
            ResetCurrentStageFolder();
            break;
        case ENGINE_EXITGAME: Engine.running = false; break;
        default: break;
    }
}

void EngineStartUp()
{
    _3ds_init();
    Engine.Init();
    _3ds_setColorDepth(Engine.colourMode);
}

int EngineRunToEnd()
{
    Engine.Run();
    _3ds_exit();
    return Engine.initialised ? 0 : 1;
}

int EngineMain()
{
    EngineStartUp();
    return EngineRunToEnd();
}
