#ifndef KESTAL_HOST_HPP
#define KESTAL_HOST_HPP

// The desktop implementation of the console library contract (see
// src/3ds/Console.hpp) and its controls. Two back ends: an SDL2 window
// (Window.cpp) and a headless one (no window, the silent mixer, and no SDL
// loaded before the last frame). Defaults are headless and uncapped, which
// is what tests want.

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "host/Canvas.hpp"
#include "host/Screen.hpp"
#include "host/Replay.hpp"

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

// Buttons for logic step n (1-based) come from held[n - 1] (or from the
// runs in order); past the end no button is held. Replaces keyboard and
// joystick input.
void SetReplay(const std::vector<uint32_t> &held);
void SetReplay(const std::vector<ReplayRun> &runs);
void ClearReplay();

// Called after each scan with the step number and the held word.
void SetScanHook(std::function<void(long step, uint32_t held)> hook);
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
// How long the last logic step took, from its button scan to its frame.
double LastStepMs();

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
bool QuitRequested();
// True when a window was asked for but no display could be opened, so the run
// went on headless.
bool FellBackToHeadless();
// True when a display was there but no window could be opened on it.
bool WindowFailed();

// The frame last presented and the whole screen upright: ReadPresentedFrame
// and ReadPresentedScreenRGB in host/Screen.hpp.

// Replaces the tick counter and the sleep the engine paces itself with (for
// tests that check the pacing arithmetic). Pass empty functions to go back to
// SDL's. With a time source set, every sleep the engine asks for is reported,
// uncapped or not.
void SetTimeSource(std::function<uint32_t()> ticks, std::function<void(uint32_t)> delay);

// The file names SDL2 and SDL2_mixer are loaded from (nullptr: their usual
// sonames), for tests of a missing library; what was loaded before is
// forgotten, so the next load opens these (host/SdlLibrary.hpp).
void SetSdlLibraryNames(const char *sdl, const char *mixer);

// Writes the whole top screen as it is shown (400 x 240) to a PNG file.
bool WriteScreenPNG(const std::string &path);

} // namespace host

#endif
