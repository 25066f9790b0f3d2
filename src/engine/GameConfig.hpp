#ifndef KESTAL_GAMECONFIG_HPP
#define KESTAL_GAMECONFIG_HPP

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

// Reads a length-prefixed string from the current file into dest (capacity
// bytes including the terminator). Longer strings are consumed whole and cut;
// returns false when the string was cut.
bool ReadConfigString(char *dest, int capacity);
// Consumes a length-prefixed string.
void SkipConfigString();

#endif
