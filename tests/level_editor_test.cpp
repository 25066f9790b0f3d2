// kestal --dev's level editor without a window: the mouse and keys it is
// handed (as the window hands them over) edit the act's map as its
// documentation says, what it draws shows the map and the collision view,
// and closing with unsaved edits asks first.

#include <gtest/gtest.h>

#include <SDL2/SDL_scancode.h>

#include <string>

#include "host/common/Canvas.hpp"
#include "host/desktop/Window.hpp"
#include "host/dev/LevelEditor.hpp"
#include "host/dev/MapEditor.hpp"
#include "support/TestSupport.hpp"

namespace {

using host::WindowInput;

// The editor's layout, as documented: a 10-pixel status line, the view
// from x 0, the tile picker from (320, 20) in 16-pixel cells five to a row
// (the eraser first), the object palette from y 160 in 9-pixel rows.
const int kViewTop = 10, kPickerX = 320, kPickerY = 20, kTypesY = 160, kTypeRow = 9;

WindowInput Mouse(WindowInput::Kind kind, int x, int y, int button = 1)
{
    WindowInput in;
    in.kind = kind;
    in.x = x;
    in.y = y;
    in.button = button;
    return in;
}

WindowInput KeyDown(int key, bool ctrl = false)
{
    WindowInput in;
    in.kind = WindowInput::KeyDown;
    in.key = key;
    in.ctrl = ctrl;
    return in;
}

void Click(int x, int y, int button = 1)
{
    host::EditorInput(Mouse(WindowInput::MouseDown, x, y, button));
    host::EditorInput(Mouse(WindowInput::MouseUp, x, y, button));
}

struct LevelEditorTest : ::testing::Test {
    std::string src, map;
    void SetUp() override
    {
        src = kt::MakeTempDir() + "/src";
        ASSERT_EQ(0, kt::Run(std::string(KESTAL_TOOL_BIN) + " new " + kt::Quote(src)).exitCode);
        map = src + "/stages/Valley/Act1.tmj";
        std::string error;
        // The view's top-left at the act's (0, 0): screen (x, y) is act (x, y - 10).
        ASSERT_TRUE(host::EditorOpen(src, "Valley", "1", 0, 0, &error)) << error;
    }
    void TearDown() override { host::EditorClose(); }
    tiled::MapEditor Reread()
    {
        tiled::MapEditor ed;
        std::string error;
        EXPECT_TRUE(tiled::OpenAct(src, "Valley", "1", &ed, &error)) << error;
        return ed;
    }
};

TEST_F(LevelEditorTest, ADragPaintsOneStrokeAndCtrlZTakesItBackWhole)
{
    Click(kPickerX + 16 + 8, kPickerY + 8); // tile 0, after the eraser
    const int y = kViewTop + 5 * 16 + 8;    // row 5
    host::EditorInput(Mouse(WindowInput::MouseDown, 8 * 16 + 8, y));
    host::EditorInput(Mouse(WindowInput::MouseMove, 12 * 16 + 8, y)); // a jump of four cells leaves no gap
    host::EditorInput(Mouse(WindowInput::MouseUp, 12 * 16 + 8, y));
    EXPECT_TRUE(host::EditorUnsaved());
    host::EditorInput(KeyDown(SDL_SCANCODE_S, true));
    EXPECT_FALSE(host::EditorUnsaved());
    tiled::MapEditor ed = Reread();
    for (int x = 8; x <= 12; ++x) EXPECT_EQ(0, tiled::TileAt(ed, 0, x, 5)) << x;
    EXPECT_EQ(-1, tiled::TileAt(ed, 0, 13, 5));

    host::EditorInput(KeyDown(SDL_SCANCODE_Z, true));
    host::EditorInput(KeyDown(SDL_SCANCODE_S, true));
    ed = Reread();
    for (int x = 8; x <= 12; ++x) EXPECT_EQ(-1, tiled::TileAt(ed, 0, x, 5)) << x;
    EXPECT_EQ(kt::ReadText(std::string(KESTAL_SOURCE_DIR) + "/tools/starter/game/stages/Valley/Act1.tmj"),
              kt::ReadText(map));

    // The right button picks the tile under the pointer (the left wall's,
    // tile 8), the eraser clears.
    Click(8, kViewTop + 5 * 16 + 8, 3);
    Click(10 * 16 + 8, kViewTop + 2 * 16 + 8); // cell (10, 2) gets it
    host::EditorInput(KeyDown(SDL_SCANCODE_E));
    Click(16 + 8, kViewTop + 12 * 16 + 8); // and the ground's cell (1, 12) is erased
    ASSERT_NE(-1, tiled::TileAt(ed, 0, 1, 12));
    host::EditorInput(KeyDown(SDL_SCANCODE_S, true));
    ed = Reread();
    EXPECT_EQ(8, tiled::TileAt(ed, 0, 10, 2));
    EXPECT_EQ(-1, tiled::TileAt(ed, 0, 1, 12));
}

TEST_F(LevelEditorTest, ObjectsArePlacedDraggedGivenAPropertyAndDeleted)
{
    Click(kPickerX + 4, kTypesY + 3 * kTypeRow + 2); // Player, HUD, Gem, Spring
    Click(100, kViewTop + 50);                       // a Spring at (100, 50)
    for (int key : {SDL_SCANCODE_4, SDL_SCANCODE_2, SDL_SCANCODE_RETURN}) host::EditorInput(KeyDown(key));
    // Dragging the HUD (200, 120) by (+8, -4).
    host::EditorInput(Mouse(WindowInput::MouseDown, 201, kViewTop + 121));
    host::EditorInput(Mouse(WindowInput::MouseMove, 205, kViewTop + 119));
    host::EditorInput(Mouse(WindowInput::MouseMove, 209, kViewTop + 117));
    host::EditorInput(Mouse(WindowInput::MouseUp, 209, kViewTop + 117));
    // The Goal is far off; the first Gem (136, 168) goes.
    Click(136, kViewTop + 168);
    host::EditorInput(KeyDown(SDL_SCANCODE_DELETE));
    host::EditorInput(KeyDown(SDL_SCANCODE_S, true));

    const tiled::MapEditor ed = Reread();
    const tiled::MapObject *spring = tiled::FindObject(ed, 27);
    ASSERT_NE(nullptr, spring);
    EXPECT_EQ("Spring", spring->type);
    EXPECT_EQ(100, spring->x);
    EXPECT_EQ(50, spring->y);
    EXPECT_EQ(42, spring->property);
    const tiled::MapObject *hud = tiled::FindObject(ed, 2);
    ASSERT_NE(nullptr, hud);
    EXPECT_EQ(208, hud->x);
    EXPECT_EQ(116, hud->y);
    EXPECT_EQ(nullptr, tiled::FindObject(ed, 3));
    EXPECT_NE(nullptr, tiled::FindObject(ed, 4));

    // The drag was one step: one undo puts the Gem back, the next the HUD.
    host::EditorInput(KeyDown(SDL_SCANCODE_Z, true));
    host::EditorInput(KeyDown(SDL_SCANCODE_Z, true));
    host::EditorInput(KeyDown(SDL_SCANCODE_S, true));
    const tiled::MapEditor back = Reread();
    EXPECT_NE(nullptr, tiled::FindObject(back, 3));
    EXPECT_EQ(200, tiled::FindObject(back, 2)->x);
    EXPECT_EQ(42, tiled::FindObject(back, 27)->property);
}

TEST_F(LevelEditorTest, ItDrawsTheMapAndTheCollisionViewTintsSolidTiles)
{
    host::Canvas plain, tinted;
    plain.Reset(400, 240, 0xFF000000u);
    tinted.Reset(400, 240, 0xFF000000u);
    host::EditorDraw(&plain);
    host::EditorInput(KeyDown(SDL_SCANCODE_C));
    host::EditorDraw(&tinted);
    // The ground (rows 12 and below) is solid: its pixels take the red of
    // solid-from-all-sides; the sky above it stays as it was.
    long reddened = 0, sky = 0;
    const tiled::MapEditor ed = Reread();
    for (int cx = 2; cx < 18; ++cx) ASSERT_NE(-1, tiled::TileAt(ed, 0, cx, 13)) << "the ground has a hole";
    for (int y = kViewTop + 13 * 16; y < kViewTop + 14 * 16; ++y)
        for (int x = 32; x < 288; ++x) {
            const uint32_t a = plain.pixels[(size_t)y * 400 + x], b = tinted.pixels[(size_t)y * 400 + x];
            reddened += ((b >> 16) & 0xFF) > ((a >> 16) & 0xFF) && (b & 0xFF) < (a & 0xFF);
        }
    for (int y = kViewTop + 16; y < kViewTop + 4 * 16; ++y)
        for (int x = 32; x < 300; ++x) sky += plain.pixels[(size_t)y * 400 + x] != tinted.pixels[(size_t)y * 400 + x];
    EXPECT_GT(reddened, 256 * 16 * 9 / 10);
    EXPECT_EQ(0, sky);
    EXPECT_NE(plain.pixels, std::vector<uint32_t>(plain.pixels.size(), 0xFF000000u));
}

TEST_F(LevelEditorTest, ClosingWithUnsavedEditsAsksFirst)
{
    WindowInput close;
    close.kind = WindowInput::Close;
    EXPECT_FALSE(host::EditorInput(close)) << "nothing unsaved: the window may close";
    Click(100, kViewTop + 40);
    ASSERT_TRUE(host::EditorUnsaved());
    EXPECT_TRUE(host::EditorInput(close)) << "the close is held back";
    EXPECT_FALSE(host::EditorQuitChosen());
    host::EditorInput(KeyDown(SDL_SCANCODE_ESCAPE)); // go on editing
    EXPECT_FALSE(host::EditorQuitChosen());
    EXPECT_TRUE(host::EditorInput(close));
    host::EditorInput(KeyDown(SDL_SCANCODE_S)); // save and quit
    EXPECT_TRUE(host::EditorQuitChosen());
    EXPECT_FALSE(host::EditorUnsaved());
    EXPECT_EQ(0, tiled::TileAt(Reread(), 0, 6, 2));
}

} // namespace
