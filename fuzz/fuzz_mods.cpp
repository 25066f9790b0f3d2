// The mod list on arbitrary mods folders: mod.ini and modconfig.ini texts,
// trees of files, folders, links and pipes, described by the input; nothing
// the list maps may lie outside its mod's folder.
//
// Input: one entry per line, "<kind> <path> [<rest>]" with the path below
// mods/ (".." and empty parts dropped):
//   f PATH TEXT   a file holding TEXT ("\n" in it stands for a line break)
//   h PATH SIZE   a file of SIZE bytes (at most 70000)
//   d PATH        a folder
//   l PATH TARGET a symbolic link to TARGET, whatever it is
//   p PATH        a named pipe
// A "\s" in a path stands for a space.
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "FuzzSupport.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Mods.hpp"

namespace {

const size_t kMaxEntries = 64;

std::string CleanPath(const std::string &path)
{
    std::string out, part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!part.empty() && part != "." && part != "..")
                out += (out.empty() ? "" : "/") + part;
            part.clear();
        }
        else if (path[i]) {
            part += path[i];
        }
    }
    return out;
}

// Makes the folders above root/path, refusing to pass through a link, so
// that no entry is ever made outside root.
bool MakeParents(const std::string &root, const std::string &path)
{
    std::string at = root;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
        at += "/" + path.substr(start, slash - start);
        struct stat st;
        if (lstat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
        }
        else if (mkdir(at.c_str(), 0755) != 0) {
            return false;
        }
    }
    return true;
}

int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

void Build(const std::string &root, const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    size_t entries = 0;
    for (size_t pos = 0; pos < text.size() && entries < kMaxEntries; ++entries) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() < 3 || line[1] != ' ')
            continue;
        size_t space = line.find(' ', 2);
        std::string path = line.substr(2, space == std::string::npos ? std::string::npos : space - 2);
        for (size_t at; (at = path.find("\\s")) != std::string::npos;) path.replace(at, 2, " ");
        path = CleanPath(path);
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (path.empty() || !MakeParents(root, path))
            continue;
        const std::string full = root + "/" + path;
        switch (line[0]) {
            case 'f': {
                std::string content;
                for (size_t i = 0; i < rest.size(); ++i) {
                    if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
                        content += '\n';
                        ++i;
                    }
                    else {
                        content += rest[i];
                    }
                }
                int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
                if (fd >= 0) {
                    if (write(fd, content.data(), content.size()) < 0) {
                    }
                    close(fd);
                }
                break;
            }
            case 'h': {
                long n = strtol(rest.c_str(), nullptr, 10);
                if (n < 0 || n > 70000)
                    n = 70000;
                int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
                if (fd >= 0) {
                    std::string content((size_t)n, '#');
                    if (write(fd, content.data(), content.size()) < 0) {
                    }
                    close(fd);
                }
                break;
            }
            case 'd': mkdir(full.c_str(), 0755); break;
            case 'l':
                if (symlink(rest.c_str(), full.c_str()) != 0) {
                }
                break;
            case 'p': mkfifo(full.c_str(), 0644); break;
            default: break;
        }
    }
}

std::string Resolved(const std::string &path)
{
    char *r = realpath(path.c_str(), nullptr);
    std::string out = r ? r : "";
    free(r);
    return out;
}

void CheckMaps(const std::string &mods)
{
    if (modCount < 0 || modCount > MOD_LIST_SIZE)
        abort();
    for (int m = 0; m < modCount; ++m) {
        const std::string root = mods + "/" + modList[m].folder + "/";
        for (auto &f : modList[m].fileMap) {
            if (f.second.size() > (size_t)MOD_PATH_MAX || f.first.size() > (size_t)MOD_PATH_MAX)
                abort();
            // What the reader would open must really be inside the mod.
            std::string real = Resolved(f.second);
            if (!real.empty() && real.compare(0, root.size(), root) != 0)
                abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string home = FuzzDir() + "/home";
    nftw(home.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    mkdir(home.c_str(), 0755);
    const std::string mods = home + "/mods";
    mkdir(mods.c_str(), 0755);
    Build(mods, data, size);
    snprintf(basePath, sizeof(basePath), "%s/", home.c_str());
    UseLooseFiles();

    ClearModRequests();
    RequestModForRun("Good");
    initMods();
    const std::string realMods = Resolved(mods);
    CheckMaps(realMods);

    char why[200];
    for (int m = 0; m < modCount; ++m) {
        if (!CheckModFolder(modList[m].folder.c_str(), why, (int)sizeof(why)))
            abort();
        modList[m].active = true;
    }
    for (const char *odd : { "", ".", "..", "../mods", "a/b", "Good" }) CheckModFolder(odd, why, (int)sizeof(why));

    int reads = 0;
    for (int m = 0; m < modCount && reads < 16; ++m) {
        for (auto &f : modList[m].fileMap) {
            if (reads++ >= 16)
                break;
            FileInfo info;
            if (!LoadFile(f.first.c_str(), &info))
                continue;
            uint8_t buf[64];
            FileRead(buf, sizeof(buf));
            CloseFile();
        }
    }

    if (modCount > 0)
        ToggleMod(0);
    saveMods();
    initMods();
    CheckMaps(realMods);
    ClearModRequests();
    return 0;
}
