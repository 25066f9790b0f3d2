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

int screenCopyVectors = 2;

// Eight rows of one palette: column x of the rows becomes eight neighbouring
// screen pixels, one at a time. For the columns past the last whole step of
// the faster copies below, and for machines that store words big end first.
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

static inline u32 LoadWord(const u8 *p)
{
    u32 v;
    memcpy(&v, p, 4);
    return v;
}

static inline void StoreWord(u16 *p, u32 v) { memcpy(p, &v, 4); }

// The colour of the pixel whose index is the byte of w at bit shift: the
// index doubled is the byte offset of its entry, which the console's CPU
// takes in one masked shift, with no separate scaling.
template <int Shift>
static inline u32 Colour(u32 w, const u16 *palette)
{
    const u32 offset = (Shift == 0 ? w << 1 : w >> (Shift - 1)) & 0x1FE;
    u16 c;
    memcpy(&c, (const u8 *)palette + offset, 2);
    return c;
}

// Columns from x on, four at a time: each row of the block gives a word of
// four indices, and two rows side by side in a column make one stored word.
static inline int TurnIndexedBlockWords(u16 *base, const u8 *row, int pitch, int x, int width, const u16 *palette)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; x + 4 <= width; x += 4) {
        u16 *col = base + x * TOP_SCREEN_HEIGHT;
        // Row 7 of the block lands lowest in each column.
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const u32 lo = LoadWord(row + (7 - 2 * k) * pitch + x);
            const u32 hi = LoadWord(row + (6 - 2 * k) * pitch + x);
            StoreWord(col + 2 * k, Colour<0>(lo, palette) | Colour<0>(hi, palette) << 16);
            StoreWord(col + TOP_SCREEN_HEIGHT + 2 * k, Colour<8>(lo, palette) | Colour<8>(hi, palette) << 16);
            StoreWord(col + 480 + 2 * k, Colour<16>(lo, palette) | Colour<16>(hi, palette) << 16);
            StoreWord(col + 720 + 2 * k, Colour<24>(lo, palette) | Colour<24>(hi, palette) << 16);
        }
    }
#else
    (void)base;
    (void)row;
    (void)pitch;
    (void)width;
    (void)palette;
#endif
    return x;
}

#if defined(__SSE2__)
#include <emmintrin.h>

// On x86 two vertically neighbouring pixels are looked up at once, in a table
// of every pair of indices, made again only for the entries a palette change
// touched: one look-up and one store for two pixels. One table for the rows
// above the water line and one for those below.
static u32 pairTable[2][65536];
static u16 pairPalette[2][256];
static bool pairMade[2];

// Every pair whose upper pixel (the second in the column) has index hi.
static void MakePairRow(u32 *table, const u16 *palette, int hi)
{
    const __m128i top = _mm_set1_epi16((short)palette[hi]);
    __m128i *out = (__m128i *)(table + (hi << 8));
    for (int lo = 0; lo < 256; lo += 8) {
        const __m128i low = _mm_loadu_si128((const __m128i *)(palette + lo));
        _mm_storeu_si128(out++, _mm_unpacklo_epi16(low, top));
        _mm_storeu_si128(out++, _mm_unpackhi_epi16(low, top));
    }
}

static const u32 *PairTable(int which, const u16 *palette)
{
    u32 *table = pairTable[which];
    u16 *made = pairPalette[which];
    int changed = 0;
    if (pairMade[which]) {
        for (int i = 0; i < 256; ++i) changed += made[i] != palette[i];
        if (!changed)
            return table;
    }
    // A fade changes every entry; a palette rotation a few.
    if (!pairMade[which] || changed > 16) {
        for (int hi = 0; hi < 256; ++hi) MakePairRow(table, palette, hi);
    }
    else {
        for (int i = 0; i < 256; ++i) {
            if (made[i] == palette[i])
                continue;
            MakePairRow(table, palette, i);
            for (int hi = 0; hi < 256; ++hi) table[(hi << 8) | i] = palette[i] | (u32)palette[hi] << 16;
        }
    }
    memcpy(made, palette, sizeof(pairPalette[which]));
    pairMade[which] = true;
    return table;
}

// Sixteen columns at a time: rows 2k + 1 and 2k of the block, interleaved,
// are the pair indices of sixteen columns.
static inline int TurnIndexedBlockPairs(u16 *base, const u8 *row, int pitch, int width, const u32 *pairs)
{
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        u16 *col = base + x * TOP_SCREEN_HEIGHT;
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const __m128i lo = _mm_loadu_si128((const __m128i *)(row + (7 - 2 * k) * pitch + x));
            const __m128i hi = _mm_loadu_si128((const __m128i *)(row + (6 - 2 * k) * pitch + x));
            const __m128i a = _mm_unpacklo_epi8(lo, hi);
            const __m128i b = _mm_unpackhi_epi8(lo, hi);
            u16 *at = col + 2 * k;
#define KESTAL_PAIR(v, i) StoreWord(at + (i) * TOP_SCREEN_HEIGHT, pairs[_mm_extract_epi16(v, (i) & 7)])
            KESTAL_PAIR(a, 0), KESTAL_PAIR(a, 1), KESTAL_PAIR(a, 2), KESTAL_PAIR(a, 3);
            KESTAL_PAIR(a, 4), KESTAL_PAIR(a, 5), KESTAL_PAIR(a, 6), KESTAL_PAIR(a, 7);
            at += 8 * TOP_SCREEN_HEIGHT;
            KESTAL_PAIR(b, 0), KESTAL_PAIR(b, 1), KESTAL_PAIR(b, 2), KESTAL_PAIR(b, 3);
            KESTAL_PAIR(b, 4), KESTAL_PAIR(b, 5), KESTAL_PAIR(b, 6), KESTAL_PAIR(b, 7);
#undef KESTAL_PAIR
        }
    }
    return x;
}

// The browser build is compiled for SSE4.1 as WebAssembly's vectors
// implement it, so it takes this path too, without asking the machine.
#if (defined(__x86_64__) && defined(__GNUC__)) || (defined(__wasm_simd128__) && defined(__SSE4_1__))
#include <smmintrin.h>
#define KESTAL_SCREEN_INSERT 1
#if defined(__wasm__)
#define KESTAL_SSE41_TARGET
#else
#define KESTAL_SSE41_TARGET __attribute__((target("sse4.1")))
#endif

// With SSE4.1 a column's four pairs are loaded straight into the four lanes
// of one vector, and the column's eight pixels go out in one store.
KESTAL_SSE41_TARGET static int TurnIndexedBlockColumns(u16 *base, const u8 *row, int pitch, int width,
                                                       const u32 *pairs)
{
    const int *table = (const int *)pairs;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const u8 *r = row + x;
        __m128i p[4][2];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const __m128i lo = _mm_loadu_si128((const __m128i *)(r + (7 - 2 * k) * pitch));
            const __m128i hi = _mm_loadu_si128((const __m128i *)(r + (6 - 2 * k) * pitch));
            p[k][0] = _mm_unpacklo_epi8(lo, hi);
            p[k][1] = _mm_unpackhi_epi8(lo, hi);
        }
        u16 *col = base + x * TOP_SCREEN_HEIGHT;
#define KESTAL_COLUMN(h, i)                                                                                            \
    do {                                                                                                               \
        __m128i v = _mm_cvtsi32_si128(table[_mm_extract_epi16(p[0][h], i)]);                                         \
        v = _mm_insert_epi32(v, table[_mm_extract_epi16(p[1][h], i)], 1);                                            \
        v = _mm_insert_epi32(v, table[_mm_extract_epi16(p[2][h], i)], 2);                                            \
        v = _mm_insert_epi32(v, table[_mm_extract_epi16(p[3][h], i)], 3);                                            \
        _mm_storeu_si128((__m128i *)(col + (8 * (h) + (i)) * TOP_SCREEN_HEIGHT), v);                                               \
    } while (0)
        KESTAL_COLUMN(0, 0); KESTAL_COLUMN(0, 1); KESTAL_COLUMN(0, 2); KESTAL_COLUMN(0, 3);
        KESTAL_COLUMN(0, 4); KESTAL_COLUMN(0, 5); KESTAL_COLUMN(0, 6); KESTAL_COLUMN(0, 7);
        KESTAL_COLUMN(1, 0); KESTAL_COLUMN(1, 1); KESTAL_COLUMN(1, 2); KESTAL_COLUMN(1, 3);
        KESTAL_COLUMN(1, 4); KESTAL_COLUMN(1, 5); KESTAL_COLUMN(1, 6); KESTAL_COLUMN(1, 7);
#undef KESTAL_COLUMN
    }
    return x;
}

static bool HasSse41()
{
#if defined(__wasm__)
    return true;
#else
    static const bool has = __builtin_cpu_supports("sse4.1");
    return has;
#endif
}
#endif
#endif

// Eight rows through one palette.
static inline void TurnIndexedBlock(u16 *base, const u8 *row, int pitch, int width, const u16 *palette,
                                    const void *pairs)
{
    int x = 0;
#if defined(KESTAL_SCREEN_INSERT)
    if (pairs && screenCopyVectors >= 2 && HasSse41())
        x = TurnIndexedBlockColumns(base, row, pitch, width, (const u32 *)pairs);
    else
#endif
#if defined(__SSE2__)
    if (pairs)
        x = TurnIndexedBlockPairs(base, row, pitch, width, (const u32 *)pairs);
#else
    (void)pairs;
#endif
    x = TurnIndexedBlockWords(base, row, pitch, x, width, palette);
    const u8 *const r[8] = { row, row + pitch, row + 2 * pitch, row + 3 * pitch,
                             row + 4 * pitch, row + 5 * pitch, row + 6 * pitch, row + 7 * pitch };
    for (; x < width; ++x) TurnIndexedColumn(base + x * TOP_SCREEN_HEIGHT, r, x, palette);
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
    const void *pairs = NULL, *waterPairs = NULL;
#if defined(__SSE2__)
    if (screenCopyVectors >= 1) {
        if (waterRow > 0)
            pairs = PairTable(0, palette);
        if (waterRow < TOP_SCREEN_HEIGHT)
            waterPairs = PairTable(1, waterPalette);
    }
#endif
    for (int y0 = 0; y0 < TOP_SCREEN_HEIGHT; y0 += 8) {
        const u8 *r = pixels + y0 * pitch;
        u16 *base = dst + (TOP_SCREEN_HEIGHT - 1 - y0 - 7);
        if (y0 + 8 <= waterRow || y0 >= waterRow) {
            const bool water = y0 >= waterRow;
            TurnIndexedBlock(base, r, pitch, width, water ? waterPalette : palette, water ? waterPairs : pairs);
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
