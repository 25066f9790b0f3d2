// The INI parser: reading a file's sections and entries into a
// fixed-capacity table, typed get and set, and writing it whole.
#include "engine/Ini.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "data/Reader.hpp"

static void ResetItem(ConfigItem *item)
{
    item->section[0] = 0;
    item->hasSection = false;
    item->key[0] = 0;
    item->value[0] = 0;
    item->type = INI_ITEM_STRING;
}

IniParser::IniParser(int capacity_)
    : items(new ConfigItem[capacity_ > 0 ? capacity_ : 1]), count(0), capacity(capacity_ > 0 ? capacity_ : 1)
{
    for (int i = 0; i < capacity; ++i) ResetItem(&items[i]);
}

IniParser::~IniParser() { delete[] items; }

// A settings file read no further than INI_FILE_MAX bytes.
struct IniInput {
    FILE *f;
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
        if (next != '\n' && next != EOF) {
            ungetc(next, in->f);
            ++in->left;
        }
    }
    buf[len] = 0;
    return true;
}

void IniParser::ParseLine(const char *line, char *section, bool *hasSection)
{
    if (line[0] == '#')
        return;

    char name[INI_LINE_MAX + 1];
    int end = 0;
    if (sscanf(line, "[%255[^][]]%n", name, &end) == 1 && end > 0) {
        StrCopyCut(section, name, 64);
        *hasSection = true;
        return;
    }

    static const char *const patterns[] = {
        "%255[^ =]= %255[^\t\r\n]",
        "%255[^ =]=%255[^\t\r\n]",
        "%255[^ =] = %255[^\t\r\n]",
        "%255[^ =] =%255[^\t\r\n]",
    };
    char key[INI_LINE_MAX + 1];
    char value[INI_LINE_MAX + 1];
    for (const char *pattern : patterns) {
        if (sscanf(line, pattern, key, value) != 2)
            continue;
        if (count >= capacity) {
            printLog("Settings: more than %d entries, '%s' ignored", capacity, key);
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
        return;
    }
}

IniParser::IniParser(const char *filename, int capacity_) : IniParser(capacity_)
{
    long long size = 0;
    FILE *f = nullptr;
    if (PlatformPathKind(filename, &size) == PLATFORM_ENTRY_FILE)
        f = fopen(filename, "rb");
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
    fclose(f);
}

ConfigItem *IniParser::Find(const char *section, const char *key)
{
    for (int i = 0; i < count; ++i) {
        if (strcmp(items[i].section, section) == 0 && strcmp(items[i].key, key) == 0)
            return &items[i];
    }
    return nullptr;
}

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

int IniParser::GetString(const char *section, const char *key, char *dest)
{
    ConfigItem *item = Find(section, key);
    if (!item)
        return 0;
    StrCopy(dest, item->value);
    return 1;
}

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

int IniParser::SetComment(const char *section, const char *key, const char *comment)
{
    ConfigItem *item = FindOrAdd(section, key);
    if (!item)
        return 0;
    StrCopyCut(item->value, comment, (int)sizeof(item->value));
    item->type = INI_ITEM_COMMENT;
    return 1;
}

static void WriteItem(FILE *f, const ConfigItem *item)
{
    if (item->type == INI_ITEM_COMMENT)
        fprintf(f, "; %s\n", item->value);
    else
        fprintf(f, "%s=%s\n", item->key, item->value);
}

void IniParser::Write(const char *filename)
{
    char tempName[700];
    FILE *f = PlatformCreateTempFile(filename, tempName, (int)sizeof(tempName));
    if (!f) {
        printLog("ERROR: Couldn't open file '%s' for writing!", filename);
        return;
    }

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

    for (int i = 0; i < count; ++i)
        if (!items[i].section[0])
            WriteItem(f, &items[i]);
    fprintf(f, "\n");

    for (int s = 0; s < sectionCount; ++s) {
        if (s > 0)
            fprintf(f, "\n");
        fprintf(f, "[%s]\n", sections[s]);
        for (int i = 0; i < count; ++i)
            if (items[i].section[0] && strcmp(sections[s], items[i].section) == 0)
                WriteItem(f, &items[i]);
    }

    // A file renamed into place before its bytes reach the storage can be
    // empty after a power cut.
    bool ok = !ferror(f) && PlatformSyncFile(f);
    ok &= fclose(f) == 0;
    if (!ok) {
        remove(tempName);
        printLog("ERROR: Couldn't write file '%s'!", filename);
        return;
    }
    if (rename(tempName, filename) != 0) {
        remove(tempName);
        printLog("ERROR: Couldn't replace file '%s'!", filename);
    }
}
