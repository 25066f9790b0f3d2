// kestal-tool build: the system menu's built-in font, for a game that brings
// none of its own (the menu would otherwise draw no text at all).
//
// The glyphs are drawn for this project: 5 x 7 shapes inside the font's
// 8 x 8 cells. Which cell a character lands in is asked of the engine's own
// text menus, so the sheet follows their glyph numbering wherever it goes.

#include <stdlib.h>
#include <string.h>

#include "BuildInternal.hpp"
#include "formats/SystemFont.hpp"
#include "menu/SystemMenu.hpp"
#include "menu/Text.hpp"

namespace tool {
namespace build {

namespace {

struct Glyph {
    char c;
    const char *rows[7];
};

// In drawing order: where two characters share a cell, the first keeps it
// (letters and digits before the punctuation that shares their numbers).
const Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "####.", "#...#", "#...#", "#...#", "####."}},
    {'C', {".####", "#....", "#....", "#....", "#....", "#....", ".####"}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#..##", "#.#.#", "#.#.#", "#.#.#", "##..#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "..##.", ".#...", "#....", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", "..#..", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'?', {".###.", "#...#", "....#", "..##.", "..#..", ".....", "..#.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".....", "..#.."}},
    {',', {".....", ".....", ".....", ".....", ".....", "..#..", ".#..."}},
    {':', {".....", "..#..", ".....", ".....", ".....", "..#..", "....."}},
    {';', {".....", "..#..", ".....", ".....", ".....", "..#..", ".#..."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'*', {".....", "#.#.#", ".###.", "#####", ".###.", "#.#.#", "....."}},
    {'&', {".##..", "#..#.", ".##..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'|', {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
};

// The glyph number the engine's text menus store for c.
int GlyphNumber(char c)
{
    static TextMenu menu;
    SetupTextMenu(&menu, 0);
    const char text[2] = {c, 0};
    AddTextMenuEntry(&menu, text);
    return (uint8_t)menu.textData[menu.entryStart[0]];
}

int Luma(const Rgb &c) { return 299 * c.r + 587 * c.g + 114 * c.b; }

} // namespace

bool DefaultFontGif(const Rgb *palette, std::vector<uint8_t> *gif, std::string *error)
{
    // Plain text in the entry that stands out most from the menu's
    // background; highlighted text in the palette's gold (or, on a light
    // background, its dark red) when that still stands out, else cut out of
    // a cell of the plain ink.
    const int background = Luma(palette[SYSMENU_BACKGROUND]);
    auto contrast = [&](int i) { return abs(Luma(palette[i]) - background); };
    int ink = 1;
    for (int i = 1; i < kPaletteEntries; ++i)
        if (contrast(i) > contrast(ink))
            ink = i;
    const bool dark = background < 128 * 1000;
    const int bright = dark ? NearestPaletteEntry(palette, 255, 208, 32) : NearestPaletteEntry(palette, 160, 16, 16);
    const bool inverse = bright == ink || contrast(bright) * 2 < contrast(ink);

    // Glyph g is drawn from sheet row (g - 1) * kFontCellSize, plain from
    // column 0 and highlighted from kFontHighlightColumn.
    const int width = kFontSheetWidth, height = kFontSheetHeight;
    std::vector<uint8_t> pixels((size_t)width * height, 0);
    bool taken[kFontGlyphCount + 1] = {};
    auto draw = [&](int g, const Glyph &glyph) {
        for (int y = 0; y < kFontCellSize; ++y)
            for (int x = 0; x < kFontCellSize; ++x) {
                const bool on = y < 7 && x >= 1 && x <= 5 && glyph.rows[y][x - 1] == '#';
                uint8_t *row = &pixels[(size_t)((g - 1) * kFontCellSize + y) * width];
                row[x] = on ? (uint8_t)ink : 0;
                row[kFontHighlightColumn + x] = inverse ? (on ? 0 : (uint8_t)ink) : (on ? (uint8_t)bright : 0);
            }
    };
    // Then lower-case letters, as capitals, where they have cells of their own.
    for (int pass = 0; pass < 2; ++pass)
        for (const Glyph &glyph : kGlyphs) {
            const bool letter = glyph.c >= 'A' && glyph.c <= 'Z';
            if (pass == 1 && !letter)
                continue;
            const int g = GlyphNumber(pass == 0 ? glyph.c : (char)(glyph.c + 32));
            if (g < 1 || g > kFontGlyphCount || taken[g])
                continue;
            taken[g] = true;
            draw(g, glyph);
        }
    return EncodeGif(width, height, pixels, palette, gif, error);
}

} // namespace build
} // namespace tool
