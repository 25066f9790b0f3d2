#ifndef KESTAL_TOOLS_BUILD_HPP
#define KESTAL_TOOLS_BUILD_HPP

// kestal-tool build: turns a game source folder (JSON manifest, PNG art,
// Tiled maps, sound files, script text) into the Data/ tree the engine reads
// and a data pack. The source layout is documented in docs/building-games.md.

#include <stdint.h>

#include <string>
#include <vector>

#include "Pack.hpp"
#include "formats/DataFolders.hpp"
#include "formats/TilesFile.hpp"

namespace tool {

// The game's icon (game.json's "icon"), a PNG kept in the data for
// `kestal-tool package`; the engine never reads it.
constexpr char kGameIconPath[] = DATA_GAME "Icon.png";
constexpr int kGameIconMinSide = 16;
constexpr int kGameIconMaxSide = 1024;

// One refusal: the source file it concerns (relative to the source folder)
// and a message that says where in it and what is wrong.
struct BuildError {
    std::string file;
    std::string message;
};

struct BuildResult {
    std::vector<PackFile> files;     // every file of Data/, logical paths "Data/..."
    std::vector<BuildError> errors;  // empty when the build succeeded
    std::vector<std::string> notes;  // warnings that do not stop the build
};

// Builds every file of the game in memory; writes nothing.
BuildResult BuildGameFiles(const std::string &srcDir);

// Builds srcDir and, only when nothing was refused, replaces outDir/Data/
// and outDir/Data.bin with the result (built in a scratch folder inside
// outDir first, so a failed build leaves the previous game untouched).
// Errors are appended to *errors as "file: message" lines.
bool BuildGame(const std::string &srcDir, const std::string &outDir, std::vector<std::string> *errors);

int BuildCommand(const std::vector<std::string> &args);

// ---- pieces, exposed for tests ----

struct Rgb {
    uint8_t r, g, b;
};

// An image as read from a PNG: RGBA pixels, plus the palette indices when the
// file is an indexed PNG (then `indexed` is true and `index` is filled).
struct SourceImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    bool indexed = false;
    std::vector<uint8_t> index; // width * height, indexed PNGs only
    std::vector<Rgb> palette;   // the PNG's own palette, indexed PNGs only
};

bool ReadPng(const std::string &path, SourceImage *image, std::string *error);
// The same from the bytes of a PNG file.
bool DecodePng(const std::vector<uint8_t> &file, SourceImage *image, std::string *error);

// The palette entry (1-255; 0 is the transparent key) closest to a colour.
int NearestPaletteEntry(const Rgb *palette256, int r, int g, int b);

// Maps an image onto a 256-entry palette: fully transparent pixels become 0,
// opaque ones the palette index of their exact colour (an indexed PNG keeps
// its index when its colour there equals the palette's). Every other pixel is
// a problem: the first maxReports are described in *problems (a colour with
// the palette's nearest entry), and the number of all of them is returned.
int MapToPalette(const SourceImage &image, const Rgb *palette256, std::vector<uint8_t> *pixels,
                 std::vector<std::string> *problems, int maxReports);
// The same, true when every pixel maps; *error describes the first that does not.
bool MapToPalette(const SourceImage &image, const Rgb *palette256, std::vector<uint8_t> *pixels, std::string *error);

// A GIF with a 256-entry global colour table and no local table, the form
// every image loader of the engine accepts.
bool EncodeGif(int width, int height, const std::vector<uint8_t> &pixels, const Rgb *palette256,
               std::vector<uint8_t> *gif, std::string *error);

// One collision tile as painted: solid[y * 16 + x] for its 16 x 16 pixels.
struct CollisionRecord {
    bool ceiling = false;
    uint8_t heights[kTileSide] = {};
    uint16_t solidColumns = 0; // bit x = column x
    uint32_t angles = 0;       // floor | lwall << 8 | rwall << 16 | roof << 24
    uint8_t flags = 0;
};

// Derives a tile's height profile and its four surface angles from its solid
// pixels. ceiling selects the profile as seen from below.
CollisionRecord MakeCollisionRecord(const bool solid[kTilePixels], bool ceiling);

// The bytes of one record of CollisionMasks.bin.
void WriteCollisionRecord(const CollisionRecord &rec, std::vector<uint8_t> *out);

} // namespace tool

#endif
