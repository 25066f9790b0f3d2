#ifndef KESTAL_TOOLS_BUILDINTERNAL_HPP
#define KESTAL_TOOLS_BUILDINTERNAL_HPP

// Shared by the builder's units: the build context, error reporting, the
// JSON helpers and the limits the builder enforces, each taken from the file
// formats (src/formats/) or from the engine table or field that must hold
// it. Not used outside tools/Build*.cpp.

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Build.hpp"
#include "ScriptTool.hpp"
#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "formats/ActFile.hpp"
#include "formats/AnimationFile.hpp"
#include "formats/BackgroundsFile.hpp"
#include "formats/ChunksFile.hpp"
#include "formats/CollisionMasksFile.hpp"
#include "formats/DataFolders.hpp"
#include "formats/DataPack.hpp"
#include "formats/Fields.hpp"
#include "formats/GameConfigFile.hpp"
#include "formats/ObjectTypes.hpp"
#include "formats/PaletteFile.hpp"
#include "formats/StageConfigFile.hpp"
#include "formats/StageFolder.hpp"
#include "formats/SystemFont.hpp"
#include "formats/TilesFile.hpp"
#include "gfx/SpriteSheets.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "world/StageLayers.hpp"

namespace tool {
namespace build {

using Json = nlohmann::ordered_json;

// Engine limits the builder enforces, from the engine's own definitions.
constexpr int kMaxChunks = CHUNK_COUNT;
constexpr int kMaxTiles = TILE_COUNT;   // tile 0 is the builder's blank tile
// Per side: the act and background files store a layer's size in chunks in
// one byte.
constexpr int kMaxLayerChunks = kMaxActSide;
constexpr int kMaxObjects = ENTITY_COUNT - ACTENTITY_START;
constexpr int kMaxBackgroundLayers = LAYER_COUNT - 1; // layer 0 is the act's foreground
// A draw slot naming this layer draws nothing: the first number past them.
constexpr int kNoDrawLayer = LAYER_COUNT;
constexpr int kMaxAnimations = PLAYER_ANIMATION_COUNT;
constexpr int kMaxFramesPerPlayer = PLAYER_FRAME_COUNT;
constexpr int kMaxHitboxes = PLAYER_HITBOX_COUNT;
constexpr int kMaxSheetsPerPlayer = PLAYER_SHEET_COUNT;
constexpr int kMaxString = (int)sizeof(SceneInfo::name) - 1; // stage list and title texts
constexpr int kMaxVariableName = (int)sizeof(globalVariableNames[0]) - 1;
// Object types a game configuration and a stage may list scripts for: those
// a type byte names, after the blank object and the player.
constexpr int kMaxScriptTypes = OBJECT_COUNT - kFirstScriptType;

// The name a built animation file takes after its source's; the engine opens
// whatever name the game configuration gives.
constexpr char kAnimationFileExtension[] = ".ani";

constexpr int Least(int a, int b) { return a < b ? a : b; }

// The longest path under its folder a source may name (a script, sound,
// music track, animation or sprite sheet): what the engine's narrowest field
// for such a path keeps whole. Those are a sprite sheet's slot name and a
// music track's file, which hold the path with its folder, and a sound
// effect's slot name and a player's script path, which hold it without.
constexpr int kMaxPath = Least(Least((int)sizeof(GFXSurface::fileName) - 1 - TextLength(kDataSprites),
                                     (int)sizeof(TrackInfo::fileName) - 1 - TextLength(kDataMusic)),
                               Least((int)sizeof(SFXInfo::name) - 1, (int)sizeof(PlayerScript::scriptPath) - 1));

// Bad pixels reported per picture; the rest are counted.
constexpr int kMaxPixelReports = 10;

struct ObjectTypeName {
    std::string name;
    int type;
};

// A sprite sheet a stage maps onto its own palette instead of the master.
struct SpritePalette {
    std::string owner; // the stage.json that claims it
    std::vector<Rgb> colours;
    bool ok = true;    // false when the stage's palette could not be read (reported there)
    const Rgb *data() const { return colours.data(); }
};

// A file a source names that the engine will look for at run time: checked
// once everything is built, against the built files.
struct Expected {
    std::string file;   // the source that names it
    std::string where;  // the place in it ("sounds[2]", "line 14")
    std::string caller; // what names it ("LoadSpriteSheet"), or empty
    std::string name;   // the name as written
    std::string prefix; // what the engine puts before the name to ask for it
    std::string folder; // where files of this kind are built, for a hint
};

// What a stage folder loads, for checks of sound effect numbers.
struct StageLoad {
    std::string folder;
    bool globalScripts = true;
    std::vector<std::string> scripts; // paths under scripts/
    int soundCount = 0;
};

struct Context {
    std::string src;      // source folder, ending with '/'
    std::string srcReal;  // the same, every link resolved, without the '/'
    BuildResult *result;
    Rgb master[kPaletteEntries];
    bool masterLoaded = false;
    std::vector<std::string> sourceFiles;    // every file of the source folder, sorted
    std::vector<ObjectTypeName> globalTypes; // object types 2.. from the manifest's scripts
    std::vector<std::string> globalNames;    // global variable names, in order
    std::vector<std::string> globalScripts;  // paths under scripts/, in type order
    std::vector<std::string> playerScripts;  // paths under scripts/
    std::vector<std::string> playerNames;
    int globalSoundCount = 0;
    std::vector<StageLoad> stageLoads;
    std::vector<std::string> checkedScripts; // script paths (under scripts/) already checked
    std::map<std::string, std::vector<ScriptCall>> scriptCalls; // path under scripts/ -> its calls
    std::vector<Expected> expected;
    std::vector<std::string> unbuilt; // files left out for problems already reported
    std::map<std::string, SpritePalette> spritePalettes; // path under sprites/ -> palette
    std::vector<BuildError> notes;

    void Error(const std::string &file, const std::string &message);
    void Note(const std::string &file, const std::string &message);
    void Add(const std::string &logicalPath, const std::vector<uint8_t> &data);
    void Expect(const Expected &e) { expected.push_back(e); }
    std::string Path(const std::string &rel) const { return src + rel; }
    // Errors so far, to tell whether a part of the build went wrong.
    size_t Mark() const { return result->errors.size(); }
    bool ErrorsSince(size_t mark) const { return result->errors.size() > mark; }
    // The regular file rel (relative to the source folder) is in the source
    // folder under exactly that name.
    bool HasSource(const std::string &rel) const;
    // "; did you mean 'x'?" for a missing source file: the nearest file of
    // the source folder, named relative to dir.
    std::string SourceHint(const std::string &rel, const std::string &dir = std::string()) const;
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
// Reads a Tiled map or tileset in either of Tiled's formats (by its name's
// extension) into the shape of Tiled's JSON, tile data decoded
// (host/dev/TiledMap.hpp); what cannot be read is reported.
bool LoadTiled(Context &ctx, const std::string &rel, Json *out);

// Reports every key of obj that is not one of known, with the nearest known
// key as a hint: a misspelt key would otherwise be ignored in silence.
void CheckKeys(Context &ctx, const std::string &file, const Json &obj, const std::string &where,
               const std::vector<std::string> &known);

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


// Palette sources: a PNG swatch (one pixel per entry, row by row) or an .act
// file, holding exactly `count` entries or a full 256 (whose entries
// start .. start + count - 1 are then used).
bool LoadPaletteSource(Context &ctx, const std::string &rel, int start, int count, Rgb *out);

// A PNG under the source folder mapped onto the palette and encoded as GIF.
// Without a master palette (already reported) nothing is converted.
bool ConvertSprite(Context &ctx, const std::string &rel, const Rgb *palette, std::vector<uint8_t> *gif);

// MapToPalette with every bad pixel reported against file (up to
// kMaxPixelReports, then a count of the rest).
bool MapPixels(Context &ctx, const std::string &file, const SourceImage &image, const Rgb *palette,
               std::vector<uint8_t> *pixels);

// The system menu's font when the game brings none: the engine's glyph
// layout drawn with the palette entry that reads best on the menu's
// background.
bool DefaultFontGif(const Rgb *palette256, std::vector<uint8_t> *gif, std::string *error);

// Once everything is built: every file a source names exists under the name
// the engine asks for, and the sound effects scripts play exist.
void CheckReferences(Context &ctx);

// Scripts: checks them with the engine's compiler (once per path) and adds
// them as Data/Scripts/<path>. Errors fail the build.
void AddScript(Context &ctx, const std::string &scriptPath, const std::string &referencedFrom);
// The "sounds" list of a game.json or stage.json (owner), checked; the names in order.
std::vector<std::string> ReadSoundList(Context &ctx, const std::string &file, const Json &owner);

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
