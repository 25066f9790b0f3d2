#ifndef KESTAL_TEST_SCRIPT_SUPPORT_HPP
#define KESTAL_TEST_SCRIPT_SUPPORT_HPP

// Helpers for the script tests: compile script text through the engine's
// own file path, and look at the stores.

#include <string>
#include <vector>

#include "data/Reader.hpp"
#include "objects/Object.hpp"
#include "script/Script.hpp"
#include "support/TestSupport.hpp"

namespace kt {

// Writes text to a fresh file and compiles it into the current stores as
// scriptID. Returns the file's path.
inline std::string CompileScriptText(const std::string &text, int scriptID = 2)
{
    std::string path = MakeTempDir() + "/script.txt";
    WriteFile(path, text);
    UseLooseFiles();
    ParseScriptFilePath(path.c_str(), scriptID);
    return path;
}

// Clears the stores, then compiles text as object type 2.
inline void CompileFresh(const std::string &text)
{
    ClearScriptData();
    CompileScriptText(text, 2);
}

inline std::vector<int> CodeWords(int from, int to)
{
    return std::vector<int>(scriptData + from, scriptData + to);
}

inline std::vector<int> JumpWords(int from, int to)
{
    return std::vector<int>(jumpTableData + from, jumpTableData + to);
}

// Runs the main subroutine of object type 2 for entity objectLoop.
inline void RunMain(int type = 2)
{
    const ScriptPtr &sub = objectScriptList[type].subMain;
    ProcessScript(sub.scriptCodePtr, sub.jumpTablePtr, SUB_MAIN);
}

} // namespace kt

#endif
