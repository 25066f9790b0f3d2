// kestal-tool new: the starter game written into a new or empty folder,
// with the creator's title put into its manifest.

#include "NewGame.hpp"

#include <stdio.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/KestalEngine.hpp"

namespace fs = std::filesystem;

namespace tool {

namespace {

// Checks the arguments first, then the target folder, and only then writes. NewCommand copies each
// embedded kStarterFiles entry below the target, passing game.json through SetTitle when a title
// was given. One Created record collects the folders and files as they are made, and a failure
// undoes that list before the error is printed. The exit code is 0 for success or help, 1 for a
// failed run and 2 for wrong arguments.
const char kManifest[] = "game.json";
// The engine keeps the title in a fixed field; the builder refuses longer.
constexpr size_t kTitleMax = sizeof(KestalEngine::gameWindowText) - 1;

const char kUsage[] = "usage: kestal-tool new DIR [--title TEXT]\n";

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF):
// the builder's JSON reader refuses anything else.
bool ValidUtf8(const std::string &s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = (unsigned char)s[i];
        size_t n;
        unsigned long cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + n, so that index must exist: a text that is just
        // C3 gives 0 + 1 >= 1 and is refused before s[i + k] is read.
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = (unsigned char)s[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Two-byte forms need no overlong test, since their leads start at C2 and give at least
        // 0x80. E0 80 80 passes the byte tests but decodes to 0, below 0x800.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// The longest start of a valid UTF-8 text that fits max bytes, never
// splitting a character.
std::string CutUtf8(const std::string &s, size_t max)
{
    if (s.size() <= max)
        return s;
    // s[end] is the first byte dropped, so it must start a character. With two-byte characters and
    // max 3, s[3] is a continuation byte and end steps back to 2.
    size_t end = max;
    while (end > 0 && ((unsigned char)s[end] & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

// Replaces the manifest's title, keeping the rest of the file as written.
bool SetTitle(std::string *manifest, const std::string &title, std::string *error)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(*manifest, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("title") || !j["title"].is_string()) {
        *error = "the embedded game.json has no title";
        return false;
    }
    // The title is swapped as text, so the manifest must spell it with one space after the colon
    // and the same escapes dump() produces; otherwise the run fails.
    const std::string old = "\"title\": " + j["title"].dump();
    const size_t at = manifest->find(old);
    if (at == std::string::npos) {
        *error = "the embedded game.json does not write its title as " + old;
        return false;
    }
    // dump() throws on invalid UTF-8, so the title must have passed ValidUtf8 before it gets here.
    manifest->replace(at, old.size(), "\"title\": " + nlohmann::ordered_json(title).dump());
    return true;
}

bool Write(const fs::path &path, const unsigned char *data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), (std::streamsize)size);
    // Closing flushes the buffered bytes, so a full disk may show in fail() only after this. A
    // failed open is reported there too.
    out.close();
    return !out.fail();
}

// Everything this run created, newest last, so a failed run can take it
// away again and leave the folder as it found it.
struct Created {
    std::vector<fs::path> paths;
    void Undo()
    {
        std::error_code ec;
        // Newest first, because remove() takes a folder only once it is empty.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) fs::remove(*it, ec);
    }
};

bool MakeDirs(const fs::path &dir, Created *created, std::string *error)
{
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return true;
    // Parents come first: for a/b/c with only a present, b and then c are made and recorded. The
    // recursion also ends at a filesystem root, which is its own parent.
    if (dir.has_parent_path() && dir.parent_path() != dir && !MakeDirs(dir.parent_path(), created, error))
        return false;
    // Only the overloads that report through ec: a name the system refuses
    // (too long, say) must end in one line, not an exception.
    std::error_code again;
    // create_directory also returns false for a folder that exists, as with 'a/' right after its
    // parent 'a' was made. The second test accepts that, and its separate code leaves the reason
    // in ec for the message.
    if (!fs::create_directory(dir, ec) && !fs::is_directory(dir, again)) {
        *error = "cannot create the folder " + dir.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    created->paths.push_back(dir);
    return true;
}

int Fail(const std::string &message)
{
    fprintf(stderr, "kestal-tool new: %s\n", message.c_str());
    return 1;
}

int BadUsage(const std::string &message)
{
    fprintf(stderr, "kestal-tool new: %s\n%s", message.c_str(), kUsage);
    return 2;
}

} // namespace

int NewCommand(const std::vector<std::string> &args)
{
    std::string dir, title;
    bool haveTitle = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            fputs("  writes a starter game source folder into DIR (a new or empty folder):\n"
                  "  build it with 'kestal-tool build DIR OUT', play it with 'kestal --game OUT'\n",
                  stdout);
            return 0;
        }
        if (a == "--title") {
            if (i + 1 >= args.size())
                return BadUsage("--title needs a text");
            // The next argument is taken whatever it looks like: '--title --help' sets the title
            // to '--help'.
            title = args[++i];
            haveTitle = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return BadUsage("unknown option '" + a + "'");
        } else if (dir.empty()) {
            dir = a;
        } else {
            return BadUsage("one folder only");
        }
    }
    if (dir.empty())
        return BadUsage("which folder?");
    if (haveTitle && title.empty())
        return BadUsage("the title must not be empty");
    if (!ValidUtf8(title))
        return BadUsage("the title is not valid UTF-8 text");

    std::error_code ec;
    const fs::path root(dir);
    // exists() follows links and calls a link to nothing absent; symlink_status sees the link
    // itself, so that name is refused too.
    if (fs::exists(fs::symlink_status(root, ec)) || fs::exists(root, ec)) {
        if (!fs::is_directory(root, ec))
            return Fail(dir + " exists and is not a folder");
        const bool empty = fs::directory_iterator(root, ec) == fs::directory_iterator();
        // A failed open yields the end iterator, which makes empty true, so ec has to be tested
        // first.
        if (ec)
            return Fail("cannot read the folder " + dir + ": " + ec.message());
        if (!empty)
            return Fail(dir + " is not empty; give a new or an empty folder");
    }

    if (haveTitle && title.size() > kTitleMax) {
        const std::string cut = CutUtf8(title, kTitleMax);
        fprintf(stderr, "kestal-tool new: the title has %zu bytes and the engine keeps %zu; cut to '%s'\n",
                title.size(), kTitleMax, cut.c_str());
        title = cut;
    }

    Created created;
    std::string error;
    if (!MakeDirs(root, &created, &error)) {
        created.Undo();
        return Fail(error);
    }
    for (size_t i = 0; i < kStarterFileCount; ++i) {
        const StarterFile &f = kStarterFiles[i];
        const fs::path path = root / fs::path(f.path);
        bool ok = MakeDirs(path.parent_path(), &created, &error);
        if (ok) {
            if (haveTitle && std::string(f.path) == kManifest) {
                std::string text(reinterpret_cast<const char *>(f.data), f.size);
                ok = SetTitle(&text, title, &error);
                ok = ok && Write(path, reinterpret_cast<const unsigned char *>(text.data()), text.size());
            } else {
                ok = Write(path, f.data, f.size);
            }
            // Recorded even when the write failed, so that Undo also removes a half-written file,
            // which would otherwise keep its folder from being removed.
            created.paths.push_back(path);
            if (!ok && error.empty())
                error = "cannot write " + path.string();
        }
        if (!ok) {
            created.Undo();
            return Fail(error);
        }
    }
    printf("wrote a starter game (%zu files) into %s\n"
           "  build it:  kestal-tool build %s OUT\n"
           "  play it:   kestal --game OUT\n",
           kStarterFileCount, dir.c_str(), dir.c_str());
    return 0;
}

} // namespace tool
