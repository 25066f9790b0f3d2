// The frame hash taken straight from the quarter-turned screen buffer (as the
// web host takes it) against the hash of the upright copy the desktop hashes.
#include <gtest/gtest.h>

#include <vector>

#include "3ds/Console.hpp"
#include "host/common/Replay.hpp"
#include "host/common/Screen.hpp"

namespace {

TEST(FrameHash, IsFnv1a64OfEachPixelLowByteFirst)
{
    const uint16_t pixels[] = { 0x1234, 0xABCD };
    EXPECT_EQ(host::FrameHash(pixels, 2), 0x462038d925b18c13ull); // worked out byte by byte: 34 12 cd ab
    EXPECT_EQ(host::FrameHash(pixels, 0), 0xcbf29ce484222325ull);
}

TEST(FrameHash, OfTheTurnedBufferIsTheHashOfTheUprightFrame)
{
    for (GSPGPU_FramebufferFormat format : { GSP_RGB565_OES, GSP_RGBA8_OES }) {
        host::ScreenReset();
        host::ScreenSetFormat(format);
        const int bytes = format == GSP_RGB565_OES ? 2 : 4;
        uint8_t *back = host::ScreenBackBuffer();
        uint32_t seed = 12345;
        for (int i = 0; i < TOP_SCREEN_WIDTH * TOP_SCREEN_HEIGHT * bytes; ++i) {
            seed = seed * 1103515245u + 12345u;
            back[i] = (uint8_t)(seed >> 16);
        }
        host::ScreenSwap();
        for (int width : { TOP_SCREEN_WIDTH, 320, 317, 1, TOP_SCREEN_WIDTH + 8 }) {
            SCOPED_TRACE(std::to_string(format) + " " + std::to_string(width));
            std::vector<uint16_t> upright;
            host::ReadPresentedFrame(width, upright);
            EXPECT_EQ(host::PresentedFrameHash(width), host::FrameHash(upright.data(), upright.size()));
        }
    }
    host::ScreenReset();
}

} // namespace
