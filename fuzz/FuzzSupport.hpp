#ifndef KESTAL_FUZZ_SUPPORT_HPP
#define KESTAL_FUZZ_SUPPORT_HPP

// A scratch folder per fuzzing process, where inputs become files the engine
// can open.

#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

inline int FuzzRemoveEntry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// Removed when the fuzzer ends: thousands of runs would otherwise fill /tmp.
inline void FuzzRemoveDir();

inline const std::string &FuzzDir()
{
    // Never destroyed: the exit handler is registered while the name is being
    // made, so a static string's destructor, registered after it, would run
    // first and leave the handler a freed name.
    static const std::string *dir = [] {
        char tmpl[] = "/tmp/kestal-fuzz-XXXXXX";
        const char *d = mkdtemp(tmpl);
        if (d)
            atexit(FuzzRemoveDir);
        return new std::string(d ? d : "/tmp");
    }();
    return *dir;
}

inline void FuzzRemoveDir()
{
    // FTW_PHYS: links an input planted are removed, never followed.
    if (FuzzDir() != "/tmp")
        nftw(FuzzDir().c_str(), FuzzRemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

inline bool FuzzWriteFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    return true;
}

#endif
