#ifndef KESTAL_SYSTEMMENU_HPP
#define KESTAL_SYSTEMMENU_HPP

// The built-in menu of a loose-file game. Its current screen lives in
// stageMode while the engine is in ENGINE_SYSMENU.

// The system font's path and layout.
#include "formats/SystemFont.hpp"

enum DevMenuMenus {
    DEVMENU_MAIN = 0,
    DEVMENU_PLAYERSEL = 1,
    DEVMENU_STAGELISTSEL = 2,
    DEVMENU_STAGESEL = 3,
    DEVMENU_MODMENU = 4,
};

// The palette entry the menu's screen is cleared with, under its text.
#define SYSMENU_BACKGROUND 240

// A data pack boots straight into the first stage of the first list; loose
// files get the system menu's main screen.
void InitSystemMenu();
// One logic step of the system menu: input, navigation, drawing.
void ProcessSystemMenu();

#endif
