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

bool processEvents() { return true; }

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
    if (usingBinFile && !CheckPackTables(binFileName, packProblem, (int)sizeof(packProblem))) {
        snprintf(problem, sizeof(problem), "the data pack '%s' is damaged: %s", binFileName, packProblem);
        StartStepOk(false, problem);
        return;
    }
    bool configLoaded = LoadGameConfig(kGameConfigPath);
    if (!configLoaded) {
        if (usingBinFile)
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
    if (!StartStepOk(!usingBinFile || stageListCount[STAGELIST_PRESENTATION] > 0, problem))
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

void KestalEngine::Run()
{
    uint frameStart = PlatformGetTicks();

    while (running) {
        if (!aptMainLoop())
            break;

        float elapsed = (float)(uint)(PlatformGetTicks() - frameStart);
        // refreshRate comes from the settings; a rate of zero or below would
        // make the period meaningless, so such a rate is not paced at all.
        if (refreshRate > 0) {
            float period = 1000.0f / (float)refreshRate;
            if (period > elapsed)
                PlatformDelay((uint)(period - elapsed));
        }
        frameStart = PlatformGetTicks();

        running = processEvents();
        for (int s = 0; s < gameSpeed; ++s) {
            ProcessInput();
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

int EngineMain()
{
    _3ds_init();
    Engine.Init();
    _3ds_setColorDepth(Engine.colourMode);
    Engine.Run();
    _3ds_exit();
    // The console ignores it; a desktop host makes it the exit status.
    return Engine.initialised ? 0 : 1;
}
