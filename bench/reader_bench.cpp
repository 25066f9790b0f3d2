// Reading a 1 MiB pack entry through the engine's reader versus fread of the
// same loose file, in 1-byte and 4 KiB calls; opening an entry with active
// mods in the way; looking entries up in packs of 10 to 100,000 files, and
// opening such a pack (its index built) per entry.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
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
        // The factor is odd, so any 256 consecutive bytes hold all 256 values once.
        for (int i = 0; i < kFileSize; ++i) data[(size_t)i] = (unsigned char)(i * 131 + 7);
        FILE *f = fopen(loose.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);

        const std::string d = "Data/Game/", n = "Blob.bin";
        std::vector<unsigned char> p;
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) p.push_back((unsigned char)(v >> (8 * i)));
        };
        // The header size: 4 bytes for this number, 1 for the folder count, then a length byte,
        // the 10 characters of the folder name and a 4-byte offset, 20 in all.
        u32((uint32_t)(5 + 1 + d.size() + 4));
        p.push_back(1);
        p.push_back((unsigned char)d.size());
        p.insert(p.end(), d.begin(), d.end());
        // The folder's list starts right after the header, so its offset is 0.
        u32(0);
        p.push_back((unsigned char)n.size());
        p.insert(p.end(), n.begin(), n.end());
        u32(kFileSize);
        // Contents are stored complemented, one pass of ~ that the reader has to undo; the loose
        // file holds the plain bytes.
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
    // Built on first use and destroyed at exit, when the whole folder goes, along with the packs
    // LookupPack writes into it.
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
        // The chunk must divide the file size, or the last call would ask for bytes past the end:
        // 4096 takes 256 calls, 1 takes 1048576.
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
        // Opening and closing are inside the loop, as LoadFile and CloseFile are in the pack
        // version.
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
        // The slot is reset first, because this function is called more than once and must not
        // build on old entries.
        modList[m] = ModInfo();
        modList[m].active = true;
        // None of these names is the file opened below, so the mods never supply it and the pack
        // has to. With 16 mods there are 512 replaced names.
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
    // The mod list is global; emptying it keeps the benchmarks that follow free of its cost. A
    // failed open leaves the loop by break, so this still runs.
    for (int m = 0; m < mods; ++m) modList[m] = ModInfo();
    modCount = 0;
}
BENCHMARK(BM_PackLoadFileWithMods)->Arg(0)->Arg(16)->Arg(MOD_LIST_SIZE);

// A pack of `files` files spread evenly over `folders` folders
// ("Data/Folder000/" ...), named "File00000.bin" ... in pack order, of a few
// hundred bytes to a few KiB each (`large`: 10 to 50 KiB). Written once per
// shape, into KESTAL_BENCH_PACKS when that names a folder (where a later run
// finds it again: bench/pack_instructions.py runs one benchmark per process).
std::string LookupPack(int files, int folders, bool large = false)
{
    static std::map<std::pair<int, int>, std::string> made;
    const int key = large ? -folders : folders;
    auto it = made.find({ files, key });
    if (it != made.end())
        return it->second;
    const char *keep = getenv("KESTAL_BENCH_PACKS");
    const std::string path = std::string(keep && *keep ? keep : TheFiles().dir.c_str()) + "/Lookup-" +
                             std::to_string(files) + "-" + std::to_string(folders) + (large ? "-large" : "") + ".bin";
    if (keep && *keep && access((path + ".done").c_str(), F_OK) == 0) {
        made[{ files, key }] = path;
        return path;
    }
    std::vector<std::vector<unsigned char>> lists((size_t)folders);
    std::vector<std::string> names((size_t)folders);
    for (int d = 0; d < folders; ++d) {
        char name[32];
        snprintf(name, sizeof(name), "Data/Folder%03d/", d);
        names[(size_t)d] = name;
    }
    for (int i = 0; i < files; ++i) {
        std::vector<unsigned char> &l = lists[(size_t)(i * folders / files)];
        char name[32];
        snprintf(name, sizeof(name), "File%05d.bin", i);
        const uint32_t size = large ? 10240 + (uint32_t)(i * 7919 % 40960) : 300 + (uint32_t)(i * 37 % 3000);
        l.push_back((unsigned char)strlen(name));
        l.insert(l.end(), name, name + strlen(name));
        for (int b = 0; b < 4; ++b) l.push_back((unsigned char)(size >> (8 * b)));
        l.resize(l.size() + size, (unsigned char)i);
    }
    std::vector<unsigned char> p;
    auto u32 = [&](uint32_t v) {
        for (int b = 0; b < 4; ++b) p.push_back((unsigned char)(v >> (8 * b)));
    };
    uint32_t header = 5;
    for (const std::string &n : names) header += 1 + (uint32_t)n.size() + 4;
    u32(header);
    p.push_back((unsigned char)folders);
    uint32_t offset = 0;
    for (int d = 0; d < folders; ++d) {
        p.push_back((unsigned char)names[(size_t)d].size());
        p.insert(p.end(), names[(size_t)d].begin(), names[(size_t)d].end());
        u32(offset);
        offset += (uint32_t)lists[(size_t)d].size();
    }
    for (const auto &l : lists) p.insert(p.end(), l.begin(), l.end());
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(p.data(), 1, p.size(), f);
    fclose(f);
    if (keep && *keep) {
        f = fopen((path + ".done").c_str(), "wb");
        if (f)
            fclose(f);
    }
    made[{ files, key }] = path;
    return path;
}

// The logical path of file i of a LookupPack.
std::string LookupPath(int files, int folders, int i)
{
    char path[64];
    // The folder formula and both number formats must match those in LookupPack, or the name will
    // not be found. File 9999 of 10000 in 100 folders is Data/Folder099/File09999.bin.
    snprintf(path, sizeof(path), "Data/Folder%03d/File%05d.bin", i * folders / files, i);
    return path;
}

// Opening (LoadFile and CloseFile) the first file, the last file of the last
// folder, and a name missing from the last folder: what a look-up costs
// wherever the file is.
void PackLookup(benchmark::State &state, int which)
{
    const int files = (int)state.range(0);
    const int folders = (int)state.range(1);
    const std::string pack = LookupPack(files, folders);
    UseLooseFiles();
    modCount = 0;
    CheckBinFile(pack.c_str());
    std::string path = LookupPath(files, folders, which == 0 ? 0 : files - 1);
    if (which == 2)
        path.replace(path.size() - 4, 4, ".dat");
    for (auto _ : state) {
        FileInfo info;
        const bool found = LoadFile(path.c_str(), &info);
        if (found != (which != 2)) {
            state.SkipWithError("wrong look-up result");
            break;
        }
        CloseFile();
    }
}

void BM_PackLookupFirst(benchmark::State &state) { PackLookup(state, 0); }
void BM_PackLookupLast(benchmark::State &state) { PackLookup(state, 1); }
void BM_PackLookupMissing(benchmark::State &state) { PackLookup(state, 2); }

void LookupShapes(benchmark::internal::Benchmark *b)
{
    for (int files : { 10, 1000, 10000, 100000 }) {
        b->Args({ files, 1 });
        b->Args({ files, files < 100 ? files : 100 });
    }
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PackLookupFirst)->Apply(LookupShapes);
BENCHMARK(BM_PackLookupLast)->Apply(LookupShapes);
BENCHMARK(BM_PackLookupMissing)->Apply(LookupShapes);

// Opening the pack: what the look-ups' index costs once, at start-up.
void BM_PackOpen(benchmark::State &state)
{
    const int files = (int)state.range(0);
    const int folders = (int)state.range(1);
    const std::string pack = LookupPack(files, folders);
    for (auto _ : state) {
        UseLooseFiles();
        benchmark::DoNotOptimize(CheckBinFile(pack.c_str()));
    }
    state.counters["per_entry"] = benchmark::Counter((double)files * (double)state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PackOpen)->Apply(LookupShapes);

// Opening a pack of larger files (10 to 50 KiB), whose headers lie further
// apart than the small files' but mostly within one host read of each other.
void BM_PackOpenLarge(benchmark::State &state)
{
    const int files = (int)state.range(0);
    const std::string pack = LookupPack(files, 1, true);
    for (auto _ : state) {
        UseLooseFiles();
        benchmark::DoNotOptimize(CheckBinFile(pack.c_str()));
    }
    state.counters["per_entry"] = benchmark::Counter((double)files * (double)state.iterations(),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PackOpenLarge)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
