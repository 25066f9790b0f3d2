#ifndef KESTAL_TOOLS_PACK_HPP
#define KESTAL_TOOLS_PACK_HPP

// Data packs for kestal-tool: the files of a pack, and creating, listing
// and extracting packs.

#include <stdint.h>

#include <string>
#include <vector>

namespace tool {

struct PackFile {
    std::string path;          // logical path, e.g. "Data/Game/GameConfig.bin"
    std::vector<uint8_t> data; // contents as the engine's loaders use them
};

// The string field of every game file and of the pack's names: a length
// byte and the characters. PutStringList puts a count byte first.
void PutString(std::vector<uint8_t> *out, const std::string &s);
void PutStringList(std::vector<uint8_t> *out, const std::vector<std::string> &list);

// True for logical paths whose contents a pack stores plain (the audio
// loaders complement what the reader hands them once more).
bool StoredPlain(const std::string &logicalPath);

// Builds a data pack from files. Fails (with *error) when a limit of the
// format is exceeded: 255 directories, 255-character names, 4 GiB.
bool BuildPack(const std::vector<PackFile> &files, std::vector<uint8_t> *pack, std::string *error);

struct PackEntry {
    std::string path;
    uint32_t offset; // of the data in the pack
    uint32_t size;
};

// Parses and checks a pack's tables; every entry must lie inside the file.
bool ParsePack(const std::vector<uint8_t> &pack, std::vector<PackEntry> *entries, std::string *error);
// An entry's contents as the engine's loaders use them (not complemented).
void PackEntryData(const std::vector<uint8_t> &pack, const PackEntry &entry, std::vector<uint8_t> *data);

// Reads every regular file under dir/Data/ as logical paths "Data/...".
bool CollectDataTree(const std::string &dir, std::vector<PackFile> *files, std::string *error);

// The largest file a tool reads: a data pack's own limit (the engine's
// reader keeps positions in 31 bits).
constexpr long long kPackFileMax = 0x7FFFFFFF;
// The largest single file a game is made of that a tool reads (a build
// source, an image to decode): far beyond what the engine can hold of one
// sheet or sound, so only a damaged or foreign file is refused.
constexpr long long kSourceFileMax = 256ll << 20;

// Reads a regular file of at most maxSize bytes; a device, pipe or folder
// would be read without end or block. On failure *why (if given) says what
// is wrong: "cannot be read", "is not a regular file", "is larger than N
// bytes".
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *data, std::string *why = nullptr,
                   long long maxSize = kPackFileMax);
bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &data);
// Reads a data pack, its directory table checked from the file's first
// bytes before the rest is read (so a file of gigabytes that is no pack is
// refused at once). On failure *why says why; *notPack is true when the
// file was read but holds no pack's table.
bool ReadPackFile(const std::string &path, std::vector<uint8_t> *pack, std::string *why, bool *notPack);
// Writes path by way of a new file of its own beside it, renamed over it:
// a link or anything else already there is replaced, never written through.
// On failure *why (if given) says so: "is not a regular file" for a pipe,
// device or folder under the name, else "cannot write".
bool ReplaceFile(const std::string &path, const std::vector<uint8_t> &data, std::string *why = nullptr);
// Creates every missing folder of path's parent.
bool MakeParentDirs(const std::string &path);

// Writes data as root/rel, creating rel's folders. Nothing is written
// through a symbolic link inside root: a linked folder on the way is
// refused and a file of that name is replaced. On failure *why says what
// stood in the way.
bool WriteInsideFolder(const std::string &root, const std::string &rel, const std::vector<uint8_t> &data,
                       std::string *why);

// A name from a file for a message: control bytes as \xNN, cut after max
// characters with "...".
std::string PrintableName(const std::string &name, size_t max = 200);

int PackCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
