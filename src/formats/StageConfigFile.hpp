// A stage folder's configuration, StageConfig.bin.
//
//   1 byte         nonzero: compile the game configuration's scripts first
//   32 colours     palette entries 96-127, 3 bytes each (red, green, blue)
//   scripts        count byte, then paths under Data/Scripts/ (strings), the
//                  object types after the game's
//   sound effects  count byte, then paths under Data/SoundFX/ (strings), the
//                  slots after the game's
#ifndef KESTAL_FORMATS_STAGECONFIGFILE_HPP
#define KESTAL_FORMATS_STAGECONFIGFILE_HPP

#include "formats/PaletteFile.hpp"

constexpr char kStageConfigFile[] = "StageConfig.bin";

// The stage's own palette entries; tiles bring theirs from the tile graphics.
constexpr int kStagePaletteFirst = 96;
constexpr int kStagePaletteCount = 32;

#endif
