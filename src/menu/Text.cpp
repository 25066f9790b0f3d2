#include "menu/Text.hpp"

#include "3ds/3ds_func.hpp"
#include "data/Reader.hpp"

TextMenu gameMenu[2];
int textMenuSurfaceNo = 0;

// Glyph numbers of the system font: letters from 1, digits from 27, space 0.
static inline char GlyphOf(char c)
{
    if (c == ' ')
        return 0;
    if (c >= '0' && c <= '9')
        return (char)(c - 21);
    if (c >= ':' && c <= 'e')
        return (char)(c - 64);
    return c;
}

void SetupTextMenu(TextMenu *menu, int rowCount)
{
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
    if (menu->textDataPos < 0 || menu->textDataPos > TEXTDATA_MAX)
        menu->textDataPos = TEXTDATA_MAX;
    menu->entryStart[row] = menu->textDataPos;
    menu->entrySize[row] = 0;
    int i = 0;
    for (; text[i] && menu->textDataPos < TEXTDATA_MAX; ++i) {
        menu->textData[menu->textDataPos++] = GlyphOf(text[i]);
        menu->entrySize[row]++;
    }
    if (text[i])
        printLog("Text menu full (%d glyphs), row cut", TEXTDATA_MAX);
    menu->rowCount++;
}

void EditTextMenuEntry(TextMenu *menu, const char *text, int rowID)
{
    if (rowID < 0 || rowID >= TEXTENTRY_MAX)
        return;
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

static byte ReadConfigByte()
{
    byte b = 0;
    FileRead(&b, 1);
    return b;
}

static void ReadString(char *dest)
{
    byte len = ReadConfigByte();
    for (int i = 0; i < 256; ++i) dest[i] = 0;
    FileRead(dest, len);
    dest[len] = 0;
}

void LoadConfigListText(TextMenu *menu, int listNo)
{
    FileInfo info;
    if (!LoadFile("Data/Game/GameConfig.bin", &info))
        return;

    char text[257];
    for (int t = 0; t < 3; ++t) ReadString(text);
    int count = ReadConfigByte();
    for (int s = 0; s < count; ++s) ReadString(text);
    count = ReadConfigByte();
    for (int v = 0; v < count; ++v) {
        ReadString(text);
        byte value[4];
        FileRead(value, 4);
    }
    count = ReadConfigByte();
    for (int s = 0; s < count; ++s) ReadString(text);

    count = ReadConfigByte();
    for (int p = 0; p < count; ++p) {
        ReadString(text);
        ReadString(text);
        ReadString(text);
        if (listNo == 0)
            AddTextMenuEntry(menu, text);
    }

    for (int list = 1; list <= 4; ++list) {
        count = ReadConfigByte();
        for (int s = 0; s < count; ++s) {
            ReadString(text);
            ReadString(text);
            ReadString(text);
            byte highlight = ReadConfigByte();
            if (listNo == list) {
                if (s < TEXTENTRY_MAX)
                    menu->entryHighlight[s] = highlight;
                AddTextMenuEntry(menu, text);
            }
        }
    }
    CloseFile();
}
