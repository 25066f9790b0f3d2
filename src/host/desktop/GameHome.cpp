// The default game and the home folder's choice: the game folder, or the
// user's data folder with a link to the game's pack, for games installed,
// shipped beside the player or in a folder kestal cannot write.

#include "host/desktop/GameHome.hpp"

#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/DataFolders.hpp"
#include "formats/DataPack.hpp"

namespace host {
namespace {

// stat() follows links, so a link to a folder counts as one; a missing or unreadable path is
// simply false.
bool IsFolder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Resolved(const std::string &path)
{
    // With a null buffer realpath() allocates its result, hence the free() below. It fails for a
    // path that does not exist, which callers see as an empty string.
    char *r = realpath(path.c_str(), nullptr);
    if (!r)
        return std::string();
    std::string out = r;
    free(r);
    return out;
}

// Whether `path` lies inside `folder` (both resolved).
bool Inside(const std::string &path, const std::string &folder)
{
    // The size test keeps the index below in range, and the slash test keeps /a/demo2 from
    // counting as inside /a/demo. A folder is not inside itself, and an empty (unresolved) folder
    // holds nothing.
    return !folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Makes every missing folder of an absolute path, new ones private to the
// user (as the XDG folders are meant to be).
bool MakeFolders(const std::string &path, std::string *error)
{
    // Starts past the leading slash and runs one beyond the last character, so the final part is
    // made too: "/a/b" gives "/a", then "/a/b".
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot make the folder '" + part + "': " + strerror(errno);
            return false;
        }
        // EEXIST is also what mkdir() reports when a plain file has the name, so the kind is
        // checked here.
        if (!IsFolder(part)) {
            *error = "'" + part + "' is not a folder";
            return false;
        }
    }
    return true;
}

} // namespace

std::string ProgramFolder()
{
    char self[4096];
    // readlink() adds no terminator; one byte is held back for the one written below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return std::string();
    self[n] = 0;
    std::string dir = self;
    // A program directly under the root leaves an empty string here, which the next line turns
    // into "/".
    dir = dir.substr(0, dir.rfind('/'));
    return Resolved(dir.empty() ? "/" : dir);
}

std::string DefaultGameFolder(const std::string &programDir, const std::string &demoFromProgram)
{
    if (programDir.empty())
        return ".";
    if (IsRegularFile(programDir + "/" + kDataPackName) || IsFolder(programDir + "/" + kDataRootName))
        return programDir;
    if (!demoFromProgram.empty() && IsFolder(programDir + "/" + demoFromProgram))
        return programDir + "/" + demoFromProgram;
    const std::string installed = programDir + "/../share/kestal/demo";
    if (IsFolder(installed))
        return Resolved(installed);
    return ".";
}

bool IsShippedGame(const std::string &gameAbs, const std::string &programDir)
{
    if (programDir.empty())
        return false;
    // When there is no such share folder, Resolved() gives an empty string and Inside() is false.
    return gameAbs == programDir || Inside(gameAbs, Resolved(programDir + "/../share/kestal"));
}

std::string UserDataFolder()
{
    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/kestal";
    const char *home = getenv("HOME");
    std::string base = home && home[0] == '/' ? home : "";
    if (base.empty()) {
        // Only reached when HOME is unset or not absolute. The entry belongs to the C library, so
        // its path is copied into base.
        const struct passwd *pw = getpwuid(getuid());
        if (pw && pw->pw_dir && pw->pw_dir[0] == '/')
            base = pw->pw_dir;
    }
    if (base.empty())
        return std::string();
    return base + "/.local/share/kestal";
}

std::string DataFolderName(const std::string &gameAbs)
{
    const size_t slash = gameAbs.rfind('/');
    const std::string last = slash == std::string::npos ? gameAbs : gameAbs.substr(slash + 1);
    std::string name;
    for (char c : last) {
        // Works byte by byte on ASCII ranges, so a UTF-8 letter of two bytes becomes two dashes:
        // "Café 2" ends as "Caf---2".
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-';
        name += keep ? c : '-';
        if (name.size() >= 64)
            break;
    }
    // "." and ".." would name the data folder itself or its parent, so a name of dots alone is
    // replaced, as is the empty one from "/".
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        return "game";
    return name;
}

bool LinkGamePack(const std::string &home, const std::string &gameAbs, std::string *error)
{
    const std::string link = home + "/" + kDataPackName;
    const std::string target = gameAbs + "/" + kDataPackName;
    const bool gameHasPack = IsRegularFile(target);
    struct stat st;
    // lstat() looks at the link itself, so one whose target has gone is still found and replaced.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return true;
        char now[4096];
        const ssize_t n = readlink(link.c_str(), now, sizeof(now) - 1);
        if (gameHasPack && n > 0 && (size_t)n == target.size() && memcmp(now, target.data(), (size_t)n) == 0)
            return true;
        if (!gameHasPack) {
            unlink(link.c_str());
            return true;
        }
    }
    else if (!gameHasPack) {
        return true;
    }
    // symlink() never follows the name it makes, and fails on one that is
    // taken, so a name planted in the home is never written through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char temp[64];
        snprintf(temp, sizeof(temp), "/.%s.%ld.%d.tmp", kDataPackName, (long)getpid(), attempt);
        const std::string tempPath = home + temp;
        if (symlink(target.c_str(), tempPath.c_str()) != 0) {
            // Only a taken name is worth another attempt; other errors leave the loop with errno
            // intact for the message.
            if (errno == EEXIST)
                continue;
            break;
        }
        // rename() replaces an old link in one step, so the pack's name is never missing in
        // between.
        if (rename(tempPath.c_str(), link.c_str()) == 0)
            return true;
        // unlink() may change errno, and the message below must give the reason rename() failed.
        const int why = errno;
        unlink(tempPath.c_str());
        errno = why;
        break;
    }
    *error = "cannot link the game's data pack into '" + home + "': " + strerror(errno);
    return false;
}

bool ChooseHome(const std::string &gameAbs, const std::string &programDir, std::string *home, std::string *error)
{
    // The shipped test comes first: such a game gets a home in the user's data folder even where
    // its own is writable.
    if (!IsShippedGame(gameAbs, programDir) && access(gameAbs.c_str(), W_OK) == 0) {
        *home = gameAbs;
        return true;
    }
    const std::string data = UserDataFolder();
    if (data.empty()) {
        *error = "no folder for this game's settings: neither XDG_DATA_HOME nor HOME is set";
        return false;
    }
    const std::string mine = data + "/" + DataFolderName(gameAbs);
    if (!MakeFolders(mine, error))
        return false;
    // MakeFolders() also accepts a folder that already existed, which may not be writable.
    if (access(mine.c_str(), W_OK) != 0) {
        *error = "cannot write the folder for this game's settings '" + mine + "'";
        return false;
    }
    // *home is set only after this succeeds, so a failure leaves the caller's string as it was.
    if (!LinkGamePack(mine, gameAbs, error))
        return false;
    *home = mine;
    return true;
}

} // namespace host
