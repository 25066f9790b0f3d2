// The game's identity for saved states: a digest of what the game is made
// of (its configuration as read, its data pack or Data/ tree, the active
// mods' files), so a state is never applied to another game or build.
#include <stdio.h>
#include <string.h>

#include "3ds/Platform.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "game/SavedState.hpp"
#include "gfx/Video.hpp"

namespace {

// Two 64-bit FNV-1a lanes over the same bytes, the second fed each byte
// mixed with its lane's own state, so that one collision is not the other's.
struct Digest {
    uint64_t a = 0xcbf29ce484222325ull;
    uint64_t b = 0x84222325cbf29ce4ull;

    void Add(const void *data, size_t n)
    {
        const uint8_t *p = (const uint8_t *)data;
        for (size_t i = 0; i < n; ++i) {
            a = (a ^ p[i]) * 0x100000001b3ull;
            b = (b ^ (uint8_t)(p[i] + (b >> 56))) * 0x100000001b3ull;
        }
    }
    void AddText(const char *text) { Add(text, strlen(text) + 1); }
    void AddNumber(long long v) { Add(&v, sizeof(v)); }
};

// A regular file's bytes (anything else counts by its kind alone).
void AddHostFile(Digest &d, const char *path)
{
    long long size = 0;
    int kind = PLATFORM_ENTRY_NONE;
    // What is read is what was looked at: a name swapped for a pipe in
    // between cannot block the digest.
    FILE *f = PlatformOpenFile(path, &size, &kind);
    d.AddNumber(f ? PLATFORM_ENTRY_FILE : kind);
    if (!f) {
        if (kind == PLATFORM_ENTRY_FILE)
            d.AddNumber(-1);
        return;
    }
    static uint8_t chunk[1 << 16];
    size_t got;
    long long total = 0;
    while ((got = fread(chunk, 1, sizeof(chunk), f)) > 0) {
        d.Add(chunk, got);
        total += (long long)got;
    }
    fclose(f);
    d.AddNumber(total);
}

// Every file under folder, in the listing's byte order, by path and bytes.
// Links to folders are not followed (a tree that loops has no end).
void AddTree(Digest &d, const char *folder, int depth)
{
    if (depth > 16)
        return;
    PlatformFolder *dir = PlatformOpenFolder(folder);
    if (!dir)
        return;
    PlatformFolderEntry entry;
    while (PlatformReadFolder(dir, &entry)) {
        char path[1024];
        if (snprintf(path, sizeof(path), "%s/%s", folder, entry.name) >= (int)sizeof(path))
            continue;
        d.AddText(entry.name);
        if (entry.kind == PLATFORM_ENTRY_FOLDER) {
            if (!entry.link)
                AddTree(d, path, depth + 1);
        }
        else {
            AddHostFile(d, path);
        }
    }
    PlatformCloseFolder(dir);
}

} // namespace

void GameIdentity(uint8_t out[STATE_IDENTITY_SIZE])
{
    Digest d;
    // The pack's mode, whichever file (a mod's) was read last.
    const bool pack = UsingDataPack();
    // A playing video keeps the reader's one cursor between steps.
    FileInfo video;
    const bool videoOpen = videoPlaying;
    if (videoOpen)
        GetFileInfo(&video);
    // The configuration as the engine reads it, mods included.
    // LoadFile gives the file's own size, in a pack or not.
    FileInfo info = {};
    if (LoadFile(kGameConfigPath, &info)) {
        static uint8_t bytes[1 << 12];
        int left = info.fileSize;
        d.AddNumber(left);
        while (left > 0) {
            const int n = left < (int)sizeof(bytes) ? left : (int)sizeof(bytes);
            FileRead(bytes, n);
            d.Add(bytes, (size_t)n);
            left -= n;
        }
        CloseFile();
    }
    if (videoOpen)
        SetFileInfo(&video);
    if (pack) {
        d.AddText("pack");
        AddHostFile(d, binFileName);
    }
    else {
        d.AddText("loose");
        AddTree(d, "Data", 0);
    }
    for (int m = 0; m < modCount && m < MOD_LIST_SIZE; ++m) {
        if (!modList[m].active)
            continue;
        d.AddText(modList[m].name.c_str());
        for (const auto &file : modList[m].fileMap) {
            d.AddText(file.first.c_str());
            AddHostFile(d, file.second.c_str());
        }
    }
    for (int i = 0; i < 8; ++i) {
        out[i] = (uint8_t)(d.a >> (8 * i));
        out[8 + i] = (uint8_t)(d.b >> (8 * i));
    }
}
