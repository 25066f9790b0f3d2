#ifndef KESTAL_SETTINGS_TABLE_HPP
#define KESTAL_SETTINGS_TABLE_HPP

// The settings table's machinery: the row type (one row per key of
// settings.ini: its section and key, where its value lives, its default,
// its range and its comment), the host's rows beside the engine's, and the
// one reader and writer every row goes through.

#include <stddef.h>
#include <stdint.h>

class IniParser;

enum SettingKinds {
    SETTING_BOOL,   // bool; "true" and "1" read as true, anything else as false
    SETTING_INT,    // int, read as atoi reads it
    SETTING_BYTE,   // uint8_t, read as an int
    SETTING_TEXT,   // char[size]
    SETTING_VOLUME, // int percent, kept in the file as a fraction written "%f"; cut to low..high silently
    SETTING_NAMED,  // int code, spelled in the file by the row's own functions
};

enum SettingFlags {
    // Read at start-up; a row without it is only written.
    SETTING_READ = 1,
    // Written by a first run, into the file it creates.
    SETTING_FIRST_RUN = 2,
    // A first run keeps (and writes) what the target holds instead of the
    // default.
    SETTING_KEEP = 4,
};

struct SettingRow;
// A named row's code for a text: false when the text names none (the default
// then stays; the function says why where that is worth saying).
typedef bool (*SettingParse)(const SettingRow *row, const char *text, int *code);
// The text a named row's code is written as (capacity at least 256).
typedef void (*SettingSpell)(int code, char *text, int capacity);

struct SettingRow {
    const char *section;
    const char *key;
    uint8_t kind;  // SettingKinds
    uint8_t flags; // SettingFlags
    void *target;
    int size;         // text: bytes the target holds
    int defaultValue; // volume: percent
    const char *defaultText;
    // Int and byte: a value read outside low..high is cut to the nearer one,
    // with a log line (low > high: any value stands).
    int low, high;
    // Written on the line before the value at exit, or null. The key names
    // the comment's entry in the writer's table; it never reaches the file.
    const char *commentKey;
    const char *comment;
    SettingParse parse;
    SettingSpell spell;
};

// The range of a row any value suits.
constexpr int kSettingAnyLow = 1, kSettingAnyHigh = 0;

// Rows are written with these, each naming only what its kind uses.
constexpr SettingRow BoolSetting(const char *section, const char *key, bool *target, bool byDefault,
                                 const char *commentKey, const char *comment,
                                 int flags = SETTING_READ | SETTING_FIRST_RUN)
{
    return { section, key,     SETTING_BOOL, (uint8_t)flags, target,  0,      byDefault, nullptr, kSettingAnyLow,
             kSettingAnyHigh, commentKey, comment,     nullptr,        nullptr };
}
constexpr SettingRow IntSetting(const char *section, const char *key, int *target, int byDefault,
                                const char *commentKey, const char *comment, int low = kSettingAnyLow,
                                int high = kSettingAnyHigh)
{
    return { section, key, SETTING_INT, SETTING_READ | SETTING_FIRST_RUN, target, 0, byDefault, nullptr, low, high,
             commentKey, comment, nullptr, nullptr };
}
constexpr SettingRow ByteSetting(const char *section, const char *key, uint8_t *target, int byDefault,
                                 const char *commentKey, const char *comment, int low = kSettingAnyLow,
                                 int high = kSettingAnyHigh)
{
    return { section, key, SETTING_BYTE, SETTING_READ | SETTING_FIRST_RUN, target, 0, byDefault, nullptr, low, high,
             commentKey, comment, nullptr, nullptr };
}
constexpr SettingRow TextSetting(const char *section, const char *key, char *target, int size, const char *byDefault,
                                 const char *commentKey, const char *comment)
{
    return { section, key, SETTING_TEXT, SETTING_READ | SETTING_FIRST_RUN, target, size, 0, byDefault, kSettingAnyLow,
             kSettingAnyHigh, commentKey, comment, nullptr, nullptr };
}
// A first run writes a volume as it finds it: the level the engine starts at.
constexpr SettingRow VolumeSetting(const char *section, const char *key, int *target, int byDefault)
{
    return { section, key, SETTING_VOLUME, SETTING_READ | SETTING_FIRST_RUN | SETTING_KEEP, target, 0, byDefault,
             nullptr, 0, 100, nullptr, nullptr, nullptr, nullptr };
}
// Written at exit, never read.
constexpr SettingRow WrittenSetting(const char *section, const char *key, int *target, const char *commentKey = nullptr,
                                    const char *comment = nullptr)
{
    return { section, key, SETTING_INT, 0, target, 0, 0, nullptr, kSettingAnyLow, kSettingAnyHigh,
             commentKey, comment, nullptr, nullptr };
}
constexpr SettingRow NamedSetting(const char *section, const char *key, int *target, int byDefault, SettingParse parse,
                                  SettingSpell spell)
{
    return { section, key, SETTING_NAMED, SETTING_READ, target, 0, byDefault, nullptr, kSettingAnyLow, kSettingAnyHigh,
             nullptr, nullptr, parse, spell };
}

// The most rows a file of settings has, the engine's and a host's together.
#define SETTINGS_ROW_LIMIT 96

// A host's own rows, handed over before start-up. A row with an engine row's
// section and key takes that row's place in the file (its value, kept where
// the host keeps it; the engine row's comment stays unless the host's row
// brings one); the others follow the engine's rows, each at the end of its
// section. The rows must outlive their use; null or 0 takes them back.
void SetHostSettings(const SettingRow *rows, int count);

// Reads every readable row from ini into its target: the default where the
// key is missing, values cut to the row's range.
void ReadSettings(IniParser *ini, const SettingRow *rows, int count);
// A first run: every readable row takes its default (or keeps what it holds),
// and the first-run rows are stored in ini.
void FirstRunSettings(IniParser *ini, const SettingRow *rows, int count);
// Stores every row in ini from its target, each after its comment.
void StoreSettings(IniParser *ini, const SettingRow *rows, int count);

// Puts the default of every readable row whose target lies inside the object
// at `home` (size bytes) into the same place of `copy`: a fresh engine object
// starts with the table's defaults.
void CopySettingDefaults(const SettingRow *rows, int count, const void *home, void *copy, size_t size);

#endif
