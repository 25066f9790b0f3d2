#ifndef KESTAL_DRAWING_HPP
#define KESTAL_DRAWING_HPP

#include <stdint.h>

// SCREEN_XSIZE, the frame's width, lives with the copy to the screen.
#include "3ds/3ds_func.hpp"

extern int SCREEN_CENTERX;
extern int SCREEN_SCROLL_LEFT;
extern int SCREEN_SCROLL_RIGHT;
extern int OBJECT_BORDER_X2;

#define SCREEN_YSIZE 240
#define SCREEN_XSIZE_MAX 400

int InitRenderDevice();
void ReleaseRenderDevice();
void SetScreenSize(int width, int height);
void ClearScreen(uint8_t index);
void FlipScreen();

// The last frame handed to the screen, row-major RGB565, SCREEN_XSIZE x 240
// (valid after a FlipScreen in colour mode 1; filled from the 32-bit frame in
// modes 0 and 2). Hosts hash and save screenshots from the screen itself; this
// is for tests.
extern uint16_t frameBuffer16[SCREEN_XSIZE_MAX * SCREEN_YSIZE];
extern uint32_t frameBuffer32[SCREEN_XSIZE_MAX * SCREEN_YSIZE];

#endif
