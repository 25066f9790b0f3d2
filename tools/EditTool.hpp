#ifndef KESTAL_TOOLS_EDITTOOL_HPP
#define KESTAL_TOOLS_EDITTOOL_HPP

// kestal-tool edit SRC STAGE ACT COMMANDS: the level editor's edits from a
// text file, one command a line, saved into the act's Tiled map.

#include <string>
#include <vector>

#include "host/dev/MapEditor.hpp"

namespace tool {

struct EditRun {
    std::string output;  // what the commands print (placed objects' ids), a line each
    std::string error;   // "FILE:LINE: error: message" of the first bad line
    bool save = false;   // a save was asked for, or edits are left unsaved
};

// Applies the command file's text to the open map, line by line; stops at the
// first bad line (the edits stay in ed, and the caller saves nothing).
bool RunEditCommands(tiled::MapEditor &ed, const std::string &text, const std::string &file, EditRun *run);

int EditCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
