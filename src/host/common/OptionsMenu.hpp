#ifndef KESTAL_HOST_OPTIONS_MENU_HPP
#define KESTAL_HOST_OPTIONS_MENU_HPP

// The player's options as a menu of screens (Resume, Controls, Display,
// Sound, Quit) over the values they change, and its drawing on a canvas.
// Pure state and arithmetic, no SDL: the window feeds it moves and keys,
// applies what it reports changed, and lays the canvas over the paused
// picture (never into a frame, a screenshot or a hash).
//
// Bindings are the host's codes (the desktop's SDL scancodes and controller
// buttons); a code bound to a second button swaps with that button's.

#include <stdint.h>

#include "input/Input.hpp"

#include "host/common/Canvas.hpp"

namespace host {

const int kOptionButtons = INPUT_DEVICE_ENTRIES; // UP DOWN LEFT RIGHT A B C START
const int kOptionsVolumeStep = 10;

struct OptionsValues {
    int keys[kOptionButtons];
    int buttons[kOptionButtons];
    int defaultKeys[kOptionButtons];
    int defaultButtons[kOptionButtons];
    int scale;        // 1 .. largestScale
    int largestScale; // the largest that fits the display
    bool fullScreen, borderless, smooth, vsync;
    int musicVolume, effectsVolume; // 0-100
};

enum class OptionsScreen { Main, Controls, Display, Sound, Quit };
enum class OptionsMove { Up, Down, Left, Right, Accept, Back };

// What a move or a binding changed, as bits, for the host to apply.
const unsigned kOptionsBindings = 1u << 0;
const unsigned kOptionsScale = 1u << 1;
const unsigned kOptionsFullScreen = 1u << 2;
const unsigned kOptionsBorderless = 1u << 3;
const unsigned kOptionsSmooth = 1u << 4;
const unsigned kOptionsVSync = 1u << 5;
const unsigned kOptionsMusic = 1u << 6;
const unsigned kOptionsEffects = 1u << 7;
const unsigned kOptionsScreen = 1u << 8; // another screen (the Sound screen lets the music play)
const unsigned kOptionsClosed = 1u << 9; // Resume, or Back from the first screen
const unsigned kOptionsQuit = 1u << 10;  // Quit, answered Yes
const unsigned kOptionsRedraw = 1u << 11;

struct OptionsMenu {
    bool open = false;
    OptionsScreen screen = OptionsScreen::Main;
    int cursor = 0;
    // The button waiting for its new key or controller button, or -1.
    int waiting = -1;
    OptionsValues values = {};
};

void OpenOptions(OptionsMenu *menu, const OptionsValues &values);
void CloseOptions(OptionsMenu *menu);
unsigned MoveInOptions(OptionsMenu *menu, OptionsMove move);
// While a button waits (menu->waiting >= 0): the key or controller button
// pressed becomes its binding; CancelBinding leaves it as it was.
unsigned BindKey(OptionsMenu *menu, int key);
unsigned BindButton(OptionsMenu *menu, int button);
unsigned CancelBinding(OptionsMenu *menu);

// The number of items on the screen shown.
int OptionsItemCount(const OptionsMenu &menu);

// The names shown for a key and a controller button.
typedef const char *(*OptionsCodeName)(int code);
// Draws the menu over a canvas of the picture's size (the picture is
// dimmed under it).
void DrawOptions(const OptionsMenu &menu, Canvas *canvas, OptionsCodeName keyName, OptionsCodeName buttonName);
// The sign shown while the game stands still for lack of focus.
void DrawPausedSign(Canvas *canvas);

} // namespace host

#endif
