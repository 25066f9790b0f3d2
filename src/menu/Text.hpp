/*
 * Declares the text menu: a fixed glyph store cut into rows, together with the cursor and layout
 * its screen uses.
 */
#ifndef KESTAL_TEXT_HPP
#define KESTAL_TEXT_HPP

#include <stdint.h>

typedef uint8_t byte;

#define TEXTDATA_MAX 4096
#define TEXTENTRY_MAX 128

struct TextMenu {
    char textData[TEXTDATA_MAX];
    // An index into textData; the row's end comes from entrySize, as no terminator is stored.
    int entryStart[TEXTENTRY_MAX];
    int entrySize[TEXTENTRY_MAX];
    byte entryHighlight[TEXTENTRY_MAX];
    int textDataPos;
    byte rowCount;
    byte alignment;
    byte selectionCount;
    byte selection1;
    byte selection2;
};

enum TextMenuAlignments {
    MENU_ALIGN_LEFT,
    MENU_ALIGN_RIGHT,
    MENU_ALIGN_CENTER,
};

extern TextMenu gameMenu[2];
extern int textMenuSurfaceNo;

void SetupTextMenu(TextMenu *menu, int rowCount);
void AddTextMenuEntry(TextMenu *menu, const char *text);
void EditTextMenuEntry(TextMenu *menu, const char *text, int rowID);
void LoadConfigListText(TextMenu *menu, int listNo);

#endif
