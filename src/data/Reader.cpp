// The one reader of game files: the data pack (its index and its
// complemented bytes) or loose files, a mod's files in front, one cursor.
// The design (the cursor, the save and restore, the three sources and the
// mode flags) is told at the top of Reader.hpp. Here: the directory walk
// reads the pack's plain headers through FileRead, so it clears
// usingBinFile while it runs; and a position inside the buffered block
// moves the cursor without a host seek (SeekHost).
#include "data/Reader.hpp"

#include <limits.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "3ds/Platform.hpp"
#include "data/PackIndex.hpp"
#include "formats/DataPack.hpp"

ModInfo modList[MOD_LIST_SIZE];
int modCount = 0;

char binFileName[1024];
char fileName[256];
FILE *cFileHandle = nullptr;
byte fileBuffer[READER_BUFFER_SIZE];
int fileSize = 0;
int vFileSize = 0;
int virtualFileOffset = 0;
int readPos = 0;
int readSize = 0;
int bufferPosition = 0;
byte isModdedFile = 0;
bool readPastEnd = false;

// Set while a path is looked up again without the mods, after the mod's own
// file could not be opened.
static bool bypassMods = false;

bool packLookupWalks = false;

// The pack size the index was last built for, built or not: a pack of
// another size (replaced on disk) is indexed again at its first look-up, and
// one the index cannot hold is not tried again at every look-up.
static long long packIndexTriedSize = -1;

static void IndexPack(FILE *f, long long size)
{
    packIndexTriedSize = size;
    BuildPackIndex(f, size);
}

bool LoadWithoutMods(const char *filePath, FileInfo *fileInfo)
{
    bypassMods = true;
    bool loaded = LoadFile(filePath, fileInfo);
    bypassMods = false;
    return loaded;
}

bool usingBinFile = false;
bool usingDataFileStore = false;
bool forceFolder = false;


static inline bool PackMode() { return usingBinFile && !forceFolder; }

// A mod's file is opened only inside its mod's folder: one swapped for a
// link out of it while the game runs is not read through. (Every file the
// mod scan maps lies inside its mod's root; a list made by hand without
// roots is opened as it stands.)
static FILE *OpenModFile(const char *hostPath)
{
    for (int m = 0; m < modCount && m < MOD_LIST_SIZE; ++m) {
        const std::string &root = modList[m].root;
        if (!root.empty() && strncmp(hostPath, root.c_str(), root.size()) == 0 && hostPath[root.size()] == '/')
            return PlatformOpenFileInside(hostPath, root.c_str(), nullptr);
    }
    return PlatformOpenFile(hostPath, nullptr, nullptr);
}

// Host file size, or -1 when it cannot be told or is too big for the reader's
// 32-bit positions.
static int HostFileSize(FILE *f)
{
    if (fseek(f, 0, SEEK_END) != 0)
        return -1;
    long size = ftell(f);
    if (size < 0 || size > INT_MAX)
        return -1;
    return (int)size;
}

static void FillFileBuffer()
{
    long long want = READER_BUFFER_SIZE;
    if ((long long)readPos + READER_BUFFER_SIZE > fileSize)
        want = (long long)fileSize - readPos;
    // Positions past the end of the host file (left undefined by the format)
    // read nothing; FileRead then hands out zeros.
    if (want < 0 || !cFileHandle)
        want = 0;
    size_t got = want > 0 ? fread(fileBuffer, 1, (size_t)want, cFileHandle) : 0;
    readSize = (int)got;
    readPos += readSize;
    bufferPosition = 0;
}

bool CheckBinFile(const char *filePath)
{
    usingBinFile = false;
    usingDataFileStore = false;
    cFileHandle = nullptr;
    ClearPackIndex();
    packIndexTriedSize = -1;
    // A folder or device of that name is no pack; the Data folder stays usable.
    const int kind = PlatformPathKind(filePath, nullptr);
    if (kind == PLATFORM_ENTRY_FOLDER || kind == PLATFORM_ENTRY_OTHER)
        printError("'%s' is not a regular file; reading the Data folder instead", filePath);
    if (kind != PLATFORM_ENTRY_FILE)
        return false;
    FILE *f = fopen(filePath, "rb");
    bool ok = false;
    if (f) {
        usingBinFile = true;
        StrCopyCut(binFileName, filePath, (int)sizeof(binFileName));
        // The directory is read once, here; look-ups then use its index.
        const int size = HostFileSize(f);
        if (size >= 0)
            IndexPack(f, size);
        fclose(f);
        ok = true;
    }
    cFileHandle = nullptr;
    return ok;
}

void ReindexPack()
{
    if (!usingBinFile)
        return;
    // A file open now keeps reading the old pack through its own handle;
    // the index is read from a handle of its own.
    ClearPackIndex();
    packIndexTriedSize = -1;
    FILE *f = fopen(binFileName, "rb");
    if (!f)
        return;
    const int size = HostFileSize(f);
    if (size >= 0)
        IndexPack(f, size);
    fclose(f);
}

void FileReadBlocks(void *dest, int size)
{
    if (size <= 0)
        return;
    if (readPos > fileSize) {
        readPastEnd = true;
        return;
    }
    byte *out = (byte *)dest;
    const bool complement = PackMode();
    while (size > 0) {
        if (bufferPosition >= readSize) {
            FillFileBuffer();
            if (readSize <= 0) {
                readPastEnd = true;
                memset(out, 0, (size_t)size);
                return;
            }
        }
        int n = readSize - bufferPosition;
        if (n > size)
            n = size;
        const byte *src = fileBuffer + bufferPosition;
        if (complement) {
            // Eight bytes at a time: this loop is most of the cost of
            // reading from the pack.
            int i = 0;
            for (; i + 8 <= n; i += 8) {
                uint64_t w;
                memcpy(&w, src + i, 8);
                w = ~w;
                memcpy(out + i, &w, 8);
            }
            for (; i < n; ++i) out[i] = (byte)~src[i];
        }
        else {
            memcpy(out, src, (size_t)n);
        }
        bufferPosition += n;
        out += n;
        size -= n;
    }
}

static uint32_t ReadU32LE()
{
    byte b[kPackNumberBytes] = {};
    FileRead(b, kPackNumberBytes);
    return PackNumber(b);
}

// Reads a length-prefixed name into a buffer of kPackMaxName + 1 characters,
// which holds any, and returns its length.
static int ReadPackName(char *dest)
{
    byte len = 0;
    FileRead(&len, 1);
    FileRead(dest, len);
    dest[len] = 0;
    return len;
}

// Moves the cursor to host position pos, reusing the buffered block when it
// already holds that position.
static void SeekHost(long long pos)
{
    long long blockStart = (long long)readPos - readSize;
    if (pos >= blockStart && pos < readPos) {
        bufferPosition = (int)(pos - blockStart);
        return;
    }
    readPos = (int)pos;
    if (cFileHandle)
        fseek(cFileHandle, readPos, SEEK_SET);
    FillFileBuffer();
}

// The format's look-up: the first directory whose name matches, then the
// first file of its list whose name matches, read through the reader's own
// buffer. The index built when the pack opened gives the same answers
// without reading; this serves when there is none.
static bool WalkPackDirectory(const char *directory, const char *name, long long packSize, long long *foundStart,
                              long long *foundSize)
{
    char stringBuffer[kPackMaxName + 1];
    usingBinFile = false;

    readPos = 0;
    readSize = 0;
    bufferPosition = 0;
    fseek(cFileHandle, 0, SEEK_SET);

    long long headerSize = ReadU32LE();
    byte dirCount = 0;
    FileRead(&dirCount, 1);

    bool dirFound = false;
    long long regionStart = 0;
    long long regionEnd = 0;
    for (int d = 0; d < dirCount; ++d) {
        ReadPackName(stringBuffer);
        if (StrComp(stringBuffer, directory)) {
            regionStart = headerSize + ReadU32LE();
            if (d == dirCount - 1) {
                regionEnd = packSize;
            }
            else {
                ReadPackName(stringBuffer);
                regionEnd = headerSize + ReadU32LE();
            }
            dirFound = true;
            break;
        }
        ReadU32LE();
    }

    bool found = false;
    long long dataStart = 0;
    long long dataSize = 0;
    // A damaged table may point anywhere; never scan past the pack itself.
    if (regionEnd > packSize)
        regionEnd = packSize;
    if (dirFound && regionStart < regionEnd) {
        long long p = regionStart;
        SeekHost(p);
        for (;;) {
            int len = ReadPackName(stringBuffer);
            uint32_t size = ReadU32LE();
            p += 1 + len + kPackNumberBytes;
            if (StrComp(stringBuffer, name)) {
                if (p < regionEnd) {
                    found = true;
                    dataStart = p;
                    dataSize = size;
                }
                break;
            }
            p += size;
            if (p >= regionEnd)
                break;
            SeekHost(p);
        }
    }

    usingBinFile = true;
    *foundStart = dataStart;
    *foundSize = dataSize;
    return found;
}

static bool ParseVirtualFileSystem(FileInfo *fileInfo)
{
    char directory[PACK_NAME_BUFFER];
    char name[PACK_NAME_BUFFER];

    const char *path = fileInfo->fileName;
    int length = StrLength(path);
    int split = -1;
    for (int i = 0; i < length; ++i)
        if (path[i] == '/')
            split = i;
    int dirLength = split + 1;
    int nameLength = length - dirLength;
    if (dirLength >= (int)sizeof(directory) || nameLength >= (int)sizeof(name)) {
        printLog("Path '%s' is too long for a pack lookup", path);
        return false;
    }
    memcpy(directory, path, (size_t)dirLength);
    directory[dirLength] = 0;
    memcpy(name, path + dirLength, (size_t)nameLength);
    name[nameLength] = 0;

    const long long packSize = fileSize;
    long long dataStart = 0;
    long long dataSize = 0;
    bool found;
    if (!packLookupWalks && packIndexTriedSize != packSize)
        IndexPack(cFileHandle, packSize);
    if (!packLookupWalks && PackIndexSize() == packSize)
        found = FindInPackIndex(directory, name, &dataStart, &dataSize);
    else
        found = WalkPackDirectory(directory, name, packSize, &dataStart, &dataSize);
    // What the walk read past the end of a damaged pack says nothing about
    // the file found; the index reads nothing here at all.
    readPastEnd = false;

    if (!found)
        return false;

    if (dataStart + dataSize > packSize) {
        printLog("Pack entry '%s' runs past the end of the pack, cut to %lld bytes", path,
                 packSize - dataStart);
        dataSize = packSize - dataStart;
    }
    virtualFileOffset = (int)dataStart;
    vFileSize = (int)dataSize;
    readPos = (int)dataStart;
    fseek(cFileHandle, readPos, SEEK_SET);
    readSize = 0;
    bufferPosition = 0;
    return true;
}

bool LoadFile(const char *filePath, FileInfo *fileInfo)
{
    memset(fileInfo, 0, sizeof(FileInfo));
    if (cFileHandle)
        fclose(cFileHandle);
    cFileHandle = nullptr;
    readPastEnd = false;

    char filePathBuf[256];
    StrCopyCut(filePathBuf, filePath, (int)sizeof(filePathBuf));

    if (forceFolder)
        usingBinFile = usingDataFileStore;
    usingDataFileStore = usingBinFile;
    forceFolder = false;
    isModdedFile = 0;
    fileInfo->isMod = 0;

    if (modCount > 0 && !bypassMods) {
        char pathLower[256];
        ModPathKey(pathLower, filePathBuf, (int)sizeof(pathLower));
        for (int m = 0; m < modCount && m < MOD_LIST_SIZE; ++m) {
            if (!modList[m].active)
                continue;
            auto it = modList[m].fileMap.find(pathLower);
            if (it != modList[m].fileMap.end()) {
                StrCopyCut(filePathBuf, it->second.c_str(), (int)sizeof(filePathBuf));
                forceFolder = true;
                usingBinFile = false;
                fileInfo->isMod = 1;
                isModdedFile = 1;
                break;
            }
        }
    }

    fileInfo->fileName[0] = 0;
    fileName[0] = 0;

    if (PackMode()) {
        cFileHandle = fopen(binFileName, "rb");
        if (!cFileHandle) {
            printLog("Couldn't load file '%s'", filePathBuf);
            return false;
        }
        // Taken anew each time: a pack replaced since it opened with one of
        // another size is indexed again, not answered from the old index.
        fileSize = HostFileSize(cFileHandle);
        if (fileSize < 0) {
            fclose(cFileHandle);
            cFileHandle = nullptr;
            fileSize = 0;
            printLog("Couldn't load file '%s'", filePathBuf);
            return false;
        }
        bufferPosition = 0;
        readSize = 0;
        readPos = 0;

        StrCopyCut(fileInfo->fileName, filePath, (int)sizeof(fileInfo->fileName));
        StrCopyCut(fileName, filePath, (int)sizeof(fileName));
        if (!ParseVirtualFileSystem(fileInfo)) {
            fclose(cFileHandle);
            cFileHandle = nullptr;
            printLog("Couldn't load file '%s'", filePathBuf);
            return false;
        }
        fileInfo->readPos = readPos;
        fileInfo->fileSize = vFileSize;
        fileInfo->virtualFileOffset = virtualFileOffset;
        fileInfo->bufferPosition = bufferPosition;
        fileInfo->encrypted = true;
    }
    else {
        StrCopy(fileInfo->fileName, filePathBuf);
        StrCopy(fileName, filePathBuf);
        // Opening a pipe would block and a device may never end.
        cFileHandle = fileInfo->isMod ? OpenModFile(fileInfo->fileName)
                                      : PlatformOpenFile(fileInfo->fileName, nullptr, nullptr);
        if (!cFileHandle) {
            printLog("Couldn't load file '%s'", filePathBuf);
            return fileInfo->isMod && LoadWithoutMods(filePath, fileInfo);
        }
        virtualFileOffset = 0;
        int size = HostFileSize(cFileHandle);
        if (size < 0) {
            fclose(cFileHandle);
            cFileHandle = nullptr;
            printLog("Couldn't load file '%s'", filePathBuf);
            return false;
        }
        fileSize = size;
        fileInfo->fileSize = size;
        fseek(cFileHandle, 0, SEEK_SET);
        readPos = 0;
        fileInfo->readPos = 0;
        fileInfo->virtualFileOffset = 0;
        fileInfo->bufferPosition = 0;
        fileInfo->encrypted = false;
    }

    bufferPosition = 0;
    readSize = 0;
    printLog("Loaded File '%s'", filePathBuf);
    return true;
}

bool CloseFile()
{
    int result = 0;
    if (cFileHandle)
        result = fclose(cFileHandle);
    cFileHandle = nullptr;
    return result == 0;
}

size_t GetFilePosition()
{
    long long pos = (long long)bufferPosition + readPos - readSize;
    if (PackMode())
        pos -= virtualFileOffset;
    return (size_t)pos;
}

void SetFilePosition(int newPos)
{
    long long pos = newPos;
    if (PackMode())
        pos += virtualFileOffset;
    // A position no file can have (negative, or beyond 2 GiB) reads nothing.
    if (pos < 0 || pos > INT_MAX)
        pos = INT_MAX;
    if (newPos < 0 || newPos > (PackMode() ? vFileSize : fileSize))
        readPastEnd = true;
    // A position inside the buffered block needs no host seek or read: the
    // block holds the same bytes a refill from there would.
    SeekHost(pos);
}


void GetFileInfo(FileInfo *fileInfo)
{
    StrCopy(fileInfo->fileName, fileName);
    fileInfo->bufferPosition = bufferPosition;
    fileInfo->readPos = readPos - readSize;
    fileInfo->fileSize = PackMode() ? vFileSize : fileSize;
    fileInfo->vFileSize = vFileSize;
    fileInfo->virtualFileOffset = virtualFileOffset;
    fileInfo->isMod = isModdedFile;
}

void SetFileInfo(FileInfo *fileInfo)
{
    forceFolder = false;
    if (fileInfo->isMod)
        forceFolder = true;
    else
        usingBinFile = usingDataFileStore;
    isModdedFile = fileInfo->isMod;

    if (cFileHandle)
        fclose(cFileHandle);
    cFileHandle = nullptr;
    readSize = 0;
    bufferPosition = 0;

    if (PackMode()) {
        cFileHandle = fopen(binFileName, "rb");
        virtualFileOffset = fileInfo->virtualFileOffset;
        vFileSize = fileInfo->fileSize;
        if (!cFileHandle)
            return;
        fileSize = HostFileSize(cFileHandle);
        if (fileSize < 0)
            fileSize = 0;
    }
    else {
        StrCopyCut(fileName, fileInfo->fileName, (int)sizeof(fileName));
        cFileHandle = fileInfo->isMod ? OpenModFile(fileInfo->fileName)
                                      : PlatformOpenFile(fileInfo->fileName, nullptr, nullptr);
        virtualFileOffset = 0;
        fileSize = fileInfo->fileSize;
        if (!cFileHandle)
            return;
    }
    readPos = fileInfo->readPos;
    fseek(cFileHandle, readPos, SEEK_SET);
    FillFileBuffer();
    bufferPosition = fileInfo->bufferPosition;
}

namespace {

struct PackScan {
    FILE *f;
    long long size;
    long long pos;
    bool ok;
};

bool ScanBytes(PackScan *scan, void *dest, long long n)
{
    if (!scan->ok || n < 0 || scan->pos + n > scan->size)
        return scan->ok = false;
    if (n > 0 && (fseek(scan->f, (long)scan->pos, SEEK_SET) != 0 || fread(dest, 1, (size_t)n, scan->f) != (size_t)n))
        return scan->ok = false;
    scan->pos += n;
    return true;
}

uint32_t ScanU32(PackScan *scan)
{
    byte b[kPackNumberBytes] = {};
    ScanBytes(scan, b, kPackNumberBytes);
    return PackNumber(b);
}

} // namespace

bool CheckPackTables(const char *path, char *problem, int capacity)
{
    long long size = 0;
    if (PlatformPathKind(path, &size) != PLATFORM_ENTRY_FILE) {
        snprintf(problem, (size_t)capacity, "it is not a regular file");
        return false;
    }
    if (size > INT_MAX) {
        snprintf(problem, (size_t)capacity, "it is larger than %d bytes", INT_MAX);
        return false;
    }
    PackScan scan = { fopen(path, "rb"), size, 0, true };
    if (!scan.f) {
        snprintf(problem, (size_t)capacity, "it cannot be opened");
        return false;
    }
    bool good = false;
    const long long headerSize = ScanU32(&scan);
    byte dirCount = 0;
    ScanBytes(&scan, &dirCount, 1);
    long long starts[kPackMaxDirectories] = {};
    char dirName[kPackMaxName + 1];
    for (int d = 0; d < dirCount && scan.ok; ++d) {
        byte len = 0;
        ScanBytes(&scan, &len, 1);
        ScanBytes(&scan, dirName, len);
        starts[d] = headerSize + ScanU32(&scan);
    }
    if (!scan.ok)
        snprintf(problem, (size_t)capacity, "its directory table runs past its end");
    else if (dirCount == 0)
        snprintf(problem, (size_t)capacity, "it holds no directories");
    else
        good = true;
    // Each directory's list runs to the next one's start (the last one's to
    // the end of the pack); every entry must lie inside it.
    for (int d = 0; d < dirCount && good; ++d) {
        const long long end = d + 1 < dirCount ? starts[d + 1] : size;
        if (starts[d] > end || end > size) {
            snprintf(problem, (size_t)capacity, "directory %d points outside the file", d);
            good = false;
            break;
        }
        scan.pos = starts[d];
        while (good && end - scan.pos >= 1 + kPackNumberBytes) {
            byte len = 0;
            char name[kPackMaxName + 1];
            ScanBytes(&scan, &len, 1);
            ScanBytes(&scan, name, len);
            const long long entrySize = ScanU32(&scan);
            if (!scan.ok || scan.pos + entrySize > end) {
                snprintf(problem, (size_t)capacity, "an entry of directory %d runs past its list", d);
                good = false;
            }
            scan.pos += entrySize;
        }
    }
    fclose(scan.f);
    return good;
}

void UseLooseFiles()
{
    CloseFile();
    usingBinFile = usingDataFileStore = forceFolder = false;
    modCount = 0;
}
