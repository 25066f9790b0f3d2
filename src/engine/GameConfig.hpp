#ifndef KESTAL_GAMECONFIG_HPP
#define KESTAL_GAMECONFIG_HPP

// The game configuration (its path and layout in formats/GameConfigFile): the
// tables it fills (texts, global variables, stage lists) and the one walk of
// its format that every reader of the file goes through. What a reader does with a section (load a sound
// effect, compile a script, add a menu row) stays with that reader.

#include "data/Reader.hpp"
#include "formats/GameConfigFile.hpp"

struct SceneInfo {
    char name[64];
    char folder[64];
    char id[64];
    bool highlighted;
};

#define GLOBALVAR_COUNT 256
#define STAGELIST_ENTRIES 256
// The walk hands out every index its count byte allows.
static_assert(GLOBALVAR_COUNT > kMaxByteCount, "a slot for every variable a count byte can list");
static_assert(STAGELIST_ENTRIES > kMaxByteCount, "a slot for every stage a count byte can list");

extern int globalVariablesCount;
extern char globalVariableNames[GLOBALVAR_COUNT][32];
extern int globalVariables[GLOBALVAR_COUNT];

extern int stageListCount[STAGELIST_MAX];
extern SceneInfo stageList[STAGELIST_MAX][STAGELIST_ENTRIES];
extern char stageListNames[STAGELIST_MAX][32];

// Set by KestalEngine::LoadGameConfig when the file ended before its last
// stage list (missing entries then read as empty).
extern bool gameConfigEndedEarly;

// A string as the file stores it: the text after its length byte, terminated
// (any length a byte holds fits), and that length, which counts any zero
// bytes inside the text too.
struct ConfigString {
    char text[kStringBufferSize];
    int length;
};

// What a walk hands to one reader. Any hook may be null. A hook may open
// other files, as long as it saves the cursor with GetFileInfo and puts it
// back with SetFileInfo before it returns.
struct GameConfigReader {
    void *user;
    // The walk reads no further than the end of this section.
    int lastSection;
    void (*texts)(void *user, const ConfigString texts[kGameConfigTexts]);
    // Before each section's entries; list is the stage list's number in file
    // order (0-3), 0 for the other sections.
    void (*count)(void *user, int section, int list, int count);
    void (*script)(void *user, int index, const ConfigString &path);
    void (*variable)(void *user, int index, const ConfigString &name, int value);
    void (*sfx)(void *user, int index, const ConfigString &path);
    void (*player)(void *user, int index, const ConfigString strings[kGameConfigPlayerStrings]);
    void (*stage)(void *user, int list, int index, const ConfigString strings[kGameConfigStageStrings], byte highlight);
};

// Walks the open file from its cursor; true when it read past the file's end
// (a loose file's reader then hands out zeros, a pack entry's runs on into the
// next entry). That answer is only sure when no hook opened another file,
// whose own end would count too. Leaves the file open.
bool WalkGameConfig(const GameConfigReader &reader, const FileInfo &info);

// Opens filePath, walks it and closes it. False, having read nothing, when it
// cannot be opened.
bool ReadGameConfig(const char *filePath, const GameConfigReader &reader);

#endif
