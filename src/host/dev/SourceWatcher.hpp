#ifndef KESTAL_HOST_SOURCE_WATCHER_HPP
#define KESTAL_HOST_SOURCE_WATCHER_HPP

// Notices changes to a game's source folder while kestal --dev plays it:
// the kernel's file notifications on Linux, a comparison of the folder's
// listing elsewhere (or where notifications run out).
//
// Hidden names (a
// leading '.') and editors' backup files (a trailing '~') are no sources
// and are passed over, as the builder passes them over.

#include <stdint.h>

#include <map>
#include <string>

namespace host {

class SourceWatcher
{
public:
    SourceWatcher() = default;
    SourceWatcher(const SourceWatcher &) = delete;
    SourceWatcher &operator=(const SourceWatcher &) = delete;
    ~SourceWatcher();

    // Starts watching everything under root. polling: compare listings even
    // where notifications exist.
    bool Start(const std::string &root, bool polling = false);
    void Stop();
    // Whether anything under the root was written, made, removed or renamed
    // since the last call. Never blocks.
    bool Changed();
    bool Polling() const { return fd_ < 0; }

    // Bounds on what is looked at: a folder tree deeper or larger than a game
    // source could be is cut there, so that no tree can hang the game.
    static const int kMaxDepth = 32;
    static const size_t kMaxEntries = 200000;

private:
    struct Stamp {
        int64_t mtimeNs;
        int64_t size;
        uint64_t inode;
        bool operator==(const Stamp &o) const { return mtimeNs == o.mtimeNs && size == o.size && inode == o.inode; }
    };
    typedef std::map<std::string, Stamp> Listing;

    void List(const std::string &dir, int depth, Listing *out) const;
    bool WatchTree(const std::string &dir, int depth);

    // Notifications: the root folder's own watch, gone when the folder was
    // removed or moved away; a folder made again under its name is watched
    // anew (RewatchRoot).
    bool RewatchRoot();

    std::string root_;
    int fd_ = -1;
    int rootWd_ = -1;
    size_t watches_ = 0;
    std::map<int, std::string> folders_;
    Listing listing_;
};

// Whether a file or folder name is one the builder would pass over.
bool IsIgnoredSourceName(const std::string &name);

} // namespace host

#endif
