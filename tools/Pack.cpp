// kestal-tool pack: creating a data pack from a Data/ tree, listing one,
// and extracting one safely under a folder.
#include "Pack.hpp"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "data/PackIndex.hpp"
#include "3ds/Platform.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "formats/DataFolders.hpp"
#include "formats/DataPack.hpp"
#include "host/common/PrintableText.hpp"

namespace fs = std::filesystem;

namespace tool {

bool StoredPlain(const std::string &p)
{
    auto starts = [&](const char *prefix) {
        size_t n = strlen(prefix);
        if (p.size() < n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (tolower((unsigned char)p[i]) != tolower((unsigned char)prefix[i]))
                return false;
        return true;
    };
    for (const char *folder : kPackPlainFolders)
        if (starts(folder))
            return true;
    return false;
}

static void PutU32(std::vector<uint8_t> *out, uint32_t v)
{
    for (int i = 0; i < kPackNumberBytes; ++i) out->push_back((uint8_t)(v >> (8 * i)));
}

void PutString(std::vector<uint8_t> *out, const std::string &s)
{
    out->push_back((uint8_t)s.size());
    out->insert(out->end(), s.begin(), s.end());
}

void PutStringList(std::vector<uint8_t> *out, const std::vector<std::string> &list)
{
    out->push_back((uint8_t)list.size());
    for (const std::string &s : list) PutString(out, s);
}

bool BuildPack(const std::vector<PackFile> &files, std::vector<uint8_t> *pack, std::string *error)
{
    // Directory (full path with its '/') -> files in it.
    std::map<std::string, std::vector<const PackFile *>> dirs;
    for (const PackFile &f : files) {
        size_t slash = f.path.rfind('/');
        std::string dir = slash == std::string::npos ? "" : f.path.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? f.path : f.path.substr(slash + 1);
        // The engine's look-up holds the directory and the name each in a
        // buffer of PACK_NAME_BUFFER characters with its terminator.
        const size_t most = PACK_NAME_BUFFER - 1;
        if (dir.size() > most || name.size() > most) {
            *error = f.path + ": the engine looks up at most " + std::to_string(most) +
                     " characters of directory and of file name";
            return false;
        }
        if (name.empty()) {
            *error = f.path + ": no file name";
            return false;
        }
        dirs[dir].push_back(&f);
    }
    if (dirs.size() > (size_t)kPackMaxDirectories) {
        *error = "more than " + std::to_string(kPackMaxDirectories) + " directories";
        return false;
    }

    // The engine does not find a zero-length file that ends its directory's
    // list, so empty files go first; a directory of only empty files gets one
    // byte of padding after its list.
    std::vector<std::vector<uint8_t>> lists;
    for (auto &d : dirs) {
        auto &v = d.second;
        std::stable_sort(v.begin(), v.end(), [](const PackFile *a, const PackFile *b) {
            if (a->data.empty() != b->data.empty())
                return a->data.empty();
            return a->path < b->path;
        });
        std::vector<uint8_t> list;
        for (const PackFile *f : v) {
            if (f->data.size() > kPackMaxFileSize) {
                *error = f->path + ": larger than 4 GiB";
                return false;
            }
            PutString(&list, f->path.substr(d.first.size()));
            PutU32(&list, (uint32_t)f->data.size());
            bool plain = StoredPlain(f->path);
            for (uint8_t b : f->data) list.push_back(plain ? b : (uint8_t)~b);
        }
        if (v.back()->data.empty())
            list.push_back(0);
        lists.push_back(std::move(list));
    }

    size_t headerSize = kPackHeaderBytes;
    for (auto &d : dirs) headerSize += 1 + d.first.size() + kPackNumberBytes;
    pack->clear();
    PutU32(pack, (uint32_t)headerSize);
    pack->push_back((uint8_t)dirs.size());
    uint64_t offset = 0;
    size_t i = 0;
    for (auto &d : dirs) {
        PutString(pack, d.first);
        PutU32(pack, (uint32_t)offset);
        offset += lists[i++].size();
    }
    if (headerSize + offset > (uint64_t)kPackFileMax) {
        *error = "the pack would be larger than 2 GiB";
        return false;
    }
    for (auto &l : lists) pack->insert(pack->end(), l.begin(), l.end());
    return true;
}

namespace {

// The pack's header and directory table, from the start of the file (head)
// and the file's whole size: the table's entries and the position after it.
bool ParsePackHeader(const std::vector<uint8_t> &pack, uint64_t fileSize,
                     std::vector<std::pair<std::string, uint32_t>> *dirs, uint32_t *tableEnd, std::string *error)
{
    size_t pos = 0;
    auto need = [&](size_t n) { return pos + n <= pack.size(); };
    auto u32 = [&]() {
        const uint32_t v = PackNumber(pack.data() + pos);
        pos += kPackNumberBytes;
        return v;
    };
    auto fail = [&](const std::string &m) {
        *error = m;
        return false;
    };
    if (!need(kPackHeaderBytes))
        return fail("too short for a pack header");
    uint32_t headerSize = u32();
    uint8_t dirCount = pack[pos++];
    if (dirCount == 0)
        return fail("the pack has no directories");
    dirs->clear();
    for (int d = 0; d < dirCount; ++d) {
        if (!need(1))
            return fail("directory table runs past the end of the file");
        uint8_t len = pack[pos++];
        if (!need((size_t)len + kPackNumberBytes))
            return fail("directory table runs past the end of the file");
        std::string name((const char *)&pack[pos], len);
        pos += len;
        dirs->emplace_back(name, u32());
    }
    if (pos != headerSize)
        return fail("header size " + std::to_string(headerSize) + " does not match the directory table (" +
                    std::to_string(pos) + " bytes)");
    for (const auto &d : *dirs)
        if ((uint64_t)headerSize + d.second > fileSize)
            return fail("directory '" + d.first + "' points outside the file");
    *tableEnd = headerSize;
    return true;
}

// The most a directory table can take: its header, and the most
// directories of the longest name and an offset each.
const size_t kPackTableMax = kPackHeaderBytes + kPackMaxDirectories * (1 + kPackMaxName + kPackNumberBytes);

std::string TooLarge(long long maxSize) { return "is larger than " + std::to_string(maxSize) + " bytes"; }

// Appends the rest of f to data, which may hold no more than maxSize bytes
// in all: the file may grow while it is read, and the limit holds anyway.
bool ReadRest(FILE *f, std::vector<uint8_t> *data, long long maxSize, std::string *why)
{
    uint8_t block[65536];
    size_t got;
    bool tooBig = false;
    while (!tooBig && (got = fread(block, 1, sizeof(block), f)) > 0) {
        data->insert(data->end(), block, block + got);
        tooBig = (long long)data->size() > maxSize;
    }
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (tooBig || failed) {
        if (why)
            *why = tooBig ? TooLarge(maxSize) : "cannot be read";
        return false;
    }
    return true;
}

} // namespace

bool ReadPackFile(const std::string &path, std::vector<uint8_t> *pack, std::string *why, bool *notPack)
{
    *notPack = false;
    long long size = 0;
    int kind = PLATFORM_ENTRY_NONE;
    FILE *f = PlatformOpenFile(path.c_str(), &size, &kind);
    if (!f) {
        *why = kind == PLATFORM_ENTRY_FOLDER || kind == PLATFORM_ENTRY_OTHER ? "is not a regular file" : "cannot be read";
        return false;
    }
    // The table first: a file that is no pack is told by its first bytes,
    // not after all of it was read.
    // The rest comes from the same open file, so what is read whole is the
    // file whose table was judged.
    std::vector<uint8_t> head((size_t)std::min<long long>(size, (long long)kPackTableMax));
    if (!head.empty() && fread(head.data(), 1, head.size(), f) != head.size()) {
        fclose(f);
        *why = "cannot be read";
        return false;
    }
    std::vector<std::pair<std::string, uint32_t>> dirs;
    uint32_t tableEnd = 0;
    if (!ParsePackHeader(head, (uint64_t)size, &dirs, &tableEnd, why)) {
        fclose(f);
        *notPack = true;
        return false;
    }
    if (size > kPackFileMax) {
        fclose(f);
        *why = TooLarge(kPackFileMax);
        return false;
    }
    *pack = std::move(head);
    pack->reserve((size_t)size);
    return ReadRest(f, pack, kPackFileMax, why);
}

bool ParsePack(const std::vector<uint8_t> &pack, std::vector<PackEntry> *entries, std::string *error)
{
    entries->clear();
    std::vector<std::pair<std::string, uint32_t>> dirs;
    uint32_t headerSize = 0;
    if (!ParsePackHeader(pack, pack.size(), &dirs, &headerSize, error))
        return false;
    size_t pos = 0;
    auto u32 = [&]() {
        const uint32_t v = PackNumber(pack.data() + pos);
        pos += kPackNumberBytes;
        return v;
    };
    auto fail = [&](const std::string &m) {
        *error = m;
        return false;
    };
    for (size_t d = 0; d < dirs.size(); ++d) {
        uint64_t start = (uint64_t)headerSize + dirs[d].second;
        uint64_t end = d + 1 < dirs.size() ? (uint64_t)headerSize + dirs[d + 1].second : pack.size();
        if (start > end || end > pack.size())
            return fail("directory '" + dirs[d].first + "' points outside the file");
        pos = (size_t)start;
        while (pos < end) {
            // A list may end in padding too short to hold an entry.
            if (end - pos < 1 + kPackNumberBytes)
                break;
            uint8_t len = pack[pos++];
            if (pos + len + kPackNumberBytes > end)
                return fail("file entry in '" + dirs[d].first + "' runs past its directory");
            std::string name((const char *)&pack[pos], len);
            pos += len;
            uint32_t size = u32();
            if (pos + (uint64_t)size > end)
                return fail("file '" + dirs[d].first + name + "' runs past its directory");
            entries->push_back({ dirs[d].first + name, (uint32_t)pos, size });
            pos += size;
        }
    }
    return true;
}

void PackEntryData(const std::vector<uint8_t> &pack, const PackEntry &entry, std::vector<uint8_t> *data)
{
    data->assign(pack.begin() + entry.offset, pack.begin() + entry.offset + entry.size);
    if (!StoredPlain(entry.path))
        for (uint8_t &b : *data) b = (uint8_t)~b;
}

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> *data, std::string *why, long long maxSize)
{
    auto fail = [&](const std::string &what) {
        if (why)
            *why = what;
        return false;
    };
    long long size = 0;
    int kind = PLATFORM_ENTRY_NONE;
    FILE *f = PlatformOpenFile(path.c_str(), &size, &kind);
    if (!f)
        return fail(kind == PLATFORM_ENTRY_FOLDER || kind == PLATFORM_ENTRY_OTHER ? "is not a regular file"
                                                                                   : "cannot be read");
    if (size > maxSize) {
        fclose(f);
        return fail(TooLarge(maxSize));
    }
    data->clear();
    data->reserve((size_t)size);
    return ReadRest(f, data, maxSize, why);
}

bool MakeParentDirs(const std::string &path)
{
    fs::path parent = fs::path(path).parent_path();
    // A bare file name lives in the current folder, so there is nothing to create.
    if (parent.empty())
        return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    return !ec;
}

// Overwrites the file in place, so a failure can leave it cut short; ReplaceFile is the one that
// keeps the old content until the new is complete.
bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose writes out the buffered rest and can fail on its own. It stands first so that the
    // file is closed even after a short write.
    return (fclose(f) == 0) && ok;
}

namespace {

// Writes data into a new file in the folder dirFd under a name of its own
// and renames it to name there.
bool ReplaceAt(int dirFd, const std::string &name, const std::vector<uint8_t> &data)
{
    std::string temp;
    int fd = -1;
    // O_EXCL makes the open fail if the name is taken, so no existing file is touched. Only that
    // case tries the next number, as from '.game.bin.4321.0.tmp' to '.game.bin.4321.1.tmp'; other
    // errors end at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = "." + name + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
        fd = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    // write may take only part of the data, so the loop goes on from done. A result of 0 counts as
    // a failure, which keeps the loop from running forever.
    while (ok && done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += (size_t)n;
    }
    ok = close(fd) == 0 && ok;
    // The temporary file is in the same folder, so the rename stays within one file system and
    // swaps the complete file in at one stroke. Until then the old file is unchanged.
    if (ok)
        ok = renameat(dirFd, temp.c_str(), dirFd, name.c_str()) == 0;
    if (!ok)
        unlinkat(dirFd, temp.c_str(), 0);
    return ok;
}

} // namespace

bool ReplaceFile(const std::string &path, const std::vector<uint8_t> &data, std::string *why)
{
    auto fail = [&](const std::string &what) {
        if (why)
            *why = what;
        return false;
    };
    // A link is replaced like a file; a pipe, a device or a folder under the
    // name is nothing a tool's output should take the place of.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return fail("is not a regular file");
    const fs::path p(path);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return fail("cannot write");
    const bool ok = ReplaceAt(dirFd, p.filename().string(), data);
    close(dirFd);
    return ok || fail("cannot write");
}

// Whether one of the slash-separated parts of `path` is `part`: "a..b" is
// a name like any other, only ".." itself climbs out of a folder.
static bool HasPart(const std::string &path, const char *part)
{
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        if (path.compare(start, slash == std::string::npos ? std::string::npos : slash - start, part) == 0)
            return true;
        if (slash == std::string::npos)
            return false;
        start = slash + 1;
    }
}

// Walks down from root one folder at a time, each opened relative to the descriptor of the one
// before, so a part of rel that is a link is refused instead of followed. Just one descriptor is
// open between steps, and each way out closes it.
bool WriteInsideFolder(const std::string &root, const std::string &rel, const std::vector<uint8_t> &data,
                       std::string *why)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a trailing slash yield a last, empty part: 'a/' gives 'a' and '', which the
    // check below refuses, as it does an empty rel.
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        parts.push_back(rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    for (const std::string &part : parts)
        if (part.empty() || part == "." || part == "..") {
            *why = "its path has an empty, '.' or '..' part";
            return false;
        }
    int dirFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 && errno == ENOENT) {
        std::error_code ec;
        fs::create_directories(root, ec);
        dirFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (dirFd < 0) {
        *why = root + " cannot be opened as a folder";
        return false;
    }
    std::string walked = root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        walked += "/" + parts[i];
        // EEXIST only says that something has this name. Whether it is a real folder is decided by
        // the open that follows.
        if (mkdirat(dirFd, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
            *why = walked + " cannot be created";
            close(dirFd);
            return false;
        }
        // O_NOFOLLOW on the last part of the name refuses a link there.
        int next = openat(dirFd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved at once, because close may change errno before the message is chosen.
        const int err = errno;
        close(dirFd);
        if (next < 0) {
            struct stat st;
            if (lstat(walked.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                *why = walked + " is a symbolic link; nothing is written through it";
            else
                *why = walked + (err == ENOTDIR ? " is not a folder" : " cannot be opened as a folder");
            return false;
        }
        dirFd = next;
    }
    // If the last name is a link, the rename replaces the link itself and leaves its target alone.
    const bool ok = ReplaceAt(dirFd, parts.back(), data);
    close(dirFd);
    if (!ok)
        *why = root + "/" + rel + " cannot be written";
    return ok;
}

std::string PrintableName(const std::string &name, size_t max) { return host::PrintableText(name, max); }

bool CollectDataTree(const std::string &dir, std::vector<PackFile> *files, std::string *error)
{
    fs::path root = fs::path(dir) / kDataRootName;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        *error = root.string() + ": no Data folder";
        return false;
    }
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // A link to nothing has no status of its own: that is not an error
        // of the walk.
        std::error_code entry;
        const fs::file_status st = it->status(entry);
        if (fs::is_regular_file(st))
            paths.push_back(it->path());
        else if (!fs::is_directory(st))
            // A pipe, a device or a link to nothing is not game data; say
            // so, or its absence from the pack is a puzzle later.
            fprintf(stderr, "kestal-tool: skipping '%s': not a regular file\n",
                    PrintableName(it->path().string()).c_str());
    }
    if (ec) {
        *error = root.string() + ": " + ec.message();
        return false;
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path &p : paths) {
        PackFile f;
        // Lexically: fs::relative would resolve a link and name its target.
        f.path = kDataRoot + p.lexically_relative(root).generic_string();
        std::string why;
        if (!ReadWholeFile(p.string(), &f.data, &why)) {
            *error = p.string() + ": " + why;
            return false;
        }
        files->push_back(std::move(f));
    }
    return true;
}

// Reads one file of the pack CheckBinFile opened the way the engine does:
// through its own reader.
static bool ReadThroughEngine(const std::string &logical, std::vector<uint8_t> *out)
{
    FileInfo info;
    if (!LoadFile(logical.c_str(), &info))
        return false;
    out->resize((size_t)info.fileSize);
    if (!out->empty())
        FileRead(out->data(), (int)out->size());
    CloseFile();
    // The engine's reader hands bytes back inverted, which restores the other files but turns
    // these over: a stored 0x4F arrives as 0xB0 and is flipped back here.
    if (StoredPlain(logical))
        for (uint8_t &b : *out) b = (uint8_t)~b;
    return true;
}

// The builder never writes two entries the engine cannot tell apart (names
// equal but for letter case); a pack that holds them lists and extracts as
// one file where the engine reads only one, so each is named.
static void WarnOfDuplicates(const std::string &packName, const std::vector<PackEntry> &entries)
{
    std::map<std::string, size_t> first;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string key = entries[i].path;
        for (char &c : key) c = (char)tolower((unsigned char)c);
        const auto seen = first.emplace(key, i);
        if (!seen.second)
            fprintf(stderr,
                    "kestal-tool: warning: %s: '%s' (entry %zu) has the name of entry %zu; the engine reads one of "
                    "them only\n",
                    packName.c_str(), PrintableName(entries[i].path, entries[i].path.size()).c_str(), i + 1,
                    seen.first->second + 1);
    }
}

int PackCommand(const std::vector<std::string> &args)
{
    auto usage = []() {
        fprintf(stderr, "usage: kestal-tool pack create OUT.bin DIR | extract PACK OUTDIR | list PACK\n");
        return 2;
    };
    if (args.empty())
        return usage();
    const std::string &verb = args[0];
    if (verb == "create") {
        if (args.size() != 3)
            return usage();
        std::vector<PackFile> files;
        std::string error;
        std::vector<uint8_t> pack;
        if (!CollectDataTree(args[2], &files, &error) || !BuildPack(files, &pack, &error)) {
            fprintf(stderr, "kestal-tool: %s\n", error.c_str());
            return 1;
        }
        if (!ReplaceFile(args[1], pack)) {
            fprintf(stderr, "kestal-tool: %s: cannot write\n", args[1].c_str());
            return 1;
        }
        return 0;
    }
    if (verb == "list" || verb == "extract") {
        if ((verb == "list" && args.size() != 2) || (verb == "extract" && args.size() != 3))
            return usage();
        std::vector<uint8_t> pack;
        std::string why;
        bool notPack = false;
        if (!ReadPackFile(args[1], &pack, &why, &notPack)) {
            fprintf(stderr, notPack ? "kestal-tool: %s: not a valid data pack: %s\n" : "kestal-tool: %s: %s\n",
                    args[1].c_str(), why.c_str());
            return 1;
        }
        std::vector<PackEntry> entries;
        std::string error;
        if (!ParsePack(pack, &entries, &error)) {
            fprintf(stderr, "kestal-tool: %s: not a valid data pack: %s\n", args[1].c_str(), error.c_str());
            return 1;
        }
        WarnOfDuplicates(args[1], entries);
        if (verb == "list") {
            for (const PackEntry &e : entries) printf("%u %s\n", e.size, PrintableName(e.path, e.path.size()).c_str());
            return 0;
        }
        // Every name is checked before anything is written, so a refused
        // pack leaves OUTDIR as it was.
        for (const PackEntry &e : entries) {
            const char *problem = nullptr;
            if (e.path.empty() || e.path.back() == '/' || e.path.find("//") != std::string::npos)
                problem = "its name has an empty part";
            else if (e.path[0] == '/' || HasPart(e.path, ".."))
                problem = "it would land outside the output folder";
            else if (HasPart(e.path, "."))
                problem = "its name has a '.' part";
            else if (PrintableName(e.path, e.path.size()) != e.path)
                problem = "its name holds a control byte";
            if (problem) {
                fprintf(stderr, "kestal-tool: %s: refusing to write '%s': %s\n", args[1].c_str(),
                        PrintableName(e.path).c_str(), problem);
                return 1;
            }
        }
        // Opened once: the engine indexes the pack's directory when it opens.
        const bool opened = CheckBinFile(args[1].c_str());
        for (const PackEntry &e : entries) {
            std::vector<uint8_t> data;
            if (!opened || !ReadThroughEngine(e.path, &data)) {
                // The engine cannot serve it (a shadowed or unreachable
                // entry); take the bytes from the table instead.
                PackEntryData(pack, e, &data);
                fprintf(stderr, "kestal-tool: warning: the engine cannot load '%s' from this pack\n", e.path.c_str());
            }
            if (!WriteInsideFolder(args[2], e.path, data, &why)) {
                fprintf(stderr, "kestal-tool: %s: %s\n", e.path.c_str(), why.c_str());
                return 1;
            }
        }
        return 0;
    }
    return usage();
}

} // namespace tool
