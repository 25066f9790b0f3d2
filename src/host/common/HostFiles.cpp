// The file-system part of the platform contract on a POSIX desktop: what a
// path names, exclusive temporary files, syncing, replacing a file in one
// step, and appending without following links.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

// An open descriptor as a stream for reading when it is a regular file
// (what it is goes to *kind), else closed; blocking again, as the file
// is known not to wait.
static FILE *AdoptRegular(int fd, const char *path, long long *size, int *kind)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        if (kind)
            *kind = PlatformPathKind(path, nullptr);
        return nullptr;
    }
    const int what = S_ISDIR(st.st_mode)    ? PLATFORM_ENTRY_FOLDER
                     : !S_ISREG(st.st_mode) ? PLATFORM_ENTRY_OTHER
                                            : PLATFORM_ENTRY_FILE;
    if (kind)
        *kind = what;
    FILE *f = nullptr;
    if (what == PLATFORM_ENTRY_FILE && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return nullptr;
    }
    if (size)
        *size = (long long)st.st_size;
    return f;
}

FILE *PlatformOpenFile(const char *path, long long *size, int *kind)
{
    // O_NONBLOCK: opening a pipe for reading waits for a writer, and some
    // devices wait too; the file is asked what it is only once it is open.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (kind)
            *kind = PlatformPathKind(path, nullptr);
        return nullptr;
    }
    return AdoptRegular(fd, path, size, kind);
}

FILE *PlatformOpenFileInside(const char *path, const char *root, long long *size)
{
    const char *slash = strrchr(path, '/');
    if (!slash || !slash[1])
        return nullptr;
    char parent[4096];
    if (snprintf(parent, sizeof(parent), "%.*s", (int)(slash - path), path) >= (int)sizeof(parent))
        return nullptr;
    char *resolved = realpath(parent[0] ? parent : "/", nullptr);
    if (!resolved)
        return nullptr;
    const size_t rootLength = strlen(root);
    const bool inside = strncmp(resolved, root, rootLength) == 0 &&
                        (resolved[rootLength] == '/' || resolved[rootLength] == 0);
    char full[4096];
    const bool fits = snprintf(full, sizeof(full), "%s/%s", resolved, slash + 1) < (int)sizeof(full);
    free(resolved);
    if (!inside || !fits)
        return nullptr;
    const int fd = open(full, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return fd < 0 ? nullptr : AdoptRegular(fd, full, size, nullptr);
}

FILE *PlatformCreateOutput(const char *path)
{
    // Not O_TRUNC: the file is emptied only once it is known to be a file.
    const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    FILE *f = nullptr;
    if (ftruncate(fd, 0) == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        f = fdopen(fd, "w");
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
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

static bool SyncFile(FILE *file) { return fflush(file) == 0 && fsync(fileno(file)) == 0; }

namespace {

bool WriteAll(int fd, const char *data, int size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, (size_t)size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (int)n;
    }
    return true;
}

// The folder part of path ("." for none) into folder; the name part's start.
const char *SplitPath(const char *path, char *folder, int capacity)
{
    const char *slash = strrchr(path, '/');
    if (!slash)
        snprintf(folder, (size_t)capacity, ".");
    else if (slash == path)
        snprintf(folder, (size_t)capacity, "/");
    else if (snprintf(folder, (size_t)capacity, "%.*s", (int)(slash - path), path) >= capacity)
        return nullptr;
    return slash ? slash + 1 : path;
}

// A new file that got its name beside path (PlatformCreateTempFile's
// "<name>.<pid>.<n>.tmp") and whose process is gone was stopped before it
// took path's place: nothing will ever finish it, so it goes. Another
// process's file, still being written, stays.
void RemoveLeftovers(const char *path)
{
    char folder[700];
    const char *name = SplitPath(path, folder, (int)sizeof(folder));
    DIR *dir = name ? opendir(folder) : nullptr;
    if (!dir)
        return;
    const size_t nameLength = strlen(name);
    while (const dirent *entry = readdir(dir)) {
        const char *e = entry->d_name;
        if (strncmp(e, name, nameLength) != 0 || e[nameLength] != '.')
            continue;
        char *end = nullptr;
        const long pid = strtol(e + nameLength + 1, &end, 10);
        if (end == e + nameLength + 1 || *end != '.' || pid <= 0 || pid > 0x7fffffff)
            continue;
        const char *attempt = end + 1;
        strtol(attempt, &end, 10);
        if (end == attempt || strcmp(end, ".tmp") != 0)
            continue;
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH)
            continue;
        char leftover[1000];
        struct stat st;
        if (snprintf(leftover, sizeof(leftover), "%s/%s", folder, e) < (int)sizeof(leftover) &&
            lstat(leftover, &st) == 0 && S_ISREG(st.st_mode))
            unlink(leftover);
    }
    closedir(dir);
}

#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
// Linux: the new file has no name until it is complete and synced, so a
// process killed while writing or syncing leaves nothing in the folder. It is
// then linked under a fresh name and renamed over path at once. The two calls
// that name it and place it are adjacent, but they are two: no call does
// both (a link never replaces a name), so a process killed between them
// leaves the complete new file under its name beside the old one, for the
// next replacement to remove. kNotHere: the system or the file system offers
// no such file, or no way to name one; the caller writes it under a name
// from the start instead.
const int kNotHere = -1;

int LinkAnonymous(int fd, const char *name)
{
    // Naming an open file needs a capability or /proc; either will do.
    if (linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0)
        return 0;
    if (errno == EEXIST)
        return -1;
    char self[40];
    snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

int ReplaceThroughAnonymousFile(const char *path, const char *data, int size)
{
    char folder[700];
    if (!SplitPath(path, folder, (int)sizeof(folder)))
        return kNotHere;
    const int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return kNotHere;
    if (!WriteAll(fd, data, size) || fsync(fd) != 0) {
        close(fd);
        return PLATFORM_WRITE_NOT_WRITTEN;
    }
    int result = kNotHere;
    char name[760];
    for (int attempt = 0; attempt < 100 && result == kNotHere; ++attempt) {
        if (snprintf(name, sizeof(name), "%s.%ld.%d.tmp", path, (long)getpid(), attempt) >= (int)sizeof(name))
            break;
        if (LinkAnonymous(fd, name) == 0) {
            result = rename(name, path) == 0 ? PLATFORM_WRITE_DONE : PLATFORM_WRITE_NOT_PLACED;
            if (result != PLATFORM_WRITE_DONE)
                unlink(name);
        }
        else if (errno != EEXIST) {
            break;
        }
    }
    close(fd);
    return result;
}
#endif

} // namespace

int PlatformReplaceFile(const char *path, const char *data, int size)
{
    RemoveLeftovers(path);
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    const int anonymous = ReplaceThroughAnonymousFile(path, data, size);
    if (anonymous != kNotHere)
        return anonymous;
#endif
    char temp[760];
    FILE *f = PlatformCreateTempFile(path, temp, (int)sizeof(temp));
    if (!f)
        return PLATFORM_WRITE_NOT_CREATED;
    // A file renamed into place before its bytes reach the storage can be
    // empty after a power cut.
    bool ok = WriteAll(fileno(f), data, size) && SyncFile(f);
    ok &= fclose(f) == 0;
    if (!ok) {
        unlink(temp);
        return PLATFORM_WRITE_NOT_WRITTEN;
    }
    if (rename(temp, path) != 0) {
        unlink(temp);
        return PLATFORM_WRITE_NOT_PLACED;
    }
    return PLATFORM_WRITE_DONE;
}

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
