// kestal-tool script: compiling scripts as a stage load does, reporting what
// the compiler drops or misreads (check), printing the stores (dump), and the
// compiled calls for the builder's reference checks.
#ifndef KESTAL_TOOLS_SCRIPTTOOL_HPP
#define KESTAL_TOOLS_SCRIPTTOOL_HPP

#include <string>
#include <vector>

namespace tool {

struct ScriptDiagnostic {
    std::string file;
    int line = 0;
    bool error = false;
    std::string message;
};

// Sets the global variable names scripts resolve: from a comma-separated
// list when names is not empty, otherwise from a game configuration file
// when configPath is not empty. Returns false when the file cannot be read.
bool SetScriptGlobals(const std::string &names, const std::string &configPath);

// Compiles files as a stage load does (object types 2, 3, ... then the
// player file as slot 0) after clearing the stores.
void CompileScripts(const std::vector<std::string> &files, const std::string &playerFile);

// One operand of a compiled call as the interpreter decodes it: kind is the
// engine's SCRIPTVAR_ kind; value the constant or the variable number; text
// the string of a string constant.
struct ScriptOperand {
    int kind = 0;
    int value = 0;
    std::string text;
};

// One call the compiler encoded, with the line it came from.
struct ScriptCall {
    int line = 0;
    int opcode = 0;
    std::vector<ScriptOperand> operands;
};

// Compiles each file into fresh-looking stores the way the engine would and
// collects what the compiler drops, misreads or refuses; an unknown function
// or variable gets the nearest known name as a hint. With calls, also hands
// back every call compiled from each file (one list per file, in order).
std::vector<ScriptDiagnostic> CheckScripts(const std::vector<std::string> &files,
                                           std::vector<std::vector<ScriptCall>> *calls = nullptr);

// The script stores in the text form of `kestal-tool script dump`.
std::string DumpScriptStores();

int ScriptCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
