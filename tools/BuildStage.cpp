// kestal-tool build: a stage folder from its stage.json, a Tiled tileset with
// the tile art and collision art, a background map and one Tiled map per act.

#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "BuildInternal.hpp"
#include "NearestName.hpp"
#include "host/dev/TileCollision.hpp"
#include "host/dev/TiledMap.hpp"

namespace fs = std::filesystem;

namespace tool {
namespace build {

namespace {

// Turns one stage folder into the engine's stage files and reports source problems through the
// Context. BuildStageFolder reads stage.json, settles the palette and object types, then has
// LoadTileset write the tile sheet and collision masks. Maps are read next: tile layers become
// 3-byte cells, and Factor cuts those into chunks that StageBuild numbers for the whole folder.
// The order matters: the empty chunk comes first, then background layers, whose chunk numbers must
// fit a byte, then act foregrounds. The background, chunk and config files wait until the acts
// have been read, since acts can still add to them.
constexpr uint8_t kSolidAll = SOLID_ALL, kSolidNone = SOLID_NONE;

// A Tiled custom property's value, or null.
const Json *Property(const Json &obj, const char *name)
{
    // Tiled keeps custom properties as a list of name and value objects, so this is a linear
    // search in which the first match wins. The result points into obj and is good only as long as
    // that Json lives unchanged.
    auto it = obj.find("properties");
    if (it == obj.end() || !it->is_array())
        return nullptr;
    for (const Json &p : *it)
        if (p.is_object() && p.value("name", std::string()) == name && p.contains("value"))
            return &p["value"];
    return nullptr;
}

using host::ParseSolidity;

// Index 0 is collision plane A and index 1 plane B. Both start as none, so tiles whose collision
// art could not be read still give valid chunk entries.
struct TileInfo {
    uint8_t solidity[2] = {kSolidNone, kSolidNone};
};

// Stays empty until LoadTileset has accepted the counts. The tiles vector is indexed by the
// zero-based tileset number, not by the engine's tile number, which is one higher.
struct Tileset {
    std::string rel; // the .tsj, relative to the source folder
    int count = 0;   // tiles; engine tile n + 1 is tileset tile n
    std::vector<TileInfo> tiles;
};

// One chunk as 128x128Tiles.bin stores it.
using Chunk = std::array<uint8_t, kChunkBytes>;

// The state that the steps for one folder share. Chunks and background layers belong to the
// folder, not to an act, so each map that is read adds to what earlier maps left here.
struct StageBuild {
    Context &ctx;
    std::string dir;      // "stages/<folder>/"
    std::string folder;
    Rgb palette[kPaletteEntries];
    Tileset tileset;
    // A chunk's position here is its number in the maps. chunkIds is the reverse lookup, and
    // ChunkId keeps the two in step.
    std::vector<Chunk> chunks;
    std::map<Chunk, int> chunkIds;
    std::vector<ObjectTypeName> types;
    // Backgrounds.bin: shared by every act of the folder.
    std::vector<uint8_t> parallaxBytes;
    // Set by BuildBackgrounds before a layer is read, because LineScroll checks the entries named
    // in a layer's 'lines' property against these counts.
    int hParallaxCount = 0, vParallaxCount = 0;
    std::string backgroundSource; // the map that defined the background layers
    std::vector<uint8_t> backgroundLayerBytes;
    int backgroundLayerCount = 0;
    // Set once an act has brought background layers of its own. BuildStageFolder then refuses the
    // folder if actsWithoutBackground is not empty.
    bool backgroundFromAct = false;
    std::vector<std::string> actsWithoutBackground; // while no background map is given
    bool paletteOk = true;   // the stage's palette entries could be read
    bool collisionOk = false; // every tile's solidity is known
    explicit StageBuild(Context &c) : ctx(c) {}

    // Returns the number of an identical chunk if there is one, otherwise appends the chunk under
    // the next free number. Numbers therefore run without gaps in order of first use. No limit is
    // applied here: BackgroundLayers checks the byte range and BuildStageFolder checks the total.
    int ChunkId(const Chunk &c)
    {
        auto it = chunkIds.find(c);
        if (it != chunkIds.end())
            return it->second;
        const int id = (int)chunks.size();
        chunks.push_back(c);
        chunkIds[c] = id;
        return id;
    }
};

// The value initialisation clears plane, flip and tile number. The solidity byte is then set to
// none for both planes explicitly, so that an empty cell does not depend on SOLID_NONE being zero.
Chunk EmptyChunk()
{
    Chunk c{};
    for (int e = 0; e < kChunkEntries; ++e)
        c[e * kChunkEntryBytes + 2] = (kSolidNone << kChunkSolidityAShift) | kSolidNone;
    return c;
}

// True when the maps can be read against the tileset (its tiles are
// counted); problems with the art are reported and leave sb.collisionOk
// false.
bool LoadTileset(StageBuild &sb, const std::string &rel, const Json &stage, const std::string &owner)
{
    Context &ctx = sb.ctx;
    // Errors are collected rather than thrown. Comparing against this mark later tells whether
    // this call reported something, whatever was reported before it.
    const size_t mark = ctx.Mark();
    Json ts;
    sb.tileset.rel = rel;
    if (!SafeRelative(rel) || !ctx.HasSource(rel)) {
        ctx.Error(owner, "'tileset': " + rel + " does not exist" + ctx.SourceHint(rel, sb.dir));
        return false;
    }
    if (!LoadTiled(ctx, rel, &ts))
        return false;
    long long tw = 0, th = 0, count = 0, columns = 0, margin = 0, spacing = 0;
    // An equal lower and upper bound makes the check demand exactly that value. Margin and spacing
    // below work the same way: they may be left out, but if given they must be 0, because the tile
    // positions are computed from an unbroken grid.
    GetInt(ctx, rel, ts, "tilewidth", "", kTileSide, kTileSide, &tw, true);
    GetInt(ctx, rel, ts, "tileheight", "", kTileSide, kTileSide, &th, true);
    // The range given to GetInt is wider than the engine's limit, so a tileset that is merely too
    // large gets the message that explains the limit. One slot is lost to the blank engine tile 0.
    if (GetInt(ctx, rel, ts, "tilecount", "", 1, 1 << 20, &count, true) && count > kMaxTiles - 1)
        ctx.Error(rel, "has " + std::to_string(count) + " tiles; a stage holds at most " +
                           std::to_string(kMaxTiles - 1) + " (engine tile 0 stays empty)");
    GetInt(ctx, rel, ts, "columns", "", 1, 4096, &columns, true);
    GetInt(ctx, rel, ts, "margin", "", 0, 0, &margin, false);
    GetInt(ctx, rel, ts, "spacing", "", 0, 0, &spacing, false);
    std::string image;
    GetString(ctx, rel, ts, "image", "", &image, true);
    // Must come before the count is used: below this line it sizes vectors, and columns is a
    // divisor.
    if (ctx.ErrorsSince(mark))
        return false;
    // From here on the maps can be read against the tileset, so later failures return true. The
    // caller goes on to the maps, and their problems are reported in the same run.
    sb.tileset.count = (int)count;
    sb.tileset.tiles.assign((size_t)count, TileInfo());

    const std::string imageRel = JoinRel(DirOf(rel), image);
    SourceImage art;
    std::string err;
    if (!ReadSourcePng(ctx, imageRel, &art, &err)) {
        ctx.Error(rel, "tile image " + Quoted(image) + ": " + err +
                           (ctx.HasSource(imageRel) ? std::string() : ctx.SourceHint(imageRel, DirOf(rel))));
        return true;
    }
    // The row count is rounded up: 10 tiles in 4 columns need (10 + 3) / 4 = 3 rows, which is 48
    // pixels. The width must match exactly because it fixes the grid, while extra height below the
    // last row is accepted.
    if (art.width != columns * kTileSide || art.height < ((count + columns - 1) / columns) * kTileSide) {
        ctx.Error(imageRel, "is " + std::to_string(art.width) + "x" + std::to_string(art.height) + " but " + rel +
                                " describes " + std::to_string(count) + " tiles in " + std::to_string(columns) +
                                " columns of 16x16");
        return true;
    }
    // Without the palettes (reported already) the tiles are not mapped, but
    // their collision is still read.
    std::vector<uint8_t> pixels((size_t)art.width * art.height, 0);
    // If this is false the pixels stay 0. That does no harm to the output, since an error was
    // reported for the palette and the folder's chunk file is held back.
    const bool mapped = ctx.masterLoaded && sb.paletteOk;
    if (mapped)
        MapPixels(ctx, imageRel, art, sb.palette, &pixels);

    // Collision art: same grid as the tile art; any opaque pixel is solid.
    std::string collisionRel[2];
    if (!GetString(ctx, owner, stage, "collision", "", &collisionRel[0], true))
        return true;
    collisionRel[0] = sb.dir + collisionRel[0];
    // Without a collisionB image both planes read the same picture, so a stage with a single layer
    // of collision needs just one file.
    if (GetString(ctx, owner, stage, "collisionB", "", &collisionRel[1], false))
        collisionRel[1] = sb.dir + collisionRel[1];
    else
        collisionRel[1] = collisionRel[0];
    SourceImage coll[2];
    for (int p = 0; p < 2; ++p) {
        if (!ctx.HasSource(collisionRel[p])) {
            ctx.Error(owner, std::string(p == 0 || collisionRel[1] == collisionRel[0] ? "'collision'" : "'collisionB'") +
                                 ": " + collisionRel[p] + " does not exist" + ctx.SourceHint(collisionRel[p], sb.dir));
            return true;
        }
        if (!ReadSourcePng(ctx, collisionRel[p], &coll[p], &err)) {
            ctx.Error(collisionRel[p], err);
            return true;
        }
        // The loop below uses one pair of tile offsets for the tile art and both collision images,
        // so a smaller image would be read past its end.
        if (coll[p].width != art.width || coll[p].height != art.height) {
            ctx.Error(collisionRel[p], "is " + std::to_string(coll[p].width) + "x" + std::to_string(coll[p].height) +
                                           "; it must match the tile image " + imageRel + " (" +
                                           std::to_string(art.width) + "x" + std::to_string(art.height) + ")");
            return true;
        }
    }

    // Per-tile properties.
    std::vector<bool> ceiling((size_t)count, false);
    // -1 means that no property was given. A separate marker is needed because each solidity,
    // whatever its number, is a value a property may ask for.
    std::vector<int> forced[2] = {std::vector<int>((size_t)count, -1), std::vector<int>((size_t)count, -1)};
    if (ts.contains("tiles") && ts["tiles"].is_array())
        for (const Json &t : ts["tiles"]) {
            if (!t.is_object() || !t.contains("id") || !t["id"].is_number_integer())
                continue;
            const long long id = t["id"].get<long long>();
            // Both vectors are indexed by this id, so entries outside the tile count are skipped
            // here, without a message.
            if (id < 0 || id >= count)
                continue;
            const std::string where = "tile " + std::to_string(id);
            // The table order matters. A property can cover plane A, plane B or both, and when two
            // on the same tile cover one plane, the one later in kSolidityProperties overwrites
            // the earlier.
            for (int k = 0; k < 3; ++k) {
                const char *const key = host::kSolidityProperties[k].name;
                const Json *v = Property(t, key);
                if (!v)
                    continue;
                uint8_t s = 0;
                if (!v->is_string() || !ParseSolidity(v->get<std::string>(), &s)) {
                    ctx.Error(rel, where + ": property '" + key + "' must be all, top, lrb or none");
                    continue;
                }
                if (host::kSolidityProperties[k].planeA)
                    forced[0][(size_t)id] = s;
                if (host::kSolidityProperties[k].planeB)
                    forced[1][(size_t)id] = s;
            }
            const Json *c = Property(t, "ceiling");
            if (c) {
                if (!c->is_boolean())
                    ctx.Error(rel, where + ": property 'ceiling' must be a bool");
                else
                    ceiling[(size_t)id] = c->get<bool>();
            }
        }

    // 16x16Tiles.gif: one column of every tile, tile 0 blank.
    std::vector<uint8_t> sheet((size_t)kTilePixels * kMaxTiles, 0);
    std::vector<uint8_t> masks;
    const bool blank[kTilePixels] = {};
    // Records are ordered by tile and then by plane, so the blank engine tile 0 has to put in one
    // record per plane before the first real tile.
    for (int p = 0; p < kCollisionPlanes; ++p) WriteCollisionRecord(MakeCollisionRecord(blank, false), &masks);
    for (int t = 0; t < count; ++t) {
        // Tile numbers run row by row through the image. With 4 columns, tile 5 is at column 1,
        // row 1, so its top left pixel is (16, 16).
        const int tx = (t % (int)columns) * kTileSide, ty = (t / (int)columns) * kTileSide;
        for (int y = 0; y < kTileSide; ++y)
            memcpy(&sheet[(size_t)(t + 1) * kTilePixels + y * kTileSide], &pixels[(size_t)(ty + y) * art.width + tx],
                   kTileSide);
        for (int p = 0; p < kCollisionPlanes; ++p) {
            bool solid[kTilePixels];
            bool any = false;
            for (int y = 0; y < kTileSide; ++y)
                for (int x = 0; x < kTileSide; ++x) {
                    // The image has four bytes to a pixel and the fourth is alpha. Colour is
                    // ignored, and even a faintly opaque pixel counts as solid.
                    solid[y * kTileSide + x] =
                        coll[p].rgba[((size_t)(ty + y) * coll[p].width + tx + x) * 4 + 3] != 0;
                    any = any || solid[y * kTileSide + x];
                }
            // The mask comes from the drawn pixels even when a property forces the solidity.
            // Forcing none on a drawn tile changes the solidity in its chunk entries, not its
            // record here.
            WriteCollisionRecord(MakeCollisionRecord(solid, ceiling[(size_t)t]), &masks);
            // A forced value wins. Otherwise one opaque pixel makes the tile solid from all sides,
            // and a tile without one has solidity none on that plane.
            sb.tileset.tiles[(size_t)t].solidity[p] =
                forced[p][(size_t)t] >= 0 ? (uint8_t)forced[p][(size_t)t] : (any ? kSolidAll : kSolidNone);
        }
    }
    std::vector<uint8_t> blankRecord;
    WriteCollisionRecord(MakeCollisionRecord(blank, false), &blankRecord);
    // Pads the file to exactly kMaxTiles tiles: one blank, count real ones and kMaxTiles - 1 -
    // count fillers.
    for (int t = (int)count + 1; t < kMaxTiles; ++t)
        for (int p = 0; p < kCollisionPlanes; ++p) masks.insert(masks.end(), blankRecord.begin(), blankRecord.end());
    // Set before the error check on purpose. An error in the palette or a tile property stops the
    // files below, but each tile has a solidity by now, so BuildAct can still look for open edges.
    sb.collisionOk = true;
    if (ctx.ErrorsSince(mark))
        return true;
    std::vector<uint8_t> gif;
    if (!EncodeGif(kTileSide, kTileSide * kMaxTiles, sheet, sb.palette, &gif, &err)) {
        ctx.Error(imageRel, err);
        return true;
    }
    const std::string out = kDataStages + sb.folder + "/";
    ctx.Add(out + kTilesGifFile, gif);
    ctx.Add(out + kCollisionMasksFile, masks);
    return true;
}

// The tileset entry of a map that is the stage's tileset: its firstgid.
bool FindFirstGid(StageBuild &sb, const std::string &mapRel, const Json &map, long long *firstGid)
{
    Context &ctx = sb.ctx;
    if (!map.contains("tilesets") || !map["tilesets"].is_array()) {
        ctx.Error(mapRel, "has no 'tilesets'");
        return false;
    }
    // Stops at the first entry that leads to the stage's tileset. Entries for other external
    // tilesets are passed over here, and a cell that uses one of their tiles is refused in
    // ReadTileLayer.
    for (const Json &t : map["tilesets"]) {
        if (!t.is_object() || !t.contains("firstgid") || !t["firstgid"].is_number_unsigned()) {
            ctx.Error(mapRel, "a tileset entry needs a whole-number 'firstgid'");
            return false;
        }
        if (!t.contains("source")) {
            // The message drops the folder prefix from the tileset path. This relies on
            // tileset.rel starting with sb.dir, which is how BuildStageFolder builds it.
            ctx.Error(mapRel, "embeds its tileset; export it as " + sb.tileset.rel.substr(sb.dir.size()) +
                                  " and use that external tileset");
            return false;
        }
        // A map names its tileset relative to its own location, so the path is joined to the map's
        // folder before it is compared with the tileset's path.
        if (t["source"].is_string() && JoinRel(DirOf(mapRel), t["source"].get<std::string>()) == sb.tileset.rel) {
            *firstGid = t["firstgid"].get<long long>();
            return true;
        }
    }
    ctx.Error(mapRel, "does not use the stage's tileset " + sb.tileset.rel);
    return false;
}

// Layers in drawing order, groups flattened.
void FlattenLayers(const Json &layers, std::vector<const Json *> *out)
{
    // Groups are walked depth first and are not listed themselves, so a property set on a group,
    // such as plane, does not reach the layers inside it. The pointers lead into the map's Json,
    // which must outlive the list.
    if (!layers.is_array())
        return;
    for (const Json &l : layers) {
        if (!l.is_object())
            continue;
        if (l.value("type", std::string()) == "group" && l.contains("layers"))
            FlattenLayers(l["layers"], out);
        else
            out->push_back(&l);
    }
}

// Reads a tile layer into chunk entries (one per 16x16 cell, as
// 128x128Tiles.bin stores them).
// Cells are written only where the layer has a tile; `occupied` catches two
// layers filling one cell.
bool ReadTileLayer(StageBuild &sb, const std::string &mapRel, const Json &layer, long long firstGid, int w, int h,
                   uint8_t plane, std::vector<uint8_t> *cells, std::vector<const Json *> *occupied)
{
    Context &ctx = sb.ctx;
    // Most bad cells are reported and skipped so that one run shows them together. A wrong list
    // size or a value that is not a tile id ends the layer at once. The result is false if either
    // kind occurred.
    const size_t mark = ctx.Mark();
    const std::string name = layer.value("name", std::string());
    const std::string where = "layer " + Quoted(name);
    if (!layer.contains("data") || !layer["data"].is_array() || layer["data"].size() != (size_t)w * h) {
        ctx.Error(mapRel, where + ": tile data must be a list of " + std::to_string(w * h) + " tiles");
        return false;
    }
    const Json &data = layer["data"];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Json &g = data[(size_t)y * w + x];
            // Only a refusal spells out the place: a map has many cells.
            auto at = [&]() { return where + ": tile (" + std::to_string(x) + ", " + std::to_string(y) + ")"; };
            // Checked as a 64-bit number before the cast. Otherwise a value above 32 bits would be
            // cut down and could pass for a valid tile.
            if (!g.is_number_unsigned() || g.get<uint64_t>() > 0xFFFFFFFFull) {
                ctx.Error(mapRel, at() + " is not a tile id");
                return false;
            }
            const uint32_t gid = (uint32_t)g.get<uint64_t>();
            // Zero is Tiled's empty cell. The bytes in cells stay as they were, which Factor later
            // recognises as no tile.
            if (gid == 0)
                continue;
            // Tiled stores a quarter turn as a diagonal flip joined with the other flips. A chunk
            // entry has room for the horizontal and vertical flip alone, so it cannot express one.
            if (gid & (tiled::kFlipD | tiled::kFlipHex)) {
                ctx.Error(mapRel, at() + " is rotated; tiles may only be flipped horizontally or vertically");
                continue;
            }
            // The flip bits are masked off before the subtraction, and the arithmetic is signed so
            // that an id below firstGid becomes negative and is refused. With firstGid 1, gid 5 is
            // tileset tile 4, which becomes engine tile 5 below.
            const long long local = (long long)(gid & tiled::kTileIdMask) - firstGid;
            if (local < 0 || local >= sb.tileset.count) {
                ctx.Error(mapRel, at() + ": tile id " + std::to_string(gid & tiled::kTileIdMask) + " is not in " +
                                      sb.tileset.rel);
                continue;
            }
            const size_t cell = (size_t)y * w + x;
            // BuildAct passes the same list for its low and high layers, since both land in one
            // grid of cells. BackgroundLayers passes a new list per layer, so background layers
            // may overlap.
            if ((*occupied)[cell]) {
                ctx.Error(mapRel, at() + " is also filled in layer " +
                                      Quoted((*occupied)[cell]->value("name", std::string())) +
                                      "; a cell holds one tile, low or high");
                continue;
            }
            (*occupied)[cell] = &layer;
            const int tile = (int)local + 1;
            const int dir = ((gid & tiled::kFlipH) ? FLIP_X : FLIP_NO) | ((gid & tiled::kFlipV) ? FLIP_Y : FLIP_NO);
            const TileInfo &ti = sb.tileset.tiles[(size_t)local];
            uint8_t *entry = &(*cells)[cell * kChunkEntryBytes];
            // The tile number is split over two bytes: tile 300 is 0x12C, so the low bits of the
            // first byte hold 1 and the second holds 44. Plane and flip share the first byte with
            // those high bits.
            entry[0] = (uint8_t)((plane << kChunkPlaneShift) | (dir << kChunkFlipShift) | (tile >> 8));
            entry[1] = (uint8_t)(tile & 0xFF);
            entry[2] = (uint8_t)((ti.solidity[0] << kChunkSolidityAShift) | ti.solidity[1]);
        }
    return !ctx.ErrorsSince(mark);
}

// Factors a w x h tile grid into chunks; returns the chunk numbers row by row.
std::vector<int> Factor(StageBuild &sb, const std::vector<uint8_t> &cells, int w, int h, int *cw, int *ch)
{
    *cw = (w + kChunkSide - 1) / kChunkSide;
    *ch = (h + kChunkSide - 1) / kChunkSide;
    // The divisions above round up. With 8 tiles to a chunk side, a map 20 tiles wide needs (20 +
    // 7) / 8 = 3 chunks, and the last 4 columns of the third lie outside the map.
    std::vector<int> ids;
    for (int cy = 0; cy < *ch; ++cy)
        for (int cx = 0; cx < *cw; ++cx) {
            Chunk c = EmptyChunk();
            for (int ty = 0; ty < kChunkSide; ++ty)
                for (int tx = 0; tx < kChunkSide; ++tx) {
                    const int x = cx * kChunkSide + tx, y = cy * kChunkSide + ty;
                    // Cells beyond the map's right or bottom edge keep the empty entry that
                    // EmptyChunk gave them.
                    if (x >= w || y >= h)
                        continue;
                    const uint8_t *e = &cells[((size_t)y * w + x) * kChunkEntryBytes];
                    // A cell without a tile is still three zero bytes. Copying it would replace
                    // the solidity that EmptyChunk set, and an area with no tiles might then no
                    // longer match chunk 0.
                    if (e[1] == 0 && (e[0] & kChunkTileHighMask) == 0)
                        continue;
                    memcpy(&c[(ty * kChunkSide + tx) * kChunkEntryBytes], e, kChunkEntryBytes);
                }
            ids.push_back(sb.ChunkId(c));
        }
    return ids;
}

// Runs its checks to the end instead of stopping at the first, which is why ok stands last in the
// conditions: put first, it would skip the call. The size is written even on failure, so callers
// must look at the result before using it.
bool MapSize(Context &ctx, const std::string &mapRel, const Json &map, int *w, int *h)
{
    long long mw = 0, mh = 0, tw = 0, th = 0;
    bool ok = GetInt(ctx, mapRel, map, "width", "", 1, kMaxLayerChunks * kChunkSide, &mw, true);
    ok = GetInt(ctx, mapRel, map, "height", "", 1, kMaxLayerChunks * kChunkSide, &mh, true) && ok;
    ok = GetInt(ctx, mapRel, map, "tilewidth", "", kTileSide, kTileSide, &tw, true) && ok;
    ok = GetInt(ctx, mapRel, map, "tileheight", "", kTileSide, kTileSide, &th, true) && ok;
    if (map.value("infinite", false)) {
        ctx.Error(mapRel, "is an infinite map; give it a fixed size");
        ok = false;
    }
    if (map.value("orientation", std::string("orthogonal")) != "orthogonal") {
        ctx.Error(mapRel, "must be an orthogonal map");
        ok = false;
    }
    *w = (int)mw;
    *h = (int)mh;
    return ok;
}

// Matches without regard to case. -1 means the name is unknown, and the caller reports it because
// it knows which layer is meant.
int LayerType(const std::string &s)
{
    const std::string l = Lower(s);
    if (l == "none")
        return LAYER_NOSCROLL;
    if (l == "hscroll")
        return LAYER_HSCROLL;
    if (l == "vscroll")
        return LAYER_VSCROLL;
    if (l == "3dcloud")
        return LAYER_3DCLOUD;
    if (l == "3dsky")
        return LAYER_3DSKY;
    return -1;
}

// Leaves *out alone both when the property is absent and when it is refused. Callers therefore
// load their default first and may ignore the result, since a refusal has already been reported as
// an error.
bool IntProperty(Context &ctx, const std::string &file, const std::string &where, const Json &obj, const char *name,
                 long long lo, long long hi, long long *out)
{
    const Json *v = Property(obj, name);
    if (!v)
        return false;
    if (!v->is_number_integer() || v->get<long long>() < lo || v->get<long long>() > hi) {
        ctx.Error(file, where + ": property '" + name + "' must be a whole number " + std::to_string(lo) + ".." +
                            std::to_string(hi));
        return false;
    }
    *out = v->get<long long>();
    return true;
}

// Line-scroll data: lines "count:entry, count:entry, ..." and the rest of the
// layer's lines on the last entry; run-length coded as the loader reads it.
bool LineScroll(Context &ctx, const std::string &file, const std::string &where, const std::string &spec, int lines,
                int entryCount, std::vector<uint8_t> *out)
{
    // Works in two passes: the spec is first spelled out as one byte per line, then the whole is
    // coded into runs. Neighbouring items with the same entry thus join into one run.
    std::vector<uint8_t> values;
    if (!spec.empty()) {
        size_t pos = 0;
        // The position moves past the comma before the item is parsed, so a comma at the very end
        // closes the loop and is accepted. An empty item between two commas is refused.
        while (pos < spec.size()) {
            size_t comma = spec.find(',', pos);
            if (comma == std::string::npos)
                comma = spec.size();
            const std::string item = spec.substr(pos, comma - pos);
            pos = comma + 1;
            int count = 0, entry = 0;
            char extra = 0;
            // The last conversion is there to catch leftovers. "20:1" fills two fields and passes,
            // while "20:1x" fills three and is refused.
            if (sscanf(item.c_str(), " %d : %d %c", &count, &entry, &extra) != 2 || count < 1) {
                ctx.Error(file, where + ": 'lines' item " + Quoted(item) + " must be count:entry");
                return false;
            }
            // Entry 0 is allowed even when the stage has no parallax entries, because it is also
            // the value used for a layer without a 'lines' property. Entries are written as plain
            // bytes below, so no permitted entry may equal the escape byte.
            if (entry >= std::max(entryCount, 1) || entry < 0 || entry > kMaxLineScrollEntry) {
                ctx.Error(file, where + ": 'lines' names parallax entry " + std::to_string(entry) + ", but there are " +
                                    std::to_string(entryCount));
                return false;
            }
            values.insert(values.end(), (size_t)count, (uint8_t)entry);
        }
    }
    if ((int)values.size() > lines) {
        ctx.Error(file, where + ": 'lines' covers " + std::to_string(values.size()) + " lines; the layer has " +
                            std::to_string(lines));
        return false;
    }
    const uint8_t last = values.empty() ? 0 : values.back();
    // Lines the spec does not cover repeat its last entry, or 0 if it is empty. For a layer of 256
    // lines, "100:1, 28:2" covers 128, and the other 128 also get entry 2.
    values.resize((size_t)lines, last);
    for (size_t i = 0; i < values.size();) {
        size_t run = 1;
        while (i + run < values.size() && values[i + run] == values[i] && run < (size_t)kMaxLineScrollRun) ++run;
        // A coded run takes three bytes, so one or two equal lines are shorter written out. A run
        // of 100 lines on entry 1 becomes escape, 1, 101. The length is stored one higher than the
        // run, so kMaxLineScrollRun must leave room for that in a byte.
        if (run >= 3) {
            // The escape, v and n write n - 1 copies.
            out->insert(out->end(), {(uint8_t)kLineScrollEscape, values[i], (uint8_t)(run + 1)});
        } else {
            for (size_t k = 0; k < run; ++k) out->push_back(values[i]);
        }
        i += run;
    }
    // Two escapes in a row end the data. They cannot be mistaken for a run as long as an entry
    // cannot be the escape value.
    out->insert(out->end(), {(uint8_t)kLineScrollEscape, (uint8_t)kLineScrollEscape});
    return true;
}

// Appends a count byte and then three bytes per entry. A missing key is a valid empty table and
// still writes its zero count, because the next table follows directly. *count stays 0 unless the
// whole list was accepted.
bool ParallaxList(Context &ctx, const std::string &file, const Json &stage, const char *key, std::vector<uint8_t> *out,
                  int *count)
{
    *count = 0;
    if (!stage.contains(key)) {
        out->push_back(0);
        return true;
    }
    const Json &list = stage[key];
    if (!list.is_array() || list.size() > (size_t)kMaxByteCount) {
        ctx.Error(file, std::string("'") + key + "' must be a list of at most " + std::to_string(kMaxByteCount) +
                            " parallax entries");
        return false;
    }
    // The list size was checked against kMaxByteCount above, so it fits this byte.
    out->push_back((uint8_t)list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        if (!list[i].is_object()) {
            ctx.Error(file, where + " must be an object with factor, speed and deform");
            return false;
        }
        CheckKeys(ctx, file, list[i], where, {"factor", "speed", "deform"});
        // Fields left out of an entry keep these defaults, and deform defaults to false.
        long long factor = 128, speed = 0;
        bool deform = false;
        GetInt(ctx, file, list[i], "factor", where, 0, kMaxByteValue, &factor, false);
        GetInt(ctx, file, list[i], "speed", where, 0, kMaxByteValue, &speed, false);
        GetBool(ctx, file, list[i], "deform", where, &deform, false);
        out->insert(out->end(), {(uint8_t)factor, (uint8_t)speed, (uint8_t)(deform ? 1 : 0)});
    }
    *count = (int)list.size();
    return true;
}

// Background layers of one map, appended to `out` (the layer records of
// Backgrounds.bin); returns false after reporting a problem.
bool BackgroundLayers(StageBuild &sb, const std::string &mapRel, const std::vector<const Json *> &layers,
                      long long firstGid, int w, int h, std::vector<uint8_t> *out, int *layerCount)
{
    Context &ctx = sb.ctx;
    const size_t mark = ctx.Mark();
    for (const Json *lp : layers) {
        const Json &layer = *lp;
        const std::string where = "layer " + Quoted(layer.value("name", std::string()));
        // Tested before the layer is read, so a layer over the limit adds no chunks to the folder.
        if (*layerCount == kMaxBackgroundLayers) {
            ctx.Error(mapRel, where + ": a stage has at most " + std::to_string(kMaxBackgroundLayers) +
                                  " background layers");
            return false;
        }
        // The grid is new for each layer and has three bytes per cell, the size ReadTileLayer
        // writes and Factor reads. Layers are thus kept apart, each with its own chunk numbers.
        std::vector<uint8_t> cells((size_t)w * h * 3, 0);
        std::vector<const Json *> occupied((size_t)w * h, nullptr);
        if (!ReadTileLayer(sb, mapRel, layer, firstGid, w, h, 0, &cells, &occupied))
            return false;
        int cw = 0, ch = 0;
        const std::vector<int> ids = Factor(sb, cells, w, h, &cw, &ch);
        int type = LAYER_HSCROLL;
        if (const Json *t = Property(layer, "type")) {
            type = t->is_string() ? LayerType(t->get<std::string>()) : -1;
            if (type < 0) {
                ctx.Error(mapRel, where + ": property 'type' must be hscroll, vscroll, 3dcloud, 3dsky or none");
                return false;
            }
        }
        long long parallax = 64, speed = 0;
        IntProperty(ctx, mapRel, where, layer, "parallax", 0, kMaxByteValue, &parallax);
        IntProperty(ctx, mapRel, where, layer, "scrollSpeed", 0, kMaxByteValue, &speed);
        // A layer record starts with these five bytes. The line-scroll data follows, then one
        // chunk number per byte, row by row. The width and height in chunks tell how many numbers
        // there are.
        out->insert(out->end(), {(uint8_t)cw, (uint8_t)ch, (uint8_t)type, (uint8_t)parallax, (uint8_t)speed});
        std::string lines;
        // A value that is not a string is replaced by "?", which LineScroll cannot parse, so the
        // wrong type is reported by the same message as a bad list.
        if (const Json *l = Property(layer, "lines"))
            lines = l->is_string() ? l->get<std::string>() : "?";
        // A vscroll layer has one entry per pixel column, the other types one per pixel row. A
        // layer 3 chunks wide and 2 high has 384 lines as vscroll and 256 otherwise. The table its
        // entries are checked against switches in the same way.
        const int lineCount = type == LAYER_VSCROLL ? cw * kChunkPixels : ch * kChunkPixels;
        if (!LineScroll(ctx, mapRel, where, lines, lineCount,
                        type == LAYER_VSCROLL ? sb.vParallaxCount : sb.hParallaxCount, out))
            return false;
        for (int id : ids) {
            // Chunks are numbered in order of first use, so this limit is why background layers
            // are read before an act's foreground. Chunks the foreground had taken first would use
            // up the low numbers.
            if (id > kMaxBackgroundChunk) {
                ctx.Error(mapRel, where + ": background layers can use only " +
                                      std::to_string(kMaxBackgroundChunk + 1) +
                                      " different 128x128 chunks (chunk numbers are bytes)");
                return false;
            }
            out->push_back((uint8_t)id);
        }
        ++*layerCount;
    }
    return !ctx.ErrorsSince(mark);
}

// The parallax tables, and the layers of the stage's background map if it
// has one. Acts may bring their background layers instead (BuildAct).
void BuildBackgrounds(StageBuild &sb, const Json &stage, const std::string &stageRel)
{
    Context &ctx = sb.ctx;
    // The horizontal table must be written first, as both go into one byte run in the order of the
    // file. Both counts must also be known before a layer's lines are checked.
    ParallaxList(ctx, stageRel, stage, "hParallax", &sb.parallaxBytes, &sb.hParallaxCount);
    ParallaxList(ctx, stageRel, stage, "vParallax", &sb.parallaxBytes, &sb.vParallaxCount);
    std::string bgName;
    if (!GetString(ctx, stageRel, stage, "background", "", &bgName, false))
        return;
    const std::string mapRel = sb.dir + bgName;
    Json map;
    int w = 0, h = 0;
    long long firstGid = 0;
    if (SafeRelative(bgName) && !ctx.HasSource(mapRel)) {
        ctx.Error(stageRel, "'background': " + mapRel + " does not exist" + ctx.SourceHint(mapRel, sb.dir));
        return;
    }
    if (!SafeRelative(bgName) || !LoadTiled(ctx, mapRel, &map) || !MapSize(ctx, mapRel, map, &w, &h) ||
        !FindFirstGid(sb, mapRel, map, &firstGid))
        return;
    std::vector<const Json *> all, layers;
    if (map.contains("layers"))
        FlattenLayers(map["layers"], &all);
    // Each tile layer of this map is taken as a background layer, so none needs the plane property
    // here. Object and image layers are passed over.
    for (const Json *l : all)
        if (l->value("type", std::string()) == "tilelayer")
            layers.push_back(l);
    int count = 0;
    std::vector<uint8_t> bytes;
    // The layers are kept only if the whole map was read without an error. A backgroundSource that
    // is set tells BuildAct that the folder already has its background.
    if (BackgroundLayers(sb, mapRel, layers, firstGid, w, h, &bytes, &count)) {
        sb.backgroundSource = mapRel;
        sb.backgroundLayerBytes = bytes;
        sb.backgroundLayerCount = count;
    }
}

// Writes the layer count, both parallax tables and then the layer records. It must run after the
// last act, because the layers may have come from one.
void WriteBackgrounds(StageBuild &sb)
{
    // Sized once and copied into: GCC 12 at -O3 takes inserting into a
    // one-byte vector for a write past it (-Warray-bounds).
    std::vector<uint8_t> out(1 + sb.parallaxBytes.size() + sb.backgroundLayerBytes.size());
    out[0] = (uint8_t)sb.backgroundLayerCount;
    std::copy(sb.parallaxBytes.begin(), sb.parallaxBytes.end(), out.begin() + 1);
    std::copy(sb.backgroundLayerBytes.begin(), sb.backgroundLayerBytes.end(),
              out.begin() + 1 + (long)sb.parallaxBytes.size());
    sb.ctx.Add(kDataStages + sb.folder + "/" + kBackgroundsFile, out);
}

// Warns of an edge of the map the player can leave it by: the player can
// reach the outermost column or the bottom row, and no solid tile there is
// within its reach. The engine keeps the camera inside the map, not the
// player; outside it there is nothing to stand on. Reach is taken as every
// empty cell joined to a start cell, which ignores jumps and gravity but
// never calls a wall-locked edge open.
void WarnOpenEdges(Context &ctx, const std::string &mapRel, const std::vector<uint8_t> &cells, int w, int h,
                   const std::vector<std::pair<int, int>> &startCells)
{
    const uint8_t noSolidity = (kSolidNone << kChunkSolidityAShift) | kSolidNone;
    // The tile number is tested as well as the solidity, because a cell no layer filled has a zero
    // solidity byte, which need not be the value for none. A tile counts as solid if either plane
    // has some solidity.
    auto solid = [&](int x, int y) {
        const uint8_t *e = &cells[((size_t)y * w + x) * kChunkEntryBytes];
        return (e[1] != 0 || (e[0] & kChunkTileHighMask) != 0) && e[2] != noSolidity;
    };
    std::vector<uint8_t> reached((size_t)w * h, 0);
    std::vector<int> queue;
    // Start cells must lie inside the map, as solid does not check its arguments. BuildAct ensures
    // this by refusing objects outside the act. A start with solid tiles all the way up to row 0
    // is dropped.
    for (const std::pair<int, int> &s : startCells) {
        int x = s.first, y = s.second;
        // A start drawn overlapping the ground counts from the cell above it.
        while (y > 0 && solid(x, y)) --y;
        if (x < w && y < h && !solid(x, y) && !reached[(size_t)y * w + x]) {
            reached[(size_t)y * w + x] = 1;
            queue.push_back(y * w + x);
        }
    }
    // A flood fill in four directions. The queue grows while it is being walked, hence the index
    // instead of iterators. A cell is packed as y * w + x: in a map 20 wide, 43 is column 3, row
    // 2.
    for (size_t q = 0; q < queue.size(); ++q) {
        const int x = queue[q] % w, y = queue[q] / w;
        const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || reached[(size_t)n[1] * w + n[0]] ||
                solid(n[0], n[1]))
                continue;
            reached[(size_t)n[1] * w + n[0]] = 1;
            queue.push_back(n[1] * w + n[0]);
        }
    }
    // Unlike solid, this accepts positions off the map and answers false, which the edge test
    // needs when it asks for the neighbours of an edge cell.
    auto isReached = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && reached[(size_t)y * w + x]; };
    // An edge cell is within reach when the player can be in it, or it is a
    // solid tile next to where the player can be.
    struct Edge {
        // A walk along one edge: it starts at x0, y0 and steps by dx, dy for count cells. A null
        // line means the row or column number depends on the map size and is put together when the
        // warning is written.
        const char *name, *line, *leave;
        int x0, y0, dx, dy, count;
    } edges[3] = {
        {"left", "column 0", "run out of the map", 0, 0, 0, 1, h},
        {"right", nullptr, "run out of the map", w - 1, 0, 0, 1, h},
        {"bottom", nullptr, "fall out of the map", 0, h - 1, 1, 0, w},
    };
    for (const Edge &e : edges) {
        // A single solid edge cell beside a reached cell is enough to treat the whole edge as
        // closed. An edge that was not reached gives no warning, so a map without player starts
        // gives none.
        bool touched = false, closed = false;
        for (int i = 0; i < e.count && !closed; ++i) {
            const int x = e.x0 + e.dx * i, y = e.y0 + e.dy * i;
            if (isReached(x, y))
                touched = true;
            else if (solid(x, y) && (isReached(x - 1, y) || isReached(x + 1, y) || isReached(x, y - 1) ||
                                     isReached(x, y + 1)))
                closed = true;
        }
        if (!touched || closed)
            continue;
        const std::string line = e.line ? e.line
                                 : e.dx ? "row " + std::to_string(h - 1)
                                        : "column " + std::to_string(w - 1);
        ctx.Note(mapRel, std::string("warning: the ") + e.name + " edge is open: " + line +
                             " has no solid tile where the player can reach it, so the player can " + e.leave);
    }
}

// Reads one act map and adds its act file. Problems are gathered over layers, objects and
// properties so that one run shows many of them. The file is written only if this act caused no
// error, but background chunks it brought stay numbered in sb.
void BuildAct(StageBuild &sb, const std::string &id)
{
    Context &ctx = sb.ctx;
    // The map is saved in either of Tiled's formats, never both.
    const std::string json = sb.dir + "Act" + id + tiled::kActMapExtensions[0],
                      xml = sb.dir + "Act" + id + tiled::kActMapExtensions[1];
    if (ctx.HasSource(json) && ctx.HasSource(xml)) {
        ctx.Error("game.json", "stage " + sb.folder + " act " + id + ": " + json + " and " + xml +
                                   " both exist; keep the one you edit");
        return;
    }
    // Falls back to the JSON name when neither file exists, so the message below has a path to
    // show.
    const std::string mapRel = ctx.HasSource(xml) ? xml : json;
    if (!ctx.HasSource(mapRel)) {
        ctx.Error("game.json", "stage " + sb.folder + " act " + id + ": " + mapRel + " does not exist" +
                                   ctx.SourceHint(mapRel, sb.dir));
        return;
    }
    const size_t mark = ctx.Mark();
    Json map;
    int w = 0, h = 0;
    long long firstGid = 0;
    if (!LoadTiled(ctx, mapRel, &map) || !MapSize(ctx, mapRel, map, &w, &h) || !FindFirstGid(sb, mapRel, map, &firstGid))
        return;
    // One grid for the low and high layers together. The plane is a bit in each cell, so both end
    // up in the same chunks.
    std::vector<uint8_t> cells((size_t)w * h * 3, 0);
    std::vector<const Json *> occupied((size_t)w * h, nullptr);
    std::vector<const Json *> layers;
    if (map.contains("layers"))
            FlattenLayers(map["layers"], &layers);
    struct Obj {
        int type, property, x, y;
        std::string where;
    };
    std::vector<Obj> objects;
    int placed = 0; // objects of a known type, wherever they lie
    std::map<std::string, std::string> hints;
    std::string known; // the stage's type names, for a refusal
    bool haveForeground = false;
    std::vector<const Json *> backgroundLayers;
    for (const Json *lp : layers) {
        const Json *plane = Property(*lp, "plane");
        if (lp->value("type", std::string()) == "tilelayer" && plane && plane->is_string() &&
            Lower(plane->get<std::string>()) == "background")
            backgroundLayers.push_back(lp);
    }
    // Background layers first, so their chunks get the low numbers they
    // are limited to. Every act of a folder shares one set of them.
    if (!backgroundLayers.empty()) {
        std::vector<uint8_t> bytes;
        int count = 0;
        if (!BackgroundLayers(sb, mapRel, backgroundLayers, firstGid, w, h, &bytes, &count))
            return;
        // The first act with background layers sets them for the folder, unless the stage's own
        // map already did. Later ones are compared byte by byte. That works because ChunkId gives
        // equal chunks the same number, so equal layers produce equal records.
        if (sb.backgroundSource.empty()) {
            sb.backgroundSource = mapRel;
            sb.backgroundLayerBytes = bytes;
            sb.backgroundLayerCount = count;
        } else if (bytes != sb.backgroundLayerBytes) {
            ctx.Error(mapRel, "its background layers differ from those of " + sb.backgroundSource +
                                  "; the acts of a stage folder share one background (give it the same "
                                  "layers, or move them into the stage's background map)");
            return;
        }
        sb.backgroundFromAct = true;
    } else if (sb.backgroundSource.empty() || sb.backgroundFromAct) {
        // Noted instead of reported, because a later act may be the first to bring background
        // layers. BuildStageFolder decides once the acts have been read.
        sb.actsWithoutBackground.push_back(mapRel);
    }
    // Taken after this act's own background layers were accepted, since the draw slots below are
    // filled and checked against it.
    const int backgroundLayerCount = sb.backgroundLayerCount;
    for (const Json *lp : layers) {
        const Json &layer = *lp;
        const std::string kind = layer.value("type", std::string());
        const std::string where = "layer " + Quoted(layer.value("name", std::string()));
        if (kind == "tilelayer") {
            const Json *plane = Property(layer, "plane");
            std::string p = plane && plane->is_string() ? Lower(plane->get<std::string>()) : "";
            if (p == "background")
                continue;
            if (p != "low" && p != "high") {
                ctx.Error(mapRel, where + ": give the tile layer the property plane = low, high or background");
                continue;
            }
            haveForeground = true;
            // The result is not needed here. Errors are counted from the mark above, so the
            // remaining layers are still read before the act is given up.
            ReadTileLayer(sb, mapRel, layer, firstGid, w, h, p == "high" ? 1 : 0, &cells, &occupied);
        } else if (kind == "objectgroup") {
            if (!layer.contains("objects") || !layer["objects"].is_array())
                continue;
            for (const Json &o : layer["objects"]) {
                const std::string oname = o.value("name", std::string());
                const std::string ow = "object " + std::to_string(o.value("id", 0)) +
                                       (oname.empty() ? std::string() : " (" + Quoted(oname) + ")");
                std::string typeName = o.value("type", std::string());
                // Tiled has used both keys for an object's class, so the second is tried when the
                // first is empty.
                if (typeName.empty())
                    typeName = o.value("class", std::string());
                int type = -1;
                if (Lower(typeName) == "player")
                    type = OBJ_TYPE_PLAYER;
                // The search runs to the end, so the last type with a matching name wins. A stage
                // script therefore takes precedence over a global one of the same name. These
                // names must match in case, unlike Player.
                for (const ObjectTypeName &t : sb.types)
                    if (t.name == typeName)
                        type = t.type;
                if (type < 0) {
                    // One search per unknown name, however many objects carry it.
                    auto hint = hints.find(typeName);
                    if (hint == hints.end()) {
                        std::vector<std::string> names = {"Player"};
                        for (const ObjectTypeName &t : sb.types) names.push_back(t.name);
                        hint = hints.emplace(typeName, DidYouMean(typeName, names)).first;
                    }
                    if (known.empty()) {
                        known = "Player";
                        for (const ObjectTypeName &t : sb.types) {
                            if (known.size() > 200)
                                break;
                            known += ", " + t.name.substr(0, 200);
                        }
                        known = PrintableName(known, 200);
                    }
                    ctx.Error(mapRel, ow + ": unknown object type " + Quoted(typeName) + " (this stage has: " +
                                          known + ")" + hint->second);
                    continue;
                }
                // Counted before the position is checked, so the object limit is judged by what
                // the map contains, not by how many objects passed.
                ++placed;
                long long property = 0;
                IntProperty(ctx, mapRel, ow, o, "property", 0, kMaxByteValue, &property);
                const double fx = o.value("x", 0.0), fy = o.value("y", 0.0);
                const long long x = llround(fx), y = llround(fy);
                // Outside the act an object is never near the camera, so it
                // never runs and never shows; a player start there is unseen.
                static_assert(kMaxLayerChunks * kChunkSide * kTileSide - 1 <= kMaxObjectPosition,
                              "a position inside the largest act fits an act file's position field");
                // The rounded position is tested. In an act 20 tiles wide, x = 319.6 rounds to 320
                // and is refused, since the last pixel is 319.
                if (x < 0 || y < 0 || x >= w * kTileSide || y >= h * kTileSide) {
                    ctx.Error(mapRel, ow + " of type " + Quoted(typeName) + ": its position (" + std::to_string(x) +
                                          ", " + std::to_string(y) + ") lies outside the act, which is " +
                                          std::to_string(w * kTileSide) + "x" + std::to_string(h * kTileSide) +
                                          " pixels (x 0-" + std::to_string(w * kTileSide - 1) + ", y 0-" +
                                          std::to_string(h * kTileSide - 1) + "): it would never appear");
                    continue;
                }
                objects.push_back({type, (int)property, (int)x, (int)y, ow});
            }
        } else if (kind == "imagelayer") {
            ctx.Note(mapRel, where + ": image layers are not part of a stage; skipped");
        }
    }
    if (!haveForeground)
        ctx.Error(mapRel, "has no foreground tile layer (a tile layer with the property plane = low or high)");

    // Player starts: the act loader puts character N at the Player object
    // whose property is N, the last one when there are several; without
    // one the character stands unseen at the map's corner.
    bool noPlayer = false;
    if (const Json *np = Property(map, "noPlayer")) {
        if (!np->is_boolean())
            ctx.Error(mapRel, "property 'noPlayer' must be a bool");
        else
            noPlayer = np->get<bool>();
    }
    // One list per character of game.json. The pointers lead into objects, so nothing may be added
    // to that vector from here on.
    std::vector<std::vector<const Obj *>> starts(ctx.playerNames.size());
    for (const Obj &o : objects) {
        if (o.type != OBJ_TYPE_PLAYER)
            continue;
        if (noPlayer)
            ctx.Error(mapRel, o.where + ": a 'Player' object in a map with the property noPlayer = true");
        else if (o.property >= (int)starts.size())
            ctx.Error(mapRel, o.where + ": a 'Player' object with property " + std::to_string(o.property) +
                                  " starts no character (game.json lists " + std::to_string(starts.size()) +
                                  ", properties 0-" + std::to_string((int)starts.size() - 1) + ")");
        else
            starts[(size_t)o.property].push_back(&o);
    }
    for (size_t c = 0; c < starts.size() && !noPlayer; ++c) {
        const bool one = starts.size() == 1;
        const std::string who = "character " + std::to_string(c) + " (" + Quoted(ctx.playerNames[c]) + ")";
        if (starts[c].empty())
            ctx.Error(mapRel, (one ? std::string("has no player start: place a point object of type 'Player' where "
                                                 "the player starts")
                                   : "has no start for " + who + ": place a point object of type 'Player'" +
                                         (c ? " with the property 'property' = " + std::to_string(c) : std::string()) +
                                         " where it starts") +
                                  " (an act without a player, such as a title screen, takes the map property "
                                  "noPlayer = true)");
        else if (starts[c].size() > 1) {
            std::string list;
            for (const Obj *o : starts[c]) list += (list.empty() ? "" : ", ") + o->where;
            ctx.Error(mapRel, "has " + std::to_string(starts[c].size()) + " starts for " +
                                  (one ? std::string("the player") : who) + " (" + list + "); keep one");
        }
    }
    if (placed > kMaxObjects)
        ctx.Error(mapRel, "places " + std::to_string(placed) + " objects; an act holds at most " +
                              std::to_string(kMaxObjects));

    std::string title;
    if (const Json *t = Property(map, "title"))
        title = t->is_string() ? t->get<std::string>() : "";
    if (title.size() > (size_t)kMaxStringLength)
        ctx.Error(mapRel, "property 'title' is longer than " + std::to_string(kMaxStringLength) + " characters");

    // The act's draw slots: by default the first background layer (or none),
    // the foreground twice (low, then high tiles), and none.
    static_assert(kActDrawSlots == 4, "the slots below and the drawLayers property's four numbers");
    // With a background this gives slots 1, 0, 0 and none. Without one the first slot is empty
    // too, so the act does not refer to a layer that does not exist.
    int slots[kActDrawSlots] = {backgroundLayerCount > 0 ? 1 : kNoDrawLayer, 0, 0, kNoDrawLayer};
    long long mid = 2;
    if (const Json *d = Property(map, "drawLayers")) {
        int v[kActDrawSlots];
        char extra = 0;
        const std::string example = "\"1,0,0," + std::to_string(kNoDrawLayer) + "\"";
        // The extra conversion refuses text after the fourth number. The values are read only if
        // exactly four fields matched, so v is not used unset.
        if (!d->is_string() ||
            sscanf(d->get<std::string>().c_str(), "%d , %d , %d , %d %c", &v[0], &v[1], &v[2], &v[3], &extra) != 4) {
            ctx.Error(mapRel, "property 'drawLayers' must be four layer numbers like " + example);
        } else {
            for (int i = 0; i < kActDrawSlots; ++i) {
                if (v[i] < 0 || v[i] > kNoDrawLayer ||
                    (v[i] >= 1 && v[i] <= kMaxBackgroundLayers && v[i] > backgroundLayerCount))
                    ctx.Error(mapRel, "property 'drawLayers': layer " + std::to_string(v[i]) +
                                          " is not 0 (foreground), a background layer 1.." +
                                          std::to_string(backgroundLayerCount) + " or " +
                                          std::to_string(kNoDrawLayer) + " (empty)");
                slots[i] = v[i];
            }
        }
    }
    IntProperty(ctx, mapRel, "map", map, "midpoint", 0, kActDrawSlots, &mid);
    // The last point at which the act can be refused. The foreground is cut into chunks below it,
    // so a refused act does not add its foreground chunks to the folder.
    if (ctx.ErrorsSince(mark))
        return;

    std::vector<std::pair<int, int>> startCells;
    // Object positions are pixels, cells are 16 pixels wide: x = 40 lies in column 2.
    for (const std::vector<const Obj *> &list : starts)
        for (const Obj *o : list) startCells.push_back({o->x / kTileSide, o->y / kTileSide});
    // Without known collision each tile still has solidity none, and the check would call edges
    // open that are walled in the art.
    if (sb.collisionOk)
        WarnOpenEdges(ctx, mapRel, cells, w, h, startCells);

    int cw = 0, ch = 0;
    const std::vector<int> ids = Factor(sb, cells, w, h, &cw, &ch);
    std::vector<uint8_t> act;
    PutString(&act, title);
    for (int i = 0; i < kActDrawSlots; ++i) act.push_back((uint8_t)slots[i]);
    act.push_back((uint8_t)mid);
    act.push_back((uint8_t)cw);
    act.push_back((uint8_t)ch);
    // Two bytes per chunk, high byte first: chunk 300 is written as 1, 44. Foreground chunks are
    // thus not bound to the byte range that holds for background layers.
    for (int id : ids) act.insert(act.end(), {(uint8_t)(id >> 8), (uint8_t)(id & 0xFF)});
    // Type names, for whoever inspects the file; the engine skips them.
    std::vector<std::string> names = {"Blank Object", "Player"};
    for (const ObjectTypeName &t : sb.types) {
        // The list is indexed by type number. Growing it leaves empty names for numbers that have
        // no type, so the names after a gap keep their places.
        if ((int)names.size() <= t.type)
            names.resize((size_t)t.type + 1);
        names[(size_t)t.type] = t.name;
    }
    // The count is one byte, so a longer list is cut here and the loop below stops at the same
    // limit. The two must agree or the object count would be read from the wrong place.
    act.push_back((uint8_t)std::min<size_t>(names.size(), kMaxByteCount));
    for (size_t i = 0; i < names.size() && i < (size_t)kMaxByteCount; ++i)
        PutString(&act, names[i].substr(0, kMaxStringLength));
    act.push_back((uint8_t)(objects.size() >> 8));
    act.push_back((uint8_t)(objects.size() & 0xFF));
    // Six bytes per object: type, property, then x and y with the high byte first. The positions
    // fit 16 bits because objects outside the act were refused and the static_assert above bounds
    // the largest act.
    for (const Obj &o : objects)
        act.insert(act.end(), {(uint8_t)o.type, (uint8_t)o.property, (uint8_t)(o.x >> 8), (uint8_t)o.x,
                               (uint8_t)(o.y >> 8), (uint8_t)o.y});
    ctx.Add(kDataStages + sb.folder + "/" + kActFilePrefix + id + kActFileExtension, act);
}

} // namespace

// Builds one folder with the acts named in actIds. Problems in separate parts of stage.json are
// reported together. Reading the maps needs a counted tileset, so without one the function ends
// early.
void BuildStageFolder(Context &ctx, const std::string &folder, const std::vector<std::string> &actIds)
{
    StageBuild sb(ctx);
    sb.folder = folder;
    sb.dir = "stages/" + folder + "/";
    const std::string stageRel = sb.dir + "stage.json";
    if (!ctx.HasSource(stageRel)) {
        std::vector<std::string> folders;
        for (const std::string &f : ctx.sourceFiles)
            if (f.compare(0, 7, "stages/") == 0 && EndsWith(f, "/stage.json"))
                folders.push_back(f.substr(7, f.size() - 7 - 11));
        ctx.Error("game.json", "stage folder " + Quoted(folder) + ": " + stageRel + " does not exist" +
                                   DidYouMean(folder, folders));
        return;
    }
    const size_t mark = ctx.Mark();
    Json stage;
    if (!LoadJson(ctx, stageRel, &stage))
        return;
    CheckKeys(ctx, stageRel, stage, "",
              {"tileset", "collision", "collisionB", "palette96", "palette128", "globalScripts", "scripts", "sounds",
               "sprites", "background", "hParallax", "vParallax"});

    // The stage palette: the master with the stage's own entries (objects,
    // StageConfig.bin's) and the tiles' (the tile graphics').
    memcpy(sb.palette, ctx.master, sizeof(sb.palette));
    std::string pal;
    const char *const paletteKeys[2] = {"palette96", "palette128"};
    for (int k = 0; k < 2; ++k) {
        if (!GetString(ctx, stageRel, stage, paletteKeys[k], "", &pal, false))
            continue;
        const std::string rel = sb.dir + pal;
        if (SafeRelative(pal) && !ctx.HasSource(rel)) {
            ctx.Error(stageRel, std::string("'") + paletteKeys[k] + "': " + rel + " does not exist" +
                                    ctx.SourceHint(rel, sb.dir));
            // Tells LoadTileset not to map the tile art, which would only add colour errors to the
            // missing palette. Collision is still read.
            sb.paletteOk = false;
        } else if (!(k == 0 ? LoadPaletteSource(ctx, rel, kStagePaletteFirst, kStagePaletteCount,
                                                &sb.palette[kStagePaletteFirst])
                            : LoadPaletteSource(ctx, rel, kTilePaletteFirst, kTilePaletteCount,
                                                &sb.palette[kTilePaletteFirst]))) {
            sb.paletteOk = false;
        }
    }

    bool globalScripts = true;
    GetBool(ctx, stageRel, stage, "globalScripts", "", &globalScripts, false);
    if (globalScripts)
        sb.types = ctx.globalTypes;
    // Type numbers for stage scripts follow the global ones. With 5 global types the first stage
    // script gets kFirstScriptType + 5; without global scripts it gets kFirstScriptType.
    int nextType = kFirstScriptType + (globalScripts ? (int)ctx.globalTypes.size() : 0);
    std::vector<std::string> scripts;
    if (stage.contains("scripts")) {
        const Json &list = stage["scripts"];
        if (!list.is_array())
            ctx.Error(stageRel, "'scripts' must be a list");
        else
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string where = "scripts[" + std::to_string(i) + "]";
                std::string name, script;
                CheckKeys(ctx, stageRel, list[i], where, {"name", "script"});
                // A refused entry is skipped before it takes a number, so sb.types and scripts
                // grow together and the order of the script list matches the type numbers.
                if (!list[i].is_object() || !GetString(ctx, stageRel, list[i], "name", where, &name, true) ||
                    !GetString(ctx, stageRel, list[i], "script", where, &script, true)) {
                    if (!list[i].is_object())
                        ctx.Error(stageRel, where + " must be an object with 'name' and 'script'");
                    continue;
                }
                sb.types.push_back({name, nextType++});
                scripts.push_back(script);
                AddScript(ctx, script, stageRel);
            }
        if (nextType > OBJECT_COUNT)
            ctx.Error(stageRel, "the stage has " + std::to_string(nextType) + " object types; at most " +
                                    std::to_string(OBJECT_COUNT));
    }
    const std::vector<std::string> sounds = ReadSoundList(ctx, stageRel, stage);
    if (stage.contains("sprites") && stage["sprites"].is_array())
        for (const Json &s : stage["sprites"]) {
            if (!s.is_string())
                continue;
            const std::string rel = s.get<std::string>();
            SpritePalette sp{stageRel, std::vector<Rgb>(sb.palette, sb.palette + kPaletteEntries), sb.paletteOk};
            auto it = ctx.spritePalettes.find(rel);
            // Several stages may list the same sprite as long as their palettes agree, because a
            // sprite has one record here. The comparison needs kPaletteEntries colours on both
            // sides, which is how the vector above is built.
            if (it != ctx.spritePalettes.end() &&
                memcmp(it->second.colours.data(), sp.colours.data(), kPaletteEntries * sizeof(Rgb)) != 0)
                ctx.Error(stageRel, "claims sprites/" + rel + ", which " + it->second.owner +
                                        " claims with another palette");
            else
                ctx.spritePalettes[rel] = sp;
        }

    // Recorded before the tileset is read, so the folder's scripts and sound count are known even
    // if its art or maps then fail.
    ctx.stageLoads.push_back({folder, globalScripts, scripts, (int)sounds.size()});

    std::string tilesetName;
    if (!GetString(ctx, stageRel, stage, "tileset", "", &tilesetName, true))
        return;
    if (!LoadTileset(sb, sb.dir + tilesetName, stage, stageRel))
        return;

    // Must be the first call to ChunkId, as that is what makes the empty chunk number 0. Later
    // empty areas find it again instead of taking a new number.
    sb.ChunkId(EmptyChunk()); // chunk 0: empty everywhere a layer has nothing
    BuildBackgrounds(sb, stage, stageRel);
    std::vector<std::string> acts = actIds;
    // Sorting makes chunk numbers independent of the order the acts were listed in, and it lets
    // unique remove repeated ids, which would otherwise be built and added twice.
    std::sort(acts.begin(), acts.end());
    acts.erase(std::unique(acts.begin(), acts.end()), acts.end());
    for (const std::string &id : acts) BuildAct(sb, id);
    // Checked after the loop because the act that brings the layers may come after one that lacks
    // them. Only the first such act is named.
    if (sb.backgroundFromAct && !sb.actsWithoutBackground.empty())
        ctx.Error(sb.actsWithoutBackground[0], "has no background layers, but " + sb.backgroundSource +
                                                   " has; the acts of a stage folder share one background");
    WriteBackgrounds(sb);
    if ((int)sb.chunks.size() > kMaxChunks)
        ctx.Error(stageRel, "the stage's maps need " + std::to_string(sb.chunks.size()) +
                                " different 128x128 chunks; the engine holds " + std::to_string(kMaxChunks));
    // Covers the whole folder: an error in stage.json, the tileset or one act keeps back the chunk
    // and config files.
    if (ctx.ErrorsSince(mark))
        return;

    std::vector<uint8_t> chunkFile((size_t)kMaxChunks * kChunkBytes, 0);
    for (int c = 0; c < kMaxChunks; ++c) {
        // The file has a fixed size of kMaxChunks chunks. Unused numbers are filled with the empty
        // chunk, not zero bytes, so their cells also have solidity none. The limit check above
        // ensures that no used chunk is cut off.
        const Chunk &src = c < (int)sb.chunks.size() ? sb.chunks[(size_t)c] : sb.chunks[0];
        memcpy(&chunkFile[(size_t)c * kChunkBytes], src.data(), kChunkBytes);
    }
    const std::string out = kDataStages + folder + "/";
    ctx.Add(out + kChunksFile, chunkFile);

    std::vector<uint8_t> cfg;
    cfg.push_back(globalScripts ? 1 : 0);
    // Three bytes per colour, and only the stage's own range. The tile colours are not written
    // here: they go out with the palette of the tile sheet that LoadTileset encodes.
    for (int i = kStagePaletteFirst; i < kStagePaletteFirst + kStagePaletteCount; ++i)
        cfg.insert(cfg.end(), {sb.palette[i].r, sb.palette[i].g, sb.palette[i].b});
    PutStringList(&cfg, scripts);
    PutStringList(&cfg, sounds);
    ctx.Add(out + kStageConfigFile, cfg);
}

} // namespace build
} // namespace tool
