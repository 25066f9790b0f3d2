#include <gtest/gtest.h>
#include <png.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "gfx/SpriteSheets.hpp"
#include "host/common/Png.hpp"
#include "host/desktop/Host.hpp"
#include "menu/Text.hpp"
#include "render/Drawing.hpp"
#include "render/PixelRows.hpp"
#include "render/Sprites.hpp"
#include "support/TestSupport.hpp"
#include "world/Palette.hpp"

namespace {

const int W = 400;

// Sheet 1: a 16 x 12 sprite at (4, 2) of a 24 x 16 sheet; pixel (x, y) of
// the sprite is 1 + x + 16 * y, except a transparent (0) column x = 5.
// Sheet 2: a font (see text tests).
class Drawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        CalculateTrigAngles();
        ReleaseRenderDevice();
        SetScreenSize(W, 240);
        ASSERT_EQ(InitRenderDevice(), 1);
        ClearScreen(0);
        ClearGraphicsData();
        memset(graphicData, 0, 0x10000);
        GFXSurface &s = gfxSurface[1];
        strcpy(s.fileName, "sheet");
        s.width = 24;
        s.height = 16;
        s.dataPosition = 100;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) graphicData[100 + (y + 2) * 24 + x + 4] = Spr(x, y);
        for (int i = 0; i < 256; ++i) {
            tintTable0[i] = (byte)(255 - i);
            tintTable1[i] = (byte)(i / 2);
        }
    }
    static byte Spr(int x, int y) { return x == 5 ? 0 : (byte)(1 + x + 16 * y); }
    int At(int x, int y) { return Engine.pixelBuffer[y * SCREEN_XSIZE + x]; }
    std::vector<byte> Frame() { return std::vector<byte>(Engine.pixelBuffer, Engine.pixelBuffer + W * 240); }
    int Drawn()
    {
        int n = 0;
        for (int i = 0; i < W * 240; ++i) n += Engine.pixelBuffer[i] != 0;
        return n;
    }
};

TEST_F(Drawing, SpriteCopiesWithColourKeyAndClipsEveryEdge)
{
    ClearScreen(200);
    DrawSprite(10, 20, 16, 12, 4, 2, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(At(10 + x, 20 + y), x == 5 ? 200 : Spr(x, y)) << x << "," << y;
    EXPECT_EQ(At(9, 20), 200);
    EXPECT_EQ(At(26, 20), 200);

    ClearScreen(0);
    DrawSprite(-5, 0, 16, 12, 4, 2, 1);
    EXPECT_EQ(At(0, 0), Spr(5 + 0, 0) /* the key column */);
    EXPECT_EQ(At(1, 3), Spr(6, 3));
    EXPECT_EQ(At(10, 0), Spr(15, 0));
    EXPECT_EQ(At(11, 0), 0);

    ClearScreen(0);
    DrawSprite(W - 3, 236, 16, 12, 4, 2, 1);
    EXPECT_EQ(At(W - 1, 239), Spr(2, 3));
    EXPECT_EQ(Drawn(), 3 * 4);
    ClearScreen(0);
    DrawSprite(10, -10, 16, 12, 4, 2, 1);
    EXPECT_EQ(At(10, 0), Spr(0, 10));
    EXPECT_EQ(At(10, 2), 0);

    ClearScreen(0);
    for (auto p : { std::pair<int, int>{ W, 0 }, { 0, 240 }, { -16, 0 }, { 0, -12 } })
        DrawSprite(p.first, p.second, 16, 12, 4, 2, 1);
    DrawSprite(0, 0, 16, 12, 4, 2, 24);
    EXPECT_EQ(Drawn(), 0);
}

TEST_F(Drawing, BlendedSpriteAndTintRectangle)
{
    for (int d = 0; d < 256; ++d)
        for (int s = 0; s < 256; ++s) blendLookupTable[d * 256 + s] = (byte)(d ^ s);
    ClearScreen(7);
    DrawBlendedSprite(0, 0, 16, 12, 4, 2, 1);
    EXPECT_EQ(At(0, 0), 7 ^ Spr(0, 0));
    EXPECT_EQ(At(5, 0), 7);
    EXPECT_EQ(At(16, 0), 7);

    ClearScreen(10);
    DrawTintRectangle(0, 0, 16, 4, 0);
    EXPECT_EQ(At(15, 3), 245);
    EXPECT_EQ(At(16, 3), 10);
    EXPECT_EQ(At(15, 4), 10);
    DrawTintRectangle(0, 236, 16, 10, 1);
    EXPECT_EQ(At(0, 235), 10);
    EXPECT_EQ(At(0, 236), 5);
    EXPECT_EQ(At(15, 239), 5);
    std::vector<byte> before = Frame();
    DrawTintRectangle(0, 0, 16, 4, 4);
    EXPECT_EQ(Frame(), before);
}

TEST_F(Drawing, ScaledSpriteAtFullDoubleAndHalfSize)
{
    DrawSprite(50 - 3, 60 - 2, 16, 12, 4, 2, 1);
    std::vector<byte> plain = Frame();
    ClearScreen(0);
    DrawSpriteScaled(0, 50, 60, 3, 2, 512, 512, 16, 12, 4, 2, 1);
    EXPECT_EQ(Frame(), plain);

    ClearScreen(0);
    DrawSpriteScaled(0, 50, 60, 0, 0, 1024, 1024, 16, 12, 4, 2, 1);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(At(50 + x, 60 + y), Spr(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(At(82, 60), 0);
    EXPECT_EQ(At(50, 84), 0);

    ClearScreen(0);
    DrawSpriteScaled(0, 50, 60, 0, 0, 256, 256, 16, 12, 4, 2, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(At(50 + x, 60 + y), Spr(2 * x, 2 * y)) << x << "," << y;
    EXPECT_EQ(At(58, 60), 0);

    // Mirrored: the same box, columns reversed.
    ClearScreen(0);
    DrawSpriteScaled(1, 50, 60, 0, 0, 512, 512, 16, 12, 4, 2, 1);
    for (int x = 0; x < 16; ++x) ASSERT_EQ(At(50 + x, 61), Spr(15 - x, 1)) << x;

    // Clipped on the left at double size: the walk starts mid-pixel.
    ClearScreen(0);
    DrawSpriteScaled(0, -3, -1, 0, 0, 1024, 1024, 16, 12, 4, 2, 1);
    for (int x = 0; x < 29; ++x) ASSERT_EQ(At(x, 0), Spr((x + 3) / 2, 0)) << x;
    ClearScreen(0);
    DrawSpriteScaled(1, -3, 0, 0, 0, 1024, 1024, 16, 12, 4, 2, 1);
    for (int x = 0; x < 29; ++x) ASSERT_EQ(At(x, 0), Spr(15 - (x + 3) / 2, 0)) << x;

    ClearScreen(0);
    DrawSpriteScaled(0, 50, 60, 0, 0, 0, 512, 16, 12, 4, 2, 1);
    DrawSpriteScaled(0, 50, 60, 0, 0, -512, 512, 16, 12, 4, 2, 1);
    DrawSpriteScaled(0, 50, 60, 0, 0, 0x7FFFFFFF, 512, 16, 12, 4, 2, 1);
    EXPECT_EQ(Drawn(), 0);
}

TEST_F(Drawing, ScaledTintMaskTintsUnderOpaquePixels)
{
    ClearScreen(20);
    DrawScaledTintMask(0, 0, 0, 0, 0, 512, 512, 16, 12, 4, 2, 0, 1);
    EXPECT_EQ(At(0, 0), 235);
    EXPECT_EQ(At(5, 0), 20);
    EXPECT_EQ(At(16, 0), 20);
    std::vector<byte> before = Frame();
    DrawScaledTintMask(0, 0, 0, 0, 0, 512, 512, 16, 12, 4, 2, 9, 1);
    EXPECT_EQ(Frame(), before);
}

TEST_F(Drawing, RotatedSpriteTurnsAboutItsPivot)
{
    DrawSprite(100 - 8, 100 - 6, 16, 12, 4, 2, 1);
    std::vector<byte> plain = Frame();
    for (int rotation : { 0, 512, -512 }) {
        ClearScreen(0);
        DrawSpriteRotated(0, 100, 100, 8, 6, 4, 2, 16, 12, rotation, 1);
        EXPECT_EQ(Frame(), plain) << rotation;
    }

    // A quarter turn: sprite pixel (x, y) lands at (100 - (y - 6), 100 + (x - 8))
    // give or take the one-pixel rounding of the walk.
    ClearScreen(0);
    DrawSpriteRotated(0, 100, 100, 8, 6, 4, 2, 16, 12, 128, 1);
    int minX = W, minY = 240, maxX = -1, maxY = -1;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < W; ++x)
            if (At(x, y)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_EQ(maxX - minX + 1, 12);
    ASSERT_EQ(maxY - minY + 1, 16);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            if (Spr(x, y)) {
                ASSERT_EQ(At(maxX - y, minY + x), Spr(x, y)) << x << "," << y;
            }
    EXPECT_NEAR(minY, 100 - 8, 1);
    EXPECT_NEAR(maxX, 100 + 6, 1);

    // Off screen, and areas no sheet could hold: nothing.
    ClearScreen(0);
    DrawSpriteRotated(0, -100, 100, 8, 6, 4, 2, 16, 12, 64, 1);
    DrawSpriteRotated(0, 100, 100, 8, 6, 4, 2, 16, 12000000, 64, 1);
    DrawSpriteRotated(0, 100, 100, 8, 6, 4, 2, 0, 12, 64, 1);
    EXPECT_EQ(Drawn(), 0);
}

// An odd scale, worked out by hand. Scale 700: s = 2800 (11 fraction bits),
// the box is 16 * 2800 / 2048 = 21 by 12 * 2800 / 2048 = 16 pixels, moved
// left by 3 * 2800 / 2048 = 4 and up by 2 * 2800 / 2048 = 2 for pivot (3, 2);
// the source step is 2048 / 2800 * 2048 = 1497.97, truncated to 1497, so
// destination column i shows source column 1497 * i / 2048.
TEST_F(Drawing, ScaledSpriteAtAnOddScale)
{
    ClearScreen(0);
    DrawSpriteScaled(0, 50, 60, 3, 2, 700, 700, 16, 12, 4, 2, 1);
    const int cols[21] = { 0, 0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 10, 11, 12, 13, 13, 14 };
    const int rows[16] = { 0, 0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 10 };
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 21; ++i) ASSERT_EQ(At(46 + i, 58 + j), Spr(cols[i], rows[j])) << i << "," << j;
    EXPECT_EQ(At(46 + 21, 58), 0);
    EXPECT_EQ(At(46, 58 + 16), 0);
    EXPECT_EQ(At(45, 58), 0);
    EXPECT_EQ(At(46, 57), 0);

    // Scale 1536 (three times): the step 2048 / 6144 * 2048 = 682.67 is cut
    // to 682, so source column 0 covers four columns (682 * 3 < 2048) and the
    // box is 48 wide.
    ClearScreen(0);
    DrawSpriteScaled(0, 50, 60, 0, 0, 1536, 1536, 16, 12, 4, 2, 1);
    const int wide[10] = { 0, 0, 0, 0, 1, 1, 1, 2, 2, 2 };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(At(50 + i, 60), Spr(wide[i], 0)) << i;
    EXPECT_EQ(At(50 + 47, 60), Spr(15, 0));
    EXPECT_EQ(At(50 + 48, 60), 0);
}

// The tint mask at different horizontal and vertical scales: 1024 across
// (32 wide, column c from source c / 2) and 768 down (12 * 3072 / 2048 = 18
// rows). Where the source is transparent (column 5: screen 10 and 11) the
// frame is left alone.
TEST_F(Drawing, ScaledTintMaskAtUnequalScales)
{
    ClearScreen(20);
    DrawScaledTintMask(0, 100, 50, 0, 0, 1024, 768, 16, 12, 4, 2, 0, 1);
    for (int y = 50; y < 68; ++y) {
        EXPECT_EQ(At(100 + 9, y), 235) << y;
        EXPECT_EQ(At(100 + 10, y), 20) << y;
        EXPECT_EQ(At(100 + 11, y), 20) << y;
        EXPECT_EQ(At(100 + 12, y), 235) << y;
        EXPECT_EQ(At(100 + 31, y), 235) << y;
        EXPECT_EQ(At(100 + 32, y), 20) << y;
    }
    EXPECT_EQ(At(100, 68), 20);
    EXPECT_EQ(At(100, 49), 20);
}

// Rotation at angles other than the quarters, worked out by hand. Rotation
// 64 is an eighth of a turn. The angle becomes
// 512 - 64 = 448: sine -362, cosine 362; the origin's sheet point is
// ((8 + 4) * 512, (6 + 2) * 512) = (6144, 4096), unchanged by the negative
// sine's adjustment (sine + cosine = 0). Screen (100 + l, 100 + t) reads the
// sheet at x = 6144 + 362 (l + t), y = 4096 + 362 (t - l), over 512, minus
// the sprite's corner (4, 2): (0, 0) -> (8, 6); (3, 0) -> (10, 3);
// (0, 3) -> (10, 8); (-4, 2) -> (6, 10); (-5, -1) -> (3, 8); (-3, 0) -> the
// transparent column 5. Mirrored, x = 6144 - 362 (l + t) - 256:
// (0, 0) -> (7, 6); (2, 0) -> (6, 4); (0, 2) -> (6, 7); (-3, 1) -> (8, 8).
TEST_F(Drawing, RotatedSpriteAtAnArbitraryAngle)
{
    struct Point {
        int l, t, sx, sy;
    };
    const Point plain[] = { { 0, 0, 8, 6 }, { 3, 0, 10, 3 }, { 0, 3, 10, 8 }, { -4, 2, 6, 10 }, { -5, -1, 3, 8 } };
    const Point mirrored[] = { { 0, 0, 7, 6 }, { 2, 0, 6, 4 }, { 0, 2, 6, 7 }, { -3, 1, 8, 8 } };
    ClearScreen(200);
    DrawSpriteRotated(0, 100, 100, 8, 6, 4, 2, 16, 12, 64, 1);
    for (const Point &pt : plain) EXPECT_EQ(At(100 + pt.l, 100 + pt.t), Spr(pt.sx, pt.sy)) << pt.l << "," << pt.t;
    EXPECT_EQ(At(97, 100), 200);
    EXPECT_EQ(At(110, 110), 200);
    ClearScreen(200);
    DrawSpriteRotated(1, 100, 100, 8, 6, 4, 2, 16, 12, 64, 1);
    for (const Point &pt : mirrored)
        EXPECT_EQ(At(100 + pt.l, 100 + pt.t), Spr(pt.sx, pt.sy)) << "mirrored " << pt.l << "," << pt.t;

    // Rotation 37: angle 475, sine -224, cosine 460; with a negative sine the
    // sheet point moves down by sine + cosine = 236, to y 4332. Screen
    // (100 + l, 100 + t) reads x = 6144 + 460 l + 224 t, y = 4332 + 460 t - 224 l:
    // (0, 0) -> (8, 6); (-2, 0) -> (6, 7); (-4, 0) -> (4, 8); (3, 2) -> (11, 6).
    const Point turned[] = { { 0, 0, 8, 6 }, { -2, 0, 6, 7 }, { -4, 0, 4, 8 }, { 3, 2, 11, 6 } };
    ClearScreen(200);
    DrawSpriteRotated(0, 100, 100, 8, 6, 4, 2, 16, 12, 37, 1);
    for (const Point &pt : turned)
        EXPECT_EQ(At(100 + pt.l, 100 + pt.t), Spr(pt.sx, pt.sy)) << "rotation 37 " << pt.l << "," << pt.t;
}

// At angle 0 the rotated draw copies the sprite unturned instead of walking
// the rotation: the same pixels for every whole turn, both directions, pivots
// inside, on the edge of and outside the area, and positions cut by each edge
// of the frame or off it, over a frame that is not empty.
TEST_F(Drawing, UnturnedCopyAtAngleZeroMatchesTheRotationWalk)
{
    struct Pivot {
        int x, y;
    };
    const Pivot pivots[] = { { 8, 6 }, { 0, 0 }, { 16, 12 }, { -5, 3 }, { 20, -7 } };
    const int places[][2] = { { 100, 100 }, { 3, 50 }, { -9, 50 }, { 396, 60 }, { 411, 60 },
                              { 200, 2 },   { 200, -8 }, { 200, 236 }, { 200, 247 }, { -30, -30 } };
    std::vector<byte> under(W * 240);
    for (size_t i = 0; i < under.size(); ++i) under[i] = (byte)(200 + i % 7);
    int drawnSomewhere = 0;
    for (int rotation : { 0, 512, -512, 1024 })
        for (int direction : { 0, 1 })
            for (const Pivot &pv : pivots)
                for (const auto &at : places)
                    for (int area : { 0, 1 }) {
                        // The whole sprite, or a piece of it from inside the sheet.
                        const int sx = area ? 6 : 4, sy = area ? 3 : 2, w = area ? 9 : 16, h = area ? 7 : 12;
                        std::vector<byte> frames[2];
                        for (int walk : { 0, 1 }) {
                            memcpy(Engine.pixelBuffer, under.data(), under.size());
                            spritesAlwaysRotate = walk != 0;
                            DrawSpriteRotated(direction, at[0], at[1], pv.x, pv.y, sx, sy, w, h, rotation, 1);
                            spritesAlwaysRotate = false;
                            frames[walk] = Frame();
                        }
                        ASSERT_EQ(frames[1], frames[0]) << "rotation " << rotation << " direction " << direction
                                                        << " pivot " << pv.x << "," << pv.y << " at " << at[0]
                                                        << "," << at[1] << " area " << area;
                        drawnSomewhere += frames[0] != under;
                    }
    // More than half of the 800 cases draw something (the rest are off the frame).
    EXPECT_GT(drawnSomewhere, 400);
}

// Sprite rows are copied sixteen, eight and four pixels at a time and the
// rest one by one: every width from 1 to 40 and every start inside a word,
// cut by the frame's edges, on the vector and the portable path, against a
// copy pixel by pixel.
TEST_F(Drawing, SpriteRowsOfEveryWidthMatchAPixelCopy)
{
    GFXSurface &s = gfxSurface[4];
    strcpy(s.fileName, "wide");
    s.width = 64;
    s.height = 8;
    s.dataPosition = 0x4000;
    for (int i = 0; i < 64 * 8; ++i) graphicData[0x4000 + i] = (byte)(i % 5 == 0 || i % 7 == 3 ? 0 : 1 + i % 250);
    std::vector<byte> under(W * 240);
    for (size_t i = 0; i < under.size(); ++i) under[i] = (byte)(251 + i % 5);
    for (int words : { 0, 1 })
        for (int width = 1; width <= 40; ++width)
            for (int x : { 0, 1, 2, 3, 101, -3, W - 5 })
                for (int sprX : { 0, 1, 3 }) {
                    memcpy(Engine.pixelBuffer, under.data(), under.size());
                    drawWordsOnly = words != 0;
                    DrawSprite(x, 236, width, 8, sprX, 0, 4);
                    drawWordsOnly = false;
                    for (int y = 0; y < 240; ++y)
                        for (int px = 0; px < W; ++px) {
                            const int col = px - x, row = y - 236;
                            byte want = under[y * W + px];
                            if (col >= 0 && col < width && row >= 0 && row < 8) {
                                const byte p = graphicData[0x4000 + row * 64 + sprX + col];
                                if (p)
                                    want = p;
                            }
                            ASSERT_EQ(want, At(px, y)) << "words " << words << " width " << width << " at " << x
                                                       << " from " << sprX << ", pixel " << px << "," << y;
                        }
                }
}

TEST_F(Drawing, SourceAreasOutsideThePoolAreNotRead)
{
    GFXSurface &s = gfxSurface[3];
    strcpy(s.fileName, "huge");
    s.width = 0xFFFF;
    s.height = 0xFFFF;
    s.dataPosition = GFXDATA_MAX - 100;
    // The part of the area that is inside the pool is opaque, so a draw that
    // went ahead with it would show.
    memset(graphicData + GFXDATA_MAX - 100, 9, 100);
    DrawSprite(0, 0, 64, 64, 0, 0, 3);
    DrawSpriteScaled(0, 0, 0, 0, 0, 512, 512, 64, 64, 0, 0, 3);
    DrawSpriteScaled(1, 0, 0, 0, 0, 512, 512, 64, 64, 0, 0, 3);
    DrawSpriteRotated(0, 50, 50, 0, 0, 0, 0, 64, 64, 77, 3);
    DrawBlendedSprite(0, 0, 16, 12, -100000, -100000, 1);
    DrawSprite(0, 0, 16, 12, 0x7FFFFFF0, 0x7FFFFFF0, 1);
    EXPECT_EQ(Drawn(), 0);
}

// The reference scene: sprites plain, clipped, scaled, mirrored, rotated,
// blended and tinted, and a text menu, presented as a 16-bit frame.
void DrawScene()
{
    for (int i = 0; i < 256; ++i) SetPaletteEntry((byte)i, (byte)(i * 37), (byte)(i * 11 + 40), (byte)(255 - i));
    SetPaletteEntry(0, 8, 16, 32);
    SetBlendTable(128, 1, 128, 64);
    SetTintTable(160, 255, 0, 64, 192, 0);
    ClearScreen(0);
    for (int y = 0; y < 240; y += 8) DrawTintRectangle(0, y, W, 4, 0);
    DrawSprite(8, 8, 16, 12, 4, 2, 1);
    DrawSprite(-6, 30, 16, 12, 4, 2, 1);
    DrawSpriteScaled(0, 60, 20, 8, 6, 1024, 768, 16, 12, 4, 2, 1);
    DrawSpriteScaled(1, 120, 20, 8, 6, 300, 700, 16, 12, 4, 2, 1);
    DrawSpriteScaled(1, 4, 100, 8, 6, 2000, 2000, 16, 12, 4, 2, 1);
    for (int r = 0; r < 8; ++r) DrawSpriteRotated(r & 1, 180 + 26 * r, 60, 8, 6, 4, 2, 16, 12, r * 37, 1);
    DrawSpriteRotated(0, W - 4, 235, 8, 6, 4, 2, 16, 12, 200, 1);
    DrawBlendedSprite(150, 100, 16, 12, 4, 2, 1);
    DrawBlendedSprite(160, 104, 16, 12, 4, 2, 1);
    DrawScaledTintMask(0, 260, 120, 8, 6, 1536, 1024, 16, 12, 4, 2, 0, 1);
    DrawTintRectangle(300, 150, 60, 60, 0);

    static TextMenu menu;
    SetupTextMenu(&menu, 0);
    AddTextMenuEntry(&menu, "KESTAL");
    AddTextMenuEntry(&menu, "1 PLAYER");
    AddTextMenuEntry(&menu, "OPTIONS");
    menu.alignment = 2;
    menu.selectionCount = 1;
    menu.selection1 = 1;
    DrawTextMenu(&menu, 200, 180);
    menu.alignment = 1;
    menu.selectionCount = 3;
    menu.selection1 = 2;
    memset(menu.entryHighlight, 0, sizeof(menu.entryHighlight));
    menu.entryHighlight[1] = 1;
    DrawTextMenu(&menu, W - 2, 200);
}

bool ReadPng(const std::string &path, int *w, int *h, std::vector<uint8_t> *rgb)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr))
        return false;
    *w = (int)image.width;
    *h = (int)image.height;
    return true;
}

TEST_F(Drawing, SceneMatchesTheReferenceImage)
{
    // Font: glyph g drawn as a box of g's colour, its highlighted form filled.
    GFXSurface &font = gfxSurface[0];
    strcpy(font.fileName, "font");
    font.width = 16;
    font.height = 8 * 40;
    font.dataPosition = 2000;
    for (int g = 1; g <= 40; ++g)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                bool edge = (x & 7) == 0 || (x & 7) == 6 || y == 0 || y == 6 || ((x & 7) + y) % 5 == g % 5;
                bool on = (x & 7) < 7 && y < 7 && (x < 8 ? edge : true);
                graphicData[2000 + ((g - 1) * 8 + y) * 16 + x] = on ? (byte)(g * 6) : 0;
            }
    textMenuSurfaceNo = 0;
    DrawScene();

    gfxInitDefault();
    gfxSetScreenFormat(GFX_TOP, GSP_RGB565_OES);
    Engine.colourMode = 1;
    Engine.gameMode = ENGINE_MAINGAME;
    fadeMode = 0;
    waterDrawPos = 240;
    FlipScreen();
    std::vector<uint16_t> shown;
    host::ReadPresentedFrame(W, shown);
    ASSERT_EQ(shown.size(), (size_t)W * 240);
    ASSERT_EQ(memcmp(shown.data(), PresentedFrame16(), shown.size() * 2), 0);

    // Each RGB565 value widened to 8 bits a channel, so the PNG holds it exactly.
    std::vector<uint8_t> rgb(shown.size() * 3);
    for (size_t i = 0; i < shown.size(); ++i) {
        rgb[i * 3] = (uint8_t)((shown[i] >> 11) << 3);
        rgb[i * 3 + 1] = (uint8_t)(((shown[i] >> 5) & 63) << 2);
        rgb[i * 3 + 2] = (uint8_t)((shown[i] & 31) << 3);
    }
    std::string ref = std::string(KESTAL_SOURCE_DIR) + "/tests/data/render/scene.png";
    if (kt::UpdatingGoldens()) {
        const std::string shot = kt::MakeTempDir() + "/scene.png";
        ASSERT_TRUE(host::WritePNG(shot, W, 240, rgb));
        kt::RewriteGolden(ref, kt::ReadFile(shot));
        return;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> want;
    ASSERT_TRUE(ReadPng(ref, &w, &h, &want)) << ref;
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, 240);
    size_t diff = 0, first = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        if (rgb[i] != want[i] && !diff++)
            first = i / 3;
    EXPECT_EQ(diff, 0u) << "first differing pixel at x " << first % W << " y " << first / W;
}

} // namespace
