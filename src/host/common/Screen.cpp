// The top screen's two buffers, shared by the desktop and web hosts: the
// engine's quarter-turned frames kept as the console keeps them, and the shown
// one read back upright for windows, hashes and screenshots.

#include "host/common/Screen.hpp"

#include <string.h>

#include "host/common/Replay.hpp"
#include "world/Palette.hpp"

namespace host {
namespace {

const int kScreenPixels = TOP_SCREEN_WIDTH * TOP_SCREEN_HEIGHT;
// Two buffers of the top screen, each 400 x 240 pixels of up to 4 bytes.
uint8_t screenBuffers[2][kScreenPixels * 4];
int backIndex = 0;
int frontIndex = 1;
// Whether a buffer may hold anything but zeros: clearing untouched (zero)
// storage would only fault its pages in, 750 KiB of them at every start-up.
bool buffersTouched = false;
GSPGPU_FramebufferFormat topFormat = GSP_RGB565_OES;

inline int ScreenIndex(int x, int y) { return x * TOP_SCREEN_HEIGHT + (TOP_SCREEN_HEIGHT - 1 - y); }

inline void Rgb565ToRgb(uint16_t p, uint8_t *rgb)
{
    const int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    rgb[0] = (uint8_t)((r << 3) | (r >> 2));
    rgb[1] = (uint8_t)((g << 2) | (g >> 4));
    rgb[2] = (uint8_t)((b << 3) | (b >> 2));
}

} // namespace

void ScreenReset()
{
    if (buffersTouched)
        memset(screenBuffers, 0, sizeof(screenBuffers));
    buffersTouched = false;
    backIndex = 0;
    frontIndex = 1;
    topFormat = GSP_RGB565_OES;
}

void ScreenSetFormat(GSPGPU_FramebufferFormat format) { topFormat = format; }

uint8_t *ScreenBackBuffer()
{
    buffersTouched = true;
    return screenBuffers[backIndex];
}

void ScreenSwap()
{
    backIndex ^= 1;
    frontIndex ^= 1;
}

const uint8_t *ScreenFrontBuffer() { return screenBuffers[frontIndex]; }

GSPGPU_FramebufferFormat ScreenFormat() { return topFormat; }

void ScreenPixelRGB(int x, int y, uint8_t *rgb)
{
    const uint8_t *buf = screenBuffers[frontIndex];
    const int index = ScreenIndex(x, y);
    if (topFormat == GSP_RGB565_OES) {
        uint16_t p;
        memcpy(&p, buf + index * 2, 2);
        Rgb565ToRgb(p, rgb);
    }
    else {
        uint32_t p;
        memcpy(&p, buf + index * 4, 4);
        rgb[0] = (uint8_t)(p >> 24);
        rgb[1] = (uint8_t)(p >> 16);
        rgb[2] = (uint8_t)(p >> 8);
    }
}

void ReadPresentedFrame(int width, std::vector<uint16_t> &out)
{
    if (width > TOP_SCREEN_WIDTH)
        width = TOP_SCREEN_WIDTH;
    out.assign((size_t)width * TOP_SCREEN_HEIGHT, 0);
    const uint8_t *buf = screenBuffers[frontIndex];
    for (int y = 0; y < TOP_SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < width; ++x) {
            const int index = ScreenIndex(x, y);
            uint16_t v;
            if (topFormat == GSP_RGB565_OES) {
                memcpy(&v, buf + index * 2, 2);
            }
            else {
                uint32_t p;
                memcpy(&p, buf + index * 4, 4);
                v = PackRGB565((byte)(p >> 24), (byte)(p >> 16), (byte)(p >> 8));
            }
            out[(size_t)y * width + x] = v;
        }
    }
}

uint64_t PresentedFrameHash(int width)
{
    if (width > TOP_SCREEN_WIDTH)
        width = TOP_SCREEN_WIDTH;
    const uint8_t *buf = screenBuffers[frontIndex];
    uint64_t h = kFrameHashBasis;
    for (int y = 0; y < TOP_SCREEN_HEIGHT; ++y) {
        if (topFormat == GSP_RGB565_OES) {
            const uint8_t *p = buf + ScreenIndex(0, y) * 2;
            for (int x = 0; x < width; ++x, p += TOP_SCREEN_HEIGHT * 2) {
                uint16_t v;
                memcpy(&v, p, 2);
                h = FrameHashStep(h, v);
            }
        }
        else {
            for (int x = 0; x < width; ++x) {
                uint32_t p;
                memcpy(&p, buf + ScreenIndex(x, y) * 4, 4);
                h = FrameHashStep(h, PackRGB565((byte)(p >> 24), (byte)(p >> 16), (byte)(p >> 8)));
            }
        }
    }
    return h;
}

void ReadPresentedScreenRGB(std::vector<uint8_t> &out)
{
    out.assign((size_t)kScreenPixels * 3, 0);
    for (int y = 0; y < TOP_SCREEN_HEIGHT; ++y)
        for (int x = 0; x < TOP_SCREEN_WIDTH; ++x) ScreenPixelRGB(x, y, &out[((size_t)y * TOP_SCREEN_WIDTH + x) * 3]);
}

void ReadPresentedScreenRGBA(uint8_t *out)
{
    // Column by column, so the source is read in the order it is stored.
    for (int x = 0; x < TOP_SCREEN_WIDTH; ++x) {
        for (int y = 0; y < TOP_SCREEN_HEIGHT; ++y) {
            uint8_t *px = out + ((size_t)y * TOP_SCREEN_WIDTH + x) * 4;
            ScreenPixelRGB(x, y, px);
            px[3] = 255;
        }
    }
}

} // namespace host
