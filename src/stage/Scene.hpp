#ifndef KESTAL_SCENE_HPP
#define KESTAL_SCENE_HPP

#include <stdint.h>

#include "data/Reader.hpp"
#include "objects/Player.hpp"
#include "render/TileRenderer.hpp"

typedef int8_t sbyte;
typedef uint16_t ushort;

// ---- Stage selection -------------------------------------------------------

extern int activeStageList;
extern int stageListPosition;
extern char currentStageFolder[256];
extern int actID;

extern char titleCardText[256];
extern byte titleCardWord2;

// ---- Tile layers -----------------------------------------------------------

#define LAYER_COUNT 9
// A layer's chunk grid is this many chunks on a side.
#define LAYER_GRID_SIDE 0x100
#define LAYER_TILE_COUNT (LAYER_GRID_SIDE * LAYER_GRID_SIDE)
#define LAYER_LINESCROLL_SIZE 0x8000
#define PARALLAX_COUNT 0x100

enum TileLayerTypes {
    LAYER_NOSCROLL = 0,
    LAYER_HSCROLL = 1,
    LAYER_VSCROLL = 2,
    LAYER_3DCLOUD = 3,
    LAYER_3DSKY = 4,
};

struct TileLayer {
    ushort tiles[LAYER_TILE_COUNT];
    byte lineScroll[LAYER_LINESCROLL_SIZE];
    int parallaxFactor;
    int scrollSpeed;
    int scrollPos;
    int angle;
    int XPos;
    int YPos;
    int ZPos;
    byte type;
    byte width;
    byte height;
};

struct LineScroll {
    int parallaxFactor[PARALLAX_COUNT];
    int scrollSpeed[PARALLAX_COUNT];
    int scrollPos[PARALLAX_COUNT];
    int linePos[PARALLAX_COUNT];
    byte deform[PARALLAX_COUNT];
    byte entryCount;
};

extern TileLayer stageLayouts[LAYER_COUNT];
extern byte activeTileLayers[4];
extern byte tLayerMidPoint;
extern LineScroll hParallax;
extern LineScroll vParallax;

// ---- Chunks and tiles ------------------------------------------------------

#define CHUNK_COUNT 0x200
#define CHUNKTILE_COUNT (CHUNK_COUNT * 8 * 8)
#define TILE_COUNT 0x400
#define TILE_SIZE 0x100
#define TILESET_SIZE (TILE_COUNT * TILE_SIZE)

enum FlipFlags {
    FLIP_NO = 0,
    FLIP_X = 1,
    FLIP_Y = 2,
    FLIP_XY = 3,
};

enum CollisionSolidity {
    SOLID_ALL = 0,
    SOLID_TOP = 1,
    SOLID_LRB = 2,
    SOLID_NONE = 3,
};

struct Tiles128x128 {
    int gfxDataPos[CHUNKTILE_COUNT];
    ushort tileIndex[CHUNKTILE_COUNT];
    byte direction[CHUNKTILE_COUNT];
    byte visualPlane[CHUNKTILE_COUNT];
    byte collisionFlags[2][CHUNKTILE_COUNT];
};

extern Tiles128x128 tiles128x128;
extern byte tilesetGFXData[TILESET_SIZE];

// ---- Collision masks -------------------------------------------------------

struct CollisionMasks {
    sbyte floorMasks[TILE_COUNT * 16];
    sbyte roofMasks[TILE_COUNT * 16];
    sbyte lWallMasks[TILE_COUNT * 16];
    sbyte rWallMasks[TILE_COUNT * 16];
    int angles[TILE_COUNT];
    byte flags[TILE_COUNT];
};

extern CollisionMasks collisionMasks[2];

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

// ---- Camera ----------------------------------------------------------------

extern int xScrollA;
extern int xScrollB;
extern int yScrollA;
extern int yScrollB;
extern int xScrollOffset;
extern int yScrollOffset;

extern int xBoundary1;
extern int xBoundary2;
extern int yBoundary1;
extern int yBoundary2;
extern int newXBoundary1;
extern int newXBoundary2;
extern int newYBoundary1;
extern int newYBoundary2;

extern int cameraEnabled;
extern int cameraStyle;
extern int cameraLag;
extern int yScrollMove;
extern int cameraAdjustY;
extern int earthquakeX;
extern int earthquakeY;

// Receives, after every stage step that ran in normal or paused mode, the
// trace fields of that step from "frame=" on (the host knows the logic step
// number and writes it in front). Null: no trace.
extern void (*stageTraceHook)(const char *fields);

// ---- Loading ---------------------------------------------------------------

void LoadStageFiles();
bool LoadStageFile(const char *filePath, int stageID, FileInfo *info);
bool LoadActFile(const char *ext, int stageID, FileInfo *info);
void LoadStageChunks();
void LoadStageCollisions();
void LoadStageBackground();
void LoadActLayout();
void LoadStageGIFFile(int stageID);
void LoadStageGFXFile(int stageID);

bool CheckCurrentStageFolder(int stage);
void ResetCurrentStageFolder();
void ResetBackgroundSettings();

// ---- Per frame -------------------------------------------------------------

void ProcessStage();
// Draws the stage's frame: tile layers and, between them, the object draw
// lists (stage/StageFrame.cpp).
void DrawStageGFX();
// The stage loop's load mode: players, camera and clock back to their start,
// then LoadStageFiles; the stage runs in normal mode from the next step.
void LoadCurrentStage();
// The camera window around player 0, as a stage load leaves it.
void PlaceCameraOnPlayer();

// Loads the running stage again from the game's files as they are now, as
// if from another folder (scripts, art, sounds, collision, layout), and also
// the game configuration and player 0's character. The stage clock, the
// stage loop's flags, the global variables that keep their names and the
// music that plays go on as they were. Player 0 is put back where it stood
// when the new layout still reaches that far, else it starts where the act
// places it. Returns true when it was put back. Does nothing (false) unless
// a stage is running.
bool ReloadStage();
void SetPlayerScreenPosition(Player *player);
void SetPlayerScreenPositionCentred(Player *player);
void SetPlayerLockedScreenPosition(Player *player);

#endif
