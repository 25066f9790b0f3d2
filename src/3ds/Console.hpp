#ifndef KESTAL_CONSOLE_HPP
#define KESTAL_CONSOLE_HPP

// The handful of console system-library operations the engine calls. On the
// console these come from the homebrew library; on a desktop src/host/
// implements them (a window or a headless back end). The engine includes only
// this header, never the host's own headers.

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

void gfxInitDefault();
void gfxExit();
void gfxSetScreenFormat(gfxScreen_t screen, GSPGPU_FramebufferFormat format);
u8 *gfxGetFramebuffer(gfxScreen_t screen, gfx3dSide_t side, u16 *width, u16 *height);
void gfxFlushBuffers();
void gfxSwapBuffers();
void gspWaitForEvent(GSPGPU_Event id, bool nextEvent);
void *consoleInit(gfxScreen_t screen, void *console);
bool aptMainLoop();
void hidScanInput();
u32 hidKeysHeld();
u32 hidKeysDown();

#endif
