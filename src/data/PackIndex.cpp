// An index of a data pack's directory, built once when the pack opens: a hash
// of every file list's names, answering as the format's directory walk does.
#include "data/PackIndex.hpp"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "formats/DataPack.hpp"

namespace {

const uint32_t NO_ENTRY = 0xFFFFFFFFu;

struct PackIndexEntry {
    uint32_t hash; // of the directory's number and the folded name
    uint32_t next; // the next entry of the same bucket, in pack order
    uint32_t nameAt;
    uint32_t dataStart;
    uint32_t size;
    byte nameLength;
    byte dir;
    bool accepted; // its data starts before the end of its list
};

struct PackIndexDir {
    char name[PACK_NAME_BUFFER];
    int length;
    uint32_t hash;
    // False for a name no look-up can match first: too long, or the same as
    // an earlier directory's.
    bool listed;
    long long start, end; // the file list's bytes
};

PackIndexDir indexDirs[kPackMaxDirectories];
int indexDirCount = 0;
PackIndexEntry *indexEntries = nullptr;
uint32_t *indexBuckets = nullptr;
uint32_t indexBucketMask = 0;
char *indexNames = nullptr;
bool indexReady = false;
long long indexPackSize = -1;

// The pack's bytes through a window of its own, so that building the index
// leaves the reader's buffer alone. Past the pack's end every byte is 0.
// The window is taken from the heap while the index is built (a smaller one
// of its own serves when the heap has no room).
const int WINDOW_BYTES = 0x40000;
const int SMALL_WINDOW_BYTES = 0x8000;
struct PackWindow {
    FILE *file;
    long long size;
    long long start;
    long long end;  // of the bytes held
    int fill;       // bytes the next refill reads
    int capacity;
    byte *bytes;
};
PackWindow packReadWindow;
byte smallWindow[SMALL_WINDOW_BYTES];

// Entry headers are at most 1 + kPackMaxName + kPackNumberBytes bytes. The
// directory is read a whole window at a time, files and all, so that a pack
// of files of up to some KiB costs one host read per many entries; past a
// file bigger than NEAR_GAP only the next header's few bytes are read, so
// that opening a pack of large files (music, videos) reads little more than
// its headers.
const int HEADER_BYTES = 1 + kPackMaxName + kPackNumberBytes;
const int HEADER_READ = 512;
const long long NEAR_GAP = 0x10000;
static_assert(HEADER_READ >= HEADER_BYTES && SMALL_WINDOW_BYTES >= HEADER_READ,
              "a refill holds the header it is made for");

void WindowRead(long long pos, int n, byte *dest)
{
    PackWindow &w = packReadWindow;
    const bool held = pos >= w.start && (pos + n <= w.end || w.end >= w.size);
    if (!held) {
        w.start = pos;
        w.end = pos;
        if (pos < w.size) {
            long long want = w.size - pos;
            if (want > w.fill)
                want = w.fill;
            if (fseek(w.file, (long)pos, SEEK_SET) == 0)
                w.end = pos + (long long)fread(w.bytes, 1, (size_t)want, w.file);
            // A short read leaves the rest as past the end.
            if (w.end < pos + want)
                w.size = w.end;
        }
    }
    for (int i = 0; i < n; ++i) {
        const long long at = pos + i;
        dest[i] = at < w.end ? w.bytes[at - w.start] : 0;
    }
}

// The longest header an entry at pos can have: in the window itself when it
// holds all of it (nearly always), else copied into spare with the bytes past
// the pack's end as 0.
const byte *HeaderAt(long long pos, byte *spare)
{
    const PackWindow &w = packReadWindow;
    if (pos >= w.start && pos + HEADER_BYTES <= w.end)
        return w.bytes + (pos - w.start);
    WindowRead(pos, HEADER_BYTES, spare);
    return spare;
}

long long WindowU32(long long pos)
{
    byte b[kPackNumberBytes];
    WindowRead(pos, kPackNumberBytes, b);
    return (long long)PackNumber(b);
}

// Two characters StrComp takes as equal differ by 0 or 32, so they agree in
// their low five bits: hashing those keeps every pair that may match in one
// bucket (StrComp itself then decides).
uint32_t FoldedHash(uint32_t h, const char *s, int n)
{
    for (int i = 0; i < n; ++i) h = (h ^ (uint32_t)(s[i] & 31)) * 16777619u;
    return (h ^ (uint32_t)n) * 16777619u;
}

uint32_t DirHash(const char *s, int n) { return FoldedHash(2166136261u, s, n); }
uint32_t NameHash(int dir, const char *s, int n) { return FoldedHash((2166136261u ^ (uint32_t)dir) * 16777619u, s, n); }

// The name of a length-prefixed field as StrComp sees it: up to its first 0.
int NameLength(const char *name, int len)
{
    const void *nul = memchr(name, 0, (size_t)len);
    return nul ? (int)((const char *)nul - name) : len;
}

// Passes every entry of a file list to visit, as the directory walk meets
// them; false when the entries seen so far exceed the index's capacity.
template <typename Visit>
bool ScanList(long long start, long long end, int *seen, Visit visit)
{
    long long p = start;
    packReadWindow.fill = packReadWindow.capacity;
    for (;;) {
        if (++*seen > PACK_INDEX_CAPACITY)
            return false;
        byte spare[HEADER_BYTES];
        const byte *header = HeaderAt(p, spare);
        const byte len = header[0];
        const char *name = (const char *)header + 1;
        const long long size = PackNumber(header + 1 + len);
        const long long dataStart = p + 1 + len + kPackNumberBytes;
        visit(name, NameLength(name, len), dataStart, size, dataStart < end);
        p = dataStart + size;
        if (p >= end)
            return true;
        packReadWindow.fill = size + 1 + len + kPackNumberBytes <= NEAR_GAP ? packReadWindow.capacity : HEADER_READ;
    }
}

bool IndexPackDirectory(long long packSize);

} // namespace

void ClearPackIndex()
{
    free(indexEntries);
    free(indexBuckets);
    free(indexNames);
    indexEntries = nullptr;
    indexBuckets = nullptr;
    indexNames = nullptr;
    indexBucketMask = 0;
    indexDirCount = 0;
    indexReady = false;
    indexPackSize = -1;
}

bool BuildPackIndex(FILE *pack, long long packSize)
{
    ClearPackIndex();
    if (!pack || packSize < 0)
        return false;
    packReadWindow.file = pack;
    packReadWindow.size = packSize;
    // No pack position is this far: the first read fills the window.
    packReadWindow.start = packReadWindow.end = 0x7FFFFFFFFFFFFFFFLL;
    packReadWindow.bytes = (byte *)malloc(WINDOW_BYTES);
    packReadWindow.capacity = packReadWindow.bytes ? WINDOW_BYTES : SMALL_WINDOW_BYTES;
    if (!packReadWindow.bytes)
        packReadWindow.bytes = smallWindow;
    packReadWindow.fill = packReadWindow.capacity;
    const bool built = IndexPackDirectory(packSize);
    if (packReadWindow.bytes != smallWindow)
        free(packReadWindow.bytes);
    packReadWindow.bytes = nullptr;
    return built;
}

namespace {

bool IndexPackDirectory(long long packSize)
{
    const long long headerSize = WindowU32(0);
    byte dirCount = 0;
    WindowRead(kPackNumberBytes, 1, &dirCount);
    long long offsets[kPackMaxDirectories];
    long long pos = kPackHeaderBytes;
    for (int d = 0; d < dirCount; ++d) {
        byte len = 0;
        WindowRead(pos, 1, &len);
        char name[kPackMaxName + 1];
        WindowRead(pos + 1, len, (byte *)name);
        offsets[d] = WindowU32(pos + 1 + len);
        pos += 1 + len + kPackNumberBytes;
        PackIndexDir &dir = indexDirs[d];
        dir.length = NameLength(name, len);
        dir.listed = dir.length < PACK_NAME_BUFFER;
        if (dir.listed) {
            memcpy(dir.name, name, (size_t)dir.length);
            dir.name[dir.length] = 0;
            dir.hash = DirHash(dir.name, dir.length);
        }
        for (int e = 0; e < d && dir.listed; ++e)
            if (indexDirs[e].listed && indexDirs[e].length == dir.length && !memcmp(indexDirs[e].name, dir.name, (size_t)dir.length))
                dir.listed = false;
    }
    for (int d = 0; d < dirCount; ++d) {
        PackIndexDir &dir = indexDirs[d];
        dir.start = headerSize + offsets[d];
        dir.end = d == dirCount - 1 ? packSize : headerSize + offsets[d + 1];
        if (dir.end > packSize)
            dir.end = packSize;
    }

    // One pass over the lists, so that a pack of many small files is read
    // once: entries and names go into blocks that double as they fill.
    int seen = 0;
    size_t entryRoom = 0, nameRoom = 0;
    uint32_t count = 0, nameAt = 0;
    bool noMemory = false;
    const auto grow = [&noMemory](void *block, size_t *room, size_t need, size_t unit, size_t first) -> void * {
        if (need <= *room)
            return block;
        size_t next = *room ? *room : first;
        while (next < need) next *= 2;
        void *grown = realloc(block, next * unit);
        if (!grown) {
            noMemory = true;
            return block;
        }
        *room = next;
        return grown;
    };
    for (int d = 0; d < dirCount && !noMemory; ++d) {
        const PackIndexDir &dir = indexDirs[d];
        if (!dir.listed || dir.start >= dir.end)
            continue;
        const bool fits = ScanList(dir.start, dir.end, &seen,
                                   [&](const char *name, int length, long long dataStart, long long size, bool accepted) {
                                       if (length >= PACK_NAME_BUFFER || noMemory)
                                           return;
                                       indexEntries = (PackIndexEntry *)grow(indexEntries, &entryRoom, count + 1,
                                                                             sizeof(PackIndexEntry), 64);
                                       indexNames = (char *)grow(indexNames, &nameRoom, nameAt + length + 1, 1, 1024);
                                       if (noMemory)
                                           return;
                                       PackIndexEntry &e = indexEntries[count++];
                                       e.hash = NameHash(d, name, length);
                                       e.nameAt = nameAt;
                                       e.nameLength = (byte)length;
                                       e.dir = (byte)d;
                                       e.dataStart = (uint32_t)dataStart;
                                       e.size = (uint32_t)size;
                                       e.accepted = accepted;
                                       memcpy(indexNames + nameAt, name, (size_t)length);
                                       indexNames[nameAt + length] = 0;
                                       nameAt += (uint32_t)length + 1;
                                   });
        if (!fits) {
            ClearPackIndex();
            printLog("Pack has more than %d entries; its files are found by walking its directory", PACK_INDEX_CAPACITY);
            return false;
        }
    }
    size_t buckets = 16;
    while (buckets < (size_t)count * 2) buckets <<= 1;
    indexBuckets = noMemory ? nullptr : (uint32_t *)malloc(buckets * sizeof(uint32_t));
    if (!indexBuckets) {
        ClearPackIndex();
        printLog("No memory for the pack's index; its files are found by walking its directory");
        return false;
    }
    indexBucketMask = (uint32_t)(buckets - 1);

    // Linked from the last entry to the first, each bucket lists its entries
    // in pack order, so the first match is the one the walk would meet first.
    for (size_t b = 0; b < buckets; ++b) indexBuckets[b] = NO_ENTRY;
    for (uint32_t i = count; i-- > 0;) {
        uint32_t &head = indexBuckets[indexEntries[i].hash & indexBucketMask];
        indexEntries[i].next = head;
        head = i;
    }
    indexDirCount = dirCount;
    indexPackSize = packSize;
    indexReady = true;
    return true;
}

} // namespace

long long PackIndexSize() { return indexReady ? indexPackSize : -1; }

bool FindInPackIndex(const char *directory, const char *name, long long *dataStart, long long *dataSize)
{
    if (!indexReady)
        return false;
    const int dirLength = StrLength(directory);
    const uint32_t dirHash = DirHash(directory, dirLength);
    int d = 0;
    for (; d < indexDirCount; ++d) {
        const PackIndexDir &dir = indexDirs[d];
        if (dir.listed && dir.length == dirLength && dir.hash == dirHash && StrComp(dir.name, directory))
            break;
    }
    if (d == indexDirCount)
        return false;

    const int nameLength = StrLength(name);
    const uint32_t hash = NameHash(d, name, nameLength);
    for (uint32_t i = indexBuckets[hash & indexBucketMask]; i != NO_ENTRY; i = indexEntries[i].next) {
        const PackIndexEntry &e = indexEntries[i];
        if (e.hash != hash || e.dir != d || e.nameLength != nameLength || !StrComp(indexNames + e.nameAt, name))
            continue;
        if (!e.accepted)
            return false;
        *dataStart = e.dataStart;
        *dataSize = e.size;
        return true;
    }
    return false;
}
