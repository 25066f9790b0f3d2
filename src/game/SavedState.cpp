// What a saved state holds (the table of areas below: a new field of the
// running game is a new row), capturing it, checking and restoring it, and
// running recorded steps again for the rewind.
#include "game/SavedState.hpp"

#include <stddef.h>
#include <string.h>

#include "3ds/Console.hpp"
#include "3ds/Log.hpp"
#include "3ds/Screen.hpp"
#include "audio/Audio.hpp"
#include "collision/Collision.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "game/MainLoop.hpp"
#include "gfx/SpriteSheets.hpp"
#include "gfx/Video.hpp"
#include "input/Input.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "render/Drawing.hpp"
#include "render/TileRenderer.hpp"
#include "script/Script.hpp"
#include "stage/StageFiles.hpp"
#include "stage/StageLoop.hpp"
#include "world/CameraState.hpp"
#include "world/Entities.hpp"
#include "world/Palette.hpp"
#include "world/Players.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace {

// What the table cannot copy as it lies in memory: values behind accessors,
// pointers (kept as indices), what names loaded data, and what is loaded
// again rather than copied. Fixed-size, no pointers, the same layout on
// every host the engine runs on (little-endian, natural alignment).
struct StateExtras {
    uint64_t random;
    uint32_t held;
    uint32_t pressed;
    // Music: the slots' files, which plays, and how far it has played.
    struct Track {
        char fileName[sizeof(TrackInfo::fileName)];
        uint8_t loop;
    } tracks[TRACK_COUNT];
    int32_t musicStatus;
    int32_t trackID;
    int32_t musicSteps;
    int32_t masterVolume;
    // The stage in memory and the players' characters it was loaded with.
    int32_t loadedList;
    int32_t loadedPosition;
    char stageFolder[sizeof(currentStageFolder)];
    uint8_t playerCharacter[PLAYER_COUNT];
    char playerScript[PLAYER_COUNT][sizeof(PlayerScript::scriptPath)];
    // The object types' sheets and frames (their code is the compiled scripts').
    struct TypeFrames {
        uint8_t frameCount;
        uint8_t sheetID;
        int32_t frameStart; // index into scriptFrames
    } types[OBJECTSCRIPT_COUNT];
    // The sheet table (pixels come from the files, a video's with the state).
    GFXSurface sheets[SURFACE_MAX];
    int32_t gfxDataPosition;
    // A playing video reads its file frame by frame: where the reader is.
    int32_t videoReadPosition;
    // Bytes of sheet pixels after the table's areas, and whose.
    int32_t pixelSheet;
    uint32_t pixelBytes;
};

StateExtras extras;

// A row of the table: count copies of size bytes, stride bytes apart.
struct StateArea {
    const char *name;
    void *address;
    uint32_t size;
    uint32_t count;
    uint32_t stride;
};

uint32_t FrameBytes() { return Engine.pixelBuffer ? (uint32_t)SCREEN_XSIZE * SCREEN_YSIZE : 0; }

#define ROW(name, field) { name, (void *)&(field), (uint32_t)sizeof(field), 1, 0 }
#define ROWS(name, first, member, count) \
    { name, (void *)&(first).member, (uint32_t)sizeof((first).member), count, (uint32_t)sizeof(first) }

// Every value later frames depend on, in the order states hold them. Left
// out on purpose (see tests/saved_state_test.cpp, which fails on a field
// that changes in play and is neither here nor named there): the game's data
// (stage files, compiled scripts, sheet pixels, sounds, the configuration),
// caches made from it, and what the host owns (pacing, pause, the log).
int FillAreas(StateArea *rows)
{
    const StateArea table[] = {
        ROW("extras", extras),
        // The engine's state and the frame on screen (a paused stage draws none).
        ROW("Engine.gameMode", Engine.gameMode),
        ROW("Engine.frameCount", Engine.frameCount),
        { "frameBuffer", Engine.pixelBuffer, FrameBytes(), 1, 0 },
        // The stage: which, its loop and clock, the water line, the title card.
        ROW("activeStageList", activeStageList),
        ROW("stageListPosition", stageListPosition),
        ROW("actID", actID),
        ROW("titleCardText", titleCardText),
        ROW("titleCardWord2", titleCardWord2),
        ROW("waterLevel", waterLevel),
        ROW("stageMode", stageMode),
        ROW("pauseEnabled", pauseEnabled),
        ROW("timeEnabled", timeEnabled),
        ROW("frameCounter", frameCounter),
        ROW("stageMilliseconds", stageMilliseconds),
        ROW("stageSeconds", stageSeconds),
        ROW("stageMinutes", stageMinutes),
        ROW("globalVariables", globalVariables),
        // Scrolling layers and line scroll.
        ROWS("stageLayouts.scrollPos", stageLayouts[0], scrollPos, LAYER_COUNT),
        ROW("activeTileLayers", activeTileLayers),
        ROW("tLayerMidPoint", tLayerMidPoint),
        ROW("hParallax.scrollPos", hParallax.scrollPos),
        ROW("hParallax.linePos", hParallax.linePos),
        ROW("vParallax.scrollPos", vParallax.scrollPos),
        ROW("vParallax.linePos", vParallax.linePos),
        ROW("vParallax.deform", vParallax.deform),
        ROW("lastXSize", lastXSize),
        ROW("lastYSize", lastYSize),
        ROW("fgDeformationOffset", fgDeformationOffset),
        ROW("fgDeformationOffsetW", fgDeformationOffsetW),
        ROW("bgDeformationOffset", bgDeformationOffset),
        ROW("bgDeformationOffsetW", bgDeformationOffsetW),
        // The camera.
        ROW("xScrollA", xScrollA),
        ROW("xScrollB", xScrollB),
        ROW("yScrollA", yScrollA),
        ROW("yScrollB", yScrollB),
        ROW("xScrollOffset", xScrollOffset),
        ROW("yScrollOffset", yScrollOffset),
        ROW("xBoundary1", xBoundary1),
        ROW("xBoundary2", xBoundary2),
        ROW("yBoundary1", yBoundary1),
        ROW("yBoundary2", yBoundary2),
        ROW("newXBoundary1", newXBoundary1),
        ROW("newXBoundary2", newXBoundary2),
        ROW("newYBoundary1", newYBoundary1),
        ROW("newYBoundary2", newYBoundary2),
        ROW("cameraEnabled", cameraEnabled),
        ROW("cameraStyle", cameraStyle),
        ROW("cameraLag", cameraLag),
        ROW("yScrollMove", yScrollMove),
        ROW("cameraAdjustY", cameraAdjustY),
        ROW("earthquakeX", earthquakeX),
        ROW("earthquakeY", earthquakeY),
        // Entities, draw lists, players.
        ROW("objectEntityList", objectEntityList),
        ROW("drawListEntries", drawListEntries),
        ROW("objectLoop", objectLoop),
        ROW("activePlayerCount", activePlayerCount),
        ROW("playerList", playerList),
        ROW("activePlayer", activePlayer),
        ROW("upBuffer", upBuffer),
        ROW("downBuffer", downBuffer),
        ROW("leftBuffer", leftBuffer),
        ROW("rightBuffer", rightBuffer),
        ROW("jumpPressBuffer", jumpPressBuffer),
        ROW("jumpHoldBuffer", jumpHoldBuffer),
        ROW("sensors", sensors),
        ROW("collisionLeft", collisionLeft),
        ROW("collisionTop", collisionTop),
        ROW("collisionRight", collisionRight),
        ROW("collisionBottom", collisionBottom),
        ROW("lastSensorHits", lastSensorHits),
        // The interpreter and the scripts' frames.
        ROW("scriptEng", scriptEng),
        ROW("jumpTableStack", jumpTableStack),
        ROW("jumpTableStackPos", jumpTableStackPos),
        ROW("scriptText", scriptText),
        ROW("scriptFrames", scriptFrames),
        ROW("scriptFrameCount", scriptFrameCount),
        // Palettes, fades, blend and tint tables.
        ROW("palette8", palette8),
        ROW("palette16", palette16),
        ROW("palette32", palette32),
        ROW("palette8W", palette8W),
        ROW("palette16W", palette16W),
        ROW("palette32W", palette32W),
        ROW("palette8F", palette8F),
        ROW("palette16F", palette16F),
        ROW("palette32F", palette32F),
        ROW("palette8WF", palette8WF),
        ROW("palette16WF", palette16WF),
        ROW("palette32WF", palette32WF),
        ROW("fadeMode", fadeMode),
        ROW("waterDrawPos", waterDrawPos),
        ROW("blendLookupTable", blendLookupTable),
        ROW("tintTable0", tintTable0),
        ROW("tintTable1", tintTable1),
        ROW("tintTable2", tintTable2),
        ROW("tintTable3", tintTable3),
        // Buttons as the engine last read them.
        ROW("keyDown", keyDown),
        ROW("keyPress", keyPress),
        ROW("inputDevice", inputDevice),
        // Text menus (the scripts' and the system menu's).
        ROW("gameMenu", gameMenu),
        ROW("textMenuSurfaceNo", textMenuSurfaceNo),
        // Video playback.
        ROW("videoPlaying", videoPlaying),
        ROW("videoFrameCount", videoFrameCount),
        ROW("currentVideoFrame", currentVideoFrame),
        ROW("videoSurface", videoSurface),
        ROW("videoFilePos", videoFilePos),
        ROW("videoWidth", videoWidth),
        ROW("videoHeight", videoHeight),
    };
    const int n = (int)(sizeof(table) / sizeof(table[0]));
    if (rows)
        memcpy(rows, table, sizeof(table));
    return n;
}

#undef ROW
#undef ROWS

const int kAreaMax = 160;

int Areas(StateArea *rows) { return FillAreas(rows); }

uint32_t FixedSize(const StateArea *rows, int n)
{
    uint32_t total = 0;
    for (int i = 0; i < n; ++i) total += rows[i].size * rows[i].count;
    return total;
}

// Where the extras lie in a state: they are the first row.
const StateExtras &ExtrasOf(const uint8_t *state, StateExtras *copy)
{
    memcpy(copy, state, sizeof(*copy));
    return *copy;
}

bool Terminated(const char *text, size_t size) { return memchr(text, 0, size) != nullptr; }

// A file a state names is loaded again on restore: only a game file, by its
// logical path under Data/, never a path that climbs out of it.
bool GameFileName(const char *name)
{
    return strncmp(name, "Data/", 5) == 0 && !strstr(name, "..") && !strchr(name, '\\') && !strchr(name, ':');
}

// Whether a sheet's file is a video, whose pixels change after it loads.
bool IsVideoSheet(const GFXSurface &sheet)
{
    int n = 0;
    while (n < (int)sizeof(sheet.fileName) && sheet.fileName[n]) ++n;
    return n > 0 && (sheet.fileName[n - 1] == 'v' || sheet.fileName[n - 1] == 'V');
}

long long SheetBytes(const GFXSurface &sheet) { return (long long)sheet.width * sheet.height; }

// The video sheet whose pixels a state carries: the last sheet loaded from a
// video file, when its pixels lie inside the pool.
int PixelSheet()
{
    if (videoSurface < 0 || videoSurface >= SURFACE_MAX)
        return -1;
    const GFXSurface &s = gfxSurface[videoSurface];
    if (!s.fileName[0] || !IsVideoSheet(s) || s.width < 0 || s.height < 0 || s.dataPosition < 0 ||
        s.dataPosition + SheetBytes(s) > GFXDATA_MAX)
        return -1;
    return videoSurface;
}

void GatherExtras()
{
    StateExtras &x = extras;
    memset(&x, 0, sizeof(x));
    x.random = RandomState();
    x.held = ButtonsHeld();
    x.pressed = ButtonsPressed();
    for (int t = 0; t < TRACK_COUNT; ++t) {
        memcpy(x.tracks[t].fileName, musicTracks[t].fileName, sizeof(x.tracks[t].fileName));
        x.tracks[t].loop = musicTracks[t].trackLoop ? 1 : 0;
    }
    x.musicStatus = musicStatus;
    x.trackID = trackID;
    x.musicSteps = musicSteps;
    x.masterVolume = masterVolume;
    x.loadedList = loadedStageList;
    x.loadedPosition = loadedStagePosition;
    memcpy(x.stageFolder, currentStageFolder, sizeof(x.stageFolder));
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        x.playerCharacter[p] = playerCharacter[p];
        memcpy(x.playerScript[p], playerScriptList[p].scriptPath, sizeof(x.playerScript[p]));
    }
    for (int t = 0; t < OBJECTSCRIPT_COUNT; ++t) {
        const ObjectScript &s = objectScriptList[t];
        x.types[t].frameCount = s.frameCount;
        x.types[t].sheetID = s.spriteSheetID;
        x.types[t].frameStart = s.frameStartPtr ? (int32_t)(s.frameStartPtr - scriptFrames) : 0;
    }
    memcpy(x.sheets, gfxSurface, sizeof(x.sheets));
    x.gfxDataPosition = gfxDataPosition;
    x.videoReadPosition = videoPlaying ? (int32_t)GetFilePosition() : -1;
    x.pixelSheet = PixelSheet();
    x.pixelBytes = x.pixelSheet >= 0 ? (uint32_t)SheetBytes(gfxSurface[x.pixelSheet]) : 0;
}

uint32_t Fnv1a(uint32_t h, const void *data, size_t n)
{
    const uint8_t *p = (const uint8_t *)data;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

} // namespace

uint32_t StateFixedSize()
{
    StateArea rows[kAreaMax];
    return FixedSize(rows, Areas(rows));
}

uint32_t StateMaxSize() { return StateFixedSize() + GFXDATA_MAX; }

uint32_t StateSizeNow()
{
    const int sheet = PixelSheet();
    return StateFixedSize() + (sheet >= 0 ? (uint32_t)SheetBytes(gfxSurface[sheet]) : 0);
}

uint32_t StateLayout()
{
    StateArea rows[kAreaMax];
    const int n = Areas(rows);
    uint32_t h = 2166136261u;
    for (int i = 0; i < n; ++i) {
        h = Fnv1a(h, rows[i].name, strlen(rows[i].name) + 1);
        // The frame's width is a setting, said apart in the file's header.
        const uint32_t size = rows[i].address == Engine.pixelBuffer ? 0 : rows[i].size;
        h = Fnv1a(h, &size, sizeof(size));
        h = Fnv1a(h, &rows[i].count, sizeof(rows[i].count));
    }
    return h;
}

const char *StateAreaAt(uint32_t offset)
{
    StateArea rows[kAreaMax];
    const int n = Areas(rows);
    uint32_t at = 0;
    for (int i = 0; i < n; ++i) {
        at += rows[i].size * rows[i].count;
        if (offset < at)
            return rows[i].name;
    }
    return "sheet pixels";
}

uint32_t CaptureState(uint8_t *out, uint32_t capacity)
{
    GatherExtras();
    StateArea rows[kAreaMax];
    const int n = Areas(rows);
    const uint32_t total = FixedSize(rows, n) + extras.pixelBytes;
    if (total > capacity)
        return 0;
    uint8_t *at = out;
    for (int i = 0; i < n; ++i) {
        const StateArea &r = rows[i];
        if (r.count == 1) {
            if (r.size)
                memcpy(at, r.address, r.size);
            at += r.size;
            continue;
        }
        const uint8_t *from = (const uint8_t *)r.address;
        for (uint32_t k = 0; k < r.count; ++k, from += r.stride, at += r.size) memcpy(at, from, r.size);
    }
    if (extras.pixelBytes)
        memcpy(at, graphicData + gfxSurface[extras.pixelSheet].dataPosition, extras.pixelBytes);
    return total;
}

namespace {

// Where a named area of the table lies in a state (its first copy).
const uint8_t *AreaIn(const uint8_t *state, const void *address)
{
    StateArea rows[kAreaMax];
    const int n = Areas(rows);
    uint32_t at = 0;
    for (int i = 0; i < n; ++i) {
        if (rows[i].address == address)
            return state + at;
        at += rows[i].size * rows[i].count;
    }
    return nullptr;
}

template <typename T> T ValueIn(const uint8_t *state, const T &field)
{
    T v;
    memcpy(&v, AreaIn(state, &field), sizeof(v));
    return v;
}

const char *CheckExtras(const StateExtras &x)
{
    for (int t = 0; t < TRACK_COUNT; ++t) {
        if (!Terminated(x.tracks[t].fileName, sizeof(x.tracks[t].fileName)))
            return "a music slot's name is unterminated";
        if (x.tracks[t].fileName[0] && !GameFileName(x.tracks[t].fileName))
            return "a music slot names no game file";
    }
    if (!Terminated(x.stageFolder, sizeof(x.stageFolder)))
        return "the stage folder's name is unterminated";
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        if (!Terminated(x.playerScript[p], sizeof(x.playerScript[p])))
            return "a player's script name is unterminated";
        if (strstr(x.playerScript[p], ".."))
            return "a player's script names no game file";
    }
    if (x.stageFolder[0] && (x.loadedList < 0 || x.loadedList >= STAGELIST_MAX || x.loadedPosition < 0 ||
                             x.loadedPosition >= stageListCount[x.loadedList]))
        return "it names a stage this game does not list";
    for (int t = 0; t < OBJECTSCRIPT_COUNT; ++t) {
        const StateExtras::TypeFrames &f = x.types[t];
        if (f.frameStart < 0 || f.frameStart > SPRITEFRAME_COUNT || f.frameStart + f.frameCount > SPRITEFRAME_COUNT)
            return "an object type's sprite frames lie outside the frame table";
    }
    for (int s = 0; s < SURFACE_MAX; ++s) {
        const GFXSurface &g = x.sheets[s];
        if (!Terminated(g.fileName, sizeof(g.fileName)))
            return "a sprite sheet's name is unterminated";
        if (g.fileName[0] && !GameFileName(g.fileName))
            return "a sprite sheet names no game file";
        if (g.fileName[0] && (g.width < 0 || g.height < 0 || g.width > 0xFFFF || g.height > 0xFFFF ||
                              g.dataPosition < 0 || g.dataPosition > GFXDATA_MAX))
            return "a sprite sheet lies outside the pixel pool";
    }
    if (x.gfxDataPosition < 0 || x.gfxDataPosition > GFXDATA_MAX)
        return "the pixel pool's fill lies outside it";
    if (x.pixelSheet >= SURFACE_MAX || x.pixelSheet < -1)
        return "it carries pixels of no sheet";
    if (x.pixelSheet >= 0) {
        const GFXSurface &g = x.sheets[x.pixelSheet];
        if (!g.fileName[0] || !IsVideoSheet(g) || (long long)x.pixelBytes != SheetBytes(g) ||
            g.dataPosition + SheetBytes(g) > GFXDATA_MAX)
            return "the pixels it carries do not fit their sheet";
    }
    else if (x.pixelBytes) {
        return "it carries pixels of no sheet";
    }
    return nullptr;
}

// The table's own values that index other tables.
const char *CheckAreas(const uint8_t *state)
{
    DrawListEntry list;
    const uint8_t *lists = AreaIn(state, drawListEntries);
    for (int l = 0; l < DRAWLAYER_COUNT; ++l) {
        memcpy(&list, lists + l * sizeof(DrawListEntry), sizeof(list));
        if (list.listSize < 0 || list.listSize > ENTITY_COUNT)
            return "a draw list is longer than the entity table";
        for (int i = 0; i < list.listSize; ++i)
            if (list.entityRefs[i] < 0 || list.entityRefs[i] >= ENTITY_COUNT)
                return "a draw list names no entity";
    }
    const int loop = ValueIn(state, objectLoop);
    if (loop < 0 || loop >= ENTITY_COUNT)
        return "the entity being run lies outside the table";
    const int player = ValueIn(state, activePlayer);
    const int players = ValueIn(state, activePlayerCount);
    if (player < 0 || player >= PLAYER_COUNT || players < 0 || players > PLAYER_COUNT)
        return "it names more players than there are";
    const int stack = ValueIn(state, jumpTableStackPos);
    if (stack < 0 || stack > JUMPSTACK_COUNT)
        return "the scripts' jump stack lies outside its table";
    const int frames = ValueIn(state, scriptFrameCount);
    if (frames < 0 || frames > SPRITEFRAME_COUNT)
        return "the scripts' sprite frames outgrow their table";
    const int menuSheet = ValueIn(state, textMenuSurfaceNo);
    if (menuSheet < 0 || menuSheet >= SURFACE_MAX)
        return "the menus' font names no sprite sheet";
    const int video = ValueIn(state, videoSurface);
    if (video < 0 || video >= SURFACE_MAX)
        return "the video names no sprite sheet";
    TextMenu menu;
    const uint8_t *menus = AreaIn(state, gameMenu);
    for (int m = 0; m < 2; ++m) {
        memcpy(&menu, menus + m * sizeof(TextMenu), sizeof(menu));
        if (menu.textDataPos < 0 || menu.textDataPos > TEXTDATA_MAX)
            return "a text menu's text outgrows it";
        const int rows = menu.rowCount < TEXTENTRY_MAX ? menu.rowCount : TEXTENTRY_MAX;
        for (int r = 0; r < rows; ++r)
            if (menu.entryStart[r] < 0 || menu.entrySize[r] < 0 || menu.entryStart[r] > TEXTDATA_MAX ||
                menu.entrySize[r] > TEXTDATA_MAX - menu.entryStart[r])
                return "a text menu's row lies outside its text";
    }
    return nullptr;
}

// The game's loaded data the state was taken with, loaded where it differs:
// the players' characters, then the stage (whose load compiles their
// scripts).
void LoadWhatTheStateNames(const StateExtras &x)
{
    bool players = false;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        if (x.playerCharacter[p] == playerCharacter[p] &&
            strcmp(x.playerScript[p], playerScriptList[p].scriptPath) == 0)
            continue;
        players = true;
        if (x.playerScript[p][0]) {
            LoadPlayerFromList(x.playerCharacter[p], (uint8_t)p);
        }
        else {
            playerScriptList[p].scriptPath[0] = 0;
            playerCharacter[p] = x.playerCharacter[p];
        }
    }
    if (!x.stageFolder[0]) {
        // The state's game had loaded no stage: its next load is a whole one.
        ResetCurrentStageFolder();
        return;
    }
    if (!players && strcmp(x.stageFolder, currentStageFolder) == 0 && x.loadedList == loadedStageList &&
        x.loadedPosition == loadedStagePosition)
        return;
    if (players || strcmp(x.stageFolder, currentStageFolder) != 0)
        ResetCurrentStageFolder();
    activeStageList = x.loadedList;
    stageListPosition = x.loadedPosition;
    LoadStageFiles();
}

// Loads a sheet's file into its slot at the pool position the state had.
void ReloadSheet(int slot, const GFXSurface &want)
{
    const int keep = gfxDataPosition;
    gfxDataPosition = want.dataPosition;
    LoadSheetFile(want.fileName, (byte)slot);
    gfxDataPosition = keep;
}

void RestoreSheets(const StateExtras &x, const uint8_t *pixels)
{
    // A playing video holds the reader's one cursor; the state's own video
    // (if any) opens it again below.
    if (videoPlaying)
        CloseFile();
    for (int s = 0; s < SURFACE_MAX; ++s) {
        const GFXSurface &want = x.sheets[s];
        const GFXSurface &have = gfxSurface[s];
        if (!want.fileName[0])
            continue;
        const bool same = strcmp(want.fileName, have.fileName) == 0 && want.width == have.width &&
                          want.height == have.height && want.dataPosition == have.dataPosition;
        // A video's pixels come with the state; its file is opened again
        // only when the slot holds another sheet.
        if (!same)
            ReloadSheet(s, want);
    }
    if (videoPlaying)
        CloseFile();
    memcpy(gfxSurface, x.sheets, sizeof(gfxSurface));
    gfxDataPosition = x.gfxDataPosition;
    if (x.pixelSheet >= 0 && pixels)
        memcpy(graphicData + x.sheets[x.pixelSheet].dataPosition, pixels, x.pixelBytes);
}

void RestoreMusic(const StateExtras &x, int flags)
{
    // What scripts can see of the music follows the state either way.
    for (int t = 0; t < TRACK_COUNT; ++t) {
        memcpy(musicTracks[t].fileName, x.tracks[t].fileName, sizeof(musicTracks[t].fileName));
        musicTracks[t].trackLoop = x.tracks[t].loop != 0;
    }
    ForgetKeptMusic();
    const int volume = x.masterVolume < 0 ? 0 : (x.masterVolume > 100 ? 100 : x.masterVolume);
    if (!(flags & RESTORE_MUSIC)) {
        masterVolume = volume;
        trackID = x.trackID;
        musicSteps = x.musicSteps;
        musicStatus = x.musicStatus;
        return;
    }
    SetMusicVolume(volume);
    const bool wantPlaying = (x.musicStatus == MUSIC_PLAYING || x.musicStatus == MUSIC_PAUSED) && x.trackID >= 0 &&
                             x.trackID < TRACK_COUNT;
    if (wantPlaying) {
        // Loaded again whatever plays now: the mixer's track may be any.
        PlayMusic(x.trackID);
        MoveMusicTo(x.musicSteps, Engine.refreshRate);
        if (x.musicStatus == MUSIC_PAUSED)
            PauseSound();
    }
    else if (musicStatus == MUSIC_PLAYING || musicStatus == MUSIC_PAUSED) {
        StopMusic();
    }
    trackID = x.trackID;
    musicSteps = x.musicSteps;
    musicStatus = x.musicStatus;
}

} // namespace

const char *CheckState(const uint8_t *state, uint32_t size)
{
    const uint32_t fixed = StateFixedSize();
    if (size < fixed)
        return "it is shorter than a state of this engine";
    StateExtras x;
    ExtrasOf(state, &x);
    if (size != fixed + x.pixelBytes)
        return "its size does not match what it holds";
    if (const char *why = CheckExtras(x))
        return why;
    return CheckAreas(state);
}

const char *RestoreState(const uint8_t *state, uint32_t size, int flags)
{
    if (const char *why = CheckState(state, size))
        return why;
    StateExtras x;
    ExtrasOf(state, &x);

    StopAllSfx();
    LoadWhatTheStateNames(x);
    RestoreSheets(x, x.pixelBytes ? state + StateFixedSize() : nullptr);

    StateArea rows[kAreaMax];
    const int n = Areas(rows);
    const uint8_t *at = state;
    for (int i = 0; i < n; ++i) {
        const StateArea &r = rows[i];
        if (r.count == 1) {
            if (r.size)
                memcpy(r.address, at, r.size);
            at += r.size;
            continue;
        }
        uint8_t *to = (uint8_t *)r.address;
        for (uint32_t k = 0; k < r.count; ++k, to += r.stride, at += r.size) memcpy(to, at, r.size);
    }
    // The extras row was copied into `extras` itself; put each value back.
    SetRandomState(x.random);
    for (int t = 0; t < OBJECTSCRIPT_COUNT; ++t) {
        ObjectScript &s = objectScriptList[t];
        s.frameCount = x.types[t].frameCount;
        s.spriteSheetID = x.types[t].sheetID;
        s.frameStartPtr = &scriptFrames[x.types[t].frameStart];
    }
    if (videoPlaying && x.pixelSheet >= 0) {
        FileInfo info;
        if (LoadFile(x.sheets[x.pixelSheet].fileName, &info))
            SetFilePosition(x.videoReadPosition);
        else
            videoPlaying = false;
    }
    RestoreMusic(x, flags);
    return nullptr;
}

void StateButtons(const uint8_t *state, uint32_t *held, uint32_t *pressed)
{
    StateExtras x;
    ExtrasOf(state, &x);
    *held = x.held;
    *pressed = x.pressed;
}

void RunStepWithButtons(uint32_t held, uint32_t pressed)
{
    SetReplayedButtons(true, held, pressed);
    // The host wrote the trace of these steps when they first ran.
    void (*const trace)(const char *) = stageTraceHook;
    stageTraceHook = nullptr;
    RunLogicStep();
    stageTraceHook = trace;
    AdvanceMusicClock();
}

void EndStepsWithButtons() { SetReplayedButtons(false, 0, 0); }
