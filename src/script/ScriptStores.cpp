// The script stores: compiled code, jump tables, the alias table, the
// interpreter's registers. What the language's names mean is in
// ScriptLanguage.hpp; nothing here is compiled or run.

#include "script/Script.hpp"

ObjectScript objectScriptList[OBJECTSCRIPT_COUNT];
int scriptData[SCRIPTDATA_COUNT];
int jumpTableData[JUMPTABLE_COUNT];
int jumpTableStack[JUMPSTACK_COUNT];
int scriptDataPos = 0;
int scriptDataOffset = 0;
int jumpTableDataPos = 0;
int jumpTableDataOffset = 0;
int jumpTableStackPos = 0;
int jumpTablePos = 0;
char scriptText[SCRIPT_LINE_SIZE];

// The built-in aliases first; a file's own follow them, and every reset
// moves aliasCount back past the built-ins only.
AliasInfo aliases[ALIAS_COUNT] = {
#define KESTAL_SCRIPT_ALIAS_ENTRY(name, value, description) { name, value },
    KESTAL_SCRIPT_ALIASES(KESTAL_SCRIPT_ALIAS_ENTRY)
#undef KESTAL_SCRIPT_ALIAS_ENTRY
};
int aliasCount = ALIAS_BUILTIN_COUNT;

ScriptDiagnosticFn scriptDiagnostic = nullptr;
ScriptLineFn scriptLineCompiled = nullptr;
