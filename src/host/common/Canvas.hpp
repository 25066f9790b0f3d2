#ifndef KESTAL_HOST_CANVAS_HPP
#define KESTAL_HOST_CANVAS_HPP

// Drawing marks over finished pictures: a picture of 32-bit ARGB pixels,
// lines, boxes, blended fills and text in a built-in 5 x 7 font.
//
// The debug overlay and kestal-tool render draw with it; nothing of it
// reaches the engine's frames.

#include <stdint.h>

#include <string>
#include <vector>

namespace host {

// Glyphs are 5 x 7 pixels in cells of kGlyphAdvance x kGlyphLineHeight.
const int kGlyphAdvance = 6;
const int kGlyphLineHeight = 9;

struct Canvas {
    int width = 0, height = 0;
    // width * height pixels, 0xAARRGGBB, row-major. Alpha 0 is nothing
    // drawn: a composited canvas leaves the picture under it as it is.
    std::vector<uint32_t> pixels;

    void Reset(int w, int h, uint32_t fill = 0);
    // Every drawing call clips to the canvas, so any coordinates are safe.
    void Blend(int x, int y, uint32_t argb);
    void Put(int x, int y, uint32_t argb);
    void FillRect(int x, int y, int w, int h, uint32_t argb);
    void Rect(int x, int y, int w, int h, uint32_t argb);
    void Line(int x0, int y0, int x1, int y1, uint32_t argb);
    void Cross(int x, int y, int arm, uint32_t argb);
    // Text from (x, y), its top-left; characters outside printable ASCII
    // draw as '?'. Returns the x after the last character.
    int Text(int x, int y, const std::string &text, uint32_t argb);
    // Text on a box of `back` one pixel larger all round.
    int Label(int x, int y, const std::string &text, uint32_t ink, uint32_t back);
};

// How wide `text` is in pixels.
int TextWidth(const std::string &text);

// src over dst, both 0xAARRGGBB; the result is opaque when dst is.
uint32_t BlendOver(uint32_t dst, uint32_t src);

} // namespace host

#endif
