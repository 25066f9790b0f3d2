// The file-system part of the platform contract on a POSIX desktop: what a
// path names, exclusive temporary files, syncing, and appending without
// following links.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "3ds/Platform.hpp"

int PlatformPathKind(const char *path, long long *size)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return PLATFORM_ENTRY_NONE;
    if (S_ISDIR(st.st_mode))
        return PLATFORM_ENTRY_FOLDER;
    if (!S_ISREG(st.st_mode))
        return PLATFORM_ENTRY_OTHER;
    if (size)
        *size = (long long)st.st_size;
    return PLATFORM_ENTRY_FILE;
}

FILE *PlatformCreateTempFile(const char *finalPath, char *tempPath, int capacity)
{
    // O_EXCL refuses any name that exists, a link included, so a file or link
    // planted under the temporary name is never written through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int n = snprintf(tempPath, (size_t)capacity, "%s.%ld.%d.tmp", finalPath, (long)getpid(), attempt);
        if (n < 0 || n >= capacity)
            return nullptr;
        int fd = open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            FILE *f = fdopen(fd, "w");
            if (!f) {
                close(fd);
                unlink(tempPath);
            }
            return f;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

bool PlatformSyncFile(FILE *file) { return fflush(file) == 0 && fsync(fileno(file)) == 0; }

FILE *PlatformOpenAppend(const char *path)
{
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return nullptr;
    // Appending to a pipe or device could block the game.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "a");
    if (!f)
        close(fd);
    return f;
}

bool PlatformStillAtPath(FILE *file, const char *path)
{
    struct stat open, named;
    if (!file || fstat(fileno(file), &open) != 0 || lstat(path, &named) != 0)
        return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
