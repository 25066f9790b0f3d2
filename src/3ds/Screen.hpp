#ifndef KESTAL_SCREEN_HPP
#define KESTAL_SCREEN_HPP

// The console layer's screen side: the screens' start-up, the top screen's
// pixel format, the copy of a finished frame to the top screen and
// presentation. It sees no engine header: what it needs of the engine (the
// frame's width, the colour mode) it owns or is handed.

#include "3ds/Console.hpp"

// The width of the engine's frame (the renderer's SCREEN_XSIZE, set from the
// settings by SetScreenSize): defined here because the copy to the screen
// needs it and this layer includes no renderer header.
extern int SCREEN_XSIZE;

int _3ds_init();
// Chooses the top screen's pixel format for the engine's colour mode.
void _3ds_setColorDepth(int colourMode);
void CopyFrameBuffer16(u16 *ptr);
void CopyFrameBuffer8(const u8 *pixels, const u16 *palette, const u16 *waterPalette, int waterRow);
// The widest vector code the copy of an indexed frame may use, where the
// machine has it: 2 (the default) SSE4.1, 1 SSE2, 0 none, the portable code
// that the console's CPU runs. Tests hold every path to the same pixels.
extern int screenCopyVectors;
void CopyFrameBuffer32(u32 *ptr);
void _3ds_flip();
void _3ds_exit();

#endif
