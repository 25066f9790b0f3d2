#ifndef KESTAL_HOST_DEV_GAMENAMES_HPP
#define KESTAL_HOST_DEV_GAMENAMES_HPP

// The names a game source folder gives its scripts: the global variables and
// the object types of game.json and of each stage's stage.json, numbered as
// `kestal-tool build` numbers them, for `kestal-tool script check --game`.

#include <string>
#include <vector>

namespace tool {

struct GameObjectType {
    std::string name;
    int type = 0;
    std::string stage; // the stage folder of a stage's own type; empty for the manifest's
};

struct GameStageScripts {
    std::string folder;
    bool globalScripts = true;
    std::vector<std::string> scripts; // paths under scripts/, in type order
    std::vector<std::string> names;   // the type names of those scripts
};

struct GameNames {
    std::vector<std::string> globals;             // in game.json's order
    std::vector<std::string> globalScripts;       // paths under scripts/, object types 2, 3, ...
    std::vector<GameObjectType> globalTypes;
    std::vector<GameStageScripts> stages;         // every stage folder the stage lists name, once
};

// Reads SRC/game.json and the stage.json of every stage folder its lists
// name. Nothing outside SRC is read: a folder name that is not a plain name
// or a file that leads out of SRC is passed over. False, with *error, when
// game.json cannot be read or is not a JSON object.
bool ReadGameNames(const std::string &src, GameNames *out, std::string *error);

// The object types a script of the folder sees, where script is the file's
// path under scripts/: the manifest's types (where the stages that load the
// file load them) and the own types of every stage that loads it. A script no
// stage names (a player script, a file in the making) sees the manifest's
// types and every stage's own ones.
std::vector<GameObjectType> TypesSeenBy(const GameNames &game, const std::string &script);

// A name a game source folder may give a stage folder or an act: letters,
// digits, '_' and '-' only (no path, nothing to climb), at most maxLength
// characters (kMaxStageFolder, kMaxActId).
bool PlainSourceName(const std::string &name, size_t maxLength);

// The key in game.json's "stages" of the engine's stage list `list`
// (STAGELIST_*), empty for none.
const char *StageListKey(int list);

} // namespace tool

#endif
