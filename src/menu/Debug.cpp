#include "menu/Debug.hpp"

#include "engine/KestalEngine.hpp"
#include "input/Input.hpp"
#include "render/Drawing.hpp"
#include "stage/Scene.hpp"

// Until the system menu lands: only its first decision is made — a data pack
// boots straight into the first stage, loose files show the (for now empty)
// menu screen, which still reads the buttons every step.

void InitSystemMenu()
{
    if (Engine.usingBinFile) {
        activeStageList = 0;
        stageListPosition = 0;
        stageMode = STAGEMODE_LOAD;
        Engine.gameMode = ENGINE_MAINGAME;
    }
    else {
        Engine.gameMode = ENGINE_SYSMENU;
    }
}

void ProcessSystemMenu()
{
    CheckKeyDown(&keyDown, 0xFF);
    CheckKeyPress(&keyPress, 0xFF);
    ClearScreen(0);
}
