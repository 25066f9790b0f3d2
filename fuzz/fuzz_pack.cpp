// Pack lookups and reads on arbitrary pack bytes.
#include <string.h>

#include "FuzzSupport.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string pack = FuzzDir() + "/Data.bin";
    FuzzWriteFile(pack, data, size);
    UseLooseFiles();
    if (!CheckBinFile(pack.c_str()))
        return 0;

    // Look up a fixed path and one named by the input itself (the first
    // directory entry's name), so both misses and hits are explored.
    char named[256] = "Data/Game/GameConfig.bin";
    if (size > 6) {
        size_t len = data[5];
        if (len > 0 && 6 + len <= size && len < 200) {
            memcpy(named, data + 6, len);
            strcpy(named + len, "x.bin");
        }
    }
    const char *paths[] = { "Data/Game/GameConfig.bin", named, "noslash" };
    for (const char *p : paths) {
        FileInfo info;
        if (!LoadFile(p, &info))
            continue;
        uint8_t buf[4096];
        FileRead(buf, 1);
        FileRead(buf, sizeof(buf));
        FileInfo saved;
        GetFileInfo(&saved);
        SetFilePosition(0);
        FileRead(buf, 16);
        ReachedEndOfFile();
        CloseFile();
        SetFileInfo(&saved);
        FileRead(buf, 100);
        SetFilePosition(info.fileSize + 100);
        FileRead(buf, 10);
        CloseFile();
    }
    return 0;
}
