/*
 * Implements the console library's screen, input and main loop calls, plus audio start-up and
 * timing, on SDL 1.2. Configure comes before gfxInitDefault, which opens the window or falls back
 * to running without one. Each pass of the game then asks aptMainLoop whether to go on, scans
 * input through hidScanInput, which advances the step count, and presents through gfxSwapBuffers.
 * Input comes from SDL events and the joystick, or from a replay in their place. Everything shares
 * the file's static state, with videoUp telling whether there is a window to serve.
 */
#include "host/Host.hpp"

#include <SDL/SDL.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"
#include "host/Png.hpp"
#include "host/Screen.hpp"
#include "host/Replay.hpp"

namespace host {
namespace {

Options options;
ReplayPlayer replay;
bool replayActive = false;
std::function<void(long, uint32_t)> scanHook;
std::function<void(long)> presentHook;
std::function<uint32_t()> testTicks;
std::function<void(uint32_t)> testDelay;

// Counts input scans, not presented frames; the frame limit, the replay and both hooks are keyed
// to it.
long steps = 0;
uint32_t held = 0;
uint32_t prevHeld = 0;
uint32_t down = 0;
bool quit = false;
// The signal handler does nothing but set this flag; aptMainLoop notices it at its next call.
std::atomic<bool> signalled(false);

bool videoUp = false;
bool fellBack = false;
SDL_Surface *window = nullptr;
SDL_Joystick *joystick = nullptr;
uint32_t keyboardHeld = 0;
uint32_t joystickHeld = 0;
// The display clock of gspWaitForEvent: the tick of its start and the number of blanks waited for
// since. Both at zero mean it has not started.
uint32_t vblankBase = 0;
uint64_t vblankIndex = 0;
int screenshotCounter = 0;

void OnSignal(int) { signalled = true; }

// Without a display the game still runs, paced, for a bounded time, so a
// first run on a server or in a container shows that it works.
const long kFallbackSteps = 600;

// Turns a failed start into a headless run. It leaves options.uncapped alone, unlike Configure, so
// PlatformDelay still paces the game, and a frame limit the user gave is kept.
void FallBackToHeadless()
{
    fprintf(stderr, "kestal: no display available (%s); running headless for %ld steps\n", SDL_GetError(),
            options.frames > 0 ? options.frames : kFallbackSteps);
    fellBack = true;
    options.headless = true;
    if (options.frames <= 0)
        options.frames = kFallbackSteps;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Keys without a binding give 0, which changes nothing when PumpEvents sets or clears bits with
// it.
uint32_t KeyBit(SDLKey key)
{
    switch (key) {
        case SDLK_UP: return KEY_DUP;
        case SDLK_DOWN: return KEY_DDOWN;
        case SDLK_LEFT: return KEY_DLEFT;
        case SDLK_RIGHT: return KEY_DRIGHT;
        case SDLK_z: return KEY_Y;
        case SDLK_x: return KEY_B;
        case SDLK_c: return KEY_A;
        case SDLK_RETURN: return KEY_START;
        default: return 0;
    }
}

uint32_t JoyButtonBit(int button)
{
    switch (button) {
        case 0: return KEY_Y;
        case 1: return KEY_B;
        case 2: return KEY_A;
        case 7:
        case 9: return KEY_START;
        default: return 0;
    }
}

void TakeF12Screenshot()
{
    char name[64];
    snprintf(name, sizeof(name), "screenshot-%03d.png", screenshotCounter++);
    std::string path = options.home + "/" + name;
    if (WriteScreenPNG(path))
        fprintf(stderr, "kestal: screenshot written to %s\n", path.c_str());
}

// Folds queued events into the held masks. Both aptMainLoop and hidScanInput call it; the masks
// outlast the call, so it does not matter which of them drains an event.
void PumpEvents()
{
    if (!videoUp)
        return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_KEYDOWN:
                if (ev.key.keysym.sym == SDLK_ESCAPE)
                    quit = true;
                else if (ev.key.keysym.sym == SDLK_F12)
                    TakeF12Screenshot();
                keyboardHeld |= KeyBit(ev.key.keysym.sym);
                break;
            case SDL_KEYUP: keyboardHeld &= ~KeyBit(ev.key.keysym.sym); break;
            case SDL_JOYBUTTONDOWN: joystickHeld |= JoyButtonBit(ev.jbutton.button); break;
            case SDL_JOYBUTTONUP: joystickHeld &= ~JoyButtonBit(ev.jbutton.button); break;
            default: break;
        }
    }
}

// Reads the stick's present position instead of following events. The hat sets the d-pad bits and
// the first two axes the circle pad bits, and a diagonal sets two at once.
uint32_t JoystickDirections()
{
    if (!joystick)
        return 0;
    uint32_t bits = 0;
    if (SDL_JoystickNumHats(joystick) > 0) {
        Uint8 hat = SDL_JoystickGetHat(joystick, 0);
        if (hat & SDL_HAT_UP)
            bits |= KEY_DUP;
        if (hat & SDL_HAT_DOWN)
            bits |= KEY_DDOWN;
        if (hat & SDL_HAT_LEFT)
            bits |= KEY_DLEFT;
        if (hat & SDL_HAT_RIGHT)
            bits |= KEY_DRIGHT;
    }
    if (SDL_JoystickNumAxes(joystick) >= 2) {
        // Axes run from -32768 to 32767, so the stick must travel about half way: 10000 gives
        // nothing, 20000 gives right.
        const int dead = 16000;
        int ax = SDL_JoystickGetAxis(joystick, 0);
        int ay = SDL_JoystickGetAxis(joystick, 1);
        if (ax < -dead)
            bits |= KEY_CPAD_LEFT;
        if (ax > dead)
            bits |= KEY_CPAD_RIGHT;
        if (ay < -dead)
            bits |= KEY_CPAD_UP;
        if (ay > dead)
            bits |= KEY_CPAD_DOWN;
    }
    return bits;
}

void BlitToWindow()
{
    if (!window)
        return;
    if (SDL_MUSTLOCK(window))
        SDL_LockSurface(window);
    const int scale = options.scale;
    const SDL_PixelFormat *fmt = window->format;
    for (int y = 0; y < TOP_SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < TOP_SCREEN_WIDTH; ++x) {
            uint8_t rgb[3];
            ScreenPixelRGB(x, y, rgb);
            Uint32 px = SDL_MapRGB(const_cast<SDL_PixelFormat *>(fmt), rgb[0], rgb[1], rgb[2]);
            for (int sy = 0; sy < scale; ++sy) {
                // The pitch is in bytes and may exceed the visible width, so the row is found
                // through a byte pointer before the cast to 32-bit pixels. At scale 2, screen
                // pixel (3, 1) fills columns 6 and 7 of rows 2 and 3.
                Uint8 *row = (Uint8 *)window->pixels + (y * scale + sy) * window->pitch;
                Uint32 *out = (Uint32 *)row + x * scale;
                for (int sx = 0; sx < scale; ++sx) out[sx] = px;
            }
        }
    }
    if (SDL_MUSTLOCK(window))
        SDL_UnlockSurface(window);
    SDL_Flip(window);
}

} // namespace

void Configure(const Options &o)
{
    options = o;
    if (options.scale < 1)
        options.scale = 1;
    // A headless run has nobody watching, so gspWaitForEvent and PlatformDelay return at once.
    if (options.headless)
        options.uncapped = true;
}

const Options &GetOptions() { return options; }

void SetReplay(const std::vector<uint32_t> &h)
{
    std::vector<ReplayRun> runs;
    for (uint32_t word : h) runs.push_back({ 1, word });
    SetReplay(runs);
}

void SetReplay(const std::vector<ReplayRun> &runs)
{
    replay.Set(runs);
    replayActive = true;
}

void ClearReplay()
{
    replay.Set({});
    replayActive = false;
}

void SetScanHook(std::function<void(long, uint32_t)> hook) { scanHook = std::move(hook); }
void SetPresentHook(std::function<void(long)> hook) { presentHook = std::move(hook); }

long StepCount() { return steps; }

// Clears the counters, the input and the quit flags for another run in the same process. The
// options, hooks, replay and window stay as they are.
void Reset()
{
    steps = 0;
    held = prevHeld = down = 0;
    quit = false;
    signalled = false;
    keyboardHeld = joystickHeld = 0;
}

void RequestQuit() { quit = true; }
bool FellBackToHeadless() { return fellBack; }

// Empty functions bring SDL's clock and delay back. gspWaitForEvent reads SDL's ticks directly and
// is not affected.
void SetTimeSource(std::function<uint32_t()> ticks, std::function<void(uint32_t)> delay)
{
    testTicks = std::move(ticks);
    testDelay = std::move(delay);
}
bool QuitRequested() { return quit || signalled; }

bool WriteScreenPNG(const std::string &path)
{
    std::vector<uint8_t> rgb;
    ReadPresentedScreenRGB(rgb);
    return WritePNG(path, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT, rgb);
}

} // namespace host

using namespace host;

// ---- console library contract ----

void gfxInitDefault()
{
    ScreenReset();
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);

    if (options.headless) {
        // The drivers are chosen through the environment, which SDL reads when a subsystem starts,
        // so this has to come before any SDL initialisation.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return;
    }
    // Without an X display SDL would fall back to drawing into the terminal
    // (or the framebuffer console); a user who wants that names the driver.
    const char *driver = getenv("SDL_VIDEODRIVER");
    const char *display = getenv("DISPLAY");
    if ((!driver || !*driver) && (!display || !*display)) {
        // FallBackToHeadless prints SDL's last error, and SDL has not been called yet, so the
        // reason is put there by hand.
        SDL_SetError("DISPLAY is not set");
        FallBackToHeadless();
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        FallBackToHeadless();
        return;
    }
    Uint32 flags = SDL_SWSURFACE | (options.fullscreen ? SDL_FULLSCREEN : 0);
    window = SDL_SetVideoMode(TOP_SCREEN_WIDTH * options.scale, TOP_SCREEN_HEIGHT * options.scale, 32, flags);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
        FallBackToHeadless();
        return;
    }
    SDL_WM_SetCaption("Kestal", "Kestal");
    if (SDL_NumJoysticks() > 0)
        joystick = SDL_JoystickOpen(0);
    // Set only once the window exists. On the earlier returns it stays false, which keeps
    // PumpEvents, gspWaitForEvent and gfxExit away from a video system that is not running.
    videoUp = true;
}

void gfxExit()
{
    if (joystick)
        SDL_JoystickClose(joystick);
    joystick = nullptr;
    if (videoUp)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    // SDL owns the surface from SDL_SetVideoMode and frees it itself, so the pointer is only
    // dropped.
    window = nullptr;
    videoUp = false;
    SDL_Quit();
}

void gfxSetScreenFormat(gfxScreen_t screen, GSPGPU_FramebufferFormat format)
{
    if (screen == GFX_TOP)
        ScreenSetFormat(format);
}

u8 *gfxGetFramebuffer(gfxScreen_t screen, gfx3dSide_t, u16 *width, u16 *height)
{
    // The console keeps its picture turned on its side, column by column, so width and height are
    // swapped here. They are filled in even for a screen that gets no buffer.
    if (width)
        *width = TOP_SCREEN_HEIGHT;
    if (height)
        *height = TOP_SCREEN_WIDTH;
    if (screen != GFX_TOP)
        return nullptr;
    return ScreenBackBuffer();
}

void gfxFlushBuffers() {}

void gfxSwapBuffers()
{
    // The engine rewrites every column it uses each frame, so the new back
    // buffer's older picture never shows.
    ScreenSwap();
    BlitToWindow();
    if (presentHook)
        presentHook(steps);
}

void gspWaitForEvent(GSPGPU_Event, bool)
{
    if (options.uncapped || !videoUp)
        return;
    // A 60 Hz display clock taken from the tick counter: vblank k falls at
    // base + k * 1000 / 60 ms. A caller that fell far behind resynchronises
    // instead of rushing through the missed blanks.
    uint32_t now = SDL_GetTicks();
    // Computed from the index rather than by adding 16 ms each time, so rounding does not pile up:
    // with base 1000 and index 2 the target is 1050.
    uint32_t target = vblankBase + (uint32_t)((vblankIndex + 1) * 1000 / 60);
    if (vblankIndex == 0 && vblankBase == 0) {
        vblankBase = now;
        target = now + 1000 / 60;
    }
    else if ((int32_t)(now - target) > 4 * 1000 / 60) {
        vblankBase = now;
        vblankIndex = 0;
        target = now + 1000 / 60;
    }
    if ((int32_t)(target - now) > 0)
        SDL_Delay(target - now);
    ++vblankIndex;
}

void *consoleInit(gfxScreen_t, void *) { return nullptr; }

bool aptMainLoop()
{
    PumpEvents();
    if (quit || signalled)
        return false;
    // A limit of 0 means no limit. Steps advance only in hidScanInput, so a loop that never scans
    // input does not reach it.
    if (options.frames > 0 && steps >= options.frames)
        return false;
    return true;
}

void hidScanInput()
{
    ++steps;
    // Events are pumped during a replay too, so that closing the window or pressing Escape still
    // ends the run.
    PumpEvents();
    uint32_t now;
    if (replayActive)
        now = replay.HeldAt(steps);
    else
        now = keyboardHeld | joystickHeld | JoystickDirections();
    prevHeld = held;
    held = now;
    // Only bits that were up at the previous scan: held going from 0011 to 0110 gives 0100.
    down = held & ~prevHeld;
    if (scanHook)
        scanHook(steps, held);
}

u32 hidKeysHeld() { return held; }
u32 hidKeysDown() { return down; }

// ---- SDL subset ----

void PlatformInitAudio()
{
    if (options.headless)
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_Init(SDL_INIT_AUDIO);
}

uint32_t PlatformGetTicks() { return testTicks ? testTicks() : SDL_GetTicks(); }

void PlatformDelay(uint32_t ms)
{
    // Asked before the uncapped test, so a test's delay function sees each request even in a
    // headless run.
    if (testDelay) {
        testDelay(ms);
        return;
    }
    if (options.uncapped)
        return;
    SDL_Delay(ms);
}
