#ifndef KESTAL_LOG_HPP
#define KESTAL_LOG_HPP

// The log and the per-game folder it lives in: printLog's debug lines, on
// only when the settings say so, and printError's lines, said always.

// The console's per-game folder, where the log, the settings, the data pack
// and the mods live. On the console this is "/3ds/ZolanQuarrow/"; a desktop
// host points it at its home folder before start-up. Always ends with '/'.
extern char basePath[512];

// Set by a host that wants the log for this run whatever the settings say;
// the lines then also go to stderr. Never written back to the settings.
extern bool forceDebugLog;

// The settings' EngineDebugMode: the log writes nothing while it is off.
extern bool engineDebugMode;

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
