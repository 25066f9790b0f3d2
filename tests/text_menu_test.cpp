/*
 * Checks a text menu from stored bytes to drawn pixels. One group of tests adds, edits and loads
 * rows, then reads the glyph numbers back out of the shared text buffer through each row's start
 * and size. A second group reuses that menu, paints a synthetic font into a graphics surface,
 * draws the menu and samples the frame buffer. Each test starts from a zeroed menu that has gone
 * through SetupTextMenu, which also serves mid-test to empty it again.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "gfx/SpriteSheets.hpp"
#include "menu/Text.hpp"
#include "render/Drawing.hpp"
#include "render/Sprites.hpp"
#include "support/TestSupport.hpp"

namespace {

std::vector<int> Glyphs(const TextMenu &m, int row)
{
    std::vector<int> g;
    // The cast keeps glyphs above 127 positive where char is signed; 250 would otherwise come back
    // as -6.
    for (int i = 0; i < m.entrySize[row]; ++i) g.push_back((uint8_t)m.textData[m.entryStart[row] + i]);
    return g;
}

class TextMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing first gives every field that SetupTextMenu leaves alone a known value.
        memset(&menu, 0, sizeof(menu));
        SetupTextMenu(&menu, 0);
    }
    TextMenu menu;
};

TEST_F(TextMenus, CharactersBecomeFontGlyphs)
{
    AddTextMenuEntry(&menu, "1 PLAYER");
    EXPECT_EQ(Glyphs(menu, 0), (std::vector<int>{ 28, 0, 16, 12, 1, 25, 5, 18 }));
    // Digits lose 21, so '0' (48) gives 27. Characters from ':' to 'e' lose 64 and wrap in a byte:
    // ':' (58) gives 250 and '[' (91) gives 27, the same glyph as '0'. From 'f' on the code is
    // kept, and a space is 0.
    AddTextMenuEntry(&menu, "09:?[`ae f~");
    EXPECT_EQ(Glyphs(menu, 1), (std::vector<int>{ 27, 36, 250, 255, 27, 32, 33, 37, 0, 'f', '~' }));
}

TEST_F(TextMenus, RowsPackOneAfterAnotherAndEditsStayInPlace)
{
    AddTextMenuEntry(&menu, "AB");
    AddTextMenuEntry(&menu, "C");
    AddTextMenuEntry(&menu, "");
    EXPECT_EQ(menu.rowCount, 3);
    EXPECT_EQ(menu.entryStart[0], 0);
    EXPECT_EQ(menu.entryStart[1], 2);
    EXPECT_EQ(menu.entrySize[0], 2);
    EXPECT_EQ(menu.entrySize[1], 1);
    EXPECT_EQ(menu.entrySize[2], 0);
    EXPECT_EQ(menu.textDataPos, 3);

    EditTextMenuEntry(&menu, "X", 0);
    EXPECT_EQ(menu.entryStart[1], 2);
    EXPECT_EQ(menu.entrySize[0], 1);
    EXPECT_EQ(Glyphs(menu, 0), (std::vector<int>{ 24 }));
    // Longer than the row's space: cut there, the next row is untouched.
    EditTextMenuEntry(&menu, "XYZ", 0);
    // Room is the distance to the next row's start, 2 - 0 = 2, and not the current size of 1, so a
    // row shortened by an edit can grow back.
    EXPECT_EQ(Glyphs(menu, 0), (std::vector<int>{ 24, 25 }));
    EXPECT_EQ(Glyphs(menu, 1), (std::vector<int>{ 3 }));

    SetupTextMenu(&menu, 0);
    EXPECT_EQ(menu.rowCount, 0);
    EXPECT_EQ(menu.textDataPos, 0);
}

TEST_F(TextMenus, CapacityIsCutNotOverrun)
{
    for (int i = 0; i < 130; ++i) AddTextMenuEntry(&menu, "AB");
    EXPECT_EQ(menu.rowCount, TEXTENTRY_MAX);
    SetupTextMenu(&menu, 0);
    std::string longText(5000, 'A');
    AddTextMenuEntry(&menu, longText.c_str());
    // With the buffer full, a new row is still counted but holds no glyphs.
    AddTextMenuEntry(&menu, "B");
    EXPECT_EQ(menu.textDataPos, TEXTDATA_MAX);
    EXPECT_EQ(menu.entrySize[0], TEXTDATA_MAX);
    EXPECT_EQ(menu.entrySize[1], 0);
}

TEST_F(TextMenus, ConfigListsFillRowsInFileOrder)
{
    std::string dir = kt::MakeTempDir();
    kt::GameConfigSpec spec;
    spec.scripts = { "A.txt" };
    spec.globals = { { "G", 5 } };
    spec.soundEffects = { "S.wav" };
    spec.players = { { "P1.ani", "P1.txt", "HERO" }, { "P2.ani", "P2.txt", "FRIEND" } };
    spec.lists[0] = { { "Title", "1", "TITLE", 0 } };
    spec.lists[2] = { { "Sp", "1", "SPECIAL A", 1 }, { "Sp", "2", "SPECIAL B", 2 } };
    spec.lists[3] = { { "Bo", "1", "BONUS", 1 } };
    kt::WriteGameConfig(dir, spec);
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    UseLooseFiles();

    // Selector 0 lists the player names, while 3 reads spec.lists[2], so the stage lists sit one
    // higher than their index. Selector 5 adds no rows.
    LoadConfigListText(&menu, 0);
    ASSERT_EQ(menu.rowCount, 2);
    EXPECT_EQ(Glyphs(menu, 1), (std::vector<int>{ 6, 18, 9, 5, 14, 4 }));

    SetupTextMenu(&menu, 0);
    LoadConfigListText(&menu, 3);
    ASSERT_EQ(menu.rowCount, 2);
    EXPECT_EQ(menu.entrySize[1], 9);
    EXPECT_EQ(Glyphs(menu, 1)[8], 2);
    EXPECT_EQ(menu.entryHighlight[0], 1);
    EXPECT_EQ(menu.entryHighlight[1], 2);

    SetupTextMenu(&menu, 0);
    LoadConfigListText(&menu, 5);
    EXPECT_EQ(menu.rowCount, 0);

    // The working directory belongs to the whole process, so later tests depend on it being put
    // back. No list is found from here, hence zero rows.
    ASSERT_EQ(chdir(cwd), 0);
    UseLooseFiles();
    LoadConfigListText(&menu, 0);
    EXPECT_EQ(menu.rowCount, 0);
}

// A font sheet where glyph g's normal cell is filled with g and its
// highlighted cell with g + 100, so the frame shows what was drawn where.
class MenuDrawing : public TextMenus {
protected:
    void SetUp() override
    {
        TextMenus::SetUp();
        SetScreenSize(400, 240);
        // The frame buffer outlives a single test, so it is created just once.
        if (!Engine.pixelBuffer)
            InitRenderDevice();
        ClearScreen(0);
        ClearGraphicsData();
        textMenuSurfaceNo = 2;
        GFXSurface &s = gfxSurface[2];
        strcpy(s.fileName, "font");
        s.width = 16;
        s.height = 8 * 40;
        s.dataPosition = 1000;
        // Glyph 0 has no cell, since cells start at glyph 1; glyph 2 begins at 1000 + 8 * 16 =
        // 1128. The largest value, 140, still fits a byte.
        for (int g = 1; g <= 40; ++g)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x)
                    graphicData[1000 + ((g - 1) * 8 + y) * 16 + x] = (uint8_t)(x < 8 ? g : g + 100);
    }
    int At(int x, int y) { return Engine.pixelBuffer[y * SCREEN_XSIZE + x]; }
    // Glyph cells of one text row starting at x.
    std::vector<int> Row(int x, int y, int n)
    {
        std::vector<int> r;
        // Sampling 3 pixels inside each 8x8 cell avoids its edges.
        for (int i = 0; i < n; ++i) r.push_back(At(x + 8 * i + 3, y + 3));
        return r;
    }
};

TEST_F(MenuDrawing, AlignmentPlacesRowsAndZeroLeavesAGap)
{
    AddTextMenuEntry(&menu, "AB CD");
    menu.selectionCount = 1;
    // Row 5 doesn't exist, so nothing is highlighted and plain glyph values are expected.
    menu.selection1 = 5;
    menu.alignment = 2;
    DrawTextMenu(&menu, 100, 16);
    EXPECT_EQ(At(83, 19), 0);
    // Centring halves the glyph count before scaling: 5 / 2 = 2, and 100 - 2 * 8 = 84, not 80.
    EXPECT_EQ(Row(84, 16, 5), (std::vector<int>{ 1, 2, 0, 3, 4 }));

    ClearScreen(0);
    menu.alignment = 1;
    DrawTextMenu(&menu, 100, 16);
    // Right alignment ends the row just before x: 100 - 5 * 8 = 60.
    EXPECT_EQ(Row(60, 16, 5), (std::vector<int>{ 1, 2, 0, 3, 4 }));
    EXPECT_EQ(At(100, 19), 0);

    ClearScreen(0);
    menu.alignment = 3;
    DrawTextMenu(&menu, 100, 16);
    for (int x = 0; x < SCREEN_XSIZE; ++x) ASSERT_EQ(At(x, 19), 0);
}

TEST_F(MenuDrawing, SelectionModesHighlightRows)
{
    for (const char *t : { "A", "B", "CD", "E" }) AddTextMenuEntry(&menu, t);
    menu.alignment = 0;
    menu.selectionCount = 2;
    menu.selection1 = 1;
    menu.selection2 = 3;
    DrawTextMenu(&menu, 0, 0);
    EXPECT_EQ(Row(0, 0, 1)[0], 1);
    EXPECT_EQ(Row(0, 8, 1)[0], 102);
    EXPECT_EQ(Row(0, 16, 2), (std::vector<int>{ 3, 4 }));
    EXPECT_EQ(Row(0, 24, 1)[0], 105);

    // Mode 3: the last row at or above the cursor marked exactly 1 is drawn
    // again highlighted except for its last glyph.
    ClearScreen(0);
    menu.selectionCount = 3;
    menu.selection1 = 3;
    menu.entryHighlight[0] = 1;
    menu.entryHighlight[1] = 2;
    menu.entryHighlight[2] = 1;
    DrawTextMenu(&menu, 0, 0);
    // Drawing itself stores the row it found in selection2, replacing the 3 set earlier; 255 means
    // no row matched.
    EXPECT_EQ(menu.selection2, 2);
    EXPECT_EQ(Row(0, 0, 1)[0], 1);
    EXPECT_EQ(Row(0, 16, 2), (std::vector<int>{ 103, 4 }));
    EXPECT_EQ(Row(0, 24, 1)[0], 105);

    memset(menu.entryHighlight, 0, sizeof(menu.entryHighlight));
    DrawTextMenu(&menu, 0, 0);
    EXPECT_EQ(menu.selection2, 255);

    ClearScreen(0);
    // Mode 0 draws no rows at all, which shows only because the screen was cleared first.
    menu.selectionCount = 0;
    DrawTextMenu(&menu, 0, 0);
    EXPECT_EQ(At(3, 3), 0);
}

} // namespace
