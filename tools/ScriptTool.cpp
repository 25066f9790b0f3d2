// kestal-tool script: compile scripts with the engine's own compiler and
// show what it produced (dump) or what it silently dropped (check).

#include "ScriptTool.hpp"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "3ds/Platform.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "objects/Animation.hpp"
#include "script/Script.hpp"

#include <filesystem>

#include "host/dev/GameNames.hpp"
#include "NearestName.hpp"
#include "ScriptReference.hpp"

namespace tool {

namespace {

// Where CollectDiagnostic puts its results. It points at a local of CheckScripts, so it is null
// except while that function runs.
std::vector<ScriptDiagnostic> *collected = nullptr;
// The compiler's callback passes a line but no file name, so CheckScripts sets this before it
// compiles each file.
std::string collectingFile;

// The names a script may use where the compiler met an unknown one, as the
// compiler knows them at that line: its tables, the aliases defined so far
// and the game's global variables.
std::vector<std::string> KnownNames(int nameKind)
{
    std::vector<std::string> names;
    if (nameKind == SCRIPTNAME_FUNCTION) {
        // Starts past FUNC_END, so End is not offered as a suggestion.
        for (int f = FUNC_END + 1; f < FUNC_MAX_CNT; ++f) names.push_back(functions[f].name);
        return names;
    }
    if (nameKind == SCRIPTNAME_SUB) {
        for (int s = 0; s < SCRIPT_SUB_COUNT; ++s) names.push_back(scriptSubNames[s]);
        return names;
    }
    for (int v = 0; v < VAR_MAX_CNT; ++v) names.push_back(variableNames[v]);
    // The second bound keeps the loop inside the table even if the count has run past its size.
    for (int a = 0; a < aliasCount && a < ALIAS_COUNT; ++a) names.push_back(aliases[a].name);
    for (int g = 0; g < globalVariablesCount && g < GLOBALVAR_COUNT; ++g) names.push_back(globalVariableNames[g]);
    return names;
}

// The object types of the game the checked file belongs to (--game): a
// script cannot name one, so a variable of that name gets its number.
std::vector<GameObjectType> typesInScope;

// Compares without regard to letter case, folding A-Z alone: 'R' (82) becomes 'r' (114), other
// bytes must match exactly. Both strings must also end together, so "Ring" does not match "Rings".
bool SameName(const std::string &a, const char *b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = (char)(x + 32);
        if (y >= 'A' && y <= 'Z') y = (char)(y + 32);
        if (x != y)
            return false;
    }
    return i == a.size() && !b[i];
}

// Builds the hint for an unknown variable that is really an object type's name. Every matching
// type is listed, with its stage if it has one, but the advice uses the first match: types 12 and
// 30 (in stage X) give "12, 30 in stage X" and "write 12". An empty result tells CollectDiagnostic
// to look for a similar name instead.
std::string TypeHint(const char *name)
{
    std::string numbers;
    int first = -1;
    for (const GameObjectType &t : typesInScope) {
        if (!SameName(t.name, name))
            continue;
        if (first < 0)
            first = t.type;
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(t.type);
        if (!t.stage.empty())
            numbers += " in stage " + t.stage;
    }
    if (first < 0)
        return std::string();
    return "; '" + std::string(name) + "' is the name of object type " + numbers +
           ", which a script names by its number: write " + std::to_string(first) + ", or put '#alias " +
           std::to_string(first) + ":" + name + "' at the top of the file";
}

// Hints still to give in this check: a damaged file full of unknown names
// must not make the search the bulk of the work.
int hintsLeft = 0;

// Installed as the compiler's diagnostic callback by CheckScripts. It stores the message and, for
// an unknown name, adds a hint. KnownNames has to be read here, during the compile, because the
// aliases it lists are those defined up to this line.
void CollectDiagnostic(int line, int level, const char *message, int nameKind, const char *name)
{
    if (!collected)
        return;
    ScriptDiagnostic d;
    d.file = collectingFile;
    d.line = line;
    d.error = level == SCRIPTDIAG_ERROR;
    d.message = message;
    // Once the budget is spent, diagnostics are still collected, just without a hint.
    if (nameKind != SCRIPTNAME_NONE && hintsLeft > 0) {
        --hintsLeft;
        // A script can't use an object type's name, so an exact match there beats a merely similar
        // name.
        const std::string typeHint = nameKind == SCRIPTNAME_VARIABLE ? TypeHint(name) : std::string();
        d.message += typeHint.empty() ? DidYouMean(name, KnownNames(nameKind)) : typeHint;
    }
    collected->push_back(d);
}

// Line of every word the current file put into scriptData, from its start.
std::vector<int> *lineOfWord = nullptr;
// Index in scriptData of the current file's first word; lineOfWord is counted from here.
int fileCodeStart = 0;

void RecordLine(int line, int from, int to)
{
    if (!lineOfWord || from < fileCodeStart || to > SCRIPTDATA_COUNT)
        return;
    if ((int)lineOfWord->size() < to - fileCodeStart)
        lineOfWord->resize((size_t)(to - fileCodeStart), 0);
    for (int i = from; i < to; ++i) (*lineOfWord)[(size_t)(i - fileCodeStart)] = line;
}

// Reads the instructions from..to of scriptData the way the interpreter
// steps through them.
void DecodeCalls(int from, int to, const std::vector<int> &lines, std::vector<ScriptCall> *out)
{
    int p = from;
    while (p < to) {
        const int opcode = scriptData[p];
        // An unknown opcode has no known operand count, so the start of the next instruction can't
        // be found and decoding ends with the calls gathered so far.
        if (opcode < 0 || opcode >= FUNC_MAX_CNT)
            return;
        ScriptCall call;
        call.opcode = opcode;
        call.line = p - from < (int)lines.size() ? lines[(size_t)(p - from)] : 0;
        ++p;
        for (int o = 0; o < functions[opcode].opcodeSize && p < to; ++o) {
            ScriptOperand op;
            op.kind = scriptData[p++];
            // Each operand starts with a word for its kind, which decides how many words follow.
            if (op.kind == SCRIPTVAR_VAR) {
                // A plain variable is the VARARR_NONE word and then its number. An indexed one has
                // two more words in between, which are skipped, so the whole operand takes 3 words
                // or 5 with its kind.
                if (p < to && scriptData[p++] != VARARR_NONE)
                    p += 2;
                op.value = p < to ? scriptData[p++] : 0;
            } else if (op.kind == SCRIPTVAR_INTCONST) {
                op.value = p < to ? scriptData[p++] : 0;
            } else if (op.kind == SCRIPTVAR_STRCONST) {
                // The length is in characters, while the text is packed into words. Each
                // character's word is checked against the end before it is read, and p then moves
                // on by whole words.
                const int length = p < to ? scriptData[p++] : 0;
                for (int c = 0; c < length && p + ScriptStringWordOf(c) < to; ++c)
                    op.text += ScriptStringByte(&scriptData[p], c);
                p += ScriptStringWords(length);
            }
            call.operands.push_back(op);
        }
        // End takes part in the stepping but is not reported, so one pass runs through all the
        // subroutines of a file.
        if (opcode != FUNC_END)
            out->push_back(call);
    }
}

// Why the engine's reader would compile nothing of path (empty when it
// can read it): the reader takes regular files only, of at most 2 GiB, and
// says nothing when it cannot, so the tool must.
std::string UnreadableBecause(const std::string &path)
{
    // PlatformOpenFile fills in size and kind; kind explains a failed open, size is judged after a
    // successful one.
    long long size = 0;
    int kind = PLATFORM_ENTRY_NONE;
    FILE *f = PlatformOpenFile(path.c_str(), &size, &kind);
    if (!f)
        return kind == PLATFORM_ENTRY_FOLDER  ? "a folder, not a file"
               : kind == PLATFORM_ENTRY_OTHER ? "not a regular file"
                                              : "cannot open the file";
    fclose(f);
    if (size > INT_MAX)
        return "larger than the engine reads (" + std::to_string(INT_MAX) + " bytes)";
    return "";
}

// The leading space lets this follow a label directly: "type 3 main" with 120 and 4 becomes "type
// 3 main 120 4".
void AppendPtr(std::string *out, int code, int jump)
{
    char buf[64];
    snprintf(buf, sizeof(buf), " %d %d", code, jump);
    *out += buf;
}

// SCRIPTCODE_EMPTY marks a subroutine that has no code, so the dump can leave it out.
bool SubSet(int codePtr) { return codePtr != SCRIPTCODE_EMPTY; }

} // namespace

// Replaces the compiler's list of global variables. A non-empty names list wins over configPath;
// with both empty the list stays empty and the call succeeds. Must run before a compile, since
// scripts refer to these names.
bool SetScriptGlobals(const std::string &names, const std::string &configPath)
{
    globalVariablesCount = 0;
    if (!names.empty()) {
        size_t start = 0;
        // The test is <= so that an empty last part still counts: "A," gives A and an empty name,
        // and "," gives two empty names. A name's place in the list is the variable's number, so
        // an empty part must keep its place.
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
        if (!UnreadableBecause(configPath).empty())
            return false;
        return Engine.LoadGameConfig(configPath.c_str());
    }
    return true;
}

// Compiles everything into one set of stores, cleared once at the start. The first file becomes
// object type 2, the next 3 and so on, so the order of files decides the type numbers in the dump.
// The player script goes last, into slot 0.
void CompileScripts(const std::vector<std::string> &files, const std::string &playerFile)
{
    UseLooseFiles();
    ClearScriptData();
    for (size_t i = 0; i < files.size(); ++i) ParseScriptFilePath(files[i].c_str(), (int)(2 + i));
    if (!playerFile.empty())
        ParseScriptFilePath(playerFile.c_str(), 0);
}

// Compiles each file with the two compiler callbacks pointed at this file's collectors, then puts
// the earlier callbacks back. The stores are cleared once, so the files' code lies one after
// another in scriptData. When calls is given, it gets one list per file, in the same order as
// files.
std::vector<ScriptDiagnostic> CheckScripts(const std::vector<std::string> &files,
                                           std::vector<std::vector<ScriptCall>> *calls)
{
    std::vector<ScriptDiagnostic> result;
    UseLooseFiles();
    ClearScriptData();
    collected = &result;
    hintsLeft = 200;
    ScriptDiagnosticFn previous = scriptDiagnostic;
    ScriptLineFn previousLine = scriptLineCompiled;
    scriptDiagnostic = CollectDiagnostic;
    scriptLineCompiled = RecordLine;
    // Sized before the loop, so a file that is skipped as unreadable keeps an empty list and the
    // later indexes still match.
    if (calls)
        calls->assign(files.size(), std::vector<ScriptCall>());
    for (size_t f = 0; f < files.size(); ++f) {
        const std::string &file = files[f];
        collectingFile = file;
        const std::string unreadable = UnreadableBecause(file);
        if (!unreadable.empty()) {
            ScriptDiagnostic d;
            d.file = file;
            d.line = 0;
            d.error = true;
            d.message = unreadable + "; the engine compiles nothing for it";
            result.push_back(d);
            continue;
        }
        std::vector<int> lines;
        lineOfWord = &lines;
        // Has to be read before the parse, which moves scriptDataPos on.
        fileCodeStart = scriptDataPos;
        // Slot 0 takes object and player subroutines alike, so a player
        // script is checked the way its own load compiles it.
        ParseScriptFilePath(file.c_str(), 0);
        // lines ends with this pass of the loop, so the pointer must not outlive it.
        lineOfWord = nullptr;
        if (calls)
            DecodeCalls(fileCodeStart, scriptDataPos, lines, &(*calls)[f]);
    }
    scriptDiagnostic = previous;
    scriptLineCompiled = previousLine;
    collected = nullptr;
    return result;
}

// Writes the stores as text, as the last compile left them: both fill positions, all code words on
// one line, all jump-table words on the next, then the entry points of object types and players. A
// pair of numbers after a label is a code position and a jump-table position.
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
        // A type without any of its four subroutines is left out. If it has one, all four are
        // written, the missing ones showing SCRIPTCODE_EMPTY as their code position.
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
        // State subroutines are indexed by state number, so the gaps between used states are
        // skipped.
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
    "       kestal-tool script check --game SRC FILE...\n"
    "       kestal-tool script reference\n"
    "       kestal-tool script dump [--globals A,B,...] [--config GameConfig.bin] [--player FILE] FILE...\n";

namespace {

// The file's path under SRC/scripts/ (as the game's lists name it), or
// empty when it lies elsewhere.
std::string PathUnderScripts(const std::string &src, const std::string &file)
{
    namespace fs = std::filesystem;
    // The error_code forms report a failure here instead of throwing, and a failure counts as
    // lying elsewhere.
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(src) / "scripts", ec);
    if (ec)
        return std::string();
    const fs::path real = fs::weakly_canonical(fs::path(file), ec);
    if (ec)
        return std::string();
    const fs::path rel = real.lexically_relative(root);
    // With SRC "game", the file "game/scripts/Ring/Ring.txt" gives "Ring/Ring.txt", while
    // "game/notes.txt" gives "../notes.txt" and is turned down. An empty path means the two have
    // no relative form.
    if (rel.empty() || *rel.begin() == "..")
        return std::string();
    // Forward slashes on every platform.
    return rel.generic_string();
}

// Checks files against a game's own global variables and object types. Each file gets its own
// CheckScripts call because the types in scope depend on its path, so each also starts with
// cleared stores and a full hint budget. Returns 2 when the game can't be read, 1 when a file has
// an error, and 0 when there are at most warnings.
int CheckInGame(const std::string &src, const std::vector<std::string> &files)
{
    GameNames game;
    std::string error;
    if (!ReadGameNames(src, &game, &error)) {
        fprintf(stderr, "kestal-tool script: %s\n", error.c_str());
        return 2;
    }
    globalVariablesCount = 0;
    for (const std::string &g : game.globals) {
        if (globalVariablesCount >= GLOBALVAR_COUNT)
            break;
        StrCopyCut(globalVariableNames[globalVariablesCount++], g.c_str(), 32);
    }
    bool anyError = false;
    for (const std::string &f : files) {
        typesInScope = TypesSeenBy(game, PathUnderScripts(src, f));
        for (const ScriptDiagnostic &d : CheckScripts({f})) {
            printf("%s:%d: %s: %s\n", d.file.c_str(), d.line, d.error ? "error" : "warning", d.message.c_str());
            anyError = anyError || d.error;
        }
    }
    // Later checks outside a game must not get hints about this game's types.
    typesInScope.clear();
    return anyError ? 1 : 0;
}

} // namespace

// Reads the arguments and runs reference, check or dump. The exit status is 2 for a bad command
// line or unreadable configuration, 1 when check finds an error, else 0; warnings alone leave it
// at 0.
int ScriptCommand(const std::vector<std::string> &args)
{
    if (!args.empty() && args[0] == "reference") {
        if (args.size() > 1) {
            fputs(kScriptUsage, stderr);
            return 2;
        }
        fputs(ScriptReferenceMarkdown().c_str(), stdout);
        return 0;
    }
    if (args.empty() || (args[0] != "check" && args[0] != "dump")) {
        fputs(kScriptUsage, stderr);
        return 2;
    }
    const bool dump = args[0] == "dump";
    std::string globals, config, player, game;
    bool haveGlobals = false, haveConfig = false, haveGame = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        // --player belongs to dump and --game to check; with the other command they fall through
        // to the unknown-option branch.
        if (a == "--globals" || a == "--config" || (dump && a == "--player") || (!dump && a == "--game")) {
            if (i + 1 >= args.size()) {
                fprintf(stderr, "kestal-tool script: %s needs a value\n", a.c_str());
                return 2;
            }
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with "--".
            const std::string &value = args[++i];
            if (a == "--globals") {
                globals = value;
                haveGlobals = true;
            }
            else if (a == "--config") {
                config = value;
                haveConfig = true;
            }
            else if (a == "--game") {
                game = value;
                haveGame = true;
            }
            else
                player = value;
        }
        else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            fprintf(stderr, "kestal-tool script: unknown option '%s'\n", a.c_str());
            fputs(kScriptUsage, stderr);
            return 2;
        }
        else {
            // Anything not longer than two characters or not starting with "--" is a file, so "-x"
            // is one too.
            files.push_back(a);
        }
    }
    // For dump, a player script alone is enough.
    if (files.empty() && player.empty()) {
        fputs(kScriptUsage, stderr);
        return 2;
    }

    if (haveGame) {
        if (haveGlobals || haveConfig) {
            fputs("kestal-tool script: --game takes the global variables from the game; give no --globals or --config with it\n",
                  stderr);
            return 2;
        }
        return CheckInGame(game, files);
    }

    globalVariablesCount = 0;
    // An explicit empty --globals means no globals, but SetScriptGlobals takes an empty string as
    // "not given". A lone comma gets past that, and the two empty names it makes are dropped
    // below. When --globals is given, --config is not read.
    if (haveGlobals ? !SetScriptGlobals(globals.empty() ? std::string(",") : globals, "")
                    : !SetScriptGlobals("", config)) {
        fprintf(stderr, "kestal-tool script: cannot read game configuration '%s'\n", config.c_str());
        return 2;
    }
    if (haveGlobals && globals.empty())
        globalVariablesCount = 0;

    if (dump) {
        // An unreadable file is reported but stays in the list, so the files after it keep their
        // type numbers.
        for (const std::string &f : files) {
            const std::string unreadable = UnreadableBecause(f);
            if (!unreadable.empty())
                fprintf(stderr, "kestal-tool script: '%s' %s; compiled as empty\n", f.c_str(), unreadable.c_str());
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
