#ifndef KESTAL_SCENE_HPP
#define KESTAL_SCENE_HPP

enum StageModes {
    STAGEMODE_LOAD = 0,
    STAGEMODE_NORMAL = 1,
    STAGEMODE_PAUSED = 2,
};

extern int stageMode;
extern int activeStageList;
extern int stageListPosition;
extern char currentStageFolder[64];

void ProcessStage();
void ResetCurrentStageFolder();

#endif
