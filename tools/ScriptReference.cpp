// kestal-tool script reference: the language reference as Markdown, read
// from the language's table (ScriptLanguage.hpp: each row's facts, units and
// description) and the compiler's name tables generated from it.

#include "ScriptReference.hpp"

#include <string.h>

#include "script/Script.hpp"

namespace tool {

namespace {

// Markdown table cells hold no bar.
std::string Cell(const std::string &text)
{
    std::string out;
    for (char c : text) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

std::string Code(const std::string &text) { return "`" + text + "`"; }

const char *KindText(int kind)
{
    switch (kind) {
        case SCRIPTVAR_KIND_INT: return "integer; read and written as it is";
        case SCRIPTVAR_KIND_BYTE: return "0-255; a write keeps the low 8 bits";
        case SCRIPTVAR_KIND_SBYTE: return "-128-127; a write keeps the low 8 bits";
        case SCRIPTVAR_KIND_FLAG: return "0 or 1; a write stores 1 for any non-zero value";
        case SCRIPTVAR_KIND_WHOLE: return "whole pixels of a 16.16 field; a write clears the fraction";
        case SCRIPTVAR_KIND_READONLY: return "read-only: writes are ignored";
        case SCRIPTVAR_KIND_COMPUTED: return "read-only, computed when read: writes are ignored";
        case SCRIPTVAR_KIND_SPECIAL: return "writing does more than store (see its description)";
    }
    return "";
}

const char *WhereText(int where)
{
    switch (where) {
        case SCRIPTVAR_WHERE_OBJ: return "object";
        case SCRIPTVAR_WHERE_PLR: return "player";
        case SCRIPTVAR_WHERE_ENG: return "engine";
    }
    return "";
}

const char *IndexText(int index)
{
    switch (index) {
        case SCRIPTVAR_INDEX_ENTITY: return "slot";
        case SCRIPTVAR_INDEX_ARRAY: return "array";
        case SCRIPTVAR_INDEX_NONE: return "-";
    }
    return "";
}

// The operands as a call shows them.
std::string Signature(int opcode)
{
    return std::string(functions[opcode].name) + "(" + scriptFunctionFacts[opcode].operands + ")";
}

const char *FamilyHeading(int family)
{
    switch (family) {
        case SCRIPTFUNC_END: return "End";
        case SCRIPTFUNC_ARITH: return "Arithmetic";
        case SCRIPTFUNC_CHECK: return "Comparisons into CheckResult";
        case SCRIPTFUNC_IF: return "What if statements become";
        case SCRIPTFUNC_WHILE: return "What while statements become";
        case SCRIPTFUNC_SWITCH: return "What switch statements become";
        case SCRIPTFUNC_CLOSE: return "Block ends";
        case SCRIPTFUNC_BUILTIN: return "Built-in functions";
    }
    return "";
}

// The row of the alias in built-in slot a of the alias table.
const ScriptBuiltinAlias &SlotAlias(int a) { return scriptBuiltinAliases[scriptBuiltinAliasSlots[a]]; }

} // namespace

std::vector<std::string> ScriptReferenceProblems()
{
    std::vector<std::string> out;
    for (int v = 0; v < VAR_MAX_CNT; ++v)
        if (strcmp(scriptVariableFacts[v].name, variableNames[v]) != 0)
            out.push_back("variable " + std::to_string(v) + ": the row says " + scriptVariableFacts[v].name +
                          ", the compiler " + variableNames[v]);
    for (int f = 0; f < FUNC_MAX_CNT; ++f) {
        const int operands = ScriptOperandCount(scriptFunctionFacts[f].operands);
        if (operands != functions[f].opcodeSize)
            out.push_back(std::string("function ") + functions[f].name + ": the row names " +
                          std::to_string(operands) + " operands, the compiler reads " +
                          std::to_string(functions[f].opcodeSize));
    }
    for (int a = 0; a < ALIAS_BUILTIN_COUNT; ++a) {
        const ScriptBuiltinAlias &alias = SlotAlias(a);
        if (strcmp(alias.name, aliases[a].name) != 0 || strcmp(alias.value, aliases[a].value) != 0)
            out.push_back("alias " + std::to_string(a) + ": the row says " + alias.name + " = " + alias.value +
                          ", the compiler " + aliases[a].name + " = " + aliases[a].value);
    }
    return out;
}

std::string ScriptReferenceMarkdown()
{
    std::string md;
    md += "# Script language reference\n\n";
    md += "<!-- Written by `kestal-tool script reference` from the compiler's tables; do not edit by hand. -->\n\n";
    md += "Every name the script compiler knows. [scripting.md](scripting.md) is the guide: how scripts run, with "
          "examples. Names are found whatever their letter case; numbers are 32-bit integers, positions and "
          "speeds 16.16 fixed point (0x10000 is one pixel, or one pixel per frame).\n\n";

    md += "## Subroutines\n\n";
    md += "A subroutine runs from a line `sub Name` to `endsub`.\n\n";
    md += "| header | runs |\n|---|---|\n";
    for (int s = 0; s < SCRIPT_SUB_COUNT; ++s) {
        std::string header = std::string("sub ") + scriptSubNames[s];
        if (s == SUB_PLAYERSTATE)
            header += "N";
        md += "| " + Code(header) + " | " + Cell(scriptSubDescriptions[s]) + " |\n";
    }

    md += "\n## Statements\n\n";
    md += "| form | meaning |\n|---|---|\n";
    md += "| `// text` | a comment to the end of the line, also inside a string |\n";
    md += "| `#alias VALUE:NAME` | outside subroutines: NAME stands for VALUE from here to the end of the file (at most " +
          std::to_string(ALIAS_COUNT - ALIAS_BUILTIN_COUNT) + " per file, names and values at most 31 characters) |\n";
    md += "| `Name(a, b, ...)` | a call of a function below |\n";
    // The compiler's operator tokens: the arithmetic ones first, each the
    // function of opcode Equal + its place, then the comparisons.
    const int arithTokens = SCRIPT_ARITH_TOKEN_COUNT;
    const int tokens = (int)(sizeof(scriptEvaluationTokens) / sizeof(scriptEvaluationTokens[0]));
    for (int k = 0; k < arithTokens; ++k) {
        const FunctionInfo &f = functions[FUNC_EQUAL + k];
        std::string form = std::string("a") + scriptEvaluationTokens[k] + (f.opcodeSize > 1 ? "b" : "");
        md += "| " + Cell(Code(form)) + " | " + Code(std::string(f.name) + (f.opcodeSize > 1 ? "(a, b)" : "(a)")) + " |\n";
    }
    md += "| `if a OP b` ... `else` ... `endif` | runs the first part when the comparison holds, else the part after "
          "`else` (optional); OP is one of";
    for (int k = arithTokens; k < tokens; ++k) md += std::string(k == arithTokens ? " " : ", ") + Code(scriptEvaluationTokens[k]);
    md += " |\n";
    md += "| `while a OP b` ... `loop` | repeats the body while the comparison holds |\n";
    md += "| `switch value` ... `case N` ... `default` ... `break` ... `endswitch` | goes to the `case` of value (a "
          "number or an alias), else to `default`, else past `endswitch`; cases fall through into the next one until "
          "a `break` |\n";
    md += "\nStatement words (`if`, `while`, `switch`, `case`, `default`, `#alias`, the `PlayerState` of a header) must "
          "be written in this letter case. An operand is a number (decimal, or hexadecimal `0x` with upper-case "
          "digits), an alias, a variable, a global variable's name or, where a function takes one, a string in double "
          "quotes.\n";

    md += "\n## Variables\n\n";
    md += "A function that writes back (below) stores every variable among its operands after it ran, not only its "
          "result. Player variables are those of the player being processed; in an object's subroutines, player "
          "0's. An object variable with an index in brackets is another object's: `Object.XPos[40]`, "
          "`Object.XPos[+1]`, `Object.XPos[ArrayPos0]` (also `ArrayPos1`, and `TempObjectPos`, the slot of the "
          "last temporary object). The index column says what an index means: \"slot\" picks the object slot, "
          "\"array\" is the variable's own array index (which must be given), \"-\" an index is ignored.\n\n";
    md += "| # | name | of | values | reads and writes | index | description |\n|---|---|---|---|---|---|---|\n";
    for (int v = 0; v < VAR_MAX_CNT; ++v) {
        const ScriptVariableFacts &r = scriptVariableFacts[v];
        md += "| " + std::to_string(v) + " | " + Code(r.name) + " | " + WhereText(r.where) + " | " + Cell(r.units) +
              " | " + KindText(r.kind) + " | " + IndexText(r.index) + " | " + Cell(r.description) + " |\n";
    }
    md += "\nThe game's global variables (`game.json`'s `variables`) are used by their names, which stand for "
          "`Global[n]`, n being the variable's place in the list.\n";

    md += "\n## Functions\n\n";
    md += "Operands marked `*` receive the result: put a variable there. A function marked \"writes back\" then "
          "stores every variable operand again; the others leave their operands as they were. `\"name\"` is a "
          "string; `#block` is the block's jump-table index, which the statement writes itself.\n";
    for (int f = 0; f < FUNC_MAX_CNT; ++f) {
        const ScriptFunctionFacts &r = scriptFunctionFacts[f];
        if (f == 0 || r.family != scriptFunctionFacts[f - 1].family)
            md += std::string("\n### ") + FamilyHeading(r.family) + "\n\n| opcode | call | writes back | does |\n|---|---|---|---|\n";
        md += "| " + std::to_string(f) + " | " + Code(Signature(f)) + " | " + (r.writesBack ? "yes" : "no") + " | " +
              Cell(r.description) + " |\n";
    }

    md += "\n## Built-in aliases\n\n";
    md += "| name | value | meaning |\n|---|---|---|\n";
    // A slot that holds an alias again is listed where it stands, as the
    // compiler meets it.
    for (int a = 0; a < ALIAS_BUILTIN_COUNT; ++a) {
        const ScriptBuiltinAlias &alias = SlotAlias(a);
        const char *meaning = ScriptAliasSlotRepeats(a) ? "the same as above" : alias.description;
        md += "| " + Code(alias.name) + " | " + alias.value + " | " + Cell(meaning) + " |\n";
    }
    return md;
}

} // namespace tool
