// Where the running game's state is defined: the stage's map, which stage
// runs and its clock, the camera, the entity table, the players and the
// interpreter's registers. The palettes are world/Palette's.
#include "formats/Screen.hpp"
#include "world/CameraState.hpp"
#include "world/Entities.hpp"
#include "world/Players.hpp"
#include "world/ScriptRegisters.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

// Gives the engine's shared globals their storage and start-up values; nothing here runs per
// frame. Plain arrays without an initializer start zero-filled, so both text buffers begin as
// empty strings. These values apply once per process, so a later stage load finds whatever was
// last written.
int activeStageList = 0;
int stageListPosition = 0;
char currentStageFolder[256];
int actID = 0;
// Zero is a usable index, so -1 keeps "nothing loaded" distinct from list 0, position 0.
int loadedStageList = -1;
int loadedStagePosition = -1;
char titleCardText[256];
byte titleCardWord2 = 0;

TileLayer stageLayouts[LAYER_COUNT];
byte activeTileLayers[kActDrawSlots];
byte tLayerMidPoint = 0;
LineScroll hParallax;
LineScroll vParallax;
Tiles128x128 tiles128x128;
byte tilesetGFXData[TILESET_SIZE];
CollisionMasks collisionMasks[kCollisionPlanes];
// This is row 134217727, far below a normal view, so no water shows until a lower value is set; it
// also stays well under INT_MAX, leaving room for offsets.
int waterLevel = 0x7FFFFFF;

int stageMode = STAGEMODE_LOAD;
bool pauseEnabled = true;
bool timeEnabled = true;
int frameCounter = 0;
int stageMilliseconds = 0;
int stageSeconds = 0;
int stageMinutes = 0;

// The A and B edges start one full screen apart, whereas both boundary pairs start at 0 and span
// nothing until set.
int xScrollA = 0;
int xScrollB = SCREEN_XSIZE_MAX;
int yScrollA = 0;
int yScrollB = SCREEN_YSIZE;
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

Entity objectEntityList[ENTITY_COUNT];
DrawListEntry drawListEntries[DRAWLAYER_COUNT];
int objectLoop = 0;
int activePlayerCount = 1;

Player playerList[PLAYER_COUNT];
int activePlayer = 0;

uint16_t upBuffer = 0;
uint16_t downBuffer = 0;
uint16_t leftBuffer = 0;
uint16_t rightBuffer = 0;
uint16_t jumpPressBuffer = 0;
uint16_t jumpHoldBuffer = 0;

ScriptEngine scriptEng;
