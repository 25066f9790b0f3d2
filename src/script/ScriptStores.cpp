// The script stores: compiled code, jump tables, the alias table, the
// interpreter's registers. What the language's names mean is in
// ScriptLanguage.hpp; nothing here is compiled or run.

#include "script/Script.hpp"

ObjectScript objectScriptList[OBJECTSCRIPT_COUNT];
ObjectTypeLabel objectTypeLabels[OBJECTSCRIPT_COUNT];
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

namespace {
// The table entry of a built-in alias slot: the name and value of its row.
constexpr AliasInfo BuiltinAliasEntry(int row)
{
    AliasInfo entry{};
    const ScriptBuiltinAlias &alias = scriptBuiltinAliases[row];
    for (int i = 0; alias.name[i]; ++i) entry.name[i] = alias.name[i];
    for (int i = 0; alias.value[i]; ++i) entry.value[i] = alias.value[i];
    return entry;
}
constexpr bool BuiltinAliasesFit()
{
    for (const ScriptBuiltinAlias &alias : scriptBuiltinAliases) {
        int name = 0, value = 0;
        while (alias.name[name]) ++name;
        while (alias.value[value]) ++value;
        if (name >= (int)sizeof(AliasInfo::name) || value >= (int)sizeof(AliasInfo::value))
            return false;
    }
    return true;
}
static_assert(BuiltinAliasesFit(), "a built-in alias's name or value does not fit the alias table");
} // namespace

// The built-in aliases first, slot by slot; a file's own follow them, and
// every reset moves aliasCount back past the built-ins only.
AliasInfo aliases[ALIAS_COUNT] = {
#define KESTAL_SCRIPT_ALIAS_ENTRY(name, ...) BuiltinAliasEntry(ScriptAliasRow(name)),
#define KESTAL_SCRIPT_ALIAS_AGAIN(name) BuiltinAliasEntry(ScriptAliasRow(name)),
    KESTAL_SCRIPT_ALIASES(KESTAL_SCRIPT_ALIAS_ENTRY, KESTAL_SCRIPT_ALIAS_AGAIN)
#undef KESTAL_SCRIPT_ALIAS_ENTRY
#undef KESTAL_SCRIPT_ALIAS_AGAIN
};
int aliasCount = ALIAS_BUILTIN_COUNT;

ScriptDiagnosticFn scriptDiagnostic = nullptr;
ScriptLineFn scriptLineCompiled = nullptr;
