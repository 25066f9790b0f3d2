// The desktop host's side of the console contract: the screens, the buttons
// and what the keys ask, the loop's pacing, the window's opening and closing,
// and the headless back end.
#include "host/desktop/Host.hpp"

#include <SDL2/SDL.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"
#include "3ds/Screen.hpp"
#include "engine/KestalEngine.hpp"
#include "game/Settings.hpp"
#include "host/common/Png.hpp"
#include "host/common/Replay.hpp"
#include "host/common/SavedStates.hpp"
#include "host/common/Screen.hpp"
#include "host/common/Screenshots.hpp"
#include "host/common/StepPacer.hpp"
#include "host/desktop/DesktopSettings.hpp"
#include "host/desktop/HostAudio.hpp"
#include "host/desktop/PlayerOptions.hpp"
#include "host/desktop/SdlLibrary.hpp"
#include "host/desktop/Window.hpp"

namespace host {
namespace {

Options options;
ReplayPlayer replay;
bool replayActive = false;
std::function<void(long, uint32_t)> scanHook;
std::function<void(long)> presentHook;
std::function<uint32_t()> testTicks;
std::function<void(uint32_t)> testDelay;
std::function<bool()> loopHook;
std::function<const Canvas *(double)> overlaySource;
std::function<bool()> representHook;
std::function<void(int)> functionKeyHook;
int64_t stepStartNs = 0;
double lastStepMs = 0;

void OnFunctionKey(int n)
{
    if (functionKeyHook)
        functionKeyHook(n);
}

std::function<bool(const WindowInput &)> inputHook;

bool OnInput(const WindowInput &input) { return inputHook && inputHook(input); }

long steps = 0;
uint32_t held = 0;
uint32_t down = 0;
// What the last scan's keys asked beyond the buttons, until it is taken.
int scanRequest = PLATFORM_REQUEST_NONE;
bool quit = false;
std::atomic<bool> signalled(false);

// A display was reached: the window opens once the engine has read its
// settings and the game's title (OpenWindow), as it needs them.
bool displayUp = false;
bool windowTried = false;
bool fellBack = false;
bool windowFailed = false;
// The desktop's settings keys: rows of the engine's settings table, so the
// engine's start-up reads them and its exit writes them, with its own, in
// one file written once.
DesktopSettings desktopSettings = DefaultDesktopSettings();
long nextScreenshot = -1;
StepPacer pacer;
bool audioPausedByHost = false;
// KESTAL_REPORT_FIRST_FRAME set: the moment the first frame is presented goes
// to stderr on the monotonic clock, for bench/startup.py.
bool reportFirstFrame = false;

void OnSignal(int) { signalled = true; }

void SetStepCount(long step) { steps = step; }

// Without a display (or without SDL to open a window on it) the game still
// runs, paced, for a bounded time, so a first run on a server or in a
// container shows that it works.
const long kFallbackSteps = 600;

void FallBackToHeadless(const char *what, const std::string &why)
{
    fprintf(stderr, "kestal: %s (%s); running headless for %ld steps\n", what, why.c_str(),
            options.frames > 0 ? options.frames : kFallbackSteps);
    fellBack = true;
    options.headless = true;
    if (options.frames <= 0)
        options.frames = kFallbackSteps;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The host paces the loop (the engine's never sleeps, see
// PlatformPacesLoop): a capped run, in a window or fallen back to headless,
// by a fixed step that catches up after late frames; an uncapped one (every
// run asked to be headless) not at all. A test's time source leaves the
// pacing to the engine's loop.
bool Paced() { return !options.uncapped && !testTicks; }

// The logic steps a second the pacing keeps (the settings hold the rate to
// 1-1000 already).
void RestartPacing()
{
    pacer.Start(NowNs(), Engine.refreshRate > 0 && Engine.refreshRate <= 1000 ? Engine.refreshRate : 60);
}

void TakeF12Screenshot()
{
    std::string path = ClaimScreenshotPath(options.home, &nextScreenshot);
    if (path.empty()) {
        fprintf(stderr, "kestal: no screenshot name free in %s\n", options.home.c_str());
        return;
    }
    if (WriteScreenPNG(path))
        fprintf(stderr, "kestal: screenshot written to %s\n", path.c_str());
    else
        fprintf(stderr, "kestal: cannot write screenshot %s\n", path.c_str());
}

// The engine keeps the window keys for its settings writer; they follow the
// window so that the file holds its last state.
void NoteWindowState()
{
    if (!WindowIsOpen())
        return;
    Engine.windowScale = WindowScaleForSettings();
    Engine.startFullScreen = WindowFullScreen();
    Engine.borderless = WindowBorderless();
    Engine.enhancedScaling = WindowSmoothScaling();
    WindowPlaceForSettings(&desktopSettings);
}

void OpenWindowOnce()
{
    if (!displayUp || windowTried)
        return;
    windowTried = true;
    WindowRequest r;
    r.scale = options.scale > 0 ? options.scale : Engine.windowScale;
    r.scaleGiven = options.scale > 0;
    r.fullscreen = options.fullscreen || Engine.startFullScreen;
    r.vsync = Engine.vsync && !options.uncapped;
    r.borderless = Engine.borderless;
    r.smooth = Engine.enhancedScaling;
    r.title = Engine.gameWindowText;
    r.home = options.home;
    r.settings = desktopSettings;
    if (!WindowOpen(r)) {
        windowFailed = true;
        quit = true;
        return;
    }
    WindowSetEscapeOpensMenu(Engine.devMenu);
    WindowSetFunctionKeys(functionKeyHook ? OnFunctionKey : nullptr);
    WindowSetInputHook(inputHook ? OnInput : nullptr);
    AttachOptions(&desktopSettings, Engine.devMenu);
    NoteWindowState();
}

// What is laid over the picture: the dev session's overlay, and over it the
// saved states' message, on a box at the foot of the frame (cut into lines
// that fit it).
Canvas stateCanvas;

void DrawStateMessage(Canvas *canvas, const std::string &text)
{
    const int columns = (SCREEN_XSIZE - 16) / kGlyphAdvance;
    std::vector<std::string> lines;
    std::string rest = text;
    while (!rest.empty()) {
        size_t cut = rest.size() <= (size_t)columns ? rest.size() : rest.rfind(' ', (size_t)columns);
        if (cut == std::string::npos || cut == 0)
            cut = std::min(rest.size(), (size_t)columns);
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut);
        if (!rest.empty() && rest[0] == ' ')
            rest = rest.substr(1);
    }
    int y = TOP_SCREEN_HEIGHT - 8 - (int)lines.size() * kGlyphLineHeight;
    for (const std::string &line : lines) {
        canvas->Label(8, y, line, 0xFFFFFFFFu, 0xC0000000u);
        y += kGlyphLineHeight;
    }
}

const Canvas *CurrentOverlay()
{
    const Canvas *under = overlaySource ? overlaySource(lastStepMs) : nullptr;
    const std::string &text = SteppingBack() ? std::string("<< Rewinding") : StateMessage();
    if (text.empty())
        return under;
    if (under)
        stateCanvas = *under;
    else
        stateCanvas.Reset(TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT, 0);
    DrawStateMessage(&stateCanvas, text);
    return &stateCanvas;
}

void PumpEvents()
{
    if (!displayUp)
        return;
    WindowPumpEvents(TakeF12Screenshot);
    NoteWindowState();
}

// While the window is minimised or in the background the game stands still,
// sound included, as the console's does when its home menu is up.
void WaitWhileInBackground()
{
    if (!WindowWantsPause())
        return;
    audioPausedByHost = PauseAllAudio();
    bool signShown = false;
    while (WindowWantsPause() && !WindowQuitRequested() && !WindowHasRequest() && !signalled && !OptionsShown()) {
        // The window may still be seen: it says why nothing moves. Shown
        // again only when the window asks (uncovered, resized).
        if (!signShown || WindowWantsRepaint())
            WindowPresent(ScreenFrontBuffer(), ScreenFormat(), PausedSignCanvas());
        signShown = true;
        WindowWaitEvent(250);
        PumpEvents();
    }
    ResumeAllAudio(audioPausedByHost);
    audioPausedByHost = false;
    if (pacer.Started())
        RestartPacing();
    // The picture without the sign.
    WindowPresent(ScreenFrontBuffer(), ScreenFormat(), CurrentOverlay());
}

// While the player's options are open no logic step runs and no frame is
// presented: the window shows the last one under the menu, waits for input
// and draws again only when something changed.
void WaitWhileOptionsOpen()
{
    if (!OptionsShown())
        return;
    const bool musicWasRunning = PauseAllAudio();
    bool sounding = false;
    while (OptionsShown() && !WindowQuitRequested() && !signalled) {
        // On the Sound screen the game's sound plays, to be heard at the
        // volumes being set.
        if (OptionsWantSound() != sounding) {
            sounding = !sounding;
            if (sounding)
                ResumeAllAudio(musicWasRunning);
            else
                PauseAllAudio();
        }
        WindowPresent(ScreenFrontBuffer(), ScreenFormat(), OptionsCanvas());
        WindowWaitEvent(500);
        PumpEvents();
    }
    if (TakeOptionsQuit())
        quit = true;
    if (!sounding)
        ResumeAllAudio(musicWasRunning);
    WindowReleaseButtons();
    if (pacer.Started())
        RestartPacing();
    WindowPresent(ScreenFrontBuffer(), ScreenFormat(), CurrentOverlay());
}

// A picture the same as the one on show (a game paused in its own menu, a
// still title) is not shown again: the window idles instead of scaling it
// anew sixty times a second.
std::vector<uint8_t> lastShown;
// Whether the window's picture has something laid over it.
bool overlayShown = false;
bool SameAsShown()
{
    const size_t bytes = (size_t)TOP_SCREEN_WIDTH * TOP_SCREEN_HEIGHT * (ScreenFormat() == GSP_RGB565_OES ? 2 : 4);
    const uint8_t *front = ScreenFrontBuffer();
    if (lastShown.size() == bytes && memcmp(lastShown.data(), front, bytes) == 0)
        return true;
    lastShown.assign(front, front + bytes);
    return false;
}

// Waits until the next logic step is due.
void PaceStep()
{
    if (!pacer.Started())
        RestartPacing();
    int64_t wait = pacer.WaitNs(NowNs());
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    int64_t dropped = pacer.Step(NowNs());
    if (dropped > 0)
        fprintf(stderr, "kestal: fell %lld ms behind; that time is skipped\n", (long long)(dropped / 1000000));
}

// Saved states between two steps: what the run planned for the step just
// ended (--save-state, --rewind), F6 and F7, and going back, which takes a
// step back per step of the pacing, the sound muted, while Backspace is
// held or a planned rewind has steps left.
void StatesBetweenSteps()
{
    const bool wrote = RunStatePlan();
    const int keys = displayUp ? WindowTakeStateKeys() : 0;
    if (keys & kStateKeySave)
        SaveQuickState();
    if (keys & kStateKeyLoad)
        LoadQuickState();
    // Writing the file waits for the disk, and a load may load a stage: the
    // time they took is not the game's to make up.
    if ((wrote || keys) && pacer.Started())
        RestartPacing();
    auto held = [] { return displayUp && WindowRewindHeld(); };
    if (!WantStepBack(held()))
        return;
    const bool musicWasPlaying = PauseAllAudio();
    while (WantStepBack(held()) && !quit && !signalled && !WindowQuitRequested()) {
        if (Paced())
            PaceStep();
        if (!StepBack() && !held())
            break;
        PumpEvents();
    }
    // The music is put back where the step shown has it, over the mixer's
    // own again.
    ResumeAllAudio(musicWasPlaying);
    EndStepsBack();
}

} // namespace

void Configure(const Options &o)
{
    options = o;
    if (options.scale < 0)
        options.scale = 0;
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
void SetScanRequest(int request) { scanRequest = request; }
void SetLoopHook(std::function<bool()> hook) { loopHook = std::move(hook); }
void SetOverlaySource(std::function<const Canvas *(double)> source) { overlaySource = std::move(source); }
void SetRepresentHook(std::function<bool()> hook) { representHook = std::move(hook); }
void SetFunctionKeyHook(std::function<void(int)> hook)
{
    functionKeyHook = std::move(hook);
    WindowSetFunctionKeys(functionKeyHook ? OnFunctionKey : nullptr);
}
void SetInputHook(std::function<bool(const WindowInput &)> hook)
{
    inputHook = std::move(hook);
    WindowSetInputHook(inputHook ? OnInput : nullptr);
}
void SetPresentHook(std::function<void(long)> hook) { presentHook = std::move(hook); }

long StepCount() { return steps; }

void CatchEndingSignals()
{
    static const int kEnding[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF };
    for (int s : kEnding) signal(s, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

bool EndingSignalArrived() { return signalled; }

void Reset()
{
    steps = 0;
    held = down = 0;
    scanRequest = PLATFORM_REQUEST_NONE;
    quit = false;
    signalled = false;
}

void ResumeAt(long step, uint32_t h, uint32_t pressed)
{
    steps = step;
    held = h;
    down = pressed;
}

void RequestQuit() { quit = true; }

void OpenWindow() { OpenWindowOnce(); }

bool FellBackToHeadless() { return fellBack; }
bool WindowFailed() { return windowFailed; }

void SetTimeSource(std::function<uint32_t()> ticks, std::function<void(uint32_t)> delay)
{
    testTicks = std::move(ticks);
    testDelay = std::move(delay);
}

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
    displayUp = windowTried = windowFailed = fellBack = false;
    // Before the engine's start-up reads the settings.
    desktopSettings = DefaultDesktopSettings();
    UseDesktopSettings(&desktopSettings);
    nextScreenshot = -1;
    pacer = StepPacer();
    UseStateSteps({ StepCount, SetStepCount, ResumeAt });
    const char *report = getenv("KESTAL_REPORT_FIRST_FRAME");
    reportFirstFrame = report && *report;
    CatchEndingSignals();

    if (options.headless) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return;
    }
    // Without a display SDL would fall back to some other video driver (or
    // none); a user who wants one names it.
    const char *driver = getenv("SDL_VIDEODRIVER");
    const char *display = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    if ((!driver || !*driver) && (!display || !*display) && (!wayland || !*wayland)) {
        FallBackToHeadless("no display available", "DISPLAY is not set");
        return;
    }
    std::string why;
    if (!LoadSdl(&why)) {
        FallBackToHeadless("no window", why);
        return;
    }
    if (!WindowConnect(&why)) {
        FallBackToHeadless("no display available", why);
        return;
    }
    displayUp = true;
}

void gfxExit()
{
    DetachOptions();
    const bool lost = WindowDisplayLost();
    WindowClose();
    displayUp = false;
    // A device left open for the process's end would be closed (and drained)
    // by SDL's shutdown; the process ending does that at no cost.
    if (SdlLoaded() && !AudioDeviceLeftOpen()) {
        if (lost)
            host::SDL_QuitSubSystem(SDL_INIT_AUDIO);
        else
            host::SDL_Quit();
    }
}

void gfxSetScreenFormat(gfxScreen_t screen, GSPGPU_FramebufferFormat format)
{
    if (screen == GFX_TOP)
        ScreenSetFormat(format);
}

u8 *gfxGetFramebuffer(gfxScreen_t screen, gfx3dSide_t, u16 *width, u16 *height)
{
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
    if (stepStartNs)
        lastStepMs = (double)(NowNs() - stepStartNs) / 1e6;
    if (WindowIsOpen() && (!Paced() || pacer.ShowFrame(NowNs()))) {
        const Canvas *overlay = CurrentOverlay();
        // A message that has gone must go from a still picture too.
        if (overlay || overlayShown || WindowWantsRepaint() || !SameAsShown()) {
            WindowPresent(ScreenFrontBuffer(), ScreenFormat(), overlay);
            overlayShown = overlay != nullptr;
        }
    }
    if (presentHook)
        presentHook(steps);
    if (reportFirstFrame) {
        reportFirstFrame = false;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        fprintf(stderr, "kestal: first frame presented at %lld ns\n",
                (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    }
}

// The host paces whole steps in aptMainLoop instead (a window's VSync, when
// the settings ask for it, is the renderer's).
void gspWaitForEvent(GSPGPU_Event, bool) {}

void *consoleInit(gfxScreen_t, void *) { return nullptr; }

bool aptMainLoop()
{
    PumpEvents();
    WaitWhileInBackground();
    WaitWhileOptionsOpen();
    TickStateMessage();
    StatesBetweenSteps();
    if (loopHook && loopHook() && pacer.Started())
        RestartPacing();
    if (representHook && WindowIsOpen() && representHook())
        WindowPresent(ScreenFrontBuffer(), ScreenFormat(), CurrentOverlay());
    if (quit || signalled || WindowQuitRequested())
        return false;
    if (options.frames > 0 && steps >= options.frames)
        return false;
    if (Paced())
        PaceStep();
    return true;
}

void hidScanInput()
{
    ++steps;
    stepStartNs = NowNs();
    PumpEvents();
    uint32_t now = 0, pressed = 0;
    if (replayActive) {
        now = replay.HeldAt(steps);
        pressed = now & ~held;
        if (displayUp) {
            uint32_t ignored[2];
            WindowScanButtons(&ignored[0], &ignored[1]);
        }
    }
    else if (displayUp) {
        WindowScanButtons(&now, &pressed);
    }
    held = now;
    down = pressed;
    scanRequest = displayUp ? WindowTakeRequest() : PLATFORM_REQUEST_NONE;
    if (scanHook)
        scanHook(steps, held);
}

u32 hidKeysHeld() { return held; }
u32 hidKeysDown() { return down; }

int PlatformTakeRequest()
{
    const int r = scanRequest;
    scanRequest = PLATFORM_REQUEST_NONE;
    return r;
}

// ---- pacing and the SDL subset ----

void PlatformInitAudio()
{
    // Only SDL's dummy device plays nothing that could be cut short.
    SetLeaveDeviceOpenAtClose(options.headless && options.processEndsAfterRun);
    if (options.headless && !AudioDriverStarted())
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    ChooseMixer(!options.headless);
}

// The desktop paces in aptMainLoop (PaceStep), or not at all when uncapped.
// Only a test's time source hands the pacing to the engine's loop, to check
// the console's arithmetic on the test's clock.
bool PlatformPacesLoop() { return !testTicks; }

uint32_t PlatformGetTicks()
{
    if (testTicks)
        return testTicks();
    // Milliseconds since the first call, on the monotonic clock (the engine
    // only ever subtracts two readings).
    static const int64_t origin = NowNs();
    return (uint32_t)((NowNs() - origin) / 1000000);
}

void PlatformDelay(uint32_t ms)
{
    if (testDelay) {
        testDelay(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
