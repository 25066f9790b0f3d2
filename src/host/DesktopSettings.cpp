// Key and controller bindings and the desktop's settings keys (see
// DesktopSettings.hpp).

#include "host/DesktopSettings.hpp"

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>
#include <SDL2/SDL_keyboard.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "3ds/Console.hpp"
#include "engine/Ini.hpp"

namespace host {

namespace {

// One engine button with its name in the settings file, its console key bits and its default SDL
// bindings. The same index runs through kButtons and the keys and buttons arrays of
// DesktopSettings, so the order of this table ties them together.
struct LogicalButton {
    const char *key;
    uint32_t bits;
    SDL_Scancode scancode;
    SDL_GameControllerButton button;
};

// The console bits do not follow the letters: A gives KEY_Y and C gives KEY_A. The names double as
// the file's keys, and the writer compares them exactly, case included.
const LogicalButton kButtons[kLogicalButtons] = {
    { "Up", KEY_DUP, SDL_SCANCODE_UP, SDL_CONTROLLER_BUTTON_DPAD_UP },
    { "Down", KEY_DDOWN, SDL_SCANCODE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN },
    { "Left", KEY_DLEFT, SDL_SCANCODE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT },
    { "Right", KEY_DRIGHT, SDL_SCANCODE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT },
    { "A", KEY_Y, SDL_SCANCODE_Z, SDL_CONTROLLER_BUTTON_A },
    { "B", KEY_B, SDL_SCANCODE_X, SDL_CONTROLLER_BUTTON_B },
    { "C", KEY_A, SDL_SCANCODE_C, SDL_CONTROLLER_BUTTON_X },
    { "Start", KEY_START, SDL_SCANCODE_RETURN, SDL_CONTROLLER_BUTTON_START },
};

const char kKeyboardSection[] = "Keyboard 1";
const char kControllerSection[] = "Controller 1";
const char kWindowSection[] = "Window";
const char kPauseKey[] = "PauseOnFocusLoss";
const char kPauseComment[] = "; Pauses the game while its window is minimised or in the background";
// The engine writes a file of a few kilobytes; anything far larger is not
// one of its files.
const size_t kMaxFileBytes = 1 << 20;

// The empty string is refused, so the callers never hand atoi a text without digits.
bool AllDigits(const char *s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// SDL's name of a scancode, or a scancode number (the engine writes numbers;
// 0 is its "nothing set"). -1 when neither.
int ParseScancode(const char *text)
{
    // The engine's writer stores 0 for a key it was never given; that is
    // "nothing set" here, not the digit key of that name.
    if (strcmp(text, "0") == 0)
        return 0;
    SDL_Scancode s = SDL_GetScancodeFromName(text);
    if (s != SDL_SCANCODE_UNKNOWN)
        return s;
    // Four digits at most keep atoi well inside int. The name test then drops numbers within SDL's
    // range that belong to no key; 82 passes, because SDL names that scancode Up.
    if (AllDigits(text) && strlen(text) < 5) {
        int n = atoi(text);
        // Catches a zero written with more digits, such as 000; a plain 0 has already returned.
        if (n == 0)
            return 0;
        if (n < SDL_NUM_SCANCODES && SDL_GetScancodeName((SDL_Scancode)n)[0])
            return n;
    }
    return -1;
}

// Tries SDL's button name first, such as dpup, then a plain number. The two negative results
// differ: -2 is a binding left unset and -1 is text that means nothing, and only the second earns
// a warning in ReadDesktopSettings.
int ParseButton(const char *text)
{
    SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(text);
    if (b != SDL_CONTROLLER_BUTTON_INVALID)
        return b;
    if (AllDigits(text) && strlen(text) < 3) {
        int n = atoi(text);
        // A zero is the engine's "nothing set", not button A.
        if (n == 0)
            return -2;
        if (n < SDL_CONTROLLER_BUTTON_MAX)
            return n;
    }
    return -1;
}

const char *ScancodeName(int s) { return SDL_GetScancodeName((SDL_Scancode)s); }

const char *ButtonName(int b)
{
    // SDL returns null for a button it has no name for. The empty string in its place can go into
    // a std::string, and makes the writer keep the line it found.
    const char *name = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)b);
    return name ? name : "";
}

bool ReadWhole(const std::string &path, std::string *out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // A failed tellg gives -1, which must be caught before the cast turns it into a huge size.
    if (size < 0 || (size_t)size > kMaxFileBytes)
        return false;
    in.seekg(0);
    out->assign((size_t)size, 0);
    in.read(&(*out)[0], size);
    // The stream is false after a short read, so a file that shrank in the meantime counts as
    // unreadable.
    return (bool)in;
}

} // namespace

// An index outside the table gives an empty name here and no bits in the next function, instead of
// reading past kButtons.
const char *LogicalButtonKey(int i) { return i >= 0 && i < kLogicalButtons ? kButtons[i].key : ""; }
uint32_t LogicalButtonConsoleBits(int i) { return i >= 0 && i < kLogicalButtons ? kButtons[i].bits : 0; }

DesktopSettings DefaultDesktopSettings()
{
    DesktopSettings s;
    for (int i = 0; i < kLogicalButtons; ++i) {
        s.keys[i] = kButtons[i].scancode;
        s.buttons[i] = kButtons[i].button;
    }
    return s;
}

// Starts from the defaults and replaces only what the file states in a form SDL knows, so a
// missing file or a bad entry still leaves a binding for each button.
DesktopSettings ReadDesktopSettings(const std::string &path)
{
    DesktopSettings s = DefaultDesktopSettings();
    FILE *probe = fopen(path.c_str(), "rb");
    if (!probe)
        return s;
    fclose(probe);
    IniParser ini(path.c_str());
    char value[256];
    for (int i = 0; i < kLogicalButtons; ++i) {
        if (ini.GetString(kKeyboardSection, kButtons[i].key, value)) {
            int code = ParseScancode(value);
            // A 0 passes both tests, so an unset key keeps its default without a message. On -1
            // the slot still holds that default, which is the name the message prints.
            if (code > 0)
                s.keys[i] = code;
            else if (code < 0)
                fprintf(stderr, "kestal: settings: [%s] %s=%s is no key SDL knows; using %s\n", kKeyboardSection,
                        kButtons[i].key, value, ScancodeName(s.keys[i]));
        }
        if (ini.GetString(kControllerSection, kButtons[i].key, value)) {
            int button = ParseButton(value);
            if (button >= 0)
                s.buttons[i] = button;
            else if (button == -1)
                fprintf(stderr, "kestal: settings: [%s] %s=%s is no controller button SDL knows; using %s\n",
                        kControllerSection, kButtons[i].key, value, ButtonName(s.buttons[i]));
        }
    }
    bool pause = true;
    if (ini.GetBool(kWindowSection, kPauseKey, &pause))
        s.pauseOnFocusLoss = pause;
    return s;
}

// Edits the text already on disk line by line, so comments, order and unrelated keys survive. The
// file must therefore exist and be readable; a failure returns false.
bool WriteDesktopSettings(const std::string &path, const DesktopSettings &settings)
{
    std::string text;
    if (!ReadWhole(path, &text)) {
        fprintf(stderr, "kestal: cannot read '%s' to store the key bindings\n", path.c_str());
        return false;
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    // Gives the new value for a binding line. False means the line is to be kept as it stands:
    // another section, an unknown key, or a binding SDL has no name for, which would otherwise be
    // written as an empty value.
    auto valueFor = [&](const std::string &section, const std::string &key, std::string *out) {
        for (int i = 0; i < kLogicalButtons; ++i) {
            if (key != kButtons[i].key)
                continue;
            if (section == kKeyboardSection)
                *out = ScancodeName(settings.keys[i]);
            else if (section == kControllerSection)
                *out = ButtonName(settings.buttons[i]);
            else
                return false;
            return !out->empty();
        }
        return false;
    };

    std::vector<std::string> outLines;
    std::string section;
    bool pauseWritten = false;
    size_t windowEnd = std::string::npos; // where [Window]'s entries end in outLines
    for (const std::string &line : lines) {
        if (line.size() >= 2 && line[0] == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            outLines.push_back(line);
            if (section == kWindowSection)
                windowEnd = outLines.size();
            continue;
        }
        size_t eq = line.find('=');
        // Comment lines may contain an equals sign too, and a line starting with one has no key;
        // both are copied unchanged.
        if (eq != std::string::npos && eq > 0 && line[0] != ';' && line[0] != '#') {
            std::string key = line.substr(0, eq);
            std::string value;
            if (section == kWindowSection && key == kPauseKey) {
                outLines.push_back(key + "=" + (settings.pauseOnFocusLoss ? "true" : "false"));
                pauseWritten = true;
            }
            else if (valueFor(section, key, &value)) {
                outLines.push_back(key + "=" + value);
            }
            else {
                outLines.push_back(line);
            }
        }
        else {
            outLines.push_back(line);
        }
        // Blank lines do not move the mark. For a [Window] header, one entry, a blank line and
        // another header, it stops at 2, so an addition lands before the blank line and inside the
        // section.
        if (section == kWindowSection && !line.empty())
            windowEnd = outLines.size();
    }
    if (!pauseWritten) {
        std::vector<std::string> add = { kPauseComment,
                                         std::string(kPauseKey) + "=" + (settings.pauseOnFocusLoss ? "true" : "false") };
        // Without a [Window] section one is opened at the end, and the mark moves behind its
        // header so that the insertion below serves both cases.
        if (windowEnd == std::string::npos) {
            outLines.push_back("");
            outLines.push_back(std::string("[") + kWindowSection + "]");
            windowEnd = outLines.size();
        }
        outLines.insert(outLines.begin() + (long)windowEnd, add.begin(), add.end());
    }

    // The new text goes to a neighbouring file first and replaces the old one by rename, so a
    // write that fails halfway leaves the old settings in place.
    std::string tmp = path + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    bool ok = f != nullptr;
    for (size_t i = 0; ok && i < outLines.size(); ++i)
        ok = fputs(outLines[i].c_str(), f) >= 0 && fputc('\n', f) != EOF;
    // Buffered text may reach the disk only at fclose, so a full disk can show up here after each
    // fputs succeeded.
    if (f && fclose(f) != 0)
        ok = false;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        remove(tmp.c_str());
        fprintf(stderr, "kestal: cannot rewrite '%s' with the key bindings\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace host
