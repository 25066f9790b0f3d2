#ifndef KESTAL_TOOLS_NEWGAME_HPP
#define KESTAL_TOOLS_NEWGAME_HPP

// kestal-tool new: writes the starter game, a complete game source folder
// that builds and plays, for a creator to begin from.

#include <stddef.h>

#include <string>
#include <vector>

namespace tool {

// One file of the starter game, embedded into the tool at build time
// (tools/Starter.cmake). Paths are relative to the game folder.
struct StarterFile {
    const char *path;
    const unsigned char *data;
    size_t size;
};

extern const StarterFile kStarterFiles[];
extern const size_t kStarterFileCount;

int NewCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
