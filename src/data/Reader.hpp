#ifndef KESTAL_READER_HPP
#define KESTAL_READER_HPP

// The one reader of game files: opening by logical path from the data pack,
// a mod or a loose file, one buffered cursor, and the string helpers.

#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <map>
#include <string>

typedef uint8_t byte;

#define READER_BUFFER_SIZE 8192

struct FileInfo {
    char fileName[256];
    int fileSize;
    int vFileSize;
    int readPos;
    int bufferPosition;
    int virtualFileOffset;
    bool encrypted;
    FILE *cFileHandle;
    byte isMod;
};

struct ModInfo {
    std::string name;
    std::string desc;
    std::string author;
    std::string version;
    // Looked up by a plain character array (std::less<>), so a look-up
    // never builds a string.
    std::map<std::string, std::string, std::less<>> fileMap;
    std::string folder;
    bool active;
};

#define MOD_LIST_SIZE 256

// The key a logical path has in a mod's fileMap: every character through the
// C library's tolower, cut to capacity - 1 characters.
inline void ModPathKey(char *dest, const char *path, int capacity)
{
    int i = 0;
    for (; i < capacity - 1 && path[i]; ++i) dest[i] = (char)tolower((unsigned char)path[i]);
    dest[i] = 0;
}

extern ModInfo modList[MOD_LIST_SIZE];
extern int modCount;

extern char binFileName[1024];
extern char fileName[256];
extern FILE *cFileHandle;
extern byte fileBuffer[READER_BUFFER_SIZE];
extern int fileSize;
extern int vFileSize;
extern int virtualFileOffset;
extern int readPos;
extern int readSize;
extern int bufferPosition;
extern byte isModdedFile;
// Set when, since the last LoadFile, a FileRead asked for bytes past the end
// of a loose file (and got zeros), SetFilePosition went past the end, or a
// loader found the file shorter than its format says.
extern bool readPastEnd;

// Set, pack look-ups walk the pack's directory as the format reads it rather
// than ask the index built when the pack opened. The two must agree; tests
// compare them.
extern bool packLookupWalks;

// The reader's mode. usingBinFile: files come from the data pack CheckBinFile
// opened; forceFolder: for the file being read, a mod's loose file stands in
// for the pack (usingDataFileStore keeps the pack's mode meanwhile).
extern bool usingBinFile;
extern bool usingDataFileStore;
extern bool forceFolder;
// Closes the open file and reads loose files from here on, with no pack and
// no mods: the tools, tests and fuzzers that read host files start here.
void UseLooseFiles();

bool CheckBinFile(const char *filePath);
// Reads the directory of the pack CheckBinFile opened again, for a pack that
// was replaced on disk while the game runs (its files may have moved, at the
// same size). Does nothing when no pack is in use.
void ReindexPack();
bool LoadFile(const char *filePath, FileInfo *fileInfo);
// LoadFile with every mod passed over: where a mod's file cannot be opened
// (gone since start-up) or is unusable, the game's own file serves instead.
bool LoadWithoutMods(const char *filePath, FileInfo *fileInfo);
void FileRead(void *dest, int size);
bool CloseFile();
size_t GetFilePosition();
void SetFilePosition(int newPos);
bool ReachedEndOfFile();
void GetFileInfo(FileInfo *fileInfo);
void SetFileInfo(FileInfo *fileInfo);

// Walks a data pack's directory table and file lists without using the
// reader's cursor. False, with what is wrong in problem, when a list or an
// entry lies outside the file: the reader would then serve the wrong bytes.
bool CheckPackTables(const char *path, char *problem, int capacity);

// Letter-case-blind equality: two characters also match when they differ by
// exactly 32.
inline bool StrComp(const char *stringA, const char *stringB)
{
    for (;; ++stringA, ++stringB) {
        int a = *stringA;
        int b = *stringB;
        if (!a || !b)
            return !a && !b;
        if (a != b && a != b + 32 && a != b - 32)
            return false;
    }
}

inline void StrCopy(char *dest, const char *src)
{
    while ((*dest++ = *src++)) {
    }
}

inline void StrAdd(char *dest, const char *src)
{
    while (*dest) ++dest;
    while ((*dest++ = *src++)) {
    }
}

inline int StrLength(const char *string)
{
    int len = 0;
    while (string[len]) ++len;
    return len;
}

// Bounded copy for places where the source comes from a game file: copies at
// most capacity - 1 characters and always terminates.
inline void StrCopyCut(char *dest, const char *src, int capacity)
{
    int i = 0;
    for (; i < capacity - 1 && src[i]; ++i) dest[i] = src[i];
    dest[i] = 0;
}

#endif
