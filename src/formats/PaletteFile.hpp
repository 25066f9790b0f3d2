// Palette files (.act): a flat array of colours, 3 bytes each (red, green,
// blue), entry i at byte 3 * i, no header; a whole palette is 256 entries,
// as a palette index is one byte. The master palette is the one every stage
// folder and the system menu start from.
#ifndef KESTAL_FORMATS_PALETTEFILE_HPP
#define KESTAL_FORMATS_PALETTEFILE_HPP

#include "formats/DataFolders.hpp"
#include "formats/Fields.hpp"

constexpr char kMasterPalettePath[] = DATA_PALETTES "MasterPalette.act";

constexpr int kColourBytes = 3;
constexpr int kPaletteEntries = kMaxByteValue + 1;
constexpr int kPaletteFileSize = kPaletteEntries * kColourBytes;

#endif
