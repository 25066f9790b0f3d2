#ifndef KESTAL_TEXT_HPP
#define KESTAL_TEXT_HPP

// Text menus: rows of system-font glyphs that scripts and the system menu
// fill, select in and draw.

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

// Rows drawn with the system font (sheet textMenuSurfaceNo), 8 pixels a
// glyph; the highlight picks the font's column of glyphs.
void DrawTextMenu(TextMenu *menu, int XPos, int YPos);
void DrawTextMenuEntry(TextMenu *menu, int rowID, int XPos, int YPos, int textHighlight);
void DrawStageTextEntry(TextMenu *menu, int rowID, int XPos, int YPos, int textHighlight);

#endif
