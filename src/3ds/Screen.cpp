// The console layer's screen side: the screens' start-up, the top screen's
// pixel format, the quarter-turned copy of a finished frame and presentation.
#include "3ds/Screen.hpp"

#include <stdio.h>
#include <string.h>

#include "3ds/Platform.hpp"

// The settings' default width (the settings set it before the first frame).
int SCREEN_XSIZE = TOP_SCREEN_WIDTH;

int _3ds_init()
{
    gfxInitDefault();
    consoleInit(GFX_BOTTOM, NULL);
    PlatformInitAudio();
    return 0;
}

void _3ds_setColorDepth(int colourMode)
{
    if (colourMode == 1) {
        printf("NOTE: using 16-bit color\n");
        gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
    }
    else {
        gfxSetScreenFormat(GFX_TOP, GSP_RGBA8_OES);
    }
}

// The frame is row-major and top-down; the screen is column-major and
// bottom-up, so each row lands a quarter-turn round. Eight rows are taken at
// a time so that each column receives eight neighbouring pixels per visit
// instead of one pixel per 480-byte stride. A width beyond the screen's 400
// columns is cut at the screen's edge.
template <typename Pixel, typename Convert>
static void CopyRotated(Pixel *dst, const Pixel *src, int fromX, Convert convert)
{
    const int pitch = SCREEN_XSIZE;
    const int width = SCREEN_XSIZE < TOP_SCREEN_WIDTH ? SCREEN_XSIZE : TOP_SCREEN_WIDTH;
    for (int y0 = 0; y0 < TOP_SCREEN_HEIGHT; y0 += 8) {
        const Pixel *r = src + y0 * pitch;
        Pixel *base = dst + (TOP_SCREEN_HEIGHT - 1 - y0 - 7);
        for (int x = fromX; x < width; ++x) {
            Pixel *col = base + x * TOP_SCREEN_HEIGHT;
            col[7] = convert(r[x]);
            col[6] = convert(r[x + pitch]);
            col[5] = convert(r[x + 2 * pitch]);
            col[4] = convert(r[x + 3 * pitch]);
            col[3] = convert(r[x + 4 * pitch]);
            col[2] = convert(r[x + 5 * pitch]);
            col[1] = convert(r[x + 6 * pitch]);
            col[0] = convert(r[x + 7 * pitch]);
        }
    }
}

// In 16-bit mode a block of eight rows by eight columns is eight vectors: the
// quarter-turn is a transpose of the block, done with interleaves, with the
// rows taken bottom first. (The compiler lowers these to plain words where
// the machine has no vectors.)
typedef u16 PixelRow8 __attribute__((vector_size(16)));
typedef u32 PixelPairs4 __attribute__((vector_size(16)));
typedef uint64_t PixelQuads2 __attribute__((vector_size(16)));

// GCC and clang spell a two-vector shuffle differently.
#if defined(__clang__)
#define SHUFFLE2(Type, a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define SHUFFLE2(Type, a, b, ...) __builtin_shuffle(a, b, (Type){ __VA_ARGS__ })
#endif

static inline PixelRow8 Low16(PixelRow8 a, PixelRow8 b) { return SHUFFLE2(PixelRow8, a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
static inline PixelRow8 High16(PixelRow8 a, PixelRow8 b) { return SHUFFLE2(PixelRow8, a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
static inline PixelPairs4 Low32(PixelPairs4 a, PixelPairs4 b) { return SHUFFLE2(PixelPairs4, a, b, 0, 4, 1, 5); }
static inline PixelPairs4 High32(PixelPairs4 a, PixelPairs4 b) { return SHUFFLE2(PixelPairs4, a, b, 2, 6, 3, 7); }
static inline PixelQuads2 Low64(PixelQuads2 a, PixelQuads2 b) { return SHUFFLE2(PixelQuads2, a, b, 0, 2); }
static inline PixelQuads2 High64(PixelQuads2 a, PixelQuads2 b) { return SHUFFLE2(PixelQuads2, a, b, 1, 3); }

static inline PixelRow8 LoadRow8(const u16 *p)
{
    PixelRow8 v;
    memcpy(&v, p, 16);
    return v;
}

static inline void StoreColumn8(u16 *p, PixelQuads2 v) { memcpy(p, &v, 16); }

static void CopyRotated16(u16 *dst, const u16 *src)
{
    const int pitch = SCREEN_XSIZE;
    const int width = SCREEN_XSIZE < TOP_SCREEN_WIDTH ? SCREEN_XSIZE : TOP_SCREEN_WIDTH;
    const int blocks = width & ~7;
    for (int y0 = 0; y0 < TOP_SCREEN_HEIGHT; y0 += 8) {
        const u16 *r = src + y0 * pitch;
        u16 *base = dst + (TOP_SCREEN_HEIGHT - 1 - y0 - 7);
        for (int x = 0; x < blocks; x += 8) {
            // Row y0 + 7 lands lowest in each column.
            const PixelRow8 r0 = LoadRow8(r + 7 * pitch + x), r1 = LoadRow8(r + 6 * pitch + x);
            const PixelRow8 r2 = LoadRow8(r + 5 * pitch + x), r3 = LoadRow8(r + 4 * pitch + x);
            const PixelRow8 r4 = LoadRow8(r + 3 * pitch + x), r5 = LoadRow8(r + 2 * pitch + x);
            const PixelRow8 r6 = LoadRow8(r + pitch + x), r7 = LoadRow8(r + x);
            const PixelPairs4 a0 = (PixelPairs4)Low16(r0, r1), a1 = (PixelPairs4)High16(r0, r1);
            const PixelPairs4 a2 = (PixelPairs4)Low16(r2, r3), a3 = (PixelPairs4)High16(r2, r3);
            const PixelPairs4 a4 = (PixelPairs4)Low16(r4, r5), a5 = (PixelPairs4)High16(r4, r5);
            const PixelPairs4 a6 = (PixelPairs4)Low16(r6, r7), a7 = (PixelPairs4)High16(r6, r7);
            const PixelQuads2 b0 = (PixelQuads2)Low32(a0, a2), b1 = (PixelQuads2)High32(a0, a2);
            const PixelQuads2 b2 = (PixelQuads2)Low32(a1, a3), b3 = (PixelQuads2)High32(a1, a3);
            const PixelQuads2 b4 = (PixelQuads2)Low32(a4, a6), b5 = (PixelQuads2)High32(a4, a6);
            const PixelQuads2 b6 = (PixelQuads2)Low32(a5, a7), b7 = (PixelQuads2)High32(a5, a7);
            u16 *col = base + x * TOP_SCREEN_HEIGHT;
            StoreColumn8(col, Low64(b0, b4));
            StoreColumn8(col + TOP_SCREEN_HEIGHT, High64(b0, b4));
            StoreColumn8(col + 2 * TOP_SCREEN_HEIGHT, Low64(b1, b5));
            StoreColumn8(col + 3 * TOP_SCREEN_HEIGHT, High64(b1, b5));
            StoreColumn8(col + 4 * TOP_SCREEN_HEIGHT, Low64(b2, b6));
            StoreColumn8(col + 5 * TOP_SCREEN_HEIGHT, High64(b2, b6));
            StoreColumn8(col + 6 * TOP_SCREEN_HEIGHT, Low64(b3, b7));
            StoreColumn8(col + 7 * TOP_SCREEN_HEIGHT, High64(b3, b7));
        }
    }
    if (blocks < width)
        CopyRotated(dst, src, blocks, [](u16 p) { return p; });
}

void CopyFrameBuffer16(u16 *ptr)
{
    u16 *dst = (u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
    if (!dst || !ptr)
        return;
    CopyRotated16(dst, ptr);
}

// Eight rows of one palette: column x of the rows becomes eight neighbouring
// screen pixels. Four columns a loop turn, since the loop's own cost is a
// large part of so little work per pixel.
static inline void TurnIndexedColumn(u16 *col, const u8 *const r[8], int x, const u16 *palette)
{
    col[7] = palette[r[0][x]];
    col[6] = palette[r[1][x]];
    col[5] = palette[r[2][x]];
    col[4] = palette[r[3][x]];
    col[3] = palette[r[4][x]];
    col[2] = palette[r[5][x]];
    col[1] = palette[r[6][x]];
    col[0] = palette[r[7][x]];
}

static inline void TurnIndexedBlock(u16 *base, const u8 *row, int pitch, int width, const u16 *palette)
{
    const u8 *const r[8] = { row, row + pitch, row + 2 * pitch, row + 3 * pitch,
                             row + 4 * pitch, row + 5 * pitch, row + 6 * pitch, row + 7 * pitch };
    u16 *col = base;
    int x = 0;
    for (; x + 4 <= width; x += 4, col += 4 * TOP_SCREEN_HEIGHT) {
        TurnIndexedColumn(col, r, x, palette);
        TurnIndexedColumn(col + TOP_SCREEN_HEIGHT, r, x + 1, palette);
        TurnIndexedColumn(col + 2 * TOP_SCREEN_HEIGHT, r, x + 2, palette);
        TurnIndexedColumn(col + 3 * TOP_SCREEN_HEIGHT, r, x + 3, palette);
    }
    for (; x < width; ++x, col += TOP_SCREEN_HEIGHT) TurnIndexedColumn(col, r, x, palette);
}

// In 16-bit mode the frame goes to the screen straight from the indexed
// picture: each pixel is looked up as it is turned, so no 16-bit copy of the
// frame is written and read back. Rows from waterRow on take their colours
// from waterPalette.
void CopyFrameBuffer8(const u8 *pixels, const u16 *palette, const u16 *waterPalette, int waterRow)
{
    u16 *dst = (u16 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
    if (!dst || !pixels)
        return;
    const int pitch = SCREEN_XSIZE;
    const int width = SCREEN_XSIZE < TOP_SCREEN_WIDTH ? SCREEN_XSIZE : TOP_SCREEN_WIDTH;
    for (int y0 = 0; y0 < TOP_SCREEN_HEIGHT; y0 += 8) {
        const u8 *r = pixels + y0 * pitch;
        u16 *base = dst + (TOP_SCREEN_HEIGHT - 1 - y0 - 7);
        if (y0 + 8 <= waterRow || y0 >= waterRow) {
            TurnIndexedBlock(base, r, pitch, width, y0 >= waterRow ? waterPalette : palette);
            continue;
        }
        // The one block the water line cuts.
        for (int k = 0; k < 8; ++k) {
            const u16 *set = y0 + k >= waterRow ? waterPalette : palette;
            const u8 *row = r + k * pitch;
            u16 *col = base + 7 - k;
            for (int x = 0; x < width; ++x) col[x * TOP_SCREEN_HEIGHT] = set[row[x]];
        }
    }
}

// The engine's 32-bit pixels are 0xAARRGGBB; the screen's RGBA8 words are
// 0xRRGGBBAA.
void CopyFrameBuffer32(u32 *ptr)
{
    u32 *dst = (u32 *)gfxGetFramebuffer(GFX_TOP, GFX_LEFT, NULL, NULL);
    if (!dst || !ptr)
        return;
    CopyRotated(dst, ptr, 0, [](u32 p) { return (p << 8) | (p >> 24); });
}

void _3ds_flip()
{
    gfxFlushBuffers();
    gfxSwapBuffers();
    gspWaitForEvent(GSPGPU_EVENT_VBlank0, true);
}

void _3ds_exit() { gfxExit(); }
