#ifndef KESTAL_TOOLS_BUILDINTERNAL_HPP
#define KESTAL_TOOLS_BUILDINTERNAL_HPP

// Shared by the builder's units: the build context, error reporting and the
// JSON helpers. Not used outside tools/Build*.cpp.

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Build.hpp"

namespace tool {
namespace build {

using Json = nlohmann::ordered_json;

// Engine limits the builder enforces.
constexpr int kMaxChunks = 512;
constexpr int kMaxTiles = 1024;         // tile 0 is the builder's blank tile
constexpr int kMaxLayerChunks = 256;    // per side
constexpr int kMaxObjects = 1152;
constexpr int kMaxBackgroundLayers = 8;
constexpr int kMaxBackgroundChunk = 255; // background layers store chunk numbers as bytes
constexpr int kMaxAnimations = 64;
constexpr int kMaxFramesPerPlayer = 1024;
constexpr int kMaxHitboxes = 8;
constexpr int kMaxString = 63;          // stage list and title texts
constexpr int kMaxVariableName = 31;
constexpr int kMaxPath = 48;            // keeps "Data/Stages/<folder>/<file>" inside the engine's 64-byte buffers

struct ObjectTypeName {
    std::string name;
    int type;
};

// A sprite sheet a stage maps onto its own palette instead of the master.
struct SpritePalette {
    std::string owner; // the stage.json that claims it
    std::vector<Rgb> colours;
    const Rgb *data() const { return colours.data(); }
};

struct Context {
    std::string src;      // source folder, ending with '/'
    std::string srcReal;  // the same, every link resolved, without the '/'
    BuildResult *result;
    Rgb master[256];
    bool masterLoaded = false;
    std::vector<ObjectTypeName> globalTypes; // object types 2.. from the manifest's scripts
    std::vector<std::string> globalNames;    // global variable names, in order
    std::vector<std::string> checkedScripts; // script paths (under scripts/) already checked
    std::map<std::string, SpritePalette> spritePalettes; // path under sprites/ -> palette

    void Error(const std::string &file, const std::string &message);
    void Note(const std::string &file, const std::string &message);
    void Add(const std::string &logicalPath, const std::vector<uint8_t> &data);
    std::string Path(const std::string &rel) const { return src + rel; }
    bool HasErrors() const { return !result->errors.empty(); }
};

extern std::string lastJsonFile;

// Source files are read only through these. rel must be a relative path
// inside the source folder, a link on the way is followed only while it
// stays inside, and it must name a regular file of at most kSourceFileMax
// bytes (a device would be read without end). On failure *why says what
// is wrong, as a phrase after "the file": "cannot be read", "is not a
// regular file", "is larger than N bytes", "lies outside the source folder".
bool ReadSource(const Context &ctx, const std::string &rel, std::vector<uint8_t> *data, std::string *why);
bool ReadSourcePng(const Context &ctx, const std::string &rel, SourceImage *image, std::string *error);

// Text from a source quoted in a message: 'text', control bytes escaped and
// cut after a few dozen characters, so a damaged file cannot flood the line.
std::string Quoted(const std::string &text);

// Reads and parses a JSON file; a syntax error is reported with its line.
bool LoadJson(Context &ctx, const std::string &rel, Json *out);

// Field readers: report "<where>: '<key>' ..." against file and return false
// when the field is missing (and required) or of the wrong kind.
bool GetString(Context &ctx, const std::string &file, const Json &obj, const char *key, const std::string &where,
               std::string *out, bool required);
bool GetInt(Context &ctx, const std::string &file, const Json &obj, const char *key, const std::string &where,
            long long lo, long long hi, long long *out, bool required);
bool GetBool(Context &ctx, const std::string &file, const Json &obj, const char *key, const std::string &where,
             bool *out, bool required);

// The folder part of a relative path ("a/b/c.tmj" -> "a/"), and a path
// resolved against it with "." and ".." segments folded.
std::string DirOf(const std::string &rel);
std::string JoinRel(const std::string &dir, const std::string &rel);
// Replaces the extension (".png" -> ".gif").
std::string WithExtension(const std::string &path, const std::string &ext);
std::string Lower(std::string s);
bool EndsWith(const std::string &s, const std::string &suffix);
// Safe relative path: no absolute path, no "..", no empty segment.
bool SafeRelative(const std::string &rel);

void PutString(std::vector<uint8_t> *out, const std::string &s); // length byte + characters

// Palette sources: a PNG swatch (one pixel per entry, row by row) or an .act
// file, holding exactly `count` entries or a full 256 (whose entries
// start .. start + count - 1 are then used).
bool LoadPaletteSource(Context &ctx, const std::string &rel, int start, int count, Rgb *out);

// A PNG under the source folder mapped onto the palette and encoded as GIF.
bool ConvertSprite(Context &ctx, const std::string &rel, const Rgb *palette, std::vector<uint8_t> *gif);

// Scripts: checks them with the engine's compiler (once per path) and adds
// them as Data/Scripts/<path>. Errors fail the build.
void AddScript(Context &ctx, const std::string &scriptPath, const std::string &referencedFrom);

// Player animation JSON -> animation file bytes.
bool BuildAnimation(Context &ctx, const std::string &rel, std::vector<uint8_t> *out);

// A stage folder: stage.json and everything it names.
struct StageAct {
    std::string id;
};
void BuildStageFolder(Context &ctx, const std::string &folder, const std::vector<std::string> &actIds);

} // namespace build
} // namespace tool

#endif
