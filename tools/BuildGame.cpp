// kestal-tool build: the manifest, the order of the build and the writer.
//
// Everything is built in memory first; the output folder is only touched
// once the whole game was built without a refusal.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "BuildInternal.hpp"
#include "host/dev/GameNames.hpp"
#include "NearestName.hpp"
#include "ScriptTool.hpp"
#include "host/dev/TiledMap.hpp"
#include "menu/SystemMenu.hpp"
#include "world/Palette.hpp"

namespace fs = std::filesystem;

namespace tool {
namespace build {

// Builds a game from a source folder: game.json is read first, the pictures, scripts, stages and
// sounds follow, and the finished files are written as a Data folder and a pack. The steps share
// one Context, which holds the index of source files, the master palette, the names scripts may
// use, and the errors and notes found so far. Helpers report a mistake there and return false, so
// the build carries on and lists many mistakes at once. BuildGameFiles drops its files if any
// error was recorded, and WriteBuiltGame runs only on a result without errors.
void Context::Error(const std::string &file, const std::string &message) { result->errors.push_back({file, message}); }
void Context::Note(const std::string &file, const std::string &message) { notes.push_back({file, message}); }

// Looks the name up in the index instead of on disk, so the spelling must match exactly, upper and
// lower case included, even on a file system that ignores case. The binary search relies on
// sourceFiles being sorted, which IndexSource does last.
bool Context::HasSource(const std::string &rel) const
{
    return std::binary_search(sourceFiles.begin(), sourceFiles.end(), rel);
}

std::string Context::SourceHint(const std::string &rel, const std::string &dir) const
{
    std::vector<std::string> names;
    for (const std::string &f : sourceFiles)
        if (f.compare(0, dir.size(), dir) == 0)
            names.push_back(f.substr(dir.size()));
    return DidYouMean(rel.compare(0, dir.size(), dir) == 0 ? rel.substr(dir.size()) : rel, names);
}
// Logical paths are unique regardless of case. Adding Data/A.gif after Data/a.gif replaces the
// data and keeps the first spelling, so the list never holds two files that differ only in case.
void Context::Add(const std::string &logicalPath, const std::vector<uint8_t> &data)
{
    for (PackFile &f : result->files)
        if (Lower(f.path) == Lower(logicalPath)) {
            f.data = data;
            return;
        }
    result->files.push_back({logicalPath, data});
}

// Changes ASCII letters only. Bytes of UTF-8 names pass through untouched and the result does not
// depend on the locale.
std::string Lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
    return s;
}

bool EndsWith(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Keeps the trailing slash, so the result can be put straight in front of a file name:
// stages/A/Act1.tmj gives stages/A/, and a name without a slash gives an empty string.
std::string DirOf(const std::string &rel)
{
    const size_t slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
}

// Resolves a path written inside a file against that file's folder, purely as text and without
// touching the disk. The folder stages/A/ with ../../sprites/x.png gives sprites/x.png: two
// segments are pushed, both are popped again, and the last two remain.
std::string JoinRel(const std::string &dir, const std::string &rel)
{
    std::vector<std::string> parts;
    std::string all = dir + rel, seg;
    std::stringstream ss(all);
    while (std::getline(ss, seg, '/')) {
        if (seg.empty() || seg == ".")
            continue;
        if (seg == "..") {
            // One step above the source folder. The returned text starts with a .. segment, which
            // SafeRelative refuses, so the escape cannot be mistaken for a path inside the folder.
            if (parts.empty())
                return std::string("../") + rel; // escapes the source folder; callers refuse it
            parts.pop_back();
            continue;
        }
        parts.push_back(seg);
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

// Replaces the last extension or adds one if there is none. A dot that stands before the last
// slash belongs to a folder: a.b/c becomes a.b/c.gif, while a.b/c.png also becomes a.b/c.gif.
std::string WithExtension(const std::string &path, const std::string &ext)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ext;
    return path.substr(0, dot) + ext;
}

// Accepts only a plain path below some folder: not empty, not absolute, no backslash, and no
// empty, . or .. segment. It judges the text alone, so links on disk are left to ReadSource.
bool SafeRelative(const std::string &rel)
{
    if (rel.empty() || rel[0] == '/' || rel.find('\\') != std::string::npos)
        return false;
    std::stringstream ss(rel);
    std::string seg;
    while (std::getline(ss, seg, '/'))
        if (seg.empty() || seg == "." || seg == "..")
            return false;
    // Splitting a/ yields just the segment a, with no empty one after the slash, so the loop
    // cannot notice a trailing slash.
    return rel.back() != '/';
}

// Reads a file only if it lies in the source folder both as written and after links are resolved.
// On failure, why holds the end of a sentence such as "does not exist", which callers put after
// "the file".
bool ReadSource(const Context &ctx, const std::string &rel, std::vector<uint8_t> *data, std::string *why)
{
    if (!SafeRelative(rel)) {
        *why = "lies outside the source folder";
        return false;
    }
    std::error_code ec;
    const fs::path real = fs::canonical(ctx.Path(rel), ec);
    if (ec) {
        *why = ec == std::errc::no_such_file_or_directory ? "does not exist" : "cannot be read";
        return false;
    }
    const std::string r = real.string();
    // A shared prefix is not enough: with the source at /a/src, the file /a/src2/x starts with the
    // same text, and only the slash test after the prefix rejects it. The root folder already ends
    // in its slash and is let through separately. The length test comes first so that the index
    // into r stays in range, and an unresolved source folder refuses everything.
    if (ctx.srcReal.empty() || r.size() <= ctx.srcReal.size() || r.compare(0, ctx.srcReal.size(), ctx.srcReal) != 0 ||
        (r[ctx.srcReal.size()] != '/' && ctx.srcReal != "/")) {
        *why = "leads outside the source folder through a link";
        return false;
    }
    // Opens the resolved path, the one that was just compared, rather than resolving the original
    // name a second time.
    return ReadWholeFile(r, data, why, kSourceFileMax);
}

bool ReadSourcePng(const Context &ctx, const std::string &rel, SourceImage *image, std::string *error)
{
    std::vector<uint8_t> file;
    std::string why;
    if (!ReadSource(ctx, rel, &file, &why)) {
        *error = "cannot read the PNG (the file " + why + ")";
        return false;
    }
    return DecodePng(file, image, error);
}

std::string Quoted(const std::string &text) { return "'" + PrintableName(text, 60) + "'"; }

// The JSON file read last: where an exception from a shape no check caught
// is reported.
std::string lastJsonFile;

// False means the reason has already been reported, so callers just return. On true, the value is
// an object, which lets callers use contains and find without testing the outermost type again.
bool LoadJson(Context &ctx, const std::string &rel, Json *out)
{
    lastJsonFile = rel;
    std::vector<uint8_t> data;
    std::string why;
    if (!ReadSource(ctx, rel, &data, &why)) {
        ctx.Error(rel, "the file " + why);
        return false;
    }
    std::string text(data.begin(), data.end());
    try {
        *out = Json::parse(text);
    } catch (const Json::parse_error &e) {
        // Line of the offending byte, counted from 1.
        const size_t at = std::min((size_t)e.byte, text.size());
        const int line = 1 + (int)std::count(text.begin(), text.begin() + (at ? at - 1 : 0), '\n');
        std::string what = e.what();
        const size_t cut = what.find("syntax error");
        // The parser's own prefix is cut off up to "syntax error". What remains can quote the
        // damaged input, so it is made printable and limited in length.
        ctx.Error(rel, "line " + std::to_string(line) + ": not valid JSON (" +
                           PrintableName(cut == std::string::npos ? what : what.substr(cut), 160) + ")");
        return false;
    }
    if (!out->is_object()) {
        ctx.Error(rel, "the file must hold a JSON object");
        return false;
    }
    return true;
}

// Gives callers one JSON shape for either Tiled format. JSON files are loaded and then normalised
// in place, and other files go through the XML parser. As with LoadJson, false means the error has
// been reported.
bool LoadTiled(Context &ctx, const std::string &rel, Json *out)
{
    std::string error;
    if (tiled::FormatOf(rel) == tiled::Format::Json) {
        if (!LoadJson(ctx, rel, out))
            return false;
        if (tiled::NormaliseTiled(out, &error))
            return true;
        ctx.Error(rel, error);
        return false;
    }
    // The XML branch does not pass through LoadJson, so it has to record the file name itself.
    // Otherwise an exception raised later would be reported against the file read before this one.
    lastJsonFile = rel;
    std::vector<uint8_t> data;
    std::string why;
    if (!ReadSource(ctx, rel, &data, &why)) {
        ctx.Error(rel, "the file " + why);
        return false;
    }
    if (!tiled::ParseTiled(std::string(data.begin(), data.end()), tiled::Format::Xml, out, &error)) {
        ctx.Error(rel, PrintableName(error, 200));
        return false;
    }
    return true;
}

void CheckKeys(Context &ctx, const std::string &file, const Json &obj, const std::string &where,
               const std::vector<std::string> &known)
{
    // A value of the wrong type is left for the caller to report, so that one mistake does not
    // produce two messages.
    if (!obj.is_object())
        return;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            ctx.Error(file, (where.empty() ? std::string() : where + ": ") + "unknown key " + Quoted(it.key()) +
                                DidYouMean(it.key(), known));
}

namespace {

// Builds the subject of a message: players[0]: 'name' inside a list entry, or just 'title' at the
// top level, where the position is empty.
std::string Where(const std::string &where, const char *key)
{
    return (where.empty() ? std::string() : where + ": ") + "'" + key + "'";
}

} // namespace

// The getters share one contract: true means the key was present and valid. On false the target
// keeps its old value, so callers set the default beforehand. A wrong type is an error even for an
// optional key; absence is an error only when required is set. The object must really be a JSON
// object before it is passed in.
bool GetString(Context &ctx, const std::string &file, const Json &obj, const char *key, const std::string &where,
               std::string *out, bool required)
{
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required)
            ctx.Error(file, Where(where, key) + " is missing");
        return false;
    }
    if (!it->is_string()) {
        ctx.Error(file, Where(where, key) + " must be a string");
        return false;
    }
    *out = it->get<std::string>();
    return true;
}

bool GetInt(Context &ctx, const std::string &file, const Json &obj, const char *key, const std::string &where,
            long long lo, long long hi, long long *out, bool required)
{
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required)
            ctx.Error(file, Where(where, key) + " is missing");
        return false;
    }
    // A number written as 3.0 is held as a floating value by the JSON library and is refused here
    // instead of being rounded.
    if (!it->is_number_integer()) {
        ctx.Error(file, Where(where, key) + " must be a whole number");
        return false;
    }
    const long long v = it->get<long long>();
    if (v < lo || v > hi) {
        ctx.Error(file, Where(where, key) + " is " + std::to_string(v) + ", outside " + std::to_string(lo) + ".." +
                            std::to_string(hi));
        return false;
    }
    *out = v;
    return true;
}

bool GetBool(Context &ctx, const std::string &file, const Json &obj, const char *key, const std::string &where,
             bool *out, bool required)
{
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required)
            ctx.Error(file, Where(where, key) + " is missing");
        return false;
    }
    if (!it->is_boolean()) {
        ctx.Error(file, Where(where, key) + " must be true or false");
        return false;
    }
    *out = it->get<bool>();
    return true;
}

// A "sounds" list of game.json or a stage.json: each entry a file under
// sounds/, looked for once every file is built.
std::vector<std::string> ReadSoundList(Context &ctx, const std::string &file, const Json &owner)
{
    std::vector<std::string> sounds;
    if (!owner.contains("sounds"))
        return sounds;
    const Json &list = owner["sounds"];
    if (!list.is_array()) {
        ctx.Error(file, "'sounds' must be a list of file names under sounds/");
        return sounds;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = "sounds[" + std::to_string(i) + "]";
        if (!list[i].is_string()) {
            ctx.Error(file, where + " must be a file name");
            continue;
        }
        const std::string s = list[i].get<std::string>();
        // A path that is too long is reported but still added to the list. It is not expected as a
        // file, so it does not lead to a second message about a missing sound.
        if (s.size() > (size_t)kMaxPath)
            ctx.Error(file, where + ": the path is longer than " + std::to_string(kMaxPath) + " characters");
        else
            ctx.Expect({file, where, "", s, kDataSoundFX, kDataSoundFX});
        sounds.push_back(s);
    }
    if (sounds.size() > (size_t)kMaxByteCount)
        ctx.Error(file, "'sounds' has more than " + std::to_string(kMaxByteCount) + " entries");
    return sounds;
}

// Checks one script and adds it to the output, once per build however many objects, players or
// stages name it. ctx.globalNames must be complete before the first call, because a script is
// never checked again after names are added. Errors about the path go to the file that names the
// script, errors in the code to the script itself.
void AddScript(Context &ctx, const std::string &scriptPath, const std::string &referencedFrom)
{
    if (std::find(ctx.checkedScripts.begin(), ctx.checkedScripts.end(), scriptPath) != ctx.checkedScripts.end())
        return;
    // Recorded before the path is checked, so that a bad or missing script is also reported only
    // once, against the first file that names it.
    ctx.checkedScripts.push_back(scriptPath);
    const std::string rel = "scripts/" + scriptPath;
    if (!SafeRelative(scriptPath) || scriptPath.size() > (size_t)kMaxPath) {
        ctx.Error(referencedFrom, "script path " + Quoted(scriptPath) + " must be a relative path of at most " +
                                      std::to_string(kMaxPath) + " characters");
        return;
    }
    std::vector<uint8_t> data;
    std::string why;
    if (!ReadSource(ctx, rel, &data, &why)) {
        // The hint is added only when the index lacks the name. A file that exists but cannot be
        // read needs no suggestion for another spelling.
        ctx.Error(referencedFrom, "names the script " + Quoted(scriptPath) + ", but " + rel + " " + why +
                                      (ctx.HasSource(rel) ? std::string() : ctx.SourceHint(rel, "scripts/")));
        return;
    }
    std::string names;
    for (size_t i = 0; i < ctx.globalNames.size(); ++i) names += (i ? "," : "") + ctx.globalNames[i];
    SetScriptGlobals(names, "");
    std::vector<std::vector<ScriptCall>> calls;
    for (const ScriptDiagnostic &d : CheckScripts({ctx.Path(rel)}, &calls)) {
        const std::string msg = "line " + std::to_string(d.line) + ": " + d.message;
        if (d.error)
            ctx.Error(rel, msg);
        else
            ctx.Note(rel, "warning: " + msg);
    }
    // One script goes in, so its calls are the first list that comes back. The entry is made even
    // when there are no calls or when the script has errors.
    ctx.scriptCalls[scriptPath] = calls.empty() ? std::vector<ScriptCall>() : calls[0];
    ctx.Add(kDataScripts + scriptPath, data);
}

namespace {

// Regular files under src/<dir>/, relative to it, sorted. Nothing is left
// out without a note: hidden files, links to folders (which are not
// followed) and devices, pipes or broken links are named as skipped.
std::vector<std::string> ListFiles(Context &ctx, const std::string &dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    // A missing folder is not an error: source folders such as music or palettes are optional and
    // then count as empty.
    const fs::path root = fs::path(ctx.src) / dir;
    if (!fs::is_directory(root, ec))
        return out;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        // Lexically: fs::relative would resolve a link and name its target.
        const std::string rel = it->path().lexically_relative(root).generic_string();
        const std::string shown = dir + "/" + PrintableName(rel);
        const bool hidden = it->path().filename().string()[0] == '.';
        std::error_code kindError;
        const bool isLink = it->is_symlink(kindError);
        // The folder test follows links while the link test does not, so a link to a folder
        // answers yes to both. The iterator does not enter such links by itself; only a real
        // hidden folder has to be kept from being entered.
        if (it->is_directory(kindError)) {
            if (hidden || isLink) {
                ctx.Note(shown, hidden ? "skipped: a hidden folder" : "skipped: a link to a folder is not followed");
                if (!isLink)
                    it.disable_recursion_pending();
            }
            continue;
        }
        if (hidden) {
            ctx.Note(shown, "skipped: a hidden file");
            continue;
        }
        if (!it->is_regular_file(kindError)) {
            ctx.Note(shown, isLink ? "skipped: a link to nothing readable" : "skipped: not a regular file");
            continue;
        }
        out.push_back(rel);
    }
    // Both a failed start and a failed step end the loop with the code set. Without this check, a
    // folder that was only partly read would look like a complete, shorter list.
    if (ec)
        ctx.Error(dir, "the folder cannot be listed: " + ec.message());
    // The order in which the file system returns entries is not fixed. Sorting keeps the build
    // order and the messages the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

bool ValidText(Context &ctx, const std::string &file, const std::string &where, const std::string &text, size_t max)
{
    // The limit counts bytes, as the text is stored, so a letter that takes two bytes in UTF-8
    // uses up two of them.
    if (text.size() > max) {
        ctx.Error(file, where + ": " + Quoted(text) + " is " + std::to_string(text.size()) +
                            " characters long; at most " + std::to_string(max));
        return false;
    }
    return true;
}

// Scripts read an act's id as the number Stage.ActNo, which is 0 for an id
// that is none: so an id is a whole number in digits, within an int.
bool ActIdIsNumber(const std::string &id)
{
    long long value = 0;
    for (char c : id) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Tested after each digit, so the value is at most INT32_MAX before the next
        // multiplication and cannot overflow 64 bits, however long the id is. 2147483647 passes,
        // 2147483648 does not, and leading zeros as in 007 are accepted.
        if (value > INT32_MAX)
            return false;
    }
    return !id.empty();
}

// Copies files unchanged from a source folder to the engine's folder, keeping subfolders and
// spelling. The extension is compared in lower case, so Jump.WAV is taken and keeps its name.
void CopyTree(Context &ctx, const std::string &dir, const std::string &target, const std::set<std::string> &allowedExt)
{
    for (const std::string &rel : ListFiles(ctx, dir)) {
        const size_t dot = rel.rfind('.');
        const std::string ext = dot == std::string::npos ? "" : Lower(rel.substr(dot));
        if (!allowedExt.count(ext)) {
            ctx.Note(dir + "/" + rel, "skipped: only .wav and .ogg files are copied");
            continue;
        }
        if (rel.size() > (size_t)kMaxPath) {
            ctx.Error(dir + "/" + rel, "the path is longer than " + std::to_string(kMaxPath) + " characters");
            continue;
        }
        std::vector<uint8_t> data;
        std::string why;
        if (!ReadSource(ctx, dir + "/" + rel, &data, &why)) {
            ctx.Error(dir + "/" + rel, "the file " + why);
            // The failed output is remembered under the path it would have had, next to the error
            // that gives the reason.
            ctx.unbuilt.push_back(target + rel);
            continue;
        }
        ctx.Add(target + rel, data);
    }
}

// Every regular file of the source folder, relative to it, sorted; for
// exact-name look-ups and hints. Links to folders are not followed.
std::vector<std::string> IndexSource(const std::string &src)
{
    // Unlike ListFiles, this adds no notes and includes hidden files, since it only answers
    // whether a name exists. An error while walking ends the index early, and names not reached
    // are then treated as absent.
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path root(src);
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (it->is_symlink(kindError) && it->is_directory(kindError))
            it.disable_recursion_pending();
        else if (it->is_regular_file(kindError))
            out.push_back(it->path().lexically_relative(root).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The line a message is about ("line 12: ..."), or 0.
long MessageLine(const std::string &message)
{
    return message.compare(0, 5, "line ") == 0 ? strtol(message.c_str() + 5, nullptr, 10) : 0;
}

// Sorted by file and, within a file, by line where messages name one,
// keeping the order they were found in otherwise.
void SortByFile(std::vector<BuildError> *list)
{
    std::stable_sort(list->begin(), list->end(), [](const BuildError &a, const BuildError &b) {
        if (a.file != b.file)
            return a.file < b.file;
        return MessageLine(a.message) < MessageLine(b.message);
    });
}

} // namespace

} // namespace build

namespace {
void BuildGameFilesUnguarded(build::Context &ctx);
}

// Builds the game without writing anything to disk. If errors is not empty, files is empty; notes
// are filled in either way. Files come back sorted by path, so their order does not depend on the
// order of the build steps.
BuildResult BuildGameFiles(const std::string &srcDirIn)
{
    using namespace build;
    BuildResult result;
    Context ctx;
    // An empty name means the current folder. The trailing slash is added so that relative paths
    // can be appended directly.
    ctx.src = srcDirIn.empty() ? "./" : srcDirIn;
    if (ctx.src.back() != '/')
        ctx.src += '/';
    {
        std::error_code ec;
        // The resolved folder is what ReadSource compares files with. If it cannot be resolved it
        // stays empty, and every read through ReadSource is then refused.
        ctx.srcReal = fs::canonical(ctx.src, ec).string();
        if (ec)
            ctx.srcReal.clear();
    }
    ctx.result = &result;
    // JSON of an unexpected shape that a check missed must refuse the build,
    // not end the program; what was found before it is still reported.
    try {
        BuildGameFilesUnguarded(ctx);
    } catch (const std::exception &e) {
        result.errors.push_back({lastJsonFile, std::string("unexpected data: ") + e.what()});
    }
    // Done after the try block, so files built before an exception are dropped as well.
    if (!result.errors.empty())
        result.files.clear();
    // Notes are sorted while file and message are still separate. Once they are joined into one
    // text, the line number could no longer be found at the start of the message.
    SortByFile(&result.errors);
    SortByFile(&ctx.notes);
    for (const BuildError &n : ctx.notes) result.notes.push_back(n.file.empty() ? n.message : n.file + ": " + n.message);
    std::sort(result.files.begin(), result.files.end(),
              [](const PackFile &a, const PackFile &b) { return a.path < b.path; });
    return result;
}

namespace {

// The order of the steps matters: the source index comes before any look-up, the palette before
// the pictures, the variables before the scripts, and the stages before the sprites, which look in
// ctx.spritePalettes for a palette of their own. References are checked last, when the files have
// been added.
void BuildGameFilesUnguarded(build::Context &ctx)
{
    using namespace build;
    // A game.json that cannot be loaded ends the build at once, since everything else is reached
    // through it. Later mistakes are collected instead.
    const std::string M = "game.json";
    ctx.sourceFiles = IndexSource(ctx.src);

    Json game;
    if (!LoadJson(ctx, M, &game))
        return;
    CheckKeys(ctx, M, game, "",
              {"title", "subtitle", "description", "palette", "font", "icon", "scripts", "variables", "sounds",
               "players", "stages"});

    std::string title, subtitle, description, paletteRel;
    GetString(ctx, M, game, "title", "", &title, true);
    GetString(ctx, M, game, "subtitle", "", &subtitle, false);
    GetString(ctx, M, game, "description", "", &description, false);
    ValidText(ctx, M, "title", title, kMaxString);
    ValidText(ctx, M, "subtitle", subtitle, kMaxString);
    ValidText(ctx, M, "description", description, kMaxStringLength);

    // The master palette comes first: every picture is mapped onto it. Without
    // it pictures are not mapped, but everything else is still checked.
    if (GetString(ctx, M, game, "palette", "", &paletteRel, true)) {
        // Only a well-formed path that is missing from the index gets the message with a hint.
        // Other paths go on to the loader.
        if (SafeRelative(paletteRel) && !ctx.HasSource(paletteRel))
            ctx.Error(M, "'palette': " + paletteRel + " does not exist" + ctx.SourceHint(paletteRel));
        else if (LoadPaletteSource(ctx, paletteRel, 0, kPaletteEntries, ctx.master))
            ctx.masterLoaded = true;
    }
    if (ctx.masterLoaded) {
        std::vector<uint8_t> act;
        // Stored as three bytes per colour, red, green, blue, with no header: the plain layout of
        // an .act palette.
        for (const Rgb &c : ctx.master) act.insert(act.end(), {c.r, c.g, c.b});
        ctx.Add(kMasterPalettePath, act);
    }

    // Global variables, before any script is checked against their names.
    std::vector<std::pair<std::string, int32_t>> variables;
    if (game.contains("variables")) {
        const Json &vars = game["variables"];
        if (!vars.is_array())
            ctx.Error(M, "'variables' must be a list");
        else if (vars.size() > (size_t)kMaxByteCount)
            ctx.Error(M, "'variables' has " + std::to_string(vars.size()) + " entries; at most " +
                             std::to_string(kMaxByteCount));
        else
            for (size_t i = 0; i < vars.size(); ++i) {
                const std::string where = "variables[" + std::to_string(i) + "]";
                if (!vars[i].is_object()) {
                    ctx.Error(M, where + " must be an object with 'name' and 'value'");
                    continue;
                }
                CheckKeys(ctx, M, vars[i], where, {"name", "value"});
                std::string name;
                long long value = 0;
                // A variable without a usable name cannot be listed at all. A bad value, by
                // contrast, is reported and the variable is kept with 0, so that scripts using its
                // name do not produce further errors.
                if (!GetString(ctx, M, vars[i], "name", where, &name, true))
                    continue;
                GetInt(ctx, M, vars[i], "value", where, INT32_MIN, INT32_MAX, &value, false);
                if (name.empty() || name.size() > (size_t)kMaxVariableName) {
                    ctx.Error(M, where + ": the name must have 1 to " + std::to_string(kMaxVariableName) + " characters");
                    continue;
                }
                variables.push_back({name, (int32_t)value});
                ctx.globalNames.push_back(name);
            }
    }

    // Global object scripts: object types 2, 3, ...
    std::vector<std::string> &globalScripts = ctx.globalScripts;
    if (game.contains("scripts")) {
        const Json &list = game["scripts"];
        if (!list.is_array())
            ctx.Error(M, "'scripts' must be a list");
        else
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string where = "scripts[" + std::to_string(i) + "]";
                std::string name, script;
                if (!list[i].is_object()) {
                    ctx.Error(M, where + " must be an object with 'name' and 'script'");
                    continue;
                }
                CheckKeys(ctx, M, list[i], where, {"name", "script"});
                if (!GetString(ctx, M, list[i], "name", where, &name, true) ||
                    !GetString(ctx, M, list[i], "script", where, &script, true))
                    continue;
                // The number is taken before the script is added, so it depends on how many came
                // before: the first entry gets kFirstScriptType itself, the second one more. The
                // two lists must grow together, because the configuration writes the scripts in
                // this order.
                ctx.globalTypes.push_back({name, (int)(kFirstScriptType + globalScripts.size())});
                globalScripts.push_back(script);
                AddScript(ctx, script, M);
            }
        if (globalScripts.size() > (size_t)kMaxScriptTypes)
            ctx.Error(M, "'scripts' names " + std::to_string(globalScripts.size()) + " object types; at most " +
                             std::to_string(kMaxScriptTypes));
    }

    // Sound effects are looked for once every file is built.
    const std::vector<std::string> sounds = ReadSoundList(ctx, M, game);
    ctx.globalSoundCount = (int)sounds.size();

    struct PlayerEntry {
        std::string name, animation, script;
    };
    std::vector<PlayerEntry> players;
    if (!game.contains("players") || !game["players"].is_array() || game["players"].empty())
        ctx.Error(M, "'players' must list at least one player character");
    else {
        const Json &list = game["players"];
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string where = "players[" + std::to_string(i) + "]";
            PlayerEntry p;
            if (!list[i].is_object()) {
                ctx.Error(M, where + " must be an object");
                continue;
            }
            CheckKeys(ctx, M, list[i], where, {"name", "animation", "script"});
            GetString(ctx, M, list[i], "name", where, &p.name, true);
            ValidText(ctx, M, where + ": name", p.name, kMaxString);
            if (GetString(ctx, M, list[i], "animation", where, &p.animation, true)) {
                const std::string rel = "animations/" + p.animation;
                if (!SafeRelative(p.animation) || !EndsWith(Lower(p.animation), ".json") ||
                    p.animation.size() > (size_t)kMaxPath)
                    ctx.Error(M, where + ": 'animation' must name a .json file under animations/ (at most " +
                                     std::to_string(kMaxPath) + " characters)");
                else if (!ctx.HasSource(rel))
                    ctx.Error(M, where + ": " + rel + " does not exist" + ctx.SourceHint(rel, "animations/"));
            }
            // An empty script name is allowed and means the same as leaving the key out.
            if (GetString(ctx, M, list[i], "script", where, &p.script, false) && !p.script.empty()) {
                AddScript(ctx, p.script, M);
                ctx.playerScripts.push_back(p.script);
            }
            // The player is added even if one of its fields was refused, so that later players
            // keep their numbers in ctx.playerNames.
            players.push_back(p);
            ctx.playerNames.push_back(p.name);
        }
        if (players.size() > (size_t)kMaxByteCount)
            ctx.Error(M, "'players' has more than " + std::to_string(kMaxByteCount) + " entries");
    }

    // Stage lists, in the configuration's file order.
    struct StageEntry {
        std::string folder, id, name;
        bool highlight = false;
    };
    std::vector<StageEntry> lists[STAGELIST_MAX];
    // Collects the acts of each folder across the lists, so a folder used by several lists is
    // built once with its acts together. An act named in two lists appears twice here.
    std::map<std::string, std::vector<std::string>> actsByFolder;
    // The lists' keys in file order, for messages.
    std::vector<std::string> listNames;
    // The configuration file stores its lists in an order of its own. This table leads from the
    // position in the file to the list, and lists[l] below is indexed by the file position too.
    for (int l : kStageListOfFileList) listNames.push_back(StageListKey(l));
    std::string listsText, listsAnd;
    for (size_t l = 0; l < listNames.size(); ++l) {
        listsText += (l ? ", " : "") + listNames[l];
        // Joins the names as a sentence does: three names a, b, c become "a, b and c", with the
        // word before the last one.
        listsAnd += (l == 0 ? "" : l + 1 == listNames.size() ? " and " : ", ") + listNames[l];
    }
    if (!game.contains("stages") || !game["stages"].is_object())
        ctx.Error(M, "'stages' must be an object with the lists " + listsAnd);
    else {
        const Json &stages = game["stages"];
        for (auto it = stages.begin(); it != stages.end(); ++it)
            if (std::find(listNames.begin(), listNames.end(), it.key()) == listNames.end())
                ctx.Error(M, "stages: unknown list " + Quoted(it.key()) + " (lists: " + listsText + ")" +
                                 DidYouMean(it.key(), listNames));
        for (int l = 0; l < STAGELIST_MAX; ++l) {
            const char *key = StageListKey(kStageListOfFileList[l]);
            if (!stages.contains(key))
                continue;
            const Json &list = stages[key];
            if (!list.is_array() || list.size() > (size_t)kMaxByteCount) {
                ctx.Error(M, std::string("stages.") + key + " must be a list of at most " +
                                 std::to_string(kMaxByteCount) + " stages");
                continue;
            }
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string where = std::string("stages.") + key + "[" + std::to_string(i) + "]";
                StageEntry e;
                if (!list[i].is_object()) {
                    ctx.Error(M, where + " must be an object");
                    continue;
                }
                CheckKeys(ctx, M, list[i], where, {"folder", "act", "name", "highlight"});
                bool ok = GetString(ctx, M, list[i], "folder", where, &e.folder, true);
                // The call stands before && ok on purpose. The other way round, a missing folder
                // would skip the remaining checks and hide a missing act or name until the next
                // run.
                ok = GetString(ctx, M, list[i], "act", where, &e.id, true) && ok;
                ok = GetString(ctx, M, list[i], "name", where, &e.name, true) && ok;
                GetBool(ctx, M, list[i], "highlight", where, &e.highlight, false);
                if (!ok)
                    continue;
                if (!PlainSourceName(e.folder, kMaxStageFolder)) {
                    ctx.Error(M, where + ": folder " + Quoted(e.folder) + " must be 1 to " +
                                     std::to_string(kMaxStageFolder) +
                                     " letters, digits, '_' or '-' (a folder under stages/)");
                    continue;
                }
                if (!PlainSourceName(e.id, kMaxActId)) {
                    ctx.Error(M, where + ": act " + Quoted(e.id) + " must be 1 to " + std::to_string(kMaxActId) +
                                     " letters, digits, '_' or '-'");
                    continue;
                }
                if (!ActIdIsNumber(e.id)) {
                    ctx.Error(M, where + ": act " + Quoted(e.id) + " must be a whole number from 0 to " +
                                     std::to_string(INT32_MAX) + " written in digits, such as \"2\" with the map " +
                                     "stages/" + e.folder + "/Act2.tmj: scripts read it as Stage.ActNo, which is 0 "
                                     "for " + Quoted(e.id));
                    continue;
                }
                ValidText(ctx, M, where + ": name", e.name, kMaxString);
                lists[l].push_back(e);
                // Reached only by entries whose folder and act have passed the name checks, so
                // both can be used to form paths under stages/.
                actsByFolder[e.folder].push_back(e.id);
            }
        }
    }

    // Stage folders: tiles, collision, backgrounds, acts, stage scripts.
    for (auto &kv : actsByFolder) BuildStageFolder(ctx, kv.first, kv.second);
    {
        std::error_code ec;
        const fs::path stagesDir = fs::path(ctx.src) / "stages";
        if (fs::is_directory(stagesDir, ec)) {
            std::vector<std::string> unused;
            // Stepped with the error code too: a range-for's step would throw.
            std::error_code entry;
            for (fs::directory_iterator it(stagesDir, ec), end; !ec && it != end; it.increment(ec))
                if (it->is_directory(entry) && !actsByFolder.count(it->path().filename().string()))
                    unused.push_back(it->path().filename().string());
            std::sort(unused.begin(), unused.end());
            for (const std::string &u : unused)
                ctx.Note("stages/" + u, "skipped: no stage list names this folder");
        }
    }

    // Player animations.
    for (size_t i = 0; i < players.size(); ++i) {
        // Players with a missing or refused animation have been reported above; here they fail the
        // index look-up and add no second error. Players that share an animation build it again,
        // and Add replaces the earlier copy with the same bytes.
        const std::string rel = "animations/" + players[i].animation;
        std::vector<uint8_t> ani;
        if (ctx.HasSource(rel) && BuildAnimation(ctx, rel, &ani))
            ctx.Add(kDataAnimations + WithExtension(players[i].animation, kAnimationFileExtension), ani);
        else
            ctx.unbuilt.push_back(kDataAnimations + WithExtension(players[i].animation, kAnimationFileExtension));
    }

    // Every script under scripts/ is checked, referenced or not: a script a
    // stage loads at run time by name must compile too.
    for (const std::string &rel : ListFiles(ctx, "scripts")) AddScript(ctx, rel, "scripts/" + rel);

    // Sprite sheets: PNGs become GIFs on the master palette (or on the
    // stage palette of the stage that claims them); other sheets are copied.
    for (const std::string &rel : ListFiles(ctx, "sprites")) {
        const std::string lower = Lower(rel);
        const std::string srcRel = "sprites/" + rel;
        if (EndsWith(lower, ".png")) {
            // The output has a new extension, so the length limit is applied to the new name and
            // not to the one in the source folder.
            const std::string out = WithExtension(rel, ".gif");
            if (out.size() > (size_t)kMaxPath) {
                ctx.Error(srcRel, "the path is longer than " + std::to_string(kMaxPath) + " characters");
                continue;
            }
            std::vector<uint8_t> gif;
            const Rgb *palette = ctx.master;
            // Sheets are claimed under their source name relative to sprites/, with .png still on
            // it. A sheet that has no claim of its own uses the master palette.
            auto sp = ctx.spritePalettes.find(rel);
            if (sp != ctx.spritePalettes.end()) {
                if (!sp->second.ok)
                    continue;
                palette = sp->second.data();
            }
            if (ConvertSprite(ctx, srcRel, palette, &gif))
                ctx.Add(kDataSprites + out, gif);
            else
                ctx.unbuilt.push_back(kDataSprites + out);
        } else if (EndsWith(lower, ".gif") || EndsWith(lower, ".bmp") || EndsWith(lower, ".gfx")) {
            std::vector<uint8_t> data;
            std::string why;
            if (ReadSource(ctx, srcRel, &data, &why))
                ctx.Add(kDataSprites + rel, data);
            else
                ctx.Error(srcRel, "the file " + why);
        } else {
            ctx.Note(srcRel, "skipped: sprite sheets are .png (converted), .gif, .bmp or .gfx");
        }
    }
    // The loop above only visits sheets that exist, so a claim on a missing one would go
    // unnoticed. It is reported here against the file that made the claim.
    for (auto &kv : ctx.spritePalettes)
        if (!ctx.HasSource("sprites/" + kv.first))
            ctx.Error(kv.second.owner, "names the sprite sheet sprites/" + kv.first + ", which does not exist" +
                                           ctx.SourceHint("sprites/" + kv.first, "sprites/"));

    // The system menu's font; without one the engine's own.
    std::string font;
    const std::string fontPath = kSystemFontPath;
    if (GetString(ctx, M, game, "font", "", &font, false)) {
        std::vector<uint8_t> gif;
        if (SafeRelative(font) && !ctx.HasSource(font))
            ctx.Error(M, "'font': " + font + " does not exist" + ctx.SourceHint(font));
        else if (ConvertSprite(ctx, font, ctx.master, &gif))
            ctx.Add(fontPath, gif);
    } else if (!game.contains("font") && ctx.masterLoaded) {
        std::vector<uint8_t> gif;
        std::string err;
        if (DefaultFontGif(ctx.master, &gif, &err)) {
            ctx.Add(fontPath, gif);
            ctx.Note(M, "note: no 'font' is given, so the system menu draws with the engine's built-in font");
        } else {
            ctx.Error(M, "the built-in font: " + err);
        }
    }

    // The game's icon for players' desktops (kestal-tool package), stored as
    // it is: the engine never reads it.
    std::string icon;
    if (GetString(ctx, M, game, "icon", "", &icon, false)) {
        std::vector<uint8_t> png;
        SourceImage image;
        std::string why;
        // ReadSource runs first and DecodePng only if it succeeds, so why belongs to whichever of
        // them failed. The picture is decoded only to measure it; the bytes added below are those
        // of the original file.
        if (SafeRelative(icon) && !ctx.HasSource(icon))
            ctx.Error(M, "'icon': " + icon + " does not exist" + ctx.SourceHint(icon));
        else if (!ReadSource(ctx, icon, &png, &why) || !DecodePng(png, &image, &why))
            ctx.Error(M, "'icon': " + icon + ": " + why);
        else if (image.width != image.height || image.width < kGameIconMinSide || image.width > kGameIconMaxSide)
            ctx.Error(M, "'icon': " + icon + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                             "; an icon is square, " + std::to_string(kGameIconMinSide) + " to " +
                             std::to_string(kGameIconMaxSide) + " pixels a side");
        else
            ctx.Add(kGameIconPath, png);
    }

    // Extra palettes scripts load by name.
    for (const std::string &rel : ListFiles(ctx, "palettes")) {
        const std::string lower = Lower(rel);
        if (!EndsWith(lower, ".act") && !EndsWith(lower, ".png"))
            continue;
        SourceImage img;
        std::vector<uint8_t> act;
        std::string err;
        if (EndsWith(lower, ".act")) {
            if (!ReadSource(ctx, "palettes/" + rel, &act, &err)) {
                ctx.Error("palettes/" + rel, "the file " + err);
                continue;
            }
        } else if (ReadSourcePng(ctx, "palettes/" + rel, &img, &err)) {
            // Takes the colours from the first pixels, row by row, at most kPaletteEntries of
            // them: in a picture 16 pixels wide, entry 17 is the second pixel of the second row. A
            // smaller picture gives a shorter palette, and the fourth byte of each pixel, its
            // alpha, is dropped.
            for (int i = 0; i < img.width * img.height && i < kPaletteEntries; ++i)
                act.insert(act.end(), {img.rgba[i * 4], img.rgba[i * 4 + 1], img.rgba[i * 4 + 2]});
        } else {
            ctx.Error("palettes/" + rel, err);
            continue;
        }
        ctx.Add(kDataPalettes + WithExtension(rel, ".act"), act);
    }

    CopyTree(ctx, "sounds", kDataSoundFX, {".wav", ".ogg"});
    CopyTree(ctx, "music", kDataMusic, {".ogg", ".wav"});

    // The game configuration, section by section in the file's order.
    std::vector<uint8_t> cfg;
    // Walks the section numbers in ascending order, so their numbering decides the layout of the
    // file. A new section needs a number between the first and the last one and a case of its own,
    // otherwise nothing is written for it.
    for (int section = GAMECONFIG_TEXTS; section <= GAMECONFIG_STAGES; ++section) {
        switch (section) {
            case GAMECONFIG_TEXTS: {
                const std::string texts[kGameConfigTexts] = {title, subtitle, description};
                for (const std::string &t : texts) PutString(&cfg, t);
                break;
            }
            case GAMECONFIG_SCRIPTS:
                PutStringList(&cfg, globalScripts);
                break;
            case GAMECONFIG_VARIABLES:
                // Counts take a single byte. Longer lists were refused above, and the error clears
                // the files, so a count that was cut off here never reaches the output.
                cfg.push_back((uint8_t)variables.size());
                for (auto &v : variables) {
                    PutString(&cfg, v.first);
                    const uint32_t u = (uint32_t)v.second;
                    // The highest byte goes first: 258 ends in the bytes 1 and 2. The conversion
                    // to unsigned keeps the bit pattern of negative values, so -1 becomes bytes of
                    // 255.
                    for (int b = kGameConfigValueBytes - 1; b >= 0; --b) cfg.push_back((uint8_t)(u >> (8 * b)));
                }
                break;
            case GAMECONFIG_SFX:
                PutStringList(&cfg, sounds);
                break;
            case GAMECONFIG_PLAYERS:
                cfg.push_back((uint8_t)players.size());
                for (auto &p : players) {
                    // The order is fixed by the format: animation, script, name. The animation is
                    // named as it was built, with its .json extension replaced, and must match the
                    // path added for it above.
                    const std::string strings[kGameConfigPlayerStrings] = {
                        WithExtension(p.animation, kAnimationFileExtension), p.script, p.name};
                    for (const std::string &s : strings) PutString(&cfg, s);
                }
                break;
            case GAMECONFIG_STAGES:
                for (int l = 0; l < STAGELIST_MAX; ++l) {
                    cfg.push_back((uint8_t)lists[l].size());
                    // Three texts and one byte for the highlight, with the stages in the order in
                    // which game.json lists them.
                    for (auto &e : lists[l]) {
                        const std::string strings[kGameConfigStageStrings] = {e.folder, e.id, e.name};
                        for (const std::string &s : strings) PutString(&cfg, s);
                        cfg.push_back(e.highlight ? 1 : 0);
                    }
                }
                break;
        }
    }
    ctx.Add(kGameConfigPath, cfg);

    // Has to come last: it works on what the earlier steps expected, and stages, sprites and
    // sounds may satisfy those expectations in any order.
    CheckReferences(ctx);
}

} // namespace

namespace {

// Puts the complete game into a scratch folder first and moves it into place at the end, so a full
// disk or a failed write leaves the previous build where it was. Expects a result without errors.
// The reasons for a failure are appended to errors.
bool WriteBuiltGame(const BuildResult &r, const std::string &outDir, std::vector<std::string> *errors)
{
    std::vector<uint8_t> pack;
    std::string err;
    // The pack is made in memory before the first folder is created, so a failure here leaves the
    // disk untouched.
    if (!BuildPack(r.files, &pack, &err)) {
        errors->push_back("data pack: " + err);
        return false;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    // The scratch folder lies inside the output folder so that the final moves are renames within
    // one file system; a rename cannot cross to another one.
    std::string scratch = (fs::path(outDir) / ".kestal-build-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer that ends in a zero byte.
    std::vector<char> tmpl(scratch.begin(), scratch.end());
    tmpl.push_back(0);
    if (!mkdtemp(tmpl.data())) {
        errors->push_back("cannot create a scratch folder in " + outDir);
        return false;
    }
    scratch = tmpl.data();
    bool ok = true;
    for (const PackFile &f : r.files) {
        const std::string path = scratch + "/" + f.path;
        if (!MakeParentDirs(path) || !WriteWholeFile(path, f.data)) {
            errors->push_back("cannot write " + path);
            ok = false;
            break;
        }
    }
    const std::string packName = kDataPackName;
    if (ok && !WriteWholeFile(scratch + "/" + packName, pack)) {
        errors->push_back("cannot write " + scratch + "/" + packName);
        ok = false;
    }
    if (ok) {
        const fs::path data = fs::path(outDir) / kDataRootName, bin = fs::path(outDir) / kDataPackName;
        // The old folder must go first, because a rename cannot replace a folder that has content.
        // Each of these calls sets or clears ec anew, so the test further down sees the renames
        // and not the removals.
        fs::remove_all(data, ec);
        fs::remove(bin, ec);
        fs::rename(fs::path(scratch) / kDataRootName, data, ec);
        // Skipped when the folder could not be moved, which keeps ec on the first failure for the
        // message.
        if (!ec)
            fs::rename(fs::path(scratch) / kDataPackName, bin, ec);
        if (ec) {
            errors->push_back("cannot move the built game into " + outDir + ": " + ec.message());
            ok = false;
        }
    }
    // Runs after success as well as failure. Anything still in the scratch folder, including
    // half-written files, disappears here, and an error in doing so does not change the result.
    fs::remove_all(scratch, ec);
    return ok;
}

} // namespace

// One refusal as a line: a damaged source's text is cut and escaped even
// where no message quoted it on purpose.
static std::string ErrorLine(const BuildError &e)
{
    return e.file.empty() ? PrintableName(e.message, 1000)
                          : PrintableName(e.file, 200) + ": " + PrintableName(e.message, 1000);
}

// The entry point for callers that want only success or failure: errors come back as finished
// lines, and the notes of the build are not passed on.
bool BuildGame(const std::string &srcDir, const std::string &outDir, std::vector<std::string> *errors)
{
    BuildResult r = BuildGameFiles(srcDir);
    for (const BuildError &e : r.errors) errors->push_back(ErrorLine(e));
    if (!r.errors.empty())
        return false;
    return WriteBuiltGame(r, outDir, errors);
}

// Returns the exit code: 0 for a finished build or for help, 1 for a game that was refused or
// could not be written, 2 for wrong arguments. It calls the two halves itself instead of BuildGame
// because it also prints the notes, and those appear even when the build is refused.
int BuildCommand(const std::vector<std::string> &args)
{
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        fputs("usage: kestal-tool build SRC OUT\n"
              "  builds the game source folder SRC (see docs/building-games.md) into OUT/Data/ and OUT/Data.bin\n",
              stdout);
        return 0;
    }
    if (args.size() != 2) {
        fputs("usage: kestal-tool build SRC OUT\n", stderr);
        return 2;
    }
    std::vector<std::string> errors;
    BuildResult r = BuildGameFiles(args[0]);
    for (const std::string &n : r.notes) fprintf(stderr, "kestal-tool build: %s\n", PrintableName(n, 1000).c_str());
    if (!r.errors.empty()) {
        for (const BuildError &e : r.errors) fprintf(stderr, "kestal-tool build: %s\n", ErrorLine(e).c_str());
        return 1;
    }
    if (!WriteBuiltGame(r, args[1], &errors)) {
        for (const std::string &e : errors) fprintf(stderr, "kestal-tool build: %s\n", e.c_str());
        return 1;
    }
    // The number covers the files under Data; the pack, which holds the same files, is not
    // counted.
    printf("built %zu files into %s/Data and %s/Data.bin\n", r.files.size(), args[1].c_str(), args[1].c_str());
    return 0;
}

} // namespace tool
