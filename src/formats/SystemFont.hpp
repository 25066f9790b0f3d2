// The system menu's font, Data/Game/SystemText.gif: one 8 x 8 cell per glyph
// number a text menu stores (1-255; 0 draws nothing), glyph g in the rows
// from (g - 1) * 8, drawn plain from column 0 and highlighted from column 8.
#ifndef KESTAL_FORMATS_SYSTEMFONT_HPP
#define KESTAL_FORMATS_SYSTEMFONT_HPP

#include "formats/DataFolders.hpp"
#include "formats/Fields.hpp"

constexpr char kSystemFontPath[] = DATA_GAME "SystemText.gif";

constexpr int kFontCellSize = 8;
constexpr int kFontHighlightColumn = kFontCellSize;
constexpr int kFontGlyphCount = kMaxByteValue;
constexpr int kFontSheetWidth = kFontHighlightColumn + kFontCellSize;
constexpr int kFontSheetHeight = kFontGlyphCount * kFontCellSize;

#endif
