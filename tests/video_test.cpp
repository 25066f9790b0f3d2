/*
 * Builds small .kzv videos in memory, writes them to a temporary folder and plays them through the
 * engine's own loader. AddGraphicsFile opens the video and reserves its sheet, then each
 * UpdateVideoFrame call reads one frame into the sheet and palette, until a call finds no frame
 * left and ends playback. The tests share the engine's global state, so the fixture resets it and
 * changes the working directory around each one.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "gfx/SpriteSheets.hpp"
#include "gfx/Video.hpp"
#include "support/GifWriter.hpp"
#include "support/TestSupport.hpp"
#include "world/Palette.hpp"

namespace {

struct Frame {
    std::vector<uint8_t> pixels;
    uint8_t colourBase;
    int padding = 0;       // bytes between the picture and the next frame
    bool colourTable = false;
    // Zero means that Kzv writes the frame's real length; any other value is written instead,
    // whatever the frame holds.
    uint32_t lengthOverride = 0;
};

// The header is three 16-bit little-endian numbers. frameCount is separate from frames.size(), so
// a test can announce more frames than the file has.
std::vector<uint8_t> Kzv(int frameCount, int w, int h, const std::vector<Frame> &frames)
{
    std::vector<uint8_t> f = { (uint8_t)frameCount, (uint8_t)(frameCount >> 8), (uint8_t)w, (uint8_t)(w >> 8),
                               (uint8_t)h, (uint8_t)(h >> 8) };
    for (const Frame &fr : frames) {
        std::vector<uint8_t> body;
        // 128 palette entries of three bytes, each byte one above the last and wrapping at 256.
        // Entry n has its red at colourBase + 3n: with base 10, entry 1 is 13, 14, 15.
        for (int i = 0; i < 384; ++i) body.push_back((uint8_t)(fr.colourBase + i));
        body.insert(body.end(), { 0x21, 0xFE, 1, 'x', 0 }); // a comment before the separator
        body.push_back(0x2C);
        // The frame's own position and size stay zero, so the decoded picture can only get its
        // size from the file header.
        body.insert(body.end(), 8, 0);
        body.push_back(fr.colourTable ? 0x80 : 0);
        // The table is filled with the separator's own value, so a reader that searched on for
        // 0x2C instead of skipping 384 bytes would lose its place.
        if (fr.colourTable)
            body.insert(body.end(), 384, 0x2C);
        std::vector<uint8_t> lzw = kt::LzwStream(8, kt::LiteralCodes(fr.pixels));
        body.insert(body.end(), lzw.begin(), lzw.end());
        body.insert(body.end(), (size_t)fr.padding, 0x99);
        // The length counts its own four bytes, hence the + 4, and includes the padding.
        uint32_t len = fr.lengthOverride ? fr.lengthOverride : (uint32_t)body.size() + 4;
        for (int i = 0; i < 4; ++i) f.push_back((uint8_t)(len >> (8 * i)));
        f.insert(f.end(), body.begin(), body.end());
    }
    return f;
}

class Video : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseLooseFiles();
        ClearGraphicsData();
        videoPlaying = false;
        memset(palette8, 0, sizeof(palette8));
        dir = kt::MakeTempDir();
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        oldCwd = cwd;
        // The engine is given paths relative to the working directory, so the test's Data folder
        // is found only after this change.
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        UseLooseFiles();
        videoPlaying = false;
        EXPECT_EQ(chdir(oldCwd.c_str()), 0);
    }
    // Copies the pixels, one byte each, out of the shared pool. It needs a sheet that lies inside
    // the pool, so it is not used for the oversized video.
    std::vector<uint8_t> Sheet()
    {
        const GFXSurface &s = gfxSurface[videoSurface];
        return std::vector<uint8_t>(graphicData + s.dataPosition,
                                    graphicData + s.dataPosition + (size_t)s.width * s.height);
    }
    std::string dir, oldCwd;
};

TEST_F(Video, FramesDecodeIntoTheSheetAndTheLastCallEndsPlayback)
{
    std::vector<uint8_t> a = { 1, 2, 3, 4, 5, 6 }, b = { 9, 8, 7, 6, 5, 4 };
    Frame f1{ a, 10 };
    f1.padding = 37; // the length says where the next frame is
    Frame f2{ b, 50 };
    f2.colourTable = true;
    kt::WriteFile(dir + "/Data/Sprites/v.kzv", Kzv(2, 3, 2, { f1, f2 }));
    SetPaletteEntry(200, 1, 2, 3);

    int sheet = AddGraphicsFile("v.kzv");
    EXPECT_EQ(videoSurface, sheet);
    EXPECT_TRUE(videoPlaying);
    EXPECT_EQ(videoWidth, 3);
    EXPECT_EQ(videoHeight, 2);
    // 3 x 2 pixels at one byte each.
    EXPECT_EQ(gfxDataPosition, 6);

    UpdateVideoFrame();
    EXPECT_EQ(Sheet(), a);
    EXPECT_EQ(currentVideoFrame, 1);
    // Entry 0 is forced black; 1..127 come from the frame; the rest stay.
    EXPECT_EQ(palette8[0].r, 0);
    EXPECT_EQ(palette8[0].g, 0);
    EXPECT_EQ(palette8[1].r, 13);
    // 10 + 381 + 2 is 393, which wraps to 137 in a byte.
    EXPECT_EQ(palette8[127].b, (uint8_t)(10 + 127 * 3 + 2));
    EXPECT_EQ(palette8[200].r, 1);

    UpdateVideoFrame();
    EXPECT_EQ(Sheet(), b);
    EXPECT_EQ(palette8[1].r, 53);
    EXPECT_TRUE(videoPlaying);

    // The call after the last frame ends playback but leaves the last picture in the sheet.
    // Further calls change nothing, so the frame counter stays at 2.
    UpdateVideoFrame();
    EXPECT_FALSE(videoPlaying);
    EXPECT_EQ(Sheet(), b);
    UpdateVideoFrame();
    EXPECT_EQ(currentVideoFrame, 2);
}

TEST_F(Video, NoFramesOrNoVideo)
{
    UpdateVideoFrame();
    EXPECT_FALSE(videoPlaying);

    kt::WriteFile(dir + "/Data/Sprites/e.kzv", Kzv(0, 4, 4, {}));
    AddGraphicsFile("e.kzv");
    // Loading does not look at the frame count: even an empty video counts as playing until the
    // first update.
    EXPECT_TRUE(videoPlaying);
    UpdateVideoFrame();
    EXPECT_FALSE(videoPlaying);
    EXPECT_EQ(currentVideoFrame, 0);
}

TEST_F(Video, LengthsPastTheEndAndSheetsOutsideThePoolStaySafe)
{
    Frame f{ { 1, 2, 3, 4 }, 0 };
    // Held in a signed 32-bit number this length is -16, so it tests a step backwards as well as
    // one far past the end.
    f.lengthOverride = 0xFFFFFFF0u;
    kt::WriteFile(dir + "/Data/Sprites/p.kzv", Kzv(5, 2, 2, { f }));
    AddGraphicsFile("p.kzv");
    UpdateVideoFrame();
    EXPECT_EQ(Sheet(), (std::vector<uint8_t>{ 1, 2, 3, 4 }));
    // The remaining frames lie past the end: they read as nothing and end.
    for (int i = 0; i < 5; ++i) UpdateVideoFrame();
    EXPECT_FALSE(videoPlaying);

    // A video too big for the pool: frames are read but not decoded.
    kt::WriteFile(dir + "/Data/Sprites/big.kzv", Kzv(1, 0xFFFF, 0xFFFF, { f }));
    // Emptying the pool first makes the position 0, so the check below shows that the refused
    // sheet took no space.
    ClearGraphicsData();
    AddGraphicsFile("big.kzv");
    EXPECT_EQ(gfxDataPosition, 0);
    UpdateVideoFrame();
    UpdateVideoFrame();
    EXPECT_FALSE(videoPlaying);
}

} // namespace
