// The console library contract in a browser page: the top screen drawn on the
// page's canvas, buttons from the page's keyboard and gamepads (or a replay),
// the engine's loop suspended once per frame for the browser's turn.

#include "host/web/WebHost.hpp"

#include <emscripten.h>

#include <string>

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"
#include "host/common/Replay.hpp"
#include "host/common/Screen.hpp"
#include "render/Drawing.hpp"
#include "stage/StageLoop.hpp"

namespace web {
namespace {

Options options;
host::ReplayPlayer replay;
bool replayActive = false;

long steps = 0;
uint32_t held = 0;
uint32_t down = 0;

// Uncapped, the engine runs flat out and gives the browser a turn this often
// (about one display frame), so the page stays alive and answers; it shows
// the current frame less often, as painting it costs the engine a quarter
// of its speed when the browser has one core.
const double kUncappedSliceMs = 16.0;
const double kUncappedShowMs = 100.0;
double sliceStart = 0;
double lastShown = 0;

std::string pendingHashes;
std::string pendingTrace;
uint8_t pagePicture[TOP_SCREEN_WIDTH * TOP_SCREEN_HEIGHT * 4];

void ShowFrame()
{
    host::ReadPresentedScreenRGBA(pagePicture);
    kestal_js_present(pagePicture, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
}

// Hashed where it lies, without an upright copy first.
void RecordHash()
{
    pendingHashes += host::HashLineText(steps, host::PresentedFrameHash(SCREEN_XSIZE));
    pendingHashes += '\n';
}

// The engine hands over the fields of each stage step; the logic step number
// is the host's to know.
void RecordTrace(const char *fields)
{
    pendingTrace += host::TraceLineText(steps, fields);
    pendingTrace += '\n';
}

} // namespace

void Configure(const Options &o)
{
    options = o;
    stageTraceHook = options.trace ? RecordTrace : nullptr;
}

void SetReplay(const std::vector<host::ReplayRun> &runs)
{
    replay.Set(runs);
    replayActive = true;
}

long StepCount() { return steps; }

void ReportToPage()
{
    kestal_js_report((double)steps, pendingHashes.data(), (int)pendingHashes.size(), pendingTrace.data(),
                     (int)pendingTrace.size());
    pendingHashes.clear();
    pendingTrace.clear();
}

} // namespace web

using namespace web;

void gfxInitDefault()
{
    host::ScreenReset();
    steps = 0;
    held = down = 0;
    sliceStart = emscripten_get_now();
}

void gfxExit() { ShowFrame(); }

void gfxSetScreenFormat(gfxScreen_t screen, GSPGPU_FramebufferFormat format)
{
    if (screen == GFX_TOP)
        host::ScreenSetFormat(format);
}

u8 *gfxGetFramebuffer(gfxScreen_t screen, gfx3dSide_t, u16 *width, u16 *height)
{
    if (width)
        *width = TOP_SCREEN_HEIGHT;
    if (height)
        *height = TOP_SCREEN_WIDTH;
    if (screen != GFX_TOP)
        return nullptr;
    return host::ScreenBackBuffer();
}

void gfxFlushBuffers() {}

void gfxSwapBuffers()
{
    host::ScreenSwap();
    if (options.hash)
        RecordHash();
    // Uncapped, only the frame shown when the browser gets its turn is drawn.
    if (!options.uncapped)
        ShowFrame();
}

// The display's frame is waited for at the top of the engine's loop
// (aptMainLoop), not here: only the functions on the way to a wait can be
// suspended, and they run slower for it, so the frame's drawing stays off
// that way.
void gspWaitForEvent(GSPGPU_Event, bool) {}

void *consoleInit(gfxScreen_t, void *) { return nullptr; }

bool aptMainLoop()
{
    if (options.frames > 0 && steps >= options.frames)
        return false;
    if (options.uncapped) {
        const double now = emscripten_get_now();
        if (now - sliceStart < kUncappedSliceMs)
            return true;
        if (now - lastShown >= kUncappedShowMs) {
            ShowFrame();
            lastShown = now;
        }
        ReportToPage();
        kestal_js_yield();
        sliceStart = emscripten_get_now();
        return true;
    }
    // Before the first step there is nothing to show yet.
    if (steps > 0) {
        ReportToPage();
        kestal_js_wait_vblank();
    }
    return true;
}

void hidScanInput()
{
    ++steps;
    uint32_t now = 0;
    if (replayActive) {
        now = replay.HeldAt(steps);
    }
    else {
        const int logical = kestal_js_buttons();
        for (int i = 0; i < host::LogicalButtonCount(); ++i)
            if (logical & (1 << i))
                now |= host::LogicalButtonBitsAt(i);
    }
    down = now & ~held;
    held = now;
}

u32 hidKeysHeld() { return held; }
u32 hidKeysDown() { return down; }

// The page's keys drive only the buttons.
int PlatformTakeRequest() { return PLATFORM_REQUEST_NONE; }

// ---- pacing and the SDL subset's clock ----

void PlatformInitAudio() {}

// Uncapped, aptMainLoop only gives the browser its turn now and then;
// otherwise the engine's loop sleeps out each frame as on the console.
bool PlatformPacesLoop() { return options.uncapped; }

uint32_t PlatformGetTicks() { return (uint32_t)(uint64_t)emscripten_get_now(); }

void PlatformDelay(uint32_t ms)
{
    if (ms > 0)
        kestal_js_sleep((int)ms);
}

// Saved states in the browser are still to come (the page's own
// CompressionStream is to serve them): until then no state is written or
// read, and saying so is all these do.
long PlatformDeflate(const void *, long, void *, long) { return -1; }
long PlatformInflate(const void *, long, void *, long) { return -1; }
