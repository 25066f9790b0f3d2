// Text menus: rows of glyphs built from texts and the game configuration's
// stage lists, and their drawing with the system font.
#include "menu/Text.hpp"

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/Wrap.hpp"
#include "formats/SystemFont.hpp"
#include "render/Sprites.hpp"

// Stores menu rows as glyph numbers packed end to end in textData, with each row's start and
// length kept beside them. SetupTextMenu empties a menu, then AddTextMenuEntry or
// LoadConfigListText appends rows, and EditTextMenuEntry rewrites one in place. DrawTextMenu reads
// the layout and selection fields, which the caller must set itself, and sends each row to
// DrawTextRow.
TextMenu gameMenu[2];
int textMenuSurfaceNo = 0;

// Glyph numbers of the system font: letters from 1, digits from 27, space 0.
static inline char GlyphOf(char c)
{
    if (c == ' ')
        return 0;
    if (c >= '0' && c <= '9')
        return (char)(c - 21);
    // 'A' (65) becomes 1. ':' (58) becomes -6, which DrawTextRow reads back as the byte 250.
    if (c >= ':' && c <= 'e')
        return (char)(c - 64);
    return c;
}

void SetupTextMenu(TextMenu *menu, int rowCount)
{
    // Only the write position and row count are reset; alignment, selections and highlight marks
    // survive from the menu's last use.
    menu->textDataPos = 0;
    menu->rowCount = (byte)rowCount;
}

void AddTextMenuEntry(TextMenu *menu, const char *text)
{
    if (menu->rowCount >= TEXTENTRY_MAX) {
        printLog("Text menu full (%d rows), row dropped", TEXTENTRY_MAX);
        return;
    }
    int row = menu->rowCount;
    // A position outside the store is moved to its end, so the row is added empty instead of
    // writing out of bounds.
    if (menu->textDataPos < 0 || menu->textDataPos > TEXTDATA_MAX)
        menu->textDataPos = TEXTDATA_MAX;
    menu->entryStart[row] = menu->textDataPos;
    menu->entrySize[row] = 0;
    int i = 0;
    for (; text[i] && menu->textDataPos < TEXTDATA_MAX; ++i) {
        menu->textData[menu->textDataPos++] = GlyphOf(text[i]);
        menu->entrySize[row]++;
    }
    // Text left over means the store filled up first; the row still counts, with the glyphs that
    // fitted.
    if (text[i])
        printLog("Text menu full (%d glyphs), row cut", TEXTDATA_MAX);
    menu->rowCount++;
}

void EditTextMenuEntry(TextMenu *menu, const char *text, int rowID)
{
    if (rowID < 0 || rowID >= TEXTENTRY_MAX)
        return;
    // Row starts never move here. With this row at 10 and the next at 18, eight glyphs fit, and a
    // row shortened earlier can grow back to that length.
    int start = menu->entryStart[rowID];
    // The row may grow up to the next row's start (the store's end for the
    // last row); a longer text would overwrite its neighbour.
    int end = rowID + 1 < menu->rowCount ? menu->entryStart[rowID + 1] : menu->textDataPos;
    if (end > TEXTDATA_MAX)
        end = TEXTDATA_MAX;
    if (start < 0 || start > end) {
        menu->entrySize[rowID] = 0;
        return;
    }
    int i = 0;
    for (; text[i] && start + i < end; ++i) menu->textData[start + i] = GlyphOf(text[i]);
    if (text[i])
        printLog("Text menu row %d: edited text longer than the row, cut", rowID);
    menu->entrySize[rowID] = i;
}

struct ConfigListRead {
    // Handed to the row callbacks through the reader's user pointer: the menu to fill and the one
    // list wanted from it.
    TextMenu *menu;
    int listNo;
};

static void AddPlayerRow(void *user, int index, const ConfigString strings[3])
{
    const ConfigListRead *r = (const ConfigListRead *)user;
    if (r->listNo == 0)
        AddTextMenuEntry(r->menu, strings[2].text);
}

// Lists are numbered from 1 in the file's order, not the engine's.
static void AddStageRow(void *user, int list, int index, const ConfigString strings[3], byte highlight)
{
    const ConfigListRead *r = (const ConfigListRead *)user;
    if (r->listNo != list + 1)
        return;
    // The mark is stored by position in the list, while the text goes to the next free row; the
    // two agree only if the menu was empty beforehand.
    if (index < TEXTENTRY_MAX)
        r->menu->entryHighlight[index] = highlight;
    AddTextMenuEntry(r->menu, strings[2].text);
}

void LoadConfigListText(TextMenu *menu, int listNo)
{
    // List 0 is the players, 1 and up the stage lists. Both callbacks are set, and each ignores
    // entries that are not of the wanted list.
    ConfigListRead read = { menu, listNo };
    GameConfigReader reader = {};
    reader.user = &read;
    reader.lastSection = GAMECONFIG_STAGES;
    reader.player = AddPlayerRow;
    reader.stage = AddStageRow;
    ReadGameConfig(kGameConfigPath, reader);
}

// Draws a row's glyphs from the font sheet at the given highlight column;
// the row's last glyph uses lastHighlight instead.
static void DrawTextRow(TextMenu *menu, int rowID, int XPos, int YPos, int textHighlight, int lastHighlight)
{
    if (rowID < 0 || rowID >= TEXTENTRY_MAX)
        return;
    int pos = menu->entryStart[rowID];
    int size = menu->entrySize[rowID];
    for (int i = 0; i < size; ++i, ++pos) {
        if (pos < 0 || pos >= TEXTDATA_MAX)
            break;
        byte c = (byte)menu->textData[pos];
        // Glyph 0 is a space: nothing is drawn, but the position still advances. The sheet stacks
        // glyphs downwards from 1, hence c - 1.
        if (c)
            DrawSprite(XPos, YPos, kFontCellSize, kFontCellSize, i == size - 1 ? lastHighlight : textHighlight,
                       (c - 1) * kFontCellSize, textMenuSurfaceNo);
        XPos = WrapAdd(XPos, kFontCellSize);
    }
}

void DrawTextMenuEntry(TextMenu *menu, int rowID, int XPos, int YPos, int textHighlight)
{
    DrawTextRow(menu, rowID, XPos, YPos, textHighlight, textHighlight);
}

void DrawStageTextEntry(TextMenu *menu, int rowID, int XPos, int YPos, int textHighlight)
{
    // Column 0 for the last glyph leaves it unhighlighted while the rest of the row is lit.
    DrawTextRow(menu, rowID, XPos, YPos, textHighlight, 0);
}

void DrawTextMenu(TextMenu *menu, int XPos, int YPos)
{
    // In mode 3 the second selection follows the cursor: the nearest row at or above it marked 1.
    // With marks on rows 0 and 4 and the cursor on 6 it is 4; 255 matches no row.
    if (menu->selectionCount == 3) {
        menu->selection2 = 255;
        for (int i = 0; i <= menu->selection1 && i < TEXTENTRY_MAX; ++i) {
            if (menu->entryHighlight[i] == 1)
                menu->selection2 = (byte)i;
        }
    }
    int rows = menu->rowCount < TEXTENTRY_MAX ? menu->rowCount : TEXTENTRY_MAX;
    for (int i = 0; i < rows; ++i) {
        // A script places menus anywhere; positions wrap as on the console.
        int y = WrapAdd(YPos, kFontCellSize * i);
        int x;
        switch (menu->alignment) {
            case 0: x = XPos; break;
            case 1: x = WrapSub(XPos, menu->entrySize[i] * kFontCellSize); break;
            // Halving in whole glyphs keeps rows on the cell grid: five glyphs shift left by two
            // cells.
            case 2: x = WrapSub(XPos, (menu->entrySize[i] >> 1) * kFontCellSize); break;
            default: return;
        }
        switch (menu->selectionCount) {
            case 1: DrawTextMenuEntry(menu, i, x, y, i == menu->selection1 ? kFontHighlightColumn : 0); break;
            case 2:
                DrawTextMenuEntry(menu, i, x, y, (i == menu->selection1 || i == menu->selection2) ? kFontHighlightColumn : 0);
                break;
            case 3:
                DrawTextMenuEntry(menu, i, x, y, i == menu->selection1 ? kFontHighlightColumn : 0);
                if (i == menu->selection2 && i != menu->selection1)
                    DrawStageTextEntry(menu, i, x, y, kFontHighlightColumn);
                break;
            default: return;
        }
    }
}
