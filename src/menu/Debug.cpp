#include "menu/Debug.hpp"

#include "audio/Audio.hpp"
#include "engine/KestalEngine.hpp"
#include "gfx/Sprite.hpp"
#include "objects/Animation.hpp"
#include "render/Palette.hpp"
#include "input/Input.hpp"
#include "render/Drawing.hpp"
#include "stage/Scene.hpp"

// Until the system menu lands: only its first decision is made — a data pack
// boots straight into the first stage, loose files show the (for now empty)
// menu screen, which still reads the buttons every step.

void InitSystemMenu()
{
    xScrollOffset = 0;
    yScrollOffset = 0;
    StopMusic();
    ReleaseStageSfx();
    fadeMode = 0;

    if (Engine.usingBinFile) {
        ClearGraphicsData();
        for (int p = 0; p < PLAYER_COUNT; ++p) playerScriptList[p].scriptPath[0] = 0;
        LoadPalette("Data/Palettes/MasterPalette.act", 0, 256);
        LoadPlayerFromList(0, 0);
        activeStageList = 0;
        stageMode = STAGEMODE_LOAD;
        stageListPosition = 0;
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
