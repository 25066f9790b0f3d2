// What the image loaders read of a GIF sheet (sprite sheets, the system font,
// a stage's tiles) and so the form the builder writes every GIF in: sizes in
// 16-bit fields, a global colour table of the full 256 entries and no local
// table. Palettes inside images are skipped, except a stage's tile colours.
#ifndef KESTAL_FORMATS_SPRITESHEETFILE_HPP
#define KESTAL_FORMATS_SPRITESHEETFILE_HPP

#include "formats/Fields.hpp"
#include "formats/PaletteFile.hpp"

// "GIF89a", skipped; then the logical screen's width and height, 16-bit
// little-endian each, which are the sheet's size.
constexpr int kGifSignatureBytes = 6;
constexpr int kGifMaxSide = kMaxWordValue;
// The screen's flags: the low three bits give a colour table of
// 2 << bits entries, so a full palette is size bits 7.
constexpr int kGifTableSizeMask = 7;
constexpr int kGifFullTableBits = 7;
static_assert((2 << kGifFullTableBits) == kPaletteEntries, "a full GIF colour table is the whole palette");
// Bits per colour the builder declares.
constexpr int kGifColourResolution = 8;
// Extensions are skipped up to the image separator; after it come the
// image's left, top, width and height (16-bit each) and its flags.
constexpr char kGifImageSeparator = ',';
constexpr int kGifImageFrameBytes = 8;
constexpr int kGifInterlacedFlag = 0x40;
constexpr int kGifLocalTableFlag = 0x80;
// The loaders skip a local colour table as this many entries, whatever its
// size bits say: the builder writes none.
constexpr int kGifLocalTableEntries = 128;

#endif
