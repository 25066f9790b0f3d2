// Saved state files: the header (formats/SavedStateFile.hpp) around the
// state compressed in zlib's format by the platform, written through a
// scratch file and a rename, and read back with every check made before
// anything is applied.
#include "game/StateFile.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3ds/Platform.hpp"
#include "3ds/Screen.hpp"
#include "engine/KestalEngine.hpp"
#include "formats/SavedStateFile.hpp"
#include "game/SavedState.hpp"

#ifndef KESTAL_ENGINE_VERSION
#define KESTAL_ENGINE_VERSION "0.1.0"
#endif

namespace {

StateHeader HeaderOfThisGame()
{
    StateHeader h = {};
    h.version = kStateFormatVersion;
    snprintf(h.engineVersion, sizeof(h.engineVersion), "%s", KESTAL_ENGINE_VERSION);
    snprintf(h.gameTitle, sizeof(h.gameTitle), "%s", Engine.gameWindowText);
    GameIdentity(h.identity);
    h.layout = StateLayout();
    h.frameWidth = (uint32_t)SCREEN_XSIZE;
    return h;
}

// Why a sound header is not for this engine and game, or null.
const char *Foreign(const StateHeader &file, const StateHeader &ours)
{
    static char why[200];
    if (file.version != ours.version) {
        snprintf(why, sizeof(why), "it is of saved state format %u; this kestal reads format %u", (unsigned)file.version,
                 (unsigned)ours.version);
        return why;
    }
    if (file.layout != ours.layout) {
        snprintf(why, sizeof(why), "it was saved by another engine build (kestal %s) that keeps other values",
                 file.engineVersion);
        return why;
    }
    if (memcmp(file.identity, ours.identity, sizeof(ours.identity)) != 0) {
        if (strcmp(file.gameTitle, ours.gameTitle) == 0)
            snprintf(why, sizeof(why), "it was saved with another build of this game (its files have changed since)");
        else
            snprintf(why, sizeof(why), "it belongs to another game ('%s')", file.gameTitle);
        return why;
    }
    if (file.frameWidth != ours.frameWidth) {
        snprintf(why, sizeof(why), "it was saved with a frame %u pixels wide; this game runs at %u", (unsigned)file.frameWidth,
                 (unsigned)ours.frameWidth);
        return why;
    }
    return nullptr;
}

} // namespace

uint8_t *EncodeStateFile(uint64_t step, size_t *size, const char **why)
{
    const uint32_t max = StateMaxSize();
    uint8_t *state = (uint8_t *)malloc(max);
    if (!state) {
        *why = "no memory for the state";
        return nullptr;
    }
    const uint32_t stateSize = CaptureState(state, max);
    // zlib's bound for a stream that does not shrink, and the header.
    const long room = (long)stateSize + (long)(stateSize >> 12) + (long)(stateSize >> 14) + 64;
    uint8_t *file = stateSize ? (uint8_t *)malloc((size_t)STATEHDR_SIZE + (size_t)room) : nullptr;
    if (!file) {
        free(state);
        *why = stateSize ? "no memory for the file" : "the state does not fit";
        return nullptr;
    }
    const long packed = PlatformDeflate(state, (long)stateSize, file + STATEHDR_SIZE, room);
    if (packed < 0) {
        free(state);
        free(file);
        *why = "the state could not be compressed";
        return nullptr;
    }
    StateHeader h = HeaderOfThisGame();
    h.step = step;
    h.stateSize = stateSize;
    h.packedSize = (uint32_t)packed;
    h.stateCrc = StateCrc32(state, stateSize);
    free(state);
    EncodeStateHeader(h, file);
    *size = (size_t)STATEHDR_SIZE + (size_t)packed;
    return file;
}

const char *SaveStateFile(const char *path, uint64_t step)
{
    const char *why = nullptr;
    size_t size = 0;
    uint8_t *file = EncodeStateFile(step, &size, &why);
    if (!file)
        return why;
    // A new file of its own, synced, then renamed over path: never a file or
    // link that was there, and a process stopped halfway leaves the old one.
    const int result = PlatformReplaceFile(path, (const char *)file, (int)size);
    free(file);
    switch (result) {
        case PLATFORM_WRITE_DONE: return nullptr;
        case PLATFORM_WRITE_NOT_CREATED: return "cannot create a file there";
        case PLATFORM_WRITE_NOT_WRITTEN: return "cannot write the file (is the disk full?)";
        default: return "cannot put the file in place";
    }
}

const char *LoadStateBytes(const uint8_t *data, size_t size, int restoreFlags, LoadedState *loaded)
{
    StateHeader file;
    if (const char *why = DecodeStateHeader(data, size, &file))
        return why;
    const StateHeader ours = HeaderOfThisGame();
    if (const char *why = Foreign(file, ours))
        return why;
    static char why[160];
    const size_t packedAt = STATEHDR_SIZE;
    if (size - packedAt < file.packedSize) {
        snprintf(why, sizeof(why), "it is cut short (%zu of %zu bytes)", size, (size_t)(packedAt + file.packedSize));
        return why;
    }
    if (size - packedAt > file.packedSize)
        return "it is damaged (there are bytes after its end)";
    if (file.stateSize > kStateMaxSize || file.stateSize > StateMaxSize())
        return "it is damaged (it says it holds more than any state)";
    // Hosts count steps in a long, 32 bits on the console's CPU (over a
    // year of play at 60 a second).
    if (file.step > (uint64_t)kStateStepMax)
        return "it is damaged (its step is beyond any run's)";
    uint8_t *state = (uint8_t *)malloc(file.stateSize ? file.stateSize : 1);
    if (!state)
        return "no memory for the state";
    const long got = PlatformInflate(data + packedAt, (long)file.packedSize, state, (long)file.stateSize);
    const char *refusal = nullptr;
    if (got < 0 || (uint32_t)got != file.stateSize)
        refusal = "it is damaged (its compressed state cannot be read)";
    else if (StateCrc32(state, file.stateSize) != file.stateCrc)
        refusal = "it is damaged (its state's checksum does not match)";
    // RestoreState refuses only what CheckState finds, before it applies
    // anything.
    else if (const char *bad = RestoreState(state, file.stateSize, restoreFlags)) {
        snprintf(why, sizeof(why), "it is damaged (%s)", bad);
        refusal = why;
    }
    else if (loaded) {
        loaded->step = file.step;
        StateButtons(state, &loaded->held, &loaded->pressed);
    }
    free(state);
    return refusal;
}

const char kNoStateFile[] = "there is no such file";

const char *LoadStateFile(const char *path, int restoreFlags, LoadedState *loaded)
{
    long long size = 0;
    int kind = PLATFORM_ENTRY_NONE;
    // Opened before it is judged, so what is judged is what is read.
    FILE *f = PlatformOpenFile(path, &size, &kind);
    if (!f) {
        if (kind == PLATFORM_ENTRY_NONE)
            return kNoStateFile;
        if (kind != PLATFORM_ENTRY_FILE)
            return "it is not a regular file";
        return "it cannot be read";
    }
    if (size > (long long)STATEHDR_SIZE + kStateMaxSize) {
        fclose(f);
        return "it is far larger than any saved state";
    }
    uint8_t *data = (uint8_t *)malloc(size ? (size_t)size : 1);
    if (!data) {
        fclose(f);
        return "no memory for the file";
    }
    const size_t got = fread(data, 1, (size_t)size, f);
    fclose(f);
    const char *why = got == (size_t)size ? LoadStateBytes(data, got, restoreFlags, loaded) : "it cannot be read";
    free(data);
    return why;
}
