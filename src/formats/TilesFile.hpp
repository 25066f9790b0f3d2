// A stage's tile graphics, 16x16Tiles.gif (or 16x16Tiles.gfx): 1024 tiles of
// 16 x 16 palette indices in one column, tile n in rows 16n to 16n + 15. The
// first pixel's colour is transparent. The file's 256-entry colour table
// brings the stage's tile colours, entries 128-255; the first 128 are skipped.
//
// The .gfx form: width and height (2 bytes each, ignored), 256 colours of 3
// bytes, then the pixels run-length coded: a byte other than 0xFF is a pixel,
// 0xFF 0xFF ends, 0xFF v n writes n pixels of v.
#ifndef KESTAL_FORMATS_TILESFILE_HPP
#define KESTAL_FORMATS_TILESFILE_HPP

#include "formats/PaletteFile.hpp"
#include "formats/SpriteSheetFile.hpp"

constexpr char kTilesGifFile[] = "16x16Tiles.gif";
constexpr char kTilesGfxFile[] = "16x16Tiles.gfx";

constexpr int kTileSide = 16;
constexpr int kTilePixels = kTileSide * kTileSide;
// A chunk entry names a tile in 10 bits.
constexpr int kTileNumberBits = 10;
constexpr int kTileCount = 1 << kTileNumberBits;
constexpr int kTilesetPixels = kTileCount * kTilePixels;

constexpr int kTilePaletteFirst = 128;
constexpr int kTilePaletteCount = kPaletteEntries - kTilePaletteFirst;

constexpr int kGfxSizeBytes = 4;
constexpr int kGfxRunEscape = 0xFF;

#endif
