#ifndef KESTAL_FUZZ_SUPPORT_HPP
#define KESTAL_FUZZ_SUPPORT_HPP

// A scratch folder per fuzzing process, where inputs become files the engine
// can open.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

inline const std::string &FuzzDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/kestal-fuzz-XXXXXX";
        const char *d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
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
