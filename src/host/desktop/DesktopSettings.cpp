// Key and controller bindings and the desktop's settings keys (see
// DesktopSettings.hpp).

#include "host/desktop/DesktopSettings.hpp"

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
#include "3ds/Platform.hpp"
#include "engine/Ini.hpp"
#include "host/desktop/SdlLibrary.hpp"

namespace host {

namespace {

struct LogicalButton {
    const char *key;
    uint32_t bits;
    SDL_Scancode scancode;
    SDL_GameControllerButton button;
};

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

// Whether SDL's name tables are at hand (set by each entry point below).
bool haveNames = false;

void LoadNames()
{
    std::string why;
    haveNames = LoadSdl(&why);
    static bool told = false;
    if (!haveNames && !told && (told = true))
        fprintf(stderr, "kestal: settings: %s; keys are read and written as numbers\n", why.c_str());
}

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
    SDL_Scancode s = haveNames ? SDL_GetScancodeFromName(text) : SDL_SCANCODE_UNKNOWN;
    if (s != SDL_SCANCODE_UNKNOWN)
        return s;
    if (AllDigits(text) && strlen(text) < 5) {
        int n = atoi(text);
        if (n == 0)
            return 0;
        if (n < SDL_NUM_SCANCODES && (!haveNames || SDL_GetScancodeName((SDL_Scancode)n)[0]))
            return n;
    }
    return -1;
}

int ParseButton(const char *text)
{
    SDL_GameControllerButton b =
        haveNames ? SDL_GameControllerGetButtonFromString(text) : SDL_CONTROLLER_BUTTON_INVALID;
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

const char *ScancodeName(int s) { return haveNames ? SDL_GetScancodeName((SDL_Scancode)s) : ""; }

const char *ButtonName(int b)
{
    if (!haveNames)
        return "";
    const char *name = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)b);
    return name ? name : "";
}

int ParseScancode(const char *text);
int ParseButton(const char *text);

// What the file gets: SDL's name, or the number where the name would read
// back as something else (the digit key "0" is the engine's "nothing set").
std::string KeyText(int s)
{
    const char *name = ScancodeName(s);
    if (*name && ParseScancode(name) == s)
        return name;
    return std::to_string(s);
}

std::string ButtonText(int b)
{
    const char *name = ButtonName(b);
    if (*name && ParseButton(name) == b)
        return name;
    return std::to_string(b);
}

bool ReadWhole(const std::string &path, std::string *out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0 || (size_t)size > kMaxFileBytes)
        return false;
    in.seekg(0);
    out->assign((size_t)size, 0);
    in.read(&(*out)[0], size);
    return (bool)in;
}

enum class IniLine { Section, Entry, Other };

// What the engine's settings reader makes of one line (its own patterns on
// the same cut text): a section header, an entry it keeps (at most
// INI_ITEM_COUNT of them), or nothing.
IniLine ClassifyIniLine(const std::string &raw, std::string *section, std::string *key, int *entries)
{
    char line[INI_LINE_MAX + 1];
    size_t len = raw.size() < (size_t)INI_LINE_MAX ? raw.size() : (size_t)INI_LINE_MAX;
    memcpy(line, raw.data(), len);
    line[len] = 0;
    if (line[0] == '#')
        return IniLine::Other;
    char name[INI_LINE_MAX + 1];
    int end = 0;
    if (sscanf(line, "[%255[^][]]%n", name, &end) == 1 && end > 0) {
        name[63] = 0;
        *section = name;
        return IniLine::Section;
    }
    static const char *const patterns[] = {
        "%255[^ =]= %255[^\t\r\n]",
        "%255[^ =]=%255[^\t\r\n]",
        "%255[^ =] = %255[^\t\r\n]",
        "%255[^ =] =%255[^\t\r\n]",
    };
    char k[INI_LINE_MAX + 1], v[INI_LINE_MAX + 1];
    for (const char *pattern : patterns) {
        if (sscanf(line, pattern, k, v) != 2)
            continue;
        if (*entries >= INI_ITEM_COUNT || strlen(k) > 63)
            return IniLine::Other;
        ++*entries;
        *key = k;
        return IniLine::Entry;
    }
    return IniLine::Other;
}

} // namespace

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

DesktopSettingsText ReadDesktopSettingsText(const std::string &path)
{
    DesktopSettingsText t;
    FILE *probe = fopen(path.c_str(), "rb");
    if (!probe)
        return t;
    fclose(probe);
    IniParser ini(path.c_str());
    char value[256];
    for (int i = 0; i < kLogicalButtons; ++i) {
        if ((t.hasKey[i] = ini.GetString(kKeyboardSection, kButtons[i].key, value) != 0))
            t.keys[i] = value;
        if ((t.hasButton[i] = ini.GetString(kControllerSection, kButtons[i].key, value) != 0))
            t.buttons[i] = value;
    }
    bool pause = true;
    if ((t.hasPause = ini.GetBool(kWindowSection, kPauseKey, &pause) != 0))
        t.pauseOnFocusLoss = pause;
    return t;
}

DesktopSettings ResolveDesktopSettings(const DesktopSettingsText &t)
{
    LoadNames();
    DesktopSettings s = DefaultDesktopSettings();
    for (int i = 0; i < kLogicalButtons; ++i) {
        if (t.hasKey[i]) {
            const char *value = t.keys[i].c_str();
            int code = ParseScancode(value);
            if (code > 0)
                s.keys[i] = code;
            else if (code < 0 && haveNames)
                fprintf(stderr, "kestal: settings: [%s] %s=%s is no key SDL knows; using %s\n", kKeyboardSection,
                        kButtons[i].key, value, KeyText(s.keys[i]).c_str());
        }
        if (t.hasButton[i]) {
            const char *value = t.buttons[i].c_str();
            int button = ParseButton(value);
            if (button >= 0)
                s.buttons[i] = button;
            else if (button == -1 && haveNames)
                fprintf(stderr, "kestal: settings: [%s] %s=%s is no controller button SDL knows; using %s\n",
                        kControllerSection, kButtons[i].key, value, ButtonText(s.buttons[i]).c_str());
        }
    }
    if (t.hasPause)
        s.pauseOnFocusLoss = t.pauseOnFocusLoss;
    return s;
}

DesktopSettings ReadDesktopSettings(const std::string &path)
{
    return ResolveDesktopSettings(ReadDesktopSettingsText(path));
}

bool WriteDesktopSettings(const std::string &path, const DesktopSettings &settings, const DesktopSettingsText *asRead)
{
    LoadNames();
    std::string text;
    if (!ReadWhole(path, &text)) {
        fprintf(stderr, "kestal: cannot read '%s' to store the key bindings\n", path.c_str());
        return false;
    }
    // Lines as the engine's reader splits them, each with its own ending so
    // that everything but the replaced entries is written back byte for byte.
    struct Line {
        std::string body, end;
    };
    std::vector<Line> lines;
    for (size_t at = 0; at < text.size();) {
        size_t stop = text.find_first_of("\r\n", at);
        Line l;
        if (stop == std::string::npos) {
            l.body = text.substr(at);
            at = text.size();
        }
        else {
            l.body = text.substr(at, stop - at);
            size_t len = text[stop] == '\r' && stop + 1 < text.size() && text[stop + 1] == '\n' ? 2 : 1;
            l.end = text.substr(stop, len);
            at = stop + len;
        }
        lines.push_back(l);
    }

    std::string section;
    int entries = 0;
    bool pauseWritten = false;
    size_t windowEnd = std::string::npos; // the line after [Window]'s last
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string key, name;
        switch (ClassifyIniLine(lines[i].body, &name, &key, &entries)) {
            case IniLine::Section:
                section = name;
                if (section == kWindowSection)
                    windowEnd = i + 1;
                break;
            case IniLine::Entry: {
                std::string value;
                if (section == kWindowSection && key == kPauseKey) {
                    value = settings.pauseOnFocusLoss ? "true" : "false";
                    pauseWritten = true;
                }
                else {
                    for (int b = 0; b < kLogicalButtons; ++b) {
                        if (key != kButtons[b].key)
                            continue;
                        const bool keepKey = !haveNames && asRead && asRead->hasKey[b];
                        const bool keepButton = !haveNames && asRead && asRead->hasButton[b];
                        if (section == kKeyboardSection)
                            value = keepKey ? asRead->keys[b] : KeyText(settings.keys[b]);
                        else if (section == kControllerSection)
                            value = keepButton ? asRead->buttons[b] : ButtonText(settings.buttons[b]);
                    }
                }
                if (!value.empty())
                    lines[i].body = key + "=" + value;
                if (section == kWindowSection)
                    windowEnd = i + 1;
                break;
            }
            case IniLine::Other: break;
        }
    }
    if (!pauseWritten) {
        std::vector<Line> add = { { kPauseComment, "\n" },
                                  { std::string(kPauseKey) + "=" + (settings.pauseOnFocusLoss ? "true" : "false"), "\n" } };
        if (windowEnd == std::string::npos) {
            add.insert(add.begin(), { std::string("[") + kWindowSection + "]", "\n" });
            windowEnd = lines.size();
        }
        // The line before the insertion must end, or the first added line
        // would join it.
        if (windowEnd > 0 && lines[windowEnd - 1].end.empty())
            lines[windowEnd - 1].end = "\n";
        lines.insert(lines.begin() + (long)windowEnd, add.begin(), add.end());
    }

    // A scratch file of its own beside the settings, never one already there
    // (which could be a link leading out of the folder).
    char tmp[700];
    FILE *f = PlatformCreateTempFile(path.c_str(), tmp, (int)sizeof(tmp));
    bool ok = f != nullptr;
    for (size_t i = 0; ok && i < lines.size(); ++i) {
        const std::string &b = lines[i].body, &e = lines[i].end;
        ok = fwrite(b.data(), 1, b.size(), f) == b.size() && fwrite(e.data(), 1, e.size(), f) == e.size();
    }
    if (f && fclose(f) != 0)
        ok = false;
    if (!ok || rename(tmp, path.c_str()) != 0) {
        if (f)
            remove(tmp);
        fprintf(stderr, "kestal: cannot rewrite '%s' with the key bindings\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace host
