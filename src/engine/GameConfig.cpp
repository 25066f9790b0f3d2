#include "engine/GameConfig.hpp"

int globalVariablesCount = 0;
char globalVariableNames[GLOBALVAR_COUNT][32];
int globalVariables[GLOBALVAR_COUNT];

int stageListCount[STAGELIST_MAX];
SceneInfo stageList[STAGELIST_MAX][STAGELIST_ENTRIES];
char stageListNames[STAGELIST_MAX][32] = {
    "Presentation Stages",
    "Regular Stages",
    "Bonus Stages",
    "Special Stages",
};
