#ifndef KESTAL_TOOLS_WEB_SITE_HPP
#define KESTAL_TOOLS_WEB_SITE_HPP

// kestal-tool web: a built game as a static web site, the web player's files
// (from scripts/build-web.sh) with the game's data pack as Data.bin. See
// docs/publishing-web.md.

#include <string>
#include <vector>

namespace tool {

// The folders searched for the web player's files, in order, when no
// --engine folder is named: web/ beside kestal-tool, share/kestal/web/ under
// its parent, and the source tree's build-web/site/.
std::vector<std::string> WebEngineSearchPath();

// Writes the site for the built game folder gameDir (its Data.bin, or its
// Data/ tree packed on the fly) into outDir from the player's files in
// engineDir. On failure returns false with one line in *error.
bool WriteWebSite(const std::string &engineDir, const std::string &gameDir, const std::string &outDir,
                  std::string *error);

int WebCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
