// The log: printLog's debug lines (to standard output and log.txt in the
// per-game folder, when the settings turn it on) and printError's lines that
// are said whatever the settings.
#include "3ds/Log.hpp"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "3ds/Platform.hpp"

char basePath[512] = "/3ds/ZolanQuarrow/";
bool forceDebugLog = false;
bool engineDebugMode = false;

// Game strings reach the log through %s; a control byte in one would be
// written raw and could rewrite what a terminal shows, so each becomes \xNN.
// Line feeds that end the message are the message's own and stay. The result
// is cut, never mid-escape, to LOG_LINE_MAX characters.
static void EscapeLogText(const char *in, char *out)
{
    int end = (int)strlen(in);
    while (end > 0 && in[end - 1] == '\n') --end;
    int len = 0;
    for (int i = 0; i < end; ++i) {
        unsigned char c = (unsigned char)in[i];
        if (c < 0x20 || c == 0x7F) {
            if (len + 4 > LOG_LINE_MAX)
                break;
            snprintf(out + len, 5, "\\x%02x", c);
            len += 4;
        }
        else {
            if (len + 1 > LOG_LINE_MAX)
                break;
            out[len++] = (char)c;
        }
    }
    for (int i = end; in[i] && len < LOG_LINE_MAX; ++i) out[len++] = '\n';
    out[len] = 0;
}

// The log file stays open between lines; each line is flushed, so the log
// is whole however the program ends. It is opened again when the home folder
// moved or the file there is no longer the one open (removed, replaced, or
// made a link).
static FILE *logFile = nullptr;
static char logPath[600];

static void WriteLogLine(const char *text)
{
    printf("%s\n", text);

    char path[sizeof(logPath)];
    snprintf(path, sizeof(path), "%slog.txt", basePath);
    if (logFile && (strcmp(path, logPath) != 0 || !PlatformStillAtPath(logFile, path))) {
        fclose(logFile);
        logFile = nullptr;
    }
    if (!logFile) {
        // Appending through a link planted in the home folder would write outside it.
        logFile = PlatformOpenAppend(path);
        if (!logFile)
            return;
        memcpy(logPath, path, sizeof(logPath));
    }
    fprintf(logFile, "%s", text);
    fprintf(logFile, "\n");
    fflush(logFile);
}

// Formats a message and escapes it into text (LOG_LINE_MAX + 1 bytes).
static void FormatLogText(char *text, const char *msg, va_list args)
{
    char buffer[LOG_LINE_MAX + 1];
    vsnprintf(buffer, sizeof(buffer), msg, args);
    EscapeLogText(buffer, text);
}

void printLog(const char *msg, ...)
{
    if (!engineDebugMode && !forceDebugLog)
        return;

    char text[LOG_LINE_MAX + 1];
    va_list args;
    va_start(args, msg);
    FormatLogText(text, msg, args);
    va_end(args);

    if (forceDebugLog)
        fprintf(stderr, "%s\n", text);
    WriteLogLine(text);
}

const char *errorPrefix = "";

void printError(const char *msg, ...)
{
    char text[LOG_LINE_MAX + 1];
    va_list args;
    va_start(args, msg);
    FormatLogText(text, msg, args);
    va_end(args);

    fprintf(stderr, "%s%s\n", errorPrefix, text);
    if (engineDebugMode || forceDebugLog)
        WriteLogLine(text);
}
