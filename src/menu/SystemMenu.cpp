// The built-in system menu of a loose-file game: its screens (main, player,
// stage list, stage, mods), their navigation and drawing, and the boot
// straight into the first stage when a data pack is in use. Not a debugging
// aid. It calls back into the engine (configuration reload, stage start),
// which calls it every step in ENGINE_SYSMENU: that cycle is the engine's own.
#include "menu/SystemMenu.hpp"

#include <ctype.h>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Mods.hpp"
#include "gfx/SpriteSheets.hpp"
#include "input/Input.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "render/Drawing.hpp"
#include "render/Sprites.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageState.hpp"

// Rows of the stage-list screen that name a list. The screen shows the lists
// in the game configuration's order (kStageListOfFileList), which puts the
// special list (index 3) above the bonus list (index 2).
static const int stageListRows[STAGELIST_MAX] = { 3, 5, 7, 9 };

static bool ConfirmPressed() { return keyPress.start || keyPress.A; }

static void SetMenuTitle(TextMenu *menu, const char *title)
{
    SetupTextMenu(menu, 0);
    AddTextMenuEntry(menu, title);
}

static void BuildMainMenu()
{
    TextMenu *menu = &gameMenu[0];
    SetMenuTitle(menu, "KESTAL ZOLAN DEFAULT MENU");
    for (int i = 0; i < 6; ++i) AddTextMenuEntry(menu, " ");
    AddTextMenuEntry(menu, "1 PLAYER");
    AddTextMenuEntry(menu, " ");
    AddTextMenuEntry(menu, "MODS");
    AddTextMenuEntry(menu, " ");
    AddTextMenuEntry(menu, "QUIT");
    menu->alignment = MENU_ALIGN_CENTER;
    menu->selectionCount = 2;
    menu->selection1 = 0;
    menu->selection2 = 7;
}

// Title and player names; the caller sets gameMenu[0]'s layout, which
// differs between coming from the main screen and coming back.
static void BuildPlayerSelect()
{
    SetMenuTitle(&gameMenu[0], "SELECT A PLAYER");
    SetupTextMenu(&gameMenu[1], 0);
    LoadConfigListText(&gameMenu[1], 0);
    gameMenu[1].alignment = MENU_ALIGN_LEFT;
    gameMenu[1].selectionCount = 1;
    gameMenu[1].selection1 = 0;
}

static void BuildStageListSelect()
{
    TextMenu *menu = &gameMenu[0];
    SetMenuTitle(menu, "SELECT A STAGE LIST");
    AddTextMenuEntry(menu, " ");
    AddTextMenuEntry(menu, " ");
    AddTextMenuEntry(menu, "   PRESENTATION");
    AddTextMenuEntry(menu, " ");
    AddTextMenuEntry(menu, "   REGULAR");
    AddTextMenuEntry(menu, " ");
    AddTextMenuEntry(menu, "   SPECIAL");
    AddTextMenuEntry(menu, " ");
    AddTextMenuEntry(menu, "   BONUS");
}

// "<NAME>: ACTIVE"/"<NAME>: INACTIVE", padded so both states have the same
// length and a row can be rewritten in place. A long name is cut to what one
// row can hold.
static void GetModRowText(int modID, char *dest, int capacity)
{
    const char *name = modList[modID].name.c_str();
    const char *state = modList[modID].active ? "  Active" : "Inactive";
    int pos = 0;
    for (int i = 0; name[i] && pos < capacity - 11; ++i) dest[pos++] = name[i];
    dest[pos++] = ':';
    dest[pos++] = ' ';
    for (int i = 0; state[i]; ++i) dest[pos++] = state[i];
    dest[pos] = 0;
    for (int i = 0; i < pos; ++i) dest[i] = (char)toupper((unsigned char)dest[i]);
}

static void BuildModMenu()
{
    SetMenuTitle(&gameMenu[0], "MOD LIST");
    gameMenu[0].alignment = MENU_ALIGN_CENTER;
    gameMenu[0].selectionCount = 1;

    TextMenu *list = &gameMenu[1];
    SetupTextMenu(list, 0);
    int count = modCount < TEXTENTRY_MAX ? modCount : TEXTENTRY_MAX;
    if (modCount > count)
        printLog("Mod list: showing the first %d of %d mods", count, modCount);
    char row[0x80];
    for (int m = 0; m < count; ++m) {
        GetModRowText(m, row, (int)sizeof(row));
        // The list is drawn in mode 3, which reads these flags; a stage list
        // shown before may have left its own marks here.
        list->entryHighlight[m] = 0;
        AddTextMenuEntry(list, row);
    }
    list->alignment = MENU_ALIGN_RIGHT;
    list->selectionCount = 3;
    list->selection1 = 0;
}

// Up and down on gameMenu[1]'s cursor, wrapping at both ends.
static void NavigateList()
{
    TextMenu *list = &gameMenu[1];
    int rows = list->rowCount;
    if (rows == 0) {
        list->selection1 = 0;
        return;
    }
    int sel = list->selection1;
    if (keyPress.down)
        sel = sel + 1 >= rows ? 0 : sel + 1;
    if (keyPress.up)
        sel = sel - 1 < 0 ? rows - 1 : sel - 1;
    list->selection1 = (byte)sel;
}

// Up and down on gameMenu[0]'s second selection in steps of two rows,
// cycling over first..last.
static void NavigateFixedRows(int first, int last)
{
    int sel = gameMenu[0].selection2;
    if (keyPress.down)
        sel += 2;
    if (keyPress.up)
        sel -= 2;
    if (sel > last)
        sel = first;
    if (sel < first)
        sel = last;
    gameMenu[0].selection2 = (byte)sel;
}

// The palette and the font the menu is drawn with; a mod may replace either.
static void LoadMenuGraphics()
{
    ClearGraphicsData();
    LoadPalette(kMasterPalettePath, 0, PALETTE_SIZE);
    textMenuSurfaceNo = 0;
    LoadGIFFile(kSystemFontPath, 0);
}

static void StartFirstStage()
{
    ClearGraphicsData();
    ClearAnimationData();
    LoadPalette(kMasterPalettePath, 0, PALETTE_SIZE);
    activeStageList = STAGELIST_PRESENTATION;
    stageMode = STAGEMODE_LOAD;
    stageListPosition = 0;
    Engine.gameMode = ENGINE_MAINGAME;
}

void InitSystemMenu()
{
    xScrollOffset = 0;
    yScrollOffset = 0;
    StopMusic();
    ReleaseStageSfx();
    fadeMode = 0;

    if (UsingDataPack()) {
        ClearGraphicsData();
        for (int p = 0; p < PLAYER_COUNT; ++p) playerScriptList[p].scriptPath[0] = 0;
        LoadPalette(kMasterPalettePath, 0, PALETTE_SIZE);
        LoadPlayerFromList(0, 0);
        activeStageList = STAGELIST_PRESENTATION;
        stageMode = STAGEMODE_LOAD;
        stageListPosition = 0;
        Engine.gameMode = ENGINE_MAINGAME;
    }
    else {
        Engine.gameMode = ENGINE_SYSMENU;
        LoadMenuGraphics();
        BuildMainMenu();
        stageMode = DEVMENU_MAIN;
    }
}

static void ProcessMainScreen()
{
    NavigateFixedRows(7, 11);
    DrawTextMenu(&gameMenu[0], SCREEN_CENTERX, 72);

    if (ConfirmPressed()) {
        switch (gameMenu[0].selection2) {
            case 7:
                // gameMenu[0] keeps the main screen's layout.
                BuildPlayerSelect();
                stageMode = DEVMENU_PLAYERSEL;
                break;
            case 9:
                BuildModMenu();
                stageMode = DEVMENU_MODMENU;
                break;
            case 11: Engine.running = false; break;
            default: break;
        }
    }
    else if (keyPress.B) {
        StartFirstStage();
    }
}

static void ProcessPlayerSelect()
{
    NavigateList();
    DrawTextMenu(&gameMenu[0], SCREEN_CENTERX - 4, 72);
    DrawTextMenu(&gameMenu[1], SCREEN_CENTERX - 40, 96);

    if (ConfirmPressed()) {
        LoadPlayerFromList(gameMenu[1].selection1, 0);
        BuildStageListSelect();
        gameMenu[0].alignment = MENU_ALIGN_LEFT;
        gameMenu[0].selection2 = 3;
        stageMode = DEVMENU_STAGELISTSEL;
    }
    else if (keyPress.B) {
        BuildMainMenu();
        stageMode = DEVMENU_MAIN;
    }
}

static void ProcessStageListSelect()
{
    NavigateFixedRows(3, 9);
    DrawTextMenu(&gameMenu[0], SCREEN_CENTERX - 80, 72);

    int row = gameMenu[0].selection2;
    for (int l = 0; l < STAGELIST_MAX; ++l) {
        if (row == stageListRows[l])
            activeStageList = kStageListOfFileList[l];
    }

    if (stageListCount[activeStageList] > 0 && ConfirmPressed()) {
        SetMenuTitle(&gameMenu[0], "SELECT A STAGE");
        SetupTextMenu(&gameMenu[1], 0);
        LoadConfigListText(&gameMenu[1], (row - 3) / 2 + 1);
        gameMenu[0].alignment = MENU_ALIGN_CENTER;
        gameMenu[0].selectionCount = 1;
        gameMenu[1].alignment = MENU_ALIGN_RIGHT;
        gameMenu[1].selectionCount = 3;
        gameMenu[1].selection1 = 0;
        stageMode = DEVMENU_STAGESEL;
    }
    else if (keyPress.B) {
        BuildPlayerSelect();
        gameMenu[0].alignment = MENU_ALIGN_CENTER;
        stageMode = DEVMENU_PLAYERSEL;
    }
}

static void ProcessStageSelect()
{
    NavigateList();
    DrawTextMenu(&gameMenu[0], SCREEN_CENTERX - 4, 40);
    DrawTextMenu(&gameMenu[1], SCREEN_CENTERX + 100, 64);

    if (ConfirmPressed()) {
        stageMode = STAGEMODE_LOAD;
        stageListPosition = gameMenu[1].selection1;
        Engine.gameMode = ENGINE_MAINGAME;
    }
    else if (keyPress.B) {
        BuildStageListSelect();
        int row = 3;
        for (int l = 0; l < STAGELIST_MAX; ++l) {
            if (kStageListOfFileList[l] == activeStageList)
                row = stageListRows[l];
        }
        gameMenu[0].alignment = MENU_ALIGN_LEFT;
        gameMenu[0].selectionCount = 2;
        gameMenu[0].selection2 = (byte)row;
        stageMode = DEVMENU_STAGELISTSEL;
    }
}

static void ProcessModMenu()
{
    NavigateList();

    TextMenu *list = &gameMenu[1];
    int sel = list->selection1;
    if ((keyPress.A || keyPress.start || keyPress.left || keyPress.right) && list->rowCount > 0 && sel < modCount) {
        ToggleMod(sel);
        char row[0x80];
        GetModRowText(sel, row, (int)sizeof(row));
        EditTextMenuEntry(list, row, sel);
    }

    if (keyPress.B) {
        BuildMainMenu();
        stageMode = DEVMENU_MAIN;
        // Mods may redirect the configuration, the global effects and what
        // the menu itself is drawn with.
        Engine.LoadGameConfig(kGameConfigPath);
        ReleaseGlobalSfx();
        LoadGlobalSfx();
        LoadMenuGraphics();
        saveMods();
    }

    DrawTextMenu(&gameMenu[0], SCREEN_CENTERX - 4, 40);
    DrawTextMenu(&gameMenu[1], SCREEN_CENTERX + 100, 64);
}

void ProcessSystemMenu()
{
    ClearScreen(SYSMENU_BACKGROUND);
    CheckKeyDown(&keyDown, 0xFF);
    CheckKeyPress(&keyPress, 0xFF);

    switch (stageMode) {
        case DEVMENU_MAIN: ProcessMainScreen(); break;
        case DEVMENU_PLAYERSEL: ProcessPlayerSelect(); break;
        case DEVMENU_STAGELISTSEL: ProcessStageListSelect(); break;
        case DEVMENU_STAGESEL: ProcessStageSelect(); break;
        case DEVMENU_MODMENU: ProcessModMenu(); break;
        default: break;
    }
}
