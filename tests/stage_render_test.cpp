#include <gtest/gtest.h>

#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/KestalEngine.hpp"
#include "objects/Object.hpp"
#include "render/Drawing.hpp"
#include "render/PixelRows.hpp"
#include "render/TileRenderer.hpp"
#include "script/Script.hpp"
#include "stage/StageLoop.hpp"
#include "support/TestSupport.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

// Tile t's pixel (r, c) encodes where it sits in its chunk, so a whole frame
// can be checked against the world position of every pixel. Tiles 0-63 fill
// chunk 1, tiles 64-127 chunk 2; a layer alternates them by chunk row.
int TilePixel(int t, int r, int c) { return ((t % 8) * 16 + c + ((t / 8) % 8) * 16 + r + (t / 64) * 37) % 250 + 1; }
int WorldPixel(int x, int y) { return ((x % 128) + (y % 128) + ((y / 128) % 2) * 37) % 250 + 1; }

class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenSize(400, 240);
        if (!Engine.pixelBuffer) {
            ASSERT_TRUE(InitRenderDevice());
        }
        memset(&tiles128x128, 0, sizeof(tiles128x128));
        memset(tilesetGFXData, 0, sizeof(tilesetGFXData));
        memset(stageLayouts, 0, sizeof(stageLayouts));
        memset(&hParallax, 0, sizeof(hParallax));
        memset(&vParallax, 0, sizeof(vParallax));
        memset(drawListEntries, 0, sizeof(drawListEntries));
        for (int t = 0; t < 128; ++t)
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c) tilesetGFXData[t * 256 + r * 16 + c] = (byte)TilePixel(t, r, c);
        for (int chunk = 1; chunk <= 2; ++chunk)
            for (int e = 0; e < 64; ++e) SetEntry(chunk, e, (chunk - 1) * 64 + e, FLIP_NO, 0);
        memset(activeTileLayers, 9, sizeof(activeTileLayers));
        tLayerMidPoint = 3;
        xScrollOffset = yScrollOffset = 0;
        waterLevel = 0x7FFFFFF;
        lastXSize = lastYSize = -1;
        Clear(0xEE);
        IndexTileSheet();
    }

    void SetEntry(int chunk, int e, int tile, int dir, int plane)
    {
        int c = chunk * 64 + e;
        tiles128x128.tileIndex[c] = (ushort)tile;
        tiles128x128.gfxDataPos[c] = tile * 256;
        tiles128x128.direction[c] = (byte)dir;
        tiles128x128.visualPlane[c] = (byte)plane;
    }

    // Layer li: w x h chunks alternating chunk 1 and 2 by chunk row.
    void MakeLayer(int li, int w, int h, int type)
    {
        TileLayer &l = stageLayouts[li];
        l.width = (byte)w;
        l.height = (byte)h;
        l.type = (byte)type;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) l.tiles[x + y * 256] = (ushort)(1 + y % 2);
    }

    void Clear(byte v) { memset(Engine.pixelBuffer, v, (size_t)SCREEN_XSIZE * SCREEN_YSIZE); }
    byte At(int x, int y) { return Engine.pixelBuffer[y * SCREEN_XSIZE + x]; }

    // Every pixel of the frame against the world pattern at (x0 + x, y0 + y)
    // wrapped into a layer of w x h chunks; returns the first mismatch.
    std::string CheckFrame(int x0, int y0, int w, int h)
    {
        for (int y = 0; y < SCREEN_YSIZE; ++y)
            for (int x = 0; x < SCREEN_XSIZE; ++x) {
                int wx = ((x0 + x) % (w * 128) + w * 128) % (w * 128);
                int wy = ((y0 + y) % (h * 128) + h * 128) % (h * 128);
                if (At(x, y) != WorldPixel(wx, wy))
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                           std::to_string(At(x, y)) + ", want " + std::to_string(WorldPixel(wx, wy));
            }
        return "";
    }
};

TEST_F(RenderTest, ForegroundWalksTilesChunksAndWraps)
{
    MakeLayer(0, 4, 2, LAYER_HSCROLL);
    activeTileLayers[0] = 0;
    struct Case {
        int x, y;
    } cases[] = {{0, 0}, {5, 3}, {11, 200}, {300, 17}, {-7, -250}, {1000, 700}};
    for (const Case &c : cases) {
        xScrollOffset = c.x;
        yScrollOffset = c.y;
        Clear(0xEE);
        DrawStageGFX();
        EXPECT_EQ("", CheckFrame(c.x, c.y, 4, 2)) << c.x << "," << c.y;
    }
}

TEST_F(RenderTest, EdgePiecesAtOffsetFive)
{
    // Chunks 1, 0, 0, 2; only tile column 0 of chunk 1 and column 1 of chunk 2
    // are on the drawn plane. Offset 5: 11 pixels of the first tile start the
    // row, 5 pixels of world x 400-404 end it.
    MakeLayer(0, 4, 1, LAYER_HSCROLL);
    const ushort chunks[4] = {1, 0, 0, 2};
    for (int x = 0; x < 4; ++x) stageLayouts[0].tiles[x] = chunks[x];
    for (int e = 0; e < 64; ++e) {
        SetEntry(0, e, 0, FLIP_NO, 1);
        SetEntry(1, e, e, FLIP_NO, e % 8 == 0 ? 0 : 1);
        SetEntry(2, e, 64 + e, FLIP_NO, e % 8 == 1 ? 0 : 1);
    }
    activeTileLayers[0] = 0;
    xScrollOffset = 5;
    DrawStageGFX();
    for (int x = 0; x < 11; ++x) EXPECT_EQ(TilePixel(0, 0, 5 + x), At(x, 0)) << x;
    EXPECT_EQ(0xEE, At(11, 0));
    EXPECT_EQ(0xEE, At(394, 0));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(TilePixel(65, 0, k), At(395 + k, 0)) << k;
}

TEST_F(RenderTest, FlipsAndColourKey)
{
    MakeLayer(0, 1, 1, LAYER_HSCROLL);
    activeTileLayers[0] = 0;
    const int tile = 5;
    SetEntry(1, 0, tile, FLIP_NO, 0);
    SetEntry(1, 1, tile, FLIP_X, 0);
    SetEntry(1, 2, tile, FLIP_Y, 0);
    SetEntry(1, 3, tile, FLIP_XY, 0);
    tilesetGFXData[tile * 256 + 2 * 16 + 3] = 0; // transparent at row 2, column 3
    IndexTileSheet();
    DrawStageGFX();
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            int src = tilesetGFXData[tile * 256 + r * 16 + c];
            int want = src ? src : 0xEE;
            ASSERT_EQ(want, At(c, r));
            ASSERT_EQ(want, At(16 + 15 - c, r));
            ASSERT_EQ(want, At(32 + c, 15 - r));
            ASSERT_EQ(want, At(48 + 15 - c, 15 - r));
        }
    // FLIP_Y at the top pixel row shows the tile's bottom row.
    EXPECT_EQ(TilePixel(tile, 15, 0), At(32, 0));
}

// A row piece is read sixteen bytes from where it starts, which for a piece
// of the sheet's first tile mirrored, or of its last tile upright, would
// reach outside the sheet. Each starts the rows at offset 5 (an 11-pixel
// piece, then whole tiles, then a 5-pixel piece) over every pixel row, flipped
// upside down as well.
TEST_F(RenderTest, PiecesOfTheSheetsFirstAndLastTiles)
{
    const int last = TILE_COUNT - 1;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            tilesetGFXData[r * 16 + c] = (byte)(1 + (r * 16 + c) % 250);
            tilesetGFXData[last * 256 + r * 16 + c] = (byte)(250 - (r * 16 + c) % 249);
        }
    IndexTileSheet();
    // Chunk 1: the first tile mirrored; chunk 2: the last tile upright.
    auto want = [&](int chunk, int r, int c) {
        return chunk == 1 ? tilesetGFXData[r * 16 + 15 - c] : tilesetGFXData[last * 256 + r * 16 + c];
    };
    MakeLayer(0, 4, 1, LAYER_HSCROLL);
    activeTileLayers[0] = 0;
    xScrollOffset = 5;
    for (int first : { 1, 2 }) {
        for (int x = 0; x < 4; ++x) stageLayouts[0].tiles[x] = (ushort)(x % 2 ? 3 - first : first);
        for (int dirY : { (int)FLIP_NO, (int)FLIP_Y }) {
            for (int e = 0; e < 64; ++e) {
                SetEntry(1, e, 0, FLIP_X | dirY, 0);
                SetEntry(2, e, last, dirY, 0);
            }
            for (int yOffset : { 0, 7 }) {
                yScrollOffset = yOffset;
                Clear(0xEE);
                lastXSize = -1;
                DrawStageGFX();
                for (int y = 0; y < SCREEN_YSIZE; ++y) {
                    const int ly = (yOffset + y) % 128;
                    const int r = dirY ? 15 - ly % 16 : ly % 16;
                    for (int x : { 0, 10, 11, 394, 395, 399 }) {
                        const int lx = (5 + x) % 512;
                        const int chunk = (lx / 128) % 2 ? 3 - first : first;
                        ASSERT_EQ(want(chunk, r, lx % 16), At(x, y))
                            << "first " << first << " dirY " << dirY << " y " << y << " x " << x;
                    }
                }
            }
        }
    }
}

TEST_F(RenderTest, PlanesSplitByMidPoint)
{
    MakeLayer(0, 1, 1, LAYER_HSCROLL);
    for (int e = 0; e < 64; ++e) SetEntry(1, e, e, FLIP_NO, e % 2);
    activeTileLayers[0] = 0;
    activeTileLayers[1] = 0;
    tLayerMidPoint = 1;
    DrawHLineScrollLayer(0);
    EXPECT_EQ(WorldPixel(0, 0), At(0, 0));
    EXPECT_EQ(0xEE, At(16, 0)); // high plane: not in a low slot
    DrawHLineScrollLayer(1);
    EXPECT_EQ(WorldPixel(16, 0), At(16, 0));

    Clear(0xEE);
    tLayerMidPoint = 0; // every slot high
    DrawHLineScrollLayer(0);
    EXPECT_EQ(0xEE, At(0, 0));
    EXPECT_EQ(WorldPixel(16, 0), At(16, 0));
}

TEST_F(RenderTest, BackgroundParallaxAndLineReuse)
{
    MakeLayer(0, 4, 2, LAYER_HSCROLL);
    MakeLayer(1, 4, 2, LAYER_HSCROLL);
    for (int y = 0; y < 256; ++y) stageLayouts[1].lineScroll[y] = 1;
    hParallax.entryCount = 2;
    hParallax.parallaxFactor[1] = 64; // half the camera's speed
    xScrollOffset = 100;

    // Background first: its rows move at half speed.
    activeTileLayers[0] = 1;
    DrawStageGFX();
    EXPECT_EQ("", CheckFrame(50, 0, 4, 2));

    // Foreground, then a background of the same width in the same frame: the
    // foreground's positions are reused, every row at xScrollOffset.
    lastXSize = -1;
    activeTileLayers[0] = 0;
    activeTileLayers[1] = 1;
    Clear(0xEE);
    DrawHLineScrollLayer(0);
    Clear(0xEE);
    DrawHLineScrollLayer(1);
    EXPECT_EQ("", CheckFrame(100, 0, 4, 2));

    // A foreground drawn after a background ignores the background's table.
    lastXSize = -1;
    activeTileLayers[0] = 1;
    activeTileLayers[1] = 0;
    Clear(0xEE);
    DrawHLineScrollLayer(0);
    DrawHLineScrollLayer(1);
    EXPECT_EQ("", CheckFrame(100, 0, 4, 2));
}

TEST_F(RenderTest, BackgroundAutoScrollAndVerticalFactor)
{
    MakeLayer(1, 4, 2, LAYER_HSCROLL);
    activeTileLayers[0] = 1;
    stageLayouts[1].parallaxFactor = 32;
    stageLayouts[1].scrollSpeed = 3 << 16; // three rows per frame
    hParallax.entryCount = 1;
    hParallax.scrollSpeed[0] = 2 << 16; // two pixels per frame
    yScrollOffset = 64;
    for (int frame = 1; frame <= 3; ++frame) {
        lastXSize = -1;
        Clear(0xEE);
        DrawStageGFX();
        EXPECT_EQ("", CheckFrame(2 * frame, 32 + 3 * frame, 4, 2)) << frame;
    }
}

// Per-line parallax with three entries, auto-scrolled by fractions of a pixel
// over four frames. Layer 1 (4 x 2 chunks) rows 0-49 use entry 2, rows
// 50-149 entry 0, rows 150-255 entry 1; factors 128, 64, 32 place the entries
// at 100, 50 and 25 for the camera at x 100; their speeds 0, 1.5 and -0.5
// pixels a frame add floor(speed * n) after n frames. The layer itself moves
// with the camera's y (factor 64: 40) plus its own 0.5 rows a frame, so
// screen row r shows layer row 40 + floor(n / 2) + r, wrapping at 256 back
// to the rows of entry 2.
TEST_F(RenderTest, PerLineParallaxEntriesScrollByTheirOwnSpeeds)
{
    MakeLayer(1, 4, 2, LAYER_HSCROLL);
    activeTileLayers[0] = 1;
    for (int y = 0; y < 256; ++y) stageLayouts[1].lineScroll[y] = (byte)(y < 50 ? 2 : y < 150 ? 0 : 1);
    stageLayouts[1].parallaxFactor = 64;
    stageLayouts[1].scrollSpeed = 0x8000;
    hParallax.entryCount = 3;
    const int factorShift[3] = { 100, 50, 25 };
    hParallax.parallaxFactor[0] = 128;
    hParallax.parallaxFactor[1] = 64;
    hParallax.parallaxFactor[2] = 32;
    hParallax.scrollSpeed[1] = 0x18000;
    hParallax.scrollSpeed[2] = -0x8000;
    xScrollOffset = 100;
    yScrollOffset = 40;
    // floor(speed * n) for n = 1..4, per entry.
    const int moved[4][3] = { { 0, 1, -1 }, { 0, 3, -1 }, { 0, 4, -2 }, { 0, 6, -2 } };
    const int layerY[4] = { 40, 41, 41, 42 };
    for (int n = 0; n < 4; ++n) {
        lastXSize = -1;
        Clear(0xEE);
        DrawStageGFX();
        for (int row = 0; row < SCREEN_YSIZE; ++row) {
            const int ly = (layerY[n] + row) % 256;
            const int e = ly < 50 ? 2 : ly < 150 ? 0 : 1;
            const int x0 = factorShift[e] + moved[n][e];
            for (int x = 0; x < SCREEN_XSIZE; ++x)
                ASSERT_EQ(WorldPixel(((x0 + x) % 512 + 512) % 512, ly), At(x, row))
                    << "frame " << n + 1 << " row " << row << " x " << x;
        }
    }
}

TEST_F(RenderTest, TwoChunkLayerWrapsVertically)
{
    MakeLayer(0, 4, 2, LAYER_HSCROLL);
    activeTileLayers[0] = 0;
    yScrollOffset = 200;
    DrawStageGFX();
    EXPECT_EQ(WorldPixel(0, 255), At(0, 55));
    EXPECT_EQ(WorldPixel(0, 0), At(0, 56));
    EXPECT_EQ("", CheckFrame(0, 200, 4, 2));
}

TEST_F(RenderTest, VerticalLayerColumnsFollowTheirEntries)
{
    MakeLayer(1, 4, 2, LAYER_VSCROLL);
    activeTileLayers[0] = 1;
    for (int x = 0; x < 512; ++x) stageLayouts[1].lineScroll[x] = x < 200 ? 0 : 1;
    vParallax.entryCount = 2;
    vParallax.parallaxFactor[0] = 128;
    vParallax.parallaxFactor[1] = 64;
    stageLayouts[1].parallaxFactor = 64;
    xScrollOffset = 10;
    yScrollOffset = 40;
    DrawStageGFX();
    for (int x = 0; x < SCREEN_XSIZE; ++x) {
        int wx = 10 + x;
        int y0 = wx < 200 ? 40 : 20;
        for (int y = 0; y < SCREEN_YSIZE; ++y) ASSERT_EQ(WorldPixel(wx, (y0 + y) % 256), At(x, y)) << x << "," << y;
    }

    // Same plane, key and flip rules as the horizontal layer.
    Clear(0xEE);
    SetEntry(1, 0, 5, FLIP_XY, 0);
    SetEntry(1, 1, 5, FLIP_NO, 1);
    tilesetGFXData[5 * 256] = 0;
    IndexTileSheet();
    xScrollOffset = 0;
    yScrollOffset = 0;
    lastYSize = -1;
    for (int x = 0; x < 512; ++x) stageLayouts[1].lineScroll[x] = 0;
    DrawStageGFX();
    EXPECT_EQ(0xEE, At(15, 15)); // flipped transparent corner
    EXPECT_EQ(TilePixel(5, 0, 1), At(14, 15));
    EXPECT_EQ(TilePixel(5, 15, 15), At(0, 0));
    EXPECT_EQ(0xEE, At(16, 0)); // high plane in a low slot
}

TEST_F(RenderTest, WaterLineSplitsAtTheCamera)
{
    MakeLayer(0, 1, 1, LAYER_HSCROLL);
    activeTileLayers[0] = 0;
    DrawStageGFX();
    EXPECT_EQ(SCREEN_YSIZE, waterDrawPos);
    waterLevel = 100;
    yScrollOffset = 40;
    DrawStageGFX();
    EXPECT_EQ(60, waterDrawPos);
    yScrollOffset = 400;
    DrawStageGFX();
    EXPECT_EQ(0, waterDrawPos);
}

// Layer slots and draw lists interleave: an object whose draw subroutine
// clears the screen shows, by what survives it, which layers came after its
// list.
TEST_F(RenderTest, DrawListsInterleaveWithLayerSlots)
{
    const std::string dir = kt::MakeTempDir();
    kt::WriteFile(dir + "/Clear.txt", std::string("sub ObjectDraw\n    ClearScreen(Object.PropertyValue)\nendsub\n"));
    ClearScriptData();
    ParseScriptFilePath((dir + "/Clear.txt").c_str(), 2);

    // One solid-colour tile per screen tile column 0-3: background layer 1
    // low (11) and high (44), foreground low (22) and high (33).
    const int colours[5] = {0, 22, 33, 11, 44};
    for (int t = 0; t < 5; ++t) memset(tilesetGFXData + t * 256, colours[t], 256);
    IndexTileSheet();
    for (int e = 0; e < 64; ++e) {
        SetEntry(1, e, 0, FLIP_NO, 0);
        SetEntry(2, e, 0, FLIP_NO, 0);
    }
    SetEntry(1, 1, 1, FLIP_NO, 0);
    SetEntry(1, 2, 2, FLIP_NO, 1);
    SetEntry(2, 0, 3, FLIP_NO, 0);
    SetEntry(2, 3, 4, FLIP_NO, 1);
    MakeLayer(0, 1, 1, LAYER_HSCROLL);
    MakeLayer(1, 1, 1, LAYER_HSCROLL);
    stageLayouts[1].tiles[0] = 2;
    tLayerMidPoint = 2;

    memset(objectEntityList, 0, sizeof(objectEntityList));
    objectEntityList[40].type = 2;
    objectEntityList[40].propertyValue = 200;

    struct Case {
        int slot3;
        int list;
        int seen[4]; // tile columns 0-3 after the frame
    } cases[] = {
        {9, 0, {11, 22, 33, 200}},   {9, 1, {200, 22, 33, 200}},   {9, 2, {200, 200, 33, 200}},
        {9, 3, {200, 200, 200, 200}}, {9, 6, {200, 200, 200, 200}}, {1, 4, {200, 200, 200, 44}},
        {1, 5, {200, 200, 200, 200}},
    };
    for (const Case &c : cases) {
        activeTileLayers[0] = 1;
        activeTileLayers[1] = 0;
        activeTileLayers[2] = 0;
        activeTileLayers[3] = (byte)c.slot3;
        memset(drawListEntries, 0, sizeof(drawListEntries));
        drawListEntries[c.list].entityRefs[0] = 40;
        drawListEntries[c.list].listSize = 1;
        Clear(0xEE);
        lastXSize = -1;
        DrawStageGFX();
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(c.seen[col], At(col * 16 + 8, 8)) << "list " << c.list << " slot3 " << c.slot3 << " col " << col;
    }
}

// A whole stage frame: two background layers (one with per-line parallax, one
// auto-scrolling), the foreground on both planes, flipped tiles, over a few
// frames of camera movement, against a committed frame.
TEST_F(RenderTest, ReferenceFrame)
{
    // A fixed pseudo-random sequence of our own, so the frame is the same
    // with every C library and compiler.
    uint32_t seed = 7;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    for (int t = 128; t < 256; ++t)
        for (int i = 0; i < 256; ++i) tilesetGFXData[t * 256 + i] = (byte)(next(4) ? next(255) + 1 : 0);
    IndexTileSheet();
    for (int chunk = 3; chunk < 12; ++chunk)
        for (int e = 0; e < 64; ++e) {
            int tile = 128 + next(128);
            int dir = next(4);
            SetEntry(chunk, e, tile, dir, next(2));
        }
    stageLayouts[0].width = 8;
    stageLayouts[0].height = 4;
    stageLayouts[0].type = LAYER_HSCROLL;
    for (int i = 0; i < 32; ++i) stageLayouts[0].tiles[(i % 8) + (i / 8) * 256] = (ushort)(3 + next(9));
    MakeLayer(1, 3, 2, LAYER_HSCROLL);
    for (int y = 0; y < 256; ++y) stageLayouts[1].lineScroll[y] = (byte)(y / 32);
    hParallax.entryCount = 8;
    for (int i = 0; i < 8; ++i) {
        hParallax.parallaxFactor[i] = 16 + i * 12;
        hParallax.scrollSpeed[i] = i * 0x3000;
    }
    stageLayouts[1].parallaxFactor = 16;
    MakeLayer(2, 2, 1, LAYER_HSCROLL);
    for (int i = 0; i < 2; ++i) stageLayouts[2].tiles[i] = 2;
    stageLayouts[2].scrollSpeed = 0x18000;
    stageLayouts[2].parallaxFactor = 8;
    activeTileLayers[0] = 1;
    activeTileLayers[1] = 2;
    activeTileLayers[2] = 0;
    activeTileLayers[3] = 0;
    tLayerMidPoint = 3;

    for (int frame = 0; frame < 4; ++frame) {
        lastXSize = lastYSize = -1;
        xScrollOffset = 37 + frame * 45;
        yScrollOffset = 11 + frame * 7;
        Clear(0);
        DrawStageGFX();
    }

    std::string pgm = "P5\n400 240\n255\n";
    pgm.append((const char *)Engine.pixelBuffer, (size_t)SCREEN_XSIZE * SCREEN_YSIZE);
    const std::string path = std::string(KESTAL_SOURCE_DIR) + "/tests/data/stage_reference_frame.pgm";
    if (kt::UpdatingGoldens()) {
        kt::RewriteGolden(path, pgm);
        return;
    }
    std::string want = kt::ReadText(path);
    ASSERT_EQ(want.size(), pgm.size()) << path;
    size_t diff = 0;
    for (size_t i = 0; i < want.size(); ++i) diff += want[i] != pgm[i];
    EXPECT_EQ(0u, diff) << "pixels differ from " << path;
}

// A deformed parallax entry shifts each of its rows by the next value of the
// deformation table, so rows that name the same entry no longer share a
// position; rows of an entry that is not deformed still do.
TEST_F(RenderTest, DeformedRowsShiftByTheirOwnTableEntries)
{
    MakeLayer(0, 4, 2, LAYER_HSCROLL);
    activeTileLayers[0] = 0;
    for (int y = 0; y < 256; ++y) stageLayouts[0].lineScroll[y] = (byte)(y < 100 ? 0 : 1);
    hParallax.deform[0] = 1;
    for (int i = 0; i < DEFORM_STORE; ++i) bgDeformationData0[i] = i % 7 - 3;
    xScrollOffset = 40;
    yScrollOffset = 3;
    for (int words : { 0, 1 }) {
        Clear(0xEE);
        lastXSize = -1;
        drawWordsOnly = words != 0;
        DrawStageGFX();
        drawWordsOnly = false;
        for (int y = 0; y < SCREEN_YSIZE; ++y) {
            const int ly = y + 3;
            // The above-water cursor starts at yScrollOffset & 255 and moves a row at a time.
            const int shift = ly < 100 ? bgDeformationData0[3 + y] : 0;
            for (int x : { 0, 5, 200, 399 }) {
                const int lx = ((40 + shift + x) % 512 + 512) % 512;
                ASSERT_EQ(WorldPixel(lx, ly % 256), At(x, y)) << "words " << words << " pixel " << x << "," << y;
            }
        }
    }
    memset(bgDeformationData0, 0, sizeof(bgDeformationData0));
}

// A sheet whose pixel rows are of every kind the renderer tells apart (all
// colour 0, none, some), drawn through flips, both planes, every offset inside
// a tile and frames whose width is not a whole number of tiles: each pixel
// against a walk of the layer one pixel at a time, on both drawing paths.
TEST_F(RenderTest, EveryRowKindOffsetAndFlipMatchesAPixelWalk)
{
    uint32_t seed = 3;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    for (int t = 0; t < 64; ++t)
        for (int r = 0; r < 16; ++r) {
            const int kind = next(3); // 0 empty, 1 solid, 2 mixed
            for (int c = 0; c < 16; ++c)
                tilesetGFXData[t * 256 + r * 16 + c] = (byte)(kind == 0 ? 0 : kind == 1 || next(2) ? 1 + next(250) : 0);
        }
    // A few whole tiles of one kind, which are passed over or copied whole.
    memset(tilesetGFXData + 60 * 256, 0, 2 * 256);
    memset(tilesetGFXData + 62 * 256, 77, 2 * 256);
    IndexTileSheet();
    for (int chunk = 1; chunk <= 2; ++chunk)
        for (int e = 0; e < 64; ++e) SetEntry(chunk, e, next(64), next(4), next(2));
    MakeLayer(0, 3, 2, LAYER_HSCROLL);
    activeTileLayers[0] = 0;
    std::vector<byte> before((size_t)SCREEN_XSIZE_MAX * SCREEN_YSIZE);
    for (size_t i = 0; i < before.size(); ++i) before[i] = (byte)(i * 7 % 251);

    const int w = 3 * 128, h = 2 * 128;
    for (int words : { 0, 1 })
        for (int width : { 400, 392, 321 })
            for (int slotPlane : { 0, 1 })
                for (int x0 : { 0, 1, 5, 11, 15, 16, 127, 300 })
                    for (int y0 : { 0, 3, 15, 130, 250 }) {
                        SetScreenSize(width, SCREEN_YSIZE);
                        tLayerMidPoint = (byte)(slotPlane ? 0 : 3);
                        xScrollOffset = x0;
                        yScrollOffset = y0;
                        lastXSize = -1;
                        memcpy(Engine.pixelBuffer, before.data(), before.size());
                        drawWordsOnly = words != 0;
                        DrawStageGFX();
                        drawWordsOnly = false;
                        for (int y = 0; y < SCREEN_YSIZE; ++y)
                            for (int x = 0; x < width; ++x) {
                                const int lx = (x0 + x) % w, ly = (y0 + y) % h;
                                const int c = stageLayouts[0].tiles[(ly >> 7) * 256 + (lx >> 7)] * 64 +
                                              ((ly >> 4) & 7) * 8 + ((lx >> 4) & 7);
                                const int dir = tiles128x128.direction[c];
                                const int r = dir & FLIP_Y ? 15 - (ly & 15) : ly & 15;
                                const int col = dir & FLIP_X ? 15 - (lx & 15) : lx & 15;
                                const byte old = before[(size_t)y * width + x];
                                const byte p = tilesetGFXData[tiles128x128.gfxDataPos[c] + r * 16 + col];
                                const byte want = tiles128x128.visualPlane[c] == slotPlane && p ? p : old;
                                ASSERT_EQ(want, At(x, y)) << "words " << words << " width " << width << " plane "
                                                          << slotPlane << " at " << x0 << "," << y0 << " pixel " << x
                                                          << "," << y;
                            }
                        // Nothing past the frame's last pixel.
                        for (size_t i = (size_t)width * SCREEN_YSIZE; i < before.size(); ++i)
                            ASSERT_EQ(before[i], Engine.pixelBuffer[i]) << "width " << width << " byte " << i;
                    }
    SetScreenSize(400, SCREEN_YSIZE);
}

// Backgrounds scrolled line by line break the rows into bands of any height
// that start anywhere in a tile: the portable path draws them to the same
// pixels as the vector path, over several frames of camera and auto-scroll.
TEST_F(RenderTest, WordAndVectorPathsDrawLineScrolledLayersAlike)
{
    uint32_t seed = 5;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return (int)((seed >> 8) % (uint32_t)range);
    };
    for (int t = 0; t < 256; ++t)
        for (int r = 0; r < 16; ++r) {
            const int kind = next(4);
            for (int c = 0; c < 16; ++c)
                tilesetGFXData[t * 256 + r * 16 + c] = (byte)(kind == 0 ? 0 : kind == 1 || next(3) ? 1 + next(250) : 0);
        }
    IndexTileSheet();
    for (int chunk = 1; chunk <= 8; ++chunk)
        for (int e = 0; e < 64; ++e) SetEntry(chunk, e, next(256), next(4), next(2));
    for (int li = 0; li < 3; ++li) {
        TileLayer &l = stageLayouts[li];
        l.width = (byte)(2 + li);
        l.height = (byte)(1 + li % 2);
        l.type = LAYER_HSCROLL;
        for (int i = 0; i < 512; ++i) l.tiles[(i % 8) + (i / 8) * 256] = (ushort)(1 + next(8));
    }
    // Runs of 1 to 20 lines per parallax entry.
    for (int li = 1; li < 3; ++li)
        for (int y = 0; y < 256;) {
            const int entry = next(8), run = 1 + next(20);
            for (int k = 0; k < run && y < 256; ++k) stageLayouts[li].lineScroll[y++] = (byte)entry;
        }
    hParallax.entryCount = 8;
    for (int i = 0; i < 8; ++i) {
        hParallax.parallaxFactor[i] = 8 + i * 19;
        hParallax.scrollSpeed[i] = i * 0x2800;
        hParallax.deform[i] = 0;
    }
    stageLayouts[1].parallaxFactor = 24;
    stageLayouts[2].parallaxFactor = 40;
    stageLayouts[2].scrollSpeed = 0x14000;
    activeTileLayers[0] = 1;
    activeTileLayers[1] = 2;
    activeTileLayers[2] = 0;
    activeTileLayers[3] = 0;
    tLayerMidPoint = 3;

    std::vector<byte> frames[2];
    for (int words : { 0, 1 }) {
        stageLayouts[1].scrollPos = stageLayouts[2].scrollPos = 0;
        memset(hParallax.scrollPos, 0, sizeof(hParallax.scrollPos));
        drawWordsOnly = words != 0;
        for (int frame = 0; frame < 12; ++frame) {
            lastXSize = lastYSize = -1;
            xScrollOffset = 3 + frame * 37;
            yScrollOffset = frame * 13;
            Clear((byte)(frame + 1));
            DrawStageGFX();
            frames[words].insert(frames[words].end(), Engine.pixelBuffer,
                                 Engine.pixelBuffer + SCREEN_XSIZE * SCREEN_YSIZE);
        }
        drawWordsOnly = false;
    }
    ASSERT_EQ(frames[0].size(), frames[1].size());
    size_t first = 0;
    while (first < frames[0].size() && frames[0][first] == frames[1][first]) ++first;
    EXPECT_EQ(frames[0].size(), first) << "first difference at frame " << first / (SCREEN_XSIZE * SCREEN_YSIZE)
                                       << ", pixel " << first % (SCREEN_XSIZE * SCREEN_YSIZE);
}

} // namespace
