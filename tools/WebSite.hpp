#ifndef KESTAL_TOOLS_WEB_SITE_HPP
#define KESTAL_TOOLS_WEB_SITE_HPP

// kestal-tool web: a built game as a static web site, the web player's files
// (from scripts/build-web.sh) with the game's data pack as Data.bin. See
// docs/publishing-web.md.

#include <string>
#include <vector>

#include "Pack.hpp"

namespace tool {

// The folders searched for the web player's files, in order, when no
// --engine folder is named: web/ beside kestal-tool, share/kestal/web/ under
// its parent, and the source tree's build-web/site/.
std::vector<std::string> WebEngineSearchPath();

// The folder of the web player's files: `named` when given (an --engine
// folder), else the first of WebEngineSearchPath() that has them. On failure
// returns false with one line in *error.
bool FindWebEngine(const std::string &named, std::string *dir, std::string *error);

// The data pack of a built game folder: its Data.bin, checked, or its Data/
// tree packed on the fly. A folder without either, a broken pack or a game
// without its configuration is refused with one line in *error.
bool BuiltGamePack(const std::string &gameDir, std::vector<uint8_t> *pack, std::string *error);

// The files of the site, by name: every file of the player's build in
// engineDir except a pack it came with, and the game's pack as Data.bin.
bool WebSiteFiles(const std::string &engineDir, const std::string &gameDir, std::vector<PackFile> *files,
                  std::string *error);

// Writes the site for the built game folder gameDir (its Data.bin, or its
// Data/ tree packed on the fly) into outDir from the player's files in
// engineDir. On failure returns false with one line in *error.
bool WriteWebSite(const std::string &engineDir, const std::string &gameDir, const std::string &outDir,
                  std::string *error);

int WebCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
