// The system menu of a loose-file game: in-process for the exact menu state
// each screen leaves behind, and through the player program with input
// replays for what a user sees and where the menu leads.
#include <gtest/gtest.h>

#include <png.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "3ds/Console.hpp"
#include "3ds/Log.hpp"
#include "Pack.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "gfx/SpriteSheets.hpp"
#include "host/desktop/Host.hpp"
#include "input/Input.hpp"
#include "menu/SystemMenu.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "render/Drawing.hpp"
#include "support/GifWriter.hpp"
#include "support/StageFiles.hpp"
#include "support/TestSupport.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

// ---------------------------------------------------------------------------
// The test game

// 5x7 capitals, digits and ':' (one byte per row, bit 4 leftmost).
struct Glyph {
    char c;
    uint8_t rows[7];
};
// In 'A', the first row 0x0E is 01110, the three middle pixels of five. Characters without an
// entry, such as '-' and the space, stay blank in the sheet.
const Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
};

// Palette indices of the test game.
const uint8_t kInk = 1, kHighlightInk = 2, kShadow = 3, kBackground = 240;

// Maps a character to the number the menu text stores: 'A' to 1, '0' to 27 (48 - 21), and ':' to
// 250, because 58 - 64 = -6 wraps in a byte. SystemMenu::Row does the reverse, so the two must
// change together.
int GlyphNumber(char c)
{
    if (c >= '0' && c <= '9')
        return c - 21;
    return (uint8_t)(c - 64);
}

// The font sheet: glyph g at rows (g - 1) * 8, plain ink in columns 0-7,
// highlight ink in columns 8-15, each with a shadow.
std::vector<uint8_t> FontSheet()
{
    // 256 cells of 8 rows make the sheet 2048 pixels tall, enough for every byte value.
    const int w = 16, h = 256 * 8;
    std::vector<uint8_t> px((size_t)w * h, 0);
    for (const Glyph &g : kFont) {
        // Numbers start at 1, so 'A' begins at row 0 and ':' at row 249 * 8 = 1992.
        int top = (GlyphNumber(g.c) - 1) * 8;
        for (int half = 0; half < 2; ++half) {
            uint8_t ink = half ? kHighlightInk : kInk;
            for (int r = 0; r < 7; ++r)
                for (int x = 0; x < 5; ++x) {
                    if (!(g.rows[r] & (0x10 >> x)))
                        continue;
                    // Ink takes columns 1-5 and rows 0-6 of its cell, and the shadow one pixel
                    // right and down reaches column 6 and row 7. Both therefore stay inside the
                    // 8x8 cell and never spill into the neighbouring glyph.
                    px[(size_t)(top + r) * w + half * 8 + x + 1] = ink;
                    uint8_t &shadow = px[(size_t)(top + r + 1) * w + half * 8 + x + 2];
                    // The shadow goes into empty pixels only, while ink is written
                    // unconditionally, so ink wins whichever of the two comes first.
                    if (!shadow)
                        shadow = kShadow;
                }
        }
    }
    return px;
}

kt::Bytes Palette()
{
    // 256 entries of three bytes; those not set below stay black. Index 5 is the colour of the
    // floor tile that WriteStage paints.
    kt::Bytes p(768, 0);
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        p[(size_t)i * 3] = r;
        p[(size_t)i * 3 + 1] = g;
        p[(size_t)i * 3 + 2] = b;
    };
    set(kInk, 0xF0, 0xF0, 0xF0);
    set(kHighlightInk, 0xF8, 0xD0, 0x20);
    set(kShadow, 0x00, 0x00, 0x00);
    set(5, 0x40, 0xA0, 0x40);
    set(kBackground, 0x18, 0x20, 0x58);
    return p;
}

// A character: every animation one frame `2 * halfHeight` tall on sheet 0,
// hitbox 0 reaching halfHeight below the position.
kt::Bytes Animation(const std::string &sheet, int halfHeight)
{
    // Bytes go out in file order, so no append may move. The sheet name carries a one-byte length,
    // and 64 animations follow, matching the count written just before the loop.
    kt::Bytes out(5, 0);
    out.push_back((uint8_t)sheet.size());
    out.insert(out.end(), sheet.begin(), sheet.end());
    for (int i = 0; i < 3; ++i) out.push_back(0);
    out.push_back(64);
    for (int a = 0; a < 64; ++a) {
        out.insert(out.end(), {1, 4, 0});
        // The frame is 16 wide and 2 * halfHeight tall, offset by minus half its size so that it
        // is centred on the position. For halfHeight 24 that is a height of 48 and an offset of
        // -24, stored as 0xE8. The height must fit one byte, so halfHeight can be at most 127.
        out.insert(out.end(), {0, 0, 0, 0, 16, (uint8_t)(2 * halfHeight), (uint8_t)-8, (uint8_t)-halfHeight});
    }
    out.push_back(1);
    // One hitbox made of eight equal boxes, each given as left, top, right and bottom around the
    // position.
    for (int d = 0; d < 8; ++d)
        out.insert(out.end(), {(uint8_t)-8, (uint8_t)-halfHeight, 8, (uint8_t)halfHeight});
    return out;
}

// Stage lists in file order (presentation, regular, special, bonus).
kt::GameConfigSpec MenuGameConfig()
{
    // Names, counts and highlight flags are repeated in the expectations of the tests and appear
    // in the reference pictures, so a change here means changing those too. The lists have 1, 3, 2
    // and 1 entries, which gives the cursor tests both single-row and longer lists to wrap in.
    kt::GameConfigSpec c;
    c.windowText = "Menu Test";
    c.players = {{"Hero.ani", "Hero.txt", "HERO"}, {"Kite.ani", "Hero.txt", "KITE"}, {"Moss.ani", "", "MOSS"}};
    c.lists[0] = {{"Zone", "1", "TITLE", 0}};
    c.lists[1] = {{"Zone", "2", "ZONE A 1", 1}, {"Zone", "3", "ZONE A 2", 0}, {"Zone", "4", "ZONE B 1", 1}};
    c.lists[2] = {{"Zone", "5", "SPECIAL 1", 0}, {"Zone", "6", "SPECIAL 2", 0}};
    c.lists[3] = {{"Zone", "7", "BONUS ROOM", 0}};
    return c;
}

// One stage folder for every entry: a flat floor whose top is at y 64.
void WriteStage(const std::string &dir)
{
    kt::WriteStageFile(dir, "Zone", "StageConfig.bin", kt::BuildStageConfig({}));
    std::vector<kt::ChunkTile> tiles;
    // Tiles are 16 pixels high, so starting at row 4 of the chunk puts the top of the floor at 4 *
    // 16 = 64.
    for (int r = 4; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            kt::ChunkTile t;
            t.chunk = 1;
            t.row = r;
            t.col = c;
            t.tile = 1;
            tiles.push_back(t);
        }
    // Entries left out of the table are zero bytes, and zero is also the solidity the floor tiles
    // have. The cells above the floor are therefore named explicitly with 3 on both planes.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            bool solid = false;
            // Looks for a floor tile already placed in this cell, so that no cell is listed twice.
            for (const kt::ChunkTile &t : tiles) solid |= t.row == r && t.col == c;
            if (!solid) {
                kt::ChunkTile t;
                t.chunk = 1;
                t.row = r;
                t.col = c;
                t.solidA = t.solidB = 3;
                tiles.push_back(t);
            }
        }
    kt::WriteStageFile(dir, "Zone", "128x128Tiles.bin", kt::BuildChunks(tiles));
    // Records are indexed by tile * 2 + plane, so four records cover tiles 0 and 1, and 2 + p is
    // tile 1 on each plane. Tile 0 keeps its all-zero record.
    std::vector<kt::CollisionRecord> masks(4);
    for (int p = 0; p < 2; ++p) {
        kt::CollisionRecord &full = masks[2 + p];
        // Every column is solid and the heights stay 0. The floor angle also stays 0, which is
        // flat; only the two walls and the roof need angles.
        full.solid = 0xFFFF;
        full.angles[1] = 0xC0;
        full.angles[2] = 0x40;
        full.angles[3] = 0x80;
    }
    kt::WriteStageFile(dir, "Zone", "CollisionMasks.bin", kt::BuildCollisionMasks(masks));
    // Two tiles of 256 pixels each: tile 0 is cleared to index 0 and tile 1 keeps colour 5.
    std::vector<uint8_t> pixels(2 * 256, 5);
    for (int i = 0; i < 256; ++i) pixels[(size_t)i] = 0;
    std::array<uint8_t, 128 * 3> upper{};
    kt::WriteStageFile(dir, "Zone", "16x16Tiles.gfx", kt::BuildTilesGfx(upper, pixels));
    // The ids 1-7 are the ones MenuGameConfig names in its stage entries, so each list entry has
    // an act file.
    for (int id = 1; id <= 7; ++id) {
        kt::ActSpec act;
        act.title = "ZONE";
        act.width = 4;
        act.height = 1;
        // Four times chunk 1 side by side gives a level 4 * 128 = 512 pixels wide with the floor
        // running through all of it.
        act.tiles = {1, 1, 1, 1};
        act.typeNames = {"Blank Object", "Player"};
        // Type 1 is the second name, "Player". It starts at y 20, so a character 24 pixels below
        // its centre has its feet at 44 and falls 20 pixels to the floor.
        act.objects = {{1, 0, 64, 20}};
        kt::WriteStageFile(dir, "Zone", "Act" + std::to_string(id) + ".bin", kt::BuildAct(act));
    }
}

// Returns the folder of a complete small game. Only HERO and KITE get animation and sprite files;
// MOSS is there to fill the list, and no test confirms it.
std::string WriteMenuGame()
{
    std::string dir = kt::MakeTempDir();
    kt::WriteGameConfig(dir, MenuGameConfig());
    kt::WriteFile(dir + "/Data/Palettes/MasterPalette.act", Palette());
    kt::WriteFile(dir + "/Data/Game/SystemText.gif", kt::GifOfPixels(16, 256 * 8, FontSheet()));
    kt::WriteFile(dir + "/Data/Scripts/Hero.txt", std::string(kt::kBasicPlayerScript));
    kt::WriteFile(dir + "/Data/Animations/Hero.ani", Animation("Hero.gif", 16));
    kt::WriteFile(dir + "/Data/Animations/Kite.ani", Animation("Kite.gif", 24));
    // The sheet sizes match the frames in the animations: 2 * 16 = 32 rows here and 2 * 24 = 48
    // for Kite. The tests tell the two characters apart by that height.
    kt::WriteFile(dir + "/Data/Sprites/Hero.gif", kt::GifOfPixels(16, 32, std::vector<uint8_t>(16 * 32, 1)));
    kt::WriteFile(dir + "/Data/Sprites/Kite.gif", kt::GifOfPixels(16, 48, std::vector<uint8_t>(16 * 48, 2)));
    WriteStage(dir);
    return dir;
}

// ---------------------------------------------------------------------------
// In-process: the menu's own state, step by step

const uint32_t kUp = KEY_DUP, kDown = KEY_DDOWN, kLeft = KEY_DLEFT, kA = KEY_Y, kB = KEY_B, kStart = KEY_START;

// Calls the menu functions directly and inspects the engine's globals. These outlive a single
// test, so SetUp puts the ones that matter back to a known state, and tests that change more must
// expect them to be reset there or in TearDown.
class SystemMenu : public ::testing::Test
{
protected:
    std::string dir;
    char oldCwd[4096] = {};
    // The buttons of every step since SetUp. Steps only appends to it, because the replay is
    // compared with the running step count.
    std::vector<uint32_t> held;

    void SetUp() override
    {
        dir = WriteMenuGame();
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        // The configuration below is opened by a relative path, so the working directory has to
        // change first.
        ASSERT_EQ(0, chdir(dir.c_str()));
        UseLooseFiles();
        snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
        usingBinFile = false;
        Engine.running = true;
        modCount = 0;
        // The stage selection as a fresh start leaves it: entering the
        // stage-list screen keeps whatever list was chosen before.
        activeStageList = 0;
        stageListPosition = 0;
        ReleaseGlobalSfx();
        memset(playerScriptList, 0, sizeof(playerScriptList));
        ASSERT_TRUE(Engine.LoadGameConfig("Data/Game/GameConfig.bin"));
        // The render device is created once per process and then shared by the later tests.
        if (!Engine.pixelBuffer) {
            ASSERT_TRUE(InitRenderDevice());
        }
        host::Reset();
        held.clear();
        host::SetReplay(held);
        // Comes last because it builds the main screen from the configuration, device and input
        // prepared above.
        InitSystemMenu();
    }

    void TearDown() override
    {
        host::ClearReplay();
        // Mods carry file maps that point into this test's folder; left in place they would
        // redirect files for the next test.
        for (int m = 0; m < MOD_LIST_SIZE; ++m) modList[m] = ModInfo();
        modCount = 0;
        ASSERT_EQ(0, chdir(oldCwd));
    }

    // One menu step per entry; a press is the button held for one step
    // after a step without it.
    void Steps(std::initializer_list<uint32_t> buttons)
    {
        // Steps({kDown, kDown}) appends 0, down, 0, down: four steps and two separate presses.
        // Without the empty step the second entry would look like the same button still held.
        for (uint32_t b : buttons) {
            held.push_back(0);
            held.push_back(b);
        }
        host::SetReplay(held);
        // Both sides count from SetUp, so only the newly appended steps are run.
        while (host::StepCount() < (long)held.size()) {
            ProcessInput();
            ProcessSystemMenu();
        }
    }

    // Turns a stored row back into readable text, undoing GlyphNumber. A number outside the known
    // ranges becomes '?', so a '-' (45 - 64, stored as 237) reads as '?'.
    static std::string Row(const TextMenu &m, int row)
    {
        std::string s;
        for (int i = 0; i < m.entrySize[row]; ++i) {
            uint8_t g = (uint8_t)m.textData[m.entryStart[row] + i];
            s += g == 0 ? ' ' : g <= 26 ? (char)('A' + g - 1) : g <= 36 ? (char)('0' + g - 27) : g == 250 ? ':' : '?';
        }
        return s;
    }
    static std::vector<std::string> Rows(const TextMenu &m)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < m.rowCount; ++r) rows.push_back(Row(m, r));
        return rows;
    }
};

// Expected cursor and alignment values of a menu. A negative selection2 means the value is not
// checked, for menus where it carries nothing of interest.
struct Layout {
    int alignment, selectionCount, selection1, selection2;
};
void ExpectLayout(const TextMenu &m, Layout l, const char *what)
{
    // Adds the screen's name to each failure, since the same helper is called several times in one
    // test.
    SCOPED_TRACE(what);
    EXPECT_EQ(l.alignment, m.alignment);
    EXPECT_EQ(l.selectionCount, m.selectionCount);
    EXPECT_EQ(l.selection1, m.selection1);
    if (l.selection2 >= 0) {
        EXPECT_EQ(l.selection2, m.selection2);
    }
}

TEST_F(SystemMenu, LooseFilesOpenTheMainScreenWithTheFontInSheetZero)
{
    EXPECT_EQ(ENGINE_SYSMENU, Engine.gameMode);
    EXPECT_EQ(DEVMENU_MAIN, stageMode);
    EXPECT_EQ(0, textMenuSurfaceNo);
    EXPECT_STREQ("Data/Game/SystemText.gif", gfxSurface[0].fileName);
    EXPECT_EQ(16, gfxSurface[0].width);
    // Positions count here: the choices stand at rows 7, 9 and 11, which are the values the cursor
    // checks below expect in selection2.
    std::vector<std::string> main = {"KESTAL ZOLAN DEFAULT MENU", " ", " ", " ", " ", " ", " ", "1 PLAYER", " ", "MODS",
                                     " ", "QUIT"};
    EXPECT_EQ(main, Rows(gameMenu[0]));
    ExpectLayout(gameMenu[0], {2, 2, 0, 7}, "main");

    // The cursor cycles over rows 7, 9 and 11 both ways.
    Steps({kDown});
    EXPECT_EQ(9, gameMenu[0].selection2);
    // From row 9 the first press reaches 11 and the second wraps to 7.
    Steps({kDown, kDown});
    EXPECT_EQ(7, gameMenu[0].selection2);
    Steps({kUp});
    EXPECT_EQ(11, gameMenu[0].selection2);
    Steps({kUp});
    EXPECT_EQ(9, gameMenu[0].selection2);
    EXPECT_EQ(ENGINE_SYSMENU, Engine.gameMode);
    EXPECT_TRUE(Engine.running);
}

TEST_F(SystemMenu, DataPackBootsIntoTheFirstStageWithoutAMenu)
{
    // Only the files this start touches are packed. The stage is requested but not loaded here, so
    // no stage files are needed.
    std::vector<tool::PackFile> files;
    for (const char *path : {"Data/Game/GameConfig.bin", "Data/Palettes/MasterPalette.act",
                             "Data/Game/SystemText.gif", "Data/Animations/Hero.ani", "Data/Sprites/Hero.gif"})
        files.push_back({path, kt::ReadFile(dir + "/" + path)});
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(tool::BuildPack(files, &pack, &error)) << error;
    kt::WriteFile(dir + "/Data.bin", pack);
    ASSERT_TRUE(CheckBinFile((dir + "/Data.bin").c_str()));
    ASSERT_TRUE(usingBinFile);

    // Leftover values are planted in everything the start should overwrite, so the checks below
    // cannot pass just because the state was already zero.
    StrCopy(playerScriptList[1].scriptPath, "Stale.txt");
    gameMenu[0].rowCount = 0;
    stageMode = DEVMENU_STAGESEL;
    activeStageList = 2;
    stageListPosition = 1;
    InitSystemMenu();
    UseLooseFiles();
    EXPECT_EQ(ENGINE_MAINGAME, Engine.gameMode);
    EXPECT_EQ(STAGEMODE_LOAD, stageMode);
    EXPECT_EQ(0, activeStageList);
    EXPECT_EQ(0, stageListPosition);
    // The row count was set to 0 above and stays there, which shows that no menu text was built.
    EXPECT_EQ(0, gameMenu[0].rowCount);
    EXPECT_EQ(0, gfxSurface[0].fileName[0]) << "no font is loaded";
    // The first character is loaded into player 0.
    EXPECT_STREQ("Data/Sprites/Hero.gif", gfxSurface[PLAYER_SHEET_START].fileName);
    ASSERT_NE(nullptr, playerScriptList[0].animations[0].frames);
    EXPECT_EQ(32, playerScriptList[0].animations[0].frames[0].height);
    EXPECT_STREQ("Hero.txt", playerScriptList[0].scriptPath);
    // HERO and KITE both name Hero.txt, so this proves only that the stale path in slot 1 was
    // replaced, not which character it came from.
    EXPECT_STREQ("Hero.txt", playerScriptList[1].scriptPath);
}

TEST_F(SystemMenu, WalkToAStageWithEveryScreensLayout)
{
    Steps({kA});
    ASSERT_EQ(DEVMENU_PLAYERSEL, stageMode);
    EXPECT_EQ(std::vector<std::string>({"SELECT A PLAYER"}), Rows(gameMenu[0]));
    EXPECT_EQ(std::vector<std::string>({"HERO", "KITE", "MOSS"}), Rows(gameMenu[1]));
    // The title menu takes over the cursor row 7 from the main screen, although it now has one
    // row; the player list keeps its own cursor in selection1 of the second menu.
    ExpectLayout(gameMenu[0], {2, 2, 0, 7}, "player select keeps the main layout");
    ExpectLayout(gameMenu[1], {0, 1, 0, -1}, "player list");

    // The list wraps both ways.
    Steps({kUp});
    EXPECT_EQ(2, gameMenu[1].selection1);
    Steps({kDown});
    EXPECT_EQ(0, gameMenu[1].selection1);
    // Moves from HERO to KITE and confirms with START, which must work like A.
    Steps({kDown, kStart});
    ASSERT_EQ(DEVMENU_STAGELISTSEL, stageMode);
    // The chosen character went into player 0.
    EXPECT_STREQ("Data/Sprites/Kite.gif", gfxSurface[PLAYER_SHEET_START].fileName);
    ASSERT_NE(nullptr, playerScriptList[0].animations[0].frames);
    // 48 rows is Kite's frame, 2 * 24; Hero's would be 32.
    EXPECT_EQ(48, playerScriptList[0].animations[0].frames[0].height);
    std::vector<std::string> lists = {"SELECT A STAGE LIST", " ", " ", "   PRESENTATION", " ", "   REGULAR", " ",
                                      "   SPECIAL", " ", "   BONUS"};
    EXPECT_EQ(lists, Rows(gameMenu[0]));
    ExpectLayout(gameMenu[0], {0, 2, 0, 3}, "stage-list select");
    EXPECT_EQ(STAGELIST_PRESENTATION, activeStageList);

    // Rows 3..9 cycle; the row picks its list at once, confirmed or not.
    const struct {
        uint32_t key;
        int row, list;
    } moves[] = {{kUp, 9, STAGELIST_BONUS},         {kUp, 7, STAGELIST_SPECIAL}, {kDown, 9, STAGELIST_BONUS},
                 {kDown, 3, STAGELIST_PRESENTATION}, {kDown, 5, STAGELIST_REGULAR}};
    for (const auto &m : moves) {
        Steps({m.key});
        EXPECT_EQ(m.row, gameMenu[0].selection2);
        EXPECT_EQ(m.list, activeStageList);
    }

    Steps({kA});
    ASSERT_EQ(DEVMENU_STAGESEL, stageMode);
    EXPECT_EQ(std::vector<std::string>({"SELECT A STAGE"}), Rows(gameMenu[0]));
    EXPECT_EQ(std::vector<std::string>({"ZONE A 1", "ZONE A 2", "ZONE B 1"}), Rows(gameMenu[1]));
    ExpectLayout(gameMenu[0], {2, 1, 0, -1}, "stage select title");
    ExpectLayout(gameMenu[1], {1, 3, 0, -1}, "stage list");
    // The highlight flags come from the third number after the names in MenuGameConfig, where ZONE
    // A 1 has 1 and ZONE A 2 has 0.
    EXPECT_EQ(1, gameMenu[1].entryHighlight[0]);
    EXPECT_EQ(0, gameMenu[1].entryHighlight[1]);

    Steps({kUp});
    EXPECT_EQ(2, gameMenu[1].selection1);
    // The cursor is on row 2, so the first press wraps to 0 and the second reaches 1, which is the
    // position expected below.
    Steps({kDown, kDown, kA});
    EXPECT_EQ(ENGINE_MAINGAME, Engine.gameMode);
    EXPECT_EQ(STAGEMODE_LOAD, stageMode);
    EXPECT_EQ(STAGELIST_REGULAR, activeStageList);
    EXPECT_EQ(1, stageListPosition);
}

TEST_F(SystemMenu, BStepsBackOneScreenAtATime)
{
    Steps({kA, kDown, kA});
    ASSERT_EQ(DEVMENU_STAGELISTSEL, stageMode);
    // Special sits above Bonus on screen; coming back puts the cursor on the
    // row of the list that was open.
    const struct {
        int downs, row, list;
    } cases[] = {{0, 3, STAGELIST_PRESENTATION}, {1, 5, STAGELIST_REGULAR}, {2, 7, STAGELIST_SPECIAL},
                 {3, 9, STAGELIST_BONUS}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        while (gameMenu[0].selection2 != 3) Steps({kUp});
        // Each press moves the cursor two rows, counted from row 3: two presses give row 7. The
        // loop above first returns to row 3, because the previous case left the cursor on the list
        // it opened.
        for (int i = 0; i < c.downs; ++i) Steps({kDown});
        Steps({kA});
        ASSERT_EQ(DEVMENU_STAGESEL, stageMode);
        EXPECT_EQ(c.list, activeStageList);
        // Moves inside the stage list before going back, so the row restored afterwards cannot
        // simply be this cursor's value.
        Steps({kDown});
        Steps({kB});
        ASSERT_EQ(DEVMENU_STAGELISTSEL, stageMode);
        EXPECT_EQ(c.row, gameMenu[0].selection2);
        EXPECT_EQ(c.list, activeStageList);
        ExpectLayout(gameMenu[0], {0, 2, 0, c.row}, "stage-list select re-entered");
        EXPECT_EQ(10, gameMenu[0].rowCount);
    }

    Steps({kB});
    ASSERT_EQ(DEVMENU_PLAYERSEL, stageMode);
    EXPECT_EQ(std::vector<std::string>({"HERO", "KITE", "MOSS"}), Rows(gameMenu[1]));
    // Row 9 is left over from the last case, the bonus list. On the first visit the same field
    // held 7 from the main screen.
    ExpectLayout(gameMenu[0], {2, 2, 0, 9}, "player select re-entered");
    ExpectLayout(gameMenu[1], {0, 1, 0, -1}, "player list re-entered");

    Steps({kB});
    ASSERT_EQ(DEVMENU_MAIN, stageMode);
    EXPECT_EQ(12, gameMenu[0].rowCount);
    ExpectLayout(gameMenu[0], {2, 2, 0, 7}, "main rebuilt");
    EXPECT_EQ(ENGINE_SYSMENU, Engine.gameMode);
}

TEST_F(SystemMenu, MainScreenBStartsTheFirstStageAndQuitEndsTheRun)
{
    // Going up from the first choice wraps from row 7 to QUIT at row 11.
    Steps({kUp, kA});
    EXPECT_FALSE(Engine.running);
    EXPECT_EQ(ENGINE_SYSMENU, Engine.gameMode);

    // Quitting only cleared the flag, so the same process can be set running again and the menu
    // rebuilt for the second half.
    Engine.running = true;
    InitSystemMenu();
    // Non-zero values make the checks for zero below meaningful.
    activeStageList = 3;
    stageListPosition = 1;
    scriptFrameCount = 5;
    Steps({kB});
    EXPECT_TRUE(Engine.running);
    EXPECT_EQ(ENGINE_MAINGAME, Engine.gameMode);
    EXPECT_EQ(STAGEMODE_LOAD, stageMode);
    EXPECT_EQ(0, activeStageList);
    EXPECT_EQ(0, stageListPosition);
    EXPECT_EQ(0, scriptFrameCount);
    EXPECT_EQ(0, gfxSurface[0].fileName[0]); // the font is gone with every other sheet
}

TEST_F(SystemMenu, EmptyListsCannotBeOpenedAndAnEmptyPlayerListMovesOn)
{
    kt::GameConfigSpec c = MenuGameConfig();
    c.players.clear();
    c.lists[1].clear();
    kt::WriteGameConfig(dir, c);
    // SetUp already loaded the full configuration and built the menu from it, so both steps are
    // repeated for the reduced one.
    ASSERT_TRUE(Engine.LoadGameConfig("Data/Game/GameConfig.bin"));
    InitSystemMenu();

    Steps({kA});
    ASSERT_EQ(DEVMENU_PLAYERSEL, stageMode);
    EXPECT_EQ(0, gameMenu[1].rowCount);
    // With no rows there is nothing to wrap to, and the cursor must not leave 0.
    Steps({kDown, kUp});
    EXPECT_EQ(0, gameMenu[1].selection1);
    Steps({kA});
    ASSERT_EQ(DEVMENU_STAGELISTSEL, stageMode);

    // The cursor selects the regular list at once, but confirming it must not open a screen
    // without entries. START is tried as well, since it confirms too.
    Steps({kDown, kA});
    EXPECT_EQ(DEVMENU_STAGELISTSEL, stageMode);
    EXPECT_EQ(STAGELIST_REGULAR, activeStageList);
    Steps({kStart});
    EXPECT_EQ(DEVMENU_STAGELISTSEL, stageMode);
    // One row further down is the special list, which still has entries and opens, so the refusal
    // depends on the list and not on the screen.
    Steps({kDown, kA});
    EXPECT_EQ(DEVMENU_STAGESEL, stageMode);
    EXPECT_EQ(std::vector<std::string>({"SPECIAL 1", "SPECIAL 2"}), Rows(gameMenu[1]));
}

TEST_F(SystemMenu, ModListWithoutModsIsEmptyAndLeavingReloadsTheConfiguration)
{
    Steps({kDown, kA});
    ASSERT_EQ(DEVMENU_MODMENU, stageMode);
    EXPECT_EQ(std::vector<std::string>({"MOD LIST"}), Rows(gameMenu[0]));
    EXPECT_EQ(0, gameMenu[1].rowCount);
    ExpectLayout(gameMenu[0], {2, 1, 0, -1}, "mod list title");
    ExpectLayout(gameMenu[1], {1, 3, 0, -1}, "mod list");
    // Every button that would move or toggle is tried on the empty list, and none may shift the
    // cursor.
    Steps({kDown, kA, kLeft});
    EXPECT_EQ(0, gameMenu[1].selection1);

    // Leaving reads the configuration again: a changed file shows.
    kt::GameConfigSpec c = MenuGameConfig();
    // Written while the mod list is open. The first configuration had one bonus stage and no sound
    // effects, so the counts of 2 below can only come from reading the file again.
    c.lists[3].push_back({"Zone", "1", "BONUS TWO", 0});
    c.soundEffects = {"Jump.wav", "Ring.wav"};
    kt::WriteGameConfig(dir, c);
    Steps({kB});
    EXPECT_EQ(2, globalSFXCount);
    EXPECT_EQ(DEVMENU_MAIN, stageMode);
    ExpectLayout(gameMenu[0], {2, 2, 0, 7}, "main after the mod list");
    EXPECT_EQ(2, stageListCount[STAGELIST_BONUS]);
    EXPECT_STREQ("BONUS TWO", stageList[STAGELIST_BONUS][1].name);
}

TEST_F(SystemMenu, ModRowsToggleInPlace)
{
    // The '-' has no readable counterpart in Row, so the expected rows show "HI?RES".
    modList[0].name = "Hi-res sprites";
    modList[0].active = true;
    modList[1].name = "extra";
    modList[1].active = false;
    modCount = 2;
    Steps({kDown, kA});
    ASSERT_EQ(DEVMENU_MODMENU, stageMode);
    // "ACTIVE" has two extra spaces in front, so both words take the same width and a row can be
    // rewritten in place without moving the text of the rows after it.
    EXPECT_EQ(std::vector<std::string>({"HI?RES SPRITES:   ACTIVE", "EXTRA: INACTIVE"}), Rows(gameMenu[1]));
    EXPECT_EQ(0, gameMenu[1].entryHighlight[0]);

    Steps({kDown, kA});
    EXPECT_TRUE(modList[1].active);
    // Left toggles just as A does, switching the second mod off again.
    Steps({kLeft});
    EXPECT_FALSE(modList[1].active);
    // Down wraps from the last row to the first, and START toggles there.
    Steps({kDown, kStart});
    EXPECT_FALSE(modList[0].active);
    EXPECT_EQ(std::vector<std::string>({"HI?RES SPRITES: INACTIVE", "EXTRA: INACTIVE"}), Rows(gameMenu[1]));
    EXPECT_EQ(2, gameMenu[1].rowCount);
}

TEST_F(SystemMenu, LeavingTheModListReloadsTheFontAndPaletteAModReplaces)
{
    kt::Bytes palette = Palette();
    // Changes only the red part of the background colour, from 0x18 to 0xC0, enough to alter its
    // 16-bit value.
    palette[(size_t)kBackground * 3] = 0xC0;
    // The replacement font is 32 pixels wide where the game's own is 16, so the width alone tells
    // which file was loaded.
    kt::WriteFile(dir + "/mod/Font.gif", kt::GifOfPixels(32, 8 * 8, std::vector<uint8_t>(32 * 8 * 8, kInk)));
    kt::WriteFile(dir + "/mod/Palette.act", palette);
    modList[0].name = "Menu look";
    // The keys are the game paths in lower case, and each value is the full path of the file that
    // takes its place.
    modList[0].fileMap["data/game/systemtext.gif"] = dir + "/mod/Font.gif";
    modList[0].fileMap["data/palettes/masterpalette.act"] = dir + "/mod/Palette.act";
    modCount = 1;
    const ushort background = palette16[kBackground];
    ASSERT_EQ(16, gfxSurface[0].width);

    // Down reaches MODS, the first A opens the list and the second switches the only mod on.
    Steps({kDown, kA, kA});
    ASSERT_TRUE(modList[0].active);
    EXPECT_EQ(16, gfxSurface[0].width) << "nothing reloads before the list is left";
    Steps({kB});
    EXPECT_EQ(32, gfxSurface[0].width);
    EXPECT_NE(background, palette16[kBackground]);
}

// ---------------------------------------------------------------------------
// The player program, driven by input replays

struct RGBImage {
    // Pixels lie row by row from the top, three bytes each and without padding, so pixel (x, y)
    // starts at (y * width + x) * 3.
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool ReadPNG(const std::string &path, RGBImage *out)
{
    png_image image;
    memset(&image, 0, sizeof(image));
    // libpng's simplified interface needs a cleared structure with the version set before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format must be chosen before the buffer is sized, because PNG_IMAGE_SIZE depends on it.
    // A PNG stored in another colour type is converted to RGB by the read.
    image.format = PNG_FORMAT_RGB;
    out->width = (int)image.width;
    out->height = (int)image.height;
    out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// Points into the source tree, so an update run replaces the reference pictures there and not
// copies in the build folder.
const std::string kReferenceDir = std::string(KESTAL_SOURCE_DIR) + "/tests/data/system_menu/";

// Compares a screenshot with its committed reference. With
// KESTAL_UPDATE_GOLDENS set the screenshot replaces the reference and the
// test fails (look at it before committing).
void ExpectMatchesReference(const std::string &shot, const std::string &name)
{
    SCOPED_TRACE(name);
    if (kt::UpdatingGoldens()) {
        kt::RewriteGolden(kReferenceDir + name, kt::ReadFile(shot));
        return;
    }
    RGBImage got, want;
    ASSERT_TRUE(ReadPNG(shot, &got)) << shot;
    ASSERT_TRUE(ReadPNG(kReferenceDir + name, &want)) << kReferenceDir + name;
    // The loop below indexes both pictures with the offsets of one, so the sizes have to agree
    // first. A failed ASSERT leaves only this helper, and the test goes on to its next picture.
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < want.rgb.size(); i += 3) {
        // The count goes up only when the pixels differ, and the position is stored only while the
        // count was still zero, so it stays at the first difference. At width 400, pixel 805 is
        // reported as x 5, y 2.
        if (memcmp(&want.rgb[i], &got.rgb[i], 3) != 0 && differing++ == 0)
            first = i / 3;
    }
    EXPECT_EQ(0u, differing) << "first at x " << first % (size_t)want.width << " y " << first / (size_t)want.width
                             << "; screenshot kept at " << shot;
}

// What one run of the player program left behind: its exit code and error output, a hash for each
// recorded frame, and one set of name and number pairs per trace line.
struct PlayResult {
    int exitCode = -1;
    std::string err;
    std::map<long, std::string> hash; // step -> frame hash
    std::vector<std::map<std::string, long long>> trace;
    long lastStep = 0;
};

// Each test writes its own game and starts the real program as a separate process, so no engine
// state passes from one run to the next.
class SystemMenuRuns : public ::testing::Test
{
protected:
    std::string dir;

    void SetUp() override { dir = WriteMenuGame(); }

    PlayResult Play(const std::string &replay, int frames, const std::string &extra = "")
    {
        // The replay, hash and trace files have fixed names, so a second call in the same test
        // overwrites those of the first.
        kt::WriteFile(dir + "/replay.txt", replay);
        kt::RunResult r = kt::Run(std::string(KESTAL_BIN) + " --game " + kt::Quote(dir) + " --headless --frames " +
                                  std::to_string(frames) + " --input " + kt::Quote(dir + "/replay.txt") +
                                  " --hash " + kt::Quote(dir + "/hash.txt") + " --trace " +
                                  kt::Quote(dir + "/trace.txt") + " " + extra);
        PlayResult run;
        run.exitCode = r.exitCode;
        run.err = r.err;
        std::istringstream hashes(kt::ReadText(dir + "/hash.txt"));
        long step;
        std::string h;
        // Each entry is a step number followed by its hash. The last one read gives the step the
        // program reached, which can be below the number of frames asked for.
        while (hashes >> step >> h) {
            run.hash[step] = h;
            run.lastStep = step;
        }
        std::istringstream lines(kt::ReadText(dir + "/trace.txt"));
        std::string line;
        while (std::getline(lines, line)) {
            std::map<std::string, long long> fields;
            std::istringstream in(line);
            std::string f;
            while (in >> f) {
                // Words without '=' are skipped. A value has to start with a number, since stoll
                // throws otherwise.
                size_t eq = f.find('=');
                if (eq != std::string::npos)
                    fields[f.substr(0, eq)] = std::stoll(f.substr(eq + 1));
            }
            run.trace.push_back(fields);
        }
        return run;
    }
};

// Steps: 1-4 main, 5 opens player select, 7 moves to KITE, 10 picks it,
// 12 moves to REGULAR, 15 opens it, 17 moves to ZONE A 2, 20 starts it.
const char kWalkToStage[] = "4 -\n1 A\n1 -\n1 DOWN\n2 -\n1 A\n1 -\n1 DOWN\n2 -\n1 START\n1 -\n1 DOWN\n2 -\n1 A\n";

TEST_F(SystemMenuRuns, EveryScreenLooksRightAndTheChosenStagePlays)
{
    // Each picture is taken on the last step before the next confirming press (steps 5, 10, 15 and
    // 20), when the screen has settled after the cursor moved.
    PlayResult run = Play(kWalkToStage, 90,
                   "--screenshot 4:" + kt::Quote(dir + "/main.png") + " --screenshot 9:" +
                       kt::Quote(dir + "/player.png") + " --screenshot 14:" + kt::Quote(dir + "/list.png") +
                       " --screenshot 19:" + kt::Quote(dir + "/stage.png"));
    ASSERT_EQ(0, run.exitCode) << run.err;
    ExpectMatchesReference(dir + "/main.png", "main.png");
    ExpectMatchesReference(dir + "/player.png", "player.png");
    ExpectMatchesReference(dir + "/list.png", "list.png");
    ExpectMatchesReference(dir + "/stage.png", "stage.png");

    // Step 21 loads the stage; from then on it runs, with the chosen list and
    // stage, and the chosen character (24 pixels below its centre) lands on
    // the floor at y 64.
    ASSERT_EQ(90u - 21u, run.trace.size());
    // The trace starts only when the stage runs, so 69 lines cover steps 22 to 90.
    EXPECT_EQ(22, run.trace.front()["step"]);
    EXPECT_EQ(STAGELIST_REGULAR, run.trace.front()["list"]);
    EXPECT_EQ(1, run.trace.front()["pos"]);
    EXPECT_EQ(0, run.trace.back()["gravity"]);
    // Positions have 16 fraction bits, and the shift drops them. The floor at 64 minus Kite's 24
    // pixels leaves the centre at 40.
    EXPECT_EQ(64 - 24, run.trace.back()["y"] >> 16);
}

TEST_F(SystemMenuRuns, BFromEachScreenShowsThePreviousScreenAgain)
{
    // 3 opens player select, 5 the stage lists, 9 moves to SPECIAL, 11 opens
    // it; then B at 13 (back to the lists), 15 (players), 17 (main); 21 opens
    // the mod list and B at 23 leaves it.
    PlayResult run = Play("2 -\n1 A\n1 -\n1 A\n1 -\n1 DOWN\n1 -\n1 DOWN\n1 -\n1 A\n1 -\n1 B\n1 -\n1 B\n1 -\n1 B\n"
                   "1 -\n1 DOWN\n1 -\n1 A\n1 -\n1 B\n2 -\n",
                   25);
    ASSERT_EQ(0, run.exitCode) << run.err;
    ASSERT_EQ(25, run.lastStep);
    // The samples are taken one step after a press, with no button held, because the step of the
    // press itself can still draw the old layout.
    EXPECT_NE(run.hash[1], run.hash[4]);
    EXPECT_NE(run.hash[10], run.hash[12]);
    EXPECT_EQ(run.hash[10], run.hash[14]) << "stage select -> stage lists, cursor on SPECIAL";
    EXPECT_EQ(run.hash[4], run.hash[16]) << "stage lists -> player select";
    EXPECT_EQ(run.hash[1], run.hash[18]) << "player select -> main";
    EXPECT_NE(run.hash[1], run.hash[22]) << "mod list";
    EXPECT_NE(run.hash[1], run.hash[23]) << "the step of B still draws at the mod list's place";
    EXPECT_EQ(run.hash[1], run.hash[24]) << "mod list -> main";
    // No stage was started, so nothing was traced.
    EXPECT_TRUE(run.trace.empty());
}

TEST_F(SystemMenuRuns, AStageStartsFromEveryList)
{
    const struct {
        const char *what, *replay;
        int list, pos;
    } cases[] = {
        {"presentation", "1 A\n1 -\n1 A\n1 -\n1 A\n1 -\n1 A\n", STAGELIST_PRESENTATION, 0},
        {"regular, last row by wrapping up", "1 A\n1 -\n1 A\n1 -\n1 DOWN\n1 -\n1 A\n1 -\n1 UP\n1 -\n1 A\n",
         STAGELIST_REGULAR, 2},
        {"special, second row", "1 A\n1 -\n1 A\n1 -\n1 UP\n1 -\n1 UP\n1 -\n1 A\n1 -\n1 DOWN\n1 -\n1 START\n",
         STAGELIST_SPECIAL, 1},
        {"bonus", "1 A\n1 -\n1 A\n1 -\n1 UP\n1 -\n1 A\n1 -\n1 A\n", STAGELIST_BONUS, 0},
        {"B on the main screen", "2 -\n1 B\n", STAGELIST_PRESENTATION, 0},
    };
    // The four menu cases count from row 3 of the list screen: one UP wraps to bonus at row 9, and
    // two reach special at row 7. The replays are shorter than the 30 frames, so the stage gets
    // time to load and run.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PlayResult run = Play(c.replay, 30);
        ASSERT_EQ(0, run.exitCode) << run.err;
        // Must hold before front() and back() are used, which need at least one line.
        ASSERT_FALSE(run.trace.empty());
        EXPECT_EQ(c.list, run.trace.front()["list"]);
        EXPECT_EQ(c.pos, run.trace.front()["pos"]);
        EXPECT_EQ(30, run.trace.back()["step"]);
    }
}

TEST_F(SystemMenuRuns, QuitEndsTheProgramAfterItsFrame)
{
    const struct {
        const char *what, *replay;
        long quitStep;
    } cases[] = {
        {"down twice", "1 -\n1 DOWN\n1 -\n1 DOWN\n1 -\n1 A\n20 -\n", 6},
        {"up from 1 PLAYER", "2 -\n1 UP\n1 -\n1 START\n20 -\n", 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PlayResult run = Play(c.replay, 100);
        ASSERT_EQ(0, run.exitCode) << run.err;
        // The expected step is the one holding the confirming press: three pairs of idle and
        // button steps give 6, and two idle steps plus UP, idle and START give 5. The 20 idle
        // steps after it and the limit of 100 frames must not be reached.
        EXPECT_EQ(c.quitStep, run.lastStep);
        EXPECT_TRUE(run.trace.empty());
    }
    // WriteMenuGame creates no settings file, so this one was written by the program, which shows
    // that quitting from the menu does not skip it.
    EXPECT_TRUE(kt::FileExists(dir + "/settings.ini"));
}

} // namespace
