// A stage folder, Data/Stages/<folder>/: the files it holds and how long a
// folder name and an act id may be, given that the engine builds each file's
// path in a buffer of kStagePathSize bytes and refuses a longer one.
#ifndef KESTAL_FORMATS_STAGEFOLDER_HPP
#define KESTAL_FORMATS_STAGEFOLDER_HPP

#include "formats/ActFile.hpp"
#include "formats/BackgroundsFile.hpp"
#include "formats/ChunksFile.hpp"
#include "formats/CollisionMasksFile.hpp"
#include "formats/DataFolders.hpp"
#include "formats/StageConfigFile.hpp"
#include "formats/TilesFile.hpp"

constexpr int kStagePathSize = 64;

constexpr int LongerOf(int a, int b) { return a > b ? a : b; }

// The longest name of a folder-level file.
constexpr int kLongestStageFile = LongerOf(
    LongerOf(LongerOf(TextLength(kStageConfigFile), TextLength(kChunksFile)),
             LongerOf(TextLength(kCollisionMasksFile), TextLength(kBackgroundsFile))),
    LongerOf(TextLength(kTilesGifFile), TextLength(kTilesGfxFile)));

// "Data/Stages/<folder>/<file>" with its terminator fits the buffer for every
// file of the folder, and "Data/Stages/<folder>/Act<id>.bin" for the longest
// folder.
constexpr int kMaxStageFolder = kStagePathSize - 1 - TextLength(kDataStages) - 1 - kLongestStageFile;
constexpr int kMaxActId = kStagePathSize - 1 - TextLength(kDataStages) - kMaxStageFolder - 1 -
                          TextLength(kActFilePrefix) - TextLength(kActFileExtension);

#endif
