// The player's options menu without a window: moving through its screens,
// rebinding with swaps, resetting, the values it steps and what it reports
// changed, and Quit asking again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/OptionsMenu.hpp"

namespace {

using host::OptionsMove;
using host::OptionsScreen;

// Every code is distinct: keys run from 100 and buttons from 10, so entry 3 has key 103 and button
// 13, and a swapped code shows which entry it came from. The effects volume of 45 lies between two
// tens on purpose, for the test of its steps.
host::OptionsValues Values()
{
    host::OptionsValues v = {};
    for (int i = 0; i < host::kOptionButtons; ++i) {
        v.keys[i] = v.defaultKeys[i] = 100 + i;
        v.buttons[i] = v.defaultButtons[i] = 10 + i;
    }
    v.scale = 2;
    v.largestScale = 3;
    v.smooth = true;
    v.musicVolume = 100;
    v.effectsVolume = 45;
    return v;
}

// The flags of all the moves are merged, so a set flag tells that some move in the list raised it,
// not which one. Where that matters the tests send a single move.
unsigned Moves(host::OptionsMenu *m, std::vector<OptionsMove> moves)
{
    unsigned all = 0;
    for (OptionsMove move : moves) all |= host::MoveInOptions(m, move);
    return all;
}

TEST(OptionsMenu, BackGoesUpOneScreenAndClosesFromTheFirst)
{
    host::OptionsMenu m;
    host::OpenOptions(&m, Values());
    // A freshly opened menu has its cursor on item 0, so two Downs reach item 2, and accepting
    // that opens Display.
    EXPECT_EQ(Moves(&m, { OptionsMove::Down, OptionsMove::Down, OptionsMove::Accept }) & host::kOptionsScreen,
              host::kOptionsScreen);
    EXPECT_EQ(m.screen, OptionsScreen::Display);
    EXPECT_FALSE(Moves(&m, { OptionsMove::Back }) & host::kOptionsClosed);
    EXPECT_EQ(m.screen, OptionsScreen::Main);
    EXPECT_EQ(m.cursor, 2) << "back on the item that led to the screen";
    EXPECT_TRUE(Moves(&m, { OptionsMove::Back }) & host::kOptionsClosed);
    EXPECT_FALSE(m.open);

    // Resume closes too; Up from the first item wraps round to Quit.
    host::OpenOptions(&m, Values());
    EXPECT_TRUE(Moves(&m, { OptionsMove::Accept }) & host::kOptionsClosed);
    host::OpenOptions(&m, Values());
    Moves(&m, { OptionsMove::Up });
    // The items count from 0, so 4 is the last of five.
    EXPECT_EQ(m.cursor, 4);
}

TEST(OptionsMenu, QuitAsksAgainWithNoChosen)
{
    host::OptionsMenu m;
    host::OpenOptions(&m, Values());
    Moves(&m, { OptionsMove::Up, OptionsMove::Accept });
    ASSERT_EQ(m.screen, OptionsScreen::Quit);
    // Accepting No returns to the main screen with the cursor still on Quit, which is why the lone
    // Accept further down opens the question again.
    EXPECT_FALSE(Moves(&m, { OptionsMove::Accept }) & host::kOptionsQuit) << "No is chosen first";
    EXPECT_TRUE(m.open);
    EXPECT_EQ(m.screen, OptionsScreen::Main);
    Moves(&m, { OptionsMove::Accept });
    EXPECT_EQ(m.screen, OptionsScreen::Quit);
    // Left moves the choice from No to Yes before it is accepted.
    unsigned c = Moves(&m, { OptionsMove::Left, OptionsMove::Accept });
    EXPECT_TRUE(c & host::kOptionsQuit);
    EXPECT_FALSE(m.open);
}

// A code already bound to another button swaps with it; Back while waiting
// leaves everything as it was; Reset brings back the defaults.
TEST(OptionsMenu, RebindingSwapsOnConflictAndResetsToDefaults)
{
    host::OptionsMenu m;
    host::OpenOptions(&m, Values());
    Moves(&m, { OptionsMove::Down, OptionsMove::Accept }); // Controls
    Moves(&m, { OptionsMove::Down, OptionsMove::Down, OptionsMove::Down, OptionsMove::Accept }); // Right
    // The first items of Controls are the buttons in array order, so three Downs from item 0 wait
    // for entry 3.
    ASSERT_EQ(m.waiting, 3);
    EXPECT_EQ(host::MoveInOptions(&m, OptionsMove::Down), 0u) << "moves wait while a button waits";
    // Entry 3 holds 103 and entry 4 holds 104. Binding 104 to entry 3 hands 103 to entry 4, so no
    // key is lost or bound twice.
    unsigned c = host::BindKey(&m, 104); // A's key
    EXPECT_TRUE(c & host::kOptionsBindings);
    EXPECT_EQ(m.waiting, -1);
    EXPECT_EQ(m.values.keys[3], 104);
    EXPECT_EQ(m.values.keys[4], 103) << "A takes Right's old key";

    Moves(&m, { OptionsMove::Accept });
    // The cursor stays on the entry just bound, so one Accept waits for it again. Code 17 belongs
    // to entry 7, which gets 13 in exchange.
    EXPECT_TRUE(host::BindButton(&m, 17) & host::kOptionsBindings); // Start's button
    EXPECT_EQ(m.values.buttons[3], 17);
    EXPECT_EQ(m.values.buttons[7], 13);
    EXPECT_EQ(m.values.keys[3], 104) << "a button leaves the key alone";

    Moves(&m, { OptionsMove::Accept });
    EXPECT_FALSE(Moves(&m, { OptionsMove::Back }) & host::kOptionsBindings);
    EXPECT_EQ(m.waiting, -1);
    EXPECT_EQ(m.screen, OptionsScreen::Controls) << "Back while waiting only cancels";
    EXPECT_EQ(m.values.keys[3], 104);

    // Reset to defaults is the item after the eight buttons.
    while (m.cursor != host::kOptionButtons) Moves(&m, { OptionsMove::Down });
    // By now keys 3 and 4 and buttons 3 and 7 are swapped, so one Reset has to restore both
    // arrays.
    EXPECT_TRUE(Moves(&m, { OptionsMove::Accept }) & host::kOptionsBindings);
    for (int i = 0; i < host::kOptionButtons; ++i) {
        EXPECT_EQ(m.values.keys[i], 100 + i);
        EXPECT_EQ(m.values.buttons[i], 10 + i);
    }
}

TEST(OptionsMenu, DisplayAndSoundValuesStepWithinTheirRanges)
{
    host::OptionsMenu m;
    host::OptionsValues v = Values();
    v.fullScreen = true;
    host::OpenOptions(&m, v);
    Moves(&m, { OptionsMove::Down, OptionsMove::Down, OptionsMove::Accept }); // Display
    // A scale leaves full screen for a window of it.
    EXPECT_TRUE(Moves(&m, { OptionsMove::Right }) & host::kOptionsScale);
    EXPECT_EQ(m.values.scale, 3);
    EXPECT_FALSE(m.values.fullScreen);
    EXPECT_EQ(Moves(&m, { OptionsMove::Right }), 0u) << "3 is the largest that fits";
    // From 3 the first two moves give 2 and 1; the third finds the lowest scale and stays there.
    Moves(&m, { OptionsMove::Left, OptionsMove::Left, OptionsMove::Left });
    EXPECT_EQ(m.values.scale, 1);
    // Each row ties an item's place on the Display screen to the flag it reports and the value it
    // flips.
    struct Toggle {
        int item;
        unsigned change;
        bool host::OptionsValues::*field;
    } toggles[] = {
        { 1, host::kOptionsFullScreen, &host::OptionsValues::fullScreen },
        { 2, host::kOptionsBorderless, &host::OptionsValues::borderless },
        { 3, host::kOptionsSmooth, &host::OptionsValues::smooth },
        { 4, host::kOptionsVSync, &host::OptionsValues::vsync },
    };
    for (const Toggle &t : toggles) {
        // The cursor is set directly, so a row does not depend on where the one before it ended.
        m.cursor = t.item;
        const bool was = m.values.*t.field;
        EXPECT_TRUE(Moves(&m, { OptionsMove::Accept }) & t.change) << t.item;
        EXPECT_NE(m.values.*t.field, was) << t.item;
        // Left flips a switch just as Accept does, so the second flip puts back the value the row
        // started with.
        EXPECT_TRUE(Moves(&m, { OptionsMove::Left }) & t.change) << t.item;
        EXPECT_EQ(m.values.*t.field, was) << t.item;
    }

    // Back lands on Display, item 2 of the main screen, so one Down reaches Sound.
    Moves(&m, { OptionsMove::Back, OptionsMove::Down, OptionsMove::Accept }); // Sound
    ASSERT_EQ(m.screen, OptionsScreen::Sound);
    EXPECT_EQ(Moves(&m, { OptionsMove::Right }), 0u) << "music is at 100 already";
    EXPECT_TRUE(Moves(&m, { OptionsMove::Left }) & host::kOptionsMusic);
    EXPECT_EQ(m.values.musicVolume, 90);
    Moves(&m, { OptionsMove::Down });
    EXPECT_TRUE(Moves(&m, { OptionsMove::Right }) & host::kOptionsEffects);
    // From 45 a step right gives 50, not 55; the two steps left that follow give 40 and 30.
    EXPECT_EQ(m.values.effectsVolume, 50) << "a step lands on tens";
    Moves(&m, { OptionsMove::Left, OptionsMove::Left });
    EXPECT_EQ(m.values.effectsVolume, 30);
    // Three of the five steps go from 30 to 0, and the other two must not take the volume below
    // it.
    for (int i = 0; i < 5; ++i) Moves(&m, { OptionsMove::Left });
    EXPECT_EQ(m.values.effectsVolume, 0);
}

// The drawing dims the whole picture and puts every item's text on it.
TEST(OptionsMenu, DrawingDimsThePictureAndShowsTheScreen)
{
    host::OptionsMenu m;
    host::OpenOptions(&m, Values());
    host::Canvas c;
    c.Reset(400, 240, 0);
    // The menu holds only codes; the two callbacks turn a key code and a button code into the text
    // to draw.
    host::DrawOptions(m, &c, [](int) { return "K"; }, [](int) { return "b"; });
    long dimmed = 0, lit = 0;
    for (uint32_t p : c.pixels) {
        // The canvas starts at 0, so a high top byte can only come from the drawing.
        dimmed += (p >> 24) >= 0xA0;
        // The low 24 bits are compared as one number, so the highest of the three colour bytes all
        // but decides: 0xC10000 counts as lit.
        lit += (p & 0xFFFFFF) > 0xC0C0C0;
    }
    EXPECT_EQ(dimmed, 400L * 240) << "every pixel covered";
    EXPECT_GT(lit, 200) << "no text";
}

} // namespace
