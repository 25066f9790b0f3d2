// kestal-tool script reference: the language reference as Markdown, from the
// compiler's name tables (names, operand counts, aliases, operator tokens)
// and the description rows beside them.

#include "ScriptReference.hpp"

#include <string.h>

#include "ScriptReferenceRows.hpp"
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

const char *KindText(ReferenceKind kind)
{
    switch (kind) {
        case REF_INT: return "integer; read and written as it is";
        case REF_BYTE: return "0-255; a write keeps the low 8 bits";
        case REF_SBYTE: return "-128-127; a write keeps the low 8 bits";
        case REF_FLAG: return "0 or 1; a write stores 1 for any non-zero value";
        case REF_WHOLE: return "whole pixels of a 16.16 field; a write clears the fraction";
        case REF_READONLY: return "read-only: writes are ignored";
        case REF_COMPUTED: return "read-only, computed when read: writes are ignored";
        case REF_SPECIAL: return "writing does more than store (see its description)";
    }
    return "";
}

const char *WhereText(ReferenceWhere where)
{
    switch (where) {
        case REF_OBJ: return "object";
        case REF_PLR: return "player";
        case REF_ENG: return "engine";
    }
    return "";
}

const char *IndexText(const ReferenceVariable &v)
{
    switch (v.index) {
        case REF_INDEX_ENTITY: return "slot";
        case REF_INDEX_ARRAY: return "array";
        case REF_INDEX_NONE: return "-";
    }
    return "";
}

// The operands as a call shows them.
std::string Signature(const ReferenceFunction &f) { return std::string(f.name) + "(" + f.operands + ")"; }

int OperandCount(const char *operands)
{
    if (!operands[0])
        return 0;
    int n = 1;
    for (const char *p = operands; *p; ++p) n += *p == ',';
    return n;
}

const char *FamilyHeading(ReferenceFamily family)
{
    switch (family) {
        case REF_FAMILY_END: return "End";
        case REF_FAMILY_ARITH: return "Arithmetic";
        case REF_FAMILY_CHECK: return "Comparisons into CheckResult";
        case REF_FAMILY_IF: return "What if statements become";
        case REF_FAMILY_WHILE: return "What while statements become";
        case REF_FAMILY_SWITCH: return "What switch statements become";
        case REF_FAMILY_CLOSE: return "Block ends";
        case REF_FAMILY_BUILTIN: return "Built-in functions";
    }
    return "";
}

} // namespace

std::vector<std::string> ScriptReferenceProblems()
{
    std::vector<std::string> out;
    if (kVariableRows != VAR_MAX_CNT)
        out.push_back("variables: " + std::to_string(kVariableRows) + " rows for " + std::to_string(VAR_MAX_CNT) +
                      " variables");
    for (int v = 0; v < kVariableRows && v < VAR_MAX_CNT; ++v)
        if (kVariables[v].number != v || strcmp(kVariables[v].name, variableNames[v]) != 0)
            out.push_back("variable " + std::to_string(v) + ": the row says " + kVariables[v].name +
                          ", the compiler " + variableNames[v]);
    if (kFunctionRows != FUNC_MAX_CNT)
        out.push_back("functions: " + std::to_string(kFunctionRows) + " rows for " + std::to_string(FUNC_MAX_CNT) +
                      " functions");
    for (int f = 0; f < kFunctionRows && f < FUNC_MAX_CNT; ++f) {
        const ReferenceFunction &r = kFunctions[f];
        if (r.opcode != f || strcmp(r.name, functions[f].name) != 0)
            out.push_back("function " + std::to_string(f) + ": the row says " + r.name + ", the compiler " +
                          functions[f].name);
        else if (OperandCount(r.operands) != functions[f].opcodeSize)
            out.push_back(std::string("function ") + r.name + ": the row names " +
                          std::to_string(OperandCount(r.operands)) + " operands, the compiler reads " +
                          std::to_string(functions[f].opcodeSize));
    }
    if (kAliasRows != ALIAS_BUILTIN_COUNT)
        out.push_back("aliases: " + std::to_string(kAliasRows) + " rows for " + std::to_string(ALIAS_BUILTIN_COUNT) +
                      " built-in aliases");
    for (int a = 0; a < kAliasRows && a < ALIAS_BUILTIN_COUNT; ++a)
        if (strcmp(kAliases[a].name, aliases[a].name) != 0 || strcmp(kAliases[a].value, aliases[a].value) != 0)
            out.push_back("alias " + std::to_string(a) + ": the row says " + kAliases[a].name + " = " +
                          kAliases[a].value + ", the compiler " + aliases[a].name + " = " + aliases[a].value);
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
    for (int s = 0; s < kSubRows; ++s) {
        std::string header = std::string("sub ") + kSubs[s].name;
        if (!strcmp(kSubs[s].name, "PlayerState"))
            header += "N";
        md += "| " + Code(header) + " | " + Cell(kSubs[s].description) + " |\n";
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
    for (int v = 0; v < kVariableRows; ++v) {
        const ReferenceVariable &r = kVariables[v];
        md += "| " + std::to_string(r.number) + " | " + Code(r.name) + " | " + WhereText(r.where) + " | " +
              Cell(r.units) + " | " + KindText(r.kind) + " | " + IndexText(r) + " | " + Cell(r.description) + " |\n";
    }
    md += "\nThe game's global variables (`game.json`'s `variables`) are used by their names, which stand for "
          "`Global[n]`, n being the variable's place in the list.\n";

    md += "\n## Functions\n\n";
    md += "Operands marked `*` receive the result: put a variable there. A function marked \"writes back\" then "
          "stores every variable operand again; the others leave their operands as they were. `\"name\"` is a "
          "string; `#block` is the block's jump-table index, which the statement writes itself.\n";
    ReferenceFamily family = REF_FAMILY_END;
    bool first = true;
    for (int f = 0; f < kFunctionRows; ++f) {
        const ReferenceFunction &r = kFunctions[f];
        if (first || r.family != family) {
            md += std::string("\n### ") + FamilyHeading(r.family) + "\n\n| opcode | call | writes back | does |\n|---|---|---|---|\n";
            family = r.family;
            first = false;
        }
        md += "| " + std::to_string(r.opcode) + " | " + Code(Signature(r)) + " | " + (r.writesBack ? "yes" : "no") +
              " | " + Cell(r.description) + " |\n";
    }

    md += "\n## Built-in aliases\n\n";
    md += "| name | value | meaning |\n|---|---|---|\n";
    for (int a = 0; a < kAliasRows; ++a)
        md += "| " + Code(kAliases[a].name) + " | " + kAliases[a].value + " | " + Cell(kAliases[a].description) + " |\n";
    return md;
}

} // namespace tool
