// kestal-tool build on whole source folders made from the input: manifest,
// maps, pictures, scripts, links and odd names alike. The builder must
// refuse or build, never crash or hang, and never take a byte from outside
// the folder, whatever a link there points at. `kestal-tool script check
// --game` reads the same folder's manifest and stage descriptions for their
// names, under the same rule.
//
// The input is a list of records. Each starts with a kind byte (its low two
// bits: 0 file, 1 symbolic link, 2 folder, 3 pipe), a name length byte and
// the name, a path inside the folder (a record whose name is absolute or has
// an empty, "." or ".." part is skipped: the harness itself stays inside).
// A file then has a 16-bit little-endian length and its bytes; a link has a
// length byte and its target, which may point anywhere.
// fuzz/make-folder-seeds.py writes the seeds.
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Build.hpp"
#include "FuzzSupport.hpp"
#include "host/dev/GameNames.hpp"

namespace {

namespace fs = std::filesystem;

// Outside the source folder: a script and a sound a link could lead to.
const char kSentinel[] = "OUTSIDE-THE-SOURCE-FOLDER";

const std::string &Root()
{
    static std::string root = [] {
        const std::string r = FuzzDir() + "/folders";
        std::error_code ec;
        fs::create_directories(r + "/outside", ec);
        const std::string text = std::string("// ") + kSentinel + "\n";
        FuzzWriteFile(r + "/outside/Secret.txt", (const uint8_t *)text.data(), text.size());
        FuzzWriteFile(r + "/outside/Secret.wav", (const uint8_t *)text.data(), text.size());
        const std::string stage = std::string("{\"scripts\": [{\"name\": \"") + kSentinel + "\", \"script\": \"x\"}]}";
        FuzzWriteFile(r + "/outside/stage.json", (const uint8_t *)stage.data(), stage.size());
        FuzzWriteFile(r + "/outside/game.json", (const uint8_t *)stage.data(), stage.size());
        return r;
    }();
    return root;
}

bool SafeName(const std::string &name)
{
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

void MakeParents(const std::string &path)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string src = Root() + "/src";
    std::error_code ec;
    fs::remove_all(src, ec);
    fs::create_directories(src, ec);

    size_t pos = 0;
    while (pos + 2 <= size) {
        const int kind = data[pos] & 3;
        const size_t nameLen = data[pos + 1];
        pos += 2;
        if (pos + nameLen > size)
            break;
        const std::string name((const char *)data + pos, nameLen);
        pos += nameLen;
        const bool safe = SafeName(name);
        const std::string path = src + "/" + name;
        if (kind == 0) {
            if (pos + 2 > size)
                break;
            const size_t len = data[pos] | (data[pos + 1] << 8);
            pos += 2;
            const size_t n = std::min(len, size - pos);
            if (safe) {
                MakeParents(path);
                FuzzWriteFile(path, data + pos, n);
            }
            pos += n;
        }
        else if (kind == 1) {
            if (pos + 1 > size)
                break;
            const size_t len = std::min((size_t)data[pos], size - pos - 1);
            const std::string target((const char *)data + pos + 1, len);
            pos += 1 + len;
            if (safe && target.find('\0') == std::string::npos) {
                MakeParents(path);
                if (symlink(target.c_str(), path.c_str()) != 0) {
                }
            }
        }
        else if (safe) {
            MakeParents(path);
            if (kind == 2)
                fs::create_directories(path, ec);
            else
                mkfifo(path.c_str(), 0600);
        }
    }

    tool::BuildResult r = tool::BuildGameFiles(src);
    if (!r.errors.empty() && !r.files.empty())
        __builtin_trap(); // a refused build hands out no files
    for (const tool::PackFile &f : r.files)
        if (std::search(f.data.begin(), f.data.end(), kSentinel, kSentinel + sizeof(kSentinel) - 1) != f.data.end())
            __builtin_trap(); // a byte from outside the source folder was built in

    tool::GameNames names;
    std::string error;
    if (tool::ReadGameNames(src, &names, &error)) {
        std::vector<std::string> scripts = names.globalScripts;
        scripts.push_back(std::string());
        for (const tool::GameStageScripts &stage : names.stages)
            scripts.insert(scripts.end(), stage.scripts.begin(), stage.scripts.end());
        for (const std::string &script : scripts)
            for (const tool::GameObjectType &t : tool::TypesSeenBy(names, script))
                if (t.name == kSentinel)
                    __builtin_trap(); // a type name read from outside the source folder
    }
    return 0;
}
