// Readers of the stage folder's files. Every count in these files is trusted
// only as far as the tables reach: data beyond a table is skipped (or the
// reading stops) with one log line, never written.

#include <string.h>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "gfx/SpriteSheets.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/TileRenderer.hpp"
#include "script/Script.hpp"
#include "stage/ObjectPass.hpp"
#include "stage/StageLoop.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

#define STAGE_PATH_SIZE 64

static inline byte ReadStageByte()
{
    byte b = 0;
    FileRead(&b, 1);
    return b;
}

static bool BuildStagePath(char *dest, int stageID, const char *middle, const char *tail, const char *ext)
{
    const char *folder = stageList[activeStageList][stageID].folder;
    int len = StrLength("Data/Stages/") + StrLength(folder) + StrLength(middle) + StrLength(tail) + StrLength(ext);
    if (len >= STAGE_PATH_SIZE) {
        printLog("Stage file path too long: %s/%s%s%s", folder, middle, tail, ext);
        return false;
    }
    StrCopy(dest, "Data/Stages/");
    StrAdd(dest, folder);
    StrAdd(dest, middle);
    StrAdd(dest, tail);
    StrAdd(dest, ext);
    return true;
}

static bool ValidStage(int stageID)
{
    return activeStageList >= 0 && activeStageList < STAGELIST_MAX && stageID >= 0 && stageID < STAGELIST_ENTRIES;
}

bool LoadStageFile(const char *filePath, int stageID, FileInfo *info)
{
    if (!ValidStage(stageID))
        return false;
    char path[STAGE_PATH_SIZE];
    if (!BuildStagePath(path, stageID, "/", filePath, ""))
        return false;
    return LoadFile(path, info);
}

bool LoadActFile(const char *ext, int stageID, FileInfo *info)
{
    if (!ValidStage(stageID))
        return false;
    const char *id = stageList[activeStageList][stageID].id;
    actID = 0;
    ConvertStringToInteger(id, &actID);
    char path[STAGE_PATH_SIZE];
    if (!BuildStagePath(path, stageID, "/Act", id, ext))
        return false;
    return LoadFile(path, info);
}

static inline void DecodeChunkEntry(int e, const byte *entry)
{
    tiles128x128.visualPlane[e] = (byte)((entry[0] >> 4) & 3);
    tiles128x128.direction[e] = (byte)((entry[0] >> 2) & 3);
    tiles128x128.tileIndex[e] = (ushort)(((entry[0] & 3) << 8) | entry[1]);
    tiles128x128.gfxDataPos[e] = tiles128x128.tileIndex[e] << 8;
    tiles128x128.collisionFlags[0][e] = (byte)(entry[2] >> 4);
    tiles128x128.collisionFlags[1][e] = (byte)(entry[2] & 15);
}

void LoadStageChunks()
{
    FileInfo info;
    if (!LoadStageFile("128x128Tiles.bin", stageListPosition, &info))
        return;
    // A read per entry was most of the cost: entries are read a block at a
    // time while the file still holds a whole block, and the rest (a short
    // file's end, where the reader's end-of-file handling goes by reads) one
    // by one as before.
    const int kBlockEntries = 64;
    byte block[kBlockEntries * 3];
    int e = 0;
    while (e + kBlockEntries <= CHUNKTILE_COUNT &&
           (long long)info.fileSize - (long long)GetFilePosition() >= (long long)sizeof(block)) {
        FileRead(block, (int)sizeof(block));
        for (int k = 0; k < kBlockEntries; ++k) DecodeChunkEntry(e + k, block + k * 3);
        e += kBlockEntries;
    }
    byte entry[3] = { 0, 0, 0 };
    if (e > 0)
        memcpy(entry, block + sizeof(block) - 3, 3);
    for (; e < CHUNKTILE_COUNT; ++e) {
        FileRead(entry, 3);
        DecodeChunkEntry(e, entry);
    }
    CloseFile();
}

void LoadStageCollisions()
{
    FileInfo info;
    if (!LoadStageFile("CollisionMasks.bin", stageListPosition, &info))
        return;
    for (int t = 0; t < TILE_COUNT; ++t) {
        for (int p = 0; p < 2; ++p) {
            CollisionMasks &masks = collisionMasks[p];
            byte rec[15];
            FileRead(rec, 15);
            const bool ceiling = (rec[0] >> 4) != 0;
            masks.flags[t] = (byte)(rec[0] & 15);
            masks.angles[t] = (int)((uint32_t)rec[1] | ((uint32_t)rec[2] << 8) | ((uint32_t)rec[3] << 16) |
                                    ((uint32_t)rec[4] << 24));

            int height[16];
            for (int i = 0; i < 8; ++i) {
                height[i * 2] = rec[5 + i] >> 4;
                height[i * 2 + 1] = rec[5 + i] & 15;
            }
            const int solid = rec[14] | (rec[13] << 8); // bit x = column x

            sbyte *floorM = masks.floorMasks + t * 16;
            sbyte *roofM = masks.roofMasks + t * 16;
            sbyte *lWallM = masks.lWallMasks + t * 16;
            sbyte *rWallM = masks.rWallMasks + t * 16;
            for (int x = 0; x < 16; ++x) {
                const bool set = (solid >> x) & 1;
                if (ceiling) {
                    roofM[x] = (sbyte)height[x];
                    if (set)
                        floorM[x] = 0;
                }
                else {
                    floorM[x] = (sbyte)height[x];
                    if (set)
                        roofM[x] = 15;
                }
                if (!set) {
                    floorM[x] = 64;
                    roofM[x] = -64;
                }
            }
            // Row y of a floor tile is solid in column x from the column's
            // height down (y >= floor), of a ceiling tile from the top down
            // to it (y <= roof). Each column is entered at the row where it
            // starts (or ends) and the rows are swept once, so every row's
            // columns are a bit set whose lowest and highest bits are the
            // walls.
            uint32_t startsAt[16] = {};
            for (int x = 0; x < 16; ++x) {
                const int edge = ceiling ? roofM[x] : floorM[x];
                if (ceiling ? edge >= 0 : edge <= 15)
                    startsAt[ceiling ? (edge > 15 ? 15 : edge) : (edge < 0 ? 0 : edge)] |= 1u << x;
            }
            uint32_t columns = 0;
            for (int i = 0; i < 16; ++i) {
                const int y = ceiling ? 15 - i : i;
                columns |= startsAt[y];
                lWallM[y] = (sbyte)(columns ? __builtin_ctz(columns) : 64);
                rWallM[y] = (sbyte)(columns ? 31 - __builtin_clz(columns) : -64);
            }
        }
    }
    CloseFile();
}

static void ReadParallaxEntries(LineScroll *table)
{
    table->entryCount = ReadStageByte();
    for (int i = 0; i < table->entryCount; ++i) {
        table->parallaxFactor[i] = ReadStageByte();
        table->scrollSpeed[i] = ReadStageByte() << 10;
        table->scrollPos[i] = 0;
        table->deform[i] = ReadStageByte();
    }
}

// Run-length coded line-scroll bytes up to the 0xFF 0xFF terminator. Entries
// past the table are consumed but not stored, so the tile data that follows
// is still read from the right place.
static void ReadLineScroll(byte *lineScroll)
{
    int pos = 0;
    bool cut = false;
    while (!ReachedEndOfFile()) {
        byte b = ReadStageByte();
        int value = b, count = 1;
        if (b == 0xFF) {
            byte v = ReadStageByte();
            if (v == 0xFF)
                break;
            value = v;
            count = ReadStageByte() - 1;
        }
        for (int k = 0; k < count; ++k, ++pos) {
            if (pos < LAYER_LINESCROLL_SIZE)
                lineScroll[pos] = (byte)value;
            else
                cut = true;
        }
    }
    if (cut)
        printLog("Line scroll data longer than %d entries: rest skipped", LAYER_LINESCROLL_SIZE);
}

void LoadStageBackground()
{
    for (int i = 0; i < LAYER_COUNT; ++i) stageLayouts[i].type = LAYER_NOSCROLL;
    memset(hParallax.scrollPos, 0, sizeof(hParallax.scrollPos));
    memset(vParallax.scrollPos, 0, sizeof(vParallax.scrollPos));

    FileInfo info;
    if (!LoadStageFile("Backgrounds.bin", stageListPosition, &info))
        return;

    int layerCount = ReadStageByte();
    ReadParallaxEntries(&hParallax);
    ReadParallaxEntries(&vParallax);

    if (layerCount > LAYER_COUNT - 1) {
        // Nothing follows the layers, so the excess ones are simply not read.
        printLog("Backgrounds.bin names %d layers: only %d are read", layerCount, LAYER_COUNT - 1);
        layerCount = LAYER_COUNT - 1;
    }
    for (int l = 1; l <= layerCount; ++l) {
        TileLayer &layer = stageLayouts[l];
        memset(layer.tiles, 0, sizeof(layer.tiles));
        memset(layer.lineScroll, 0, sizeof(layer.lineScroll));
        layer.width = ReadStageByte();
        layer.height = ReadStageByte();
        layer.type = ReadStageByte();
        layer.parallaxFactor = ReadStageByte();
        layer.scrollSpeed = ReadStageByte() << 10;
        layer.scrollPos = 0;
        ReadLineScroll(layer.lineScroll);

        byte row[256];
        for (int y = 0; y < layer.height; ++y) {
            FileRead(row, layer.width);
            for (int x = 0; x < layer.width; ++x) layer.tiles[x + (y << 8)] = row[x];
        }
    }
    CloseFile();
}

void LoadActLayout()
{
    FileInfo info;
    if (!LoadActFile(".bin", stageListPosition, &info))
        return;

    int titleLen = ReadStageByte();
    FileRead(titleCardText, titleLen);
    titleCardText[titleLen] = 0;
    titleCardWord2 = (byte)titleLen;
    for (int i = 0; i < titleLen; ++i) {
        if (titleCardText[i] == '-')
            titleCardWord2 = (byte)(i + 1);
    }

    FileRead(activeTileLayers, 4);
    tLayerMidPoint = ReadStageByte();

    TileLayer &fg = stageLayouts[0];
    fg.width = ReadStageByte();
    fg.height = ReadStageByte();
    xBoundary1 = newXBoundary1 = 0;
    yBoundary1 = newYBoundary1 = 0;
    xBoundary2 = newXBoundary2 = fg.width << 7;
    yBoundary2 = newYBoundary2 = fg.height << 7;
    waterLevel = (fg.height << 7) + 128;

    memset(fg.tiles, 0, sizeof(fg.tiles));
    bool badChunk = false;
    byte row[256 * 2];
    for (int y = 0; y < fg.height; ++y) {
        FileRead(row, fg.width * 2);
        for (int x = 0; x < fg.width; ++x) {
            int chunk = (row[x * 2] << 8) | row[x * 2 + 1];
            // The chunk table holds 512 chunks; a larger number would index
            // past it wherever the layout is read.
            if (chunk >= CHUNK_COUNT) {
                chunk = 0;
                badChunk = true;
            }
            fg.tiles[x + (y << 8)] = (ushort)chunk;
        }
    }
    if (badChunk)
        printLog("Act layout names chunks past %d: they read as chunk 0", CHUNK_COUNT - 1);

    int typeNames = ReadStageByte();
    for (int i = 0; i < typeNames; ++i) {
        byte len = ReadStageByte();
        char skip[256];
        FileRead(skip, len);
    }

    byte countBytes[2];
    FileRead(countBytes, 2);
    const int objectCount = (countBytes[0] << 8) | countBytes[1];
    const int capacity = ENTITY_COUNT - ACTENTITY_START;
    if (objectCount > capacity)
        printLog("Act has %d objects: only %d are placed", objectCount, capacity);

    Player &player0 = playerList[0];
    for (int i = 0; i < objectCount && i < capacity; ++i) {
        byte obj[6];
        FileRead(obj, 6);
        Entity &entity = objectEntityList[ACTENTITY_START + i];
        entity.type = obj[0];
        entity.propertyValue = obj[1];
        entity.XPos = (int)((uint32_t)((obj[2] << 8) | obj[3]) << 16);
        entity.YPos = (int)((uint32_t)((obj[4] << 8) | obj[5]) << 16);

        if (entity.type == OBJ_TYPE_PLAYER && entity.propertyValue == player0.type) {
            player0.YPos = entity.YPos;
            player0.XPos = entity.XPos;
            objectEntityList[0].type = OBJ_TYPE_PLAYER;
            objectEntityList[0].priority = PRIORITY_ALWAYS;
            objectEntityList[0].drawOrder = 4;
            SetMovementStats(&player0.stats);
            entity.type = OBJ_TYPE_BLANKOBJECT;
            // Only two character slots exist.
            if (player0.type < PLAYER_COUNT) {
                const PlayerScript &script = playerScriptList[player0.type];
                player0.runningSpeed = script.startRunSpeed;
                player0.walkingSpeed = script.startWalkSpeed;
                player0.jumpingSpeed = script.startJumpSpeed;
            }
        }
    }
    fg.type = LAYER_HSCROLL;
    CloseFile();
}

// The first pixel of a tile sheet names its transparent colour.
static void KeyTileSheet()
{
    const byte key = tilesetGFXData[0];
    if (!key)
        return;
    for (int i = 0; i < TILESET_SIZE; ++i) {
        if (tilesetGFXData[i] == key)
            tilesetGFXData[i] = 0;
    }
}

static void ReadStagePaletteHalf()
{
    byte rgb[3];
    for (int i = 0; i < 128; ++i) FileRead(rgb, 3);
    for (int i = 128; i < 256; ++i) {
        FileRead(rgb, 3);
        SetPaletteEntry((byte)i, rgb[0], rgb[1], rgb[2]);
    }
}

void LoadStageGFXFile(int stageID)
{
    FileInfo info;
    if (!LoadStageFile("16x16Tiles.gfx", stageID, &info))
        return;
    byte size[4];
    FileRead(size, 4);
    ReadStagePaletteHalf();

    int pos = 0;
    bool cut = false;
    while (!ReachedEndOfFile()) {
        byte b = ReadStageByte();
        if (b != 0xFF) {
            if (pos >= TILESET_SIZE) {
                cut = true;
                break;
            }
            tilesetGFXData[pos++] = b;
            continue;
        }
        byte v = ReadStageByte();
        if (v == 0xFF)
            break;
        int n = ReadStageByte();
        if (pos + n > TILESET_SIZE) {
            n = TILESET_SIZE - pos;
            cut = true;
        }
        memset(tilesetGFXData + pos, v, (size_t)n);
        pos += n;
        if (cut)
            break;
    }
    if (cut)
        printLog("16x16Tiles.gfx holds more than %d pixels: rest skipped", TILESET_SIZE);
    CloseFile();
    KeyTileSheet();
    IndexTileSheet();
}

void LoadStageGIFFile(int stageID)
{
    FileInfo info;
    if (!LoadStageFile("16x16Tiles.gif", stageID, &info))
        return;
    byte header[6];
    FileRead(header, 6);
    byte dims[4];
    FileRead(dims, 4);
    int width = dims[0] | (dims[1] << 8);
    int height = dims[2] | (dims[3] << 8);
    byte packed = ReadStageByte();
    byte ignore[2];
    FileRead(ignore, 2);
    if ((packed & 7) == 7)
        ReadStagePaletteHalf();

    bool found = false;
    while (!ReachedEndOfFile()) {
        if (ReadStageByte() == ',') {
            found = true;
            break;
        }
    }
    if (!found) {
        CloseFile();
        return;
    }
    byte frame[8];
    FileRead(frame, 8);
    byte imagePacked = ReadStageByte();
    const bool interlaced = (imagePacked & 0x40) != 0;
    if (imagePacked & 0x80) {
        byte rgb[3];
        for (int i = 0; i < 128; ++i) FileRead(rgb, 3);
    }

    if (width <= 0 || height <= 0) {
        CloseFile();
        return;
    }
    if ((long long)width * height > TILESET_SIZE) {
        printLog("16x16Tiles.gif is %dx%d: cut to the %d-byte tile store", width, height, TILESET_SIZE);
        height = TILESET_SIZE / width;
    }
    if (height > 0)
        ReadGifPictureData(width, height, interlaced, tilesetGFXData, 0);
    CloseFile();
    KeyTileSheet();
    IndexTileSheet();
}

bool CheckCurrentStageFolder(int stage)
{
    return strcmp(currentStageFolder, stageList[activeStageList][stage].folder) == 0;
}

void ResetCurrentStageFolder() { currentStageFolder[0] = 0; }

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
    FileInfo saved;
    GetFileInfo(&saved);
    CloseFile();
    ParseScriptFile(name, *scriptID);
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

        byte loadGlobals = 0;
        if (LoadStageFile("StageConfig.bin", stageListPosition, &info)) {
            FileRead(&loadGlobals, 1);
            CloseFile();
        }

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
    for (int i = 0; i < ENTITY_COUNT; ++i) {
        objectEntityList[i].drawOrder = 3;
        objectEntityList[i].scale = 512;
    }
    LoadActLayout();
    ProcessStartupObjects();
    PlaceCameraOnPlayer();
}
