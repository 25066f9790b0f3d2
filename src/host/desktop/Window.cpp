// The desktop window: SDL2 video with a streaming texture scaled by whole
// factors or sharply to fill, keyboard and game controllers into the button
// latch, full screen, the window's place and its size hints, focus, and
// surviving the loss of the window or the display.

#include "host/desktop/Window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <vector>

#include "3ds/Platform.hpp"
#include "host/common/ButtonLatch.hpp"
#include "host/common/WindowLayout.hpp"

#include "host/desktop/SdlLibrary.hpp"
#include "host/desktop/X11Library.hpp"

namespace host {

namespace {

SDL_Window *window = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_Texture *texture = nullptr;
Uint32 textureFormat = 0;
bool connected = false;
bool quit = false;
int request = PLATFORM_REQUEST_NONE;
bool escapeOpensMenu = false;
void (*functionKeys)(int) = nullptr;
// F6 and F7 pressed since the scan last looked, and Backspace held.
int stateKeys = 0;
bool rewindKeyHeld = false;
bool (*inputHook)(const WindowInput &) = nullptr;
bool focused = true;
bool minimised = false;
int windowedScale = 2;
DesktopSettings bindings = DefaultDesktopSettings();
bool smooth = true;
bool borderless = false;
bool vsyncOn = false;
// The picture enlarged by a whole factor, which the sharp scaling then
// smooths to its final size (and its factor).
SDL_Texture *sharpTexture = nullptr;
int sharpScale = 0;
// The window's last place as a window (neither full screen nor maximised),
// and the one before it, for a maximising told after its size change.
SDL_Rect place = { 0, 0, 0, 0 };
SDL_Rect placeBefore = { 0, 0, 0, 0 };
bool maximisedBeforeFullScreen = false;
// The smallest window: the picture's size, or the desktop's where that is
// smaller still.
int minWidth = TOP_SCREEN_WIDTH, minHeight = TOP_SCREEN_HEIGHT;
bool (*buttonHook)(const WindowButtonInput &) = nullptr;
bool repaint = true;
// Close requests as SDL posts them (CloseWatch) and as the loop takes them
// from the queue: more posted than taken were lost on the way.
std::atomic<int> closesPosted(0);
int closesTaken = 0;
bool watching = false;

uint32_t keyboardHeld = 0;
struct Pad {
    SDL_GameController *controller = nullptr;
    SDL_JoystickID id = -1;
    uint32_t buttons = 0;
    uint32_t stick = 0;
};
const int kMaxPads = 8;
Pad pads[kMaxPads];
ButtonLatch latch;

// A stick counts as pushed past about half of its travel.
const int kStickDeadZone = 16000;
// SDL's own controller database is a few hundred kilobytes; a file far
// larger than that is not one.
const size_t kMaxControllerDbBytes = 4 << 20;

// RGB565 to ARGB8888 by halves: the low byte holds green's low bits and
// blue, the high byte red and green's high bits.
uint32_t rgb565Low[256], rgb565High[256];

void BuildColourTables()
{
    for (int v = 0; v < 256; ++v) {
        int b = v & 31, gLow = v >> 5;
        int r = v >> 3, gHigh = v & 7;
        rgb565Low[v] = (uint32_t)((b << 3 | b >> 2) | (gLow << 2) << 8);
        rgb565High[v] = 0xFF000000u | (uint32_t)((r << 3 | r >> 2) << 16) | (uint32_t)(gHigh << 5 | gHigh >> 1) << 8;
    }
}

void UpdateLatch()
{
    uint32_t held = keyboardHeld;
    for (const Pad &p : pads)
        if (p.controller)
            held |= p.buttons | p.stick;
    latch.Set(held);
}

#if KESTAL_HAVE_X11
Display *xDisplay = nullptr;
Window xWindow = 0;
bool displayLost = false;

// Requests on a window another client destroyed fail; the program ends
// through its normal shutdown instead of Xlib's default handler exiting.
int OnXError(Display *, XErrorEvent *e)
{
    if (e->error_code == BadWindow || e->error_code == BadDrawable || (xWindow && e->resourceid == xWindow)) {
        if (!quit)
            fprintf(stderr, "kestal: the window is gone; ending\n");
        quit = true;
    }
    return 0;
}

void OnXIOExit(Display *, void *);

int OnXIOError(Display *d)
{
    // SDL keeps more than one connection; whichever failed must not exit.
    XSetIOErrorExitHandler(d, OnXIOExit, nullptr);
    if (!displayLost)
        fprintf(stderr, "kestal: the connection to the display was lost; ending\n");
    displayLost = true;
    quit = true;
    return 0;
}

// Returning leaves the display dead (every later call on it does nothing)
// instead of exiting the process.
void OnXIOExit(Display *, void *) {}

void WatchX11()
{
    if (!LoadX11())
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    xDisplay = info.info.x11.display;
    xWindow = info.info.x11.window;
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    XSetIOErrorExitHandler(info.info.x11.display, OnXIOExit, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void HandleSysWM(const SDL_Event &ev)
{
    const XEvent &x = ev.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == xWindow) {
        if (!quit)
            fprintf(stderr, "kestal: the window was destroyed; ending\n");
        quit = true;
    }
}
// Errors from requests made while closing (on a window that is already
// gone) arrive here while this file's handler is still in place.
void SyncX11()
{
    if (xDisplay && !displayLost)
        XSync(xDisplay, False);
}

void ForgetX11()
{
    xDisplay = nullptr;
    xWindow = 0;
}

// SDL keeps its minimum size to itself on X11 (the window's normal hints
// are rewritten without it), so the window manager is told here, after
// each call that may rewrite them.
void HintMinimumSize()
{
    if (!xDisplay || !xWindow || displayLost)
        return;
    XSizeHints *hints = XAllocSizeHints();
    if (!hints)
        return;
    long supplied = 0;
    if (!XGetWMNormalHints(xDisplay, xWindow, hints, &supplied))
        hints->flags = 0;
    if (!(hints->flags & PMinSize) || hints->min_width != minWidth || hints->min_height != minHeight) {
        hints->flags |= PMinSize;
        hints->min_width = minWidth;
        hints->min_height = minHeight;
        XSetWMNormalHints(xDisplay, xWindow, hints);
        XFlush(xDisplay);
    }
    XFree(hints);
}

// Decorations are asked for in the Motif hints, which SDL writes only where
// some window manager has made their atom already; a window manager started
// after the window (or none) would never hear that it is to have none.
void HintDecorations()
{
    if (!xDisplay || !xWindow || displayLost)
        return;
    Atom motif = XInternAtom(xDisplay, "_MOTIF_WM_HINTS", False);
    if (motif == None)
        return;
    // flags (decorations given), functions, decorations, input mode, status.
    const long hints[5] = { 2, 0, borderless ? 0 : 1, 0, 0 };
    XChangeProperty(xDisplay, xWindow, motif, motif, 32, PropModeReplace, (const unsigned char *)hints, 5);
    XFlush(xDisplay);
}

// Full screen is a request to the window manager; without one (a bare X
// server, as under Xvfb) nothing would happen.
bool HasWindowManager()
{
    if (!xDisplay)
        return true;
    Atom check = XInternAtom(xDisplay, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = XGetWindowProperty(xDisplay, DefaultRootWindow(xDisplay), check, 0, 1, False, AnyPropertyType, &type,
                                    &format, &items, &after, &data) == Success &&
                 items > 0;
    if (data)
        XFree(data);
    return found;
}
#else
void HintMinimumSize() {}
void HintDecorations() {}
void WatchX11() {}
void HandleSysWM(const SDL_Event &) {}
void SyncX11() {}
void ForgetX11() {}
bool HasWindowManager() { return true; }
#endif

// Without a window manager the window itself is laid over the whole display.
bool coveringDisplay = false;
SDL_Rect windowedPlace = { 0, 0, 0, 0 };

bool SetFullScreen(bool on)
{
    if (!HasWindowManager()) {
        if (on == coveringDisplay)
            return true;
        if (on) {
            SDL_Rect bounds;
            int index = SDL_GetWindowDisplayIndex(window);
            if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) != 0)
                return false;
            SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
            SDL_GetWindowSize(window, &windowedPlace.w, &windowedPlace.h);
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        }
        else {
            SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
            SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
        }
        coveringDisplay = on;
        HintMinimumSize();
        return true;
    }
    if (on)
        maximisedBeforeFullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return false;
    // SDL brings a window back from full screen at its windowed size even
    // when it was maximised before.
    if (!on && maximisedBeforeFullScreen)
        SDL_MaximizeWindow(window);
    if (!on)
        maximisedBeforeFullScreen = false;
    HintMinimumSize();
    return true;
}

bool Maximised() { return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0; }

// The place the settings keep: only a window's own, never full screen's or
// a maximised one's.
void NoteWindowedPlace()
{
    if (!window || WindowFullScreen() || Maximised())
        return;
    SDL_Rect now;
    SDL_GetWindowPosition(window, &now.x, &now.y);
    SDL_GetWindowSize(window, &now.w, &now.h);
    if (now.x == place.x && now.y == place.y && now.w == place.w && now.h == place.h)
        return;
    placeBefore = place;
    place = now;
    const int scale = LargestScale(now.w, now.h, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
    if (scale >= 1)
        windowedScale = scale;
}

// Without a window manager nothing holds the window to its size hints.
void KeepMinimumSize(int w, int h)
{
    if (!window || WindowFullScreen() || (w >= minWidth && h >= minHeight))
        return;
    SDL_SetWindowSize(window, w < minWidth ? minWidth : w, h < minHeight ? minHeight : h);
}

// The display a rectangle lies wholly on, or -1 when none holds it.
int DisplayHolding(const SDL_Rect &r)
{
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0)
            continue;
        if (r.x >= b.x && r.y >= b.y && r.x + r.w <= b.x + b.w && r.y + r.h <= b.y + b.h)
            return i;
    }
    return -1;
}

void LoadControllerDb(const std::string &home)
{
    std::string path = home + "/gamecontrollerdb.txt";
    // Only a regular file: opening a pipe of that name would wait for ever.
    long long size = 0;
    int kind = PLATFORM_ENTRY_NONE;
    FILE *in = PlatformOpenFile(path.c_str(), &size, &kind);
    if (!in) {
        if (kind == PLATFORM_ENTRY_FOLDER || kind == PLATFORM_ENTRY_OTHER)
            fprintf(stderr, "kestal: %s is not a regular file; not read\n", path.c_str());
        return;
    }
    if (size < 0 || (unsigned long long)size > kMaxControllerDbBytes) {
        fprintf(stderr, "kestal: %s is larger than %zu bytes; not read\n", path.c_str(), kMaxControllerDbBytes);
        fclose(in);
        return;
    }
    std::vector<char> text((size_t)size);
    const bool read = text.empty() || fread(text.data(), 1, text.size(), in) == text.size();
    fclose(in);
    if (!read)
        return;
    SDL_RWops *rw = SDL_RWFromConstMem(text.data(), (int)text.size());
    int added = rw ? SDL_GameControllerAddMappingsFromRW(rw, 1) : -1;
    if (added < 0)
        fprintf(stderr, "kestal: %s: %s\n", path.c_str(), SDL_GetError());
}

Pad *FindPad(SDL_JoystickID id)
{
    for (Pad &p : pads)
        if (p.controller && p.id == id)
            return &p;
    return nullptr;
}

void OpenPad(int deviceIndex)
{
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (FindPad(id))
        return;
    Pad *slot = nullptr;
    for (Pad &p : pads)
        if (!p.controller && !slot)
            slot = &p;
    if (!slot) {
        fprintf(stderr, "kestal: more than %d controllers; this one is ignored\n", kMaxPads);
        return;
    }
    SDL_GameController *c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        fprintf(stderr, "kestal: cannot open controller %d: %s\n", deviceIndex, SDL_GetError());
        return;
    }
    slot->controller = c;
    slot->id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    slot->buttons = slot->stick = 0;
    const char *name = SDL_GameControllerName(c);
    fprintf(stderr, "kestal: controller connected: %s\n", name ? name : "(unnamed)");
}

void ClosePad(SDL_JoystickID id)
{
    Pad *p = FindPad(id);
    if (!p)
        return;
    fprintf(stderr, "kestal: controller disconnected\n");
    SDL_GameControllerClose(p->controller);
    *p = Pad();
    UpdateLatch();
}

uint32_t BitsForButton(int button)
{
    uint32_t bits = 0;
    for (int i = 0; i < kLogicalButtons; ++i)
        if (bindings.buttons[i] == button)
            bits |= LogicalButtonConsoleBits(i);
    return bits;
}

uint32_t BitsForKey(SDL_Scancode s)
{
    uint32_t bits = 0;
    for (int i = 0; i < kLogicalButtons; ++i)
        if (bindings.keys[i] == (int)s)
            bits |= LogicalButtonConsoleBits(i);
    return bits;
}

// The stick's pushes, to the input hook as the d-pad's buttons.
void TellStick(uint32_t before, uint32_t now)
{
    const struct {
        uint32_t bit;
        int button;
    } directions[] = { { KEY_CPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP },
                       { KEY_CPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN },
                       { KEY_CPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT },
                       { KEY_CPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT } };
    for (const auto &d : directions)
        if ((before ^ now) & d.bit)
            buttonHook({ false, d.button, (now & d.bit) != 0, false, false });
}

void StickMotion(Pad *p, int axis, int value)
{
    uint32_t neg = axis == SDL_CONTROLLER_AXIS_LEFTX ? KEY_CPAD_LEFT : KEY_CPAD_UP;
    uint32_t pos = axis == SDL_CONTROLLER_AXIS_LEFTX ? KEY_CPAD_RIGHT : KEY_CPAD_DOWN;
    p->stick &= ~(neg | pos);
    if (value < -kStickDeadZone)
        p->stick |= neg;
    else if (value > kStickDeadZone)
        p->stick |= pos;
}

// An OpenGL that Mesa emulates on the processor (no graphics hardware, as
// under Xvfb) costs several times what SDL's own software renderer does.
// Someone who names a render driver gets it regardless.
bool RendersOnTheProcessor(SDL_Renderer *r)
{
    const char *chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (chosen && *chosen)
        return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || strncmp(info.name, "opengl", 6) != 0)
        return false;
    typedef const unsigned char *(*GetString)(unsigned int);
    GetString getString = (GetString)SDL_GL_GetProcAddress("glGetString");
    if (!getString || !SDL_GL_GetCurrentContext())
        return false;
    const unsigned char *name = getString(0x1F01); // GL_RENDERER
    if (!name)
        return false;
    const char *text = (const char *)name;
    return strstr(text, "llvmpipe") || strstr(text, "softpipe") || strstr(text, "Software Rasterizer") ||
           strstr(text, "swrast");
}

void ToggleFullScreen()
{
    bool on = !WindowFullScreen();
    repaint = true;
    if (!SetFullScreen(on)) {
        fprintf(stderr, "kestal: full screen is not available (%s); staying in a window\n", SDL_GetError());
        return;
    }
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
}

// A close the input hook does not take ends the program.
void CloseAsked()
{
    WindowInput in;
    in.kind = WindowInput::Close;
    if (!inputHook || !inputHook(in))
        quit = true;
}

// A mouse event, its position from window to picture pixels.
void MouseEvent(WindowInput::Kind kind, int x, int y, int button, int wheel)
{
    if (!inputHook || !window || !renderer)
        return;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    if (ww > 0 && wh > 0) {
        x = (int)((long long)x * ow / ww);
        y = (int)((long long)y * oh / wh);
    }
    // Where the picture is shown, as WindowPresent places it (filling or by
    // whole factors).
    const PictureRect r = PlacePicture(ow, oh, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT, smooth);
    WindowInput in;
    in.kind = kind;
    in.button = button;
    in.wheel = wheel;
    in.x = x - r.x >= 0 && r.w > 0 ? (int)((long long)(x - r.x) * TOP_SCREEN_WIDTH / r.w) : -1;
    in.y = y - r.y >= 0 && r.h > 0 ? (int)((long long)(y - r.y) * TOP_SCREEN_HEIGHT / r.h) : -1;
    const SDL_Keymod mod = SDL_GetModState();
    in.ctrl = (mod & KMOD_CTRL) != 0;
    in.shift = (mod & KMOD_SHIFT) != 0;
    inputHook(in);
}

void WindowEvent(const SDL_WindowEvent &e)
{
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: CloseAsked(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused = false;
            // Its key-up goes to another window.
            rewindKeyHeld = false;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: minimised = true; break;
        case SDL_WINDOWEVENT_MAXIMIZED: {
            minimised = false;
            // A size change told before the maximising is the maximised size.
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (place.w == w && place.h == h && placeBefore.w > 0) {
                place = placeBefore;
                const int scale = LargestScale(place.w, place.h, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
                if (scale >= 1)
                    windowedScale = scale;
            }
            break;
        }
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            minimised = false;
            NoteWindowedPlace();
            break;
        case SDL_WINDOWEVENT_MOVED: NoteWindowedPlace(); break;
        case SDL_WINDOWEVENT_EXPOSED: repaint = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            repaint = true;
            KeepMinimumSize(e.data1, e.data2);
            NoteWindowedPlace();
            HintMinimumSize();
            break;
        default: break;
    }
}

void KeyEvent(const SDL_KeyboardEvent &k, void (*screenshot)())
{
    const bool down = k.type == SDL_KEYDOWN;
    const SDL_Scancode s = k.keysym.scancode;
    const uint32_t bits = BitsForKey(s);
    const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    // Letting go of the rewind key ends the rewind, whoever takes the key.
    if (!down && s == SDL_SCANCODE_BACKSPACE)
        rewindKeyHeld = false;
    if (down && !k.repeat) {
        if (s == SDL_SCANCODE_F11 || (s == SDL_SCANCODE_RETURN && alt)) {
            ToggleFullScreen();
            return;
        }
        if (functionKeys && s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F5) {
            functionKeys(1 + (int)(s - SDL_SCANCODE_F1));
            return;
        }
        if (s == SDL_SCANCODE_F12) {
            if (screenshot)
                screenshot();
            return;
        }
    }
    if (inputHook) {
        WindowInput in;
        in.kind = down ? WindowInput::KeyDown : WindowInput::KeyUp;
        in.key = (int)s;
        in.ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
        in.shift = (k.keysym.mod & KMOD_SHIFT) != 0;
        in.repeat = k.repeat != 0;
        if (inputHook(in))
            return;
    }
    if (buttonHook && buttonHook({ true, (int)s, down, k.repeat != 0, alt }))
        return;
    if (down && !k.repeat) {
        if (s == SDL_SCANCODE_ESCAPE && !bits) {
            request = escapeOpensMenu ? PLATFORM_REQUEST_MENU : PLATFORM_REQUEST_QUIT;
            return;
        }
        if ((s == SDL_SCANCODE_F6 || s == SDL_SCANCODE_F7) && !bits) {
            stateKeys |= s == SDL_SCANCODE_F6 ? kStateKeySave : kStateKeyLoad;
            return;
        }
    }
    // A key bound to a button is that button, whatever it does otherwise.
    if (s == SDL_SCANCODE_BACKSPACE && !bits && !k.repeat) {
        rewindKeyHeld = down;
        return;
    }
    if (!bits || k.repeat)
        return;
    if (down)
        keyboardHeld |= bits;
    else
        keyboardHeld &= ~bits;
    UpdateLatch();
}

// A close request is counted as SDL posts it, not only when the loop takes
// it from the queue: SDL's queue drops what comes when it is full (65535
// events; with the window system's own events forwarded one for one, a long
// stall fills it), and an event can be filtered or flushed on its way. A
// request lost so is acted on once the queue is empty (WindowPumpEvents).
bool IsClose(const SDL_Event &ev)
{
    return ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE);
}

int CloseWatch(void *, SDL_Event *ev)
{
    if (IsClose(*ev))
        ++closesPosted;
    return 1;
}

} // namespace

bool WindowConnect(std::string *why)
{
    if (!LoadSdl(why))
        return false;
    // Ctrl+C and SIGTERM are the host's to handle, not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    BuildColourTables();
    connected = true;
    quit = false;
    closesPosted = 0;
    closesTaken = 0;
    SDL_AddEventWatch(CloseWatch, nullptr);
    watching = true;
    request = PLATFORM_REQUEST_NONE;
    stateKeys = 0;
    rewindKeyHeld = false;
    focused = true;
    minimised = false;
    return true;
}

bool WindowOpen(const WindowRequest &request)
{
    bindings = request.settings;
    smooth = request.smooth;
    borderless = request.borderless;
    vsyncOn = request.vsync;
    minWidth = TOP_SCREEN_WIDTH;
    minHeight = TOP_SCREEN_HEIGHT;
    int scale = request.scale < 1 ? 1 : request.scale;
    int width = 0, height = 0;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        int fit = LargestScale(usable.w, usable.h, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
        if (fit < 1) {
            // Nothing fits: the window takes what there is and the picture
            // is scaled down into it.
            fprintf(stderr,
                    "kestal: the %dx%d desktop is smaller than the %dx%d picture: neither a window nor full screen "
                    "fits; showing it scaled down\n",
                    usable.w, usable.h, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
            width = usable.w;
            height = usable.h;
            minWidth = usable.w < TOP_SCREEN_WIDTH ? usable.w : TOP_SCREEN_WIDTH;
            minHeight = usable.h < TOP_SCREEN_HEIGHT ? usable.h : TOP_SCREEN_HEIGHT;
            scale = 1;
        }
        else if (scale > fit) {
            fprintf(stderr, "kestal: a %dx%d window does not fit the %dx%d desktop; opening %dx%d (scale %d)\n",
                    TOP_SCREEN_WIDTH * scale, TOP_SCREEN_HEIGHT * scale, usable.w, usable.h, TOP_SCREEN_WIDTH * fit,
                    TOP_SCREEN_HEIGHT * fit, fit);
            scale = fit;
        }
    }
    if (width <= 0) {
        width = TOP_SCREEN_WIDTH * scale;
        height = TOP_SCREEN_HEIGHT * scale;
    }
    // The place the last run left, where it still fits a display: its size
    // when it is of the scale asked for (a scale set by hand, in the file or
    // on the command line, gives a size of its own), its position when the
    // window of that size lies whole on a display.
    const DesktopSettings &was = request.settings;
    int x = (int)SDL_WINDOWPOS_CENTERED, y = (int)SDL_WINDOWPOS_CENTERED;
    if (was.windowWidth >= minWidth && was.windowHeight >= minHeight) {
        const int rememberedScale = LargestScale(was.windowWidth, was.windowHeight, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
        SDL_Rect sized = { was.windowX, was.windowY, was.windowWidth, was.windowHeight };
        if (!request.scaleGiven && rememberedScale == scale) {
            SDL_Rect anywhere = { 0, 0, was.windowWidth, was.windowHeight };
            bool fits = false;
            for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n && !fits; ++i) {
                SDL_Rect b;
                fits = SDL_GetDisplayBounds(i, &b) == 0 && anywhere.w <= b.w && anywhere.h <= b.h;
            }
            if (fits) {
                width = was.windowWidth;
                height = was.windowHeight;
            }
        }
        sized.w = width;
        sized.h = height;
        if (DisplayHolding(sized) >= 0) {
            x = was.windowX;
            y = was.windowY;
        }
    }
    windowedScale = scale;
    const char *title = request.title.empty() ? "Kestal" : request.title.c_str();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    window = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!window && scale > 1) {
        fprintf(stderr, "kestal: no %dx%d window (%s); trying %dx%d\n", width, height, SDL_GetError(),
                TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
        windowedScale = 1;
        window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, TOP_SCREEN_WIDTH,
                                  TOP_SCREEN_HEIGHT, flags);
    }
    if (!window) {
        fprintf(stderr, "kestal: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window, minWidth, minHeight);
    Uint32 vsync = request.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (renderer && RendersOnTheProcessor(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (!renderer) {
        // Scaling on the processor, straight into the window's shared image,
        // costs far less than an OpenGL emulated on the processor would.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer) {
        fprintf(stderr, "kestal: cannot draw into the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    WatchX11();
    HintMinimumSize();
    HintDecorations();
    if (request.fullscreen && !SetFullScreen(true))
        fprintf(stderr, "kestal: full screen is not available (%s); opening a %dx%d window\n", SDL_GetError(),
                TOP_SCREEN_WIDTH * windowedScale, TOP_SCREEN_HEIGHT * windowedScale);
    if (WindowFullScreen())
        SDL_ShowCursor(SDL_DISABLE);
    SDL_ShowWindow(window);
    HintMinimumSize();
    SDL_GetWindowPosition(window, &place.x, &place.y);
    SDL_GetWindowSize(window, &place.w, &place.h);
    placeBefore = place;
    if (was.maximised) {
        if (WindowFullScreen())
            maximisedBeforeFullScreen = true;
        else
            SDL_MaximizeWindow(window);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);

    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        fprintf(stderr, "kestal: no controller support: %s\n", SDL_GetError());
    else
        LoadControllerDb(request.home);
    keyboardHeld = 0;
    latch.Clear();
    return true;
}

bool WindowIsOpen() { return window != nullptr; }

void WindowClose()
{
    if (WindowDisplayLost()) {
        // Every teardown call would wait for the dead server's answer for
        // ever; the process is ending, so everything is simply let go.
        for (Pad &p : pads) p = Pad();
        texture = nullptr;
        sharpTexture = nullptr;
        renderer = nullptr;
        window = nullptr;
        connected = false;
        ForgetX11();
        return;
    }
    for (Pad &p : pads) {
        if (p.controller)
            SDL_GameControllerClose(p.controller);
        p = Pad();
    }
    if (sharpTexture)
        SDL_DestroyTexture(sharpTexture);
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    SyncX11();
    ForgetX11();
    coveringDisplay = false;
    texture = nullptr;
    sharpTexture = nullptr;
    sharpScale = 0;
    renderer = nullptr;
    window = nullptr;
    textureFormat = 0;
    if (watching)
        SDL_DelEventWatch(CloseWatch, nullptr);
    watching = false;
    if (connected)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    connected = false;
    keyboardHeld = 0;
    latch.Clear();
}

void WindowPresent(const uint8_t *screen, GSPGPU_FramebufferFormat format, const Canvas *overlay)
{
    if (!renderer || quit || WindowDisplayLost())
        return;
    const bool wide = format != GSP_RGB565_OES;
    const Uint32 want = SDL_PIXELFORMAT_ARGB8888;
    if (!texture || textureFormat != want) {
        if (texture)
            SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, want, SDL_TEXTUREACCESS_STREAMING, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
        textureFormat = texture ? want : 0;
        if (!texture)
            return;
    }
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return;
    // The console's columns run bottom-up; the texture's rows run left to
    // right from the top. Row by row, so that the writes run straight on
    // (the columns, 192 KB in all, stay in the cache while they are read).
    if (wide) {
        const uint32_t *src = (const uint32_t *)screen;
        for (int y = 0; y < TOP_SCREEN_HEIGHT; ++y) {
            uint32_t *row = (uint32_t *)((uint8_t *)pixels + y * pitch);
            const uint32_t *col = src + TOP_SCREEN_HEIGHT - 1 - y;
            for (int x = 0; x < TOP_SCREEN_WIDTH; ++x) row[x] = 0xFF000000u | (col[x * TOP_SCREEN_HEIGHT] >> 8);
        }
    }
    else {
        const uint16_t *src = (const uint16_t *)screen;
        for (int y = 0; y < TOP_SCREEN_HEIGHT; ++y) {
            uint32_t *row = (uint32_t *)((uint8_t *)pixels + y * pitch);
            const uint16_t *col = src + TOP_SCREEN_HEIGHT - 1 - y;
            for (int x = 0; x < TOP_SCREEN_WIDTH; ++x) {
                uint16_t p = col[x * TOP_SCREEN_HEIGHT];
                row[x] = rgb565Low[p & 0xFF] | rgb565High[p >> 8];
            }
        }
    }
    if (overlay && overlay->width == TOP_SCREEN_WIDTH && overlay->height == TOP_SCREEN_HEIGHT) {
        for (int y = 0; y < TOP_SCREEN_HEIGHT; ++y) {
            uint32_t *row = (uint32_t *)((uint8_t *)pixels + y * pitch);
            const uint32_t *marks = &overlay->pixels[(size_t)y * TOP_SCREEN_WIDTH];
            for (int x = 0; x < TOP_SCREEN_WIDTH; ++x)
                if (marks[x] >> 24)
                    row[x] = BlendOver(row[x], marks[x]);
        }
    }
    SDL_UnlockTexture(texture);
    // The drawable's own pixels: on a high-density display more than the
    // window's size in points.
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    PictureRect r = PlacePicture(w, h, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT, smooth);
    SDL_Rect dst = { r.x, r.y, r.w, r.h };
    SDL_Texture *shown = texture;
    const bool whole = r.w == TOP_SCREEN_WIDTH * r.scale && r.h == TOP_SCREEN_HEIGHT * r.scale;
    if (!whole && r.w > TOP_SCREEN_WIDTH && SDL_RenderTargetSupported(renderer)) {
        // Sharp scaling: whole pixels enlarged by the largest whole factor,
        // and only the rest of the way smoothed, so every edge is blurred
        // across one pixel of the window at most.
        if (!sharpTexture || sharpScale != r.scale) {
            if (sharpTexture)
                SDL_DestroyTexture(sharpTexture);
            sharpTexture = SDL_CreateTexture(renderer, want, SDL_TEXTUREACCESS_TARGET, TOP_SCREEN_WIDTH * r.scale,
                                             TOP_SCREEN_HEIGHT * r.scale);
            sharpScale = sharpTexture ? r.scale : 0;
            if (sharpTexture)
                SDL_SetTextureScaleMode(sharpTexture, SDL_ScaleModeLinear);
        }
        if (sharpTexture && SDL_SetRenderTarget(renderer, sharpTexture) == 0) {
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
            shown = sharpTexture;
        }
    }
    // Smaller than the picture, it is scaled down smoothly; otherwise by
    // whole pixels.
    SDL_SetTextureScaleMode(texture, r.w < TOP_SCREEN_WIDTH ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // Only the borders are painted black: the picture covers the rest.
    SDL_Rect borders[4] = { { 0, 0, w, r.y }, { 0, r.y + r.h, w, h - r.y - r.h }, { 0, r.y, r.x, r.h },
                            { r.x + r.w, r.y, w - r.x - r.w, r.h } };
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer, borders, 4);
    SDL_RenderCopy(renderer, shown, nullptr, &dst);
    SDL_RenderPresent(renderer);
    repaint = false;
}

bool WindowDisplayLost()
{
#if KESTAL_HAVE_X11
    return displayLost;
#else
    return false;
#endif
}

void WindowPumpEvents(void (*screenshot)())
{
    if (!connected || WindowDisplayLost())
        return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (IsClose(ev))
            ++closesTaken;
        switch (ev.type) {
            case SDL_QUIT: CloseAsked(); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                MouseEvent(ev.type == SDL_MOUSEBUTTONDOWN ? WindowInput::MouseDown : WindowInput::MouseUp,
                           ev.button.x, ev.button.y, ev.button.button, 0);
                break;
            case SDL_MOUSEMOTION: MouseEvent(WindowInput::MouseMove, ev.motion.x, ev.motion.y, 0, 0); break;
            case SDL_MOUSEWHEEL: {
                int mx = 0, my = 0;
                SDL_GetMouseState(&mx, &my);
                MouseEvent(WindowInput::Wheel, mx, my, 0, ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y);
                break;
            }
            case SDL_WINDOWEVENT: WindowEvent(ev.window); break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: KeyEvent(ev.key, screenshot); break;
            case SDL_CONTROLLERDEVICEADDED: OpenPad(ev.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: ClosePad(ev.cdevice.which); break;
            case SDL_JOYDEVICEADDED:
                if (!SDL_IsGameController(ev.jdevice.which)) {
                    const char *name = SDL_JoystickNameForIndex(ev.jdevice.which);
                    fprintf(stderr,
                            "kestal: '%s' is not a known game controller; a mapping in gamecontrollerdb.txt in the "
                            "home folder makes it one\n",
                            name ? name : "(unnamed)");
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (buttonHook && FindPad(ev.cbutton.which) &&
                    buttonHook({ false, ev.cbutton.button, ev.type == SDL_CONTROLLERBUTTONDOWN, false, false }))
                    break;
                if (Pad *p = FindPad(ev.cbutton.which)) {
                    uint32_t bits = BitsForButton(ev.cbutton.button);
                    if (ev.type == SDL_CONTROLLERBUTTONDOWN)
                        p->buttons |= bits;
                    else
                        p->buttons &= ~bits;
                    UpdateLatch();
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (Pad *p = FindPad(ev.caxis.which)) {
                    if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                        const uint32_t before = p->stick;
                        StickMotion(p, ev.caxis.axis, ev.caxis.value);
                        UpdateLatch();
                        if (buttonHook)
                            TellStick(before, p->stick);
                    }
                }
                break;
            case SDL_SYSWMEVENT: HandleSysWM(ev); break;
            default: break;
        }
    }
    // The queue is empty: a request posted but never taken was lost.
    const int posted = closesPosted;
    if (posted > closesTaken) {
        closesTaken = posted;
        CloseAsked();
    }
}

void WindowWaitEvent(int timeoutMs)
{
    if (connected && !quit && !WindowDisplayLost())
        SDL_WaitEventTimeout(nullptr, timeoutMs);
}

bool WindowQuitRequested() { return quit; }

int WindowTakeRequest()
{
    const int r = request;
    request = PLATFORM_REQUEST_NONE;
    return r;
}

bool WindowHasRequest() { return request != PLATFORM_REQUEST_NONE; }

int WindowTakeStateKeys()
{
    const int keys = stateKeys;
    stateKeys = 0;
    return keys;
}

bool WindowRewindHeld() { return rewindKeyHeld; }

bool WindowWantsPause() { return window && bindings.pauseOnFocusLoss && (minimised || !focused); }

bool WindowWantsRepaint() { return window && repaint; }

void WindowScanButtons(uint32_t *held, uint32_t *down) { latch.Scan(held, down); }

int WindowScaleForSettings() { return windowedScale; }

bool WindowFullScreen()
{
    return window && (coveringDisplay || (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0);
}

void WindowSetEscapeOpensMenu(bool on) { escapeOpensMenu = on; }

void WindowPlaceForSettings(DesktopSettings *settings)
{
    if (!window)
        return;
    NoteWindowedPlace();
    settings->windowX = place.x;
    settings->windowY = place.y;
    settings->windowWidth = place.w;
    settings->windowHeight = place.h;
    settings->maximised = WindowFullScreen() ? maximisedBeforeFullScreen : Maximised();
}

void WindowSetScale(int scale)
{
    if (!window || scale < 1)
        return;
    if (WindowFullScreen())
        ToggleFullScreen();
    if (Maximised())
        SDL_RestoreWindow(window);
    SDL_SetWindowSize(window, TOP_SCREEN_WIDTH * scale, TOP_SCREEN_HEIGHT * scale);
    windowedScale = scale;
    HintMinimumSize();
}

int WindowLargestScale()
{
    SDL_Rect usable;
    const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDisplayUsableBounds(index < 0 ? 0 : index, &usable) != 0)
        return windowedScale;
    const int fit = LargestScale(usable.w, usable.h, TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT);
    return fit < 1 ? 1 : fit;
}

bool WindowSetFullScreen(bool on)
{
    if (window && on != WindowFullScreen())
        ToggleFullScreen();
    return WindowFullScreen() == on;
}

void WindowSetBorderless(bool on)
{
    borderless = on;
    if (window) {
        SDL_SetWindowBordered(window, on ? SDL_FALSE : SDL_TRUE);
        HintDecorations();
        HintMinimumSize();
    }
}

bool WindowBorderless() { return borderless; }

void WindowSetSmoothScaling(bool on) { smooth = on; }
bool WindowSmoothScaling() { return smooth; }

void WindowSetVSync(bool on)
{
    vsyncOn = on;
    if (renderer && SDL_RenderSetVSync(renderer, on ? 1 : 0) != 0)
        fprintf(stderr, "kestal: VSync cannot be changed here (%s); it takes effect at the next start\n",
                SDL_GetError());
}

bool WindowVSync() { return vsyncOn; }

void WindowSetBindings(const DesktopSettings &settings)
{
    for (int i = 0; i < kLogicalButtons; ++i) {
        bindings.keys[i] = settings.keys[i];
        bindings.buttons[i] = settings.buttons[i];
    }
    WindowReleaseButtons();
}

void WindowReleaseButtons()
{
    keyboardHeld = 0;
    rewindKeyHeld = false;
    for (Pad &p : pads) p.buttons = p.stick = 0;
    latch.Clear();
}

void WindowSetButtonHook(bool (*hook)(const WindowButtonInput &)) { buttonHook = hook; }

void WindowSetFunctionKeys(void (*hook)(int)) { functionKeys = hook; }

void WindowSetInputHook(bool (*hook)(const WindowInput &)) { inputHook = hook; }

} // namespace host
