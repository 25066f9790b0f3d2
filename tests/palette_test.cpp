/*
 * Checks the engine's colour tables and how they reach the screen. The first fixture zeroes the
 * normal and fade palettes, and its tests call the setter, loader, fade, rotation and table
 * builders and compare the global arrays with values worked out by hand. The second fixture builds
 * on it: it opens the render device at 320 by 240, fills the pixel buffer with known indices, and
 * its tests read back what FlipScreen presented. Palettes, fadeMode, waterDrawPos and the Engine
 * fields are all global, so the fixtures put them back to known values between tests.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "host/desktop/Host.hpp"
#include "render/Drawing.hpp"
#include "support/TestSupport.hpp"
#include "world/Palette.hpp"

namespace {

class Palettes : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseLooseFiles();
        memset(palette8, 0, sizeof(palette8));
        memset(palette16, 0, sizeof(palette16));
        memset(palette32, 0, sizeof(palette32));
        memset(palette8F, 0, sizeof(palette8F));
        memset(palette8WF, 0, sizeof(palette8WF));
        fadeMode = 0;
        // The water starts at this row, so with a height of 240 no row is under water.
        waterDrawPos = 240;
    }
    void TearDown() override { UseLooseFiles(); }
};

// Takes the colour in 8-bit channels and works out the other two forms from it: 5, 6 and 5 bits
// for the 16-bit entry, and a top byte of 0xFF for the 32-bit one. The low bits are cut off, not
// rounded.
void ExpectEntry(int i, int r, int g, int b)
{
    EXPECT_EQ(palette8[i].r, r) << i;
    EXPECT_EQ(palette8[i].g, g) << i;
    EXPECT_EQ(palette8[i].b, b) << i;
    EXPECT_EQ(palette16[i], ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)) << i;
    EXPECT_EQ(palette32[i], 0xFF000000u | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b) << i;
}

TEST_F(Palettes, EntriesKeepAllThreeFormsInStep)
{
    SetPaletteEntry(7, 0xFF, 0x80, 0x07);
    ExpectEntry(7, 0xFF, 0x80, 0x07);
    // Red 31 << 11 is 0xF800, green 32 << 5 is 0x0400, and blue 7 >> 3 is 0, which together make
    // 0xFC00.
    EXPECT_EQ(palette16[7], 0xFC00 | 0x0400 | 0x0000);
    // Setting a normal entry leaves the water and fade sets alone.
    EXPECT_EQ(palette8W[7].r, 0);
    EXPECT_EQ(palette8F[7].r, 0);
}

TEST_F(Palettes, LoadPaletteReadsTheRequestedRange)
{
    std::string dir = kt::MakeTempDir();
    // 256 colours of three bytes each, red, green and blue.
    std::vector<uint8_t> act(768);
    for (int i = 0; i < 768; ++i) act[i] = (uint8_t)(i * 5 + 1);
    std::string path = dir + "/p.act";
    kt::WriteFile(path, act);

    LoadPalette(path.c_str(), 0, 256);
    for (int i = 0; i < 256; ++i) ExpectEntry(i, act[3 * i], act[3 * i + 1], act[3 * i + 2]);

    memset(palette8, 0, sizeof(palette8));
    // The end is exclusive, and the start counts in the file too: entry 128 takes the colour at
    // byte 3 * 128 = 384, not the first one. Entries below the start keep the zeros just written.
    LoadPalette(path.c_str(), 128, 256);
    EXPECT_EQ(palette8[127].r, 0);
    EXPECT_EQ(palette8[0].g, 0);
    ExpectEntry(128, act[384], act[385], act[386]);
    ExpectEntry(255, act[765], act[766], act[767]);

    // A missing file changes nothing.
    LoadPalette((dir + "/none.act").c_str(), 0, 256);
    ExpectEntry(128, act[384], act[385], act[386]);
}

TEST_F(Palettes, FadeMixesTowardsTheTargetAndLosesTheTopStep)
{
    SetPaletteEntry(1, 255, 100, 0);
    palette8W[1] = { 40, 0, 255, 0 };
    // The weights are 255 - a and a, which add up to 255, but the sum is divided by 256. So even a
    // full fade to 255 gives 255 * 255 / 256 = 254.
    SetFade(255, 255, 255, 255, 0, 255);
    EXPECT_EQ(fadeMode, 1);
    EXPECT_EQ(palette8F[1].r, 254);
    EXPECT_EQ(palette8F[1].g, 254);
    EXPECT_EQ(palette8F[1].b, 254);
    EXPECT_EQ(palette8F[255].r, 254);
    EXPECT_EQ(palette16F[1], ((254 >> 3) << 11) | ((254 >> 2) << 5) | (254 >> 3));
    EXPECT_EQ(palette32F[1], 0xFFFEFEFEu);

    // No weight: the normal colours, 255 becoming 254; the water set too.
    SetFade(0, 0, 0, 0, 1, 1);
    EXPECT_EQ(palette8F[1].r, 254);
    // 100 * 255 / 256 = 99.6, cut to 99; the water entry's 40 becomes 39 in the same way.
    EXPECT_EQ(palette8F[1].g, 99);
    EXPECT_EQ(palette8F[1].b, 0);
    EXPECT_EQ(palette8WF[1].r, 39);
    EXPECT_EQ(palette8WF[1].b, 254);
    EXPECT_EQ(palette8F[0].r, 254); // outside the range: kept

    // Half way, a above 255 treated as 255, end 256 the same as 255.
    SetFade(200, 0, 0, 128, 1, 1);
    EXPECT_EQ(palette8F[1].r, 226); // (255 * 127 + 200 * 128) / 256 = 226.5
    SetFade(0, 0, 0, 900, 0, 256);
    EXPECT_EQ(palette8F[1].r, 0);
    EXPECT_EQ(palette8F[255].r, 0);
}

TEST_F(Palettes, RotateBothWays)
{
    // The three channels of an entry get different values, so swapped channels would show up as
    // well as a wrong position.
    const int r[4] = { 10, 20, 30, 40 };
    auto setAbcd = [&] {
        for (int i = 0; i < 4; ++i) SetPaletteEntry((byte)(16 + i), (byte)r[i], (byte)(r[i] + 1), (byte)(r[i] + 2));
    };
    setAbcd();
    RotatePalette(16, 19, true);
    const int right[4] = { 40, 10, 20, 30 };
    for (int i = 0; i < 4; ++i) ExpectEntry(16 + i, right[i], right[i] + 1, right[i] + 2);
    setAbcd();
    RotatePalette(16, 19, false);
    const int left[4] = { 20, 30, 40, 10 };
    for (int i = 0; i < 4; ++i) ExpectEntry(16 + i, left[i], left[i] + 1, left[i] + 2);

    setAbcd();
    // With start above end nothing in between moves. Rotating right only copies entry 16 into 18,
    // and rotating left only copies 18 into 16.
    RotatePalette(18, 16, true);
    ExpectEntry(18, 10, 11, 12);
    ExpectEntry(17, 20, 21, 22);
    setAbcd();
    RotatePalette(18, 16, false);
    ExpectEntry(16, 30, 31, 32);
}

// Entry i is (i, 255 - i, i / 2), so its brightness is (255 + i / 2) / 3:
// 85 for 0, 1 and 5, 97 for 77, 106 for 128, 118 for 200, 127 for 255.
TEST_F(Palettes, BlendAndTintTablesFollowTheirFormulas)
{
    for (int i = 0; i < 256; ++i) SetPaletteEntry((byte)i, (byte)i, (byte)(255 - i), (byte)(i / 2));

    // alpha 96, ramp of 64 from 32: (200, 255) mixes 118 * 159 + 127 * 96 =
    // 30954, / 256 = 120, * 64 / 256 = 30, + 32 = 62.
    SetBlendTable(96, 1, 64, 32);
    struct Blend {
        int dst, src, value;
    };
    const Blend blends[] = { { 0, 0, 53 }, { 1, 5, 53 }, { 200, 255, 62 }, { 255, 5, 59 }, { 77, 128, 56 } };
    // The row is the destination and the column the source, and the weights differ, so swapped
    // indices would be noticed: (255, 5) gives 59, but (5, 255) would give 57.
    for (const Blend &b : blends) EXPECT_EQ(blendLookupTable[b.dst * 256 + b.src], b.value) << b.dst << "," << b.src;
    SetBlendTable(200, 7, 64, 32); // unknown type: unchanged
    EXPECT_EQ(blendLookupTable[200 * 256 + 255], 62);
    SetBlendTable(96, 0, 64, 32);
    // Steps of 257 walk the diagonal, where both indices are equal, and so sample each row and
    // each column once.
    for (int k = 0; k < 0x10000; k += 257) ASSERT_EQ(blendLookupTable[k], 0);

    // alpha 60 toward 200, ramp of 128 from 16: type 1 at entry 130 mixes
    // 60 * 200 + 130 * 195 = 37350, / 256 = 145, * 128 / 256 = 72, + 16 = 88.
    struct Tint {
        int type;
        int values[4]; // at entries 0, 9, 130, 255
    };
    // Type 0 fits a mix of the entry's brightness, and types 1, 2 and 3 fit i, 255 - i and i / 2,
    // the red, green and blue given to entry i above. Type 0 at entry 0: 60 * 200 + 85 * 195 =
    // 28575, / 256 = 111, * 128 / 256 = 55, + 16 = 71.
    const Tint tints[] = { { 0, { 71, 72, 79, 87 } },
                           { 1, { 39, 42, 88, 136 } },
                           { 2, { 136, 133, 87, 39 } },
                           { 3, { 39, 40, 64, 87 } } };
    byte *tables[4] = { tintTable0, tintTable1, tintTable2, tintTable3 };
    for (const Tint &t : tints) {
        // The last argument picks the table to fill. It is separate from the type, and the two are
        // equal here only to give each type its own table.
        SetTintTable(60, 200, (byte)t.type, 128, 16, (byte)t.type);
        const int at[4] = { 0, 9, 130, 255 };
        for (int k = 0; k < 4; ++k) EXPECT_EQ(tables[t.type][at[k]], t.values[k]) << t.type << " " << at[k];
    }
    // The mix is cut to 16 bits: 255 * 300 = 76500 becomes 10964, / 256 = 42,
    // * 255 / 256 = 41 (uncut it would be 298 and the byte 40).
    SetTintTable(255, 300, 1, 255, 0, 1);
    EXPECT_EQ(tintTable1[9], 41);

    byte before[256];
    memcpy(before, tintTable0, 256);
    // First an unknown type for a valid table, then a valid type for an unknown table; neither may
    // write to table 0.
    SetTintTable(255, 0, 4, 255, 0, 0);
    SetTintTable(255, 0, 0, 255, 0, 4);
    EXPECT_EQ(memcmp(before, tintTable0, 256), 0);
    // The tables are computed once: later palette changes do not reach them.
    SetPaletteEntry(9, 0, 0, 0);
    EXPECT_EQ(memcmp(before, tintTable0, 256), 0);
}

TEST_F(Palettes, ScreenSizeSetsTheGeometry)
{
    // The size is global, so the width found here is put back at the end.
    int old = SCREEN_XSIZE;
    SetScreenSize(400, 240);
    EXPECT_EQ(SCREEN_CENTERX, 200);
    EXPECT_EQ(SCREEN_SCROLL_LEFT, 192);
    EXPECT_EQ(SCREEN_SCROLL_RIGHT, 208);
    EXPECT_EQ(OBJECT_BORDER_X2, 528);
    SetScreenSize(321, 999);
    EXPECT_EQ(SCREEN_CENTERX, 160);
    SetScreenSize(old, 240);
}

class Presentation : public Palettes {
protected:
    void SetUp() override
    {
        Palettes::SetUp();
        // The device is closed first so that it opens again at the size set here. The row fills
        // below count on rows of exactly 320 bytes.
        ReleaseRenderDevice();
        SetScreenSize(320, 240);
        ASSERT_EQ(InitRenderDevice(), 1);
        EXPECT_EQ(OBJECT_BORDER_X2, 448);
        Engine.gameMode = ENGINE_MAINGAME;
        gfxInitDefault();
        // Row y holds index y % 4 + 1 in every column.
        for (int y = 0; y < 240; ++y) memset(Engine.pixelBuffer + y * 320, y % 4 + 1, 320);
        for (int i = 1; i <= 4; ++i) {
            // The water sets are given values that are not conversions of one another. Index 4 is
            // (4, 5, 6) in the 8-bit set and 4 * 0x010203, so (4, 8, 12), in the 32-bit one, which
            // lets a test tell which form was used.
            SetPaletteEntry((byte)i, (byte)(i * 50), (byte)(i * 10), (byte)(255 - i));
            palette16W[i] = (ushort)(0x1000 + i);
            palette8W[i] = { (byte)i, (byte)(i + 1), (byte)(i + 2), 0 };
            palette32W[i] = 0x00010203u * (uint)i;
        }
    }
    void TearDown() override
    {
        Engine.colourMode = 1;
        fadeMode = 0;
        waterDrawPos = 240;
        // The base fixture does not clear the water sets, while one of its tests expects a zero in
        // them, so they are cleared here.
        memset(palette8W, 0, sizeof(palette8W));
        memset(palette16W, 0, sizeof(palette16W));
        memset(palette32W, 0, sizeof(palette32W));
        Palettes::TearDown();
    }
};

TEST_F(Presentation, SixteenBitFrameSplitsAtTheWaterLine)
{
    Engine.colourMode = 1;
    gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
    waterDrawPos = 100;
    FlipScreen();
    std::vector<uint16_t> shown;
    host::ReadPresentedFrame(320, shown);
    // Rows 99 and 100 lie on either side of the water line. They hold indices 4 and 1, as each row
    // y holds y % 4 + 1.
    for (int y : { 0, 1, 99, 100, 101, 239 }) {
        int i = y % 4 + 1;
        uint16_t want = y < 100 ? palette16[i] : palette16W[i];
        EXPECT_EQ(shown[(size_t)y * 320 + 17], want) << y;
        EXPECT_EQ(PresentedFrame16()[y * 320 + 319], want) << y;
    }

    // While fading: rows 0-99 from the fade set, rows 100-239 from water + fade.
    SetFade(0, 0, 255, 128, 0, 255);
    FlipScreen();
    host::ReadPresentedFrame(320, shown);
    for (int y : { 0, 99, 100, 239 }) {
        int i = y % 4 + 1;
        EXPECT_EQ(shown[(size_t)y * 320], y < 100 ? palette16F[i] : palette16WF[i]) << y;
    }

    // A fade stays on until fadeMode is cleared; the positions below are to be checked with the
    // unfaded sets.
    fadeMode = 0;
    // Positions outside the frame act like its edges: 0 and -5 put every row under water, 240 and
    // 999 none.
    for (int pos : { 0, 240, -5, 999 }) {
        waterDrawPos = pos;
        FlipScreen();
        host::ReadPresentedFrame(320, shown);
        bool water = pos <= 0;
        EXPECT_EQ(shown[0], water ? palette16W[1] : palette16[1]) << pos;
        EXPECT_EQ(shown[239 * 320], water ? palette16W[4] : palette16[4]) << pos;
    }
}

TEST_F(Presentation, ThirtyTwoBitModesReachTheScreen)
{
    gfxSetScreenFormat(GFX_TOP, GSP_RGBA8_OES);
    waterDrawPos = 2;
    for (int mode : { 0, 2 }) {
        SCOPED_TRACE(mode);
        Engine.colourMode = (byte)mode;
        FlipScreen();
        std::vector<uint8_t> rgb;
        host::ReadPresentedScreenRGB(rgb);
        // Row 0, index 1: the normal set; row 3, index 4: the water set.
        EXPECT_EQ(rgb[0], 50);
        EXPECT_EQ(rgb[1], 10);
        EXPECT_EQ(rgb[2], 254);
        // The image read back is 400 pixels wide although the frame has 320, so row 3 starts at
        // byte 3 * 400 * 3 = 3600.
        const uint8_t *row3 = &rgb[(size_t)3 * 400 * 3];
        // Mode 0 takes its water colours from the 8-bit set and mode 2 from the 32-bit set.
        if (mode == 0) {
            EXPECT_EQ(row3[0], 4);
            EXPECT_EQ(row3[1], 5);
            EXPECT_EQ(row3[2], 6);
        }
        else {
            EXPECT_EQ(row3[0], 4);
            EXPECT_EQ(row3[1], 8);
            EXPECT_EQ(row3[2], 12);
        }
        EXPECT_EQ(frameBuffer32[0], 0xFF000000u | (50u << 16) | (10u << 8) | 254u);
    }
    // Any other mode converts nothing; exiting presents nothing.
    Engine.colourMode = 1;
    gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
    FlipScreen();
    // This frame is the reference. Entry 1 then turns black, so any later conversion would change
    // this pixel, and an equal value proves that none took place.
    uint16_t first = PresentedFrame16()[0];
    SetPaletteEntry(1, 0, 0, 0);
    Engine.colourMode = 3;
    FlipScreen();
    EXPECT_EQ(PresentedFrame16()[0], first);
    // The working mode is set again, so that only the exit state can be what holds the frame back.
    Engine.colourMode = 1;
    Engine.gameMode = ENGINE_EXITGAME;
    FlipScreen();
    EXPECT_EQ(PresentedFrame16()[0], first);
    Engine.gameMode = ENGINE_MAINGAME;
}

} // namespace
