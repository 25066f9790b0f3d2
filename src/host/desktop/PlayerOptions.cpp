// The player's options in the desktop window: which keys and buttons open
// and drive the menu, and applying each change at once (see
// PlayerOptions.hpp).

#include "host/desktop/PlayerOptions.hpp"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include "3ds/Console.hpp"
#include "audio/Audio.hpp"
#include "engine/KestalEngine.hpp"
#include "host/common/OptionsMenu.hpp"

namespace host {
namespace {


// Borrowed, not owned: set by AttachOptions and null again after DetachOptions. The helpers below
// read it unchecked, so ShowOptions and OptionsInput test it before they call any of them.
DesktopSettings *attached = nullptr;
bool escapeIsTheMenus = false;
OptionsMenu menu;
// Shared by OptionsCanvas and PausedSignCanvas: a pointer from either shows whatever was drawn
// last.
Canvas canvas;
bool quitAsked = false;

// The logical buttons in settings order.
enum { UP, DOWN, LEFT, RIGHT, BUTTON_A, BUTTON_B, BUTTON_C, START };

// Takes a snapshot for the menu to edit; Apply carries the edits back out.
OptionsValues CurrentValues()
{
    OptionsValues v = {};
    for (int i = 0; i < kOptionButtons; ++i) {
        v.keys[i] = attached->keys[i];
        v.buttons[i] = attached->buttons[i];
        v.defaultKeys[i] = DefaultKey(i);
        v.defaultButtons[i] = DefaultButton(i);
    }
    v.largestScale = WindowLargestScale();
    v.scale = WindowScaleForSettings();
    // A window already larger than the limit raises the limit, so the current scale stays in
    // range: with a largest of 3 and a scale of 4, both become 4.
    if (v.scale > v.largestScale)
        v.largestScale = v.scale;
    v.fullScreen = WindowFullScreen();
    v.borderless = WindowBorderless();
    v.smooth = WindowSmoothScaling();
    v.vsync = Engine.vsync;
    v.musicVolume = bgmVolume;
    v.effectsVolume = sfxVolume;
    return v;
}

// `changes` is a set of kOptions bits, and one call may carry several. menu.values already holds
// the new values, so each block only passes its own on.
void Apply(unsigned changes)
{
    OptionsValues &v = menu.values;
    if (changes & kOptionsBindings) {
        for (int i = 0; i < kOptionButtons; ++i) {
            attached->keys[i] = v.keys[i];
            attached->buttons[i] = v.buttons[i];
        }
        WindowSetBindings(*attached);
    }
    if (changes & kOptionsScale)
        WindowSetScale(v.scale);
    if (changes & kOptionsFullScreen)
        WindowSetFullScreen(v.fullScreen);
    // Read back after both setters, so the menu shows the state the window is really in, not the
    // one asked for.
    if (changes & (kOptionsScale | kOptionsFullScreen))
        v.fullScreen = WindowFullScreen();
    if (changes & kOptionsBorderless) {
        WindowSetBorderless(v.borderless);
        Engine.borderless = v.borderless;
    }
    if (changes & kOptionsSmooth) {
        WindowSetSmoothScaling(v.smooth);
        Engine.enhancedScaling = v.smooth;
    }
    if (changes & kOptionsVSync) {
        WindowSetVSync(v.vsync);
        // CurrentValues reads vsync from here, so without this the next opening would show the old
        // value.
        Engine.vsync = v.vsync;
    }
    if (changes & kOptionsMusic) {
        bgmVolume = v.musicVolume;
        SetMusicVolume(masterVolume);
    }
    if (changes & kOptionsEffects) {
        sfxVolume = v.effectsVolume;
        // Heard at once: the game's first effect at the new level.
        if (globalSFXCount > 0)
            PlaySfx(0, false);
    }
    if (changes & kOptionsQuit)
        quitAsked = true;
}

// Two ranges, because SDL's scancodes for F13 to F24 do not follow on from F12.
bool IsFunctionKey(int s) { return (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) || (s >= SDL_SCANCODE_F13 && s <= SDL_SCANCODE_F24); }

bool BoundKey(int s)
{
    for (int i = 0; i < kLogicalButtons; ++i)
        if (attached->keys[i] == s)
            return true;
    return false;
}

bool BoundButton(int b)
{
    for (int i = 0; i < kLogicalButtons; ++i)
        if (attached->buttons[i] == b)
            return true;
    return false;
}

// A key's meaning in the menu: the arrows, Enter, Space, Escape and
// Backspace, and the keys bound to the buttons for the same moves.
bool KeyMove(int s, OptionsMove *move)
{
    // The first match wins, so the order settles clashes: with Enter bound to BUTTON_B, Enter
    // means Back, as that test comes before Accept. *move is written only when the result is true.
    const int *keys = attached->keys;
    if (s == SDL_SCANCODE_UP || s == keys[UP])
        *move = OptionsMove::Up;
    else if (s == SDL_SCANCODE_DOWN || s == keys[DOWN])
        *move = OptionsMove::Down;
    else if (s == SDL_SCANCODE_LEFT || s == keys[LEFT])
        *move = OptionsMove::Left;
    else if (s == SDL_SCANCODE_RIGHT || s == keys[RIGHT])
        *move = OptionsMove::Right;
    else if (s == SDL_SCANCODE_ESCAPE || s == SDL_SCANCODE_BACKSPACE || s == keys[BUTTON_B])
        *move = OptionsMove::Back;
    else if (s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER || s == SDL_SCANCODE_SPACE || s == keys[BUTTON_A] ||
             s == keys[START])
        *move = OptionsMove::Accept;
    else
        return false;
    return true;
}

bool ButtonMove(int b, OptionsMove *move)
{
    const int *buttons = attached->buttons;
    if (b == SDL_CONTROLLER_BUTTON_DPAD_UP || b == buttons[UP])
        *move = OptionsMove::Up;
    else if (b == SDL_CONTROLLER_BUTTON_DPAD_DOWN || b == buttons[DOWN])
        *move = OptionsMove::Down;
    else if (b == SDL_CONTROLLER_BUTTON_DPAD_LEFT || b == buttons[LEFT])
        *move = OptionsMove::Left;
    else if (b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT || b == buttons[RIGHT])
        *move = OptionsMove::Right;
    else if (b == SDL_CONTROLLER_BUTTON_B || b == SDL_CONTROLLER_BUTTON_BACK || b == buttons[BUTTON_B])
        *move = OptionsMove::Back;
    else if (b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_START || b == buttons[BUTTON_A] ||
             b == buttons[START])
        *move = OptionsMove::Accept;
    else
        return false;
    return true;
}

// What opens the options while they are closed.
bool Opens(const WindowButtonInput &in)
{
    // Without the repeat test, an Escape still held after closing the menu would open it again.
    if (!in.down || in.repeat)
        return false;
    if (in.key) {
        if (in.code == SDL_SCANCODE_ESCAPE)
            return !escapeIsTheMenus && !BoundKey(in.code);
        return in.code == SDL_SCANCODE_F10 && escapeIsTheMenus;
    }
    // A Back button the player has bound belongs to the game and opens nothing.
    return in.code == SDL_CONTROLLER_BUTTON_BACK && !BoundButton(in.code);
}

} // namespace

// Keeps the pointer, so `settings` must stay alive until DetachOptions. A menu or quit answer left
// from an earlier run is cleared.
void AttachOptions(DesktopSettings *settings, bool devMenu)
{
    attached = settings;
    escapeIsTheMenus = devMenu;
    CloseOptions(&menu);
    quitAsked = false;
    WindowSetButtonHook(OptionsInput);
}

void DetachOptions()
{
    WindowSetButtonHook(nullptr);
    CloseOptions(&menu);
    attached = nullptr;
}

void ShowOptions()
{
    if (!attached || menu.open)
        return;
    OpenOptions(&menu, CurrentValues());
    // The open menu takes releases too, so a button held at this moment would otherwise seem held
    // to the game.
    WindowReleaseButtons();
}

bool OptionsShown() { return menu.open; }
bool OptionsWantSound() { return menu.open && menu.screen == OptionsScreen::Sound; }

bool TakeOptionsQuit()
{
    const bool asked = quitAsked;
    quitAsked = false;
    return asked;
}

// Returns true for input the options take. While the menu is open that is all input, even keys
// without a meaning there.
bool OptionsInput(const WindowButtonInput &in)
{
    if (!attached)
        return false;
    if (!menu.open) {
        if (!Opens(in))
            return false;
        ShowOptions();
        return true;
    }
    if (!in.down)
        return true;
    // A row is waiting for its new binding, so the press is not read as a menu move.
    if (menu.waiting >= 0) {
        // The Enter that began the wait may still be held; its repeats must not become the
        // binding.
        if (in.repeat)
            return true;
        if (in.key) {
            // Escape cancels, so it cannot be bound here. A function key is ignored and the wait
            // goes on.
            if (in.code == SDL_SCANCODE_ESCAPE)
                Apply(CancelBinding(&menu));
            else if (!IsFunctionKey(in.code))
                Apply(BindKey(&menu, in.code));
        }
        else if (in.code == SDL_CONTROLLER_BUTTON_BACK) {
            Apply(CancelBinding(&menu));
        }
        else {
            Apply(BindButton(&menu, in.code));
        }
        return true;
    }
    OptionsMove move;
    // The code's meaning depends on in.key: 11 is the H key as a scancode but D-pad up as a
    // controller button.
    if (in.key ? KeyMove(in.code, &move) : ButtonMove(in.code, &move)) {
        // Held arrows step on; a held Enter or Escape does not go on choosing.
        if (in.repeat && (move == OptionsMove::Accept || move == OptionsMove::Back))
            return true;
        Apply(MoveInOptions(&menu, move));
    }
    return true;
}

const Canvas *OptionsCanvas()
{
    canvas.Reset(TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT, 0);
    DrawOptions(menu, &canvas, KeyName, ControllerButtonName);
    return &canvas;
}

const Canvas *PausedSignCanvas()
{
    canvas.Reset(TOP_SCREEN_WIDTH, TOP_SCREEN_HEIGHT, 0);
    DrawPausedSign(&canvas);
    return &canvas;
}

} // namespace host
