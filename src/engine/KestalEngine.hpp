#ifndef KESTAL_ENGINE_HPP
#define KESTAL_ENGINE_HPP

// The engine object: its run state, engine state (gameMode), colour mode,
// frame rate, the game's texts, the frame buffer and the settings it keeps.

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
