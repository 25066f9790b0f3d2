// The builder's test game, built by kestal-tool build and read back by the
// engine's own loaders, then played headless.

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "3ds/Log.hpp"
#include "Build.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "gfx/SpriteSheets.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "stage/StageFiles.hpp"
#include "support/TestSupport.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

// Tests the game builder from both ends: a fixture builds the sample project into a fresh folder,
// makes that folder the working directory and lets the engine's loaders fill their global tables,
// which are then compared with literal values or with the source PNGs. Those tables belong to the
// test process, so a fixture test calls LoadEverything() before it reads them; the headless test
// instead runs the game binary as a separate process and judges its log and trace. The tests
// outside the fixture call the collision, image and build functions directly, without the engine.
const std::string kSource = std::string(KESTAL_SOURCE_DIR) + "/tests/data/buildgame";
// The system menu's font: only the menu of a game run from loose files reads
// it, and a boot from the data pack goes straight into the first stage.
const std::string kMenuFont = "Data/Game/SystemText.gif";

// gtest makes a new fixture object for each test, so every test gets its own build. The working
// directory and the engine's globals are shared by the whole process, though, so SetUp() has to
// clear what an earlier test left there.
class BuildGameTest : public ::testing::Test
{
protected:
    std::string out;
    char oldCwd[4096] = {};
    // Files the builder reports, with paths as the engine logs them, such as
    // Data/Game/GameConfig.bin; two tests use it to prove that what was built is also read.
    std::vector<tool::PackFile> built;

    void SetUp() override
    {
        out = kt::MakeTempDir();
        std::vector<std::string> errors;
        ASSERT_TRUE(tool::BuildGame(kSource, out, &errors)) << (errors.empty() ? "" : errors[0]);
        // BuildGame() gives back only success and errors, so the file list comes from a second
        // call on the same source.
        tool::BuildResult r = tool::BuildGameFiles(kSource);
        built = r.files;
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        // The loaders get relative names such as Data/Game/GameConfig.bin, so both the working
        // directory and basePath are pointed at the built folder.
        ASSERT_EQ(0, chdir(out.c_str()));
        UseLooseFiles();
        snprintf(basePath, sizeof(basePath), "%s/", out.c_str());
        engineDebugMode = true;
        ResetCurrentStageFolder();
        // Sheets and players loaded by an earlier test would otherwise still be in the tables,
        // where a lookup by name could find them and hide a failed load.
        ClearGraphicsData();
        memset(playerList, 0, sizeof(playerList));
        memset(playerScriptList, 0, sizeof(playerScriptList));
    }

    void TearDown() override
    {
        engineDebugMode = false;
        ASSERT_EQ(0, chdir(oldCwd));
    }

    // Loads the whole game the way the engine boots into its first stage.
    std::string LoadEverything()
    {
        // The capture lasts until GetCapturedStdout() below, and gtest allows only one at a time,
        // so nothing in between may return early. That is why a missing sheet is reported with
        // ADD_FAILURE(), which lets the function run on.
        testing::internal::CaptureStdout();
        // This fills all 256 entries, so it must come before LoadStageFiles(), which puts the
        // stage's own colours in the upper half.
        LoadPalette("Data/Palettes/master.act", 0, 256);
        // The stage list comes from this file, so it is read before LoadStageFiles() looks up the
        // stage chosen below.
        Engine.LoadGameConfig("Data/Game/GameConfig.bin");
        LoadPlayerFromList(0, 0);
        playerList[0].type = 0;
        activeStageList = 0;
        stageListPosition = 0;
        LoadStageFiles();
        // Object scripts load their sheets by name; load it the same way.
        if (AddGraphicsFile("Global/Marker.gif") < 0 || AddGraphicsFile("Plain/Lamp.gif") < 0)
            ADD_FAILURE();
        return testing::internal::GetCapturedStdout();
    }

    static tool::SourceImage Png(const std::string &rel)
    {
        tool::SourceImage img;
        std::string err;
        // A function that returns a value cannot use ASSERT_TRUE, so a failed read is recorded as
        // a test failure and the caller still gets an image object.
        EXPECT_TRUE(tool::ReadPng(kSource + "/" + rel, &img, &err)) << err;
        return img;
    }
};

TEST_F(BuildGameTest, EveryBuiltFileLoadsWithoutAWarning)
{
    const std::string log = LoadEverything();
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // Only known lines are let through, so a new warning fails the test whatever its text.
        // rfind(prefix, 0) can match only at position 0, which makes it a "starts with" check.
        const bool routine = line.rfind("Loaded File '", 0) == 0 || line.rfind("Loading Scene ", 0) == 0 ||
                             line == "StopMusic() called";
        EXPECT_TRUE(routine) << "unexpected log line: " << line;
    }
    for (const tool::PackFile &f : built) {
        // Audio need not appear in the log of this load; the headless test below does require it.
        if (f.path.rfind("Data/SoundFX/", 0) == 0 || f.path.rfind("Data/Music/", 0) == 0 || f.path == kMenuFont)
            continue;
        // The closing quote is part of the search, so a longer name that begins with this path
        // does not count.
        EXPECT_NE(log.find("Loaded File '" + f.path + "'"), std::string::npos) << f.path << " was never read";
    }
    // The data pack holds the same files.
    const std::vector<uint8_t> pack = kt::ReadFile(out + "/Data.bin");
    std::vector<tool::PackEntry> entries;
    std::string err;
    ASSERT_TRUE(tool::ParsePack(pack, &entries, &err)) << err;
    EXPECT_EQ(built.size(), entries.size());
}

TEST_F(BuildGameTest, ManifestAndLayoutArriveInTheEngine)
{
    LoadEverything();
    EXPECT_STREQ("Build Test", Engine.gameWindowText);
    ASSERT_EQ(2, globalVariablesCount);
    EXPECT_STREQ("Score", globalVariableNames[0]);
    // 256 does not fit in one byte and -2 needs its sign, so a writer and loader that disagree on
    // width, byte order or sign show up here.
    EXPECT_EQ(256, globalVariables[0]);
    EXPECT_EQ(-2, globalVariables[1]);
    EXPECT_EQ(1, stageListCount[STAGELIST_PRESENTATION]);
    EXPECT_TRUE(stageList[STAGELIST_PRESENTATION][0].highlighted);
    EXPECT_STREQ("PLAIN FIELD 1", stageList[STAGELIST_REGULAR][0].name);

    EXPECT_STREQ("PLAIN-FIELD", titleCardText);
    EXPECT_EQ(1, activeTileLayers[0]);
    EXPECT_EQ(0, activeTileLayers[1]);
    EXPECT_EQ(9, activeTileLayers[3]);
    EXPECT_EQ(2, tLayerMidPoint);
    EXPECT_EQ(5, stageLayouts[0].width); // 40 tiles -> 5 chunks
    EXPECT_EQ(2, stageLayouts[0].height);

    // Objects in file order from slot 32; the player's start moved to slot 0.
    EXPECT_EQ(64 << 16, playerList[0].XPos);
    // Positions are fixed point with 16 fraction bits. With the hitbox bottom at 20, the feet
    // start at 164 + 20 = 184, above the floor at 192.
    EXPECT_EQ(164 << 16, playerList[0].YPos);
    EXPECT_EQ(OBJ_TYPE_PLAYER, objectEntityList[0].type);
    EXPECT_EQ(0, objectEntityList[32].type);
    struct Expect {
        int slot, type, property, x, y;
    } expected[] = {{33, 2, 7, 100, 150}, {34, 2, 0, 300, 120}, {35, 3, 3, 500, 170}};
    for (const Expect &e : expected) {
        const Entity &ent = objectEntityList[e.slot];
        EXPECT_EQ(e.type, ent.type) << "slot " << e.slot;
        EXPECT_EQ(e.property, ent.propertyValue) << "slot " << e.slot;
        EXPECT_EQ(e.x << 16, ent.XPos) << "slot " << e.slot;
        EXPECT_EQ(e.y << 16, ent.YPos) << "slot " << e.slot;
    }
    // The last object is in slot 35, so a surplus one would land here.
    EXPECT_EQ(0, objectEntityList[36].type);

    // Background layer and its line scroll.
    EXPECT_EQ(LAYER_HSCROLL, stageLayouts[1].type);
    EXPECT_EQ(32, stageLayouts[1].parallaxFactor);
    EXPECT_EQ(2, hParallax.entryCount);
    EXPECT_EQ(32, hParallax.parallaxFactor[1]);
    EXPECT_EQ(2 * 1024, hParallax.scrollSpeed[1]);
    EXPECT_EQ(0, stageLayouts[1].lineScroll[63]);
    EXPECT_EQ(1, stageLayouts[1].lineScroll[64]);
    EXPECT_EQ(1, stageLayouts[1].lineScroll[127]);

    // Animation and hitbox.
    EXPECT_EQ(2, playerScriptList[0].animations[ANI_WALKING].frameCount);
    EXPECT_EQ(20, playerScriptList[0].animations[ANI_WALKING].frames[1].height);
    EXPECT_EQ(20, hitboxList[0].bottom[0]);
    EXPECT_EQ(-8, hitboxList[0].left[7]);
}

// Engine tile of tileset tile n is n + 1; the map's cell (x, y) of layer 0.
int EntryAt(int x, int y)
{
    // Rows of the layout are 256 chunks apart whatever the layer's width, and a chunk is 8 by 8
    // tiles. Cell (20, 11) lies in chunk column 2, row 1, so tiles[258] is read; inside that chunk
    // it is row 3, column 4, which gives chunk * 64 + 28.
    const int chunk = stageLayouts[0].tiles[(x >> 3) + (y >> 3) * 256];
    return chunk * 64 + (y & 7) * 8 + (x & 7);
}

TEST_F(BuildGameTest, CollisionTilesFromThePaintedProfile)
{
    LoadEverything();
    // The slope (tileset tile 1) rises one pixel per column.
    const int slope = 2;
    // Each tile has 16 floor entries, one per column, holding the topmost solid row: 15 at the
    // left edge, 0 at the right. Tile 2 therefore starts at entry 32.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(15 - x, collisionMasks[0].floorMasks[slope * 16 + x]) << x;
    // The floor angle is the lowest of four packed bytes, hence the mask. A full turn is 256
    // units, so 224 is 32 below it, an eighth of a turn.
    EXPECT_EQ(224, collisionMasks[0].angles[slope] & 0xFF);
    // A full block is flat on every face.
    EXPECT_EQ(0xC0u << 8 | 0x40u << 16 | 0x80u << 24, (uint32_t)collisionMasks[1].angles[1]);
    // Placement: solidity per tile property, flips from the map.
    EXPECT_EQ(slope, tiles128x128.tileIndex[EntryAt(20, 11)]);
    EXPECT_EQ(SOLID_ALL, tiles128x128.collisionFlags[0][EntryAt(20, 11)]);
    EXPECT_EQ(SOLID_TOP, tiles128x128.collisionFlags[0][EntryAt(8, 8)]);
    EXPECT_EQ(SOLID_TOP, tiles128x128.collisionFlags[1][EntryAt(8, 8)]);
    EXPECT_EQ(SOLID_NONE, tiles128x128.collisionFlags[0][EntryAt(5, 4)]); // decoration: no collision art
    EXPECT_EQ(FLIP_X, tiles128x128.direction[EntryAt(5, 4)]);
    EXPECT_EQ(1, tiles128x128.visualPlane[EntryAt(5, 4)]);
    // Tileset tiles start at 1 in the engine, which leaves 0 for a cell the map keeps empty.
    EXPECT_EQ(0, tiles128x128.tileIndex[EntryAt(5, 5)]);
}

TEST_F(BuildGameTest, PixelsEqualThePngs)
{
    LoadEverything();
    // The Marker's sheet, on the master palette.
    int sheet = -1;
    // The surface a sheet lands in is not known here, so it is found by name. StrComp() is true
    // for equal names, the reverse of strcmp().
    for (int s = 0; s < SURFACE_MAX; ++s)
        if (StrComp(gfxSurface[s].fileName, "Data/Sprites/Global/Marker.gif"))
            sheet = s;
    ASSERT_GE(sheet, 0);
    const tool::SourceImage marker = Png("sprites/Global/Marker.png");
    ASSERT_EQ(marker.width, gfxSurface[sheet].width);
    ASSERT_EQ(marker.height, gfxSurface[sheet].height);
    for (int i = 0; i < marker.width * marker.height; ++i) {
        // All sheets share one buffer with a byte per pixel; dataPosition is where this sheet
        // begins, and its rows follow without padding.
        const byte index = graphicData[gfxSurface[sheet].dataPosition + i];
        if (marker.rgba[i * 4 + 3] == 0) {
            EXPECT_EQ(0, index) << "pixel " << i;
            continue;
        }
        // Index 0 is what transparent pixels get, so an opaque pixel must not have it even if the
        // colour matched. Colours are compared through the palette because several entries may
        // hold the same one.
        ASSERT_NE(0, index) << "pixel " << i;
        EXPECT_EQ(marker.rgba[i * 4], palette8[index].r) << "pixel " << i;
        EXPECT_EQ(marker.rgba[i * 4 + 1], palette8[index].g) << "pixel " << i;
        EXPECT_EQ(marker.rgba[i * 4 + 2], palette8[index].b) << "pixel " << i;
    }
    // A sheet the stage claims is drawn in the stage's colours.
    const tool::SourceImage lamp = Png("sprites/Plain/Lamp.png");
    int lampSheet = -1;
    for (int s = 0; s < SURFACE_MAX; ++s)
        if (StrComp(gfxSurface[s].fileName, "Data/Sprites/Plain/Lamp.gif"))
            lampSheet = s;
    ASSERT_GE(lampSheet, 0);
    for (int i = 0; i < lamp.width * lamp.height; ++i) {
        const byte index = graphicData[gfxSurface[lampSheet].dataPosition + i];
        if (lamp.rgba[i * 4 + 3] == 0) {
            EXPECT_EQ(0, index);
            continue;
        }
        // The stage's colours are entries 128 to 255; a lower index would mean a colour taken from
        // the master palette.
        EXPECT_GE(index, 128) << "pixel " << i;
        EXPECT_EQ(lamp.rgba[i * 4], palette8[index].r) << "pixel " << i;
        EXPECT_EQ(lamp.rgba[i * 4 + 1], palette8[index].g) << "pixel " << i;
        EXPECT_EQ(lamp.rgba[i * 4 + 2], palette8[index].b) << "pixel " << i;
    }
    // The indexed player sheet keeps its indices.
    const tool::SourceImage tester = Png("sprites/Players/Tester.png");
    // With an empty index array the memcmp() below would compare zero bytes and pass.
    ASSERT_TRUE(tester.indexed);
    const GFXSurface &ps = gfxSurface[16];
    ASSERT_EQ(tester.width * tester.height, ps.width * ps.height);
    EXPECT_EQ(0, memcmp(tester.index.data(), &graphicData[ps.dataPosition], tester.index.size()));

    // Tile art on the stage palette (entries 128-255 come with the tiles).
    const tool::SourceImage tiles = Png("stages/Plain/tiles.png");
    for (int t = 0; t < 4; ++t)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const int p = (y * tiles.width + t * 16 + x) * 4;
                // The PNG holds the tiles side by side, while the engine keeps each as 256
                // consecutive bytes. For t = 1, y = 2, x = 3 the engine byte is 2 * 256 + 2 * 16 +
                // 3 = 547.
                const byte index = tilesetGFXData[(t + 1) * 256 + y * 16 + x];
                if (tiles.rgba[p + 3] == 0) {
                    EXPECT_EQ(0, index);
                    continue;
                }
                EXPECT_GE(index, 128);
                EXPECT_EQ(tiles.rgba[p], palette8[index].r);
                EXPECT_EQ(tiles.rgba[p + 1], palette8[index].g);
                EXPECT_EQ(tiles.rgba[p + 2], palette8[index].b);
            }
}

TEST_F(BuildGameTest, PlayerLandsAndStandsOnTheBuiltFloor)
{
    const std::string trace = out + "/trace.txt";
    kt::RunResult r = kt::Run(kt::Quote(KESTAL_BIN) + " --game " + kt::Quote(out) +
                              " --headless --frames 60 --log --trace " + kt::Quote(trace));
    ASSERT_EQ(0, r.exitCode) << r.err;
    // Booted from the data pack, with audio: every file read, no warning.
    std::istringstream logLines(r.out);
    std::string logLine;
    while (std::getline(logLines, logLine)) {
        const bool routine = logLine.rfind("Loaded File '", 0) == 0 || logLine.rfind("Loading Scene ", 0) == 0 ||
                             logLine == "StopMusic() called" || logLine.rfind("NOTE: using ", 0) == 0;
        EXPECT_TRUE(routine) << "unexpected log line: " << logLine;
    }
    for (const tool::PackFile &f : built) {
        // The master palette is exempt because only LoadEverything() loads it by hand; unlike
        // there, audio files must appear.
        if (f.path != "Data/Palettes/master.act" && f.path != kMenuFont) {
            EXPECT_NE(r.out.find("Loaded File '" + f.path + "'"), std::string::npos) << f.path << " was never read";
        }
    }
    std::istringstream lines(kt::ReadText(trace));
    std::string line, last;
    bool fell = false;
    while (std::getline(lines, line)) {
        // The spaces around the field make it match as a whole. The last line alone shows where
        // the player rests, not that it was ever in the air.
        fell = fell || line.find(" gravity=1 ") != std::string::npos;
        last = line;
    }
    // At rest the position is 192 - 20 = 172, and 172 << 16 is the 11272192 expected below; x
    // stays at 64 << 16 = 4194304.
    EXPECT_TRUE(fell) << "the start is 8 pixels above the floor";
    // Floor top at y 192, hitbox bottom 20.
    EXPECT_NE(last.find(" x=4194304 y=11272192 xv=0 yv=0 "), std::string::npos) << last;
    EXPECT_NE(last.find(" gravity=0 mode=0 "), std::string::npos) << last;
}

TEST(BuildCollisionTest, ProfilesAndAngles)
{
    struct Case {
        const char *name;
        bool (*solid)(int x, int y);
        bool ceiling;
        // One byte per face from the lowest up: floor, left wall, right wall, roof. A flat block
        // gives 0, 192, 64 and 128, and the half height and empty cases expect the same, since
        // neither has a sloping face.
        uint32_t angles;
    } cases[] = {
        {"rising right", [](int x, int y) { return y >= 15 - x; }, false, 224u | 224u << 8 | 64u << 16 | 128u << 24},
        {"falling right", [](int x, int y) { return y >= x; }, false, 32u | 192u << 8 | 32u << 16 | 128u << 24},
        {"block", [](int, int) { return true; }, false, 0u | 192u << 8 | 64u << 16 | 128u << 24},
        {"half height", [](int, int y) { return y >= 8; }, false, 0u | 192u << 8 | 64u << 16 | 128u << 24},
        {"ceiling slope", [](int x, int y) { return y <= x; }, true, 0u | 160u << 8 | 64u << 16 | 160u << 24},
        {"empty", [](int, int) { return false; }, false, 0u | 192u << 8 | 64u << 16 | 128u << 24},
    };
    for (const Case &c : cases) {
        bool solid[256];
        // Pixels run row by row from the top left: i % 16 is the column, i / 16 the row.
        for (int i = 0; i < 256; ++i) solid[i] = c.solid(i % 16, i / 16);
        const tool::CollisionRecord r = tool::MakeCollisionRecord(solid, c.ceiling);
        EXPECT_EQ(c.angles, r.angles) << c.name << ": floor " << (r.angles & 255) << " lwall " << (r.angles >> 8 & 255)
                                      << " rwall " << (r.angles >> 16 & 255) << " roof " << (r.angles >> 24);
    }
    // Record bytes: nibble order and the two solidity bytes.
    bool slope[256];
    // The same rising slope cut off after column 11, so that columns 12 to 15 have no solid pixel
    // and the solidity bytes differ.
    for (int i = 0; i < 256; ++i) slope[i] = i / 16 >= 15 - i % 16 && i % 16 < 12;
    std::vector<uint8_t> bytes;
    tool::WriteCollisionRecord(tool::MakeCollisionRecord(slope, false), &bytes);
    ASSERT_EQ(15u, bytes.size());
    EXPECT_EQ(0, bytes[0]);
    // Two columns share a byte with the left one in the high half, so the 16 heights fill bytes 5
    // to 12.
    EXPECT_EQ(0xFE, bytes[5]); // columns 0 and 1: heights 15, 14
    // The byte for columns 8 to 15 comes before the one for 0 to 7, and lower columns use lower
    // bits: 8 to 11 set the low four.
    EXPECT_EQ(0x0F, bytes[13]); // columns 8-11 solid
    EXPECT_EQ(0xFF, bytes[14]);
}

TEST(BuildWriterTest, AFailedBuildLeavesThePreviousGame)
{
    const std::string src = kt::MakeTempDir() + "/game";
    // The test spoils a script further down, so it works on a copy of the sample project.
    std::filesystem::copy(kSource, src, std::filesystem::copy_options::recursive);
    const std::string out = kt::MakeTempDir();
    std::vector<std::string> errors;
    ASSERT_TRUE(tool::BuildGame(src, out, &errors));
    const std::vector<uint8_t> pack = kt::ReadFile(out + "/Data.bin");
    // A sub that is never closed makes the second build fail.
    kt::WriteFile(src + "/scripts/Plain/Lamp.txt", std::string("sub ObjectMain\n"));
    EXPECT_FALSE(tool::BuildGame(src, out, &errors));
    EXPECT_EQ(pack, kt::ReadFile(out + "/Data.bin"));
    EXPECT_TRUE(kt::FileExists(out + "/Data/Scripts/Plain/Lamp.txt"));
    // The spoiled script has the same name, so its existence proves little; this text is found
    // only in the earlier one.
    EXPECT_NE(kt::ReadText(out + "/Data/Scripts/Plain/Lamp.txt").find("Value0++"), std::string::npos);
    int entries = 0;
    // The comparison adds 1 for each name that starts with a dot.
    for (auto &e : std::filesystem::directory_iterator(out)) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(0, entries) << "scratch folder left behind";
}

} // namespace

namespace {

TEST(BuildImageTest, ColoursMapExactlyOntoThePalette)
{
    tool::Rgb palette[256] = {};
    for (int i = 0; i < 256; ++i) palette[i] = {(uint8_t)i, 0, 0};
    // Entry 9 now repeats entry 3, so red 3 has two candidates; without an index to go by, the
    // lower one is expected.
    palette[9] = palette[3]; // two entries of one colour
    palette[0] = {50, 0, 0}; // the key: never chosen for an opaque pixel

    tool::SourceImage img;
    img.width = 5;
    img.height = 1;
    // The fourth pixel's colour is not in the palette, but its alpha is 0, so it becomes index 0
    // instead of an error. Red 50 matches both entry 0 and entry 50 and must give 50.
    img.rgba = {3, 0, 0, 255, 50, 0, 0, 255, 200, 0, 0, 255, 9, 9, 9, 0, 3, 0, 0, 255};
    std::vector<uint8_t> px;
    std::string err;
    ASSERT_TRUE(tool::MapToPalette(img, palette, &px, &err)) << err;
    EXPECT_EQ((std::vector<uint8_t>{3, 50, 200, 0, 3}), px);

    // An indexed image keeps its index where the colours agree.
    img.indexed = true;
    img.index = {9, 50, 200, 7, 0};
    ASSERT_TRUE(tool::MapToPalette(img, palette, &px, &err)) << err;
    // The first pixel keeps 9, where the colour search alone gave 3. The fourth is transparent, so
    // its index 7 is dropped. The last stays 0 although its colour is that of entry 3: index 0 is
    // kept without the colours agreeing.
    EXPECT_EQ((std::vector<uint8_t>{9, 50, 200, 0, 0}), px);

    struct Bad {
        uint8_t rgba[4];
        const char *message;
    } bad[] = {{{1, 2, 3, 255}, "pixel (1, 0) has colour #010203, which is not in the palette"},
               {{3, 0, 0, 128}, "pixel (1, 0) is partly transparent (alpha 128)"}};
    img.indexed = false;
    for (const Bad &b : bad) {
        // Only the second pixel is faulty, hence the (1, 0) in both messages. Red 3 is in the
        // palette, so the second case fails on its alpha alone.
        img.rgba = {3, 0, 0, 255, b.rgba[0], b.rgba[1], b.rgba[2], b.rgba[3], 3, 0, 0, 255, 3, 0, 0, 255, 3, 0, 0, 255};
        EXPECT_FALSE(tool::MapToPalette(img, palette, &px, &err));
        EXPECT_NE(err.find(b.message), std::string::npos) << err;
    }
}

} // namespace
