#ifndef KESTAL_STATEFILE_HPP
#define KESTAL_STATEFILE_HPP

// Saved state files (layout in formats/SavedStateFile.hpp): writing the
// running game's state through a scratch file and a rename, and reading one
// back, refused whole (nothing applied) when it is damaged, cut short, of
// another format version or engine build, or of another game.

#include <stddef.h>
#include <stdint.h>

// The state at the end of logic step `step`, as a whole file in memory.
// Returns a buffer to free() and its size in *size, or null with why in *why.
uint8_t *EncodeStateFile(uint64_t step, size_t *size, const char **why);
// Writes the file at path: a new scratch file beside it (never a file or
// link that was there), synced, then renamed over path. Null, or why not.
const char *SaveStateFile(const char *path, uint64_t step);

struct LoadedState {
    uint64_t step;
    // The buttons of that step, for the host's next scan.
    uint32_t held;
    uint32_t pressed;
};

// Checks a whole file's bytes and applies the state: null, or why it was
// refused (then nothing of it was applied).
const char *LoadStateBytes(const uint8_t *data, size_t size, int restoreFlags, LoadedState *loaded);
// The same for the file at path (a regular file, read whole first);
// kNoStateFile when nothing is there.
const char *LoadStateFile(const char *path, int restoreFlags, LoadedState *loaded);
extern const char kNoStateFile[];

#endif
