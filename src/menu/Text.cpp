#include "menu/Text.hpp"

TextMenu gameMenu[2];
int textMenuSurfaceNo = 0;

// in progress
void SetupTextMenu(TextMenu *menu, int rowCount) { menu->textDataPos = 0; menu->rowCount = (byte)rowCount; }
void AddTextMenuEntry(TextMenu *menu, const char *text) { (void)menu; (void)text; }
void EditTextMenuEntry(TextMenu *menu, const char *text, int rowID) { (void)menu; (void)text; (void)rowID; }
void LoadConfigListText(TextMenu *menu, int listNo) { (void)menu; (void)listNo; }
