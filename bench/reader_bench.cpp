// Reading a 1 MiB pack entry through the engine's reader versus fread of the
// same loose file, in 1-byte and 4 KiB calls; and opening an entry with
// active mods in the way.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"

namespace {

const int kFileSize = 1 << 20;

struct Files {
    std::string dir, pack, loose;
    Files()
    {
        char tmpl[] = "/tmp/kestal-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        pack = dir + "/Data.bin";
        loose = dir + "/Blob.bin";
        std::vector<unsigned char> data(kFileSize);
        for (int i = 0; i < kFileSize; ++i) data[(size_t)i] = (unsigned char)(i * 131 + 7);
        FILE *f = fopen(loose.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);

        const std::string d = "Data/Game/", n = "Blob.bin";
        std::vector<unsigned char> p;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) p.push_back((unsigned char)(v >> (8 * i)));
        };
        u32((uint32_t)(5 + 1 + d.size() + 4));
        p.push_back(1);
        p.push_back((unsigned char)d.size());
        p.insert(p.end(), d.begin(), d.end());
        u32(0);
        p.push_back((unsigned char)n.size());
        p.insert(p.end(), n.begin(), n.end());
        u32(kFileSize);
        for (unsigned char c : data) p.push_back((unsigned char)~c);
        f = fopen(pack.c_str(), "wb");
        fwrite(p.data(), 1, p.size(), f);
        fclose(f);
    }
    ~Files()
    {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
};

Files &TheFiles()
{
    static Files files;
    return files;
}

void BM_PackFileRead(benchmark::State &state)
{
    const int chunk = (int)state.range(0);
    std::vector<unsigned char> buf((size_t)chunk);
    CheckBinFile(TheFiles().pack.c_str());
    for (auto _ : state) {
        FileInfo info;
        if (!LoadFile("Data/Game/Blob.bin", &info)) {
            state.SkipWithError("pack entry not found");
            break;
        }
        for (int done = 0; done < kFileSize; done += chunk) FileRead(buf.data(), chunk);
        benchmark::DoNotOptimize(buf.data());
        CloseFile();
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_PackFileRead)->Arg(1)->Arg(4096);

void BM_LooseFread(benchmark::State &state)
{
    const int chunk = (int)state.range(0);
    std::vector<unsigned char> buf((size_t)chunk);
    for (auto _ : state) {
        FILE *f = fopen(TheFiles().loose.c_str(), "rb");
        for (int done = 0; done < kFileSize; done += chunk) benchmark::DoNotOptimize(fread(buf.data(), 1, (size_t)chunk, f));
        benchmark::DoNotOptimize(buf.data());
        fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_LooseFread)->Arg(1)->Arg(4096);

// Opening a pack entry while N active mods, each replacing 32 other files,
// are searched first: the cost the mod list adds to every LoadFile.
void BM_PackLoadFileWithMods(benchmark::State &state)
{
    const int mods = (int)state.range(0);
    for (int m = 0; m < mods; ++m) {
        modList[m] = ModInfo();
        modList[m].active = true;
        for (int f = 0; f < 32; ++f)
            modList[m].fileMap["data/sprites/mod" + std::to_string(m) + "/sheet" + std::to_string(f) + ".gif"] =
                TheFiles().loose;
    }
    modCount = mods;
    CheckBinFile(TheFiles().pack.c_str());
    for (auto _ : state) {
        FileInfo info;
        if (!LoadFile("Data/Game/Blob.bin", &info)) {
            state.SkipWithError("pack entry not found");
            break;
        }
        CloseFile();
    }
    for (int m = 0; m < mods; ++m) modList[m] = ModInfo();
    modCount = 0;
}
BENCHMARK(BM_PackLoadFileWithMods)->Arg(0)->Arg(16)->Arg(MOD_LIST_SIZE);

} // namespace

BENCHMARK_MAIN();
