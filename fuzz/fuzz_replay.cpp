// The replay reader on arbitrary text: parsed straight and as a file, with
// a step limit from the first bytes. It must refuse or accept, never keep
// more steps than asked, and play back what it kept.
#include <stdint.h>

#include <string>
#include <vector>

#include "FuzzSupport.hpp"
#include "host/common/Replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const long keep = (long)(data[0] | (data[1] << 8)) % 5000;
    const std::string text((const char *)data + 2, size - 2);
    std::vector<host::ReplayRun> runs;
    std::string error;
    const bool ok = host::ParseReplayText(text, "fuzz.txt", &runs, &error, keep);
    if (!ok && (!runs.empty() || error.size() > 300))
        __builtin_trap(); // a refusal keeps nothing and says so in one short line
    long total = 0;
    for (const host::ReplayRun &r : runs) {
        if (r.count < 1)
            __builtin_trap();
        total += r.count;
    }
    if (keep > 0 && total > keep)
        __builtin_trap();
    host::ReplayPlayer player;
    player.Set(runs);
    long step = 1;
    for (const host::ReplayRun &r : runs) {
        if (player.HeldAt(step) != r.held || player.HeldAt(step + r.count - 1) != r.held)
            __builtin_trap();
        step += r.count;
    }
    if (player.HeldAt(step) != 0)
        __builtin_trap();

    const std::string path = FuzzDir() + "/replay.txt";
    FuzzWriteFile(path, data + 2, size - 2);
    std::vector<host::ReplayRun> fromFile;
    std::string fileError;
    if (host::LoadReplayFile(path, &fromFile, &fileError, keep) != ok || !(fromFile == runs))
        __builtin_trap(); // the file reads as its text does
    return 0;
}
