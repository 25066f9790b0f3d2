// The game configuration file, Data/Game/GameConfig.bin: its sections in file
// order, the stage lists it stores and the order it stores them in. Strings
// are a length byte and that many characters, counts are one byte, and a
// variable's value is the one multi-byte number: 4 bytes, big-endian.
//
//   texts      window text, second text, description (3 strings)
//   scripts    count, then a path under Data/Scripts/ each (object types 2, 3, ...)
//   variables  count, then a name and a 4-byte value each
//   sfx        count, then a path under Data/SoundFX/ each
//   players    count, then animation file, script path, display name each
//   stages     STAGELIST_MAX lists in file order: count, then folder, act id,
//              name and a highlight byte each
#ifndef KESTAL_FORMATS_GAMECONFIGFILE_HPP
#define KESTAL_FORMATS_GAMECONFIGFILE_HPP

#include "formats/DataFolders.hpp"
#include "formats/Fields.hpp"

constexpr char kGameConfigPath[] = DATA_GAME "GameConfig.bin";

// The sections, in file order.
enum GameConfigSections {
    GAMECONFIG_TEXTS = 0,
    GAMECONFIG_SCRIPTS = 1,
    GAMECONFIG_VARIABLES = 2,
    GAMECONFIG_SFX = 3,
    GAMECONFIG_PLAYERS = 4,
    GAMECONFIG_STAGES = 5,
};

// Strings of the texts section, of a player and of a stage entry.
constexpr int kGameConfigTexts = 3;
constexpr int kGameConfigPlayerStrings = 3;
constexpr int kGameConfigStageStrings = 3; // folder, act id, name; then the highlight byte
// Bytes of a variable's value.
constexpr int kGameConfigValueBytes = 4;

// The engine's stage list numbers.
enum StageListNames {
    STAGELIST_PRESENTATION = 0,
    STAGELIST_REGULAR = 1,
    STAGELIST_BONUS = 2,
    STAGELIST_SPECIAL = 3,
    STAGELIST_MAX = 4,
};

// The engine's list number of each stage list, in the order the file stores
// them.
constexpr int kStageListOfFileList[STAGELIST_MAX] = { STAGELIST_PRESENTATION, STAGELIST_REGULAR, STAGELIST_SPECIAL,
                                                      STAGELIST_BONUS };

// Every engine list is stored exactly once.
constexpr bool EveryStageListStoredOnce()
{
    for (int list = 0; list < STAGELIST_MAX; ++list) {
        int stored = 0;
        for (int l : kStageListOfFileList) stored += l == list;
        if (stored != 1)
            return false;
    }
    return true;
}
static_assert(EveryStageListStoredOnce(), "the file order is an order of the engine's lists");

#endif
