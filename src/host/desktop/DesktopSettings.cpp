// Key and controller bindings and the desktop's settings keys (see
// DesktopSettings.hpp): the rows handed to the engine's settings table, and
// the name tables they read and write by.

#include "host/desktop/DesktopSettings.hpp"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"
#include "engine/Ini.hpp"
#include "engine/SettingsTable.hpp"
#include "game/Settings.hpp"
#include "input/Input.hpp"

namespace host {

namespace {

// The default bindings, in the engine's order of the logical buttons
// (input/Input's kLogicalButtonBits, the order of kButtonSettingKeys).
struct DefaultBinding {
    SDL_Scancode scancode;
    SDL_GameControllerButton button;
};
// Row i belongs to the logical button i, the same index that picks the key name, the console bits
// and the settings row. Moving a row here alone would give its default to another button.
const DefaultBinding kButtons[kLogicalButtons] = {
    { SDL_SCANCODE_UP, SDL_CONTROLLER_BUTTON_DPAD_UP },
    { SDL_SCANCODE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN },
    { SDL_SCANCODE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT },
    { SDL_SCANCODE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT },
    { SDL_SCANCODE_Z, SDL_CONTROLLER_BUTTON_A },
    { SDL_SCANCODE_X, SDL_CONTROLLER_BUTTON_B },
    { SDL_SCANCODE_C, SDL_CONTROLLER_BUTTON_X },
    { SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_START },
};
// Used twice, for the starting value and for the row's default, so that the two can't drift apart.
const bool kPauseOnFocusLossByDefault = true;
// No display is this large; a remembered size beyond it is cut to it.
const int kMaxWindowSide = 32768;

// SDL's names for the scancodes a keyboard has (SDL_GetScancodeName), by
// scancode; "" where SDL has none. desktop_host_test holds every entry to
// SDL's own.
const char *const kKeyNames[] = {
    /*   0 */ "", "", "", "", "A", "B", "C", "D",
    /*   8 */ "E", "F", "G", "H", "I", "J", "K", "L",
    /*  16 */ "M", "N", "O", "P", "Q", "R", "S", "T",
    /*  24 */ "U", "V", "W", "X", "Y", "Z", "1", "2",
    /*  32 */ "3", "4", "5", "6", "7", "8", "9", "0",
    /*  40 */ "Return", "Escape", "Backspace", "Tab", "Space", "-", "=", "[",
    /*  48 */ "]", "\\", "#", ";", "'", "`", ",", ".",
    /*  56 */ "/", "CapsLock", "F1", "F2", "F3", "F4", "F5", "F6",
    /*  64 */ "F7", "F8", "F9", "F10", "F11", "F12", "PrintScreen", "ScrollLock",
    /*  72 */ "Pause", "Insert", "Home", "PageUp", "Delete", "End", "PageDown", "Right",
    /*  80 */ "Left", "Down", "Up", "Numlock", "Keypad /", "Keypad *", "Keypad -", "Keypad +",
    /*  88 */ "Keypad Enter", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5", "Keypad 6", "Keypad 7",
    /*  96 */ "Keypad 8", "Keypad 9", "Keypad 0", "Keypad .", "", "Application", "Power", "Keypad =",
    /* 104 */ "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20",
    /* 112 */ "F21", "F22", "F23", "F24", "Execute", "Help", "Menu", "Select",
    /* 120 */ "Stop", "Again", "Undo", "Cut", "Copy", "Paste", "Find", "Mute",
    /* 128 */ "VolumeUp", "VolumeDown", "", "", "", "Keypad ,", "Keypad = (AS400)", "",
    /* 136 */ "", "", "", "", "", "", "", "",
    /* 144 */ "", "", "", "", "", "", "", "",
    /* 152 */ "", "AltErase", "SysReq", "Cancel", "Clear", "Prior", "Return", "Separator",
    /* 160 */ "Out", "Oper", "Clear / Again", "CrSel", "ExSel", "", "", "",
    /* 168 */ "", "", "", "", "", "", "", "",
    /* 176 */ "Keypad 00", "Keypad 000", "ThousandsSeparator", "DecimalSeparator", "CurrencyUnit", "CurrencySubUnit", "Keypad (", "Keypad )",
    /* 184 */ "Keypad {", "Keypad }", "Keypad Tab", "Keypad Backspace", "Keypad A", "Keypad B", "Keypad C", "Keypad D",
    /* 192 */ "Keypad E", "Keypad F", "Keypad XOR", "Keypad ^", "Keypad %", "Keypad <", "Keypad >", "Keypad &",
    /* 200 */ "Keypad &&", "Keypad |", "Keypad ||", "Keypad :", "Keypad #", "Keypad Space", "Keypad @", "Keypad !",
    /* 208 */ "Keypad MemStore", "Keypad MemRecall", "Keypad MemClear", "Keypad MemAdd", "Keypad MemSubtract", "Keypad MemMultiply", "Keypad MemDivide", "Keypad +/-",
    /* 216 */ "Keypad Clear", "Keypad ClearEntry", "Keypad Binary", "Keypad Octal", "Keypad Decimal", "Keypad Hexadecimal", "", "",
    /* 224 */ "Left Ctrl", "Left Shift", "Left Alt", "Left GUI", "Right Ctrl", "Right Shift", "Right Alt", "Right GUI",
    /* 232 */ "", "", "", "", "", "", "", "",
    /* 240 */ "", "", "", "", "", "", "", "",
    /* 248 */ "", "", "", "", "", "", "", "",
    /* 256 */ "", "ModeSwitch", "AudioNext", "AudioPrev", "AudioStop", "AudioPlay", "AudioMute", "MediaSelect",
    /* 264 */ "WWW", "Mail", "Calculator", "Computer", "AC Search", "AC Home", "AC Back", "AC Forward",
    /* 272 */ "AC Stop", "AC Refresh", "AC Bookmarks", "BrightnessDown", "BrightnessUp", "DisplaySwitch", "KBDIllumToggle", "KBDIllumDown",
    /* 280 */ "KBDIllumUp", "Eject", "Sleep", "App1", "App2", "AudioRewind", "AudioFastForward", "SoftLeft",
    /* 288 */ "SoftRight", "Call", "EndCall",
};
// The last entry is 290, "EndCall", so the count is 291. KeyName answers any scancode from there
// on with an empty name.
const int kKeyNameCount = (int)(sizeof(kKeyNames) / sizeof(kKeyNames[0]));
// Only an upper bound: the table may end before SDL's last scancode, as lookups past its end are
// caught by range checks.
static_assert(kKeyNameCount <= SDL_NUM_SCANCODES, "a scancode SDL does not have");

// SDL's controller button names (SDL_GameControllerGetStringForButton), by
// button.
const char *const kButtonNames[] = {
    "a",  "b",     "x",      "y",      "back",     "guide", "start", "leftstick", "rightstick", "leftshoulder", "rightshoulder",
    "dpup", "dpdown", "dpleft", "dpright", "misc1", "paddle1", "paddle2", "paddle3",   "paddle4",    "touchpad",
};
const int kButtonNameCount = (int)(sizeof(kButtonNames) / sizeof(kButtonNames[0]));
// Equality here, not a bound: should SDL gain a button, the build stops until its name is added at
// the matching place.
static_assert(kButtonNameCount == SDL_CONTROLLER_BUTTON_MAX, "one name per controller button");

// Letter case aside, ASCII only, as SDL compares names.
bool SameName(const char *a, const char *b)
{
    // Both names are folded to upper case as they are walked, so "return" matches "Return". A
    // shared beginning is not enough: "F1" against "F10" differs where the first ends.
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 'a' + 'A') : *a;
        char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 'a' + 'A') : *b;
        if (x != y)
            return false;
        // The two characters are equal here, so a zero means both names ended together.
        if (!x)
            return true;
    }
}

bool AllDigits(const char *s)
{
    // Empty text has to fail, or atoi would turn it into 0 and the callers would take it for
    // "nothing set".
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// A key name or a scancode number; 0 is the engine's "nothing set" (the
// digit key of that name is 39), -1 neither.
int ParseScancode(const char *text)
{
    // Must come before the name lookup, which would find the digit key "0" and return 39.
    if (strcmp(text, "0") == 0)
        return 0;
    // Names go before numbers, so "5" is the digit key 5 (scancode 34) and not scancode 5, which
    // is the key B.
    const int s = KeyFromName(text);
    if (s != 0)
        return s;
    // At most four digits, which keeps atoi well within an int. A number counts only where the
    // table has a name: "40" gives Return, while "100" is refused because its entry is blank. "00"
    // still ends up as 0, "nothing set".
    if (AllDigits(text) && strlen(text) < 5) {
        const int n = atoi(text);
        if (n == 0 || KeyName(n)[0])
            return n;
    }
    return -1;
}

// A button name or number; -2 for a zero, the engine's "nothing set" (not
// button a), -1 neither.
int ParseButton(const char *text)
{
    const int b = ControllerButtonFromName(text);
    if (b >= 0)
        return b;
    // Two digits cover the 21 buttons: "20" is the touchpad, and "21" falls through to -1.
    if (AllDigits(text) && strlen(text) < 3) {
        const int n = atoi(text);
        // Catches "0" and "00" alike. Button a can therefore be set by its name only, not by its
        // number.
        if (n == 0)
            return -2;
        if (n < kButtonNameCount)
            return n;
    }
    return -1;
}

// What the file gets: the name, or the number where the name would read back
// as something else (the digit key "0" is "nothing set"; a second key of one
// name reads as the first).
void SpellKey(int s, char *text, int capacity)
{
    // The name is tried through ParseScancode itself, so whatever is written reads back as the
    // same key. Scancode 40 is spelled "Return"; 158 has the same name, which would read back as
    // 40, so it is spelled "158".
    const char *name = KeyName(s);
    if (*name && ParseScancode(name) == s)
        snprintf(text, (size_t)capacity, "%s", name);
    else
        snprintf(text, (size_t)capacity, "%d", s);
}

void SpellButton(int b, char *text, int capacity)
{
    // Same round trip as SpellKey. Button 0 comes out as "a", never as "0", which would read back
    // as "nothing set". A value outside the table has no name and is written as its number.
    const char *name = ControllerButtonName(b);
    if (*name && ParseButton(name) == b)
        snprintf(text, (size_t)capacity, "%s", name);
    else
        snprintf(text, (size_t)capacity, "%d", b);
}

bool ReadKey(const SettingRow *row, const char *text, int *code)
{
    // *code is written only when a key was found. On false it keeps what it held, whether the text
    // was a zero or unreadable.
    const int s = ParseScancode(text);
    if (s > 0) {
        *code = s;
        return true;
    }
    // A zero is a legitimate "nothing set" and passes without a message; only unreadable text is
    // reported.
    if (s < 0) {
        // Spelled as the file would have it, so that the message names a key that can be typed
        // into the settings.
        char fallback[64];
        SpellKey(row->defaultValue, fallback, (int)sizeof(fallback));
        fprintf(stderr, "kestal: settings: [%s] %s=%s is no key SDL knows; using %s\n", row->section, row->key, text,
                fallback);
    }
    return false;
}

bool ReadButton(const SettingRow *row, const char *text, int *code)
{
    const int b = ParseButton(text);
    // Zero is accepted here, unlike in ReadKey, because it is button a. "Nothing set" arrives as
    // -2 instead.
    if (b >= 0) {
        *code = b;
        return true;
    }
    // Not simply b < 0: that would also complain about -2.
    if (b == -1) {
        char fallback[64];
        SpellButton(row->defaultValue, fallback, (int)sizeof(fallback));
        fprintf(stderr, "kestal: settings: [%s] %s=%s is no controller button SDL knows; using %s\n", row->section,
                row->key, text, fallback);
    }
    return false;
}

// The rows point into the settings handed to UseDesktopSettings.
SettingRow rows[2 * kLogicalButtons + 6];

} // namespace

const char *KeyName(int scancode) { return scancode >= 0 && scancode < kKeyNameCount ? kKeyNames[scancode] : ""; }

int KeyFromName(const char *name)
{
    if (!name || !*name)
        return 0;
    // The first match wins, so a name that stands twice gives the lower scancode. SpellKey relies
    // on this when it checks a name.
    for (int s = 0; s < kKeyNameCount; ++s)
        if (kKeyNames[s][0] && SameName(name, kKeyNames[s]))
            return s;
    // Zero can mean "not found" because entry 0 has no name.
    return 0;
}

const char *ControllerButtonName(int button)
{
    return button >= 0 && button < kButtonNameCount ? kButtonNames[button] : "";
}

int ControllerButtonFromName(const char *name)
{
    if (!name || !*name)
        return -1;
    for (int b = 0; b < kButtonNameCount; ++b)
        if (SameName(name, kButtonNames[b]))
            return b;
    // Minus one rather than zero, which is a real button.
    return -1;
}

const char *LogicalButtonKey(int i) { return i >= 0 && i < kLogicalButtons ? kButtonSettingKeys[i] : ""; }
uint32_t LogicalButtonConsoleBits(int i) { return i >= 0 && i < kLogicalButtons ? kLogicalButtonBits[i].press : 0; }

DesktopSettings DefaultDesktopSettings()
{
    // These values must agree with the defaults given to the rows in UseDesktopSettings; both take
    // the bindings from kButtons, but the window values are written out in each place.
    DesktopSettings s;
    for (int i = 0; i < kLogicalButtons; ++i) {
        s.keys[i] = kButtons[i].scancode;
        s.buttons[i] = kButtons[i].button;
    }
    s.pauseOnFocusLoss = kPauseOnFocusLossByDefault;
    s.windowX = s.windowY = s.windowWidth = s.windowHeight = 0;
    s.maximised = false;
    return s;
}

int DefaultKey(int i) { return i >= 0 && i < kLogicalButtons ? (int)kButtons[i].scancode : 0; }
// Out of range gives -1 here and 0 in DefaultKey, each the value that its name lookup uses for
// "none".
int DefaultButton(int i) { return i >= 0 && i < kLogicalButtons ? (int)kButtons[i].button : -1; }

void UseDesktopSettings(DesktopSettings *settings)
{
    // Null hands the engine an empty table. The rows hold pointers into *settings and not copies,
    // so the object must stay alive for as long as the table is in use.
    if (!settings) {
        SetHostSettings(nullptr, 0);
        return;
    }
    for (int i = 0; i < kLogicalButtons; ++i) {
        // Keyboard rows come first, then as many controller rows, then the six window rows. With 8
        // logical buttons, button 0 has rows 0 and 8, and the window rows start at 16.
        rows[i] = NamedSetting(kKeyboardSettings, kButtonSettingKeys[i], &settings->keys[i], kButtons[i].scancode,
                               ReadKey, SpellKey);
        rows[kLogicalButtons + i] = NamedSetting(kControllerSettings, kButtonSettingKeys[i], &settings->buttons[i],
                                                 kButtons[i].button, ReadButton, SpellButton);
    }
    // This row gets its flag directly, which is why the loop further down starts one row later.
    rows[2 * kLogicalButtons] =
        BoolSetting(kWindowSettings, "PauseOnFocusLoss", &settings->pauseOnFocusLoss, kPauseOnFocusLossByDefault,
                    "PFComment", "Pauses the game while its window is minimised or in the background", SETTING_READ);
    // Any position is one (displays left of or above the first have negative
    // ones); a size is checked against the displays when the window opens.
    rows[2 * kLogicalButtons + 1] = IntSetting(kWindowSettings, "WindowX", &settings->windowX, 0, "WXComment",
                                               "Where the window was last (left edge), and its size below");
    // No comment text of its own: the one on WindowX speaks for this row and the two sizes, so
    // they should stay right after it.
    rows[2 * kLogicalButtons + 2] = IntSetting(kWindowSettings, "WindowY", &settings->windowY, 0, nullptr, nullptr);
    rows[2 * kLogicalButtons + 3] =
        IntSetting(kWindowSettings, "WindowWidth", &settings->windowWidth, 0, nullptr, nullptr, 0, kMaxWindowSide);
    rows[2 * kLogicalButtons + 4] =
        IntSetting(kWindowSettings, "WindowHeight", &settings->windowHeight, 0, nullptr, nullptr, 0, kMaxWindowSide);
    rows[2 * kLogicalButtons + 5] = BoolSetting(kWindowSettings, "Maximised", &settings->maximised, false, "MXComment",
                                                "Whether the window was maximised");
    // As PauseOnFocusLoss, a first run's file leaves them out.
    for (int i = 2 * kLogicalButtons + 1; i < 2 * kLogicalButtons + 6; ++i) rows[i].flags = SETTING_READ;
    // The count is the whole array, so every slot must have been filled by now. A new row needs a
    // larger array, an index of its own and, if it is to be left out of a first file too, a higher
    // bound in the loop above.
    SetHostSettings(rows, (int)(sizeof(rows) / sizeof(rows[0])));
}

} // namespace host
