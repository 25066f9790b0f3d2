// kestal-tool script: compile scripts with the engine's own compiler and
// show what it produced (dump) or what it silently dropped (check).

#include "ScriptTool.hpp"

#include <stdio.h>
#include <string.h>

#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "objects/Animation.hpp"
#include "script/Script.hpp"

namespace tool {

namespace {

// Host paths are opened as they are: no pack, no mods.
void UseLooseFiles()
{
    CloseFile();
    Engine.usingBinFile = false;
    Engine.usingDataFileStore = false;
    Engine.forceFolder = false;
    modCount = 0;
}

std::vector<ScriptDiagnostic> *collected = nullptr;
std::string collectingFile;

void CollectDiagnostic(int line, int level, const char *message)
{
    if (!collected)
        return;
    ScriptDiagnostic d;
    d.file = collectingFile;
    d.line = line;
    d.error = level == SCRIPTDIAG_ERROR;
    d.message = message;
    collected->push_back(d);
}

bool FileReadable(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    fclose(f);
    return true;
}

void AppendPtr(std::string *out, int code, int jump)
{
    char buf[64];
    snprintf(buf, sizeof(buf), " %d %d", code, jump);
    *out += buf;
}

bool SubSet(int codePtr) { return codePtr != SCRIPTCODE_EMPTY; }

} // namespace

bool SetScriptGlobals(const std::string &names, const std::string &configPath)
{
    globalVariablesCount = 0;
    if (!names.empty()) {
        size_t start = 0;
        while (start <= names.size() && globalVariablesCount < GLOBALVAR_COUNT) {
            size_t comma = names.find(',', start);
            std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            StrCopyCut(globalVariableNames[globalVariablesCount++], name.c_str(), 32);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return true;
    }
    if (!configPath.empty()) {
        UseLooseFiles();
        if (!FileReadable(configPath))
            return false;
        return Engine.LoadGameConfig(configPath.c_str());
    }
    return true;
}

void CompileScripts(const std::vector<std::string> &files, const std::string &playerFile)
{
    UseLooseFiles();
    ClearScriptData();
    for (size_t i = 0; i < files.size(); ++i) ParseScriptFilePath(files[i].c_str(), (int)(2 + i));
    if (!playerFile.empty())
        ParseScriptFilePath(playerFile.c_str(), 0);
}

std::vector<ScriptDiagnostic> CheckScripts(const std::vector<std::string> &files)
{
    std::vector<ScriptDiagnostic> result;
    UseLooseFiles();
    ClearScriptData();
    collected = &result;
    ScriptDiagnosticFn previous = scriptDiagnostic;
    scriptDiagnostic = CollectDiagnostic;
    for (const std::string &file : files) {
        collectingFile = file;
        if (!FileReadable(file)) {
            ScriptDiagnostic d;
            d.file = file;
            d.line = 0;
            d.error = true;
            d.message = "cannot open the file; the engine compiles nothing for it";
            result.push_back(d);
            continue;
        }
        // Slot 0 takes object and player subroutines alike, so a player
        // script is checked the way its own load compiles it.
        ParseScriptFilePath(file.c_str(), 0);
    }
    scriptDiagnostic = previous;
    collected = nullptr;
    return result;
}

std::string DumpScriptStores()
{
    std::string out;
    char buf[64];
    snprintf(buf, sizeof(buf), "scriptDataPos %d\n", scriptDataPos);
    out += buf;
    snprintf(buf, sizeof(buf), "jumpTableDataPos %d\n", jumpTableDataPos);
    out += buf;
    out += "code";
    for (int i = 0; i < scriptDataPos; ++i) {
        snprintf(buf, sizeof(buf), " %d", scriptData[i]);
        out += buf;
    }
    out += "\njump";
    for (int i = 0; i < jumpTableDataPos; ++i) {
        snprintf(buf, sizeof(buf), " %d", jumpTableData[i]);
        out += buf;
    }
    out += "\n";
    for (int t = 0; t < OBJECTSCRIPT_COUNT; ++t) {
        const ObjectScript &s = objectScriptList[t];
        if (!SubSet(s.subMain.scriptCodePtr) && !SubSet(s.subPlayerInteraction.scriptCodePtr) &&
            !SubSet(s.subDraw.scriptCodePtr) && !SubSet(s.subStartup.scriptCodePtr))
            continue;
        snprintf(buf, sizeof(buf), "type %d main", t);
        out += buf;
        AppendPtr(&out, s.subMain.scriptCodePtr, s.subMain.jumpTablePtr);
        out += " interaction";
        AppendPtr(&out, s.subPlayerInteraction.scriptCodePtr, s.subPlayerInteraction.jumpTablePtr);
        out += " draw";
        AppendPtr(&out, s.subDraw.scriptCodePtr, s.subDraw.jumpTablePtr);
        out += " startup";
        AppendPtr(&out, s.subStartup.scriptCodePtr, s.subStartup.jumpTablePtr);
        out += "\n";
    }
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const PlayerScript &ps = playerScriptList[p];
        if (SubSet(ps.scriptCodePtr_PlayerMain)) {
            snprintf(buf, sizeof(buf), "player %d main", p);
            out += buf;
            AppendPtr(&out, ps.scriptCodePtr_PlayerMain, ps.jumpTablePtr_PlayerMain);
            out += "\n";
        }
        for (int s = 0; s < 256; ++s) {
            if (!SubSet(ps.scriptCodePtr_PlayerState[s]))
                continue;
            snprintf(buf, sizeof(buf), "player %d state %d", p, s);
            out += buf;
            AppendPtr(&out, ps.scriptCodePtr_PlayerState[s], ps.jumpTablePtr_PlayerState[s]);
            out += "\n";
        }
    }
    return out;
}

static const char kScriptUsage[] =
    "usage: kestal-tool script check [--globals A,B,...] [--config GameConfig.bin] FILE...\n"
    "       kestal-tool script dump [--globals A,B,...] [--config GameConfig.bin] [--player FILE] FILE...\n";

int ScriptCommand(const std::vector<std::string> &args)
{
    if (args.empty() || (args[0] != "check" && args[0] != "dump")) {
        fputs(kScriptUsage, stderr);
        return 2;
    }
    const bool dump = args[0] == "dump";
    std::string globals, config, player;
    bool haveGlobals = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--globals" || a == "--config" || (dump && a == "--player")) {
            if (i + 1 >= args.size()) {
                fprintf(stderr, "kestal-tool script: %s needs a value\n", a.c_str());
                return 2;
            }
            const std::string &value = args[++i];
            if (a == "--globals") {
                globals = value;
                haveGlobals = true;
            }
            else if (a == "--config")
                config = value;
            else
                player = value;
        }
        else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            fprintf(stderr, "kestal-tool script: unknown option '%s'\n", a.c_str());
            fputs(kScriptUsage, stderr);
            return 2;
        }
        else {
            files.push_back(a);
        }
    }
    if (files.empty() && player.empty()) {
        fputs(kScriptUsage, stderr);
        return 2;
    }

    globalVariablesCount = 0;
    if (haveGlobals ? !SetScriptGlobals(globals.empty() ? std::string(",") : globals, "")
                    : !SetScriptGlobals("", config)) {
        fprintf(stderr, "kestal-tool script: cannot read game configuration '%s'\n", config.c_str());
        return 2;
    }
    if (haveGlobals && globals.empty())
        globalVariablesCount = 0;

    if (dump) {
        for (const std::string &f : files) {
            if (!FileReadable(f))
                fprintf(stderr, "kestal-tool script: cannot open '%s'; compiled as empty\n", f.c_str());
        }
        CompileScripts(files, player);
        fputs(DumpScriptStores().c_str(), stdout);
        return 0;
    }

    bool anyError = false;
    for (const ScriptDiagnostic &d : CheckScripts(files)) {
        printf("%s:%d: %s: %s\n", d.file.c_str(), d.line, d.error ? "error" : "warning", d.message.c_str());
        anyError = anyError || d.error;
    }
    return anyError ? 1 : 0;
}

} // namespace tool
