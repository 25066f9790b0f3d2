// The player's options menu: its screens and items, moving between them,
// changing values, rebinding with swaps, and drawing it (see
// OptionsMenu.hpp).

#include "host/common/OptionsMenu.hpp"

#include <stdio.h>

#include <string>

#include "game/Settings.hpp"

namespace host {
namespace {

// The first screen's items, in order; each of the others ends with Back.
enum MainItem { MAIN_RESUME, MAIN_CONTROLS, MAIN_DISPLAY, MAIN_SOUND, MAIN_QUIT, MAIN_COUNT };
// Each value is both a cursor position and the row DrawOptions fills, so moving an item here moves
// it on screen. The COUNT entry has to stay last, as the cursor wraps at it.
enum DisplayItem { DISPLAY_SCALE, DISPLAY_FULL_SCREEN, DISPLAY_BORDERLESS, DISPLAY_SMOOTH, DISPLAY_VSYNC, DISPLAY_BACK, DISPLAY_COUNT };
enum SoundItem { SOUND_MUSIC, SOUND_EFFECTS, SOUND_BACK, SOUND_COUNT };
// Rows 0 to kOptionButtons - 1 are the buttons themselves, so on this screen the cursor doubles as
// the index into the binding tables.
const int kControlsReset = kOptionButtons, kControlsBack = kOptionButtons + 1, kControlsCount = kOptionButtons + 2;
enum QuitItem { QUIT_YES, QUIT_NO, QUIT_COUNT };

// Every change of screen while the menu is open goes through here, which also drops a pending
// binding.
unsigned Enter(OptionsMenu *m, OptionsScreen screen, int cursor)
{
    m->screen = screen;
    m->cursor = cursor;
    m->waiting = -1;
    return kOptionsScreen | kOptionsRedraw;
}

// Back one screen: to the item of the first screen that led there.
unsigned Leave(OptionsMenu *m)
{
    switch (m->screen) {
        case OptionsScreen::Main: CloseOptions(m); return kOptionsClosed | kOptionsRedraw;
        case OptionsScreen::Controls: return Enter(m, OptionsScreen::Main, MAIN_CONTROLS);
        case OptionsScreen::Display: return Enter(m, OptionsScreen::Main, MAIN_DISPLAY);
        case OptionsScreen::Sound: return Enter(m, OptionsScreen::Main, MAIN_SOUND);
        case OptionsScreen::Quit: return Enter(m, OptionsScreen::Main, MAIN_QUIT);
    }
    return 0;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Left, Right (step -1 or +1) or Accept (step 0: toggles, or goes round to
// the first value after the last) on the Display and Sound screens.
unsigned Change(OptionsMenu *m, int step)
{
    OptionsValues &v = m->values;
    if (m->screen == OptionsScreen::Display) {
        switch (m->cursor) {
            case DISPLAY_SCALE: {
                // A largest scale below 1 counts as 1, which keeps the range for Clamp from
                // turning upside down.
                const int largest = v.largestScale < 1 ? 1 : v.largestScale;
                // With a largest scale of 3, Accept goes 1, 2, 3, 1, while Right stops at 3 and
                // Left at 1.
                int next = step == 0 ? (v.scale >= largest ? 1 : v.scale + 1) : Clamp(v.scale + step, 1, largest);
                // A scale sizes a window: full screen is left for it.
                if (next == v.scale && !v.fullScreen)
                    return 0;
                v.scale = next;
                v.fullScreen = false;
                return kOptionsScale | kOptionsRedraw;
            }
            // The switches ignore the step, so Left, Right and Accept all flip them.
            case DISPLAY_FULL_SCREEN: v.fullScreen = !v.fullScreen; return kOptionsFullScreen | kOptionsRedraw;
            case DISPLAY_BORDERLESS: v.borderless = !v.borderless; return kOptionsBorderless | kOptionsRedraw;
            case DISPLAY_SMOOTH: v.smooth = !v.smooth; return kOptionsSmooth | kOptionsRedraw;
            case DISPLAY_VSYNC: v.vsync = !v.vsync; return kOptionsVSync | kOptionsRedraw;
            default: return 0;
        }
    }
    if (m->screen == OptionsScreen::Sound && (m->cursor == SOUND_MUSIC || m->cursor == SOUND_EFFECTS)) {
        int *volume = m->cursor == SOUND_MUSIC ? &v.musicVolume : &v.effectsVolume;
        // Steps land on whole steps, whatever the file held.
        const int s = kOptionsVolumeStep;
        int next = 0;
        // Division rounds down going up, and the added s - 1 rounds up going down. If the step
        // were 10, 37 would go up to 40 or down to 30, and 40 to 50 or 30. Accept climbs the same
        // way, but from 100 it returns to 0.
        if (step > 0)
            next = Clamp((*volume / s + 1) * s, 0, 100);
        else if (step < 0)
            next = Clamp(((*volume + s - 1) / s - 1) * s, 0, 100);
        else
            next = *volume >= 100 ? 0 : Clamp((*volume / s + 1) * s, 0, 100);
        // At either end, such as Right at 100, nothing is reported, so the caller has no change to
        // apply.
        if (next == *volume)
            return 0;
        *volume = next;
        return (m->cursor == SOUND_MUSIC ? kOptionsMusic : kOptionsEffects) | kOptionsRedraw;
    }
    return 0;
}

// Carries out the chosen item. The result combines flags telling the caller what changed; 0 means
// nothing did, not even the picture.
unsigned Accept(OptionsMenu *m)
{
    switch (m->screen) {
        case OptionsScreen::Main:
            switch (m->cursor) {
                case MAIN_RESUME: CloseOptions(m); return kOptionsClosed | kOptionsRedraw;
                case MAIN_CONTROLS: return Enter(m, OptionsScreen::Controls, 0);
                case MAIN_DISPLAY: return Enter(m, OptionsScreen::Display, 0);
                case MAIN_SOUND: return Enter(m, OptionsScreen::Sound, 0);
                // The cursor starts on No, so pressing Accept twice on Quit returns to the first
                // screen and does not end the game.
                case MAIN_QUIT: return Enter(m, OptionsScreen::Quit, QUIT_NO);
                default: return 0;
            }
        case OptionsScreen::Controls:
            if (m->cursor < kOptionButtons) {
                // From here the menu waits for BindKey or BindButton; until one of them or a
                // cancel comes, MoveInOptions lets nothing but Back through.
                m->waiting = m->cursor;
                return kOptionsRedraw;
            }
            if (m->cursor == kControlsReset) {
                for (int i = 0; i < kOptionButtons; ++i) {
                    m->values.keys[i] = m->values.defaultKeys[i];
                    m->values.buttons[i] = m->values.defaultButtons[i];
                }
                return kOptionsBindings | kOptionsRedraw;
            }
            return Leave(m);
        case OptionsScreen::Display:
            if (m->cursor == DISPLAY_BACK)
                return Leave(m);
            return Change(m, 0);
        case OptionsScreen::Sound:
            if (m->cursor == SOUND_BACK)
                return Leave(m);
            return Change(m, 0);
        case OptionsScreen::Quit:
            if (m->cursor == QUIT_YES) {
                CloseOptions(m);
                return kOptionsQuit | kOptionsClosed | kOptionsRedraw;
            }
            return Leave(m);
    }
    return 0;
}

// Gives button `b` the code, and the button that had it the code `b` had.
unsigned Bind(OptionsMenu *m, int *codes, int code)
{
    // The wait ends before the check, so it is over whatever happens next. With no button waiting,
    // the tables stay as they are.
    const int b = m->waiting;
    m->waiting = -1;
    if (b < 0 || b >= kOptionButtons)
        return kOptionsRedraw;
    // The old code must be handed over before codes[b] is overwritten. If button 0 has 10 and
    // button 1 has 20, giving 10 to button 1 leaves button 0 with 20. The loop runs on after a
    // match, so if several buttons shared the code, each of them gets the old one.
    for (int i = 0; i < kOptionButtons; ++i)
        if (i != b && codes[i] == code)
            codes[i] = codes[b];
    codes[b] = code;
    return kOptionsBindings | kOptionsRedraw;
}

std::string OnOff(bool on) { return on ? "On" : "Off"; }

// The top byte is alpha: kDim and kPanel are below 0xFF and let the picture show through, the rest
// are opaque.
const uint32_t kDim = 0xA0000000u;
const uint32_t kPanel = 0xE0101828u;
const uint32_t kFrame = 0xFF8090B0u;
const uint32_t kTitleInk = 0xFFFFE080u;
const uint32_t kInk = 0xFFD0D8E0u;
const uint32_t kChosenInk = 0xFFFFFFFFu;
const uint32_t kChosenBack = 0xFF305080u;
const uint32_t kHintInk = 0xFF90A0B0u;

} // namespace

// The menu works on its own copy of the values. Changes made in it do not reach the caller's
// argument; the returned flags say which parts of the copy to read back.
void OpenOptions(OptionsMenu *menu, const OptionsValues &values)
{
    menu->open = true;
    menu->screen = OptionsScreen::Main;
    menu->cursor = MAIN_RESUME;
    menu->waiting = -1;
    menu->values = values;
}

// The values are left alone, so the caller can still read them after the menu has closed.
void CloseOptions(OptionsMenu *menu)
{
    menu->open = false;
    menu->screen = OptionsScreen::Main;
    menu->cursor = 0;
    menu->waiting = -1;
}

int OptionsItemCount(const OptionsMenu &menu)
{
    switch (menu.screen) {
        case OptionsScreen::Main: return MAIN_COUNT;
        case OptionsScreen::Controls: return kControlsCount;
        case OptionsScreen::Display: return DISPLAY_COUNT;
        case OptionsScreen::Sound: return SOUND_COUNT;
        case OptionsScreen::Quit: return QUIT_COUNT;
    }
    // Not 0, because MoveInOptions divides by this count.
    return 1;
}

unsigned MoveInOptions(OptionsMenu *menu, OptionsMove move)
{
    if (!menu->open)
        return 0;
    // While a button waits for its code the cursor must not move and Accept must not start another
    // binding, so every move but Back is dropped.
    if (menu->waiting >= 0)
        return move == OptionsMove::Back ? CancelBinding(menu) : 0;
    const int count = OptionsItemCount(*menu);
    switch (move) {
        // Adding count - 1 steps back without going negative, where % would give a negative
        // cursor. On the first screen, with 5 items, Up from 0 gives (0 + 4) % 5 = 4, the last
        // item.
        case OptionsMove::Up: menu->cursor = (menu->cursor + count - 1) % count; return kOptionsRedraw;
        case OptionsMove::Down: menu->cursor = (menu->cursor + 1) % count; return kOptionsRedraw;
        case OptionsMove::Left:
        case OptionsMove::Right:
            if (menu->screen == OptionsScreen::Quit) {
                menu->cursor = menu->cursor == QUIT_YES ? QUIT_NO : QUIT_YES;
                return kOptionsRedraw;
            }
            // On the first screen and on Controls this changes nothing and returns 0.
            return Change(menu, move == OptionsMove::Left ? -1 : 1);
        case OptionsMove::Accept: return Accept(menu);
        case OptionsMove::Back: return Leave(menu);
    }
    return 0;
}

// Keys and controller buttons have separate tables but share one wait: whichever code arrives
// first ends it, and the other table keeps its entry. Swaps stay within one table.
unsigned BindKey(OptionsMenu *menu, int key) { return Bind(menu, menu->values.keys, key); }
unsigned BindButton(OptionsMenu *menu, int button) { return Bind(menu, menu->values.buttons, button); }

unsigned CancelBinding(OptionsMenu *menu)
{
    // Nothing is stored until a code arrives, so ending the wait is enough to keep the old
    // binding.
    menu->waiting = -1;
    return kOptionsRedraw;
}

void DrawOptions(const OptionsMenu &menu, Canvas *canvas, OptionsCodeName keyName, OptionsCodeName buttonName)
{
    // This comes before the open check, so a closed menu still darkens the canvas and draws
    // nothing else.
    canvas->FillRect(0, 0, canvas->width, canvas->height, kDim);
    if (!menu.open)
        return;
    const OptionsValues &v = menu.values;
    struct Row {
        std::string label, value;
    };
    // Sized for Controls, which has to have at least as many rows as any other screen; Display
    // already needs 6.
    Row rows[kControlsCount];
    const int count = OptionsItemCount(menu);
    const char *title = "Options";
    std::string hint = "Arrows move, Enter chooses, Escape goes back";
    switch (menu.screen) {
        case OptionsScreen::Main: {
            const char *labels[MAIN_COUNT] = { "Resume", "Controls", "Display", "Sound", "Quit" };
            for (int i = 0; i < MAIN_COUNT; ++i) rows[i].label = labels[i];
            hint = "Arrows move, Enter chooses, Escape resumes";
            break;
        }
        case OptionsScreen::Controls:
            title = "Controls";
            for (int i = 0; i < kOptionButtons; ++i) {
                // A missing naming function or an empty name shows as "-". A function that is
                // given has to return a string, since its first character is read without a null
                // check.
                const char *k = keyName ? keyName(v.keys[i]) : "";
                const char *b = buttonName ? buttonName(v.buttons[i]) : "";
                rows[i].label = kButtonSettingKeys[i];
                rows[i].value = menu.waiting == i ? "press a key or button..." : std::string(*k ? k : "-") + "  /  " + (*b ? b : "-");
            }
            rows[kControlsReset].label = "Reset to defaults";
            rows[kControlsBack].label = "Back";
            hint = menu.waiting >= 0 ? "Escape leaves it as it was" : "Enter, then the new key or controller button";
            break;
        case OptionsScreen::Display: {
            title = "Display";
            rows[DISPLAY_SCALE] = { "Window scale", std::to_string(v.scale) + "x" };
            rows[DISPLAY_FULL_SCREEN] = { "Full screen", OnOff(v.fullScreen) };
            rows[DISPLAY_BORDERLESS] = { "Borderless", OnOff(v.borderless) };
            rows[DISPLAY_SMOOTH] = { "Smooth scaling", OnOff(v.smooth) };
            rows[DISPLAY_VSYNC] = { "VSync", OnOff(v.vsync) };
            rows[DISPLAY_BACK].label = "Back";
            hint = "Left and right change";
            break;
        }
        case OptionsScreen::Sound:
            title = "Sound";
            rows[SOUND_MUSIC] = { "Music", std::to_string(v.musicVolume) + "%" };
            rows[SOUND_EFFECTS] = { "Effects", std::to_string(v.effectsVolume) + "%" };
            rows[SOUND_BACK].label = "Back";
            hint = "Left and right change";
            break;
        case OptionsScreen::Quit:
            title = "Quit the game?";
            rows[QUIT_YES].label = "Yes";
            rows[QUIT_NO].label = "No";
            hint = "";
            break;
    }
    const int rowHeight = kGlyphLineHeight + 3;
    // The height follows the row count: 5 items at 12 pixels a row give 34 + 60 + 16 = 110. The 34
    // takes in the title, the 16 the hint line.
    const int w = 300, h = 34 + count * rowHeight + 16;
    // On a canvas smaller than the panel these go negative, which is fine because the canvas
    // clips.
    const int x = (canvas->width - w) / 2, y = (canvas->height - h) / 2;
    canvas->FillRect(x, y, w, h, kPanel);
    canvas->Rect(x, y, w, h, kFrame);
    canvas->Text(x + (w - TextWidth(title)) / 2, y + 8, title, kTitleInk);
    for (int i = 0; i < count; ++i) {
        const int ry = y + 26 + i * rowHeight;
        const bool chosen = i == menu.cursor;
        // The bar starts 2 pixels above the text and is 11 high, leaving 2 below the 7-pixel
        // glyphs and a 1-pixel gap to the next row.
        if (chosen)
            canvas->FillRect(x + 8, ry - 2, w - 16, rowHeight - 1, kChosenBack);
        const uint32_t ink = chosen ? kChosenInk : kInk;
        canvas->Text(x + 14, ry, rows[i].label, ink);
        // Values are placed by their width so that they line up at the right edge, 14 pixels in,
        // matching the labels' margin on the left.
        if (!rows[i].value.empty())
            canvas->Text(x + w - 14 - TextWidth(rows[i].value), ry, rows[i].value, ink);
    }
    if (!hint.empty())
        canvas->Text(x + (w - TextWidth(hint)) / 2, y + h - 12, hint, kHintInk);
}

// Needs no menu state. The sign is 9 + 8 = 17 high, so text 5 down leaves 5 pixels above and below
// the 7-pixel glyphs.
void DrawPausedSign(Canvas *canvas)
{
    const char *text = "Paused";
    const int w = TextWidth(text) + 16, h = kGlyphLineHeight + 8;
    const int x = (canvas->width - w) / 2, y = (canvas->height - h) / 2;
    canvas->FillRect(x, y, w, h, kPanel);
    canvas->Rect(x, y, w, h, kFrame);
    canvas->Text(x + 8, y + 5, text, kChosenInk);
}

} // namespace host
