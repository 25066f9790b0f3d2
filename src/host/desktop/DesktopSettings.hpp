#ifndef KESTAL_HOST_DESKTOP_SETTINGS_HPP
#define KESTAL_HOST_DESKTOP_SETTINGS_HPP

// The desktop's own part of settings.ini: which key and which controller
// button drive each of the eight logical buttons ([Keyboard 1] and
// [Controller 1], by SDL's names for scancodes and controller buttons, from
// name tables of our own so that no SDL library is needed to read or write
// them), whether the game pauses while its window is in the background, and
// where the window was and how large when the game last ended.
// They are rows of the engine's settings table, read and written with the
// engine's own in the one read at start-up and the one write at exit.

#include <stdint.h>

#include "input/Input.hpp"

namespace host {

// Logical buttons in settings order: Up, Down, Left, Right, A, B, C, Start.
const int kLogicalButtons = INPUT_DEVICE_ENTRIES;

struct DesktopSettings {
    int keys[kLogicalButtons];    // SDL_Scancode
    int buttons[kLogicalButtons]; // SDL_GameControllerButton
    bool pauseOnFocusLoss;
    // The windowed place (the window's own, decorations aside) and whether
    // it was maximised; a width or height of 0 is "none remembered".
    int windowX, windowY, windowWidth, windowHeight;
    bool maximised;
};

DesktopSettings DefaultDesktopSettings();

// The default binding of logical button i: its scancode and controller
// button.
int DefaultKey(int i);
int DefaultButton(int i);

// The settings key of logical button i ("Up" ... "Start") and the console
// button bits it sets.
const char *LogicalButtonKey(int i);
uint32_t LogicalButtonConsoleBits(int i);

// Hands the desktop's rows to the engine's settings table, reading into and
// writing from *settings (which must outlive the run): after this the
// engine's start-up fills it from the file and its exit writes it back, its
// keys and buttons by name. Null takes the rows back.
void UseDesktopSettings(DesktopSettings *settings);

// The name tables, as SDL has them: a scancode's name ("" for none), the
// scancode a name gives (any letter case; 0 for none), a controller button's
// name ("" for none) and the button a name gives (-1 for none).
const char *KeyName(int scancode);
int KeyFromName(const char *name);
const char *ControllerButtonName(int button);
int ControllerButtonFromName(const char *name);

} // namespace host

#endif
