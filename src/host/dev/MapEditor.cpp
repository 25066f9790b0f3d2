// The level editor's core: opening an act's map with its stage's tileset and
// types, checked edits with undo and redo, and the careful save.

#include "host/dev/MapEditor.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "formats/StageFolder.hpp"
#include "host/dev/GameNames.hpp"

namespace tiled {

namespace {

// No map or tileset is larger; anything larger is not one.
constexpr long long kLargestFile = 64 << 20;

// Gives the absolute path with links, "." and ".." resolved, or an empty string when the path does
// not resolve, for example because nothing exists there. Callers test for the empty string.
std::string RealPath(const std::string &path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// A regular file under src (every link resolved), read whole.
bool ReadInside(const std::string &src, const std::string &rel, std::string *text, std::string *why)
{
    // src and rel are joined with nothing between them, so src must already end in a slash. An
    // empty src does not resolve and ends as "cannot be read".
    const std::string root = RealPath(src), real = RealPath(src + rel);
    if (root.empty() || real.empty()) {
        *why = "cannot be read";
        return false;
    }
    // The slash is part of the comparison so that a sibling folder with the same beginning does
    // not pass: with root /a/src, the path /a/src2/x differs at its seventh character.
    if (real.compare(0, root.size() + 1, root + "/") != 0) {
        *why = "lies outside the source folder";
        return false;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a named pipe; the
    // regular-file test below then turns it away. The size and type are taken from the open
    // descriptor, so they describe the file that is read.
    const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        *why = "cannot be read";
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > kLargestFile) {
        close(fd);
        *why = S_ISREG(st.st_mode) ? "is larger than " + std::to_string(kLargestFile) + " bytes"
                                   : "is not a regular file";
        return false;
    }
    text->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n < 0) {
            close(fd);
            *why = "cannot be read";
            return false;
        }
        if (n == 0)
            break;
        text->append(buf, (size_t)n);
        // The file can grow after fstat, so the limit is checked again on what has arrived. On
        // this failure *text already holds part of the file, and callers must go by the return
        // value.
        if ((long long)text->size() > kLargestFile) {
            close(fd);
            *why = "is larger than " + std::to_string(kLargestFile) + " bytes";
            return false;
        }
    }
    close(fd);
    return true;
}

bool IsFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// dir + name, "." and ".." folded; "" when it climbs out.
std::string Join(const std::string &dir, const std::string &name)
{
    // Works on the text alone and never looks at the disk. "stages/a/" with "../b/t" gives parts
    // stages, a, then drops a, and returns "stages/b/t". A name starting with a slash still lands
    // under dir, because the empty part is skipped.
    std::vector<std::string> parts;
    const std::string all = dir + name;
    size_t p = 0;
    // The bound is <= because p may equal the size after a trailing slash; that last empty part is
    // skipped and p then passes the end.
    while (p <= all.size()) {
        size_t slash = all.find('/', p);
        if (slash == std::string::npos)
            slash = all.size();
        const std::string part = all.substr(p, slash - p);
        p = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (parts.empty())
                return std::string();
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string &s : parts) out += (out.empty() ? "" : "/") + s;
    return out;
}

std::string DirOf(const std::string &rel)
{
    // The slash is kept so that the result can go straight in as Join's dir; a path with no slash
    // gives an empty dir.
    const size_t slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
}

// Finds deleted objects too, unlike FindObject, because undoing a deletion has to reach them. The
// pointer holds only until ed.doc.objects grows.
MapObject *FindMutable(MapEditor &ed, long long id)
{
    for (MapObject &o : ed.doc.objects)
        if (o.id == id)
            return &o;
    return nullptr;
}

// Carries out one change, or its reverse when forward is false. It checks no layer, cell or value:
// the editing functions do that before they record a change, and undo and redo replay the same
// changes.
void Apply(MapEditor &ed, const EditChange &c, bool forward)
{
    switch (c.kind) {
    case EditChange::Cell:
        ed.doc.layers[(size_t)c.layer].ids[c.cell] = forward ? c.after : c.before;
        break;
    // One kind serves both placing and deleting. c.live is the state after the change, so undoing
    // takes its opposite: a deletion has live false, and its undo makes the object live.
    case EditChange::Live: {
        const bool live = forward ? c.live : !c.live;
        MapObject *o = FindMutable(ed, c.object.id);
        // The object is absent when it is first placed, and may be absent after Save has swapped
        // in the reread document. If it should live, it is added from the copy in the change,
        // under the same id; if it should not, there is nothing to do.
        if (o) {
            o->deleted = !live;
        } else if (live) {
            MapObject copy = c.object;
            copy.deleted = false;
            ed.doc.objects.push_back(copy);
        }
        break;
    }
    case EditChange::Move:
        if (MapObject *o = FindMutable(ed, c.object.id)) {
            o->x = forward ? c.x1 : c.x0;
            o->y = forward ? c.y1 : c.y0;
        }
        break;
    case EditChange::Property:
        if (MapObject *o = FindMutable(ed, c.object.id)) {
            o->hasProperty = forward ? c.had1 : c.had0;
            o->property = forward ? c.p1 : c.p0;
        }
        break;
    }
}

// Every edit goes through here, so the document and the open step stay in agreement. Outside
// BeginStep and EndStep the change becomes an undo step of its own at once.
void Record(MapEditor &ed, const EditChange &c)
{
    Apply(ed, c, true);
    ed.open.changes.push_back(c);
    if (ed.stepDepth == 0)
        EndStep(ed);
}

// Takes pixels, with the right and bottom edges outside: a map 20 cells wide accepts x from 0 to
// 319. Fill relies on this to get a cell that exists.
bool Inside(const MapEditor &ed, int x, int y, std::string *error)
{
    if (x < 0 || y < 0 || x >= ed.doc.width * 16 || y >= ed.doc.height * 16) {
        *error = "position (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the act (" +
                 std::to_string(ed.doc.width * 16) + "x" + std::to_string(ed.doc.height * 16) + " pixels)";
        return false;
    }
    return true;
}

bool GoodLayer(const MapEditor &ed, int layer, std::string *error)
{
    if (layer < 0 || layer >= (int)ed.doc.layers.size()) {
        *error = "no tile layer " + std::to_string(layer);
        return false;
    }
    return true;
}

// Tile numbers count from 0 within the stage's tileset; -1 is also accepted and means an empty
// cell.
bool GoodTile(const MapEditor &ed, int tile, std::string *error)
{
    if (tile < -1 || tile >= ed.tileset.count) {
        *error = "tile " + std::to_string(tile) + " is not in the tileset " + ed.tileset.rel + " (tiles 0-" +
                 std::to_string(ed.tileset.count - 1) + ")";
        return false;
    }
    return true;
}

bool GoodProperty(long long value, std::string *error)
{
    if (value < 0 || value > 255) {
        *error = "property " + std::to_string(value) + " is not 0..255";
        return false;
    }
    return true;
}

// A deleted object is reported just like an unknown one, so no edit can reach it until an undo
// brings it back.
MapObject *LiveObject(MapEditor &ed, long long id, std::string *error)
{
    MapObject *o = FindMutable(ed, id);
    if (!o || o->deleted) {
        *error = "the map has no object " + std::to_string(id);
        return nullptr;
    }
    return o;
}

// Needs ed.src, ed.stage, ed.mapRel and ed.doc filled in already, since it ends by matching the
// stage's tileset against those the map lists.
bool LoadTileset(MapEditor &ed, const std::string &stageRel, const std::string &name, std::string *error)
{
    EditorTileset &ts = ed.tileset;
    ts.rel = Join("stages/" + ed.stage + "/", name);
    std::string text, why;
    if (ts.rel.empty() || !ReadInside(ed.src, ts.rel, &text, &why)) {
        *error = stageRel + ": 'tileset': " + (ts.rel.empty() ? name : ts.rel) + " " +
                 (ts.rel.empty() ? std::string("lies outside the source folder") : why);
        return false;
    }
    Json json;
    if (!ParseTiled(text, FormatOf(ts.rel), &json, &why)) {
        *error = ts.rel + ": " + why;
        return false;
    }
    // Each key is tested for presence and type before its value is used. Negative and fractional
    // counts fail the unsigned test, and the 65536 limit lets the count fit an int.
    if (!json.contains("tilecount") || !json["tilecount"].is_number_unsigned() || json["tilecount"] == 0 ||
        json["tilecount"].get<uint64_t>() > 65536 || !json.contains("columns") ||
        !json["columns"].is_number_unsigned() ||
        json["columns"] == 0 || !json.contains("image") || !json["image"].is_string()) {
        *error = ts.rel + ": a tileset needs 'tilecount', 'columns' and 'image'";
        return false;
    }
    ed.tilesetJson = json;
    ts.count = (int)json["tilecount"].get<uint64_t>();
    // Capped while still 64 bits wide, so a huge value becomes 4096 and does not wrap in the cast.
    ts.columns = (int)std::min<uint64_t>(json["columns"].get<uint64_t>(), 4096);
    ts.imageRel = Join(DirOf(ts.rel), json["image"].get<std::string>());
    bool found = false;
    // The map writes its sources relative to its own folder and stage.json relative to the
    // stage's, so both are folded to paths under src before they are compared. If the map lists
    // the tileset twice, the later firstGid is kept.
    for (const MapTilesetRef &t : ed.doc.tilesets)
        if (!t.source.empty() && Join(DirOf(ed.mapRel), t.source) == ts.rel) {
            ts.firstGid = t.firstGid;
            found = true;
        }
    if (!found) {
        *error = ed.mapRel + ": does not use the stage's tileset " + ts.rel;
        return false;
    }
    return true;
}

} // namespace

bool ReadSourceFile(const std::string &src, const std::string &rel, std::string *text, std::string *why)
{
    return ReadInside(src.empty() || src.back() == '/' ? src : src + "/", rel, text, why);
}

// Succeeds only when exactly one of the possible files exists. With two, the choice is left to the
// user, since edits could otherwise go into the wrong one. src must end in a slash.
bool FindActMap(const std::string &src, const std::string &stage, const std::string &act, std::string *rel,
                std::string *error)
{
    const std::string dir = "stages/" + stage + "/";
    std::vector<std::string> found;
    for (const char *ext : kActMapExtensions)
        if (IsFile(src + dir + "Act" + act + ext))
            found.push_back(dir + "Act" + act + ext);
    if (found.size() == 1) {
        *rel = found[0];
        return true;
    }
    *error = found.empty() ? dir + "Act" + act + kActMapExtensions[0] + " does not exist (nor " + dir + "Act" + act +
                                 kActMapExtensions[1] + ")"
                           : found[0] + " and " + found[1] + " both exist; keep the one you edit";
    return false;
}

bool OpenAct(const std::string &srcIn, const std::string &stage, const std::string &act, MapEditor *out,
             std::string *error)
{
    // Everything is built in a local editor and moved to *out at the very end, so a failure at any
    // step leaves the caller's editor as it was.
    MapEditor ed;
    ed.src = srcIn.empty() ? "./" : srcIn;
    if (ed.src.back() != '/')
        ed.src += '/';
    ed.stage = stage;
    ed.act = act;
    // Checked before any path is made from the two names, so neither can bring in a slash or "..".
    if (!tool::PlainSourceName(stage, kMaxStageFolder) || !tool::PlainSourceName(act, kMaxActId)) {
        *error = "stage " + QuotedName(stage) + " act " + QuotedName(act) +
                 ": a stage folder and an act id are plain names (letters, digits, _ and -)";
        return false;
    }
    tool::GameNames names;
    if (!tool::ReadGameNames(ed.src, &names, error))
        return false;
    // st points into names.stages and is good only while names lives and is not changed. When
    // several entries share the folder, the last one is used.
    const tool::GameStageScripts *st = nullptr;
    for (const tool::GameStageScripts &s : names.stages)
        if (s.folder == stage)
            st = &s;
    if (!st) {
        *error = "game.json: no stage list names the stage folder " + QuotedName(stage);
        return false;
    }
    // This list is what Place accepts: Player in every stage, then the global types if the stage
    // uses them, then the stage's own names.
    ed.types.push_back("Player");
    if (st->globalScripts)
        for (const tool::GameObjectType &t : names.globalTypes) ed.types.push_back(t.name);
    for (const std::string &n : st->names) ed.types.push_back(n);

    if (!FindActMap(ed.src, stage, act, &ed.mapRel, error))
        return false;
    std::string text, why;
    if (!ReadInside(ed.src, ed.mapRel, &text, &why)) {
        *error = ed.mapRel + ": the file " + why;
        return false;
    }
    if (!LoadMapDocument(text, FormatOf(ed.mapRel), &ed.doc, &why)) {
        *error = ed.mapRel + ": " + why;
        return false;
    }
    const std::string stageRel = "stages/" + stage + "/stage.json";
    std::string stageText;
    Json stageJson;
    // The order of the tests matters: the parse runs only after a successful read, and the key is
    // looked up only in an object. With exceptions turned off, bad JSON comes back as a discarded
    // value.
    if (!ReadInside(ed.src, stageRel, &stageText, &why) ||
        (stageJson = Json::parse(stageText, nullptr, false)).is_discarded() || !stageJson.is_object() ||
        !stageJson.contains("tileset") || !stageJson["tileset"].is_string()) {
        *error = stageRel + ": cannot be read for its 'tileset'";
        return false;
    }
    ed.stageJson = stageJson;
    // Comes after the map is loaded, because it looks for the stage's tileset in ed.doc.tilesets.
    if (!LoadTileset(ed, stageRel, stageJson["tileset"].get<std::string>(), error))
        return false;
    ed.nextId = ed.doc.nextObjectId;
    *out = std::move(ed);
    return true;
}

// Returns the layer's index, or -1 with *error set. Two layers of the same name are an error,
// because the name alone cannot say which to edit.
int FindTileLayer(const MapEditor &ed, const std::string &name, std::string *error)
{
    int found = -1;
    for (size_t i = 0; i < ed.doc.layers.size(); ++i)
        if (ed.doc.layers[i].name == name) {
            if (found >= 0) {
                *error = "the map has two tile layers named " + QuotedName(name);
                return -1;
            }
            found = (int)i;
        }
    if (found < 0) {
        std::string list;
        for (const MapTileLayer &l : ed.doc.layers) list += (list.empty() ? "" : ", ") + QuotedName(l.name);
        *error = "the map has no tile layer " + QuotedName(name) + " (it has " + (list.empty() ? "none" : list) + ")";
    }
    return found;
}

int TileAt(const MapEditor &ed, int layer, int cx, int cy)
{
    if (layer < 0 || layer >= (int)ed.doc.layers.size() || cx < 0 || cy < 0 || cx >= ed.doc.width ||
        cy >= ed.doc.height)
        return -1;
    // Cells run row by row: in a map 20 wide, cell (3, 2) is index 2 * 20 + 3 = 43. The mask drops
    // the bits that are not part of the tile id.
    const uint32_t gid = ed.doc.layers[(size_t)layer].ids[(size_t)cy * ed.doc.width + cx] & tiled::kTileIdMask;
    const long long tile = (long long)gid - ed.tileset.firstGid;
    // With firstGid 1, gid 6 is tile 5. Empty cells and tiles outside the stage's tileset both
    // give -1, so -1 does not prove that a cell is empty.
    return gid == 0 || tile < 0 || tile >= ed.tileset.count ? -1 : (int)tile;
}

const MapObject *FindObject(const MapEditor &ed, long long id)
{
    for (const MapObject &o : ed.doc.objects)
        if (o.id == id && !o.deleted)
            return &o;
    return nullptr;
}

// x and y are pixels, while the size is in cells. Everything is checked before the first change,
// so a refused fill leaves the map untouched.
bool Fill(MapEditor &ed, int layer, int x, int y, int cellsWide, int cellsHigh, int tile, std::string *error)
{
    if (!GoodLayer(ed, layer, error) || !Inside(ed, x, y, error) || !GoodTile(ed, tile, error))
        return false;
    const int cx = x / 16, cy = y / 16;
    // Subtracting cx from the width, not adding it to cellsWide, keeps a huge size from
    // overflowing. In a map 20 wide, x = 300 is cell 18, which leaves room for 2 cells.
    if (cellsWide < 1 || cellsHigh < 1 || cellsWide > ed.doc.width - cx || cellsHigh > ed.doc.height - cy) {
        *error = std::to_string(cellsWide) + "x" + std::to_string(cellsHigh) + " cells from cell (" +
                 std::to_string(cx) + ", " + std::to_string(cy) + ") reach outside the act (" +
                 std::to_string(ed.doc.width) + "x" + std::to_string(ed.doc.height) + " cells)";
        return false;
    }
    // The reverse of TileAt: with firstGid 1, tile 5 is stored as 6, and -1 as 0, the empty cell.
    const uint32_t gid = tile < 0 ? 0 : (uint32_t)(ed.tileset.firstGid + tile);
    // Groups all the cells into one undo step. If the caller has a step open already, they join
    // that one.
    BeginStep(ed);
    for (int j = 0; j < cellsHigh; ++j)
        for (int i = 0; i < cellsWide; ++i) {
            EditChange c;
            c.kind = EditChange::Cell;
            c.layer = layer;
            c.cell = (size_t)(cy + j) * ed.doc.width + (cx + i);
            c.before = ed.doc.layers[(size_t)layer].ids[c.cell];
            c.after = gid;
            // Whole stored values are compared, so a cell with the same tile but extra bits set
            // does count as changed, and undo brings those bits back. A fill that changes nothing
            // leaves no step and keeps the redo list.
            if (c.before != c.after)
                Record(ed, c);
        }
    EndStep(ed);
    return true;
}

bool Paint(MapEditor &ed, int layer, int x, int y, int tile, std::string *error)
{
    return Fill(ed, layer, x, y, 1, 1, tile, error);
}

bool Place(MapEditor &ed, const std::string &type, int x, int y, long long property, long long *id,
           std::string *error)
{
    if (std::find(ed.types.begin(), ed.types.end(), type) == ed.types.end()) {
        std::string list;
        for (const std::string &t : ed.types) list += (list.empty() ? "" : ", ") + t;
        *error = "unknown object type " + QuotedName(type) + " (this stage has: " + list + ")";
        return false;
    }
    if (!Inside(ed, x, y, error) || !GoodProperty(property, error))
        return false;
    if (ed.doc.groups.empty()) {
        *error = ed.mapRel + " has no object layer to place objects in";
        return false;
    }
    EditChange c;
    c.kind = EditChange::Live;
    c.live = true;
    // The id is used up even if the placement is undone. A later object therefore gets another id,
    // and changes in the history, which find objects by id, cannot hit the wrong one.
    c.object.id = ed.nextId++;
    c.object.type = type;
    c.object.x = x;
    c.object.y = y;
    // A property of 0 is the same as having none, so the object is placed without one.
    c.object.hasProperty = property != 0;
    c.object.property = property;
    // New objects go into the map's first object layer, which the check above has shown to exist.
    c.object.group = 0;
    Record(ed, c);
    if (id)
        *id = c.object.id;
    return true;
}

bool Move(MapEditor &ed, long long id, int x, int y, std::string *error)
{
    MapObject *o = LiveObject(ed, id, error);
    if (!o || !Inside(ed, x, y, error))
        return false;
    EditChange c;
    c.kind = EditChange::Move;
    c.object = *o;
    // The old position is kept as a double, so undo restores a fractional position exactly,
    // although new positions are whole pixels.
    c.x0 = o->x;
    c.y0 = o->y;
    c.x1 = x;
    c.y1 = y;
    if (c.x0 != c.x1 || c.y0 != c.y1)
        Record(ed, c);
    return true;
}

bool Delete(MapEditor &ed, long long id, std::string *error)
{
    MapObject *o = LiveObject(ed, id, error);
    if (!o)
        return false;
    EditChange c;
    c.kind = EditChange::Live;
    // The whole object is copied, not just its id, so that undo can build it again if the document
    // no longer holds it.
    c.object = *o;
    c.live = false;
    Record(ed, c);
    return true;
}

bool SetProperty(MapEditor &ed, long long id, long long value, std::string *error)
{
    MapObject *o = LiveObject(ed, id, error);
    if (!o || !GoodProperty(value, error))
        return false;
    EditChange c;
    c.kind = EditChange::Property;
    c.object = *o;
    c.had0 = o->hasProperty;
    c.p0 = o->property;
    c.had1 = true;
    c.p1 = value;
    // A missing property counts as 0, so setting 0 on an object without one records nothing.
    // Setting 0 where the value was 5 is recorded, and the object keeps an explicit property of 0.
    if (!(c.had0 ? c.p0 == value : value == 0))
        Record(ed, c);
    return true;
}

// Steps nest by counting: only the EndStep that brings the depth back to 0 closes the step. Each
// call needs its EndStep, since Undo and Redo refuse to run while a step is open.
void BeginStep(MapEditor &ed) { ++ed.stepDepth; }

void EndStep(MapEditor &ed)
{
    // Record also calls this at depth 0 to close a single edit, so the count must not go below 0.
    if (ed.stepDepth > 0)
        --ed.stepDepth;
    if (ed.stepDepth > 0 || ed.open.changes.empty())
        return;
    // Each closed step gets a new, higher serial, which Unsaved uses to tell states apart. An
    // empty step returned above, so it neither takes a serial nor clears the redo list.
    ed.open.serial = ++ed.serial;
    ed.undo.push_back(std::move(ed.open));
    ed.open = EditStep();
    ed.redo.clear();
    // The oldest step is dropped once the limit is passed; its edits stay in the document but can
    // no longer be undone.
    if (ed.undo.size() > kUndoSteps)
        ed.undo.erase(ed.undo.begin());
}

bool Undo(MapEditor &ed)
{
    if (ed.stepDepth > 0 || ed.undo.empty())
        return false;
    EditStep step = std::move(ed.undo.back());
    ed.undo.pop_back();
    // Runs backwards because one step may change the same cell twice: after 0 to 6 and 6 to 9,
    // going back gives 6 and then 0, while the forward order would end on 6.
    for (size_t i = step.changes.size(); i-- > 0;) Apply(ed, step.changes[i], false);
    // The step keeps its serial while it moves between the lists, so a redo returns to a state
    // that Unsaved recognizes.
    ed.redo.push_back(std::move(step));
    return true;
}

bool Redo(MapEditor &ed)
{
    if (ed.stepDepth > 0 || ed.redo.empty())
        return false;
    EditStep step = std::move(ed.redo.back());
    ed.redo.pop_back();
    for (const EditChange &c : step.changes) Apply(ed, c, true);
    ed.undo.push_back(std::move(step));
    return true;
}

bool Unsaved(const MapEditor &ed)
{
    // The last step's serial names the present state, 0 standing for an empty history. Saved at
    // serial 3, an undo makes the map unsaved and a redo makes it saved again; an undo followed by
    // a new edit gives 4, which does not match.
    return (ed.undo.empty() ? 0 : ed.undo.back().serial) != ed.savedSerial || !ed.open.changes.empty();
}

bool ChangedOnDisk(const MapEditor &ed)
{
    std::string text, why;
    // Compares the whole content, not file times. A file that cannot be read counts as changed, so
    // Save stops there too.
    return !ReadInside(ed.src, ed.mapRel, &text, &why) || text != ed.doc.text;
}

bool Save(MapEditor &ed, std::string *error)
{
    const std::string path = ed.src + ed.mapRel;
    struct stat st;
    // lstat looks at the path itself and does not follow a link. The rename below would replace a
    // link with a plain file and leave the link's target unchanged.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = ed.mapRel + ": " +
                 (S_ISLNK(st.st_mode) ? "is a symbolic link; the editor saves only a map that is a file of its own"
                                       : "is no longer a regular file");
        return false;
    }
    if (ChangedOnDisk(ed)) {
        *error = ed.mapRel + ": changed on disk since it was read; not saved (reload it to take the file's "
                             "version, losing these edits)";
        return false;
    }
    const std::string text = MapDocumentText(ed.doc);
    MapDocument reread;
    std::string why;
    // The new text is read back before anything is written, so a map the editor could not open
    // again never replaces the file. The result becomes the document once the save succeeds.
    if (!LoadMapDocument(text, ed.doc.format, &reread, &why)) {
        *error = ed.mapRel + ": not saved: the edited map would not read back (" + why + ")";
        return false;
    }
    const size_t slash = path.rfind('/');
    // The scratch file sits in the map's own folder because rename works only within one file
    // system. mkstemp replaces the six X characters.
    std::string scratch = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a writable buffer ending in a
    // zero byte.
    std::vector<char> name(scratch.begin(), scratch.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = ed.mapRel + ": not saved: cannot make a new file beside it";
        return false;
    }
    scratch = name.data();
    size_t done = 0;
    // mkstemp makes a file only its owner can use, so the map's permissions are copied to it.
    bool ok = fchmod(fd, st.st_mode & 07777) == 0;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // write may take fewer bytes than asked, so the loop goes on from done until the text is
        // complete; an error or a zero count ends it as a failure.
        ok = n > 0;
        if (ok)
            done += (size_t)n;
    }
    // The data is flushed before the rename, so that the map's name does not come to point at
    // content that has not reached the disk.
    ok = ok && fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even after an
    // earlier failure, and its own error still counts.
    ok = close(fd) == 0 && ok;
    // rename swaps the file in one step: other programs see the old map or the new one, not a
    // half-written one. On failure the scratch file is removed and the old map stays.
    if (!ok || rename(scratch.c_str(), path.c_str()) != 0) {
        unlink(scratch.c_str());
        *error = ed.mapRel + ": not saved: the disk refused the write";
        return false;
    }
    // The document now stands for the saved file; the history carries over,
    // its objects found by their ids.
    ed.doc = std::move(reread);
    ed.savedSerial = ed.undo.empty() ? 0 : ed.undo.back().serial;
    return true;
}

// Opens the act again from disk into a fresh editor. If that fails, ed keeps its edits and
// history; if it works, both are dropped.
bool Reload(MapEditor &ed, std::string *error)
{
    MapEditor fresh;
    if (!OpenAct(ed.src, ed.stage, ed.act, &fresh, error))
        return false;
    fresh.serial = ed.serial; // steps made before are never taken for the saved state
    ed = std::move(fresh);
    return true;
}

} // namespace tiled
