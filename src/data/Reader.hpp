#ifndef KESTAL_READER_HPP
#define KESTAL_READER_HPP

// The one reader of game files: opening by logical path from the data pack,
// a mod or a loose file, one buffered cursor, and the string helpers.
//
// One cursor. There is one open file at a time and one cursor over it, all
// plain globals: the host file (cFileHandle), an 8 KiB block of it
// (fileBuffer, readSize bytes valid, bufferPosition the next one to hand
// out) and readPos, the host position just after that block. The logical
// position is bufferPosition + readPos - readSize, less virtualFileOffset
// when the file is a pack entry. Every reader in the engine runs the same
// sequence: LoadFile, FileRead (with GetFilePosition, SetFilePosition,
// ReachedEndOfFile as its format needs), CloseFile. LoadFile closes whatever
// was open, so a loader that must read a second file in the middle of the
// first (a list whose entries name files: the players' animations and
// their sheets, the stage's scripts, the sound effects) saves the cursor
// with GetFileInfo, closes the file, loads and reads the other one, and
// puts the first back with SetFileInfo, which reopens it and refills the
// block; the next FileRead gives the byte that would have come next. A
// loader that forgets this reads on in the wrong file and fails nowhere.
//
// Where a file comes from, decided by LoadFile per file:
// - a mod: when a mod is active and its fileMap has the path (its key made
//   by ModPathKey), the mod's loose file is read instead, from the host path
//   the map gives, never complemented. If it cannot be opened the game's
//   own file serves (LoadWithoutMods);
// - the data pack: when CheckBinFile found one at start-up, the path is
//   looked up in the pack's directory (data/PackIndex, built when the pack
//   opened and again when its size changes; the directory walk of the
//   format only for a pack past the index's capacity) and the
//   cursor is set on that entry. The pack's headers are plain, its
//   contents stored complemented; FileRead undoes that, so every loader
//   sees the same bytes from a pack as from a loose file (sounds and music
//   are stored plain and complemented once more by their loaders);
// - a loose file: otherwise the logical path is opened as a host path
//   ("Data/...", relative to the current folder).
//
// The mode flags belong to the reader, not to the engine object:
// usingBinFile, files come from the pack; forceFolder, the current file is
// a mod's although the pack is in use, usingBinFile is then false and
// usingDataFileStore holds the pack's mode until the next LoadFile or
// SetFileInfo puts it back. So usingBinFile says how the current file is
// read, not whether the game has a pack: right after a mod's file it reads
// false. Bytes are complemented exactly when usingBinFile is set and
// forceFolder is not. UseLooseFiles sets the plain mode for tools, tests and
// fuzzers.
//
// A read past the end sets readPastEnd and delivers zeros (or, once the
// cursor lies beyond the file, leaves the destination as it was); a damaged
// pack table cannot steer a read outside the pack (entries are cut to it).

#include <ctype.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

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
    // The mod's folder, every link followed: each of its files is opened
    // only inside it (PlatformOpenFileInside).
    std::string root;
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
// Whether the game is played from the data pack: true even while the file
// just read was a mod's (usingBinFile is false for that one file).
inline bool UsingDataPack() { return forceFolder ? usingDataFileStore : usingBinFile; }

bool CheckBinFile(const char *filePath);
// Reads the directory of the pack CheckBinFile opened again, for a pack that
// was replaced on disk while the game runs (its files may have moved, at the
// same size). Does nothing when no pack is in use.
void ReindexPack();
bool LoadFile(const char *filePath, FileInfo *fileInfo);
// LoadFile with every mod passed over: where a mod's file cannot be opened
// (gone since start-up) or is unusable, the game's own file serves instead.
bool LoadWithoutMods(const char *filePath, FileInfo *fileInfo);
// FileRead's whole work: refills, the complement, reads past the end.
void FileReadBlocks(void *dest, int size);
// The script compiler and the text loaders read a byte at a time: a byte the
// buffer holds is handed out here, everything else by FileReadBlocks.
inline void FileRead(void *dest, int size)
{
    if (size == 1 && bufferPosition < readSize && readPos <= fileSize) {
        const byte b = fileBuffer[bufferPosition++];
        *(byte *)dest = usingBinFile && !forceFolder ? (byte)~b : b;
        return;
    }
    FileReadBlocks(dest, size);
}
bool CloseFile();
size_t GetFilePosition();
void SetFilePosition(int newPos);
inline bool ReachedEndOfFile()
{
    const long long pos = (long long)bufferPosition + readPos - readSize;
    if (usingBinFile && !forceFolder)
        return pos - virtualFileOffset >= vFileSize;
    return pos >= fileSize;
}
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

// The C library's strlen, which reads a word or a vector at a time: the
// script compiler measures its working line once per character it adds.
inline int StrLength(const char *string) { return (int)strlen(string); }

// Bounded copy for places where the source comes from a game file: copies at
// most capacity - 1 characters and always terminates.
inline void StrCopyCut(char *dest, const char *src, int capacity)
{
    int i = 0;
    for (; i < capacity - 1 && src[i]; ++i) dest[i] = src[i];
    dest[i] = 0;
}

#endif
