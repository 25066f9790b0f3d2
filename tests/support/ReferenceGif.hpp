// A plain row-by-row LZW decoder with the engine's rules for damaged streams,
// every string pushed through its stack: the reference the engine's decoder
// is held to.
#ifndef KESTAL_TEST_REFERENCE_GIF_HPP
#define KESTAL_TEST_REFERENCE_GIF_HPP

#include <stdint.h>

#include <vector>

namespace kt {

class ReferenceGif
{
public:
    // `stream` from `at` on is what the decoder reads: the minimum code size,
    // the data sub-blocks and whatever follows; past its end every byte is 0.
    ReferenceGif(const std::vector<uint8_t> &stream, size_t at) : bytes_(stream), at_(at) {}

    // Decodes a width x height picture into `picture` (row pitch `width`),
    // rows in stream order (four passes when interlaced), each row as the
    // engine's per-row rules say; rows a damaged stream stops keep what they
    // had.
    void Decode(int width, int height, bool interlaced, uint8_t *picture)
    {
        depth_ = Byte();
        if (depth_ > 11 || width <= 0 || height <= 0)
            return;
        clear_ = 1 << depth_;
        eof_ = clear_ + 1;
        running_ = eof_ + 1;
        runningBits_ = depth_ + 1;
        maxPlusOne_ = 1 << runningBits_;
        for (int i = 0; i < 4096; ++i) prefix_[i] = kNoCode;
        const int starts[4] = { 0, 4, 2, 1 }, steps[4] = { 8, 8, 4, 2 };
        if (interlaced) {
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < height; y += steps[pass]) Line(picture + (size_t)y * width, width);
        }
        else {
            for (int y = 0; y < height; ++y) Line(picture + (size_t)y * width, width);
        }
    }

private:
    static const int kNoCode = 4098;

    uint8_t Byte() { return at_ < bytes_.size() ? bytes_[at_++] : (at_++, 0); }

    int NextByte()
    {
        if (complete_)
            return 0;
        if (position_ == size_) {
            size_ = Byte();
            if (!size_) {
                complete_ = true;
                return 0;
            }
            for (int k = 0; k < size_; ++k) block_[k] = Byte();
            position_ = 1;
            return block_[0];
        }
        return block_[position_++];
    }

    int NextCode()
    {
        while (shiftState_ < runningBits_) {
            shiftData_ |= (uint32_t)NextByte() << shiftState_;
            shiftState_ += 8;
        }
        const int code = (int)(shiftData_ & ((1u << runningBits_) - 1));
        shiftData_ >>= runningBits_;
        shiftState_ -= runningBits_;
        if (++running_ > maxPlusOne_ && runningBits_ < 12) {
            maxPlusOne_ <<= 1;
            ++runningBits_;
        }
        return code;
    }

    int FirstPixel(int code)
    {
        int i = 0;
        while (code > clear_ && i++ <= 4095) {
            if (code > 4095)
                return kNoCode;
            code = prefix_[code];
        }
        return code;
    }

    // One row; a row that stops keeps the stack pointer and previous code of
    // the last completed row.
    void Line(uint8_t *out, int length)
    {
        int sp = stackPtr_, prev = prevCode_, i = 0;
        while (sp && i < length) out[i++] = stack_[--sp];
        while (i < length) {
            const int code = NextCode();
            if (code == eof_) {
                if (i != length - 1)
                    return;
                ++i;
                continue;
            }
            if (code == clear_) {
                for (int c = 0; c < 4096; ++c) prefix_[c] = kNoCode;
                running_ = eof_ + 1;
                runningBits_ = depth_ + 1;
                maxPlusOne_ = 1 << runningBits_;
                prev = prevCode_ = kNoCode;
                continue;
            }
            if (code < clear_) {
                out[i++] = (uint8_t)code;
            }
            else {
                int c = code;
                if (prefix_[code] == kNoCode) {
                    if (code != running_ - 2)
                        return;
                    c = prev;
                    const uint8_t first = (uint8_t)FirstPixel(prev);
                    suffix_[running_ - 2] = first;
                    stack_[sp++] = first;
                }
                int steps = 0;
                while (c > clear_ && c <= 4095) {
                    if (steps++ >= 4095)
                        return;
                    stack_[sp++] = suffix_[c];
                    c = prefix_[c];
                }
                if (c > 4095 || steps >= 4095 || sp >= 4096)
                    return;
                stack_[sp++] = (uint8_t)c;
                while (sp && i < length) out[i++] = stack_[--sp];
            }
            if (prev != kNoCode) {
                if (running_ - 2 > 4095)
                    return;
                prefix_[running_ - 2] = prev;
                suffix_[running_ - 2] = (uint8_t)FirstPixel(code == running_ - 2 ? prev : code);
            }
            prev = code;
        }
        stackPtr_ = sp;
        prevCode_ = prev;
    }

    std::vector<uint8_t> bytes_;
    size_t at_;
    int depth_ = 0, clear_ = 0, eof_ = 0, running_ = 0, runningBits_ = 0, maxPlusOne_ = 0;
    int prevCode_ = kNoCode, stackPtr_ = 0;
    uint32_t shiftData_ = 0;
    int shiftState_ = 0;
    bool complete_ = false;
    int position_ = 0, size_ = 0;
    uint8_t block_[256] = {};
    uint8_t stack_[4096] = {};
    uint8_t suffix_[4096] = {};
    int prefix_[4096] = {};
};

} // namespace kt

#endif
