// kestal-tool render: a whole act in one picture, made of the engine's own
// frames, and the collision and object marks drawn over it.

#include "Render.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "3ds/Console.hpp"
#include "3ds/Platform.hpp"
#include "collision/Collision.hpp"
#include "collision/CollisionTiles.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "formats/ActFile.hpp"
#include "formats/ChunksFile.hpp"
#include "formats/DataFolders.hpp"
#include "formats/DataPack.hpp"
#include "gfx/SpriteSheets.hpp"
#include "host/common/Png.hpp"
#include "host/common/Screen.hpp"
#include "host/dev/TileCollision.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "render/Drawing.hpp"
#include "render/TileRenderer.hpp"
#include "stage/StageFiles.hpp"
#include "stage/StageLoop.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageLayers.hpp"
#include "world/StageState.hpp"

namespace tool {
namespace {

// The picture and its RGB copy take 7 bytes a pixel; a layout can be
// 32640 pixels each way, far more than any act needs drawn at once.
const long long kMaxRenderPixels = 64LL << 20;

const char kUsage[] = "usage: kestal-tool render GAME STAGEFOLDER ACT OUT.png [--collision] [--objects]\n";

using host::kPlaneAAlpha;
using host::SolidityColour;

// The folder the process started in, restored when a render ends.
struct ScopedFolder {
    std::string old;
    bool entered = false;
    // Notes the current folder before leaving it. When either step fails, entered stays false and
    // the destructor changes nothing.
    bool Enter(const std::string &dir)
    {
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd)))
            return false;
        old = cwd;
        entered = chdir(dir.c_str()) == 0;
        return entered;
    }
    // Runs on every return of RenderAct after the folder is entered, so its early error returns
    // need no clean-up of their own.
    ~ScopedFolder()
    {
        if (entered && chdir(old.c_str()) != 0) {
        }
    }
};

std::string Absolute(const std::string &path)
{
    // A path that cannot be resolved is returned as given; RenderAct's folder check then decides
    // about it.
    char resolved[4096];
    return PlatformResolvePath(path.c_str(), resolved, (int)sizeof(resolved)) ? std::string(resolved) : path;
}

// The stage lists' entries named by folder and act, in the lists' order.
bool FindStage(const std::string &folder, const std::string &act, int *list, int *pos, std::string *error)
{
    // Both lists are gathered during the search and serve the error message alone.
    std::string folders, acts;
    for (int l : kStageListOfFileList) {
        // The count is limited to the array's own size as well, so a larger count does not read
        // past the list.
        for (int s = 0; s < stageListCount[l] && s < STAGELIST_ENTRIES; ++s) {
            const SceneInfo &e = stageList[l][s];
            if (folder == e.folder && act == e.id) {
                *list = l;
                *pos = s;
                return true;
            }
            const std::string name = e.folder;
            if (folder == name) {
                acts += (acts.empty() ? "" : ", ") + std::string(e.id);
            }
            else if ((", " + folders + ", ").find(", " + name + ", ") == std::string::npos) {
                // The separators around both sides make whole names match: without them "Zone1"
                // would be found inside "Zone10" and left out of the message.
                folders += (folders.empty() ? "" : ", ") + name;
            }
        }
    }
    // An act was noted only for a matching folder, so a non-empty list means that the folder
    // exists and just the act is wrong.
    if (!acts.empty())
        *error = "stage folder '" + folder + "' has no act '" + act + "' in the stage lists (it has: " + acts + ")";
    else
        *error = "no stage list names the stage folder '" + folder + "' (the game has: " +
                 (folders.empty() ? std::string("no stages") : folders) + ")";
    return false;
}

// The object type names the builder writes into an act file for whoever
// inspects it (the engine skips them); index = type number.
std::vector<std::string> ReadTypeNames(int stage)
{
    // An empty result is no error: DrawObjects then labels objects by their type numbers.
    std::vector<std::string> names;
    FileInfo info;
    if (!LoadActFile(kActFileExtension, stage, &info))
        return names;
    // The fields before the names have no index and must be read through in file order. The first
    // is a string, a length byte and its characters.
    byte len = 0;
    FileRead(&len, 1);
    char skip[kStringBufferSize];
    FileRead(skip, len);
    // The draw slots, the midpoint, then the width and height.
    byte head[kActDrawSlots + 3];
    FileRead(head, (int)sizeof(head));
    const int width = head[kActDrawSlots + 1], height = head[kActDrawSlots + 2];
    // Skips the layout, one record of kActChunkBytes for each chunk of width times height.
    for (int i = 0; i < width * height; ++i) FileRead(skip, kActChunkBytes);
    byte count = 0;
    FileRead(&count, 1);
    // readPastEnd ends the loop early in a file that stops before its names do.
    for (int i = 0; i < count && !readPastEnd; ++i) {
        FileRead(&len, 1);
        char name[kStringBufferSize];
        FileRead(name, len);
        // The file stores a length and no terminator, so one is added before the buffer is used as
        // a C string.
        name[len] = 0;
        names.push_back(name);
    }
    // After a short read the last names may be made of leftovers, so the whole list is dropped
    // rather than half trusted.
    if (readPastEnd)
        names.clear();
    CloseFile();
    return names;
}

// The shown top screen into the picture, the screen's top-left at (x0, y0).
void TakeFrame(host::Canvas *out, int x0, int y0, std::vector<uint8_t> *rgb)
{
    // The caller passes the same buffer for every frame of the sweep, which saves allocating it
    // anew each time.
    host::ReadPresentedScreenRGB(*rgb);
    for (int y = 0; y < SCREEN_YSIZE; ++y) {
        const int py = y0 + y;
        // Rows and columns outside the picture are dropped. This happens when the act is smaller
        // than the screen, as the frame at 0 then reaches past its edge.
        if (py < 0 || py >= out->height)
            continue;
        for (int x = 0; x < SCREEN_XSIZE; ++x) {
            const int px = x0 + x;
            if (px < 0 || px >= out->width)
                continue;
            // A row of the source is TOP_SCREEN_WIDTH pixels long, whatever SCREEN_XSIZE is, with
            // three bytes a pixel.
            const uint8_t *p = &(*rgb)[((size_t)y * TOP_SCREEN_WIDTH + x) * 3];
            // Packs red, green and blue below a full alpha byte, the order RenderCommand takes
            // apart again.
            out->pixels[(size_t)py * out->width + px] = 0xFF000000u | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
        }
    }
}

// Solid pixels of chunk entry e on one collision plane: solid[y * 16 + x].
bool SolidPixels(int e, int plane, bool solid[kTilePixels])
{
    bool any = false;
    // Works by columns: the floor probe gives the first solid row and the roof probe the last.
    // Offsets 4 and 15 make rows 4 to 15 solid; a column that lacks either surface stays empty.
    for (int u = 0; u < kTileSide; ++u) {
        const SurfaceRead top = ReadSurface(PROBE_FLOOR, e, u, plane);
        const SurfaceRead bottom = ReadSurface(PROBE_ROOF, e, u, plane);
        for (int y = 0; y < kTileSide; ++y) {
            const bool s = top.present && bottom.present && y >= top.offset && y <= bottom.offset;
            solid[y * kTileSide + u] = s;
            any |= s;
        }
    }
    return any;
}

// Needs the stage loaded and the picture already swept, because it blends its tints over the
// pixels there.
void DrawCollision(host::Canvas *out)
{
    const TileLayer &layer = stageLayouts[0];
    const int tilesW = layer.width * kChunkSide, tilesH = layer.height * kChunkSide;
    for (int ty = 0; ty < tilesH; ++ty) {
        for (int tx = 0; tx < tilesW; ++tx) {
            const int x0 = tx * kTileSide, y0 = ty * kTileSide;
            const int e = CollisionEntryAt(x0, y0);
            // A negative entry means there is nothing to collide with at this tile.
            if (e < 0)
                continue;
            bool solid[kCollisionPlanes][kTilePixels];
            int solidity[kCollisionPlanes];
            bool any[kCollisionPlanes];
            for (int p = 0; p < kCollisionPlanes; ++p) {
                solidity[p] = tiles128x128.collisionFlags[p][e];
                // SolidPixels runs only for a solidity that has a colour, so solid[p] may be
                // unfilled when any[p] is false. The code below reads it only where any[p] is
                // true.
                any[p] = SolidityColour(solidity[p]) != 0 && SolidPixels(e, p, solid[p]);
            }
            if (any[0]) {
                const uint32_t tint = kPlaneAAlpha | SolidityColour(solidity[0]);
                for (int i = 0; i < kTilePixels; ++i)
                    if (solid[0][i])
                        out->Blend(x0 + i % kTileSide, y0 + i / kTileSide, tint);
            }
            // Plane B shows only where it differs from plane A: its solid
            // pixels hatched in its own colour.
            const bool differs = any[0] != any[1] || (any[1] && (solidity[0] != solidity[1] ||
                                                                 memcmp(solid[0], solid[1], sizeof(solid[0])) != 0));
            // Where both planes agree in shape and solidity nothing more is drawn. Where plane B
            // alone is empty, differs is true but there are no pixels to hatch.
            if (differs && any[1]) {
                const uint32_t ink = 0xFF000000u | SolidityColour(solidity[1]);
                // The hatch keeps pixels whose x + y is a multiple of 4, such as (0, 0), (4, 0)
                // and (3, 1), which gives diagonal lines with plane A's tint visible between them.
                for (int i = 0; i < kTilePixels; ++i)
                    if (solid[1][i] && ((i % kTileSide + i / kTileSide) & 3) == 0)
                        out->Put(x0 + i % kTileSide, y0 + i / kTileSide, ink);
            }
            // The floor's surface angle, as a stroke through the tile's
            // middle; flat floors are left plain.
            if (any[0] && (solidity[0] == SOLID_ALL || solidity[0] == SOLID_TOP)) {
                // -1 stands for no angle yet; the loop takes the first column that has a floor
                // surface and stops.
                int angle = -1;
                for (int u = 0; u < kTileSide && angle < 0; ++u) {
                    const SurfaceRead r = ReadSurface(PROBE_FLOOR, e, u, 0);
                    if (r.present)
                        angle = r.angle;
                }
                // Leaves out both 0, a flat floor, and -1, no surface found.
                if (angle > 0) {
                    // The shift undoes the tables' scale: a value of 256 gives 7 pixels and 128
                    // gives 3. With at most 7 either way from the middle at 8, the stroke stays
                    // inside its 16-pixel tile.
                    const int dx = (cosVal256[angle] * 7) >> 8, dy = (sinVal256[angle] * 7) >> 8;
                    out->Line(x0 + 8 - dx, y0 + 8 - dy, x0 + 8 + dx, y0 + 8 + dy, 0xFFFFFFFFu);
                    // The dark dot is put on after the stroke, which would otherwise cover it.
                    out->Put(x0 + 8, y0 + 8, 0xFF000000u);
                }
            }
        }
    }
}

struct Box {
    int x, y, w, h;
    // Right and bottom edges are exclusive, so boxes that merely touch do not overlap: one at y 0
    // with height 9 leaves y 9 free.
    bool Overlaps(const Box &o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

void DrawObjects(host::Canvas *out, const std::vector<std::string> &names)
{
    // Labels of objects placed close together would cover one another; each
    // takes the first of a few rows above (then below) its mark that is free.
    std::vector<Box> taken;
    static const int rows[] = { -12, -21, -30, -39, 6, 15, 24 };
    for (int slot = 0; slot < ENTITY_COUNT; ++slot) {
        const Entity &e = objectEntityList[slot];
        if (e.type == OBJ_TYPE_BLANKOBJECT)
            continue;
        // A player's place is its player record's; its entity holds none.
        const bool player = e.type == OBJ_TYPE_PLAYER && slot < PLAYER_COUNT;
        // Positions are fixed-point with 16 fraction bits, so the shift gives whole pixels:
        // 0x280000 becomes 40.
        const int x = (player ? playerList[slot].XPos : e.XPos) >> 16;
        const int y = (player ? playerList[slot].YPos : e.YPos) >> 16;
        // The size test guards the lookup, as the list can be empty or shorter than the type
        // numbers in use.
        const std::string name = e.type < names.size() && !names[e.type].empty() ? names[e.type]
                                                                                   : "type " + std::to_string(e.type);
        const std::string text = name + " #" + std::to_string(slot);
        // Starts out on the first row and stays there when no row is free, so a crowded label
        // overlaps others instead of being lost.
        Box box = { x + 3, y + rows[0] - 1, host::TextWidth(text) + 1, host::kGlyphLineHeight };
        for (int r : rows) {
            Box b = { x + 3, y + r - 1, box.w, box.h };
            bool free = true;
            for (const Box &t : taken) free = free && !t.Overlaps(b);
            // The rows are tried in order, nearest above first, and the first free one ends the
            // search.
            if (free) {
                box = b;
                break;
            }
        }
        taken.push_back(box);
        out->Cross(x, y, 4, 0xFFFFE040u);
        // box.y + 1 is y plus the chosen row, so the test holds for any row but -12. A label moved
        // to -21, for example, gets a line back to its mark.
        if (box.y + 1 != y - 12)
            out->Line(x, y, box.x, box.y + box.h / 2, 0xC0FFE040u);
        out->Label(box.x + 1, box.y + 1, text, 0xFFFFFFFFu, 0xA0000000u);
    }
}

} // namespace

// Gives the screen offsets that cover size without going past its end. For size 1000 and screen
// 400 they are 0, 400 and 600, the last overlapping the one before.
std::vector<int> SweepPositions(int size, int screen)
{
    std::vector<int> at;
    // The test on screen also keeps the loop below from running with a step of zero or less.
    if (size <= screen || screen <= 0) {
        at.push_back(0);
        return at;
    }
    // The strict comparison leaves the final position to the line below, so an exact fit has no
    // duplicate: 800 by 400 gives 0 and 400.
    for (int p = 0; p + screen < size; p += screen) at.push_back(p);
    at.push_back(size - screen);
    return at;
}

// Works on the engine's global state, so the order matters: data source, configuration, stage
// choice, screen, stage, then the sweep and the marks. *out is touched only once the act's size is
// accepted.
bool RenderAct(const std::string &game, const std::string &folder, const std::string &act,
               const RenderOptions &options, host::Canvas *out, std::string *error)
{
    // Made absolute before the folder changes, as a relative path would mean something else
    // afterwards.
    const std::string root = Absolute(game);
    if (PlatformPathKind(root.c_str(), nullptr) != PLATFORM_ENTRY_FOLDER) {
        *error = game + ": not a game folder";
        return false;
    }
    const std::string pack = root + "/" + kDataPackName;
    const int packKind = PlatformPathKind(pack.c_str(), nullptr);
    const bool loose = PlatformPathKind((root + "/" + kDataRootName).c_str(), nullptr) == PLATFORM_ENTRY_FOLDER;
    if (packKind != PLATFORM_ENTRY_FILE && !loose) {
        *error = game + ": holds neither a data pack (Data.bin) nor a Data folder";
        return false;
    }

    ScopedFolder inGame;
    if (!inGame.Enter(root)) {
        *error = game + ": cannot enter the folder";
        return false;
    }
    modCount = 0;
    UseLooseFiles();
    // When a game has both a pack and a Data folder, the pack is opened; a pack that fails its
    // checks ends the render even though loose files exist.
    if (packKind == PLATFORM_ENTRY_FILE) {
        char problem[160] = "";
        if (!CheckBinFile(pack.c_str()) || !CheckPackTables(pack.c_str(), problem, (int)sizeof(problem))) {
            *error = pack + ": the data pack cannot be read" + (problem[0] ? std::string(": ") + problem : "");
            usingBinFile = usingDataFileStore = false;
            return false;
        }
    }
    CalculateTrigAngles();
    if (!Engine.LoadGameConfig(kGameConfigPath)) {
        *error = game + ": " + kGameConfigPath + " cannot be read";
        return false;
    }
    int list = 0, pos = 0;
    // Comes after the configuration is loaded, since the search goes through the game's stage
    // lists.
    if (!FindStage(folder, act, &list, &pos, error))
        return false;
    activeStageList = list;
    stageListPosition = pos;
    const std::string actFile = kDataStages + folder + "/" + kActFilePrefix + act + kActFileExtension;
    {
        // Opens the act once just to see that it can be read, which allows a message naming the
        // file. LoadCurrentStage below is called without any check of a result.
        FileInfo info;
        if (!LoadActFile(kActFileExtension, pos, &info)) {
            *error = actFile + " cannot be read";
            return false;
        }
        CloseFile();
    }

    // A default desktop game's frame: the whole top screen, 16-bit colour.
    SetScreenSize(TOP_SCREEN_WIDTH, SCREEN_YSIZE);
    ReleaseRenderDevice();
    InitRenderDevice();
    Engine.colourMode = 1;
    Engine.gameMode = ENGINE_MAINGAME;
    host::ScreenReset();
    ClearGraphicsData();
    for (int p = 0; p < PLAYER_COUNT; ++p) playerScriptList[p].scriptPath[0] = 0;
    LoadPalette(kMasterPalettePath, 0, PALETTE_SIZE);
    LoadPlayerFromList(0, 0);
    ResetCurrentStageFolder();
    LoadCurrentStage();

    const int width = stageLayouts[0].width * kChunkPixels, height = stageLayouts[0].height * kChunkPixels;
    if (width <= 0 || height <= 0) {
        *error = actFile + ": the act's layout is empty";
        return false;
    }
    // Checked before Reset takes memory for the picture. The limit is 67108864 pixels: 32640 x
    // 2048 fits, 32640 x 2176 does not.
    if ((long long)width * height > kMaxRenderPixels) {
        *error = actFile + ": the act is " + std::to_string(width) + " x " +
                 std::to_string(height) + " pixels; a picture holds at most " + std::to_string(kMaxRenderPixels) +
                 " pixels";
        return false;
    }
    out->Reset(width, height, 0xFF000000u);

    // The foreground alone, without objects: every slot that shows another
    // layer is emptied for the sweep, and the draw lists stay empty.
    byte slots[4];
    // The slots are saved because the sweep changes them; they are put back after it, before the
    // marks are drawn.
    memcpy(slots, activeTileLayers, sizeof(slots));
    for (byte &s : activeTileLayers)
        if (s != 0)
            s = LAYER_COUNT;
    for (int l = 0; l < DRAWLAYER_COUNT; ++l) drawListEntries[l].listSize = 0;
    fadeMode = 0;
    std::vector<uint8_t> rgb;
    for (int cy : SweepPositions(height, SCREEN_YSIZE)) {
        // Frames at the right and bottom edges can overlap their neighbours; the shared pixels are
        // simply written again.
        for (int cx : SweepPositions(width, SCREEN_XSIZE)) {
            xScrollOffset = cx;
            yScrollOffset = cy;
            lastXSize = lastYSize = -1;
            // Cleared for each frame, so places without a foreground tile do not keep pixels of
            // the frame before.
            memset(Engine.pixelBuffer, 0, (size_t)SCREEN_XSIZE * SCREEN_YSIZE);
            // The order is fixed: the stage is drawn, FlipScreen presents it, and TakeFrame reads
            // what was presented.
            DrawStageGFX();
            FlipScreen();
            TakeFrame(out, cx, cy, &rgb);
        }
    }
    memcpy(activeTileLayers, slots, sizeof(slots));

    // The marks come after the whole sweep, because TakeFrame overwrites the pixels it covers.
    // Objects go last so that their labels lie on top of the collision tints.
    if (options.collision)
        DrawCollision(out);
    if (options.objects)
        DrawObjects(out, ReadTypeNames(pos));
    return true;
}

int RenderCommand(const std::vector<std::string> &args)
{
    std::vector<std::string> positional;
    RenderOptions options;
    // Options may stand anywhere among the arguments. Arguments are handled in order, so an
    // unknown option ahead of --help is reported first.
    for (const std::string &a : args) {
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--collision")
            options.collision = true;
        else if (a == "--objects")
            options.objects = true;
        else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            fprintf(stderr, "kestal-tool render: unknown option '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
        else
            positional.push_back(a);
    }
    // An argument with a single dash, apart from -h, counts as positional and so adds to this
    // number.
    if (positional.size() != 4) {
        fputs(kUsage, stderr);
        return 2;
    }
    std::string outPath = positional[3];
    // Resolved while the process is still in the caller's folder, so writing the picture does not
    // depend on the render having changed back.
    if (!outPath.empty() && outPath[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)))
            outPath = std::string(cwd) + "/" + outPath;
    }
    host::Canvas picture;
    std::string error;
    if (!RenderAct(positional[0], positional[1], positional[2], options, &picture, &error)) {
        fprintf(stderr, "kestal-tool render: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> rgb((size_t)picture.width * picture.height * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        // Alpha is dropped, as the file gets three bytes a pixel: 0xFF204060 becomes 20, 40, 60 in
        // hexadecimal.
        rgb[i * 3] = (uint8_t)(picture.pixels[i] >> 16);
        rgb[i * 3 + 1] = (uint8_t)(picture.pixels[i] >> 8);
        rgb[i * 3 + 2] = (uint8_t)picture.pixels[i];
    }
    if (!host::WritePNG(outPath, picture.width, picture.height, rgb)) {
        // Names the path as the user typed it, not the absolute one made above.
        fprintf(stderr, "kestal-tool render: %s: cannot write\n", positional[3].c_str());
        return 1;
    }
    // The size goes to standard output and messages to standard error, so a script can read the
    // width and height alone.
    printf("%d %d\n", picture.width, picture.height);
    return 0;
}

} // namespace tool
