#include "engine/KestalEngine.hpp"

#include <stdio.h>
#include <string.h>

#include "3ds/3ds_func.hpp"
#include "3ds/Platform.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/Math.hpp"
#include "engine/Userdata.hpp"
#include "input/Input.hpp"
#include "menu/Debug.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "stage/Scene.hpp"

KestalEngine Engine;
bool engineDebugMode = false;

// Never asks to stop; the loop ends through aptMainLoop or ENGINE_EXITGAME instead.
bool processEvents() { return true; }

// Set by LoadGameConfig when the file ended before its last stage list.
static bool gameConfigCut = false;

const char kGameConfigPath[] = "Data/Game/GameConfig.bin";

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
    if (!StartStepOk(!gameConfigCut, problem))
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

        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFB to 5
        // gives 10.
        float elapsed = (float)(uint)(PlatformGetTicks() - frameStart);
        // refreshRate comes from the settings; a rate of zero or below would
        // make the period meaningless, so such a rate is not paced at all.
        if (refreshRate > 0) {
            // At a rate of 60 the period is about 16.67; after 10 ticks of work the delay is 6,
            // the fraction being dropped.
            float period = 1000.0f / (float)refreshRate;
            if (period > elapsed)
                PlatformDelay((uint)(period - elapsed));
        }
        // Read again after the delay, so the next measurement covers the work and not the wait.
        frameStart = PlatformGetTicks();

        // Assigned before the steps, so that a false set by ENGINE_EXITGAME below survives until
        // the loop test.
        running = processEvents();
        for (int s = 0; s < gameSpeed; ++s) {
            // Outside the pause test, so input is still read while the game is paused.
            ProcessInput();
            if (!masterPaused || frameStep) {
                switch (gameMode) {
                    case ENGINE_SYSMENU: ProcessSystemMenu(); break;
                    case ENGINE_MAINGAME: ProcessStage(); break;
                    case ENGINE_INITSYSMENU:
                        LoadGameConfig(kGameConfigPath);
                        InitSystemMenu();
                        ResetCurrentStageFolder();
                        break;
                    case ENGINE_EXITGAME: running = false; break;
                    default: break;
                }
                FlipScreen();
                // Cleared after one step: when paused with a gameSpeed of 4, a single frameStep
                // advances one step and the other three are skipped.
                frameStep = false;
            }
        }
    }

    // Also reached after a failed Init.
    ReleaseAudioDevice();
    ReleaseRenderDevice();
    writeSettings();
    saveMods();
}

bool ReadConfigString(char *dest, int capacity)
{
    byte len = 0;
    FileRead(&len, 1);
    // Past the end of the file the reader leaves the buffer as it was.
    char buffer[256] = {};
    FileRead(buffer, len);
    buffer[len] = 0;
    StrCopyCut(dest, buffer, capacity);
    return len < capacity;
}

void SkipConfigString()
{
    byte len = 0;
    FileRead(&len, 1);
    char buffer[256];
    FileRead(buffer, len);
}

// Reads the open game configuration into the engine's fields.
static void ReadGameConfig(KestalEngine *engine, const char *filePath, const FileInfo &info)
{
    bool cut = false;
    cut |= !ReadConfigString(engine->gameWindowText, (int)sizeof(engine->gameWindowText));
    char secondText[64];
    cut |= !ReadConfigString(secondText, (int)sizeof(secondText));
    cut |= !ReadConfigString(engine->gameDescriptionText, (int)sizeof(engine->gameDescriptionText));

    byte count = 0;
    FileRead(&count, 1);
    for (int i = 0; i < count; ++i) SkipConfigString();

    FileRead(&count, 1);
    globalVariablesCount = count;
    for (int i = 0; i < count; ++i) {
        cut |= !ReadConfigString(globalVariableNames[i], (int)sizeof(globalVariableNames[i]));
        byte b[4];
        FileRead(b, 4);
        globalVariables[i] = (int)(((uint)b[0] << 24) + ((uint)b[1] << 16) + ((uint)b[2] << 8) + b[3]);
    }

    FileRead(&count, 1);
    for (int i = 0; i < count; ++i) SkipConfigString();

    FileRead(&count, 1);
    for (int i = 0; i < count; ++i) {
        SkipConfigString();
        SkipConfigString();
        SkipConfigString();
    }

    static const int listTarget[STAGELIST_MAX] = { STAGELIST_PRESENTATION, STAGELIST_REGULAR, STAGELIST_SPECIAL,
                                                   STAGELIST_BONUS };
    for (int l = 0; l < STAGELIST_MAX; ++l) {
        int target = listTarget[l];
        FileRead(&count, 1);
        stageListCount[target] = count;
        for (int s = 0; s < count; ++s) {
            SceneInfo *scene = &stageList[target][s];
            cut |= !ReadConfigString(scene->folder, (int)sizeof(scene->folder));
            cut |= !ReadConfigString(scene->id, (int)sizeof(scene->id));
            cut |= !ReadConfigString(scene->name, (int)sizeof(scene->name));
            byte highlight = 0;
            FileRead(&highlight, 1);
            scene->highlighted = highlight != 0;
        }
    }

    if (cut)
        printLog("GameConfig: strings longer than their fields were cut");
    // A loose file's reader hands out zeros at its end; a pack entry's runs on
    // into the next entry.
    gameConfigCut = readPastEnd || (long long)GetFilePosition() > (long long)info.fileSize;
    if (gameConfigCut)
        printLog("GameConfig: '%s' ends early; missing entries read as empty", filePath);
    CloseFile();
}

bool KestalEngine::LoadGameConfig(const char *filePath)
{
    FileInfo info;
    if (!LoadFile(filePath, &info))
        return false;
    ReadGameConfig(this, filePath, info);
    // A bad mod never stops the game: its cut configuration gives way to the
    // game's own.
    if (gameConfigCut && info.isMod && LoadWithoutMods(filePath, &info)) {
        printLog("GameConfig: the mod's '%s' is cut short; the game's own is read", filePath);
        ReadGameConfig(this, filePath, info);
    }
    return true;
}

int EngineMain()
{
    _3ds_init();
    Engine.Init();
    _3ds_setColorDepth();
    Engine.Run();
    _3ds_exit();
    // The console ignores it; a desktop host makes it the exit status.
    return Engine.initialised ? 0 : 1;
}
