// The settings table's reader and writer: every row, the engine's and the
// host's, read from and stored into an IniParser by its kind.
#include "engine/SettingsTable.hpp"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "engine/Ini.hpp"

namespace {

const SettingRow *hostRows = nullptr;
int hostRowCount = 0;

// One row as the file has it: the row that holds the value, and the comment
// written above it.
struct PlacedRow {
    const SettingRow *row;
    const char *commentKey;
    const char *comment;
};

bool SameKey(const SettingRow &a, const SettingRow &b)
{
    return strcmp(a.section, b.section) == 0 && strcmp(a.key, b.key) == 0;
}

// The engine's rows in order, each replaced by the host's row for the same
// key, then the host's other rows. Returns how many were placed.
int PlaceRows(const SettingRow *rows, int count, PlacedRow *placed)
{
    int n = 0;
    bool taken[SETTINGS_ROW_LIMIT] = {};
    for (int i = 0; i < count && n < SETTINGS_ROW_LIMIT; ++i) {
        PlacedRow p = { &rows[i], rows[i].commentKey, rows[i].comment };
        for (int h = 0; h < hostRowCount && h < SETTINGS_ROW_LIMIT; ++h) {
            if (taken[h] || !SameKey(rows[i], hostRows[h]))
                continue;
            taken[h] = true;
            p.row = &hostRows[h];
            if (hostRows[h].comment) {
                p.commentKey = hostRows[h].commentKey;
                p.comment = hostRows[h].comment;
            }
            break;
        }
        placed[n++] = p;
    }
    for (int h = 0; h < hostRowCount && h < SETTINGS_ROW_LIMIT && n < SETTINGS_ROW_LIMIT; ++h)
        if (!taken[h])
            placed[n++] = { &hostRows[h], hostRows[h].commentKey, hostRows[h].comment };
    return n;
}

// A setting outside what it can mean is cut to the nearest bound it can.
int Cut(const SettingRow &row, int value)
{
    if (row.low > row.high || (value >= row.low && value <= row.high))
        return value;
    const int cut = value < row.low ? row.low : row.high;
    printLog("Settings: %s %d out of range, using %d", row.key, value, cut);
    return cut;
}

// A whole number as the file must spell it: an optional sign and decimal
// digits, nothing after them but spaces, within an int. atoi would take "4e2" as 4 and
// wrap 4294967696 to 400 without a word.
bool ParseWhole(const char *text, int *value)
{
    const char *c = text;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+')
        ++c;
    if (*c < '0' || *c > '9')
        return false;
    long long v = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
        v = v * 10 + (*c - '0');
        if (v > 2147483648ll)
            return false;
    }
    while (*c == ' ')
        ++c;
    if (*c)
        return false;
    v = negative ? -v : v;
    if (v > 2147483647ll)
        return false;
    *value = (int)v;
    return true;
}

// A fraction as strtod reads it, with nothing after it but spaces, and
// within reason (no infinity, no NaN).
bool ParseFraction(const char *text, float *value)
{
    char *end = nullptr;
    const double v = strtod(text, &end);
    while (*end == ' ')
        ++end;
    if (end == text || *end || !(v >= -1e9 && v <= 1e9))
        return false;
    *value = (float)v;
    return true;
}

// A row's value from the file when it has one that reads as its kind; a
// value that does not is said, and the row keeps its default.
bool GetWhole(IniParser *ini, const SettingRow &row, int *value)
{
    char text[256];
    if (!ini->GetString(row.section, row.key, text))
        return false;
    if (ParseWhole(text, value))
        return true;
    printError("settings.ini: [%s] %s=%s is not a whole number from -2147483648 to 2147483647; using %d",
               row.section, row.key, text, row.defaultValue);
    return false;
}

bool GetFraction(IniParser *ini, const SettingRow &row, float *value)
{
    char text[256];
    if (!ini->GetString(row.section, row.key, text))
        return false;
    if (ParseFraction(text, value))
        return true;
    printError("settings.ini: [%s] %s=%s is not a number; using %g", row.section, row.key, text,
               row.defaultValue / 100.0);
    return false;
}

void SetDefault(const SettingRow &row, void *target)
{
    switch (row.kind) {
        case SETTING_BOOL: *(bool *)target = row.defaultValue != 0; break;
        case SETTING_INT:
        case SETTING_VOLUME:
        case SETTING_NAMED: *(int *)target = row.defaultValue; break;
        case SETTING_BYTE: *(uint8_t *)target = (uint8_t)row.defaultValue; break;
        case SETTING_TEXT: StrCopyCut((char *)target, row.defaultText, row.size); break;
        default: break;
    }
}

void Read(IniParser *ini, const SettingRow &row)
{
    const char *s = row.section, *k = row.key;
    switch (row.kind) {
        case SETTING_BOOL:
            if (!ini->GetBool(s, k, (bool *)row.target))
                SetDefault(row, row.target);
            break;
        case SETTING_INT: {
            int *value = (int *)row.target;
            if (!GetWhole(ini, row, value))
                *value = row.defaultValue;
            *value = Cut(row, *value);
            break;
        }
        case SETTING_BYTE: {
            int value = row.defaultValue;
            if (!GetWhole(ini, row, &value))
                value = row.defaultValue;
            // Cut while it is an int: 257 must not come out as 1.
            *(uint8_t *)row.target = (uint8_t)Cut(row, value);
            break;
        }
        case SETTING_TEXT: {
            char value[256];
            if (ini->GetString(s, k, value))
                StrCopyCut((char *)row.target, value, row.size);
            else
                SetDefault(row, row.target);
            break;
        }
        case SETTING_VOLUME: {
            float fraction = (float)row.defaultValue / 100.0f;
            if (!GetFraction(ini, row, &fraction))
                fraction = (float)row.defaultValue / 100.0f;
            int value = (int)(fraction * 100);
            *(int *)row.target = value < row.low ? row.low : value > row.high ? row.high : value;
            break;
        }
        case SETTING_NAMED: {
            char value[256];
            int code = row.defaultValue;
            if (ini->GetString(s, k, value) && !row.parse(&row, value, &code))
                code = row.defaultValue;
            *(int *)row.target = code;
            break;
        }
        default: break;
    }
}

void Store(IniParser *ini, const PlacedRow &placed)
{
    const SettingRow &row = *placed.row;
    const char *s = row.section, *k = row.key;
    if (placed.comment)
        ini->SetComment(s, placed.commentKey, placed.comment);
    switch (row.kind) {
        case SETTING_BOOL: ini->SetBool(s, k, *(const bool *)row.target); break;
        case SETTING_INT: ini->SetInteger(s, k, *(const int *)row.target); break;
        case SETTING_BYTE: ini->SetInteger(s, k, *(const uint8_t *)row.target); break;
        case SETTING_TEXT: ini->SetString(s, k, (char *)row.target); break;
        case SETTING_VOLUME: ini->SetFloat(s, k, *(const int *)row.target / 100.0f); break;
        case SETTING_NAMED: {
            char text[256];
            row.spell(*(const int *)row.target, text, (int)sizeof(text));
            ini->SetString(s, k, text);
            break;
        }
        default: break;
    }
}

} // namespace

void SetHostSettings(const SettingRow *rows, int count)
{
    hostRows = rows;
    hostRowCount = rows && count > 0 ? count : 0;
}

void ReadSettings(IniParser *ini, const SettingRow *rows, int count)
{
    PlacedRow placed[SETTINGS_ROW_LIMIT];
    const int n = PlaceRows(rows, count, placed);
    for (int i = 0; i < n; ++i)
        if (placed[i].row->flags & SETTING_READ)
            Read(ini, *placed[i].row);
}

void FirstRunSettings(IniParser *ini, const SettingRow *rows, int count)
{
    PlacedRow placed[SETTINGS_ROW_LIMIT];
    const int n = PlaceRows(rows, count, placed);
    for (int i = 0; i < n; ++i) {
        const SettingRow &row = *placed[i].row;
        if ((row.flags & SETTING_READ) && !(row.flags & SETTING_KEEP))
            SetDefault(row, row.target);
        // Only values: the first file has no comments.
        if (row.flags & SETTING_FIRST_RUN)
            Store(ini, { &row, nullptr, nullptr });
    }
}

void StoreSettings(IniParser *ini, const SettingRow *rows, int count)
{
    PlacedRow placed[SETTINGS_ROW_LIMIT];
    const int n = PlaceRows(rows, count, placed);
    for (int i = 0; i < n; ++i) Store(ini, placed[i]);
}

void CopySettingDefaults(const SettingRow *rows, int count, const void *home, void *copy, size_t size)
{
    const uintptr_t start = (uintptr_t)home;
    for (int i = 0; i < count; ++i) {
        const uintptr_t at = (uintptr_t)rows[i].target;
        if ((rows[i].flags & SETTING_READ) && at >= start && at < start + size)
            SetDefault(rows[i], (char *)copy + (at - start));
    }
}
