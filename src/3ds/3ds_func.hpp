#ifndef KESTAL_3DS_FUNC_HPP
#define KESTAL_3DS_FUNC_HPP

// The console layer: the screens' start-up, the copy of a finished frame to
// the top screen, presentation, and the log. It sees no engine header: what
// it needs of the engine (the frame's width, the colour mode, whether the log
// is on) it owns or is handed.

#include "3ds/Console.hpp"

// The console's per-game folder. On the console this is "/3ds/ZolanQuarrow/";
// a desktop host points it at its home folder before start-up. Always ends
// with '/'.
extern char basePath[512];

// Set by a host that wants the log for this run whatever the settings say;
// the lines then also go to stderr. Never written back to the settings.
extern bool forceDebugLog;

// The width of the engine's frame (the renderer's SCREEN_XSIZE, set from the
// settings by SetScreenSize): defined here because the copy to the screen
// needs it and this layer includes no renderer header.
extern int SCREEN_XSIZE;

// The settings' EngineDebugMode: the log writes nothing while it is off.
extern bool engineDebugMode;

int _3ds_init();
// Chooses the top screen's pixel format for the engine's colour mode.
void _3ds_setColorDepth(int colourMode);
void CopyFrameBuffer16(u16 *ptr);
void CopyFrameBuffer8(const u8 *pixels, const u16 *palette, const u16 *waterPalette, int waterRow);
void CopyFrameBuffer32(u32 *ptr);
void _3ds_flip();
void _3ds_exit();

// Log lines are cut to this many characters.
#define LOG_LINE_MAX 255

void printLog(const char *msg, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// What stops the game or leaves part of it unread, said whatever the debug
// setting: one line on stderr (the console shows it on the bottom screen),
// after errorPrefix, and in the log when the log is on.
void printError(const char *msg, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Set by a desktop host to its program's name and ": ".
extern const char *errorPrefix;

#endif
