// Folder listing and path resolution for the engine (src/3ds/Platform.hpp),
// on the desktop's file system.

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "3ds/Platform.hpp"

// Lists folders from a snapshot and resolves paths. Opening reads every name at once, sorts them
// and closes the directory, so later reads only step through the stored names. Kind, size and link
// state are looked up at each read, not at opening. The folder object is allocated on opening and
// has to be given back through the close call.
struct PlatformFolder {
    std::string path;
    std::vector<std::string> names;
    size_t next = 0;
};

PlatformFolder *PlatformOpenFolder(const char *path)
{
    DIR *dir = opendir(path);
    if (!dir)
        return nullptr;
    PlatformFolder *folder = new PlatformFolder;
    folder->path = path;
    while (dirent *e = readdir(dir)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            folder->names.push_back(e->d_name);
    }
    closedir(dir);
    // readdir's order is the file system's; std::string compares bytes as
    // unsigned, which is the order promised.
    std::sort(folder->names.begin(), folder->names.end());
    return folder;
}

bool PlatformReadFolder(PlatformFolder *folder, PlatformFolderEntry *entry)
{
    while (folder && folder->next < folder->names.size()) {
        // The position moves on before the length check, so a name too long for the entry is
        // skipped and not met again.
        const std::string &name = folder->names[folder->next++];
        if (name.size() >= sizeof(entry->name))
            continue;
        memcpy(entry->name, name.c_str(), name.size() + 1);
        const std::string full = folder->path + "/" + name;
        struct stat st;
        // lstat looks at the link itself, while PlatformPathKind follows it: a link to a folder
        // reads as link and folder.
        entry->link = lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        // PlatformPathKind sets a size for regular files only, so others keep this 0.
        entry->size = 0;
        entry->kind = PlatformPathKind(full.c_str(), &entry->size);
        if (entry->kind == PLATFORM_ENTRY_NONE)
            entry->kind = PLATFORM_ENTRY_OTHER; // a link leading nowhere
        return true;
    }
    return false;
}

void PlatformCloseFolder(PlatformFolder *folder) { delete folder; }

bool PlatformResolvePath(const char *path, char *dest, int capacity)
{
    char *resolved = realpath(path, nullptr);
    if (!resolved)
        return false;
    size_t len = strlen(resolved);
    // Strictly less leaves room for the terminator: 4 characters need a capacity of 5.
    bool fits = capacity > 0 && len < (size_t)capacity;
    if (fits)
        memcpy(dest, resolved, len + 1);
    free(resolved);
    return fits;
}
