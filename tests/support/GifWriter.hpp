#ifndef KESTAL_TEST_GIF_WRITER_HPP
#define KESTAL_TEST_GIF_WRITER_HPP

// Small image writers for loader tests: GIF streams built from explicit LZW
// codes (so damaged streams can be written on purpose), GFX and BMP files.

#include <stdint.h>

#include <algorithm>
#include <vector>

namespace kt {

// Packs codes LSB-first into an LZW data stream (minimum code size byte, data
// sub-blocks, terminator), growing the code width exactly as a GIF decoder
// does: after each code, once the next code number passes the current width.
inline std::vector<uint8_t> LzwStream(int depth, const std::vector<int> &codes)
{
    const int clear = 1 << depth;
    int width = depth + 1;
    int running = clear + 2;
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc |= (uint32_t)code << bits;
        bits += width;
        while (bits >= 8) {
            bytes.push_back((uint8_t)acc);
            acc >>= 8;
            bits -= 8;
        }
        if (code == clear) {
            width = depth + 1;
            running = clear + 2;
            continue;
        }
        if (++running > (1 << width) && width < 12)
            ++width;
    }
    if (bits)
        bytes.push_back((uint8_t)acc);
    std::vector<uint8_t> out;
    out.push_back((uint8_t)depth);
    for (size_t i = 0; i < bytes.size(); i += 255) {
        size_t n = bytes.size() - i < 255 ? bytes.size() - i : 255;
        out.push_back((uint8_t)n);
        out.insert(out.end(), bytes.begin() + i, bytes.begin() + i + n);
    }
    out.push_back(0);
    return out;
}

// Codes that spell out pixels as literals only, with a clear code often
// enough that the code width never grows.
inline std::vector<int> LiteralCodes(const std::vector<uint8_t> &pixels)
{
    std::vector<int> codes;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 200 == 0)
            codes.push_back(256);
        codes.push_back(pixels[i]);
    }
    codes.push_back(257);
    return codes;
}

// A GIF with a 256-entry global table and one image; `lzw` is the image's
// data stream (see LzwStream). With localSizeBits 0-7 the image also has a
// local colour table of the 2 << localSizeBits entries its flags announce.
inline std::vector<uint8_t> GifFile(int width, int height, bool interlaced, const std::vector<uint8_t> &lzw,
                                    int localSizeBits = -1)
{
    std::vector<uint8_t> f = { 'G', 'I', 'F', '8', '9', 'a' };
    auto u16 = [&f](int v) {
        f.push_back((uint8_t)v);
        f.push_back((uint8_t)(v >> 8));
    };
    u16(width);
    u16(height);
    f.push_back(0xF7);
    f.push_back(0);
    f.push_back(0);
    for (int i = 0; i < 768; ++i) f.push_back((uint8_t)(i * 7));
    // A graphic control extension the loader has to pass over.
    const uint8_t gce[] = { 0x21, 0xF9, 4, 1, 0, 0, 0, 0 };
    f.insert(f.end(), gce, gce + sizeof(gce));
    f.push_back(0x2C);
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    uint8_t imageFlags = interlaced ? 0x40 : 0;
    if (localSizeBits >= 0)
        imageFlags = (uint8_t)(imageFlags | 0x80 | (localSizeBits & 7));
    f.push_back(imageFlags);
    if (localSizeBits >= 0)
        for (int i = 0; i < (2 << (localSizeBits & 7)) * 3; ++i) f.push_back((uint8_t)(255 - i));
    f.insert(f.end(), lzw.begin(), lzw.end());
    f.push_back(0x3B);
    return f;
}

inline std::vector<uint8_t> GifOfPixels(int width, int height, const std::vector<uint8_t> &pixels)
{
    return GifFile(width, height, false, LzwStream(8, LiteralCodes(pixels)));
}

// A GFX file: 16-bit big-endian size, 255 palette entries, then `stream`.
inline std::vector<uint8_t> GfxFile(int width, int height, const std::vector<uint8_t> &stream)
{
    std::vector<uint8_t> f = { (uint8_t)(width >> 8), (uint8_t)width, (uint8_t)(height >> 8), (uint8_t)height };
    f.resize(4 + 765, 0x11);
    f.insert(f.end(), stream.begin(), stream.end());
    return f;
}

// An 8-bit BMP whose rows (given top-down) are stored bottom-up, unpadded.
inline std::vector<uint8_t> BmpFile(int width, int height, const std::vector<uint8_t> &pixels)
{
    // Sized once and copied into: GCC 12 at -O3 takes inserting rows into
    // the header's vector for a write past it (-Warray-bounds).
    std::vector<uint8_t> f(54 + 1024 + (size_t)width * height, 0);
    f[0] = 'B';
    f[1] = 'M';
    auto put32 = [&f](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = (uint8_t)((uint32_t)v >> (8 * i));
    };
    put32(10, 54 + 1024);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    f[26] = 1;
    f[28] = 8;
    for (int y = height - 1, row = 0; y >= 0; --y, ++row)
        std::copy(pixels.begin() + (size_t)y * width, pixels.begin() + (size_t)(y + 1) * width,
                  f.begin() + 54 + 1024 + (size_t)row * width);
    put32(2, (int32_t)f.size());
    return f;
}

} // namespace kt

#endif
