// The engine's rows of settings.ini (every key, its default, range and
// comment, in file order) and the start-up read and exit write through them.
#include "game/Settings.hpp"

#include <stdio.h>

#include "3ds/Console.hpp"
#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "audio/Audio.hpp"
#include "engine/Ini.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/SettingsTable.hpp"
#include "formats/DataPack.hpp"
#include "input/Input.hpp"
#include "render/Drawing.hpp"

namespace {

#define KEYBOARD(i) WrittenSetting(kKeyboardSettings, kButtonSettingKeys[i], &inputDevice[i].keyMappings)
#define CONTROLLER(i) WrittenSetting(kControllerSettings, kButtonSettingKeys[i], &inputDevice[i].contMappings)

// Where two definitions of a default disagreed, the settings file's own
// defaults won: RefreshRate 60 (the engine object said 30), EnhancedScaling
// true (it said false), ScreenWidth the top screen's 400 (the frame's derived
// positions started from 320). The engine object and the derived positions
// now start from these.
constexpr SettingRow kEngineSettings[] = {
    BoolSetting("Dev", "DevMenu", &Engine.devMenu, false, "DevMenuComment",
                "Enable this flag to activate dev menu via the ESC key"),
    BoolSetting("Dev", "EngineDebugMode", &engineDebugMode, false, "DebugModeComment",
                "Enable this flag to activate features used for debugging the engine (may result in slightly slower "
                "game speed)"),
    IntSetting("Dev", "StartingCategory", &Engine.startList, 0, "SCComment", "Sets the starting category ID"),
    IntSetting("Dev", "StartingScene", &Engine.startStage, 0, "SSComment", "Sets the starting scene ID"),
    IntSetting("Dev", "FastForwardSpeed", &Engine.fastForwardSpeed, 8, "FFComment",
               "Determines how fast the game will be when fastforwarding is active"),
    TextSetting("Dev", "DataFile", Engine.dataFile, (int)sizeof(Engine.dataFile), kDataPackName, "DataFileComment",
                "Determines what Dalvo file will be loaded"),

    BoolSetting(kWindowSettings, "FullScreen", &Engine.startFullScreen, false, "FSComment",
                "Determines if the window will be fullscreen or not"),
    BoolSetting(kWindowSettings, "Borderless", &Engine.borderless, false, "BLComment",
                "Determines if the window will be borderless or not"),
    BoolSetting(kWindowSettings, "VSync", &Engine.vsync, false, "VSComment", "Determines if VSync will be active or not"),
    BoolSetting(kWindowSettings, "EnhancedScaling", &Engine.enhancedScaling, true, "ESComment",
                "Determines if Enhanced Scaling will be active or not. Only affects non-multiple resolutions."),
    IntSetting(kWindowSettings, "WindowScale", &Engine.windowScale, 2, "WSComment", "How big the window will be"),
    // The frame is copied into the top screen's columns and is drawn in
    // 16-pixel tiles; a width outside that cannot be shown.
    IntSetting(kWindowSettings, "ScreenWidth", &SCREEN_XSIZE, SCREEN_XSIZE_MAX, "SWComment",
               "How wide the base screen will be in pixels", 16, SCREEN_XSIZE_MAX),
    // The frame period is whole milliseconds of 1000 / rate, and the stage
    // clock counts seconds in frames: a rate below 1 or above 1000 means
    // nothing to either.
    IntSetting(kWindowSettings, "RefreshRate", &Engine.refreshRate, 60, "RRComment", "Determines the target FPS", 1,
               1000),
    ByteSetting(kWindowSettings, "ColourMode", &Engine.colourMode, 1, "CMComment",
                "Determines the output colour mode (0 = 8-bit, 1 = 16-bit, 2 = 32-bit)", 0, 2),

    VolumeSetting("Audio", "BGMVolume", &bgmVolume, 100),
    VolumeSetting("Audio", "SFXVolume", &sfxVolume, 100),

    // The console has no other keys to map: these stay as the engine holds them.
    WrittenSetting(kKeyboardSettings, kButtonSettingKeys[0], &inputDevice[0].keyMappings, "IK1Comment",
                   "Keyboard Mappings for P1 (Based on: https://wiki.libsdl.org/SDL_Scancode)"),
    KEYBOARD(1), KEYBOARD(2), KEYBOARD(3), KEYBOARD(4), KEYBOARD(5), KEYBOARD(6), KEYBOARD(7),
    CONTROLLER(0), CONTROLLER(1), CONTROLLER(2), CONTROLLER(3), CONTROLLER(4), CONTROLLER(5), CONTROLLER(6),
    CONTROLLER(7),
};
const int kEngineSettingCount = (int)(sizeof(kEngineSettings) / sizeof(kEngineSettings[0]));

#undef KEYBOARD
#undef CONTROLLER

} // namespace

KestalEngine::KestalEngine()
{
    CopySettingDefaults(kEngineSettings, kEngineSettingCount, &Engine, this, sizeof(KestalEngine));
}

void GetSettingsPath(char *dest, int capacity) { snprintf(dest, (size_t)capacity, "%ssettings.ini", basePath); }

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
        ReadSettings(&ini, kEngineSettings, kEngineSettingCount);
    }
    else {
        IniParser ini;
        FirstRunSettings(&ini, kEngineSettings, kEngineSettingCount);
        ini.Write(path);
    }
    SetScreenSize(SCREEN_XSIZE, SCREEN_YSIZE);
}

void writeSettings()
{
    IniParser ini;
    StoreSettings(&ini, kEngineSettings, kEngineSettingCount);
    char path[600];
    GetSettingsPath(path, (int)sizeof(path));
    ini.Write(path);
}
