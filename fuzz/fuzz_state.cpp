// Saved state files on an engine with no game loaded: the first byte picks
// how the rest is read. Even: as a whole file, header, compression and
// checksums included. Odd: as changes to the bare engine's own state
// (records of a 3-byte offset, a length byte and that many bytes), wrapped
// in a sound file of this engine and game, so that any value reaches the
// checks and the restore. A file is refused or applied, never read or
// written outside the engine's tables. With KESTAL_STATE_SEEDS set to a
// folder, the target writes its seeds there first.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "3ds/Platform.hpp"
#include "3ds/Screen.hpp"
#include "FuzzSupport.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "formats/SavedStateFile.hpp"
#include "game/SavedState.hpp"
#include "game/StateFile.hpp"

namespace {

// A whole file around the state's bytes, as the engine writes one.
std::vector<uint8_t> Wrap(const uint8_t *state, size_t size)
{
    StateHeader h = {};
    h.version = kStateFormatVersion;
    snprintf(h.gameTitle, sizeof(h.gameTitle), "%s", Engine.gameWindowText);
    GameIdentity(h.identity);
    h.layout = StateLayout();
    h.frameWidth = (uint32_t)SCREEN_XSIZE;
    h.stateSize = (uint32_t)size;
    h.stateCrc = StateCrc32(state, size);
    std::vector<uint8_t> file(STATEHDR_SIZE + size + size / 100 + 64);
    const long packed = PlatformDeflate(state, (long)size, file.data() + STATEHDR_SIZE, (long)file.size() - STATEHDR_SIZE);
    if (packed < 0)
        return {};
    h.packedSize = (uint32_t)packed;
    EncodeStateHeader(h, file.data());
    file.resize(STATEHDR_SIZE + (size_t)packed);
    return file;
}

// The mode byte, then the bytes.
void WriteSeed(const std::string &path, uint8_t mode, const std::vector<uint8_t> &bytes)
{
    std::vector<uint8_t> seed(bytes.size() + 1);
    seed[0] = mode;
    if (!bytes.empty())
        memcpy(seed.data() + 1, bytes.data(), bytes.size());
    FuzzWriteFile(path, seed.data(), seed.size());
}

void WriteSeeds(const char *dir)
{
    std::vector<uint8_t> state(StateMaxSize());
    state.resize(CaptureState(state.data(), (uint32_t)state.size()));
    WriteSeed(std::string(dir) + "/bare-engine-file", 0, Wrap(state.data(), state.size()));
    // Changes: the first entity's type, a draw list's length, a sheet's name.
    const std::vector<uint8_t> changes = { 0x00, 0x10, 0x00, 2, 0x41, 0x42, 0x00, 0x80, 0x01, 4, 0xFF, 0xFF, 0, 0 };
    WriteSeed(std::string(dir) + "/bare-engine-changed", 1, changes);
}

bool Prepare()
{
    UseLooseFiles();
    // The game's identity reads the working folder's Data/ tree: an empty one.
    if (chdir(FuzzDir().c_str()) != 0)
        return false;
    if (const char *seeds = getenv("KESTAL_STATE_SEEDS"))
        WriteSeeds(seeds);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = Prepare();
    if (!ready || size < 1)
        return 0;
    std::vector<uint8_t> before(StateMaxSize());
    before.resize(CaptureState(before.data(), (uint32_t)before.size()));
    const char *why = nullptr;
    if (data[0] % 2 == 0) {
        why = LoadStateBytes(data + 1, size - 1, RESTORE_MUSIC, nullptr);
    }
    else {
        std::vector<uint8_t> state = before;
        for (size_t i = 1; i + 4 <= size;) {
            const size_t at = (size_t)data[i] | ((size_t)data[i + 1] << 8) | ((size_t)data[i + 2] << 16);
            const size_t n = data[i + 3];
            i += 4;
            for (size_t k = 0; k < n && i < size; ++k, ++i)
                if (at + k < state.size())
                    state[at + k] = data[i];
        }
        const std::vector<uint8_t> file = Wrap(state.data(), state.size());
        why = LoadStateBytes(file.data(), file.size(), RESTORE_MUSIC, nullptr);
    }
    if (why) {
        // Refused: nothing of it was applied, and the reason is one line.
        std::vector<uint8_t> after(StateMaxSize());
        after.resize(CaptureState(after.data(), (uint32_t)after.size()));
        if (after != before || strchr(why, '\n'))
            __builtin_trap();
    }
    else {
        // Applied: put the bare engine back for the next input.
        RestoreState(before.data(), (uint32_t)before.size(), RESTORE_MUSIC);
    }
    return 0;
}
