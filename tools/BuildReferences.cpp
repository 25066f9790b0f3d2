// kestal-tool build: the files and sound effects a game names, checked once
// every file is built, against what the engine will be asked for.
//
// A data pack finds a file whatever its letter case (the reader compares
// names with StrComp); loose files are found by the host's file system,
// which on most desktops tells case apart. A name that differs from the built
// one only in case therefore works in one mode and not the other, and is
// refused like a missing one.

#include <algorithm>
#include <set>

#include "BuildInternal.hpp"
#include "NearestName.hpp"
#include "data/Reader.hpp"
#include "formats/SpriteSheetFile.hpp"
#include "script/Script.hpp"

namespace tool {
namespace build {

namespace {

// The built files, looked up by exact name and by the reader's comparison.
// Files left out for a problem already reported count as built, so one
// mistake is not reported again by everything that names the file.
struct BuiltFiles {
    std::vector<std::string> paths;
    std::set<std::string> exact;

    BuiltFiles(const std::vector<PackFile> &files, const std::vector<std::string> &unbuilt) : paths(unbuilt)
    {
        for (const PackFile &p : files) paths.push_back(p.path);
        exact.insert(paths.begin(), paths.end());
    }
    bool Has(const std::string &path) const { return exact.count(path) != 0; }
    const std::string *PackFinds(const std::string &path) const
    {
        for (const std::string &p : paths)
            if (StrComp(p.c_str(), path.c_str()))
                return &p;
        return nullptr;
    }
    // Built files under folder, as a creator names them (without prefix).
    std::vector<std::string> Names(const std::string &folder, const std::string &prefix) const
    {
        std::vector<std::string> out;
        for (const std::string &p : paths)
            if (p.compare(0, folder.size(), folder) == 0 && p.compare(0, prefix.size(), prefix) == 0)
                out.push_back(p.substr(prefix.size()));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The nearest built name, or one that ends in the name written (a name the
// engine takes as a whole path, written as if under its folder).
std::string Hint(const BuiltFiles &built, const Expected &e)
{
    const std::vector<std::string> names = built.Names(e.folder, e.prefix);
    std::string hint = DidYouMean(e.name, names);
    if (!hint.empty() || e.name.empty())
        return hint;
    const std::string tail = Lower("/" + e.name);
    for (const std::string &n : names)
        if (Lower(n).size() >= tail.size() && Lower(n).compare(n.size() - tail.size(), tail.size(), tail) == 0)
            return "; did you mean '" + n + "'?";
    return hint;
}

std::string Head(const Expected &e)
{
    return e.where + ": " + (e.caller.empty() ? std::string() : e.caller + " ") + "names " + Quoted(e.name);
}

void CheckExpected(Context &ctx, const BuiltFiles &built, const Expected &e)
{
    const std::string logical = e.prefix + e.name;
    if (built.Has(logical))
        return;
    if (const std::string *found = built.PackFinds(logical))
        ctx.Error(e.file, Head(e) + ", but the built file is " + *found +
                              ": the letter case must match (a data pack finds it, loose files do not)");
    else
        ctx.Error(e.file, Head(e) + ", but no " + logical + " is built" + Hint(built, e));
}

// The stages that compile a script: the manifest's scripts where a stage
// loads them, a stage's own scripts, and the players' scripts everywhere.
std::vector<const StageLoad *> StagesLoading(const Context &ctx, const std::string &script)
{
    auto in = [&](const std::vector<std::string> &list) {
        return std::find(list.begin(), list.end(), script) != list.end();
    };
    std::vector<const StageLoad *> out;
    for (const StageLoad &s : ctx.stageLoads)
        if ((s.globalScripts && in(ctx.globalScripts)) || in(s.scripts) || in(ctx.playerScripts))
            out.push_back(&s);
    return out;
}

std::string Range(int count)
{
    return count == 0 ? "none" : count == 1 ? "1 (number 0)" : std::to_string(count) + " (0-" + std::to_string(count - 1) + ")";
}

// A sound effect number a script plays: slot n of each stage that loads the
// script must hold an effect, or the call plays nothing there.
void CheckSfx(Context &ctx, const std::string &rel, const ScriptCall &call, const std::vector<const StageLoad *> &stages)
{
    const bool stageSfx = call.opcode == FUNC_PLAYSTAGESFX;
    const int n = call.operands[0].value;
    std::vector<std::string> without;
    int most = 0;
    for (const StageLoad *s : stages) {
        const int count = stageSfx ? s->soundCount : ctx.globalSoundCount + s->soundCount;
        most = std::max(most, s->soundCount);
        if (n < 0 || n >= count)
            without.push_back(s->folder);
    }
    if (without.empty())
        return;
    const std::string head = "line " + std::to_string(call.line) + ": " + functions[call.opcode].name + " plays " +
                             (stageSfx ? "stage sound effect " : "sound effect ") + std::to_string(n);
    if (without.size() < stages.size()) {
        std::string list;
        for (const std::string &f : without) list += (list.empty() ? "" : ", ") + f;
        ctx.Note(rel, "warning: " + head + ", which stage" + (without.size() > 1 ? "s " : " ") + list +
                          (without.size() > 1 ? " do" : " does") + " not have; there it plays nothing");
        return;
    }
    if (stageSfx)
        ctx.Error(rel, head + ", but " +
                           (most == 0 ? std::string("no stage that loads this script lists any")
                                      : "the stages that load this script list at most " + Range(most)) +
                           (most == 0 ? " in its stage.json 'sounds'" : " in their stage.json 'sounds'"));
    else if (most == 0)
        ctx.Error(rel, head + ", but there is none: game.json's 'sounds' lists " + Range(ctx.globalSoundCount));
    else
        ctx.Error(rel, head + ", but no stage that loads this script has it: game.json's 'sounds' lists " +
                           Range(ctx.globalSoundCount) + " and the stages add at most " + std::to_string(most));
}

// The size the sheet loader gives a built GIF sheet: its screen's width and
// height. False for a sheet that is not built, not a GIF or cut short.
bool BuiltGifSize(const std::vector<PackFile> &files, const std::string &path, int *w, int *h)
{
    if (!EndsWith(Lower(path), ".gif"))
        return false;
    for (const PackFile &f : files) {
        if (f.path != path)
            continue;
        if (f.data.size() < (size_t)kGifSignatureBytes + 4)
            return false;
        const uint8_t *d = f.data.data() + kGifSignatureBytes;
        *w = d[0] | (d[1] << 8);
        *h = d[2] | (d[3] << 8);
        return true;
    }
    return false;
}

// A SpriteFrame whose rectangle, in constants, does not lie inside the sheet
// the script loaded before it: the sprite then shows pixels from beyond the
// picture. A warning, as the script may load another sheet first at run time.
void CheckSpriteFrame(Context &ctx, const std::string &rel, const ScriptCall &call, const std::string &sheet,
                      int sheetW, int sheetH)
{
    if (call.operands.size() < 6)
        return;
    for (const ScriptOperand &op : call.operands)
        if (op.kind != SCRIPTVAR_INTCONST)
            return;
    const long long w = call.operands[2].value, h = call.operands[3].value;
    const long long x = call.operands[4].value, y = call.operands[5].value;
    if (x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= sheetW && y + h <= sheetH)
        return;
    ctx.Note(rel, "warning: line " + std::to_string(call.line) + ": " + functions[call.opcode].name +
                      "'s rectangle " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                      std::to_string(h) + " lies outside " + sheet + " (" + std::to_string(sheetW) + "x" +
                      std::to_string(sheetH) + "), the sheet the script loads: the sprite shows what lies beyond "
                      "the picture");
}

void CheckScriptCalls(Context &ctx, const BuiltFiles &built)
{
    for (const auto &kv : ctx.scriptCalls) {
        const std::string rel = "scripts/" + kv.first;
        const std::vector<const StageLoad *> stages = StagesLoading(ctx, kv.first);
        // The sheet the last LoadSpriteSheet before a call names, and its size.
        std::string sheet;
        int sheetW = -1, sheetH = -1;
        for (const ScriptCall &call : kv.second) {
            if (call.operands.empty())
                continue;
            const char *name = functions[call.opcode].name;
            const std::string where = "line " + std::to_string(call.line);
            const ScriptOperand &op = call.operands[0];
            if (call.opcode == FUNC_LOADSPRITESHEET) {
                sheet = op.kind == SCRIPTVAR_STRCONST ? op.text : std::string();
                if (sheet.empty() || !BuiltGifSize(ctx.result->files, kDataSprites + sheet, &sheetW, &sheetH))
                    sheetW = sheetH = -1;
            }
            if (call.opcode == FUNC_SPRITEFRAME && sheetW >= 0)
                CheckSpriteFrame(ctx, rel, call, sheet, sheetW, sheetH);
            switch (call.opcode) {
                case FUNC_PLAYSFX:
                case FUNC_SETSFXATTRIBUTES:
                case FUNC_PLAYSTAGESFX:
                    if (op.kind == SCRIPTVAR_INTCONST && !stages.empty())
                        CheckSfx(ctx, rel, call, stages);
                    continue;
                case FUNC_LOADSPRITESHEET:
                case FUNC_LOADVIDEO:
                case FUNC_SETMUSICTRACK:
                case FUNC_LOADPALETTE:
                case FUNC_REMOVESPRITESHEET: break;
                default: continue;
            }
            if (op.kind != SCRIPTVAR_STRCONST) {
                const std::string given = op.kind == SCRIPTVAR_INTCONST ? std::to_string(op.value)
                                          : op.value >= 0 && op.value < VAR_MAX_CNT ? variableNames[op.value]
                                                                                     : "?";
                ctx.Error(rel, where + ": " + name + " takes its file name as a string in double quotes; from " +
                                   Quoted(given) + " it reads whatever text the string before it left");
                continue;
            }
            if (call.opcode == FUNC_SETMUSICTRACK && op.text.empty())
                continue; // clears the track
            if (op.text.empty()) {
                ctx.Error(rel, where + ": " + name + " is given an empty file name");
                continue;
            }
            if (call.opcode == FUNC_REMOVESPRITESHEET) {
                // Sheets are known by the whole path they were loaded from.
                if (built.PackFinds(op.text))
                    continue;
                if (built.PackFinds(kDataSprites + op.text))
                    ctx.Error(rel, where + ": " + name + " names " + Quoted(op.text) +
                                       ", which is no loaded sheet's name: the engine names a sheet by its whole path, '" +
                                       kDataSprites + op.text + "'");
                else
                    ctx.Error(rel, where + ": " + name + " names " + Quoted(op.text) + ", which no built sheet is" +
                                       Hint(built, {rel, where, name, op.text, "", kDataSprites}));
                continue;
            }
            const bool sheet = call.opcode == FUNC_LOADSPRITESHEET || call.opcode == FUNC_LOADVIDEO;
            const char *folder = sheet ? kDataSprites : call.opcode == FUNC_SETMUSICTRACK ? kDataMusic : kDataPalettes;
            // LoadPalette opens the path as written.
            CheckExpected(ctx, built, {rel, where, name, op.text, call.opcode == FUNC_LOADPALETTE ? "" : folder, folder});
        }
    }
}

} // namespace

void CheckReferences(Context &ctx)
{
    const BuiltFiles built(ctx.result->files, ctx.unbuilt);
    CheckScriptCalls(ctx, built);
    for (const Expected &e : ctx.expected) CheckExpected(ctx, built, e);
}

} // namespace build
} // namespace tool
