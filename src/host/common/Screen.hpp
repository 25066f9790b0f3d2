#ifndef KESTAL_HOST_SCREEN_HPP
#define KESTAL_HOST_SCREEN_HPP

// The console's top screen as every host keeps it: two buffers the engine
// draws into and swaps, stored a quarter-turn round as on the console, and the
// shown one read back upright. Window-independent, so each host shares it.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "3ds/Console.hpp"

namespace host {

// Both buffers black, 16-bit pixels, buffer 0 at the back (gfxInitDefault).
void ScreenReset();
void ScreenSetFormat(GSPGPU_FramebufferFormat format);
// The buffer the engine draws the next frame into (gfxGetFramebuffer).
uint8_t *ScreenBackBuffer();
// The back buffer becomes the shown one and the other the back (gfxSwapBuffers).
// Like the console's, the new back buffer keeps what was drawn into it two
// frames ago.
void ScreenSwap();
// The shown buffer and the pixel format both buffers hold, for a host that
// presents the picture itself.
const uint8_t *ScreenFrontBuffer();
GSPGPU_FramebufferFormat ScreenFormat();

// Pixel (x, y) of the shown picture, upright, as 8-bit RGB.
void ScreenPixelRGB(int x, int y, uint8_t *rgb);

// The frame last presented, row-major from the top-left, the first `width`
// columns of the top screen, as RGB565 values.
void ReadPresentedFrame(int width, std::vector<uint16_t> &out);
// FrameHash of what ReadPresentedFrame reads, in one pass with no copy: the
// hash's chain of multiplications is the cost, and the reads across the
// quarter-turned buffer hide behind it.
uint64_t PresentedFrameHash(int width);
// The whole 400 x 240 top screen, upright, as 8-bit RGB triples.
void ReadPresentedScreenRGB(std::vector<uint8_t> &out);
// The same as RGBA quadruples with opaque alpha, as browsers' image data
// holds them: TOP_SCREEN_WIDTH * TOP_SCREEN_HEIGHT * 4 bytes at out.
void ReadPresentedScreenRGBA(uint8_t *out);

} // namespace host

#endif
