/*
 * These tests check the stage loaders against files they build themselves, with expected values
 * worked out by hand, by a brute-force second method or from giflib's decoded pixels. A test
 * writes binary files into the stage folder of a fresh temporary directory, runs one loader, then
 * reads the global tables that loader fills: chunks, collision masks, layers, entities, palette
 * and tile pixels. Those globals outlive a test, so the fixture clears many of them before each
 * one, and tests plant stale values or guard bytes where they must prove that something was
 * overwritten or left alone. LoadStageFiles, which runs the loaders together, also depends on the
 * remembered stage folder: the same folder again means a partial reload.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "script/Script.hpp"
#include "stage/StageFiles.hpp"
#include "support/StageFiles.hpp"
#include "support/TestSupport.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

// Gives each test its own directory and a stage list whose two entries share the folder "Test" but
// have different ids, which is what the reload test needs to change acts without changing folder.
class StageLoadTest : public ::testing::Test
{
protected:
    std::string dir;
    // The working directory before the test; TearDown returns to it, so relative paths in later
    // tests do not resolve inside this test's directory.
    char oldCwd[4096] = {};

    void SetUp() override
    {
        dir = kt::MakeTempDir();
        // Must run before chdir below, or the directory saved for TearDown would already be the
        // temporary one.
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        ASSERT_EQ(0, chdir(dir.c_str()));
        UseLooseFiles();
        snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
        engineDebugMode = true;
        memset(stageList, 0, sizeof(stageList));
        // The id selects the act file: entry 0 reads Act1.bin and entry 1 reads Act2.bin, both
        // from the folder "Test".
        SetEntry(0, "Stage One", "Test", "1");
        SetEntry(1, "Stage Two", "Test", "2");
        StrCopy(stageListNames[0], "Presentation");
        activeStageList = 0;
        stageListPosition = 0;
        // Without this, a folder remembered from an earlier test would match "Test" and
        // LoadStageFiles would take its short reload path, skipping the tiles, palette and
        // scripts.
        ResetCurrentStageFolder();
        // The tables cleared from here on are process-wide. The entity list, the parallax tables
        // and the palette are not among them, so a test that checks those has to set or clear them
        // itself first.
        memset(playerList, 0, sizeof(playerList));
        memset(playerScriptList, 0, sizeof(playerScriptList));
        memset(&tiles128x128, 0, sizeof(tiles128x128));
        memset(tilesetGFXData, 0, sizeof(tilesetGFXData));
        memset(stageLayouts, 0, sizeof(stageLayouts));
        memset(collisionMasks, 0, sizeof(collisionMasks));
    }

    void TearDown() override
    {
        // Switched on in SetUp; reset here so the flag does not carry over into tests outside this
        // fixture.
        engineDebugMode = false;
        ASSERT_EQ(0, chdir(oldCwd));
    }

    // Writes only to list 0, the one SetUp makes active.
    void SetEntry(int pos, const char *name, const char *folder, const char *id)
    {
        StrCopy(stageList[0][pos].name, name);
        StrCopy(stageList[0][pos].folder, folder);
        StrCopy(stageList[0][pos].id, id);
    }

    // The folder is fixed to the one both stage entries name. Writing a name again replaces what
    // the next load sees, which tests use to run several cases in a row.
    void Write(const std::string &name, const kt::Bytes &data) { kt::WriteStageFile(dir, "Test", name, data); }

    // Runs fn and returns what it logged.
    template <typename Fn>
    std::string Logged(Fn fn)
    {
        // Works because the log is printed to stdout. Google Test allows one stdout capture at a
        // time, so fn must not call Logged itself.
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
};

// Uses the first and the very last entry of the table, so a wrong stride or a wrong field width
// shows up at one end or the other.
TEST_F(StageLoadTest, ChunkEntriesSplitIntoFields)
{
    kt::ChunkTile a;
    a.chunk = 0;
    // The largest value a ten-bit tile number can hold, so a mask that is too narrow loses bits
    // and one that is too wide picks up the neighbouring direction bits.
    a.tile = 0x3FF;
    a.direction = FLIP_XY;
    a.plane = 1;
    a.solidA = SOLID_TOP;
    a.solidB = SOLID_NONE;
    kt::ChunkTile b;
    b.chunk = 511;
    b.row = 7;
    b.col = 7;
    b.tile = 0x105;
    b.direction = FLIP_X;
    kt::Bytes bytes = kt::BuildChunks({a, b});
    bytes[0] |= 0xC0; // the top two bits carry nothing
    Write("128x128Tiles.bin", bytes);

    LoadStageChunks();

    EXPECT_EQ(0x3FF, tiles128x128.tileIndex[0]);
    // A tile is 16 by 16 pixels of one byte each, so its pixels start at tile number times 256:
    // 0x3FF gives 261888.
    EXPECT_EQ(0x3FF * 256, tiles128x128.gfxDataPos[0]);
    EXPECT_EQ(FLIP_XY, tiles128x128.direction[0]);
    EXPECT_EQ(1, tiles128x128.visualPlane[0]);
    EXPECT_EQ(SOLID_TOP, tiles128x128.collisionFlags[0][0]);
    EXPECT_EQ(SOLID_NONE, tiles128x128.collisionFlags[1][0]);
    // Entries run chunk by chunk, 64 to a chunk, and row by row inside it: chunk 511, row 7,
    // column 7 is 511 * 64 + 7 * 8 + 7 = 32767.
    const int last = 511 * 64 + 63;
    EXPECT_EQ(0x105, tiles128x128.tileIndex[last]);
    EXPECT_EQ(0x105 * 256, tiles128x128.gfxDataPos[last]);
    EXPECT_EQ(FLIP_X, tiles128x128.direction[last]);
    EXPECT_EQ(0, tiles128x128.visualPlane[last]);
}

// A chunk file cut short, at a length that is no whole number of the
// loader's blocks of entries nor of entries: what it holds is read as it
// stands, and every entry after its end is empty (tile 0, no flags).
TEST_F(StageLoadTest, AShortChunkFileKeepsWhatItHoldsAndLeavesTheRestEmpty)
{
    std::vector<kt::ChunkTile> tiles;
    kt::FillChunk(tiles, 0, 0x101, 1, FLIP_Y, SOLID_LRB);
    kt::FillChunk(tiles, 1, 0x201, 0, FLIP_X, SOLID_TOP);
    kt::Bytes bytes = kt::BuildChunks(tiles);
    const int held = 100; // one chunk and 36 entries of the next
    // An entry takes three bytes, so this leaves 302 bytes: 100 whole entries and two bytes of
    // entry 100.
    bytes.resize(held * 3 + 2);
    Write("128x128Tiles.bin", bytes);
    // SetUp left the table at zero, which would hide a loader that simply stops at the end of the
    // file. Stale tile numbers prove that the entries past the end are really written as empty.
    for (int e = 0; e < CHUNKTILE_COUNT; ++e) tiles128x128.tileIndex[e] = 0x3FF;

    LoadStageChunks();

    for (int e = 0; e < held; ++e) {
        SCOPED_TRACE(e);
        const bool first = e < 64;
        EXPECT_EQ(tiles128x128.tileIndex[e], (first ? 0x101 : 0x201) + e % 64);
        EXPECT_EQ(tiles128x128.direction[e], first ? FLIP_Y : FLIP_X);
        EXPECT_EQ(tiles128x128.visualPlane[e], first ? 1 : 0);
        EXPECT_EQ(tiles128x128.collisionFlags[0][e], first ? SOLID_LRB : SOLID_TOP);
    }
    // The cut entry keeps its first two bytes (plane, direction, tile); its
    // missing flags byte reads as zero.
    EXPECT_EQ(tiles128x128.tileIndex[held], 0x201 + held % 64);
    // Entry 100 is number 36 of chunk 1, so its tile is 0x201 + 36 = 0x225. The solidity for both
    // planes sits in the third byte, the one that was cut off.
    EXPECT_EQ(tiles128x128.collisionFlags[0][held], 0);
    for (int e = held + 1; e < CHUNKTILE_COUNT; ++e) {
        ASSERT_EQ(tiles128x128.tileIndex[e], 0) << e;
        ASSERT_EQ(tiles128x128.direction[e], 0) << e;
        ASSERT_EQ(tiles128x128.collisionFlags[0][e], 0) << e;
        ASSERT_EQ(tiles128x128.collisionFlags[1][e], 0) << e;
    }
}

TEST_F(StageLoadTest, CollisionMasksDeriveWallsAndRoofs)
{
    // Records go tile by tile with both planes together, so tile t on plane p is record t * 2 + p.
    std::vector<kt::CollisionRecord> recs(4);
    // Tile 0 plane 0: nothing solid.
    // Tile 0 plane 1: a floor with height 15 in column 3 only.
    recs[1].heights[3] = 15;
    // Bit x of this mask says that column x is solid; a height counts only where its bit is set.
    recs[1].solid = 1 << 3;
    recs[1].flags = 5;
    recs[1].angles[0] = 0x10;
    recs[1].angles[3] = 0x80;
    // Tile 1 plane 0: a slope floor over columns 0-7, columns 8-15 empty.
    for (int x = 0; x < 8; ++x) recs[2].heights[x] = (uint8_t)(15 - x);
    recs[2].solid = 0x00FF;
    // Tile 1 plane 1: a ceiling reaching down to row 4 in columns 8-15.
    recs[3].ceiling = true;
    for (int x = 8; x < 16; ++x) recs[3].heights[x] = 4;
    recs[3].solid = 0xFF00;
    Write("CollisionMasks.bin", kt::BuildCollisionMasks(recs));

    LoadStageCollisions();

    // In an empty tile each mask holds a value outside the 0 to 15 range: 64 for floors and left
    // walls, -64 for roofs and right walls. A search for the nearest edge can then never take it
    // for a real one.
    const CollisionMasks &p0 = collisionMasks[0], &p1 = collisionMasks[1];
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(64, p0.floorMasks[i]);
        EXPECT_EQ(-64, p0.roofMasks[i]);
        EXPECT_EQ(64, p0.lWallMasks[i]);
        EXPECT_EQ(-64, p0.rWallMasks[i]);
    }
    // A floor column is solid from its height down to row 15, so its roof is always 15. With
    // height 15 the floor and roof meet in a single cell, and only row 15 gets walls, both at
    // column 3.
    EXPECT_EQ(15, p1.floorMasks[3]);
    EXPECT_EQ(15, p1.roofMasks[3]);
    EXPECT_EQ(3, p1.lWallMasks[15]);
    EXPECT_EQ(3, p1.rWallMasks[15]);
    EXPECT_EQ(64, p1.lWallMasks[14]);
    EXPECT_EQ(64, p1.floorMasks[4]);
    EXPECT_EQ(5, p1.flags[0]);
    // The four angles are packed lowest byte first: 0x10 goes to bits 0-7 and 0x80 to bits 24-31.
    // The top bit makes the stored int negative, hence the cast.
    EXPECT_EQ((int)0x80000010, p1.angles[0]);

    // Every mask table holds 16 entries per tile, so tile 1 starts at 16.
    const int t1 = 16;
    // Heights are 15 - x, so the floor climbs from row 15 in column 0 to row 8 in column 7. Row 8
    // is therefore solid in column 7 alone, while row 15 is solid in columns 0 to 7.
    EXPECT_EQ(15, p0.floorMasks[t1 + 0]);
    EXPECT_EQ(8, p0.floorMasks[t1 + 7]);
    EXPECT_EQ(64, p0.floorMasks[t1 + 8]);
    EXPECT_EQ(15, p0.roofMasks[t1 + 7]);
    EXPECT_EQ(-64, p0.roofMasks[t1 + 8]);
    EXPECT_EQ(7, p0.lWallMasks[t1 + 8]);  // first column reaching row 8
    EXPECT_EQ(7, p0.rWallMasks[t1 + 8]);
    EXPECT_EQ(0, p0.lWallMasks[t1 + 15]);
    EXPECT_EQ(7, p0.rWallMasks[t1 + 15]);
    EXPECT_EQ(64, p0.lWallMasks[t1 + 7]); // no column reaches up to row 7

    // A ceiling is the mirror case: solid from row 0 down to its height, inclusive. Height 4 gives
    // floor 0 and roof 4, so row 4 still has walls at columns 8 and 15 and row 5 has none.
    EXPECT_EQ(4, p1.roofMasks[t1 + 8]);
    EXPECT_EQ(0, p1.floorMasks[t1 + 8]);
    EXPECT_EQ(64, p1.floorMasks[t1 + 0]);
    EXPECT_EQ(-64, p1.roofMasks[t1 + 0]);
    EXPECT_EQ(8, p1.lWallMasks[t1 + 4]);
    EXPECT_EQ(15, p1.rWallMasks[t1 + 4]);
    EXPECT_EQ(64, p1.lWallMasks[t1 + 5]);
    EXPECT_EQ(-64, p1.rWallMasks[t1 + 5]);
}

// Every tile of a seeded random set of floors and ceilings: each row's walls
// are the first and last column that is solid in that row, found here by
// looking at every cell of the tile.
TEST_F(StageLoadTest, WallMasksAreTheOuterSolidColumnsOfEachRow)
{
    std::vector<kt::CollisionRecord> recs(TILE_COUNT * 2);
    // The fixed seed makes every run test the same tiles, so a failure can be repeated. The high
    // half is returned because the low bits of this kind of generator repeat after very few steps.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (kt::CollisionRecord &r : recs) {
        r.ceiling = next() & 1;
        // Some tiles empty, some full, most in between.
        const uint32_t kind = next() % 8;
        // One kind in eight has no solid column and one has all sixteen; purely random masks would
        // almost never produce either extreme.
        r.solid = kind == 0 ? 0 : kind == 1 ? 0xFFFF : (uint16_t)next();
        for (uint8_t &h : r.heights) h = (uint8_t)(next() & 15);
    }
    Write("CollisionMasks.bin", kt::BuildCollisionMasks(recs));

    LoadStageCollisions();

    for (int t = 0; t < TILE_COUNT; ++t) {
        for (int p = 0; p < 2; ++p) {
            const kt::CollisionRecord &r = recs[t * 2 + p];
            const CollisionMasks &m = collisionMasks[p];
            for (int y = 0; y < 16; ++y) {
                // Starting from the empty-row values means a row with no solid cell needs no
                // special case.
                int left = 64, right = -64;
                for (int x = 0; x < 16; ++x) {
                    const bool column = (r.solid >> x) & 1;
                    // The height row itself is solid in both shapes: a floor fills from it
                    // downwards and a ceiling fills from the top as far as it.
                    const bool cell = column && (r.ceiling ? y <= r.heights[x] : y >= r.heights[x]);
                    // The columns are scanned left to right, so the first solid one fixes the left
                    // wall and each later one moves the right wall along.
                    if (cell && left == 64)
                        left = x;
                    if (cell)
                        right = x;
                }
                ASSERT_EQ(m.lWallMasks[t * 16 + y], left) << "tile " << t << " plane " << p << " row " << y;
                ASSERT_EQ(m.rWallMasks[t * 16 + y], right) << "tile " << t << " plane " << p << " row " << y;
            }
        }
    }
}

TEST_F(StageLoadTest, BackgroundRunsAndLayers)
{
    kt::BackgroundLayerSpec a;
    a.width = 2;
    a.height = 1;
    a.type = LAYER_HSCROLL;
    a.parallaxFactor = 32;
    a.scrollSpeed = 3;
    // literal 1, run "5 x1" (nothing), run "6 x3" (two), literal 2, end.
    a.lineScroll = {1, 0xFF, 5, 1, 0xFF, 6, 3, 2, 0xFF, 0xFF};
    a.tiles = {7, 200};
    kt::BackgroundLayerSpec b;
    b.type = LAYER_VSCROLL;
    // 300 equal lines are more than one run can hold, as its count is a single byte, so this also
    // covers a value spread over several runs.
    b.lineScroll = kt::EncodeLineScroll(std::vector<uint8_t>(300, 4));
    b.tiles = {9};
    stageLayouts[1].lineScroll[10] = 99; // stale data is cleared
    // The file names only two background layers, so the type of layer 3 has to be reset although
    // nothing is read for it.
    stageLayouts[3].type = LAYER_HSCROLL;
    hParallax.scrollPos[0] = 77;
    Write("Backgrounds.bin", kt::BuildBackgrounds({{64, 2, 1}, {128, 0, 0}}, {{10, 1, 0}}, {a, b}));

    LoadStageBackground();

    EXPECT_EQ(2, hParallax.entryCount);
    EXPECT_EQ(64, hParallax.parallaxFactor[0]);
    // Scroll speeds are stored scaled up by 1024, for the parallax entries here and for whole
    // layers below.
    EXPECT_EQ(2 * 1024, hParallax.scrollSpeed[0]);
    EXPECT_EQ(1, hParallax.deform[0]);
    EXPECT_EQ(0, hParallax.scrollPos[0]);
    EXPECT_EQ(1, vParallax.entryCount);
    EXPECT_EQ(10, vParallax.parallaxFactor[0]);

    // Layer 0 belongs to the act's own layout, so the first background layer in the file lands in
    // slot 1.
    const TileLayer &l1 = stageLayouts[1];
    EXPECT_EQ(LAYER_HSCROLL, l1.type);
    EXPECT_EQ(2, l1.width);
    EXPECT_EQ(32, l1.parallaxFactor);
    EXPECT_EQ(3 * 1024, l1.scrollSpeed);
    // A run of FF, value, count writes count - 1 copies. The coded bytes therefore give 1, nothing
    // for the 5, two 6s and a 2, and the rest of the table stays zero.
    const uint8_t expect[] = {1, 6, 6, 2, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(expect[i], l1.lineScroll[i]) << i;
    EXPECT_EQ(0, l1.lineScroll[10]);
    EXPECT_EQ(7, l1.tiles[0]);
    EXPECT_EQ(200, l1.tiles[1]);

    const TileLayer &l2 = stageLayouts[2];
    EXPECT_EQ(LAYER_VSCROLL, l2.type);
    EXPECT_EQ(4, l2.lineScroll[299]);
    EXPECT_EQ(0, l2.lineScroll[300]);
    EXPECT_EQ(9, l2.tiles[0]);
    EXPECT_EQ(LAYER_NOSCROLL, stageLayouts[3].type);
}

TEST_F(StageLoadTest, BackgroundLimitsAreKept)
{
    // Nine layers named, line scroll longer than the table: eight layers are
    // read, the excess entries are dropped and the tile data still lines up.
    std::vector<kt::BackgroundLayerSpec> layers(9);
    layers[0].width = 1;
    layers[0].height = 1;
    layers[0].lineScroll = {0xFF, 3, 200};
    // Each of these runs stands for 254 lines, so with the 199 from the first run the layer asks
    // for 50999 lines.
    for (int i = 0; i < 200; ++i) layers[0].lineScroll.insert(layers[0].lineScroll.end(), {0xFF, 3, 255});
    layers[0].lineScroll.insert(layers[0].lineScroll.end(), {0xFF, 0xFF});
    layers[0].tiles = {42};
    // Each layer's tile is its own number, so the check on slot 8 below expects the eighth layer's
    // 7. The ninth layer, with tile 8, has no slot.
    for (int i = 1; i < 9; ++i) layers[i].tiles = {(uint8_t)i};
    Write("Backgrounds.bin", kt::BuildBackgrounds({}, {}, layers));

    std::string log = Logged([] { LoadStageBackground(); });

    EXPECT_EQ(3, stageLayouts[1].lineScroll[LAYER_LINESCROLL_SIZE - 1]);
    // Tiles follow the line scroll in the file, so this holds only if the loader reads on through
    // the excess runs to the end marker instead of stopping when the table is full.
    EXPECT_EQ(42, stageLayouts[1].tiles[0]);
    EXPECT_EQ(7, stageLayouts[8].tiles[0]);
    EXPECT_NE(std::string::npos, log.find("Line scroll")) << log;
    EXPECT_NE(std::string::npos, log.find("only 8")) << log;
}

// The second word starts just after the last '-': "A-B-C" has dashes at 1 and 3, which gives 4.
// With no dash the index is the length of the title, so it points at the terminator and the second
// word is empty.
TEST_F(StageLoadTest, ActTitleWordIndex)
{
    struct Case {
        const char *title;
        int word2;
    } cases[] = {{"GREEN-HILL", 6}, {"NODASHHERE", 10}, {"A-B-C", 4}, {"", 0}, {"END-", 4}};
    for (const Case &c : cases) {
        kt::ActSpec act;
        act.title = c.title;
        Write("Act1.bin", kt::BuildAct(act));
        LoadActLayout();
        EXPECT_STREQ(c.title, titleCardText);
        EXPECT_EQ(c.word2, titleCardWord2) << c.title;
    }
}

TEST_F(StageLoadTest, ActLayoutObjectsAndBounds)
{
    kt::ActSpec act;
    act.activeLayers[0] = 1;
    act.activeLayers[1] = 0;
    act.activeLayers[2] = 0;
    act.activeLayers[3] = 9;
    act.midPoint = 2;
    act.width = 3;
    act.height = 2;
    // Two rows of three. The last value is far above 511, the highest chunk number, and has to be
    // replaced by 0.
    act.tiles = {1, 2, 0x1FF, 4, 5, 0x1234};
    act.typeNames = {"Blank Object", "Player", "Ring"};
    act.objects = {{2, 7, 100, 200}, {1, 1, 50, 60}, {3, 0, 40000, 10}};
    playerList[0].type = 0;
    playerList[0].XPos = 0x123456;
    // Two stale values with opposite fates: the tile must be cleared by the load, while the line
    // scroll of layer 0 must survive it.
    stageLayouts[0].tiles[5] = 77;
    stageLayouts[0].lineScroll[0] = 9;
    memset(objectEntityList, 0, sizeof(objectEntityList));
    Write("Act1.bin", kt::BuildAct(act));

    std::string log = Logged([] { LoadActLayout(); });

    EXPECT_EQ(1, actID);
    EXPECT_EQ(1, activeTileLayers[0]);
    EXPECT_EQ(9, activeTileLayers[3]);
    EXPECT_EQ(2, tLayerMidPoint);
    const TileLayer &fg = stageLayouts[0];
    EXPECT_EQ(LAYER_HSCROLL, fg.type);
    EXPECT_EQ(3, fg.width);
    EXPECT_EQ(2, fg.height);
    EXPECT_EQ(0x1FF, fg.tiles[2]);
    // Rows in a layer are 256 entries apart whatever its width, so the second row starts at index
    // 256.
    EXPECT_EQ(4, fg.tiles[256]);
    EXPECT_EQ(0, fg.tiles[258]); // past the chunk table: cut
    EXPECT_EQ(0, fg.tiles[5]);
    EXPECT_EQ(9, fg.lineScroll[0]);
    EXPECT_NE(std::string::npos, log.find("chunk")) << log;

    EXPECT_EQ(0, xBoundary1);
    // A chunk is 128 pixels on a side: 3 chunks across make 384 and 2 down make 256.
    EXPECT_EQ(384, xBoundary2);
    EXPECT_EQ(384, newXBoundary2);
    EXPECT_EQ(256, yBoundary2);
    EXPECT_EQ(256, newYBoundary2);
    EXPECT_EQ(384, waterLevel);

    // Objects from the act file fill the entity list from slot 32 upwards, in file order.
    EXPECT_EQ(2, objectEntityList[32].type);
    EXPECT_EQ(7, objectEntityList[32].propertyValue);
    EXPECT_EQ(100 << 16, objectEntityList[32].XPos);
    EXPECT_EQ(200 << 16, objectEntityList[32].YPos);
    // Property 1 does not name player 0's character (0): an ordinary entity.
    EXPECT_EQ(1, objectEntityList[33].type);
    EXPECT_EQ(0x123456, playerList[0].XPos);
    EXPECT_EQ(0, objectEntityList[0].type);
    // Positions are 16.16 fixed point. 40000 does not fit the signed upper half, so the result
    // wraps to a negative number; the unsigned shift here keeps the expected value well defined.
    EXPECT_EQ((int)(40000u << 16), objectEntityList[34].XPos);
    EXPECT_LT(objectEntityList[34].XPos, 0);
}

TEST_F(StageLoadTest, PlayerPlacedByMatchingObject)
{
    kt::ActSpec act;
    act.objects = {{5, 0, 1, 1}, {1, 1, 300, 400}};
    // A type 1 object whose property equals this character number is the player's start. It moves
    // player 0 and sets up entity slot 0 instead of becoming an ordinary entity.
    playerList[0].type = 1;
    // The start speeds are copied from the script entry of the player's character, so they have to
    // be in place before the act is loaded.
    playerScriptList[1].startRunSpeed = 11;
    playerScriptList[1].startWalkSpeed = 12;
    playerScriptList[1].startJumpSpeed = 13;
    memset(objectEntityList, 0, sizeof(objectEntityList));
    Write("Act1.bin", kt::BuildAct(act));

    LoadActLayout();

    EXPECT_EQ(300 << 16, playerList[0].XPos);
    EXPECT_EQ(400 << 16, playerList[0].YPos);
    EXPECT_EQ(OBJ_TYPE_PLAYER, objectEntityList[0].type);
    EXPECT_EQ(1, objectEntityList[0].priority);
    EXPECT_EQ(4, objectEntityList[0].drawOrder);
    EXPECT_EQ(0, objectEntityList[33].type);
    EXPECT_EQ(5, objectEntityList[32].type);
    EXPECT_EQ(11, playerList[0].runningSpeed);
    EXPECT_EQ(12, playerList[0].walkingSpeed);
    EXPECT_EQ(13, playerList[0].jumpingSpeed);
}

TEST_F(StageLoadTest, ActWithMoreObjectsThanSlotsStops)
{
    kt::ActSpec act;
    act.objects.assign(1200, kt::ActObject{3, 1, 10, 10});
    Write("Act1.bin", kt::BuildAct(act));
    memset(objectEntityList, 0, sizeof(objectEntityList));

    std::string log = Logged([] { LoadActLayout(); });

    // The last slot being filled shows that the loader uses the whole list before it drops the
    // remaining objects.
    EXPECT_EQ(3, objectEntityList[ENTITY_COUNT - 1].type);
    EXPECT_NE(std::string::npos, log.find("1200 objects")) << log;
}

TEST_F(StageLoadTest, GfxTilesRunsAndTransparency)
{
    std::array<uint8_t, 128 * 3> pal{};
    // The file carries 128 colours for palette entries 128 to 255, so its first colour becomes
    // entry 128 and colour 127 becomes entry 255.
    pal[0] = 10;
    pal[1] = 20;
    pal[2] = 30;
    pal[127 * 3] = 250;
    std::vector<uint8_t> pixels(512, 9); // first pixel 9 is the key
    pixels[1] = 4;
    pixels[300] = 0;
    kt::Bytes file = kt::BuildTilesGfx(pal, pixels);
    // A hand-placed run after the coded pixels: 0xFF 5 3 writes three.
    file.insert(file.end() - 2, {0xFF, 5, 3});
    Write("16x16Tiles.gfx", file);
    // Guard byte: 512 coded pixels plus the run of three end at index 514, so this one must stay
    // untouched.
    tilesetGFXData[515] = 77;

    LoadStageGFXFile(0);

    EXPECT_EQ(0, tilesetGFXData[0]);
    EXPECT_EQ(4, tilesetGFXData[1]);
    EXPECT_EQ(0, tilesetGFXData[2]);
    EXPECT_EQ(0, tilesetGFXData[300]);
    // In tile pixels a run's count is the number of pixels written, so FF 5 3 gives three; in the
    // line scroll of the backgrounds the same bytes would give two.
    EXPECT_EQ(5, tilesetGFXData[512]);
    EXPECT_EQ(5, tilesetGFXData[514]);
    EXPECT_EQ(77, tilesetGFXData[515]);
    EXPECT_EQ(10, palette8[128].r);
    EXPECT_EQ(20, palette8[128].g);
    EXPECT_EQ(30, palette8[128].b);
    EXPECT_EQ(250, palette8[255].r);
}

TEST_F(StageLoadTest, GifTilesWithSmallTableKeepThePalette)
{
    std::vector<uint8_t> pixels(16 * 32);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (uint8_t)(i % 7 + 3);
    // Every pixel equal to the first becomes 0, so all the 6s in the picture are cleared, not just
    // this one.
    pixels[0] = 6; // the key
    std::vector<uint8_t> table(128 * 3, 0x11);
    // Size code 6 means 2 << 6 = 128 colours, which leaves nothing for entries 128 to 255; entry
    // 200 below must keep its colour.
    Write("16x16Tiles.gif", kt::BuildGif(16, 32, pixels, 6, table));
    SetPaletteEntry(200, 1, 2, 3);
    tilesetGFXData[16 * 32] = 99;

    LoadStageGIFFile(0);

    EXPECT_EQ(1, palette8[200].r);
    EXPECT_EQ(3, palette8[200].b);
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i] == 6 ? 0 : pixels[i], tilesetGFXData[i]) << i;
    EXPECT_EQ(99, tilesetGFXData[16 * 32]);
}

TEST_F(StageLoadTest, GifTilesWithFullTableSetTheUpperPalette)
{
    std::vector<uint8_t> table(256 * 3, 0);
    for (int i = 128; i < 256; ++i) table[i * 3] = (uint8_t)i;
    Write("16x16Tiles.gif", kt::BuildGif(16, 16, std::vector<uint8_t>(256, 1), 7, table));
    // The table holds black at index 5, so this colour surviving shows that the lower half of a
    // full table is ignored.
    SetPaletteEntry(5, 9, 9, 9);
    LoadStageGIFFile(0);
    EXPECT_EQ(128, palette8[128].r);
    EXPECT_EQ(255, palette8[255].r);
    EXPECT_EQ(9, palette8[5].r);
}

// Tile sheets as Pillow, ImageMagick and gifsicle write them (the image
// corpus, with giflib's indices): local tables of any size, no global table,
// extensions holding the byte ','. The pixels are giflib's, keyed by the
// first one; only a full global table brings palette entries 128-255.
TEST_F(StageLoadTest, GifTilesFromAnyEncoderDecodeToGiflibsIndices)
{
    const std::string corpus = std::string(KESTAL_SOURCE_DIR) + "/tests/data/images/";
    int checked = 0;
    for (const std::string &name : kt::ListDir(corpus)) {
        if (name.size() < 4 || name.substr(name.size() - 4) != ".gif")
            continue;
        SCOPED_TRACE(name);
        const kt::Bytes file = kt::ReadFile(corpus + name);
        std::vector<uint8_t> want = kt::ReadFile(corpus + name + ".idx");
        ASSERT_FALSE(want.empty());
        const uint8_t key = want[0];
        for (uint8_t &p : want) p = p == key ? 0 : p;
        // Reset for every picture, since a full table from the previous one would otherwise leave
        // its colours behind and spoil the check.
        for (int i = 128; i < 256; ++i) SetPaletteEntry((byte)i, 1, 2, 3);
        Write("16x16Tiles.gif", file);
        LoadStageGIFFile(0);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), tilesetGFXData));
        // Byte 10 of a GIF holds the flags: the top bit says a global table follows, and the low
        // three bits equal to 7 mean 256 colours.
        const bool fullGlobal = (file[10] & 0x80) && (file[10] & 7) == 7;
        for (int i = 128; i < 256; ++i) {
            // The global table starts at offset 13, after the 6-byte signature and the 7-byte
            // screen descriptor, so colour 128 is at 13 + 384 = 397.
            const uint8_t *rgb = &file[13 + i * 3];
            if (fullGlobal)
                ASSERT_TRUE(palette8[i].r == rgb[0] && palette8[i].g == rgb[1] && palette8[i].b == rgb[2]) << i;
            else
                ASSERT_TRUE(palette8[i].r == 1 && palette8[i].g == 2 && palette8[i].b == 3) << i;
        }
        ++checked;
    }
    // Keeps the test from passing on an empty or mostly missing corpus.
    EXPECT_GT(checked, 20);
}

TEST_F(StageLoadTest, GifTilesLargerThanTheStoreAreCut)
{
    // A fuzzer find: a logical screen of 44211 x 49594 overflowed the size
    // check. The picture is cut to the rows that fit the tile store.
    Write("16x16Tiles.gif", kt::ReadFile(std::string(KESTAL_SOURCE_DIR) + "/tests/data/fuzz/stage_gif_size_overflow.gif"));
    std::string log = Logged([] { LoadStageGIFFile(0); });
    EXPECT_NE(std::string::npos, log.find("cut to")) << log;

    // 1024 by 300 is 307200 pixels, while ten-bit tile numbers reach only 1024 * 256 = 262144.
    // Just three rows are really coded, so the stream also ends long before the picture does.
    Write("16x16Tiles.gif", kt::BuildGif(1024, 300, std::vector<uint8_t>(1024 * 3, 4), 7, {}));
    tilesetGFXData[0] = 9;
    LoadStageGIFFile(0);
    // Every coded pixel is 4, so 4 is the key and the planted 9 has to turn into 0.
    EXPECT_EQ(0, tilesetGFXData[0]);
}

// Loads Act 1, changes every file on disk, then loads Act 2 from the same folder. Chunks and act
// must show the new contents, while palette, tiles and scripts keep the old ones until the folder
// is forgotten.
TEST_F(StageLoadTest, SameFolderReloadsOnlyChunksAndAct)
{
    kt::StageConfigSpec config;
    config.palette[0] = 40; // entry 96 red
    config.scripts = {"Thing.txt"};
    Write("StageConfig.bin", kt::BuildStageConfig(config));
    const std::string script = dir + "/Data/Scripts/Thing.txt";
    kt::WriteFile(script, std::string("sub ObjectMain\nendsub\n"));
    std::array<uint8_t, 128 * 3> upper{};
    std::vector<uint8_t> pixels(256, 7);
    pixels[0] = 1; // the key
    Write("16x16Tiles.gfx", kt::BuildTilesGfx(upper, pixels));
    Write("128x128Tiles.bin", kt::BuildChunks({{0, 0, 0, 5}}));
    kt::ActSpec act;
    act.title = "FIRST";
    Write("Act1.bin", kt::BuildAct(act));
    act.title = "SECOND";
    act.width = 2;
    Write("Act2.bin", kt::BuildAct(act));
    tilesetGFXData[0] = 0;

    std::string log = Logged([] { LoadStageFiles(); });
    EXPECT_NE(std::string::npos, log.find("Loading Scene Presentation - Stage One")) << log;
    EXPECT_STREQ("Test", currentStageFolder);
    EXPECT_STREQ("FIRST", titleCardText);
    EXPECT_EQ(5, tiles128x128.tileIndex[0]);
    EXPECT_EQ(40, palette8[96].r);
    EXPECT_EQ(7, tilesetGFXData[100]);
    const int mainCode = objectScriptList[2].subMain.scriptCodePtr;
    // 0x3FFFF is what a script entry point holds when no code was compiled for it, as the last
    // check of this test shows.
    EXPECT_NE(0x3FFFF, mainCode);

    // The folder files change on disk; a reload must not see them.
    ASSERT_EQ(0, remove(script.c_str()));
    config.palette[0] = 80;
    Write("StageConfig.bin", kt::BuildStageConfig(config));
    std::fill(pixels.begin() + 1, pixels.end(), 8);
    Write("16x16Tiles.gfx", kt::BuildTilesGfx(upper, pixels));
    Write("128x128Tiles.bin", kt::BuildChunks({{0, 0, 0, 6}}));
    // Entry 1 has the same folder and id "2", so the act file changes but the remembered folder
    // still matches.
    stageListPosition = 1;
    log = Logged([] { LoadStageFiles(); });
    EXPECT_NE(std::string::npos, log.find("Reloading Scene Presentation - Stage Two")) << log;
    EXPECT_STREQ("SECOND", titleCardText);
    EXPECT_EQ(2, actID);
    EXPECT_EQ(256, xBoundary2);
    EXPECT_EQ(6, tiles128x128.tileIndex[0]);
    EXPECT_EQ(40, palette8[96].r);
    EXPECT_EQ(7, tilesetGFXData[100]);
    EXPECT_EQ(mainCode, objectScriptList[2].subMain.scriptCodePtr);

    // A new folder loads everything again.
    ResetCurrentStageFolder();
    // The folder has the same name as before; forgetting it is enough to force the full load,
    // which now finds the changed palette and pixels.
    log = Logged([] { LoadStageFiles(); });
    EXPECT_NE(std::string::npos, log.find("Loading Scene")) << log;
    EXPECT_EQ(80, palette8[96].r);
    EXPECT_EQ(8, tilesetGFXData[100]);
    EXPECT_EQ(0x3FFFF, objectScriptList[2].subMain.scriptCodePtr); // recompiled: the file is gone
}

TEST_F(StageLoadTest, LongPathsAreRefused)
{
    std::string folder(60, 'f');
    StrCopy(stageList[0][0].folder, folder.c_str());
    kt::WriteStageFile(dir, folder, "128x128Tiles.bin", kt::BuildChunks({{0, 0, 0, 5}}));
    FileInfo info;
    // The file was written under this very folder name, so a false result comes from the length of
    // the path and not from a missing file.
    std::string log = Logged([&] { EXPECT_FALSE(LoadStageFile("128x128Tiles.bin", 0, &info)); });
    EXPECT_NE(std::string::npos, log.find("too long")) << log;
    LoadStageChunks();
    EXPECT_EQ(0, tiles128x128.tileIndex[0]);
}

} // namespace
