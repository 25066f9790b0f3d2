#ifndef KESTAL_HOST_PLAYER_OPTIONS_HPP
#define KESTAL_HOST_PLAYER_OPTIONS_HPP

// The player's options in the desktop window: Escape (F10 with DevMenu on,
// or a controller's Back) opens them, the window's keys and controller
// buttons drive them, and each change goes at once to the window, the
// bindings, the volumes and the values the settings file is written from.
// The menu itself is host/common/OptionsMenu; Host.cpp holds the game
// still while it is open.

#include "host/common/Canvas.hpp"
#include "host/desktop/DesktopSettings.hpp"
#include "host/desktop/Window.hpp"

namespace host {

// When the window opens: the bindings the options change (the desktop's
// settings rows read and write them), and whether Escape keeps its system
// menu meaning (then F10 opens the options).
void AttachOptions(DesktopSettings *settings, bool devMenu);
void DetachOptions();
// The window's button hook.
bool OptionsInput(const WindowButtonInput &input);
// Opens them as Escape does.
void ShowOptions();
bool OptionsShown();
// The Sound screen is up: its volumes are to be heard.
bool OptionsWantSound();
// Quit was answered Yes (asked once: the answer is taken).
bool TakeOptionsQuit();
// The menu as it stands now, drawn for laying over the picture.
const Canvas *OptionsCanvas();
// The "Paused" sign of a game stood still for lack of focus.
const Canvas *PausedSignCanvas();

} // namespace host

#endif
