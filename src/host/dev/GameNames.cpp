// Reads the global variables and object types of a game source folder for
// `kestal-tool script check --game`, as the builder numbers them.

#include "host/dev/GameNames.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "3ds/Platform.hpp"
#include "formats/GameConfigFile.hpp"
#include "formats/ObjectTypes.hpp"
#include "formats/StageFolder.hpp"

namespace fs = std::filesystem;

namespace tool {

namespace {

using Json = nlohmann::ordered_json;

// Manifests and stage descriptions are small; anything larger is not one.
constexpr long long kLargestJson = 4 << 20;

// Both sides are compared as resolved paths, so a link or ".." that leads out of the folder is
// refused. root must already be canonical, as ReadGameNames makes it; p is resolved here.
bool Inside(const fs::path &root, const fs::path &p)
{
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist, so a missing file is not refused
    // here but fails when it is opened.
    const fs::path real = fs::weakly_canonical(p, ec);
    if (ec)
        return false;
    auto r = root.begin();
    auto q = real.begin();
    // Whole components are compared, not characters: with root /a/game, the path /a/game2/x
    // differs at the second component, though as plain text it begins with the root.
    for (; r != root.end(); ++r, ++q)
        if (q == real.end() || *q != *r)
            return false;
    return true;
}

// A regular file of at most kLargestJson bytes inside root, parsed.
bool ReadJson(const fs::path &root, const fs::path &file, Json *out)
{
    long long size = 0;
    FILE *f = Inside(root, file) ? PlatformOpenFile(file.c_str(), &size, nullptr) : nullptr;
    if (!f)
        return false;
    std::string text;
    char block[65536];
    size_t got;
    // The bytes read are bounded as well as the reported size, in case the two differ. The text
    // can pass the limit by less than one block before the loop stops, and the test below then
    // refuses it.
    while (size <= kLargestJson && (long long)text.size() <= kLargestJson && (got = fread(block, 1, sizeof(block), f)) > 0)
        text.append(block, got);
    fclose(f);
    if (size > kLargestJson || (long long)text.size() > kLargestJson)
        return false;
    *out = Json::parse(text, nullptr, false);
    // With exceptions turned off, broken JSON comes back as a discarded value. A valid document
    // whose top level is not an object is refused too, so callers can use find on the result.
    return !out->is_discarded() && out->is_object();
}

// The name/script pairs of a "scripts" list; entries of another shape are
// numbered all the same, as the builder refuses them anyway.
void ReadScripts(const Json &owner, std::vector<std::string> *paths, std::vector<std::string> *names)
{
    auto it = owner.find("scripts");
    if (it == owner.end() || !it->is_array())
        return;
    for (const Json &entry : *it) {
        std::string name, script;
        if (entry.is_object()) {
            auto n = entry.find("name");
            auto s = entry.find("script");
            if (n != entry.end() && n->is_string())
                name = n->get<std::string>();
            if (s != entry.end() && s->is_string())
                script = s->get<std::string>();
        }
        // Both lists grow by one for every entry, even with empty strings, because the index
        // becomes the type number: in [A, 5, B], B must stay at index 2.
        names->push_back(name);
        paths->push_back(script);
    }
}

} // namespace

// Only an unreadable game.json is a failure. Absent or misshapen lists leave their part of *out
// empty, and the result is still true.
bool ReadGameNames(const std::string &src, GameNames *out, std::string *error)
{
    *out = GameNames();
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(src), ec);
    Json game;
    if (ec || !ReadJson(root, root / "game.json", &game)) {
        *error = src + "/game.json cannot be read as a game manifest";
        return false;
    }
    auto vars = game.find("variables");
    if (vars != game.end() && vars->is_array())
        for (const Json &v : *vars) {
            // A variable without a usable name still takes its place as an empty string, so the
            // ones after it keep their index.
            auto n = v.is_object() ? v.find("name") : v.end();
            out->globals.push_back(v.is_object() && n != v.end() && n->is_string() ? n->get<std::string>()
                                                                                   : std::string());
        }
    std::vector<std::string> names;
    ReadScripts(game, &out->globalScripts, &names);
    // Types are numbered by position: the third global script gets kFirstScriptType + 2. The empty
    // folder marks a type that belongs to no single stage.
    for (size_t i = 0; i < names.size(); ++i)
        out->globalTypes.push_back({names[i], kFirstScriptType + (int)i, std::string()});

    auto lists = game.find("stages");
    if (lists == game.end() || !lists->is_object())
        return true;
    for (int list : kStageListOfFileList) {
        auto l = lists->find(StageListKey(list));
        if (l == lists->end() || !l->is_array())
            continue;
        for (const Json &entry : *l) {
            auto f = entry.is_object() ? entry.find("folder") : entry.end();
            if (!entry.is_object() || f == entry.end() || !f->is_string())
                continue;
            const std::string folder = f->get<std::string>();
            if (!PlainSourceName(folder, kMaxStageFolder))
                continue;
            // Several entries can share one folder. Only the first is kept, or TypesSeenBy would
            // list that stage's types once per entry.
            if (std::any_of(out->stages.begin(), out->stages.end(),
                            [&](const GameStageScripts &s) { return s.folder == folder; }))
                continue;
            GameStageScripts stage;
            stage.folder = folder;
            Json desc;
            // A stage whose description cannot be read is still recorded, with no scripts of its
            // own and the default globalScripts.
            if (ReadJson(root, root / "stages" / folder / "stage.json", &desc)) {
                auto g = desc.find("globalScripts");
                if (g != desc.end() && g->is_boolean())
                    stage.globalScripts = g->get<bool>();
                ReadScripts(desc, &stage.scripts, &stage.names);
            }
            out->stages.push_back(stage);
        }
    }
    return true;
}

// A script sees the types of the stages that load it: those that list it, and for a global script
// also those that take the global scripts. A script named nowhere is matched against all stages.
// The result can hold one number several times, told apart by folder.
std::vector<GameObjectType> TypesSeenBy(const GameNames &game, const std::string &script)
{
    const bool global = std::find(game.globalScripts.begin(), game.globalScripts.end(), script) !=
                        game.globalScripts.end();
    std::vector<const GameStageScripts *> loading;
    for (const GameStageScripts &s : game.stages) {
        const bool own = std::find(s.scripts.begin(), s.scripts.end(), script) != s.scripts.end();
        if (own || (global && s.globalScripts))
            loading.push_back(&s);
    }
    const bool named = global || !loading.empty();
    if (!named)
        for (const GameStageScripts &s : game.stages) loading.push_back(&s);

    std::vector<GameObjectType> out;
    const bool anyGlobal = std::any_of(loading.begin(), loading.end(),
                                       [](const GameStageScripts *s) { return s->globalScripts; });
    if (global || anyGlobal || loading.empty())
        out = game.globalTypes;
    for (const GameStageScripts *s : loading) {
        // A stage's own types follow the global ones only if it loads them: with 3 global scripts
        // its first type is kFirstScriptType + 3, otherwise kFirstScriptType.
        const int first = kFirstScriptType + (s->globalScripts ? (int)game.globalScripts.size() : 0);
        for (size_t i = 0; i < s->names.size(); ++i) out.push_back({s->names[i], first + (int)i, s->folder});
    }
    return out;
}

bool PlainSourceName(const std::string &name, size_t maxLength)
{
    if (name.empty() || name.size() > maxLength)
        return false;
    // Without dots and slashes a name is always a single path component, never ".." or a nested
    // path.
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

const char *StageListKey(int list)
{
    switch (list) {
        case STAGELIST_PRESENTATION: return "presentation";
        case STAGELIST_REGULAR: return "regular";
        case STAGELIST_BONUS: return "bonus";
        case STAGELIST_SPECIAL: return "special";
        default: return "";
    }
}

} // namespace tool
