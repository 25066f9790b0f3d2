#include "stage/Scene.hpp"

#include "input/Input.hpp"
#include "render/Drawing.hpp"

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

// in progress
void LoadStageFiles() {}
bool LoadStageFile(const char *filePath, int stageID, FileInfo *info) { return false; }
bool LoadActFile(const char *ext, int stageID, FileInfo *info) { return false; }
void LoadStageChunks() {}
void LoadStageCollisions() {}
void LoadStageBackground() {}
void LoadActLayout() {}
void LoadStageGIFFile(int stageID) {}
void LoadStageGFXFile(int stageID) {}
bool CheckCurrentStageFolder(int stage) { return false; }
void ResetCurrentStageFolder() { currentStageFolder[0] = 0; }
void ResetBackgroundSettings() {}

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

void SetPlayerScreenPosition(Player *player) {}
void SetPlayerScreenPositionCentred(Player *player) {}
void SetPlayerLockedScreenPosition(Player *player) {}
