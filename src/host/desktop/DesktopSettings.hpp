#ifndef KESTAL_HOST_DESKTOP_SETTINGS_HPP
#define KESTAL_HOST_DESKTOP_SETTINGS_HPP

// The desktop's own part of settings.ini: the key and the controller button
// that drive each of the eight logical buttons, and whether the game pauses
// while its window is in the background.
//
// The bindings are [Keyboard 1] and [Controller 1], by SDL's names for
// scancodes and controller buttons. The engine's writer stores the two
// sections as numbers and knows nothing of the pause key, so after it has
// rewritten the file these are put back.

#include <stdint.h>

#include <string>

namespace host {

// Logical buttons in settings order: Up, Down, Left, Right, A, B, C, Start.
const int kLogicalButtons = 8;

struct DesktopSettings {
    int keys[kLogicalButtons];    // SDL_Scancode
    int buttons[kLogicalButtons]; // SDL_GameControllerButton
    bool pauseOnFocusLoss = true;
};

DesktopSettings DefaultDesktopSettings();

// The settings key of logical button i ("Up" ... "Start") and the console
// button bits it sets.
const char *LogicalButtonKey(int i);
uint32_t LogicalButtonConsoleBits(int i);

// The desktop's keys as the file states them, before SDL has made sense of
// the names (reading needs no SDL; a headless run resolves them at its end).
struct DesktopSettingsText {
    bool hasKey[kLogicalButtons] = {};
    std::string keys[kLogicalButtons];
    bool hasButton[kLogicalButtons] = {};
    std::string buttons[kLogicalButtons];
    bool hasPause = false;
    bool pauseOnFocusLoss = true;
};
DesktopSettingsText ReadDesktopSettingsText(const std::string &path);
// Turns the names into SDL's codes (loading SDL for its name tables): a
// missing key keeps the default, an unknown name keeps it too and says so
// on stderr. Without SDL only numbers are understood, said in one line.
DesktopSettings ResolveDesktopSettings(const DesktopSettingsText &text);

// Reads the desktop keys from the settings file at `path` (the two above).
DesktopSettings ReadDesktopSettings(const std::string &path);

// Puts the desktop keys into the settings file the engine has just written:
// names in the two binding sections, the pause key in [Window]. Without SDL
// a binding is written as `asRead` states it (a name it could not make sense
// of outlives the run), else as a number. False (and one line on stderr)
// when the file cannot be read or rewritten.
bool WriteDesktopSettings(const std::string &path, const DesktopSettings &settings,
                          const DesktopSettingsText *asRead = nullptr);

} // namespace host

#endif
