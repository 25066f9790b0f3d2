#ifndef KESTAL_HOST_HPP
#define KESTAL_HOST_HPP

// The desktop implementation of the console library contract (see
// src/3ds/Console.hpp and src/3ds/Platform.hpp): the run's options, its
// hooks and the window's opening.
//
// Two back ends: an SDL2 window (Window.cpp) and a headless one (no window,
// the silent mixer, and no SDL loaded before the last frame). Defaults are
// headless and uncapped, which is what tests want.

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "host/common/Canvas.hpp"
#include "host/common/Replay.hpp"
#include "host/common/Screen.hpp"

namespace host {

struct Options {
    bool headless = true;
    bool uncapped = true;
    long frames = 0; // 0: no limit
    int scale = 0;           // 0: the settings' WindowScale
    bool fullscreen = false; // true overrides the settings' FullScreen
    std::string home = "."; // where F12 screenshots go
    // The process ends right after the run (kestal itself, never a test
    // running the engine in-process): a headless run then leaves SDL's silent
    // dummy device to the end of the process instead of closing it, as
    // closing waits two device buffers (46 ms) for it to drain.
    bool processEndsAfterRun = false;
};

void Configure(const Options &options);
const Options &GetOptions();

// Between the two halves of the program's body (EngineStartUp and
// EngineRunToEnd in game/MainLoop.hpp), when the engine has read its settings
// and the game's title: reads the desktop's keys of the settings file and,
// when gfxInitDefault reached a display, opens the window. Headless it only
// reads the keys (to carry them through to the file at exit).
void OpenWindow();

// Buttons for logic step n (1-based) come from held[n - 1] (or from the
// runs in order); past the end no button is held. Replaces keyboard and
// joystick input.
void SetReplay(const std::vector<uint32_t> &held);
void SetReplay(const std::vector<ReplayRun> &runs);
void ClearReplay();

// Called after each scan with the step number and the held word.
void SetScanHook(std::function<void(long step, uint32_t held)> hook);
// Makes the scan in progress ask for `request` (a PlatformRequests value of
// 3ds/Platform.hpp) as the window's Escape key does: for tests, from the
// scan hook.
void SetScanRequest(int request);
// Called after each buffer swap with the step in which the frame was presented.
void SetPresentHook(std::function<void(long step)> hook);

// Called at the top of every pass of the main loop, between logic steps
// (kestal --dev looks for changes and reloads there). It returns true when
// it took so long that frame pacing should start over.
void SetLoopHook(std::function<bool()> hook);
// What the window lays over each picture it shows, or null for nothing: a
// mark over the shown picture only, never part of the presented frame that
// hashes, screenshots and recordings read.
void SetOverlaySource(std::function<const Canvas *(double stepMs)> source);
// Whether the window should show the picture again at the top of a pass,
// though the engine presented no new frame (its master pause).
void SetRepresentHook(std::function<bool()> hook);
// The window's F1 to F5 go here (n = 1 to 5) instead of anywhere else.
void SetFunctionKeyHook(std::function<void(int n)> hook);
// The window's other keys, its mouse and its close button go here first
// (host/desktop/Window.hpp, WindowInput); what it returns true for goes
// nowhere else.
struct WindowInput;
void SetInputHook(std::function<bool(const WindowInput &input)> hook);

// Logic steps so far (one per hidScanInput).
long StepCount();
// Resets the step counter, buttons and quit state (for tests that run the
// engine more than once in one process).
void Reset();
// After a saved state was put back: the steps go on from `step`, and the
// next scan's newly pressed buttons are those not held in that step.
void ResumeAt(long step, uint32_t held, uint32_t pressed);
// Makes aptMainLoop() return false from now on.
void RequestQuit();
// Every signal whose default is to end the process (Ctrl+C, SIGTERM, a lost
// terminal's SIGHUP, SIGQUIT, the alarms and user signals) ends the run after
// the step in progress, through the normal shutdown; a closed pipe or a file
// size limit makes the write fail instead, where it is reported. Set by the
// console's start-up, and by kestal before anything of its own is made.
void CatchEndingSignals();
// True once one of those signals arrived (until Reset).
bool EndingSignalArrived();
// True when a window was asked for but no display could be opened, so the run
// went on headless.
bool FellBackToHeadless();
// True when a display was there but no window could be opened on it.
bool WindowFailed();

// The frame last presented and the whole screen upright: ReadPresentedFrame
// and ReadPresentedScreenRGB in host/Screen.hpp.

// Hands the pacing to the engine's loop, as on the console, on this tick
// counter and sleep (for tests that check the loop's arithmetic): every sleep
// the loop asks for goes to `delay`, uncapped or not. Empty functions give the
// pacing back to the host.
void SetTimeSource(std::function<uint32_t()> ticks, std::function<void(uint32_t)> delay);

// The file names SDL2 and SDL2_mixer are loaded from (nullptr: their usual
// sonames), for tests of a missing library; what was loaded before is
// forgotten, so the next load opens these (host/SdlLibrary.hpp).
void SetSdlLibraryNames(const char *sdl, const char *mixer);

// Writes the whole top screen as it is shown (400 x 240) to a PNG file.
bool WriteScreenPNG(const std::string &path);

} // namespace host

#endif
