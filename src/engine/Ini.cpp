// The INI parser: reading a file's sections and entries into a
// fixed-capacity table, typed get and set, and writing it whole.
#include "engine/Ini.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "data/Reader.hpp"

// Only the first character of each string is cleared, which is enough because the fields are read
// as terminated strings.
static void ResetItem(ConfigItem *item)
{
    item->section[0] = 0;
    item->hasSection = false;
    item->key[0] = 0;
    item->value[0] = 0;
    item->type = INI_ITEM_STRING;
}

// A capacity of zero or less becomes 1, so items is never an empty array.
IniParser::IniParser(int capacity_)
    : items(new ConfigItem[capacity_ > 0 ? capacity_ : 1]), count(0), capacity(capacity_ > 0 ? capacity_ : 1),
      dropped(0)
{
    for (int i = 0; i < capacity; ++i) ResetItem(&items[i]);
}

IniParser::~IniParser() { delete[] items; }

// A settings file read no further than INI_FILE_MAX bytes.
struct IniInput {
    FILE *f;
    // Counts down from INI_FILE_MAX; at 0 IniGetc answers EOF even if the file goes on.
    long left;
};

static int IniGetc(IniInput *in)
{
    if (in->left <= 0)
        return EOF;
    --in->left;
    return fgetc(in->f);
}

// Reads one line (ending at LF, CR, CR LF or the end of the file) into buf.
// Characters past INI_LINE_MAX are dropped; *cut reports that. Returns false
// at the end of the file with nothing read.
static bool ReadIniLine(IniInput *in, char *buf, bool *cut)
{
    int len = 0;
    int c = IniGetc(in);
    *cut = false;
    // Tested on the first character only: a last line with no line break is still returned, and an
    // empty line comes back as an empty string with true.
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n' && c != '\r') {
        if (len < INI_LINE_MAX)
            buf[len++] = (char)c;
        else
            *cut = true;
        c = IniGetc(in);
    }
    if (c == '\r') {
        int next = IniGetc(in);
        // A lone CR ends a line too, so the character after it belongs to the next one and is
        // pushed back: "a\rb" gives "a", then "b". The byte is also handed back to left, or it
        // would count twice against the limit.
        if (next != '\n' && next != EOF) {
            ungetc(next, in->f);
            ++in->left;
        }
    }
    buf[len] = 0;
    return true;
}

// Both name and value need room for 256 characters, 255 and the terminator. They may be partly
// overwritten even when the answer is INI_LINE_OTHER, since each failed attempt can store its
// first field.
int IniReadLine(const char *line, char *name, char *value)
{
    // Without this test "#a=1" would be read as an entry with the key "#a".
    if (line[0] == '#')
        return INI_LINE_OTHER;

    int end = 0;
    // The sscanf result does not count %n, so end tells whether the closing bracket was there:
    // "[Game" stores a name and returns 1 but leaves end at 0. "[]" is no section either, as the
    // set needs at least one character.
    if (sscanf(line, "[%255[^][]]%n", name, &end) == 1 && end > 0)
        return INI_LINE_SECTION;

    // Tried in this order; the first that matches gives the key and value.
    static const char *const patterns[] = {
        "%255[^ =]= %255[^\t\r\n]",
        "%255[^ =]=%255[^\t\r\n]",
        "%255[^ =] = %255[^\t\r\n]",
        "%255[^ =] =%255[^\t\r\n]",
    };
    // A space in a pattern skips any run of blanks, even none, so "a=1" and "a= 1" match the first
    // and "a = 1" the third. The patterns without a space before the value catch values made of
    // blanks alone, which the others skip over entirely. "a=" matches none, so an empty value is
    // not read as an entry; "my key=1" fails too, because a key stops at a space.
    for (const char *pattern : patterns)
        if (sscanf(line, pattern, name, value) == 2)
            return INI_LINE_ENTRY;
    return INI_LINE_OTHER;
}

// Section and hasSection belong to the caller and carry over from line to line, so an entry falls
// under the last header read before it.
void IniParser::ParseLine(const char *line, char *section, bool *hasSection)
{
    char key[INI_LINE_MAX + 1]; // or a section's name
    char value[INI_LINE_MAX + 1];
    switch (IniReadLine(line, key, value)) {
        case INI_LINE_SECTION:
            // The 64 is the size of the section array in the constructor that reads a file; the
            // two must change together.
            StrCopyCut(section, key, 64);
            *hasSection = true;
            return;
        case INI_LINE_ENTRY: break;
        default: return;
    }
    // Tested before the key's length, so once the table is full every further entry counts as
    // dropped. Headers are handled above and never take a slot.
    if (count >= capacity) {
        ++dropped;
        return;
    }
    if (StrLength(key) > 63) {
        printLog("Settings: key '%.63s...' longer than 63 characters ignored", key);
        return;
    }
    ConfigItem *item = &items[count++];
    StrCopyCut(item->section, section, (int)sizeof(item->section));
    item->hasSection = *hasSection;
    StrCopyCut(item->key, key, (int)sizeof(item->key));
    StrCopyCut(item->value, value, (int)sizeof(item->value));
    item->type = INI_ITEM_STRING;
}

// The delegated constructor has already made the empty table, so a file that cannot be opened
// leaves a usable object with no entries.
IniParser::IniParser(const char *filename, int capacity_) : IniParser(capacity_)
{
    long long size = 0;
    FILE *f = PlatformOpenFile(filename, &size, nullptr);
    if (!f) {
        printLog("ERROR: Couldn't open file '%s'!", filename);
        return;
    }
    if (size > INI_FILE_MAX)
        printLog("Settings: only the first %d bytes of '%s' are read", INI_FILE_MAX, filename);
    IniInput in = { f, INI_FILE_MAX };

    char section[64] = "";
    bool hasSection = false;
    char line[INI_LINE_MAX + 1];
    bool cut = false;
    bool anyCut = false;
    while (ReadIniLine(&in, line, &cut)) {
        anyCut |= cut;
        ParseLine(line, section, &hasSection);
    }
    if (anyCut)
        printLog("Settings: lines longer than %d characters were cut", INI_LINE_MAX);
    if (dropped)
        printError("'%s' has more than the %d entries read from it; the %d after them are ignored", filename, capacity,
                   dropped);
    fclose(f);
}

// Exact, case-sensitive match, first one wins. ParseLine appends repeated keys without merging
// them, so after "vol=1" and "vol=2" in one section the getters see 1, and the setters change that
// first entry.
ConfigItem *IniParser::Find(const char *section, const char *key)
{
    for (int i = 0; i < count; ++i) {
        if (strcmp(items[i].section, section) == 0 && strcmp(items[i].key, key) == 0)
            return &items[i];
    }
    return nullptr;
}

// Null only when the entry is new and the table is full; an existing entry can still be changed
// then. A new item starts with an empty value, and the setter that asked for it fills in value and
// type.
ConfigItem *IniParser::FindOrAdd(const char *section, const char *key)
{
    ConfigItem *item = Find(section, key);
    if (item)
        return item;
    if (count >= capacity) {
        printLog("Settings: more than %d entries, '%s' not stored", capacity, key);
        return nullptr;
    }
    item = &items[count++];
    ResetItem(item);
    StrCopyCut(item->section, section, (int)sizeof(item->section));
    item->hasSection = section[0] != 0;
    StrCopyCut(item->key, key, (int)sizeof(item->key));
    return item;
}

// The copy has no bound, so dest must hold as much as an item's value field. Like the other
// getters it leaves dest alone and returns 0 when the entry is missing, so a default set
// beforehand survives.
int IniParser::GetString(const char *section, const char *key, char *dest)
{
    ConfigItem *item = Find(section, key);
    if (!item)
        return 0;
    StrCopy(dest, item->value);
    return 1;
}

// Returns 1 whenever the entry exists, number or not: atoi turns "12px" into 12 and "abc" into 0.
int IniParser::GetInteger(const char *section, const char *key, int *dest)
{
    ConfigItem *item = Find(section, key);
    if (!item)
        return 0;
    *dest = atoi(item->value);
    return 1;
}

int IniParser::GetFloat(const char *section, const char *key, float *dest)
{
    ConfigItem *item = Find(section, key);
    if (!item)
        return 0;
    *dest = (float)atof(item->value);
    return 1;
}

// Only "true" and "1" exactly give true; "True" or "yes" gives false, still with a return of 1.
int IniParser::GetBool(const char *section, const char *key, bool *dest)
{
    ConfigItem *item = Find(section, key);
    if (!item)
        return 0;
    *dest = strcmp(item->value, "true") == 0 || strcmp(item->value, "1") == 0;
    return 1;
}

int IniParser::SetString(const char *section, const char *key, char *value)
{
    ConfigItem *item = FindOrAdd(section, key);
    if (!item)
        return 0;
    StrCopyCut(item->value, value, (int)sizeof(item->value));
    item->type = INI_ITEM_STRING;
    return 1;
}

int IniParser::SetInteger(const char *section, const char *key, int value)
{
    ConfigItem *item = FindOrAdd(section, key);
    if (!item)
        return 0;
    snprintf(item->value, sizeof(item->value), "%d", value);
    item->type = INI_ITEM_INT;
    return 1;
}

// "%f" keeps six decimals, so 0.5 is stored as "0.500000" and a value as small as 0.0000001 as
// "0.000000".
int IniParser::SetFloat(const char *section, const char *key, float value)
{
    ConfigItem *item = FindOrAdd(section, key);
    if (!item)
        return 0;
    snprintf(item->value, sizeof(item->value), "%f", value);
    item->type = INI_ITEM_FLOAT;
    return 1;
}

int IniParser::SetBool(const char *section, const char *key, bool value)
{
    ConfigItem *item = FindOrAdd(section, key);
    if (!item)
        return 0;
    snprintf(item->value, sizeof(item->value), "%s", value ? "true" : "false");
    item->type = INI_ITEM_BOOL;
    return 1;
}

// The key serves only to find the comment again in the table; Write puts out the text alone.
// IniReadLine does not take a "; text" line for an entry, so a comment must be set again after a
// file is read.
int IniParser::SetComment(const char *section, const char *key, const char *comment)
{
    ConfigItem *item = FindOrAdd(section, key);
    if (!item)
        return 0;
    StrCopyCut(item->value, comment, (int)sizeof(item->value));
    item->type = INI_ITEM_COMMENT;
    return 1;
}

// The file's text as Write lays it out: measured when out is null, then
// made into a buffer of that size.
struct IniText {
    char *out;
    int room;
    int at;

    void Put(const char *a, const char *b = "", const char *c = "", const char *d = "")
    {
        const bool fits = out && at < room;
        // With no buffer snprintf still returns the length the text would have, so at advances
        // equally in both passes.
        const int n = snprintf(fits ? out + at : nullptr, fits ? (size_t)(room - at) : 0, "%s%s%s%s", a, b, c, d);
        at += n > 0 ? n : 0;
    }
    void Item(const ConfigItem *item)
    {
        if (item->type == INI_ITEM_COMMENT)
            Put("; ", item->value, "\n");
        else
            Put(item->key, "=", item->value, "\n");
    }
};

// Writes only what the table holds: "#" lines and others the parser passed over in a file read
// earlier do not come back.
void IniParser::Write(const char *filename)
{
    // Whole section names: a header cut shorter than its name would read
    // back as another section.
    char sections[INI_SECTION_LIMIT][sizeof(items[0].section)];
    int sectionCount = 0;
    bool dropped = false;
    for (int i = 0; i < count; ++i) {
        if (!items[i].section[0])
            continue;
        bool known = false;
        for (int s = 0; s < sectionCount && !known; ++s)
            known = strcmp(sections[s], items[i].section) == 0;
        if (known)
            continue;
        if (sectionCount < INI_SECTION_LIMIT)
            StrCopyCut(sections[sectionCount++], items[i].section, (int)sizeof(sections[0]));
        else
            dropped = true;
    }
    if (dropped)
        printLog("Settings: more than %d sections, the rest are not written", INI_SECTION_LIMIT);

    // The file is made whole in memory first, so that it reaches the storage
    // in one write: the first pass measures it, the second fills it.
    IniText text = { nullptr, 0, 0 };
    for (int pass = 0; pass < 2; ++pass) {
        // The braces read the old text.at, the measured length, before the assignment resets it to
        // 0. The extra character is for snprintf's terminator: "a=1" outside any section and "b=2"
        // in [S] measure 13 characters and get a buffer of 14.
        if (pass == 1)
            text = { new char[text.at + 1], text.at + 1, 0 };
        // Entries without a section must come before the first header, or reading the file back
        // would put them in that section.
        for (int i = 0; i < count; ++i)
            if (!items[i].section[0])
                text.Item(&items[i]);
        text.Put("\n");
        for (int s = 0; s < sectionCount; ++s) {
            if (s > 0)
                text.Put("\n");
            text.Put("[", sections[s], "]\n");
            // Gathers a section's entries under one header even when they lie scattered in the
            // table, keeping their order.
            for (int i = 0; i < count; ++i)
                if (items[i].section[0] && strcmp(sections[s], items[i].section) == 0)
                    text.Item(&items[i]);
        }
    }

    // After the second pass text.at is the length again, without the terminator, which stays out
    // of the file.
    switch (PlatformReplaceFile(filename, text.out, text.at)) {
        case PLATFORM_WRITE_DONE: break;
        case PLATFORM_WRITE_NOT_CREATED: printLog("ERROR: Couldn't open file '%s' for writing!", filename); break;
        case PLATFORM_WRITE_NOT_WRITTEN: printLog("ERROR: Couldn't write file '%s'!", filename); break;
        default: printLog("ERROR: Couldn't replace file '%s'!", filename); break;
    }
    delete[] text.out;
}
