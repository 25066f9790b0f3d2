#ifndef KESTAL_TOOLS_PACK_HPP
#define KESTAL_TOOLS_PACK_HPP

#include <stdint.h>

#include <string>
#include <vector>

namespace tool {

struct PackFile {
    std::string path;          // logical path, e.g. "Data/Game/GameConfig.bin"
    std::vector<uint8_t> data; // contents as the engine's loaders use them
};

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

// Reads every regular file under dir/Data/ as logical paths "Data/...".
bool CollectDataTree(const std::string &dir, std::vector<PackFile> *files, std::string *error);

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *data);
bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &data);
// Creates every missing folder of path's parent.
bool MakeParentDirs(const std::string &path);

int PackCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
