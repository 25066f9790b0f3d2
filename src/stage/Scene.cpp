/*
 * Owns the running stage's shared state (selection, layers, camera window, clock, mode) and
 * advances it one step per ProcessStage call. What a step does depends on stageMode: load mode
 * resets players, camera and clock and reads the stage, normal mode runs clock, objects, camera
 * and drawing in that order, and paused mode waits for a button. LoadStageFiles rereads folder
 * data only when currentStageFolder names another folder, while chunks, entities and act layout
 * are redone for every valid selection.
 */
#include "stage/Scene.hpp"

#include <stdio.h>
#include <string.h>

#include "3ds/3ds_func.hpp"
#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Wrap.hpp"
#include "gfx/SpriteSheets.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "render/Drawing.hpp"
#include "render/Palette.hpp"
#include "script/Script.hpp"

int activeStageList = 0;
int stageListPosition = 0;
char currentStageFolder[256];
int actID = 0;
char titleCardText[256];
byte titleCardWord2 = 0;

TileLayer stageLayouts[LAYER_COUNT];
byte activeTileLayers[4];
byte tLayerMidPoint = 0;
LineScroll hParallax;
LineScroll vParallax;
Tiles128x128 tiles128x128;
byte tilesetGFXData[TILESET_SIZE];
CollisionMasks collisionMasks[2];
int waterLevel = 0x7FFFFFF;

int stageMode = STAGEMODE_LOAD;
bool pauseEnabled = true;
bool timeEnabled = true;
int frameCounter = 0;
int stageMilliseconds = 0;
int stageSeconds = 0;
int stageMinutes = 0;

int xScrollA = 0;
int xScrollB = 400;
int yScrollA = 0;
int yScrollB = 240;
int xScrollOffset = 0;
int yScrollOffset = 0;
int xBoundary1 = 0;
int xBoundary2 = 0;
int yBoundary1 = 0;
int yBoundary2 = 0;
int newXBoundary1 = 0;
int newXBoundary2 = 0;
int newYBoundary1 = 0;
int newYBoundary2 = 0;
int cameraEnabled = 0;
int cameraStyle = 0;
int cameraLag = 0;
int yScrollMove = 0;
int cameraAdjustY = 0;
int earthquakeX = 0;
int earthquakeY = 0;

void (*stageTraceHook)(const char *fields) = nullptr;


bool CheckCurrentStageFolder(int stage)
{
    return strcmp(currentStageFolder, stageList[activeStageList][stage].folder) == 0;
}

// With the name cleared, the next LoadStageFiles takes its full path and reads scripts, sounds,
// tiles, collision and backgrounds again, even for the same folder.
void ResetCurrentStageFolder() { currentStageFolder[0] = 0; }

// Rewinds positions only; scroll speeds and factors stay. It matters for a restart in the same
// folder, where LoadStageBackground does not run.
void ResetBackgroundSettings()
{
    for (int i = 0; i < LAYER_COUNT; ++i) stageLayouts[i].scrollPos = 0;
    memset(hParallax.scrollPos, 0, sizeof(hParallax.scrollPos));
    memset(vParallax.scrollPos, 0, sizeof(vParallax.scrollPos));
}

// Compiles the next script named in the open file (length byte, then the
// name) as object type *scriptID, keeping the file's cursor across the
// compiler's own reads.
// A length-prefixed name of StageConfig.bin (at most 255 characters, so the
// buffer always holds it).
static void ReadStageConfigString(char *dest)
{
    byte len = 0;
    FileRead(&len, 1);
    FileRead(dest, len);
    dest[len] = 0;
}

// Compiles a listed script as the next object type; the open file's cursor is
// kept across the compile.
static void CompileListedScript(const char *name, int *scriptID)
{
    if (*scriptID >= OBJECT_COUNT) {
        printLog("Script '%s' skipped: no object type left", name);
        return;
    }
    // FileRead takes no handle, so the compiler's reads would move this file's cursor: save it,
    // close, compile, then restore, in that order.
    FileInfo saved;
    GetFileInfo(&saved);
    CloseFile();
    ParseScriptFile(name, *scriptID);
    // Advances whatever the compile did, so a type number depends on the script's place in the
    // lists and not on earlier failures.
    ++*scriptID;
    SetFileInfo(&saved);
}

static void CompileGlobalScript(void *user, int index, const ConfigString &path)
{
    CompileListedScript(path.text, (int *)user);
}

void LoadStageFiles()
{
    StopAllSfx();
    // Must precede the first stageList access. A bad selection leaves the stage data as it was;
    // only the sound effects have been stopped.
    if (activeStageList < 0 || activeStageList >= STAGELIST_MAX || stageListPosition < 0 ||
        stageListPosition >= STAGELIST_ENTRIES) {
        printLog("No stage %d in list %d", stageListPosition, activeStageList);
        return;
    }
    SceneInfo &entry = stageList[activeStageList][stageListPosition];
    FileInfo info;

    if (CheckCurrentStageFolder(stageListPosition)) {
        printLog("Reloading Scene %s - %s", stageListNames[activeStageList], entry.name);
    }
    else {
        StrCopyCut(currentStageFolder, entry.folder, (int)sizeof(currentStageFolder));
        printLog("Loading Scene %s - %s", stageListNames[activeStageList], entry.name);

        ReleaseStageSfx();
        stageSFXCount = 0;

        LoadPalette(kMasterPalettePath, 0, PALETTE_SIZE);
        ClearScriptData();
        for (int id = 15; id >= 0; --id) RemoveGraphicsFile("", id);

        // StageConfig.bin is opened twice: here for the leading flag alone, and again after the
        // global scripts, which come from another file and must take the lower type numbers. If it
        // cannot be opened, the flag stays 0 and no global script is compiled.
        byte loadGlobals = 0;
        if (LoadStageFile("StageConfig.bin", stageListPosition, &info)) {
            FileRead(&loadGlobals, 1);
            CloseFile();
        }

        // Player scripts compile further down under their own slot number p, counted from 0, so
        // listed scripts start at 2. With three global scripts they take 2, 3 and 4, and the first
        // stage script gets 5.
        int scriptID = 2;
        if (loadGlobals) {
            GameConfigReader reader = {};
            reader.user = &scriptID;
            reader.lastSection = GAMECONFIG_SCRIPTS;
            reader.script = CompileGlobalScript;
            ReadGameConfig(kGameConfigPath, reader);
        }

        if (LoadStageFile("StageConfig.bin", stageListPosition, &info)) {
            byte ignored = 0;
            FileRead(&ignored, 1);
            for (int i = 96; i < 128; ++i) {
                byte rgb[3];
                FileRead(rgb, 3);
                SetPaletteEntry((byte)i, rgb[0], rgb[1], rgb[2]);
            }
            byte count = 0;
            FileRead(&count, 1);
            for (int i = 0; i < count; ++i) {
                char name[256];
                ReadStageConfigString(name);
                CompileListedScript(name, &scriptID);
            }

            byte sfxCount = 0;
            FileRead(&sfxCount, 1);
            // Stage effects follow the global ones; slots end at 255, and
            // wrapping round would overwrite the global effects.
            int room = SFX_COUNT - globalSFXCount;
            // Without this, a negative room would turn into a large count in the cast to byte
            // below: -1 would become 255.
            if (room < 0)
                room = 0;
            if (sfxCount > room) {
                printLog("StageConfig: %d sound effects, only %d slots left after the global ones", sfxCount, room);
                sfxCount = (byte)room;
            }
            stageSFXCount = sfxCount;
            for (int i = 0; i < sfxCount; ++i) {
                char name[256];
                ReadStageConfigString(name);
                FileInfo saved;
                GetFileInfo(&saved);
                CloseFile();
                LoadSfx(name, (byte)(globalSFXCount + i));
                SetFileInfo(&saved);
            }
            CloseFile();
        }

        for (int p = 0; p < PLAYER_COUNT; ++p) {
            if (playerScriptList[p].scriptPath[0])
                ParseScriptFile(playerScriptList[p].scriptPath, p);
        }

        if (LoadStageFile("16x16Tiles.gif", stageListPosition, &info)) {
            CloseFile();
            LoadStageGIFFile(stageListPosition);
        }
        else {
            LoadStageGFXFile(stageListPosition);
        }
        LoadStageCollisions();
        LoadStageBackground();
    }

    LoadStageChunks();
    for (int track = 0; track < 16; ++track) SetMusicTrack((char *)"", (byte)track, false);

    memset(objectEntityList, 0, sizeof(objectEntityList));
    // LoadActLayout fills in type, property value and position only, so the cleared table and
    // these defaults have to be there first.
    for (int i = 0; i < ENTITY_COUNT; ++i) {
        objectEntityList[i].drawOrder = 3;
        objectEntityList[i].scale = 512;
    }
    // The order matters: the layout gives player 0 its position, startup code runs on the placed
    // entities, and the camera is set last, around wherever the player then stands.
    LoadActLayout();
    ProcessStartupObjects();
    PlaceCameraOnPlayer();
}

void PlaceCameraOnPlayer()
{
    // Positions are 16.16 fixed point; the shift leaves whole pixels, so 0x01900000 gives 400.
    const int px = (int16_t)(playerList[0].XPos >> 16);
    const int py = (int16_t)(playerList[0].YPos >> 16);
    xScrollA = px - SCREEN_CENTERX;
    xScrollB = xScrollA + SCREEN_XSIZE;
    // The window is 240 high with the player 16 pixels above its middle: at py 300 it runs from
    // 196 to 436.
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
        // Holds hundredths of a second despite the name: frame 30 at rate 60 gives 50. The test
        // above keeps a zero rate out of the division.
        stageMilliseconds = 100 * frameCounter / Engine.refreshRate;
    }
}

static void MoveStageCamera()
{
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
    if (fadeMode > 0)
        --fadeMode;
    lastXSize = -1;
    lastYSize = -1;
    CheckKeyDown(&keyDown, 0xFF);
    CheckKeyPress(&keyPress, 0xFF);
}

static void WriteTraceLine()
{
    // Static, so the text the hook receives is overwritten by the next traced step; a hook that
    // keeps it must copy it.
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
    // Set ahead of the load, so a mode that startup code selects is not overwritten.
    stageMode = STAGEMODE_NORMAL;
    ResetBackgroundSettings();
    LoadStageFiles();
}

void ProcessStage()
{
    // A step can change stageMode, and the trace goes by the mode that ran: the load step ends in
    // normal mode yet writes no line.
    const int modeAtStart = stageMode;
    switch (stageMode) {
        case STAGEMODE_LOAD:
            ForgetKeptMusic();
            LoadCurrentStage();
            break;

        case STAGEMODE_NORMAL:
            BeginStageFrame();
            if (pauseEnabled && keyPress.start) {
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
                // Single step while paused. The press is consumed before the objects run, so
                // object code reading keyPress.C does not see it.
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
    if (stageTraceHook && (modeAtStart == STAGEMODE_NORMAL || modeAtStart == STAGEMODE_PAUSED))
        WriteTraceLine();
}
