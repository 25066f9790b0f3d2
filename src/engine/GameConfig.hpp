#ifndef KESTAL_GAMECONFIG_HPP
#define KESTAL_GAMECONFIG_HPP

// The game configuration: its path, the tables it fills (texts, global
// variables, stage lists) and the one walk of its format that every reader
// of the file goes through. What a reader does with a section (load a sound
// effect, compile a script, add a menu row) stays with that reader.

#include "data/Reader.hpp"

// The game configuration's logical path.
extern const char kGameConfigPath[];

enum StageListNames {
    STAGELIST_PRESENTATION = 0,
    STAGELIST_REGULAR = 1,
    STAGELIST_BONUS = 2,
    STAGELIST_SPECIAL = 3,
    STAGELIST_MAX = 4,
};

struct SceneInfo {
    char name[64];
    char folder[64];
    char id[64];
    bool highlighted;
};

#define GLOBALVAR_COUNT 256
#define STAGELIST_ENTRIES 256

extern int globalVariablesCount;
extern char globalVariableNames[GLOBALVAR_COUNT][32];
extern int globalVariables[GLOBALVAR_COUNT];

extern int stageListCount[STAGELIST_MAX];
extern SceneInfo stageList[STAGELIST_MAX][STAGELIST_ENTRIES];
extern char stageListNames[STAGELIST_MAX][32];

// The engine's list index of each stage list, in the order the file stores them.
extern const int kStageListOfFileList[STAGELIST_MAX];

// Set by KestalEngine::LoadGameConfig when the file ended before its last
// stage list (missing entries then read as empty).
extern bool gameConfigEndedEarly;

// The sections, in file order.
enum GameConfigSections {
    GAMECONFIG_TEXTS = 0,     // window text, second text, description
    GAMECONFIG_SCRIPTS = 1,   // count, then a path each
    GAMECONFIG_VARIABLES = 2, // count, then a name and a big-endian 32-bit value each
    GAMECONFIG_SFX = 3,       // count, then a path each
    GAMECONFIG_PLAYERS = 4,   // count, then animation file, script path, display name each
    GAMECONFIG_STAGES = 5,    // four lists: count, then folder, id, name and a highlight byte each
};

// A string as the file stores it: the text after its length byte, terminated
// (a length byte never exceeds 255, so it always fits), and that length,
// which counts any zero bytes inside the text too.
struct ConfigString {
    char text[256];
    int length;
};

// What a walk hands to one reader. Any hook may be null. A hook may open
// other files, as long as it saves the cursor with GetFileInfo and puts it
// back with SetFileInfo before it returns.
struct GameConfigReader {
    void *user;
    // The walk reads no further than the end of this section.
    int lastSection;
    void (*texts)(void *user, const ConfigString texts[3]);
    // Before each section's entries; list is the stage list's number in file
    // order (0-3), 0 for the other sections.
    void (*count)(void *user, int section, int list, int count);
    void (*script)(void *user, int index, const ConfigString &path);
    void (*variable)(void *user, int index, const ConfigString &name, int value);
    void (*sfx)(void *user, int index, const ConfigString &path);
    void (*player)(void *user, int index, const ConfigString strings[3]);
    void (*stage)(void *user, int list, int index, const ConfigString strings[3], byte highlight);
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
