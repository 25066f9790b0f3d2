#ifndef KESTAL_HOST_WINDOW_HPP
#define KESTAL_HOST_WINDOW_HPP

// The desktop window on SDL2's video, keyboard and game-controller APIs:
// what Host.cpp calls when it is not headless.
//
// Everything that does not need a window (pacing, the button latch,
// screenshots) lives in src/host/common/, the bindings in DesktopSettings.

#include <stdint.h>

#include <string>

#include "3ds/Console.hpp"
#include "host/common/Canvas.hpp"
#include "host/desktop/DesktopSettings.hpp"

namespace host {

struct WindowRequest {
    int scale = 2;
    bool fullscreen = false;
    bool vsync = false;
    std::string title;
    std::string home;      // gamecontrollerdb.txt is looked for here
    DesktopSettings settings;
};

// Connects to the display (video and controller subsystems); false, with
// SDL's reason in `why`, when there is none.
bool WindowConnect(std::string *why);
// Opens the window; false (with one line on stderr) when not even the
// smallest window can be had.
bool WindowOpen(const WindowRequest &request);
bool WindowIsOpen();
void WindowClose();
// The connection to the display broke: nothing more may be asked of it.
bool WindowDisplayLost();

// Shows one top-screen buffer (column-major, as the console stores it),
// with `overlay` (a TOP_SCREEN_WIDTH x TOP_SCREEN_HEIGHT canvas) laid over
// it when given.
void WindowPresent(const uint8_t *screen, GSPGPU_FramebufferFormat format, const Canvas *overlay = nullptr);

// A key or mouse event for a tool laid over the picture (kestal --dev's
// level editor): mouse positions in picture pixels (TOP_SCREEN_WIDTH x
// TOP_SCREEN_HEIGHT, outside it when the pointer is on the black border).
struct WindowInput {
    enum Kind { KeyDown, KeyUp, MouseDown, MouseUp, MouseMove, Wheel, Close } kind = KeyDown;
    int key = 0;    // an SDL scancode
    bool ctrl = false, shift = false, repeat = false;
    int button = 0; // 1 left, 2 middle, 3 right
    int x = 0, y = 0;
    int wheel = 0;  // up is positive
};

// Handles every pending event. F12 calls the screenshot hook; F1 to F5 go
// to the function-key hook when one is set. Every other key, the mouse and a
// request to close go first to the input hook when one is set: what it
// takes (returns true for) goes nowhere else, so a close it takes leaves the
// window open.
void WindowPumpEvents(void (*screenshot)());
void WindowSetFunctionKeys(void (*hook)(int n));
void WindowSetInputHook(bool (*hook)(const WindowInput &input));
// Blocks until an event arrives or timeoutMs pass.
void WindowWaitEvent(int timeoutMs);
// The window was closed or destroyed, or the display went away.
bool WindowQuitRequested();
// What the keys asked since the last call, a PlatformRequests value
// (3ds/Platform.hpp): Escape asks for the system menu when the settings'
// DevMenu is on, else for the end. WindowHasRequest looks without taking it.
int WindowTakeRequest();
bool WindowHasRequest();
// The window is minimised or in the background and the settings say pause.
bool WindowWantsPause();

// One logic step's buttons (keyboard and controllers, presses latched).
void WindowScanButtons(uint32_t *held, uint32_t *down);

// The window's state for the settings: the whole-factor scale of its
// windowed size and whether it is full screen.
int WindowScaleForSettings();
bool WindowFullScreen();
// Whether Escape asks for the system menu instead of the end.
void WindowSetEscapeOpensMenu(bool on);

} // namespace host

#endif
