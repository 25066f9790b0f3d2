#ifndef KESTAL_3DS_FUNC_HPP
#define KESTAL_3DS_FUNC_HPP

#include "3ds/Console.hpp"

// The console's per-game folder. On the console this is "/3ds/ZolanQuarrow/";
// a desktop host points it at its home folder before start-up. Always ends
// with '/'.
extern char basePath[512];

// Set by a host that wants the log for this run whatever the settings say;
// the lines then also go to stderr. Never written back to the settings.
extern bool forceDebugLog;

int _3ds_init();
void _3ds_setColorDepth();
void CopyFrameBuffer16(u16 *ptr);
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
