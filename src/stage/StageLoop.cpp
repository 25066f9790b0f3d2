// The stage loop: a stage step in load, normal or paused mode, the stage
// clock and the trace line.
#include "stage/StageLoop.hpp"

#include <stdio.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Wrap.hpp"
#include "gfx/SpriteSheets.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "render/Drawing.hpp"
#include "render/TileRenderer.hpp"
#include "script/Script.hpp"
#include "stage/Camera.hpp"
#include "stage/ObjectPass.hpp"
#include "stage/StageFiles.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageState.hpp"

// Runs one logic step of the stage per ProcessStage call, chosen by stageMode. A load step resets
// players, camera and clock, then reads the stage's files. A normal step reads input, advances the
// clock, runs the objects, moves the camera and draws, in that order, so the camera follows the
// players' new positions and the picture uses the new scroll offsets. A paused step reads input
// and goes no further unless C asks for a single step or Start resumes.
void (*stageTraceHook)(const char *fields) = nullptr;


// Positions are 16.16 fixed point, so the shift leaves whole pixels. The window is 240 rows high,
// 104 above the player's position and 136 below: at y 256 it spans 152 to 392. The boundaries are
// not applied here and the scroll offsets keep their values.
void PlaceCameraOnPlayer()
{
    const int px = (int16_t)(playerList[0].XPos >> 16);
    const int py = (int16_t)(playerList[0].YPos >> 16);
    xScrollA = px - SCREEN_CENTERX;
    xScrollB = xScrollA + SCREEN_XSIZE;
    yScrollA = py - 104;
    yScrollB = py + 136;
}

// ---- Stage loop ------------------------------------------------------------

static void AdvanceStageClock()
{
    if (++frameCounter == Engine.refreshRate) {
        frameCounter = 0;
        // Scripts may have set the clock to anything; it wraps as on the console.
        stageSeconds = WrapAdd(stageSeconds, 1);
        if (stageSeconds > 59) {
            stageSeconds = 0;
            stageMinutes = WrapAdd(stageMinutes, 1);
            if (stageMinutes > 59)
                stageMinutes = 0;
        }
        stageMilliseconds = 0;
    }
    else if (Engine.refreshRate > 0) {
        // Counts hundredths of a second: at a rate of 60, frame 30 gives 50 and frame 59 gives 98.
        // The condition keeps a zero rate out of the division.
        stageMilliseconds = 100 * frameCounter / Engine.refreshRate;
    }
}

static void MoveStageCamera()
{
    // With anything but a player in slot 0 the camera stays where it is.
    if (objectEntityList[0].type != OBJ_TYPE_PLAYER)
        return;
    if (cameraEnabled) {
        if (cameraStyle == 0)
            SetPlayerScreenPosition(&playerList[0]);
        else if (cameraStyle == 1)
            SetPlayerScreenPositionCentred(&playerList[0]);
    }
    else {
        SetPlayerLockedScreenPosition(&playerList[0]);
    }
}

static void BeginStageFrame()
{
    // Counted down before the scripts run, so a SetFade made during this step still holds when its
    // frame is drawn.
    if (fadeMode > 0)
        --fadeMode;
    lastXSize = -1;
    lastYSize = -1;
    CheckKeyDown(&keyDown, 0xFF);
    CheckKeyPress(&keyPress, 0xFF);
}

static void WriteTraceLine()
{
    // The hook gets a pointer into this one buffer, which the next trace line overwrites, so it
    // must copy what it wants to keep. Text past 511 characters is cut off.
    static char line[512];
    const Player &p = playerList[0];
    snprintf(line, sizeof(line),
             "frame=%u list=%d pos=%d x=%d y=%d xv=%d yv=%d speed=%d angle=%d gravity=%d mode=%d anim=%d "
             "aframe=%d state=%d camx=%d camy=%d",
             (unsigned)Engine.frameCount, activeStageList, stageListPosition, p.XPos, p.YPos, p.XVelocity,
             p.YVelocity, p.speed, p.angle, (int)p.gravity, (int)p.collisionMode, (int)p.animation, (int)p.frame,
             (int)p.state, xScrollOffset, yScrollOffset);
    stageTraceHook(line);
}

// The resets come before LoadStageFiles because that call runs the startup subroutines, whose own
// settings must outlast the load. ReloadStage also calls this, and writes its saved clock and
// flags back afterwards.
void LoadCurrentStage()
{
    fadeMode = 0;
    cameraEnabled = 1;
    cameraAdjustY = 0;
    xScrollOffset = 0;
    yScrollOffset = 0;
    yScrollA = 0;
    xScrollA = 0;
    yScrollMove = 0;
    earthquakeX = 0;
    earthquakeY = 0;
    yScrollB = SCREEN_YSIZE;
    xScrollB = SCREEN_XSIZE;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        memset(&playerList[p], 0, sizeof(Player));
        playerList[p].visible = 1;
        playerList[p].tileCollisions = 1;
        playerList[p].objectInteraction = 1;
        playerList[p].gravity = 1;
    }
    pauseEnabled = false;
    timeEnabled = false;
    frameCounter = 0;
    stageMilliseconds = 0;
    stageSeconds = 0;
    stageMinutes = 0;
    Engine.frameCount = 0;
    stageMode = STAGEMODE_NORMAL;
    ResetBackgroundSettings();
    LoadStageFiles();
}

void ProcessStage()
{
    const int modeAtStart = stageMode;
    switch (stageMode) {
        case STAGEMODE_LOAD:
            // ReloadStage calls LoadCurrentStage directly and so bypasses this line, which would
            // undo its request to keep the music.
            ForgetKeptMusic();
            LoadCurrentStage();
            break;

        case STAGEMODE_NORMAL:
            BeginStageFrame();
            if (pauseEnabled && keyPress.start) {
                // Takes effect at the next step; this one still runs its objects and draws.
                stageMode = STAGEMODE_PAUSED;
                PauseSound();
            }
            if (timeEnabled)
                AdvanceStageClock();
            ProcessObjects();
            MoveStageCamera();
            DrawStageGFX();
            break;

        case STAGEMODE_PAUSED:
            BeginStageFrame();
            if (keyPress.C) {
                // Cleared first, so the objects run by this single step do not see the press that
                // asked for it.
                keyPress.C = false;
                if (timeEnabled)
                    AdvanceStageClock();
                ProcessObjects();
                MoveStageCamera();
            }
            if (pauseEnabled && keyPress.start) {
                stageMode = STAGEMODE_NORMAL;
                ResumeSound();
            }
            break;

        default: break;
    }
    ++Engine.frameCount;
    // Judged by the mode the step began in: a load step ends in normal mode yet writes no line,
    // while the step that pauses still writes one.
    if (stageTraceHook && (modeAtStart == STAGEMODE_NORMAL || modeAtStart == STAGEMODE_PAUSED))
        WriteTraceLine();
}
