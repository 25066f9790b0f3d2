// What the image loaders read of a GIF sheet (sprite sheets, the system font,
// a stage's tiles) and so the form the builder writes every GIF in: sizes in
// 16-bit fields, a global colour table of the full 256 entries and no local
// table (the loaders read any encoder's tables and extensions). Palettes
// inside images are skipped, except a stage's tile colours.
#ifndef KESTAL_FORMATS_SPRITESHEETFILE_HPP
#define KESTAL_FORMATS_SPRITESHEETFILE_HPP

#include "formats/Fields.hpp"
#include "formats/PaletteFile.hpp"

// "GIF89a", skipped; then the logical screen's width and height, 16-bit
// little-endian each, which are the sheet's size.
constexpr int kGifSignatureBytes = 6;
// The two signatures there are; a sheet that starts otherwise is no GIF.
constexpr char kGifSignature87[] = "GIF87a";
constexpr char kGifSignature89[] = "GIF89a";
constexpr int kGifMaxSide = kMaxWordValue;
// The screen's flags, and an image's: bit 7 says a colour table follows,
// of 2 << (the low three bits) entries, so a full palette is size bits 7.
constexpr int kGifTableFlag = 0x80;
constexpr int kGifTableSizeMask = 7;
constexpr int kGifFullTableBits = 7;
static_assert((2 << kGifFullTableBits) == kPaletteEntries, "a full GIF colour table is the whole palette");
// Bits per colour the builder declares.
constexpr int kGifColourResolution = 8;
// Between the global table and the picture come extensions: the
// introducer, a label byte, then sub-blocks (a length byte and that many
// bytes) up to a length of 0. The labels GIF89a defines: plain text, graphic
// control, comment, application. The picture starts at the image separator,
// followed by the image's left, top, width and height (16-bit each) and its
// flags, then its local colour table when the flags announce one.
constexpr char kGifExtensionIntroducer = '!';
constexpr int kGifExtensionLabels[] = { 0x01, 0xF9, 0xFE, 0xFF };
constexpr char kGifImageSeparator = ',';
constexpr int kGifImageFrameBytes = 8;
constexpr int kGifInterlacedFlag = 0x40;

#endif
