#ifndef KESTAL_DRAWING_HPP
#define KESTAL_DRAWING_HPP

// The frame buffer and presentation: the frame's size and the positions
// derived from it, clearing, presenting, and the last frame for tests.

#include <stdint.h>

// SCREEN_XSIZE, the frame's width, lives with the copy to the screen;
// SCREEN_YSIZE and SCREEN_XSIZE_MAX with the screen's size.
#include "3ds/Screen.hpp"
#include "formats/Screen.hpp"

extern int SCREEN_CENTERX;
extern int SCREEN_SCROLL_LEFT;
extern int SCREEN_SCROLL_RIGHT;
extern int OBJECT_BORDER_X2;

int InitRenderDevice();
void ReleaseRenderDevice();
void SetScreenSize(int width, int height);
void ClearScreen(uint8_t index);
void FlipScreen();

// The last frame handed to the screen as row-major RGB565, SCREEN_XSIZE x 240,
// for tests (hosts read the screen itself). Colour mode 1 fills the screen
// straight from the indexed frame, so this picture is made only when asked
// for, from the frame buffer and the palettes the frame was shown with: ask
// before the next frame is drawn. Modes 0 and 2 make it from frameBuffer32.
const uint16_t *PresentedFrame16();
extern uint32_t frameBuffer32[SCREEN_XSIZE_MAX * SCREEN_YSIZE];

#endif
