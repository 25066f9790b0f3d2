#ifndef KESTAL_SETTINGS_HPP
#define KESTAL_SETTINGS_HPP

// settings.ini in the per-game folder: read at start-up into the values the
// engine runs with (created with defaults when missing), written back whole
// at exit. The engine's rows of the settings table are in Settings.cpp; a
// host adds its own with SetHostSettings (engine/SettingsTable.hpp).

#include "input/Input.hpp"

void InitUserdata();
void writeSettings();

// Full path of settings.ini in the per-game folder.
void GetSettingsPath(char *dest, int capacity);

// The sections holding the eight logical buttons' bindings, and each
// button's key there, in the order of inputDevice (UP ... START).
constexpr const char *kKeyboardSettings = "Keyboard 1";
constexpr const char *kControllerSettings = "Controller 1";
constexpr const char *kWindowSettings = "Window";
constexpr const char *kButtonSettingKeys[INPUT_DEVICE_ENTRIES] = { "Up", "Down", "Left", "Right", "A", "B", "C", "Start" };

#endif
