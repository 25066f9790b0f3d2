#include "stage/Scene.hpp"

#include "input/Input.hpp"
#include "render/Drawing.hpp"

// Until stages land: the stage step reads the buttons as the stage loop does
// and draws an empty frame.

int stageMode = STAGEMODE_LOAD;
int activeStageList = 0;
int stageListPosition = 0;
char currentStageFolder[64];

void ProcessStage()
{
    if (stageMode == STAGEMODE_LOAD) {
        stageMode = STAGEMODE_NORMAL;
        return;
    }
    CheckKeyDown(&keyDown, 0xFF);
    CheckKeyPress(&keyPress, 0xFF);
    ClearScreen(0);
}

void ResetCurrentStageFolder() { currentStageFolder[0] = 0; }
