// Watching a source folder for kestal --dev: inotify on Linux, listings
// compared elsewhere.

#include "host/dev/SourceWatcher.hpp"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace host {

// The empty test comes first, since name[0] and name.back() need at least one character.
bool IsIgnoredSourceName(const std::string &name)
{
    return name.empty() || name[0] == '.' || name.back() == '~';
}

SourceWatcher::~SourceWatcher() { Stop(); }

void SourceWatcher::Stop()
{
    // Closing the inotify descriptor drops all its watches in the kernel, so none is removed one
    // by one.
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    rootWd_ = -1;
    watches_ = 0;
    folders_.clear();
    listing_.clear();
}

// Adds a stamp for each entry under dir, keyed by its path; root is depth 0. A folder that cannot
// be opened adds no entries, so losing access to it shows up as a change.
void SourceWatcher::List(const std::string &dir, int depth, Listing *out) const
{
    if (depth > kMaxDepth || out->size() >= kMaxEntries)
        return;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (IsIgnoredSourceName(name))
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        // Links are not followed: the builder reads only what lies inside.
        if (lstat(path.c_str(), &st) != 0)
            continue;
        // Asked again for each entry, because the recursive calls below fill the same map.
        if (out->size() >= kMaxEntries)
            break;
        (*out)[path] = { (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec, (int64_t)st.st_size,
                         (uint64_t)st.st_ino };
        if (S_ISDIR(st.st_mode))
            List(path, depth + 1, out);
    }
    closedir(d);
}

// Watches dir and the folders below it. False means that part of the tree stays unwatched, which
// makes Start fall back to listings.
bool SourceWatcher::WatchTree(const std::string &dir, int depth)
{
#ifdef __linux__
    if (depth > kMaxDepth || watches_ >= kMaxEntries)
        return false;
    const uint32_t mask = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
    // The watch is set before the folder is read, so a subfolder made in between is either found
    // by readdir or reported as an event.
    int wd = inotify_add_watch(fd_, dir.c_str(), mask);
    if (wd < 0)
        return false;
    if (depth == 0)
        rootWd_ = wd;
    folders_[wd] = dir;
    ++watches_;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return true;
    bool ok = true;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (IsIgnoredSourceName(name))
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        // WatchTree stands left of "&& ok" so that the remaining subfolders are still watched
        // after one fails.
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            ok = WatchTree(path, depth + 1) && ok;
    }
    closedir(d);
    return ok;
#else
    return false;
#endif
}

// True means that watching works in one of the two ways; Polling() tells which.
bool SourceWatcher::Start(const std::string &root, bool polling)
{
    Stop();
    root_ = root;
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
#ifdef __linux__
    if (!polling) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Out of watches (a huge tree, a low system limit): fall back.
        if (fd_ >= 0 && !WatchTree(root, 0)) {
            // A half-watched tree would miss changes silently, so all watches are given up for the
            // listing.
            close(fd_);
            fd_ = -1;
            folders_.clear();
            watches_ = 0;
        }
    }
#endif
    // This first listing is what the first call of Changed compares with.
    if (fd_ < 0)
        List(root, 0, &listing_);
    return true;
}

// Changed calls this each time while rootWd_ is negative; WatchTree at depth 0 sets it again.
bool SourceWatcher::RewatchRoot()
{
    struct stat st;
    if (stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Watches of the old folder's subfolders went with it; what is left of
    // them names nothing now.
    for (const auto &f : folders_) inotify_rm_watch(fd_, f.first);
    folders_.clear();
    watches_ = 0;
    WatchTree(root_, 0);
    fprintf(stderr, "kestal: the source folder %s is back; watching it again\n", root_.c_str());
    return true;
}

bool SourceWatcher::Changed()
{
    if (fd_ < 0) {
        Listing now;
        List(root_, 0, &now);
        const bool changed = !(now == listing_);
        // The new listing becomes the base of the next comparison, so a change is reported once.
        listing_.swap(now);
        return changed;
    }
#ifdef __linux__
    bool changed = false;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof(buffer));
        // The descriptor does not block, so an empty queue ends the loop with -1.
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + (ssize_t)sizeof(inotify_event) <= n;) {
            const inotify_event *ev = (const inotify_event *)(buffer + at);
            // Moves on before the checks below can continue. The length of the name includes its
            // padding: a 16-byte header with len 16 puts the next event 32 bytes on.
            at += (ssize_t)sizeof(inotify_event) + ev->len;
            // An overflow event carries no watch number, so it must be handled before the folder
            // lookup would drop it.
            if (ev->mask & IN_Q_OVERFLOW) {
                changed = true;
                continue;
            }
            const std::string name = ev->len ? std::string(ev->name) : std::string();
            if (ev->len && IsIgnoredSourceName(name))
                continue;
            auto folder = folders_.find(ev->wd);
            // A watch taken back when the root was watched anew still
            // reports its end, and events of the folder it watched.
            if (folder == folders_.end())
                continue;
            changed = true;
            // inotify does not watch subfolders by itself, so a new one gets its own watches.
            // Depth 1 keeps rootWd_ as it is.
            if ((ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && folder != folders_.end())
                WatchTree(folder->second + "/" + name, 1);
            // The root removed or moved away: a watch that followed it would
            // see the wrong folder, and none sees one made again.
            if (ev->wd == rootWd_ && (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                inotify_rm_watch(fd_, rootWd_);
                rootWd_ = -1;
                fprintf(stderr, "kestal: the source folder %s is gone; waiting for it to come back\n", root_.c_str());
            }
            // IN_IGNORED is the last event of a watch, so its number can be forgotten now.
            if (ev->mask & IN_IGNORED)
                folders_.erase(ev->wd);
        }
    }
    if (rootWd_ < 0 && RewatchRoot())
        changed = true;
    return changed;
#else
    return false;
#endif
}

} // namespace host
