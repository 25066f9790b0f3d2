#ifndef KESTAL_TOOLS_PACKAGE_HPP
#define KESTAL_TOOLS_PACKAGE_HPP

// kestal-tool package: a built game made ready to hand to players, as a
// Linux bundle (<name>-linux-<arch>.tar.gz: the player, the pack, a launcher,
// a desktop entry, an icon and a README) or as a web site in one zip
// (<name>-web.zip). See docs/publishing.md and docs/publishing-web.md.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace tool {

// The engine's own icon (packaging/kestal.png), for games that bring none.
extern const unsigned char kEngineIcon[];
extern const size_t kEngineIconSize;

// The <name> of a game's packages, from its title: ASCII letters and digits
// as they are, every run of anything else one '-', none at either end, at
// most kPackageNameMax characters; "game" when nothing is left.
constexpr size_t kPackageNameMax = 64;
std::string PackageName(const std::string &title);

// The three texts of the configuration in a data pack (title, subtitle,
// description); false when the pack holds no readable configuration.
bool PackTexts(const std::vector<uint8_t> &pack, std::string texts[3]);

// The file of logicalPath in a data pack, as the engine reads it (matched as
// the engine matches names, letter case aside); false when there is none.
bool PackFileData(const std::vector<uint8_t> &pack, const std::string &logicalPath, std::vector<uint8_t> *data);

// What an ELF program is built for, as bundles are named ("x86_64",
// "aarch64", "armhf", ...); empty when the bytes are no ELF program.
std::string ProgramArch(const std::vector<uint8_t> &program);

struct ArchiveEntry {
    std::string path; // inside the archive; a folder's ends in '/'
    std::vector<uint8_t> data;
    bool executable = false;
};

enum class ArchiveKind { TarGz, Zip };

// The archive of the entries, in their order, every entry dated mtime.
bool MakeArchive(ArchiveKind kind, const std::vector<ArchiveEntry> &entries, long long mtime,
                 std::vector<uint8_t> *out, std::string *error);

// The Linux bundle of a built game: the folder <name>/ holding the player
// program (the kestal in playerDir), Data.bin, play, <name>.desktop,
// <name>.png and README.txt. *archiveName is <name>-linux-<arch>.tar.gz.
bool LinuxBundle(const std::string &playerDir, const std::string &gameDir, std::vector<ArchiveEntry> *entries,
                 std::string *archiveName, std::string *error);

// The web site of a built game (as `kestal-tool web` writes it) at the top
// of a zip. *archiveName is <name>-web.zip.
bool WebBundle(const std::string &engineDir, const std::string &gameDir, std::vector<ArchiveEntry> *entries,
               std::string *archiveName, std::string *error);

int PackageCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
