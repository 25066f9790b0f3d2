// Reading and writing settings.ini: every key, its default and its range.
#include "game/Settings.hpp"

#include <stdio.h>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/Ini.hpp"
#include "engine/KestalEngine.hpp"
#include "formats/DataPack.hpp"
#include "input/Input.hpp"
#include "render/Drawing.hpp"

void GetSettingsPath(char *dest, int capacity) { snprintf(dest, (size_t)capacity, "%ssettings.ini", basePath); }

static int ClampVolume(float value)
{
    int v = (int)(value * 100);
    if (v < 0)
        v = 0;
    if (v > 100)
        v = 100;
    return v;
}

// A setting outside what it can mean is cut to the nearest bound it can.
static int ClampSetting(const char *key, int value, int low, int high)
{
    if (value >= low && value <= high)
        return value;
    const int cut = value < low ? low : high;
    printLog("Settings: %s %d out of range, using %d", key, value, cut);
    return cut;
}

void InitUserdata()
{
    char path[600];
    GetSettingsPath(path, (int)sizeof(path));

    long long size = 0;
    const int kind = PlatformPathKind(path, &size);
    if (kind == PLATFORM_ENTRY_FOLDER || kind == PLATFORM_ENTRY_OTHER)
        printError("'%s' is not a regular file; using the default settings", path);
    else if (size > INI_FILE_MAX)
        printError("'%s' is larger than %d bytes; only its start is read", path, INI_FILE_MAX);
    if (kind != PLATFORM_ENTRY_NONE) {
        IniParser ini(path);

        if (!ini.GetBool("Dev", "DevMenu", &Engine.devMenu))
            Engine.devMenu = false;
        if (!ini.GetBool("Dev", "EngineDebugMode", &engineDebugMode))
            engineDebugMode = false;
        if (!ini.GetInteger("Dev", "StartingCategory", &Engine.startList))
            Engine.startList = 0;
        if (!ini.GetInteger("Dev", "StartingScene", &Engine.startStage))
            Engine.startStage = 0;
        if (!ini.GetInteger("Dev", "FastForwardSpeed", &Engine.fastForwardSpeed))
            Engine.fastForwardSpeed = 8;
        char dataFile[256];
        if (ini.GetString("Dev", "DataFile", dataFile))
            StrCopyCut(Engine.dataFile, dataFile, (int)sizeof(Engine.dataFile));
        else
            StrCopy(Engine.dataFile, kDataPackName);

        if (!ini.GetBool("Window", "FullScreen", &Engine.startFullScreen))
            Engine.startFullScreen = false;
        if (!ini.GetBool("Window", "Borderless", &Engine.borderless))
            Engine.borderless = false;
        if (!ini.GetBool("Window", "VSync", &Engine.vsync))
            Engine.vsync = false;
        if (!ini.GetBool("Window", "EnhancedScaling", &Engine.enhancedScaling))
            Engine.enhancedScaling = true;
        if (!ini.GetInteger("Window", "WindowScale", &Engine.windowScale))
            Engine.windowScale = 2;
        if (!ini.GetInteger("Window", "ScreenWidth", &SCREEN_XSIZE))
            SCREEN_XSIZE = SCREEN_XSIZE_MAX;
        if (!ini.GetInteger("Window", "RefreshRate", &Engine.refreshRate))
            Engine.refreshRate = 60;
        // The frame period is whole milliseconds of 1000 / rate, and the stage
        // clock counts seconds in frames: a rate below 1 or above 1000 means
        // nothing to either.
        Engine.refreshRate = ClampSetting("RefreshRate", Engine.refreshRate, 1, 1000);

        int colourMode = Engine.colourMode;
        if (!ini.GetInteger("Window", "ColourMode", &colourMode))
            colourMode = 1;
        // Stored as a byte: 257 must not come out as 1.
        Engine.colourMode = (byte)ClampSetting("ColourMode", colourMode, 0, 2);

        float bgm = 1.0f;
        float sfx = 1.0f;
        if (!ini.GetFloat("Audio", "BGMVolume", &bgm))
            bgm = 1.0f;
        if (!ini.GetFloat("Audio", "SFXVolume", &sfx))
            sfx = 1.0f;
        bgmVolume = ClampVolume(bgm);
        sfxVolume = ClampVolume(sfx);
    }
    else {
        IniParser ini;

        Engine.devMenu = false;
        ini.SetBool("Dev", "DevMenu", Engine.devMenu);
        engineDebugMode = false;
        ini.SetBool("Dev", "EngineDebugMode", engineDebugMode);
        Engine.startList = 0;
        ini.SetInteger("Dev", "StartingCategory", Engine.startList);
        Engine.startStage = 0;
        ini.SetInteger("Dev", "StartingScene", Engine.startStage);
        Engine.fastForwardSpeed = 8;
        ini.SetInteger("Dev", "FastForwardSpeed", Engine.fastForwardSpeed);
        StrCopy(Engine.dataFile, kDataPackName);
        ini.SetString("Dev", "DataFile", Engine.dataFile);

        Engine.startFullScreen = false;
        ini.SetBool("Window", "FullScreen", Engine.startFullScreen);
        Engine.borderless = false;
        ini.SetBool("Window", "Borderless", Engine.borderless);
        Engine.vsync = false;
        ini.SetBool("Window", "VSync", Engine.vsync);
        Engine.enhancedScaling = true;
        ini.SetBool("Window", "EnhancedScaling", Engine.enhancedScaling);
        Engine.windowScale = 2;
        ini.SetInteger("Window", "WindowScale", Engine.windowScale);
        SCREEN_XSIZE = SCREEN_XSIZE_MAX;
        ini.SetInteger("Window", "ScreenWidth", SCREEN_XSIZE);
        Engine.refreshRate = 60;
        ini.SetInteger("Window", "RefreshRate", Engine.refreshRate);
        Engine.colourMode = 1;
        ini.SetInteger("Window", "ColourMode", Engine.colourMode);

        ini.SetFloat("Audio", "BGMVolume", bgmVolume / 100.0f);
        ini.SetFloat("Audio", "SFXVolume", sfxVolume / 100.0f);

        ini.Write(path);
    }

    // The frame is copied into the top screen's columns and is drawn in
    // 16-pixel tiles; a width outside that range cannot be shown, so it is cut.
    SCREEN_XSIZE = ClampSetting("ScreenWidth", SCREEN_XSIZE, 16, SCREEN_XSIZE_MAX);
    SetScreenSize(SCREEN_XSIZE, SCREEN_YSIZE);
}

void writeSettings()
{
    IniParser ini;

    ini.SetComment("Dev", "DevMenuComment", "Enable this flag to activate dev menu via the ESC key");
    ini.SetBool("Dev", "DevMenu", Engine.devMenu);
    ini.SetComment("Dev", "DebugModeComment",
                   "Enable this flag to activate features used for debugging the engine (may result in slightly "
                   "slower game speed)");
    ini.SetBool("Dev", "EngineDebugMode", engineDebugMode);
    ini.SetComment("Dev", "SCComment", "Sets the starting category ID");
    ini.SetInteger("Dev", "StartingCategory", Engine.startList);
    ini.SetComment("Dev", "SSComment", "Sets the starting scene ID");
    ini.SetInteger("Dev", "StartingScene", Engine.startStage);
    ini.SetComment("Dev", "FFComment", "Determines how fast the game will be when fastforwarding is active");
    ini.SetInteger("Dev", "FastForwardSpeed", Engine.fastForwardSpeed);
    ini.SetComment("Dev", "DataFileComment", "Determines what Dalvo file will be loaded");
    ini.SetString("Dev", "DataFile", Engine.dataFile);

    ini.SetComment("Window", "FSComment", "Determines if the window will be fullscreen or not");
    ini.SetBool("Window", "FullScreen", Engine.startFullScreen);
    ini.SetComment("Window", "BLComment", "Determines if the window will be borderless or not");
    ini.SetBool("Window", "Borderless", Engine.borderless);
    ini.SetComment("Window", "VSComment", "Determines if VSync will be active or not");
    ini.SetBool("Window", "VSync", Engine.vsync);
    ini.SetComment("Window", "ESComment",
                   "Determines if Enhanced Scaling will be active or not. Only affects non-multiple resolutions.");
    ini.SetBool("Window", "EnhancedScaling", Engine.enhancedScaling);
    ini.SetComment("Window", "WSComment", "How big the window will be");
    ini.SetInteger("Window", "WindowScale", Engine.windowScale);
    ini.SetComment("Window", "SWComment", "How wide the base screen will be in pixels");
    ini.SetInteger("Window", "ScreenWidth", SCREEN_XSIZE);
    ini.SetComment("Window", "RRComment", "Determines the target FPS");
    ini.SetInteger("Window", "RefreshRate", Engine.refreshRate);
    ini.SetComment("Window", "CMComment", "Determines the output colour mode (0 = 8-bit, 1 = 16-bit, 2 = 32-bit)");
    ini.SetInteger("Window", "ColourMode", Engine.colourMode);

    ini.SetFloat("Audio", "BGMVolume", bgmVolume / 100.0f);
    ini.SetFloat("Audio", "SFXVolume", sfxVolume / 100.0f);

    ini.SetComment("Keyboard 1", "IK1Comment",
                   "Keyboard Mappings for P1 (Based on: https://wiki.libsdl.org/SDL_Scancode)");
    static const char *const keyNames[8] = { "Up", "Down", "Left", "Right", "A", "B", "C", "Start" };
    for (int i = 0; i < 8; ++i) ini.SetInteger("Keyboard 1", keyNames[i], inputDevice[i].keyMappings);
    for (int i = 0; i < 8; ++i) ini.SetInteger("Controller 1", keyNames[i], inputDevice[i].contMappings);

    char path[600];
    GetSettingsPath(path, (int)sizeof(path));
    ini.Write(path);
}
