// Readers of the stage folder's files. Every count in these files is trusted
// only as far as the tables reach: data beyond a table is skipped (or the
// reading stops) with one log line, never written.

#include <string.h>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "formats/StageFolder.hpp"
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

// Takes the next byte of whichever file the reader has open. There is no file handle, so the order
// of these calls is the file's layout. The 0 is the result when FileRead stores nothing.
static inline byte ReadStageByte()
{
    byte b = 0;
    FileRead(&b, 1);
    return b;
}

// "Data/Stages/<folder>/" + name + tail + ext, in a kStagePathSize buffer.
static bool BuildStagePath(char *dest, int stageID, const char *name, const char *tail, const char *ext)
{
    const char *folder = stageList[activeStageList][stageID].folder;
    int len = TextLength(kDataStages) + StrLength(folder) + 1 + StrLength(name) + StrLength(tail) + StrLength(ext);
    // The 1 in the length is the slash after the folder, and >= instead of > keeps a byte for the
    // terminating zero.
    if (len >= kStagePathSize) {
        printLog("Stage file path too long: %s/%s%s%s", folder, name, tail, ext);
        return false;
    }
    StrCopy(dest, kDataStages);
    StrAdd(dest, folder);
    StrAdd(dest, "/");
    StrAdd(dest, name);
    StrAdd(dest, tail);
    StrAdd(dest, ext);
    return true;
}

// Must pass before stageList is indexed with the pair; BuildStagePath itself does no check.
static bool ValidStage(int stageID)
{
    return activeStageList >= 0 && activeStageList < STAGELIST_MAX && stageID >= 0 && stageID < STAGELIST_ENTRIES;
}

// On true the file is open and the caller owes a CloseFile. On false the callers return without
// closing anything.
bool LoadStageFile(const char *filePath, int stageID, FileInfo *info)
{
    if (!ValidStage(stageID))
        return false;
    char path[kStagePathSize];
    if (!BuildStagePath(path, stageID, filePath, "", ""))
        return false;
    return LoadFile(path, info);
}

bool LoadActFile(const char *ext, int stageID, FileInfo *info)
{
    if (!ValidStage(stageID))
        return false;
    const char *id = stageList[activeStageList][stageID].id;
    // actID is set as a side effect, before the file is opened, so it changes even when the load
    // fails. The file name uses the id's text, not the number.
    actID = 0;
    ConvertStringToInteger(id, &actID);
    char path[kStagePathSize];
    if (!BuildStagePath(path, stageID, kActFilePrefix, id, ext))
        return false;
    return LoadFile(path, info);
}

// Unpacks one chunk tile. Byte 0 holds plane, flip and the tile number's high bits, byte 1 the low
// eight bits, byte 2 the solidity for both collision planes. High bits of 1 with a low byte of
// 0x20 give tile 0x120. gfxDataPos is that number turned into an offset into the tile pixels, so
// it must change whenever tileIndex does.
static inline void DecodeChunkEntry(int e, const byte *entry)
{
    tiles128x128.visualPlane[e] = (byte)((entry[0] >> kChunkPlaneShift) & kChunkPlaneMask);
    tiles128x128.direction[e] = (byte)((entry[0] >> kChunkFlipShift) & kChunkFlipMask);
    tiles128x128.tileIndex[e] = (ushort)(((entry[0] & kChunkTileHighMask) << 8) | entry[1]);
    tiles128x128.gfxDataPos[e] = tiles128x128.tileIndex[e] * kTilePixels;
    tiles128x128.collisionFlags[0][e] = (byte)(entry[2] >> kChunkSolidityAShift);
    tiles128x128.collisionFlags[1][e] = (byte)(entry[2] & kChunkSolidityMask);
}

void LoadStageChunks()
{
    FileInfo info;
    if (!LoadStageFile(kChunksFile, stageListPosition, &info))
        return;
    // A read per entry was most of the cost: entries are read a block at a
    // time while the file still holds a whole block, and the rest (a short
    // file's end, where the reader's end-of-file handling goes by reads) one
    // by one as before.
    const int kBlockEntries = 64;
    byte block[kBlockEntries * kChunkEntryBytes];
    int e = 0;
    // The first test keeps a whole block inside the tables, the second keeps it inside the file.
    // When either fails, the loop below finishes from the same e.
    while (e + kBlockEntries <= CHUNKTILE_COUNT &&
           (long long)info.fileSize - (long long)GetFilePosition() >= (long long)sizeof(block)) {
        FileRead(block, (int)sizeof(block));
        for (int k = 0; k < kBlockEntries; ++k) DecodeChunkEntry(e + k, block + k * kChunkEntryBytes);
        e += kBlockEntries;
    }
    byte entry[kChunkEntryBytes] = { 0, 0, 0 };
    // Carries over the last entry decoded from a block. If a FileRead past the end stores nothing,
    // the single reads then repeat that entry, just as they would had every entry been read
    // singly.
    if (e > 0)
        memcpy(entry, block + sizeof(block) - kChunkEntryBytes, kChunkEntryBytes);
    for (; e < CHUNKTILE_COUNT; ++e) {
        FileRead(entry, kChunkEntryBytes);
        DecodeChunkEntry(e, entry);
    }
    CloseFile();
}

void LoadStageCollisions()
{
    FileInfo info;
    if (!LoadStageFile(kCollisionMasksFile, stageListPosition, &info))
        return;
    // Records alternate by plane within a tile: tile 0 plane 0, tile 0 plane 1, tile 1 plane 0 and
    // so on. The two loops can't be swapped.
    for (int t = 0; t < TILE_COUNT; ++t) {
        for (int p = 0; p < kCollisionPlanes; ++p) {
            CollisionMasks &masks = collisionMasks[p];
            byte rec[kCollisionRecordBytes];
            FileRead(rec, kCollisionRecordBytes);
            const bool ceiling = (rec[COLLISIONREC_KIND] >> kCollisionCeilingShift) != 0;
            masks.flags[t] = (byte)(rec[COLLISIONREC_KIND] & kCollisionFlagsMask);
            const byte *angles = rec + COLLISIONREC_ANGLES;
            // Four one-byte angles share one int, the first in the lowest byte. The unsigned casts
            // keep a last angle of 0x80 or more from shifting into the sign bit of an int.
            masks.angles[t] = (int)((uint32_t)angles[0] | ((uint32_t)angles[1] << 8) | ((uint32_t)angles[2] << 16) |
                                    ((uint32_t)angles[3] << 24));

            int height[kTileSide];
            for (int i = 0; i < kTileSide / 2; ++i) {
                // Each byte carries two columns: the upper four bits are the even column, the
                // lower ones the odd column.
                height[i * 2] = rec[COLLISIONREC_HEIGHTS + i] >> 4;
                height[i * 2 + 1] = rec[COLLISIONREC_HEIGHTS + i] & kCollisionHeightMask;
            }
            const int solid = rec[COLLISIONREC_SOLID_LOW] | (rec[COLLISIONREC_SOLID_HIGH] << 8); // bit x = column x

            sbyte *floorM = masks.floorMasks + t * kTileSide;
            sbyte *roofM = masks.roofMasks + t * kTileSide;
            sbyte *lWallM = masks.lWallMasks + t * kTileSide;
            sbyte *rWallM = masks.rWallMasks + t * kTileSide;
            for (int x = 0; x < kTileSide; ++x) {
                const bool set = (solid >> x) & 1;
                // The file gives one height per column and the kind decides which side it is; the
                // other side is the tile's edge. With height 10 in a solid column, a floor tile
                // gets floor 10 and roof 15, a ceiling tile floor 0 and roof 10.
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
                // Overrides the height stored just above, so it has to come last. 64 and -64 lie
                // outside rows 0 to 15, which marks the column as empty and keeps it out of the
                // wall sweep below.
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
            // For a floor tile with only column 4 (floor 10) and column 9 (floor 12) solid,
            // startsAt[10] gets bit 4 and startsAt[12] bit 9. Rows 0 to 9 then have no walls, rows
            // 10 and 11 have left and right wall 4, and rows 12 to 15 have left 4 and right 9.
            for (int x = 0; x < 16; ++x) {
                const int edge = ceiling ? roofM[x] : floorM[x];
                if (ceiling ? edge >= 0 : edge <= 15)
                    startsAt[ceiling ? (edge > 15 ? 15 : edge) : (edge < 0 ? 0 : edge)] |= 1u << x;
            }
            uint32_t columns = 0;
            for (int i = 0; i < 16; ++i) {
                // Ceiling tiles are swept from the bottom row up, since their columns are solid
                // from the roof row towards row 0. Either way a column, once entered, stays in the
                // set to the end of the sweep.
                const int y = ceiling ? 15 - i : i;
                columns |= startsAt[y];
                // The test for an empty set is required: __builtin_ctz and __builtin_clz are
                // undefined for 0. Empty rows get the same 64 and -64 as empty columns.
                lWallM[y] = (sbyte)(columns ? __builtin_ctz(columns) : 64);
                rWallM[y] = (sbyte)(columns ? 31 - __builtin_clz(columns) : -64);
            }
        }
    }
    CloseFile();
}

static void ReadParallaxEntries(LineScroll *table)
{
    // The count is one byte, so at most 255 entries, which the PARALLAX_COUNT arrays hold. Each
    // entry is three bytes: factor, speed, deform. The scroll position isn't in the file and
    // starts at 0.
    table->entryCount = ReadStageByte();
    for (int i = 0; i < table->entryCount; ++i) {
        table->parallaxFactor[i] = ReadStageByte();
        table->scrollSpeed[i] = ReadStageByte() << kScrollSpeedShift;
        table->scrollPos[i] = 0;
        table->deform[i] = ReadStageByte();
    }
}

// Run-length coded line-scroll bytes up to the escape's terminator. Entries
// past the table are consumed but not stored, so the tile data that follows
// is still read from the right place.
static void ReadLineScroll(byte *lineScroll)
{
    int pos = 0;
    bool cut = false;
    // A plain byte stands for itself. The escape is followed by a value and a count, and an escape
    // in the value's place ends the data. The end-of-file test stops the loop when that terminator
    // is absent.
    while (!ReachedEndOfFile()) {
        byte b = ReadStageByte();
        int value = b, count = 1;
        if (b == kLineScrollEscape) {
            byte v = ReadStageByte();
            if (v == kLineScrollEscape)
                break;
            value = v;
            // The stored count is one more than the run: 5 writes four entries, while 1 and 0
            // write none.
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
    // Done before the file is opened, so a stage without one has no scrolling layers left from the
    // previous stage. Layer 0 is cleared as well; LoadActLayout sets its type again.
    for (int i = 0; i < LAYER_COUNT; ++i) stageLayouts[i].type = LAYER_NOSCROLL;
    memset(hParallax.scrollPos, 0, sizeof(hParallax.scrollPos));
    memset(vParallax.scrollPos, 0, sizeof(vParallax.scrollPos));

    FileInfo info;
    if (!LoadStageFile(kBackgroundsFile, stageListPosition, &info))
        return;

    int layerCount = ReadStageByte();
    ReadParallaxEntries(&hParallax);
    ReadParallaxEntries(&vParallax);

    if (layerCount > LAYER_COUNT - 1) {
        // Nothing follows the layers, so the excess ones are simply not read.
        printLog("%s names %d layers: only %d are read", kBackgroundsFile, layerCount, LAYER_COUNT - 1);
        layerCount = LAYER_COUNT - 1;
    }
    // Layer 0 is the act's own layout, filled by LoadActLayout, so the background layers start at
    // 1.
    for (int l = 1; l <= layerCount; ++l) {
        TileLayer &layer = stageLayouts[l];
        memset(layer.tiles, 0, sizeof(layer.tiles));
        memset(layer.lineScroll, 0, sizeof(layer.lineScroll));
        layer.width = ReadStageByte();
        layer.height = ReadStageByte();
        layer.type = ReadStageByte();
        layer.parallaxFactor = ReadStageByte();
        layer.scrollSpeed = ReadStageByte() << kScrollSpeedShift;
        layer.scrollPos = 0;
        ReadLineScroll(layer.lineScroll);

        byte row[kMaxByteValue + 1]; // a width is one byte
        for (int y = 0; y < layer.height; ++y) {
            FileRead(row, layer.width);
            // Rows are 256 cells apart whatever the layer's width, so column 3 of row 2 is cell
            // 515. Chunk numbers are one byte here but two in the act layout.
            for (int x = 0; x < layer.width; ++x) layer.tiles[x + (y << 8)] = row[x];
        }
    }
    CloseFile();
}

// Expects player0.type to be chosen and objectEntityList to be cleared with its defaults set,
// since for a placed object it writes only type, property value and position. If the act file
// can't be opened, the previous layout and boundaries stay.
void LoadActLayout()
{
    FileInfo info;
    if (!LoadActFile(kActFileExtension, stageListPosition, &info))
        return;

    static_assert(sizeof(titleCardText) > kMaxStringLength, "the title card holds any stored title");
    int titleLen = ReadStageByte();
    FileRead(titleCardText, titleLen);
    titleCardText[titleLen] = 0;
    // Ends as the index just after the last '-', or as the title's length when there is none:
    // "AB-CD" gives 3 and "ABCD" gives 4. The dash itself stays in the text.
    titleCardWord2 = (byte)titleLen;
    for (int i = 0; i < titleLen; ++i) {
        if (titleCardText[i] == '-')
            titleCardWord2 = (byte)(i + 1);
    }

    FileRead(activeTileLayers, kActDrawSlots);
    tLayerMidPoint = ReadStageByte();

    TileLayer &fg = stageLayouts[0];
    fg.width = ReadStageByte();
    fg.height = ReadStageByte();
    // Current and new boundaries start equal, both covering the whole layout. The water starts 128
    // pixels below its bottom edge.
    xBoundary1 = newXBoundary1 = 0;
    yBoundary1 = newYBoundary1 = 0;
    xBoundary2 = newXBoundary2 = fg.width * kChunkPixels;
    yBoundary2 = newYBoundary2 = fg.height * kChunkPixels;
    waterLevel = fg.height * kChunkPixels + 128;

    // Cells beyond the act's width and height must read as chunk 0, not as what a larger act left
    // there.
    memset(fg.tiles, 0, sizeof(fg.tiles));
    bool badChunk = false;
    byte row[(kMaxActSide + 1) * kActChunkBytes];
    for (int y = 0; y < fg.height; ++y) {
        FileRead(row, fg.width * kActChunkBytes);
        for (int x = 0; x < fg.width; ++x) {
            // The high byte comes first: 0x01, 0x2C is chunk 300.
            int chunk = (row[x * kActChunkBytes] << 8) | row[x * kActChunkBytes + 1];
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

    // The types' names, for the log's messages about them.
    for (ObjectTypeLabel &l : objectTypeLabels) l.name[0] = 0;
    int typeNames = ReadStageByte();
    // A name's position in the list is its type number. Names outside the script range are still
    // read, because the object list follows directly after the last one.
    for (int i = 0; i < typeNames; ++i) {
        byte len = ReadStageByte();
        char name[kStringBufferSize] = {};
        FileRead(name, len);
        name[len] = 0;
        if (i >= kFirstScriptType && i < OBJECTSCRIPT_COUNT)
            StrCopyCut(objectTypeLabels[i].name, name, OBJECTTYPE_NAME_SIZE);
    }

    byte countBytes[2];
    FileRead(countBytes, 2);
    const int objectCount = (countBytes[0] << 8) | countBytes[1];
    const int capacity = ENTITY_COUNT - ACTENTITY_START;
    if (objectCount > capacity)
        printLog("Act has %d objects: only %d are placed", objectCount, capacity);

    Player &player0 = playerList[0];
    // Objects fill the entity slots from ACTENTITY_START on, in file order. Those past the
    // capacity are neither read nor placed.
    for (int i = 0; i < objectCount && i < capacity; ++i) {
        byte obj[kActObjectBytes];
        FileRead(obj, kActObjectBytes);
        Entity &entity = objectEntityList[ACTENTITY_START + i];
        entity.type = obj[0];
        entity.propertyValue = obj[1];
        // Positions are 16-bit whole pixels, high byte first, moved into the upper half of a 16.16
        // fixed-point int: 320 becomes 0x01400000. The unsigned cast keeps the shift defined for
        // values of 0x8000 and up.
        entity.XPos = (int)((uint32_t)((obj[2] << 8) | obj[3]) << 16);
        entity.YPos = (int)((uint32_t)((obj[4] << 8) | obj[5]) << 16);

        // An object of the player type is a start marker for the character named by its property
        // value. The one matching player 0 gives its position to the player, slot 0 becomes the
        // player's entity, and the marker is blanked so that it doesn't remain as a second player.
        // With several matches the last one in the file decides the position.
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
    // LoadStageBackground sets every layer to LAYER_NOSCROLL, so the foreground's type has to be
    // set again after it.
    fg.type = LAYER_HSCROLL;
    CloseFile();
}

// The first pixel of a tile sheet names its transparent colour.
static void KeyTileSheet()
{
    // A copy is needed, because the loop's first step overwrites pixel 0 itself.
    const byte key = tilesetGFXData[0];
    if (!key)
        return;
    for (int i = 0; i < TILESET_SIZE; ++i) {
        if (tilesetGFXData[i] == key)
            tilesetGFXData[i] = 0;
    }
}

// The tile file's colour table: the stage's tile colours end it.
static void ReadStagePaletteHalf()
{
    byte rgb[kColourBytes];
    // The colours ahead of the tile range are read only to move the file on; the palette entries
    // they would fill stay as they are.
    for (int i = 0; i < kTilePaletteFirst; ++i) FileRead(rgb, kColourBytes);
    for (int i = kTilePaletteFirst; i < kTilePaletteFirst + kTilePaletteCount; ++i) {
        FileRead(rgb, kColourBytes);
        SetPaletteEntry((byte)i, rgb[0], rgb[1], rgb[2]);
    }
}

void LoadStageGFXFile(int stageID)
{
    FileInfo info;
    if (!LoadStageFile(kTilesGfxFile, stageID, &info))
        return;
    byte size[kGfxSizeBytes];
    // Read to get past it: how many pixels are stored depends on the coded data and TILESET_SIZE
    // alone.
    FileRead(size, kGfxSizeBytes);
    ReadStagePaletteHalf();

    int pos = 0;
    bool cut = false;
    while (!ReachedEndOfFile()) {
        byte b = ReadStageByte();
        if (b != kGfxRunEscape) {
            if (pos >= TILESET_SIZE) {
                cut = true;
                break;
            }
            tilesetGFXData[pos++] = b;
            continue;
        }
        byte v = ReadStageByte();
        if (v == kGfxRunEscape)
            break;
        // Unlike in the line-scroll data, the count here is the run length itself.
        int n = ReadStageByte();
        // The last run is shortened to what still fits: at pos 262100 a run of 100 writes 44
        // pixels, up to the store's 262144.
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
        printLog("%s holds more than %d pixels: rest skipped", kTilesGfxFile, TILESET_SIZE);
    CloseFile();
    // Keying goes before IndexTileSheet, so that it runs on a sheet whose transparent pixels are
    // already 0. The GIF loader keeps the same order.
    KeyTileSheet();
    IndexTileSheet();
}

void LoadStageGIFFile(int stageID)
{
    FileInfo info;
    if (!LoadStageFile(kTilesGifFile, stageID, &info))
        return;
    byte header[kGifSignatureBytes];
    FileRead(header, kGifSignatureBytes);
    byte dims[4];
    FileRead(dims, 4);
    int width = dims[0] | (dims[1] << 8);
    int height = dims[2] | (dims[3] << 8);
    byte packed = ReadStageByte();
    byte ignore[2];
    // The GIF screen descriptor ends with the background colour index and the pixel aspect ratio;
    // neither matters for tiles.
    FileRead(ignore, 2);
    // A full global table brings the stage's colours 128-255; any other table
    // is passed over.
    if ((packed & kGifTableFlag) && (packed & kGifTableSizeMask) == kGifFullTableBits)
        ReadStagePaletteHalf();
    else
        SetFilePosition((int)GetFilePosition() + GifTableEntries(packed) * kColourBytes);

    bool interlaced = false;
    if (!ReadGifImageHeader(&interlaced)) {
        CloseFile();
        return;
    }

    // A zero width must be turned away here, since the height limit below divides by it.
    if (width <= 0 || height <= 0) {
        CloseFile();
        return;
    }
    // Widened because two 16-bit sizes can overflow an int when multiplied. A 512x600 picture has
    // 307200 pixels, so its height is cut to 262144 / 512 = 512 rows.
    if ((long long)width * height > TILESET_SIZE) {
        printLog("%s is %dx%d: cut to the %d-byte tile store", kTilesGifFile, width, height, TILESET_SIZE);
        height = TILESET_SIZE / width;
    }
    if (height > 0)
        ReadGifPictureData(width, height, interlaced, tilesetGFXData, 0);
    CloseFile();
    KeyTileSheet();
    IndexTileSheet();
}

// Compares folder names only, so two acts sharing a folder count as the same stage data. The
// indices aren't checked here: the caller must have done it, as LoadStageFiles does.
bool CheckCurrentStageFolder(int stage)
{
    return strcmp(currentStageFolder, stageList[activeStageList][stage].folder) == 0;
}

// With the name emptied, the next LoadStageFiles finds no match for a named folder and loads the
// folder's data in full.
void ResetCurrentStageFolder() { currentStageFolder[0] = 0; }

// Only scroll positions go back to 0. Layer types, factors and speeds stay, as they come from the
// background file, which isn't read again while the folder stays the same.
void ResetBackgroundSettings()
{
    for (int i = 0; i < LAYER_COUNT; ++i) stageLayouts[i].scrollPos = 0;
    memset(hParallax.scrollPos, 0, sizeof(hParallax.scrollPos));
    memset(vParallax.scrollPos, 0, sizeof(vParallax.scrollPos));
}

// A length-prefixed name of StageConfig.bin into a kStringBufferSize buffer,
// which holds any.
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
    // With the table full, the open file and *scriptID are left untouched, so the caller can go on
    // reading its list.
    if (*scriptID >= OBJECT_COUNT) {
        printLog("Script '%s' skipped: no object type left", name);
        return;
    }
    // The reader holds one file at a time, so the list's file is closed for the compile and its
    // saved state put back afterwards.
    FileInfo saved;
    GetFileInfo(&saved);
    CloseFile();
    ParseScriptFile(name, *scriptID);
    StrCopyCut(objectTypeLabels[*scriptID].script, name, OBJECTTYPE_SCRIPT_SIZE);
    // Advances whatever the compile came to, so the scripts after this one keep their type
    // numbers.
    ++*scriptID;
    SetFileInfo(&saved);
}

static void CompileGlobalScript(void *user, int index, const ConfigString &path)
{
    // user is the address of the scriptID counter in LoadStageFiles, so global and stage scripts
    // are numbered in one sequence.
    CompileListedScript(path.text, (int *)user);
}

// Works in two tiers. Palette, scripts, sounds, tiles, collision and backgrounds are loaded only
// when the folder differs from the one in currentStageFolder. Chunks, music tracks, entities and
// the act layout are redone on every load, so a restart or another act in the same folder begins
// with fresh ones.
void LoadStageFiles()
{
    StopAllSfx();
    // Has to come before the folder check and the log lines, which index stageList and
    // stageListNames directly.
    if (activeStageList < 0 || activeStageList >= STAGELIST_MAX || stageListPosition < 0 ||
        stageListPosition >= STAGELIST_ENTRIES) {
        printLog("No stage %d in list %d", stageListPosition, activeStageList);
        return;
    }
    SceneInfo &entry = stageList[activeStageList][stageListPosition];
    FileInfo info;
    loadedStageList = activeStageList;
    loadedStagePosition = stageListPosition;

    if (CheckCurrentStageFolder(stageListPosition)) {
        printLog("Reloading Scene %s - %s", stageListNames[activeStageList], entry.name);
    }
    else {
        StrCopyCut(currentStageFolder, entry.folder, (int)sizeof(currentStageFolder));
        printLog("Loading Scene %s - %s", stageListNames[activeStageList], entry.name);

        ReleaseStageSfx();
        stageSFXCount = 0;

        // Comes before the stage's own colours: StageConfig and the tile file each replace just
        // their range of the palette afterwards.
        LoadPalette(kMasterPalettePath, 0, PALETTE_SIZE);
        ClearScriptData();
        for (int id = 15; id >= 0; --id) RemoveGraphicsFile("", id);

        // StageConfig is opened twice. This first pass takes only the flag byte, because global
        // scripts must be compiled before the stage's own to get the lower type numbers, and they
        // are listed in a different file.
        byte loadGlobals = 0;
        if (LoadStageFile(kStageConfigFile, stageListPosition, &info)) {
            FileRead(&loadGlobals, 1);
            CloseFile();
        }

        int scriptID = kFirstScriptType;
        if (loadGlobals) {
            GameConfigReader reader = {};
            reader.user = &scriptID;
            reader.lastSection = GAMECONFIG_SCRIPTS;
            reader.script = CompileGlobalScript;
            ReadGameConfig(kGameConfigPath, reader);
        }

        if (LoadStageFile(kStageConfigFile, stageListPosition, &info)) {
            // The flag was already used in the first pass; it is read again to reach the colours
            // behind it.
            byte ignored = 0;
            FileRead(&ignored, 1);
            for (int i = kStagePaletteFirst; i < kStagePaletteFirst + kStagePaletteCount; ++i) {
                byte rgb[kColourBytes];
                FileRead(rgb, kColourBytes);
                SetPaletteEntry((byte)i, rgb[0], rgb[1], rgb[2]);
            }
            byte count = 0;
            FileRead(&count, 1);
            for (int i = 0; i < count; ++i) {
                char name[kStringBufferSize];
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
            // Set after the cut to the free slots, so it matches the number of effects the loop
            // below goes through.
            stageSFXCount = sfxCount;
            for (int i = 0; i < sfxCount; ++i) {
                char name[kStringBufferSize];
                ReadStageConfigString(name);
                FileInfo saved;
                GetFileInfo(&saved);
                CloseFile();
                // With 20 global effects, the stage's third one (i = 2) goes to slot 22.
                LoadSfx(name, (byte)(globalSFXCount + i));
                SetFileInfo(&saved);
            }
            CloseFile();
        }

        // A character's index is also its script's type number, so these don't use scriptID.
        // ClearScriptData above is why they are compiled again with every new folder.
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            if (playerScriptList[p].scriptPath[0])
                ParseScriptFile(playerScriptList[p].scriptPath, p);
        }

        // Opened only to see whether a GIF tile sheet exists; LoadStageGIFFile opens it again
        // itself. The GFX file is the fallback.
        if (LoadStageFile(kTilesGifFile, stageListPosition, &info)) {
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

    // The defaults go in after the clearing and before LoadActLayout, which raises only the
    // player's drawOrder, to 4.
    memset(objectEntityList, 0, sizeof(objectEntityList));
    for (int i = 0; i < ENTITY_COUNT; ++i) {
        objectEntityList[i].drawOrder = 3;
        objectEntityList[i].scale = 512;
    }
    // These three depend on their order: the layout places entities and player 0, the startup
    // subroutines run with them in place, and the camera is set last, from where the player then
    // stands.
    LoadActLayout();
    ProcessStartupObjects();
    PlaceCameraOnPlayer();
}
