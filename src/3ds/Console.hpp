#ifndef KESTAL_CONSOLE_HPP
#define KESTAL_CONSOLE_HPP

// The handful of console system-library operations the engine calls, with
// what the engine relies on from each.
//
// On the console these come from the homebrew library; on a desktop
// src/host/desktop/ implements them (a window or a headless back end), in a
// browser src/host/web/. The engine includes only this header and
// Platform.hpp, never a host's own headers.

#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int32_t s32;

enum gfxScreen_t { GFX_TOP = 0, GFX_BOTTOM = 1 };
enum gfx3dSide_t { GFX_LEFT = 0, GFX_RIGHT = 1 };
enum GSPGPU_FramebufferFormat { GSP_RGBA8_OES = 0, GSP_RGB565_OES = 2 };
enum GSPGPU_Event { GSPGPU_EVENT_VBlank0 = 2 };

// Button bits of the console's button word.
enum {
    KEY_A = 1u << 0,
    KEY_B = 1u << 1,
    KEY_SELECT = 1u << 2,
    KEY_START = 1u << 3,
    KEY_DRIGHT = 1u << 4,
    KEY_DLEFT = 1u << 5,
    KEY_DUP = 1u << 6,
    KEY_DDOWN = 1u << 7,
    KEY_R = 1u << 8,
    KEY_L = 1u << 9,
    KEY_X = 1u << 10,
    KEY_Y = 1u << 11,
    KEY_CPAD_RIGHT = 1u << 28,
    KEY_CPAD_LEFT = 1u << 29,
    KEY_CPAD_UP = 1u << 30,
    KEY_CPAD_DOWN = 1u << 31,
};

// Top screen: 400 columns of 240 pixels, column after column, each column
// starting with the bottom row of the picture.
#define TOP_SCREEN_WIDTH  400
#define TOP_SCREEN_HEIGHT 240

// First at start-up: both screens usable and double-buffered. Last at
// shutdown: the screens released.
void gfxInitDefault();
void gfxExit();
// Once, after the engine's start-up: the top screen's buffers hold pixels of
// that format from then on. Nothing else; a desktop opens its window by a
// call of its own.
void gfxSetScreenFormat(gfxScreen_t screen, GSPGPU_FramebufferFormat format);
// Once per presented frame: the top screen's back buffer (see above).
u8 *gfxGetFramebuffer(gfxScreen_t screen, gfx3dSide_t side, u16 *width, u16 *height);
// Once per frame, in this order: what was written to the back buffer becomes
// visible, then the next vertical blank of the top screen is waited for (a
// host that paces the loop itself need not wait).
void gfxFlushBuffers();
void gfxSwapBuffers();
void gspWaitForEvent(GSPGPU_Event id, bool nextEvent);
// Standard output shown as text on the bottom screen.
void *consoleInit(gfxScreen_t screen, void *console);
// Once per pass of the main loop, before its pacing: true while the program
// may go on, false once the system asks it to close (a desktop: the window
// closed, a signal, the run's last step). A host that paces the loop itself
// does it here (Platform.hpp, PlatformPacesLoop).
bool aptMainLoop();
// At the start of every logic step: one snapshot of the buttons, read by the
// two calls after it (all held buttons, and those that went down in this
// snapshot). What a host's keys ask beyond the buttons is handed over after
// it (Platform.hpp, PlatformTakeRequest).
void hidScanInput();
u32 hidKeysHeld();
u32 hidKeysDown();

#endif
