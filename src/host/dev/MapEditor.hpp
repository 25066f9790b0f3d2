#ifndef KESTAL_HOST_DEV_MAPEDITOR_HPP
#define KESTAL_HOST_DEV_MAPEDITOR_HPP

// The level editor's core, shared by the window editor of `kestal --dev` and
// `kestal-tool edit`: one act's Tiled map of a game source folder with its
// stage's tileset and object types, edits checked against them, undo and
// redo, and a save that never leaves a half-written map and never
// overwrites a map changed on disk since it was read.

#include <stdint.h>

#include <string>
#include <vector>

#include "host/dev/MapDocument.hpp"

namespace tiled {

// The stage's tileset as the editor shows it.
struct EditorTileset {
    std::string rel;       // relative to the source folder
    std::string imageRel;  // its tile art, relative to the source folder
    int count = 0, columns = 1;
    long long firstGid = 1; // the map's number for tile 0
};

struct EditChange {
    enum Kind { Cell, Live, Move, Property } kind = Cell;
    int layer = 0;
    size_t cell = 0;
    uint32_t before = 0, after = 0;
    MapObject object;           // Live: the object as it is when alive
    bool live = false;          // Live: alive after the change
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool had0 = false, had1 = false;
    long long p0 = 0, p1 = 0;
};

struct EditStep {
    unsigned long serial = 0;
    std::vector<EditChange> changes;
};

struct MapEditor {
    std::string src;        // the game source folder, ending with '/'
    std::string stage, act; // stage folder and act id
    std::string mapRel;     // "stages/<stage>/Act<act>.tmj" (or .tmx)
    EditorTileset tileset;
    std::vector<std::string> types; // object type names of the stage, "Player" first
    Json stageJson, tilesetJson;    // the stage.json and the tileset, as read
    MapDocument doc;
    long long nextId = 1;  // the id the next placed object gets
    std::vector<EditStep> undo, redo;
    EditStep open;         // the step being made (a stroke)
    int stepDepth = 0;
    unsigned long serial = 0, savedSerial = 0;
};

// The most undo steps kept (the oldest go first).
constexpr size_t kUndoSteps = 1000;

// The map of the act as the builder finds it: Act<act>.tmj or Act<act>.tmx in
// stages/<stage>/ of src (one of them; both is an error), with the stage's
// tileset and object types from stage.json and game.json. False with *error
// (one line: what and why) when anything of it cannot be read.
bool OpenAct(const std::string &src, const std::string &stage, const std::string &act, MapEditor *ed,
             std::string *error);

// The act's map file for (stage, act) of src, relative to src; false with
// *error when neither or both formats exist.
bool FindActMap(const std::string &src, const std::string &stage, const std::string &act, std::string *rel,
                std::string *error);

// A regular file of the source folder src (every link resolved, and still
// inside it), read whole; false with *why ("cannot be read", "lies outside
// the source folder", ...).
bool ReadSourceFile(const std::string &src, const std::string &rel, std::string *text, std::string *why);

// Index of the tile layer named name, or -1 with *error.
int FindTileLayer(const MapEditor &ed, const std::string &name, std::string *error);
// Tile number (0 = the tileset's first) in a cell, -1 for empty.
int TileAt(const MapEditor &ed, int layer, int cx, int cy);
// The live object with that id, or null.
const MapObject *FindObject(const MapEditor &ed, long long id);

// Edits: every position is in pixels of the act; tile -1 is empty. Each
// returns false with *error and changes nothing when an argument is out of
// the map, the tileset or the stage's types. Outside BeginStep/EndStep each
// call is one undo step; between them all calls make one.
bool Paint(MapEditor &ed, int layer, int x, int y, int tile, std::string *error);
bool Fill(MapEditor &ed, int layer, int x, int y, int cellsWide, int cellsHigh, int tile, std::string *error);
bool Place(MapEditor &ed, const std::string &type, int x, int y, long long property, long long *id,
           std::string *error);
bool Move(MapEditor &ed, long long id, int x, int y, std::string *error);
bool Delete(MapEditor &ed, long long id, std::string *error);
bool SetProperty(MapEditor &ed, long long id, long long value, std::string *error);
void BeginStep(MapEditor &ed);
void EndStep(MapEditor &ed);
bool Undo(MapEditor &ed);
bool Redo(MapEditor &ed);

// Unsaved edits: the map differs from the file as last read or saved.
bool Unsaved(const MapEditor &ed);
// The file no longer holds what was read or last saved.
bool ChangedOnDisk(const MapEditor &ed);
// Writes the map through a new uniquely named file beside it, renamed over
// it. Refuses when the file changed on disk since it was read (reload it,
// losing the edits, or keep editing), or is a link.
bool Save(MapEditor &ed, std::string *error);
// Reads the map again from disk, dropping the edits and the undo history.
bool Reload(MapEditor &ed, std::string *error);

} // namespace tiled

#endif
