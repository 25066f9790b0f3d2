#ifndef KESTAL_HOST_DEV_MAPDOCUMENT_HPP
#define KESTAL_HOST_DEV_MAPDOCUMENT_HPP

// A Tiled map as the editor holds it: the tile layers and objects it edits,
// over the file's own text. Saving writes that text back with only the
// edited values changed, in the file's format, layer encoding, key order and
// indentation, so a diff shows the edits and nothing else.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "host/dev/TiledMap.hpp"

namespace tiled {

struct MapTileLayer {
    std::string name;
    std::string plane;         // its property 'plane' (low, high, background), as written
    std::vector<uint32_t> ids; // width x height, row by row; 0 is empty
};

struct MapObject {
    long long id = 0;
    std::string type;
    double x = 0, y = 0;
    bool hasProperty = false; // the map gives it a 'property' (else it is 0)
    long long property = 0;
    int group = 0;            // index into MapDocument::groups
    bool deleted = false;
};

struct MapTilesetRef {
    long long firstGid = 0;
    std::string source; // as written, relative to the map's folder
};

struct MapSpans; // where each edited value lies in the text

struct MapDocument {
    Format format = Format::Json;
    std::string text; // the file as loaded or last saved
    int width = 0, height = 0;
    long long nextObjectId = 1;
    std::vector<MapTilesetRef> tilesets;
    std::vector<MapTileLayer> layers;   // every tile layer, groups flattened, in drawing order
    std::vector<std::string> groups;    // every object layer's name, in the same order
    std::vector<MapObject> objects;     // those read, in file order, then those placed
    std::shared_ptr<const MapSpans> spans;
};

// Reads a map for editing. Refuses, with one line in *error, what the editor
// cannot edit in place: damaged text, an infinite map, other than 16x16
// tiles, a tile layer of another size than the map, an object without a
// whole-number id.
bool LoadMapDocument(const std::string &text, Format format, MapDocument *doc, std::string *error);

// The text of the map with the document's present layers and objects: the
// loaded text where nothing changed, byte for byte.
std::string MapDocumentText(const MapDocument &doc);

} // namespace tiled

#endif
