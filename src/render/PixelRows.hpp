#ifndef KESTAL_PIXELROWS_HPP
#define KESTAL_PIXELROWS_HPP

// Runs of 8-bit pixels copied with colour key 0, for the tile renderer and the
// sprite primitives: sixteen at a time where the machine has vectors, four a
// word everywhere (the console's CPU has no vectors).

#include <stdint.h>
#include <string.h>

// Draws with the portable code, four pixels a word, where the machine has
// vectors too: the console's CPU has only that path, and tests hold the two
// to the same pixels.
extern bool drawWordsOnly;

static inline uint32_t Load32(const uint8_t *p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

static inline void Store32(uint8_t *p, uint32_t v) { memcpy(p, &v, 4); }

// Four pixels at once: s where its byte is not 0, d elsewhere.
static inline uint32_t KeyBlend4(uint32_t s, uint32_t d)
{
#if defined(__ARM_FEATURE_SIMD32) && defined(__GNUC__)
    // s + 0xFF carries out of every byte that is not 0, which sets that
    // byte's GE flag; sel then takes those bytes from s.
    uint32_t out;
    __asm__("uadd8 %0, %1, %3\n\tsel %0, %1, %2" : "=&r"(out) : "r"(s), "r"(d), "r"(0xFFFFFFFFu) : "cc");
    return out;
#else
    // The top bit of each byte that is not 0, then that byte's mask.
    const uint32_t top = (((s & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | s) & 0x80808080u;
    const uint32_t mask = (top - (top >> 7)) | top;
    return s | (d & ~mask);
#endif
}

#if defined(__SSE2__) || defined(__wasm_simd128__) || defined(__ARM_NEON)
#define KESTAL_PIXEL_VECTORS 1

// Sixteen pixels, one vector: the colour key becomes a compare and a select
// per vector instead of per pixel. Eight, half of one.
typedef uint8_t PixelVec16 __attribute__((vector_size(16)));
typedef uint8_t PixelVec8 __attribute__((vector_size(8)));

static inline PixelVec16 Load16(const uint8_t *p)
{
    PixelVec16 v;
    memcpy(&v, p, 16);
    return v;
}

static inline void KeyBlend16(uint8_t *dst, PixelVec16 src)
{
    PixelVec16 old;
    memcpy(&old, dst, 16);
    // Where the source is 0 it is 0 in every bit, so an OR takes the frame's
    // pixel there and the source's elsewhere.
    const PixelVec16 out = src | (old & (PixelVec16)(src == 0));
    memcpy(dst, &out, 16);
}

static inline void KeyBlend8(uint8_t *dst, const uint8_t *src)
{
    PixelVec8 s, old;
    memcpy(&s, src, 8);
    memcpy(&old, dst, 8);
    const PixelVec8 out = s | (old & (PixelVec8)(s == 0));
    memcpy(dst, &out, 8);
}
#endif

// n pixels from src to dst, left to right; colour 0 leaves dst as it was.
static inline void KeyCopyRow(uint8_t *dst, const uint8_t *src, int n)
{
    int i = 0;
#ifdef KESTAL_PIXEL_VECTORS
    if (!drawWordsOnly) {
        for (; i + 16 <= n; i += 16) KeyBlend16(dst + i, Load16(src + i));
        if (i + 8 <= n) {
            KeyBlend8(dst + i, src + i);
            i += 8;
        }
    }
#endif
    for (; i + 4 <= n; i += 4) Store32(dst + i, KeyBlend4(Load32(src + i), Load32(dst + i)));
    for (; i < n; ++i)
        if (src[i])
            dst[i] = src[i];
}

#endif
