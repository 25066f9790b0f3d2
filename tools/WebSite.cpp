// kestal-tool web: writes a built game's web site, the web player's files
// next to the game's data pack.

#include "WebSite.hpp"

#include <stdio.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Pack.hpp"
#include "engine/GameConfig.hpp"
#include "formats/DataFolders.hpp"
#include "formats/DataPack.hpp"

// Where scripts/build-web.sh leaves the web player, relative to the build
// tree kestal-tool is built into.
#ifndef KESTAL_WEB_FROM_BUILD
#define KESTAL_WEB_FROM_BUILD ""
#endif

namespace fs = std::filesystem;

namespace tool {
namespace {

// The pack's name in the site: the engine's default data file.
const char *const kSitePack = kDataPackName;
// The one file every build of the web player has.
const char kEngineMark[] = "kestal.wasm";
// What a site cannot start without: the page, its script, the engine's
// loader and the engine (the pack is the game's own).
const char *const kSitePlayerFiles[] = { "index.html", "kestal-page.js", "kestal.js", kEngineMark };

// The error_code overload turns a missing or unreadable path into false instead of an exception.
// Symbolic links are followed, so a link to a file counts as one.
bool IsFile(const fs::path &p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool IsDir(const fs::path &p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

} // namespace

bool BuiltGamePack(const std::string &gameDir, std::vector<uint8_t> *pack, std::string *error)
{
    const fs::path game(gameDir);
    std::vector<PackEntry> entries;
    const fs::path packFile = game / kSitePack;
    if (IsFile(packFile)) {
        // Judged on its table first: a file of gigabytes that is no pack is
        // refused from its first bytes.
        std::string why;
        bool notPack = false;
        if (!ReadPackFile(packFile.string(), pack, &why, &notPack)) {
            *error = packFile.string() + (notPack ? ": not a valid data pack: " + why : std::string(": cannot read"));
            return false;
        }
        if (!ParsePack(*pack, &entries, error)) {
            *error = packFile.string() + ": not a valid data pack: " + *error;
            return false;
        }
    }
    else if (IsDir(game / kDataRootName)) {
        std::vector<PackFile> files;
        if (!CollectDataTree(game.string(), &files, error) || !BuildPack(files, pack, error) ||
            !ParsePack(*pack, &entries, error))
            return false;
    }
    else {
        *error = game.string() + ": not a built game folder (no Data.bin and no Data/); build its sources with "
                                 "'kestal-tool build SRC OUT' first";
        return false;
    }
    for (const PackEntry &e : entries)
        if (strcasecmp(e.path.c_str(), kGameConfigPath) == 0)
            return true;
    *error = game.string() + ": the game has no " + kGameConfigPath + ", so the engine could not start it";
    return false;
}

std::vector<std::string> WebEngineSearchPath()
{
    std::vector<std::string> dirs;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return dirs;
    dirs.push_back((exe.parent_path() / "web").string());
    dirs.push_back((exe.parent_path().parent_path() / "share" / "kestal" / "web").string());
    // Only a tool still in its build tree looks in the source tree.
    if (KESTAL_WEB_FROM_BUILD[0] && IsFile(exe.parent_path() / "CMakeCache.txt"))
        dirs.push_back((exe.parent_path() / KESTAL_WEB_FROM_BUILD).lexically_normal().string());
    return dirs;
}

bool FindWebEngine(const std::string &named, std::string *dir, std::string *error)
{
    const std::vector<std::string> candidates =
        named.empty() ? WebEngineSearchPath() : std::vector<std::string>{ named };
    for (const std::string &candidate : candidates) {
        if (IsFile(fs::path(candidate) / kEngineMark)) {
            *dir = candidate;
            return true;
        }
    }
    std::string looked;
    for (const std::string &candidate : candidates) looked += (looked.empty() ? "" : ", ") + candidate;
    *error = std::string("the web player is not built (no ") + kEngineMark + " in " + looked +
             "); build it with scripts/build-web.sh";
    return false;
}

bool WebSiteFiles(const std::string &engineDir, const std::string &gameDir, std::vector<PackFile> *files,
                  std::string *error)
{
    // Every file of the player's build goes into the site, except a pack it
    // came with (the one of the game it was built for).
    std::vector<fs::path> engineFiles;
    std::error_code ec;
    for (fs::directory_iterator it(engineDir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (IsFile(p) && p.filename() != kSitePack && p.extension() != ".tmp")
            engineFiles.push_back(p);
    }
    for (const char *need : kSitePlayerFiles)
        if (!IsFile(fs::path(engineDir) / need)) {
            *error = engineDir + ": the web player has no " + need +
                     ", so a site could not start; build it again with scripts/build-web.sh";
            return false;
        }
    std::sort(engineFiles.begin(), engineFiles.end());
    PackFile pack;
    pack.path = kSitePack;
    if (!BuiltGamePack(gameDir, &pack.data, error))
        return false;
    files->clear();
    for (const fs::path &p : engineFiles) {
        PackFile f;
        f.path = p.filename().string();
        if (!ReadWholeFile(p.string(), &f.data)) {
            *error = p.string() + ": cannot read";
            return false;
        }
        files->push_back(std::move(f));
    }
    files->push_back(std::move(pack));
    return true;
}

bool WriteWebSite(const std::string &engineDir, const std::string &gameDir, const std::string &outDir,
                  std::string *error)
{
    std::vector<PackFile> files;
    if (!WebSiteFiles(engineDir, gameDir, &files, error))
        return false;
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!IsDir(outDir)) {
        *error = outDir + ": cannot create the folder";
        return false;
    }
    // Each file through a new one of its own, renamed over the old: a site
    // never holds half a file, and a link planted in it is never written
    // through.
    for (const PackFile &f : files) {
        const std::string path = (fs::path(outDir) / f.path).string();
        std::string why;
        if (!ReplaceFile(path, f.data, &why)) {
            *error = path + ": " + why;
            return false;
        }
    }
    return true;
}

int WebCommand(const std::vector<std::string> &args)
{
    std::string engine;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--engine" && i + 1 < args.size())
            engine = args[++i];
        else
            rest.push_back(args[i]);
    }
    if (rest.size() != 2 || (!rest.empty() && rest[0].size() > 1 && rest[0][0] == '-')) {
        fprintf(stderr, "usage: kestal-tool web [--engine DIR] GAME OUTDIR\n");
        return 2;
    }
    std::string found, error;
    if (!FindWebEngine(engine, &found, &error) || !WriteWebSite(found, rest[0], rest[1], &error)) {
        fprintf(stderr, "kestal-tool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace tool
