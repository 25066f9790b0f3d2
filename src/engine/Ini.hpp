#ifndef KESTAL_INI_HPP
#define KESTAL_INI_HPP

// The INI parser the settings and the mod files go through: the one reader
// of an INI line, a fixed table of entries, typed getters and setters, and a
// whole-file write that replaces the old file in one step.

#include <stdint.h>

#define INI_ITEM_COUNT 128
#define INI_SECTION_LIMIT 10
#define INI_LINE_MAX 255
// No INI file the engine keeps is longer (128 settings of at most 255
// characters, or a mod list); the reader stops there.
#define INI_FILE_MAX 65536

enum IniLineKinds {
    INI_LINE_OTHER = 0, // nothing the reader keeps: a comment, a blank or a malformed line
    INI_LINE_SECTION = 1,
    INI_LINE_ENTRY = 2,
};

// What one line of an INI file is, by the grammar every reader of these files
// shares: '#' first: nothing; "[name]" (a name without brackets, anything
// after the closing bracket ignored): a section; "key=value", with optional
// spaces on either side of the '=' and the value ending at a tab, CR or LF:
// an entry (key and value both non-empty; a line with leading white space is
// none). A section's name goes to `name`, an entry's key to `name` and its
// value to `value`; both must hold INI_LINE_MAX + 1 bytes. The file reader
// hands it lines cut to INI_LINE_MAX characters.
int IniReadLine(const char *line, char *name, char *value);

struct ConfigItem {
    char section[64];
    bool hasSection;
    char key[64];
    char value[256];
    uint8_t type;
};

enum IniItemTypes {
    INI_ITEM_STRING = 0,
    INI_ITEM_INT = 1,
    INI_ITEM_FLOAT = 2,
    INI_ITEM_BOOL = 3,
    INI_ITEM_COMMENT = 4,
};

class IniParser
{
public:
    ConfigItem *items;
    int count;
    // Entries the table holds: INI_ITEM_COUNT for the settings, more for a
    // file with one entry per mod.
    int capacity;
    // Entries of the file read past capacity, and so not kept (the reader
    // says so in one line on stderr).
    int dropped;

    explicit IniParser(int capacity = INI_ITEM_COUNT);
    // Reads only a regular file (a pipe or device could block or never end),
    // and at most its first INI_FILE_MAX bytes.
    explicit IniParser(const char *filename, int capacity = INI_ITEM_COUNT);
    ~IniParser();
    IniParser(const IniParser &) = delete;
    IniParser &operator=(const IniParser &) = delete;

    int GetString(const char *section, const char *key, char *dest);
    int GetInteger(const char *section, const char *key, int *dest);
    int GetFloat(const char *section, const char *key, float *dest);
    int GetBool(const char *section, const char *key, bool *dest);

    int SetString(const char *section, const char *key, char *value);
    int SetInteger(const char *section, const char *key, int value);
    int SetFloat(const char *section, const char *key, float value);
    int SetBool(const char *section, const char *key, bool value);
    int SetComment(const char *section, const char *key, const char *comment);

    // Writes every entry as the whole new file (see PlatformReplaceFile: the
    // old file stays until the new one is complete on the storage, and is
    // then replaced in one step; nothing planted beside it is written
    // through).
    void Write(const char *filename);

private:
    ConfigItem *Find(const char *section, const char *key);
    ConfigItem *FindOrAdd(const char *section, const char *key);
    void ParseLine(const char *line, char *section, bool *hasSection);
};

#endif
