#ifndef KESTAL_STAGESTATE_HPP
#define KESTAL_STAGESTATE_HPP

// Which stage runs and how: the stage list and position it came from, its
// folder and act, the stage loop's mode, pause and clock, the water line and
// the title card's texts.

#include <stdint.h>

typedef uint8_t byte;

// ---- Stage selection -------------------------------------------------------

extern int activeStageList;
extern int stageListPosition;
extern char currentStageFolder[256];
extern int actID;
// The list and position the stage now in memory was loaded from (scripts
// may point activeStageList and stageListPosition elsewhere before they ask
// for the next load); -1 before the first load.
extern int loadedStageList;
extern int loadedStagePosition;

extern char titleCardText[256];
extern byte titleCardWord2;

// The world row from which the frame is drawn with the water palette.
extern int waterLevel;

// ---- Stage loop ------------------------------------------------------------

enum StageModes {
    STAGEMODE_LOAD = 0,
    STAGEMODE_NORMAL = 1,
    STAGEMODE_PAUSED = 2,
};

extern int stageMode;
extern bool pauseEnabled;
extern bool timeEnabled;
extern int frameCounter;
extern int stageMilliseconds;
extern int stageSeconds;
extern int stageMinutes;

#endif
