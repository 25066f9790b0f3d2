// kestal --dev's level editor: the act's map drawn from its sources, the
// tile picker and object palette, what the mouse and keys do, and the
// status line; edits go through the editor's core (MapEditor).

#include "host/dev/LevelEditor.hpp"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>

#include <SDL2/SDL_scancode.h>
#include <png.h>

#include "3ds/Console.hpp"
#include "host/desktop/Window.hpp"
#include "host/dev/MapEditor.hpp"
#include "host/dev/TileCollision.hpp"

namespace host {
namespace {

// The screen: a status line on top, the map's view below it on the left,
// the tile picker and the object palette on the right.
const int kStatusH = 10;
// The status line takes the top kStatusH rows over the full width, and the view and the panel
// share what is below it. The mouse code and the drawing code both work from these constants, so a
// change here moves the two together.
const int kViewX = 0, kViewY = kStatusH, kViewW = 320, kViewH = TOP_SCREEN_HEIGHT - kStatusH;
const int kPanelX = kViewW, kPanelW = TOP_SCREEN_WIDTH - kViewW;
// Whole 16-pixel tiles per row; pixels left over when kPanelW is not a multiple of 16 stay unused
// on the right.
const int kPickerY = 20, kPickerCols = kPanelW / 16, kPickerRows = 8;
const int kTypesY = kPickerY + kPickerRows * 16 + 12, kTypeRowH = kGlyphLineHeight;
const int kTypeRows = (TOP_SCREEN_HEIGHT - kTypesY) / kTypeRowH;
const int kMaxZoom = 4;
// How near (in screen pixels) a click must be to an object to take it.
const int kPickRadius = 5;
// Frames a message stays on the status line.
const int kMessageFrames = 240;
// Colours are 0xAARRGGBB words, the same layout ReadPng asks libpng for.
const uint32_t kInk = 0xFFFFFFFFu, kDim = 0xFFA0A0B0u, kBack = 0xFF000000u, kPanel = 0xFF202028u;
const uint32_t kMark = 0xFFFFE040u, kWarn = 0xFFFF8080u;

enum class Tool { Tiles, Objects };

// A decoded picture: width * height pixels, row by row from the top, with no padding between rows.
// An alpha of 0 marks a transparent pixel.
struct TileArt {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// The editor's whole state, held in the one instance E that the functions below share. EditorOpen
// replaces it as a whole, so a new field needs a default here that suits a freshly opened act.
struct Editor {
    bool open = false;
    tiled::MapEditor ed;
    TileArt art;
    // Per tile and plane: its solidity and its 16x16 solid pixels.
    std::vector<uint8_t> solidity[2];
    // Indexed by y * 16 + x within the tile, unflipped; DrawView mirrors the pixels for flipped
    // cells.
    std::vector<std::array<bool, 256>> solid[2];
    int layer = 0;
    int tile = 0; // -1: the eraser
    Tool tool = Tool::Tiles;
    int type = 0; // the palette's type
    // The id of an object, not its index in the list; -1 for none.
    long long selected = -1;
    std::string entry; // digits typed for the selected object's property
    int zoom = 1;
    // The act pixel at the view's top left corner. It can be negative, since ClampView lets the
    // view hang over the act's edges.
    int viewX = 0, viewY = 0;
    // The picker scrolls by rows of tiles, the palette by single entries.
    int pickerTop = 0, typesTop = 0;
    bool collision = false, names = true;
    // While painting or dragging is set, a step begun with BeginStep is open, and whoever clears
    // the flag must call EndStep.
    bool painting = false, dragging = false, panning = false;
    // lastCx below 0 means that the stroke has no earlier cell to join. The grab offsets are the
    // object's position minus the pointer's, in act pixels.
    int lastCx = -1, lastCy = -1, panX = 0, panY = 0, grabDx = 0, grabDy = 0;
    int mouseX = -1, mouseY = -1;
    // quitChosen and saved are read from outside through EditorQuitChosen and EditorTakeSaved.
    bool asking = false, quitChosen = false, saved = false;
    std::string message;
    uint32_t messageInk = kInk;
    int messageFrames = 0;
    std::string note;
} E;

// Replaces the message on show and restarts its time; DrawFoot counts the frames down.
void Say(const std::string &text, uint32_t ink = kInk)
{
    E.message = text;
    E.messageInk = ink;
    E.messageFrames = kMessageFrames;
}

bool ReadPng(const std::string &src, const std::string &rel, TileArt *art, std::string *error)
{
    std::string bytes, why;
    if (!tiled::ReadSourceFile(src, rel, &bytes, &why)) {
        *error = rel + " " + why;
        return false;
    }
    png_image image;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        *error = rel + " is not a PNG picture";
        return false;
    }
    image.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    // Checked after the header is read and before the pixels are allocated, so an oversized
    // picture costs no memory. Leaving between the begin and finish calls means that
    // png_image_free has to be called here.
    if (image.width > 4096 || image.height > 65536) {
        png_image_free(&image);
        *error = rel + " is too large for a tileset";
        return false;
    }
    art->width = (int)image.width;
    art->height = (int)image.height;
    art->argb.assign((size_t)art->width * art->height, 0);
    // A row stride of 0 means tightly packed rows, which is how argb is indexed. libpng releases
    // the image itself in this call, whether it succeeds or not.
    if (!png_image_finish_read(&image, nullptr, art->argb.data(), 0, nullptr)) {
        *error = rel + " cannot be decoded";
        return false;
    }
    return true;
}

// Each tile's collision from the sources, by the rules the builder keeps:
// an opaque pixel of the collision picture is solid, the tile's properties
// may force a solidity.
void ReadCollision(const std::string &src)
{
    const tiled::MapEditor &ed = E.ed;
    const int count = ed.tileset.count;
    // Every tile starts without collision, so a stage with no collision picture, or one that
    // cannot be read, still gets arrays of the full size.
    for (int p = 0; p < 2; ++p) {
        E.solidity[p].assign((size_t)count, SOLID_NONE);
        E.solid[p].assign((size_t)count, std::array<bool, 256>{});
    }
    const std::string dir = "stages/" + ed.stage + "/";
    std::string names[2];
    if (ed.stageJson.contains("collision") && ed.stageJson["collision"].is_string())
        names[0] = ed.stageJson["collision"].get<std::string>();
    // Without a picture of its own the second plane takes the first one's, and the two planes then
    // differ only where tile properties say so.
    names[1] = ed.stageJson.contains("collisionB") && ed.stageJson["collisionB"].is_string()
                   ? ed.stageJson["collisionB"].get<std::string>()
                   : names[0];
    for (int p = 0; p < 2; ++p) {
        TileArt pic;
        std::string error;
        if (names[p].empty() || !ReadPng(src, dir + names[p], &pic, &error))
            continue;
        for (int t = 0; t < count; ++t) {
            // The collision picture is laid out like the tileset: with 8 columns, tile 19 is in
            // column 3 of row 2, so its pixels start at (48, 32).
            const int tx = (t % ed.tileset.columns) * 16, ty = (t / ed.tileset.columns) * 16;
            bool any = false;
            for (int i = 0; i < 256; ++i) {
                const int x = tx + i % 16, y = ty + i / 16;
                // Any alpha above 0 counts as solid, and pixels beyond the picture's edge count as
                // empty, so a picture smaller than the tileset is accepted.
                const bool s = x < pic.width && y < pic.height && (pic.argb[(size_t)y * pic.width + x] >> 24) != 0;
                E.solid[p][(size_t)t][(size_t)i] = s;
                any = any || s;
            }
            E.solidity[p][(size_t)t] = any ? SOLID_ALL : SOLID_NONE;
        }
    }
    const tiled::Json &ts = ed.tilesetJson;
    if (!ts.contains("tiles") || !ts["tiles"].is_array())
        return;
    for (const tiled::Json &t : ts["tiles"]) {
        if (!t.is_object() || !t.contains("id") || !t["id"].is_number_integer() || !t.contains("properties") ||
            !t["properties"].is_array())
            continue;
        // These ids count from 0 within the tileset, without firstGid, and so index the arrays
        // directly.
        const long long id = t["id"].get<long long>();
        if (id < 0 || id >= count)
            continue;
        // The table is the outer loop, so when two properties set the same plane, the later one in
        // kSolidityProperties wins, whatever their order in the JSON. Only the solidity changes;
        // the solid pixels stay as the picture gave them.
        for (const SolidityProperty &sp : kSolidityProperties)
            for (const tiled::Json &prop : t["properties"]) {
                uint8_t s = 0;
                if (!prop.is_object() || prop.value("name", std::string()) != sp.name || !prop.contains("value") ||
                    !prop["value"].is_string() || !ParseSolidity(prop["value"].get<std::string>(), &s))
                    continue;
                if (sp.planeA)
                    E.solidity[0][(size_t)id] = s;
                if (sp.planeB)
                    E.solidity[1][(size_t)id] = s;
            }
    }
}

// The act's size in pixels; the document counts in 16-pixel cells.
int ActW() { return E.ed.doc.width * 16; }
int ActH() { return E.ed.doc.height * 16; }

bool InView(int x, int y) { return x >= kViewX && y >= kViewY && x < kViewX + kViewW && y < kViewY + kViewH; }
// At zoom 2 with viewX 100, screen columns 50 and 51 both give act column 125, since the division
// drops the remainder.
int ToActX(int sx) { return E.viewX + (sx - kViewX) / E.zoom; }
int ToActY(int sy) { return E.viewY + (sy - kViewY) / E.zoom; }
// Gives the left edge of the block an act pixel covers. The zoom is applied before the fraction is
// cut, so with viewX 10 at zoom 4, an object at 10.5 is drawn 2 pixels in.
int ToScreenX(double ax) { return kViewX + (int)((ax - E.viewX) * E.zoom); }
int ToScreenY(double ay) { return kViewY + (int)((ay - E.viewY) * E.zoom); }

// Keeps the view's centre within the act. At zoom 1 the view is 320 wide, so viewX may run from
// -160 to ActW() - 160, and the range is valid even for an act narrower than the view.
void ClampView()
{
    const int w = kViewW / E.zoom, h = kViewH / E.zoom;
    E.viewX = std::max(-w / 2, std::min(E.viewX, ActW() - w / 2));
    E.viewY = std::max(-h / 2, std::min(E.viewY, ActH() - h / 2));
}

// Keeps the act pixel under the given point in place. With viewX 100 and the point at column 80,
// going from zoom 1 to 2 finds act column 180 and sets viewX to 180 - 40 = 140. Near the act's
// edges ClampView may still shift it.
void ZoomAt(int sx, int sy, int zoom)
{
    zoom = std::max(1, std::min(kMaxZoom, zoom));
    if (zoom == E.zoom)
        return;
    // Must be taken before E.zoom changes, as the conversion uses the old zoom.
    const int ax = ToActX(sx), ay = ToActY(sy);
    E.zoom = zoom;
    E.viewX = ax - (sx - kViewX) / zoom;
    E.viewY = ay - (sy - kViewY) / zoom;
    ClampView();
}

// The object nearest the screen point, within reach.
long long ObjectAt(int sx, int sy)
{
    long long best = -1;
    // One more than the radius squared, so with a radius of 5 a squared distance of 25 still
    // counts and 26 does not. At equal distance the object earlier in the list wins.
    int bestD = kPickRadius * kPickRadius + 1;
    for (const tiled::MapObject &o : E.ed.doc.objects) {
        // Deleted objects stay in the list with a flag, so each walk over the list has to skip
        // them.
        if (o.deleted)
            continue;
        const int dx = ToScreenX(o.x) - sx, dy = ToScreenY(o.y) - sy, d = dx * dx + dy * dy;
        if (d < bestD) {
            bestD = d;
            best = o.id;
        }
    }
    return best;
}

void Paint(int cx, int cy)
{
    std::string error;
    // Cells outside the act are dropped without a message, so a stroke may run over the edge and
    // come back.
    if (cx < 0 || cy < 0 || cx >= E.ed.doc.width || cy >= E.ed.doc.height)
        return;
    if (!tiled::Paint(E.ed, E.layer, cx * 16, cy * 16, E.tile, &error))
        Say(error, kWarn);
}

// Every cell on the way from the last one painted, so a fast drag leaves no gaps.
void PaintTo(int cx, int cy)
{
    // The first cell of a stroke, or the next one after the stroke ran off the act's left side, is
    // painted by itself.
    if (E.lastCx < 0) {
        Paint(cx, cy);
    } else {
        // The longer axis sets the number of steps. From (2, 3) to (5, 4) there are 3, painting
        // (3, 3), (4, 3) and (5, 4). The cell already painted is left out, so moving within one
        // cell paints nothing.
        const int steps = std::max(std::abs(cx - E.lastCx), std::abs(cy - E.lastCy));
        for (int i = 1; i <= steps; ++i)
            Paint(E.lastCx + (cx - E.lastCx) * i / steps, E.lastCy + (cy - E.lastCy) * i / steps);
    }
    E.lastCx = cx;
    E.lastCy = cy;
}

void Save()
{
    std::string error;
    if (EditorSave(&error))
        Say("saved " + E.ed.mapRel + "; building...");
    else
        Say(error + (tiled::ChangedOnDisk(E.ed) ? "  Ctrl+R: reload it" : ""), kWarn);
}

void SetPropertyFromEntry()
{
    std::string error;
    if (E.selected < 0 || E.entry.empty())
        return;
    // The entry holds digits only and is not empty here, so stoll has a number to read, and nine
    // digits at most cannot overflow it. Which values are allowed is left to SetProperty.
    const long long v = std::stoll(E.entry.substr(0, 9));
    E.entry.clear();
    if (!tiled::SetProperty(E.ed, E.selected, v, &error))
        Say(error, kWarn);
}

// The digit of a key on the main row or the keypad, or -1. Scancodes run from 1 to 9 with 0 after
// them, which is why 0 has its own test.
int DigitOf(int key)
{
    if (key >= SDL_SCANCODE_1 && key <= SDL_SCANCODE_9)
        return 1 + key - SDL_SCANCODE_1;
    if (key == SDL_SCANCODE_0 || key == SDL_SCANCODE_KP_0)
        return 0;
    if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_9)
        return 1 + key - SDL_SCANCODE_KP_1;
    return -1;
}

// Takes every key while the editor is open, including those without a meaning. The order matters:
// first the open question, then Ctrl combinations, then digits for the selected object, then the
// single keys.
bool Key(const WindowInput &in)
{
    const int k = in.key;
    std::string error;
    if (E.asking) {
        if (k == SDL_SCANCODE_S) {
            // If the save fails, the question closes without quitChosen being set, so editing goes
            // on with the error on show.
            if (EditorSave(&error))
                E.quitChosen = true;
            else
                Say(error, kWarn);
            E.asking = false;
        } else if (k == SDL_SCANCODE_Q) {
            E.quitChosen = true;
            E.asking = false;
        } else if (k == SDL_SCANCODE_ESCAPE) {
            E.asking = false;
        }
        return true;
    }
    if (in.ctrl) {
        if (k == SDL_SCANCODE_Z && !in.shift) {
            if (!tiled::Undo(E.ed))
                Say("nothing to undo");
        } else if (k == SDL_SCANCODE_Y || (k == SDL_SCANCODE_Z && in.shift)) {
            if (!tiled::Redo(E.ed))
                Say("nothing to redo");
        } else if (k == SDL_SCANCODE_S) {
            Save();
        } else if (k == SDL_SCANCODE_R) {
            if (tiled::Reload(E.ed, &error))
                Say("read " + E.ed.mapRel + " again");
            else
                Say(error, kWarn);
            // The file read again may have fewer layers, and the index must stay valid; with no
            // layers it becomes 0.
            E.layer = std::min(E.layer, std::max(0, (int)E.ed.doc.layers.size() - 1));
            // The selected id may no longer exist, or may belong to another object, after the file
            // is read again.
            E.selected = -1;
        }
        return true;
    }
    // Act pixels to scroll: one cell, or a whole view with Shift.
    const int step = in.shift ? kViewW / E.zoom : 16;
    const int digit = DigitOf(k);
    // Digits are collected only while an object is selected, four at most, so 9999 is the largest
    // value that can be typed. They take effect on Enter.
    if (digit >= 0 && E.selected >= 0) {
        if (E.entry.size() < 4)
            E.entry += (char)('0' + digit);
        return true;
    }
    switch (k) {
        case SDL_SCANCODE_LEFT: E.viewX -= step; break;
        case SDL_SCANCODE_RIGHT: E.viewX += step; break;
        case SDL_SCANCODE_UP: E.viewY -= in.shift ? kViewH / E.zoom : 16; break;
        case SDL_SCANCODE_DOWN: E.viewY += in.shift ? kViewH / E.zoom : 16; break;
        case SDL_SCANCODE_EQUALS:
        case SDL_SCANCODE_KP_PLUS: ZoomAt(kViewX + kViewW / 2, kViewY + kViewH / 2, E.zoom + 1); break;
        case SDL_SCANCODE_MINUS:
        case SDL_SCANCODE_KP_MINUS: ZoomAt(kViewX + kViewW / 2, kViewY + kViewH / 2, E.zoom - 1); break;
        case SDL_SCANCODE_L:
            if (!E.ed.doc.layers.empty()) {
                const int n = (int)E.ed.doc.layers.size();
                // Going back adds n - 1 rather than subtracting 1, which keeps the remainder from
                // turning negative: with 4 layers, layer 0 goes to 3 % 4 = 3.
                E.layer = (E.layer + (in.shift ? n - 1 : 1)) % n;
            }
            break;
        case SDL_SCANCODE_E:
            E.tile = -1;
            E.tool = Tool::Tiles;
            break;
        case SDL_SCANCODE_T: E.tool = Tool::Tiles; break;
        case SDL_SCANCODE_O: E.tool = Tool::Objects; break;
        case SDL_SCANCODE_C: E.collision = !E.collision; break;
        case SDL_SCANCODE_N: E.names = !E.names; break;
        case SDL_SCANCODE_DELETE:
        case SDL_SCANCODE_BACKSPACE:
            // Backspace first takes back typed digits and deletes the object only when there are
            // none left; Delete goes straight to the object.
            if (!E.entry.empty() && k == SDL_SCANCODE_BACKSPACE) {
                E.entry.pop_back();
            } else if (E.selected >= 0) {
                if (tiled::Delete(E.ed, E.selected, &error))
                    E.selected = -1;
                else
                    Say(error, kWarn);
            }
            break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: SetPropertyFromEntry(); break;
        case SDL_SCANCODE_PAGEUP:
        case SDL_SCANCODE_PAGEDOWN:
            if (const tiled::MapObject *o = tiled::FindObject(E.ed, E.selected)) {
                // An object without a property counts from 0.
                const long long p = (o->hasProperty ? o->property : 0) + (k == SDL_SCANCODE_PAGEUP ? 1 : -1);
                if (!tiled::SetProperty(E.ed, E.selected, p, &error))
                    Say(error, kWarn);
            }
            break;
        case SDL_SCANCODE_ESCAPE:
            E.entry.clear();
            E.selected = -1;
            break;
        default: break;
    }
    // The arrow keys move the view without checking limits; this puts it back in range.
    ClampView();
    return true;
}

// Tests the picker, the palette and then the view; a click elsewhere, such as on the status line,
// does nothing.
void MouseDown(const WindowInput &in)
{
    std::string error;
    const int x = in.x, y = in.y;
    if (x >= kPanelX && y >= kPickerY && y < kPickerY + kPickerRows * 16) {
        // Entry 0 is the eraser, so the tile is one less than the entry. With 5 columns, the
        // picker scrolled by 2 rows, and a click in row 1, column 3, this gives 2 * 5 + 5 + 3 =
        // 18, which is tile 17.
        const int index = E.pickerTop * kPickerCols + (y - kPickerY) / 16 * kPickerCols + (x - kPanelX) / 16;
        if (index <= E.ed.tileset.count) {
            E.tile = index - 1;
            E.tool = Tool::Tiles;
        }
        return;
    }
    if (x >= kPanelX && y >= kTypesY) {
        const int index = E.typesTop + (y - kTypesY) / kTypeRowH;
        if (index < (int)E.ed.types.size()) {
            E.type = index;
            E.tool = Tool::Objects;
        }
        return;
    }
    if (!InView(x, y))
        return;
    const int ax = ToActX(x), ay = ToActY(y);
    if (in.button == 2) {
        E.panning = true;
        E.panX = x;
        E.panY = y;
        return;
    }
    if (E.tool == Tool::Tiles) {
        if (in.button == 1) {
            // Opens one step for the whole stroke; MouseUp ends it, or EditorSave or EditorClose
            // if they come first.
            tiled::BeginStep(E.ed);
            E.painting = true;
            // Without this the new stroke would be joined to the end of the previous one.
            E.lastCx = E.lastCy = -1;
            PaintTo(ax >> 4, ay >> 4);
        } else if (in.button == 3) {
            E.tile = tiled::TileAt(E.ed, E.layer, ax >> 4, ay >> 4);
        }
        return;
    }
    const long long hit = ObjectAt(x, y);
    // This button selects without moving and makes the object's type the one to place next. A type
    // missing from the palette leaves the choice as it was, and a click on nothing clears the
    // selection.
    if (in.button == 3) {
        const tiled::MapObject *o = tiled::FindObject(E.ed, hit);
        const auto it = o ? std::find(E.ed.types.begin(), E.ed.types.end(), o->type) : E.ed.types.end();
        if (it != E.ed.types.end())
            E.type = (int)(it - E.ed.types.begin());
        E.selected = hit;
        return;
    }
    if (in.button != 1)
        return;
    // Digits typed for the object selected before must not end up on another one.
    E.entry.clear();
    if (hit >= 0) {
        const tiled::MapObject *o = tiled::FindObject(E.ed, hit);
        E.selected = hit;
        E.dragging = true;
        // Keeps the object from jumping to the pointer: if it is at 100 and grabbed at 103, the
        // offset is -3, and moving the pointer to 110 puts it at 107.
        E.grabDx = (int)o->x - ax;
        E.grabDy = (int)o->y - ay;
        tiled::BeginStep(E.ed);
        return;
    }
    long long id = -1;
    // With nothing under the pointer, the click places an object of the palette's type with
    // property 0 and selects it.
    if (tiled::Place(E.ed, E.ed.types[(size_t)E.type], ax, ay, 0, &id, &error))
        E.selected = id;
    else
        Say(error, kWarn);
}

// Does not ask where the pointer is, so letting go over the panel still ends the step.
void MouseUp(const WindowInput &in)
{
    if (in.button == 1 && E.painting) {
        E.painting = false;
        tiled::EndStep(E.ed);
    }
    if (in.button == 1 && E.dragging) {
        E.dragging = false;
        tiled::EndStep(E.ed);
    }
    if (in.button == 2)
        E.panning = false;
}

void MouseMove(const WindowInput &in)
{
    E.mouseX = in.x;
    E.mouseY = in.y;
    // Panning goes on when the pointer leaves the view; painting and dragging wait until it is
    // back, and PaintTo then joins the cells in between.
    if (E.panning) {
        E.viewX -= (in.x - E.panX) / E.zoom;
        E.viewY -= (in.y - E.panY) / E.zoom;
        E.panX = in.x;
        E.panY = in.y;
        ClampView();
        return;
    }
    if (!InView(in.x, in.y))
        return;
    const int ax = ToActX(in.x), ay = ToActY(in.y);
    if (E.painting)
        PaintTo(ax >> 4, ay >> 4);
    if (E.dragging) {
        std::string error;
        // Holds the object on the act's pixels: 10 cells wide allows 0 to 159.
        const int nx = std::max(0, std::min(ActW() - 1, ax + E.grabDx));
        const int ny = std::max(0, std::min(ActH() - 1, ay + E.grabDy));
        tiled::Move(E.ed, E.selected, nx, ny, &error);
    }
}

// ---- drawing ----

uint32_t TilePixel(int tile, int x, int y)
{
    // Expects a tile from 0 to count - 1. Tiles lying beyond the picture's edge come out
    // transparent.
    const int tx = (tile % E.ed.tileset.columns) * 16 + x, ty = (tile / E.ed.tileset.columns) * 16 + y;
    if (tx >= E.art.width || ty >= E.art.height)
        return 0;
    return E.art.argb[(size_t)ty * E.art.width + tx];
}

// Flips by reading the source pixel from the mirrored place. Every pixel that is not fully
// transparent is drawn opaque, so partial alpha does not blend.
void DrawTile(Canvas *c, int tile, int sx, int sy, int scale, bool flipH, bool flipV)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t p = TilePixel(tile, flipH ? 15 - x : x, flipV ? 15 - y : y);
            if ((p >> 24) == 0)
                continue;
            if (scale == 1)
                c->Put(sx + x, sy + y, p | 0xFF000000u);
            else
                c->FillRect(sx + x * scale, sy + y * scale, scale, scale, p | 0xFF000000u);
        }
}

// The tile of a cell (0-based in the tileset), or -1; with its flips.
int CellTile(int layer, int cx, int cy, bool *flipH, bool *flipV)
{
    const tiled::MapDocument &d = E.ed.doc;
    const uint32_t gid = d.layers[(size_t)layer].ids[(size_t)cy * d.width + cx];
    *flipH = (gid & tiled::kFlipH) != 0;
    *flipV = (gid & tiled::kFlipV) != 0;
    // Signed, because an id below firstGid must come out negative and be refused rather than wrap
    // round. With firstGid 1, id 5 is tile 4; id 0 is an empty cell.
    const long long t = (long long)(gid & tiled::kTileIdMask) - E.ed.tileset.firstGid;
    return gid == 0 || t < 0 || t >= E.ed.tileset.count ? -1 : (int)t;
}

void DrawView(Canvas *c)
{
    const tiled::MapDocument &d = E.ed.doc;
    const int s = E.zoom * 16;
    c->FillRect(kViewX, kViewY, kViewW, kViewH, 0xFF101014u);
    // The shift rounds down for negative positions as well, and the first cell is then held at 0.
    // The last cell is exclusive: at zoom 1 with viewX 20, cells 1 to 21 are drawn, and cell 21
    // starts at 336, within the 339 the view reaches.
    const int cx0 = std::max(0, E.viewX >> 4), cy0 = std::max(0, E.viewY >> 4);
    const int cx1 = std::min(d.width, (E.viewX + kViewW / E.zoom) / 16 + 1);
    const int cy1 = std::min(d.height, (E.viewY + kViewH / E.zoom) / 16 + 1);
    for (int cy = cy0; cy < cy1; ++cy)
        for (int cx = cx0; cx < cx1; ++cx) {
            const int sx = ToScreenX(cx * 16), sy = ToScreenY(cy * 16);
            const bool odd = ((cx ^ cy) & 1) != 0;
            c->FillRect(sx, sy, s, s, odd ? 0xFF2C2C36u : 0xFF34343Eu);
            // Layers are drawn in the document's order, so later ones cover earlier ones.
            for (size_t l = 0; l < d.layers.size(); ++l) {
                bool fh = false, fv = false;
                const int t = CellTile((int)l, cx, cy, &fh, &fv);
                if (t >= 0)
                    DrawTile(c, t, sx, sy, E.zoom, fh, fv);
            }
            if (!E.collision)
                continue;
            // The foreground's tile (a cell holds one, low or high) in the
            // collision view's tints, as kestal-tool render --collision.
            for (size_t l = 0; l < d.layers.size(); ++l) {
                const std::string &plane = d.layers[l].plane;
                bool fh = false, fv = false;
                const int t = plane == "low" || plane == "high" ? CellTile((int)l, cx, cy, &fh, &fv) : -1;
                if (t < 0)
                    continue;
                // The first plane tints each solid pixel translucently. The second is drawn over
                // it only where the tile differs between the planes, so most of the first tint
                // still shows.
                for (int p = 0; p < 2; ++p) {
                    const uint32_t colour = SolidityColour(E.solidity[p][(size_t)t]);
                    const bool differs = E.solidity[0][(size_t)t] != E.solidity[1][(size_t)t] ||
                                         E.solid[0][(size_t)t] != E.solid[1][(size_t)t];
                    if (!colour || (p == 1 && !differs))
                        continue;
                    for (int i = 0; i < 256; ++i) {
                        // Moves the pixel to where the flipped cell shows it: pixel 18 is column 2
                        // of row 1, and lands in column 13 when flipped horizontally.
                        const int x = fh ? 15 - i % 16 : i % 16, y = fv ? 15 - i / 16 : i / 16;
                        if (!E.solid[p][(size_t)t][(size_t)i])
                            continue;
                        // Blend works on single pixels, so a zoomed pixel takes zoom * zoom calls.
                        // The second plane is opaque but fills one pixel in four, along diagonals:
                        // (1, 3) is drawn, (1, 2) is not.
                        if (p == 0)
                            for (int k = 0; k < E.zoom * E.zoom; ++k)
                                c->Blend(sx + x * E.zoom + k % E.zoom, sy + y * E.zoom + k / E.zoom,
                                         kPlaneAAlpha | colour);
                        else if (((x + y) & 3) == 0)
                            c->FillRect(sx + x * E.zoom, sy + y * E.zoom, E.zoom, E.zoom, 0xFF000000u | colour);
                    }
                }
                break;
            }
        }
    // The act's edges.
    c->Rect(ToScreenX(0) - 1, ToScreenY(0) - 1, ActW() * E.zoom + 2, ActH() * E.zoom + 2, 0xFF808090u);
    for (const tiled::MapObject &o : d.objects) {
        if (o.deleted)
            continue;
        const int sx = ToScreenX(o.x), sy = ToScreenY(o.y);
        const bool chosen = o.id == E.selected;
        c->Cross(sx, sy, 3, chosen ? 0xFFFF60FFu : kMark);
        if (chosen)
            c->Rect(sx - 5, sy - 5, 11, 11, 0xFFFF60FFu);
        if (E.names) {
            // A property of 0 is left out of the label; DrawFoot shows it for the selected object.
            const std::string text = o.type + (o.hasProperty && o.property ? " " + std::to_string(o.property) : "");
            c->Label(sx + 5, sy - 4, text, kInk, 0xA0000000u);
        }
    }
    if (E.tool == Tool::Tiles && InView(E.mouseX, E.mouseY)) {
        const int cx = ToActX(E.mouseX) >> 4, cy = ToActY(E.mouseY) >> 4;
        c->Rect(ToScreenX(cx * 16), ToScreenY(cy * 16), s, s, kInk);
    }
}

// Lays out entries by the same sums MouseDown uses to find the one clicked, so the two must change
// together.
void DrawPanel(Canvas *c)
{
    c->FillRect(kPanelX, kViewY, kPanelW, kViewH, kPanel);
    c->Text(kPanelX + 2, kStatusH + 1, "TILES", kDim);
    const int count = E.ed.tileset.count + 1; // the eraser first
    for (int i = 0; i < kPickerRows * kPickerCols; ++i) {
        const int index = E.pickerTop * kPickerCols + i;
        if (index >= count)
            break;
        const int sx = kPanelX + (i % kPickerCols) * 16, sy = kPickerY + (i / kPickerCols) * 16;
        c->FillRect(sx, sy, 16, 16, 0xFF34343Eu);
        if (index == 0) {
            c->Line(sx + 3, sy + 3, sx + 12, sy + 12, kWarn);
            c->Line(sx + 12, sy + 3, sx + 3, sy + 12, kWarn);
        } else {
            DrawTile(c, index - 1, sx, sy, 1, false, false);
        }
        if (index - 1 == E.tile && E.tool == Tool::Tiles)
            c->Rect(sx, sy, 16, 16, kInk);
    }
    c->Text(kPanelX + 2, kTypesY - 10, "OBJECTS", kDim);
    for (int r = 0; r < kTypeRows; ++r) {
        const int index = E.typesTop + r;
        if (index >= (int)E.ed.types.size())
            break;
        const int y = kTypesY + r * kTypeRowH;
        const bool chosen = index == E.type && E.tool == Tool::Objects;
        if (chosen)
            c->FillRect(kPanelX, y - 1, kPanelW, kTypeRowH, 0xFF505070u);
        c->Text(kPanelX + 3, y, E.ed.types[(size_t)index].substr(0, 12), chosen ? kInk : kDim);
    }
}

void DrawStatus(Canvas *c)
{
    c->FillRect(0, 0, TOP_SCREEN_WIDTH, kStatusH, kBack);
    const tiled::MapDocument &d = E.ed.doc;
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
    const std::string file = E.ed.mapRel.substr(E.ed.mapRel.rfind('/') + 1);
    std::string line = file + (tiled::Unsaved(E.ed) ? "*" : "") + " " +
                       (d.layers.empty() ? std::string("-") : d.layers[(size_t)E.layer].name.substr(0, 12));
    line += E.tool == Tool::Tiles ? (E.tile < 0 ? " erase" : " tile " + std::to_string(E.tile))
                                  : " " + E.ed.types[(size_t)E.type].substr(0, 10);
    if (InView(E.mouseX, E.mouseY))
        line += " " + std::to_string(ToActX(E.mouseX) >> 4) + "," + std::to_string(ToActY(E.mouseY) >> 4);
    line += " x" + std::to_string(E.zoom);
    c->Text(2, 1, line, kInk);
    const std::string right = E.note.empty() ? "Tab: play" : E.note;
    c->Text(TOP_SCREEN_WIDTH - TextWidth(right) - 2, 1, right, kDim);
}

void DrawFoot(Canvas *c)
{
    // Built upwards from the bottom edge: the selected object's line comes first, and a message
    // moves above it when there is one.
    int y = TOP_SCREEN_HEIGHT - kGlyphLineHeight - 1;
    if (const tiled::MapObject *o = tiled::FindObject(E.ed, E.selected)) {
        const std::string text = o->type + " id " + std::to_string(o->id) + " at " + std::to_string((int)o->x) + "," +
                                 std::to_string((int)o->y) + " property " +
                                 (E.entry.empty() ? std::to_string(o->hasProperty ? o->property : 0) : E.entry + "_") +
                                 "  0-9 Enter, Del";
        c->Label(kViewX + 2, y, text, kInk, 0xC0000000u);
        y -= kGlyphLineHeight + 1;
    }
    if (E.messageFrames > 0) {
        // Counted per drawn frame, so a message lasts for kMessageFrames draws.
        --E.messageFrames;
        c->Label(kViewX + 2, y, E.message.substr(0, 52), E.messageInk, 0xC0000000u);
    }
    // Drawn last to lie over the rest; while it is up, Key answers only to the three keys listed
    // here.
    if (E.asking) {
        const int w = 220, h = 4 * kGlyphLineHeight + 8, x = (kViewW - w) / 2, top = 80;
        c->FillRect(x, top, w, h, 0xF0202040u);
        c->Rect(x, top, w, h, kInk);
        c->Text(x + 6, top + 4, "Unsaved edits to " + E.ed.mapRel.substr(E.ed.mapRel.rfind('/') + 1), kInk);
        c->Text(x + 6, top + 4 + kGlyphLineHeight, "S    save them and quit", kInk);
        c->Text(x + 6, top + 4 + 2 * kGlyphLineHeight, "Q    quit without saving", kInk);
        c->Text(x + 6, top + 4 + 3 * kGlyphLineHeight, "Esc  go on editing", kInk);
    }
}

} // namespace

// Opens an act, or replaces the open one. The map and its tileset picture are read into locals
// first, so a failure leaves E as it was.
bool EditorOpen(const std::string &src, const std::string &stage, const std::string &act, int viewX, int viewY,
                std::string *error)
{
    tiled::MapEditor ed;
    if (!tiled::OpenAct(src, stage, act, &ed, error))
        return false;
    TileArt art;
    if (!ReadPng(ed.src, ed.tileset.imageRel, &art, error))
        return false;
    const int keepZoom = E.open ? E.zoom : 1;
    // Clears everything else too: selection, messages, the note and the saved and quit flags. The
    // zoom is carried over by hand.
    E = Editor();
    E.ed = std::move(ed);
    E.art = std::move(art);
    E.zoom = keepZoom;
    // Works on E.ed, so it has to come after the move above.
    ReadCollision(src);
    // Starts on the first layer of the low plane, or on layer 0 if there is none.
    for (size_t i = 0; i < E.ed.doc.layers.size(); ++i)
        if (E.ed.doc.layers[i].plane == "low") {
            E.layer = (int)i;
            break;
        }
    E.type = E.ed.types.size() > 1 ? 1 : 0;
    E.viewX = viewX;
    E.viewY = viewY;
    ClampView();
    E.open = true;
    return true;
}

// Ends a step still open from a stroke or a drag before the flags are cleared. The document stays
// in E, but EditorUnsaved answers false once the editor is closed.
void EditorClose()
{
    if (E.painting || E.dragging)
        tiled::EndStep(E.ed);
    E.open = false;
    E.painting = E.dragging = E.panning = E.asking = false;
}

bool EditorIsOpen() { return E.open; }
bool EditorUnsaved() { return E.open && tiled::Unsaved(E.ed); }

bool EditorSave(std::string *error)
{
    // A stroke or drag in progress is ended first, so the file gets it as a finished step. Further
    // mouse moves then do nothing until the next press.
    if (E.painting || E.dragging) {
        E.painting = E.dragging = false;
        tiled::EndStep(E.ed);
    }
    if (!tiled::Save(E.ed, error))
        return false;
    E.saved = true;
    return true;
}

// Reports a save once: the flag is cleared as it is read, so a second call answers false until the
// next successful save.
bool EditorTakeSaved()
{
    const bool s = E.saved;
    E.saved = false;
    return s;
}

// True means that the editor used the event, false that it is left to the caller.
bool EditorInput(const WindowInput &in)
{
    if (!E.open)
        return false;
    switch (in.kind) {
        case WindowInput::KeyDown: return Key(in);
        case WindowInput::KeyUp: return false; // the game's keys let go as ever
        case WindowInput::MouseDown: MouseDown(in); return true;
        case WindowInput::MouseUp: MouseUp(in); return true;
        case WindowInput::MouseMove: MouseMove(in); return true;
        // Over the panel the wheel scrolls the picker or the palette, split at the palette's
        // heading, and over the view it zooms at the pointer. The outer max wins when a list is
        // shorter than its window, holding it at the top.
        case WindowInput::Wheel:
            if (in.x >= kPanelX && in.y < kTypesY - 10)
                E.pickerTop = std::max(0, std::min(E.pickerTop - in.wheel,
                                                   (E.ed.tileset.count + 1) / kPickerCols - kPickerRows + 1));
            else if (in.x >= kPanelX)
                E.typesTop = std::max(0, std::min(E.typesTop - in.wheel, (int)E.ed.types.size() - kTypeRows));
            else if (InView(in.x, in.y))
                ZoomAt(in.x, in.y, E.zoom + (in.wheel > 0 ? 1 : -1));
            return true;
        case WindowInput::Close:
            // With nothing unsaved the close event is passed back to the caller. Otherwise it is
            // held here, and the answer comes later through EditorQuitChosen.
            if (!tiled::Unsaved(E.ed))
                return false;
            E.asking = true;
            return true;
    }
    return false;
}

// Set by Key after S with a successful save, or after Q; it stays set until EditorOpen resets the
// state.
bool EditorQuitChosen() { return E.quitChosen; }

void EditorDraw(Canvas *c)
{
    if (!E.open)
        return;
    // The view goes first because cells at its edges can reach past it, and the panel and status
    // line then cover the overhang.
    DrawView(c);
    DrawPanel(c);
    DrawStatus(c);
    DrawFoot(c);
}

// Takes the place of the key hint on the right of the status line until it is set to an empty text
// or EditorOpen resets the state.
void EditorNote(const std::string &text) { E.note = text; }

} // namespace host
