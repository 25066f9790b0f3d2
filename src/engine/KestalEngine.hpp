#ifndef KESTAL_KESTALENGINE_HPP
#define KESTAL_KESTALENGINE_HPP

// The engine object: its run state, engine state (gameMode), colour mode,
// frame rate, the game's texts, the frame buffer and the settings it keeps.
//
// One instance, Engine, built with the defaults below before anything runs.
// It is declared this low so that every layer may read it; its functions
// are defined above it: Init and Run in game/MainLoop.cpp (where Engine
// itself lives), LoadGameConfig in engine/GameConfig.cpp.
//
// Who owns which field (writes it; everyone else only reads):
// - initialised: Init, once start-up is complete; the exit status and the
//   web host read it.
// - running: Init sets it; the loop runs while it holds. Cleared by the
//   ENGINE_EXITGAME step and by the system menu's QUIT (the frame in which
//   it is cleared is still presented).
// - gameMode: the engine state the loop dispatches on each step. Init sets
//   ENGINE_EXITGAME, the system menu (InitSystemMenu, its stage start) sets
//   ENGINE_MAINGAME or ENGINE_SYSMENU, and the desktop host's menu key sets
//   ENGINE_INITSYSMENU. It is how a layer below the loop asks for another
//   state: it sets the field (the stage's own mode in stageMode) and the
//   loop acts on it at its next step. Once it is ENGINE_EXITGAME, FlipScreen
//   presents nothing.
// - gameSpeed: logic steps per displayed frame; nothing changes it.
// - masterPaused, frameStep: the dev session's pause and single step; the
//   loop still scans input while paused, and clears frameStep after each
//   step it lets through.
// - gameWindowText, gameDescriptionText: the game configuration's title
//   and description (LoadGameConfig); the hosts show the title.
// - pixelBuffer: render/Drawing, from InitRenderDevice to
//   ReleaseRenderDevice; SCREEN_XSIZE x SCREEN_YSIZE palette indices that
//   everything that draws writes into.
// - frameCount: the stage loop, one per stage step, reset on a stage load.
// - the settings' values (dataFile, colourMode, refreshRate and the rest):
//   game/Settings reads them at start-up (InitUserdata) and writes them back
//   at exit (writeSettings). dataFile names the pack Init looks for,
//   colourMode picks the palette forms FlipScreen converts through and the
//   screen's format, refreshRate paces the loop and is the stage clock's
//   frames per second; the other values are kept for the write-back, and
//   the desktop host acts on some of them.

#include <stdint.h>

// engineDebugMode, the settings' switch for the log, lives with the log.
#include "3ds/Log.hpp"

typedef uint8_t byte;
typedef uint16_t ushort;
typedef uint32_t uint;

enum KestalStates {
    ENGINE_SYSMENU = 0,
    ENGINE_MAINGAME = 1,
    ENGINE_INITSYSMENU = 2,
    ENGINE_EXITGAME = 3,
};

class KestalEngine
{
public:
    // The settings fields (dataFile, colourMode, devMenu, startList,
    // startStage, fastForwardSpeed and the window's) start at the settings
    // table's defaults, which game/Settings.cpp holds with each one's key and
    // range; InitUserdata then reads them from the file.
    KestalEngine();

    char dataFile[128] = {};

    bool initialised = false;
    bool running = false;

    int gameMode = ENGINE_MAINGAME;
    byte colourMode;

    bool devMenu;
    int startList;
    int startStage;
    int gameSpeed = 1;
    int fastForwardSpeed;
    bool masterPaused = false;
    bool frameStep = false;

    char gameWindowText[64] = {};
    char gameDescriptionText[256] = {};

    byte *pixelBuffer = nullptr;

    bool startFullScreen;
    bool borderless;
    bool vsync;
    bool enhancedScaling;
    int windowScale;
    int refreshRate;

    uint frameCount = 0;

    void Init();
    void Run();

    bool LoadGameConfig(const char *filePath);
};

extern KestalEngine Engine;

#endif
