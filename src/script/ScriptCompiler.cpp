// The script compiler: reads a script file, rewrites each line into the form
// Name(op,op,...) and encodes it into scriptData, with the jump tables of
// if/while/switch blocks in jumpTableData.
//
// It reads the file a byte at a time; the names it knows come from the
// language table (ScriptLanguage.hpp). It runs no code.
//
// The compiler is the only producer of bytecode, so it is where malformed
// scripts are stopped: every jump-table slot it leaves behind points inside
// its own subroutine, every block closes with the statement of its own kind,
// and no store is written past its end. The interpreter relies on that and
// checks nothing on its hot path.

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "formats/DataFolders.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "script/Script.hpp"
#include "script/ScriptInternal.hpp"
#include "script/String.hpp"

namespace {

// Rewritten lines grow by a function name and a jump-table index, so the
// working buffer is larger than the longest line the reader keeps.
const int LINE_MAX_CHARS = SCRIPT_LINE_SIZE - 1;
const int WORK_SIZE = 0x200;
// Longest instruction: opcode plus the largest operands a line can hold.
const int INSTR_MAX_WORDS = 0x200;

enum BlockKinds { BLOCK_IF = 1, BLOCK_WHILE = 2, BLOCK_SWITCH = 3 };

char lineText[WORK_SIZE];
int parseMode = PARSEMODE_SCOPELESS;
int currentScriptID = 0;
int lineNo = 0;
int subStartLine = 0;

// Compile-time kind of each open block, parallel to jumpTableStack.
uint8_t blockKind[JUMPSTACK_COUNT];

// Switch read-ahead state.
int switchDepth = 0;
int switchReturnPos = 0;
int switchReturnLine = 0;
int switchScanStart = 0;

// A read-ahead passes every switch nested in the body it reads, so it
// notes their case ranges too, in file order, by the file position after
// their switch line; when the second pass reaches such a switch it takes
// its range from here instead of reading its body again. That keeps deep
// nesting from reading the file once per level. A range holds only while
// the aliases it was read with do.
struct SwitchRange {
    int filePos;
    int lo, hi;
    int aliasSet;
    bool closed;
};
const int SWITCH_RANGE_COUNT = 0x1000;
SwitchRange switchRanges[SWITCH_RANGE_COUNT];
int switchRangeCount = 0;
int switchRangeNext = 0;
// The range each nesting depth of the running read-ahead fills, or -1.
int switchScanRange[JUMPSTACK_COUNT];
// Changes whenever an alias is added.
int aliasSet = 0;
// Bytes all read-aheads of the file may still read; some pathological
// files would otherwise be read over and over (for each alias change or
// past the range table).
const int SWITCH_SCAN_FACTOR = 4;
long long switchScanBytesLeft = 0;
// Stores as they were before the switch line, for refusing it afterwards.
int switchUndoDataPos = 0;
int switchUndoJumpPos = 0;
int switchUndoStackPos = 0;

// Set when the current line allocated a block (if/while/switch); only such
// lines may emit the opcodes that index jump tables.
bool lineOpenedBlock = false;
// Set when "//" cut a string on the current line; its missing quote is
// then already explained.
bool lineStringCut = false;
// Set when an if/while line has no comparison operator.
bool lineConditionWithoutCompare = false;

// Which sub headers the current file has seen, for duplicate reports.
bool seenObjectSub[4];
bool seenPlayerMain;
bool seenPlayerState[256];
// Set from a sub header no subroutine has to its endsub: its lines were
// reported once, with the header, and are ignored without a word each.
bool inUnknownSub;

void Diag(int level, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void DiagName(int level, int nameKind, const char *name, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

void DiagArgs(int level, int nameKind, const char *name, const char *fmt, va_list args)
{
    char msg[0x300];
    vsnprintf(msg, sizeof(msg), fmt, args);
    scriptDiagnostic(lineNo, level, msg, nameKind, name);
}

void Diag(int level, const char *fmt, ...)
{
    if (!scriptDiagnostic)
        return;
    va_list args;
    va_start(args, fmt);
    DiagArgs(level, SCRIPTNAME_NONE, "", fmt, args);
    va_end(args);
}

void DiagName(int level, int nameKind, const char *name, const char *fmt, ...)
{
    if (!scriptDiagnostic)
        return;
    va_list args;
    va_start(args, fmt);
    DiagArgs(level, nameKind, name, fmt, args);
    va_end(args);
}

inline bool BeginsWith(const char *text, const char *token) { return StringBeginsWith(text, token); }

// The name tables the compiler looks names up in, bucketed once: the
// language's functions and variables at the first compile, the built-in
// aliases and the game's globals at the start of each file (the globals
// change with the game configuration), a file's own aliases as it names
// them. Each look-up answers as the plain scan in table order did.
NameTable functionTable;
NameTable variableTable;
NameTable aliasTable;
NameTable globalTable;
TokenSet arithmeticTokens;
TokenSet compareTokens;
bool languageIndexed = false;

void IndexNameTables()
{
    if (!languageIndexed) {
        IndexNameTable(&functionTable, functions[0].name, (int)sizeof(FunctionInfo), FUNC_MAX_CNT);
        IndexNameTable(&variableTable, variableNames[0], (int)sizeof(variableNames[0]), VAR_MAX_CNT);
        BuildTokenSet(&arithmeticTokens, scriptEvaluationTokens[0], (int)sizeof(scriptEvaluationTokens[0]),
                      SCRIPT_ARITH_TOKEN_COUNT);
        BuildTokenSet(&compareTokens, scriptEvaluationTokens[SCRIPT_ARITH_TOKEN_COUNT],
                      (int)sizeof(scriptEvaluationTokens[0]), SCRIPTCMP_COUNT);
        languageIndexed = true;
    }
    IndexNameTable(&aliasTable, aliases[0].name, (int)sizeof(AliasInfo), aliasCount);
    int globals = globalVariablesCount < GLOBALVAR_COUNT ? globalVariablesCount : GLOBALVAR_COUNT;
    IndexNameTable(&globalTable, globalVariableNames[0], (int)sizeof(globalVariableNames[0]), globals);
}

static_assert(FUNC_MAX_CNT <= NAME_TABLE_CAPACITY && VAR_MAX_CNT <= NAME_TABLE_CAPACITY &&
                  ALIAS_COUNT <= NAME_TABLE_CAPACITY && GLOBALVAR_COUNT <= NAME_TABLE_CAPACITY,
              "every name table fits its buckets");
static_assert(SCRIPT_ARITH_TOKEN_COUNT <= TOKEN_SET_CAPACITY && SCRIPTCMP_COUNT <= TOKEN_SET_CAPACITY,
              "every token table fits a token set");

// Appends src to dest without passing WORK_SIZE.
void WorkAdd(char *dest, const char *src)
{
    int len = StrLength(dest);
    while (*src && len < WORK_SIZE - 1) dest[len++] = *src++;
    dest[len] = 0;
}

void WorkAddChar(char *dest, char c)
{
    int len = StrLength(dest);
    if (len < WORK_SIZE - 1) {
        dest[len] = c;
        dest[len + 1] = 0;
    }
}

void WorkAddInt(char *dest, int value)
{
    char digits[16];
    digits[0] = 0;
    AppendIntegerToString(digits, value);
    WorkAdd(dest, digits);
}

// Replaces text by the value of every alias named like it, in table order.
void ReplaceWithAliases(char *text, int capacity)
{
    for (int a = FindName(aliasTable, text); a >= 0; a = FindName(aliasTable, text, MakeNameKey(text), a))
        StrCopyCut(text, aliases[a].value, capacity);
}

bool JumpTableRoom(int words) { return jumpTableDataPos + words <= JUMPTABLE_COUNT - 1; }

bool PushBlock(int kind)
{
    if (jumpTableStackPos + 1 >= JUMPSTACK_COUNT)
        return false;
    jumpTableStack[++jumpTableStackPos] = jumpTableDataPos;
    blockKind[jumpTableStackPos] = (uint8_t)kind;
    return true;
}

int InnermostKind() { return jumpTableStackPos > 0 ? blockKind[jumpTableStackPos] : 0; }

const char *KindName(int kind)
{
    switch (kind) {
        case BLOCK_IF: return "if";
        case BLOCK_WHILE: return "while";
        case BLOCK_SWITCH: return "switch";
        default: return "none";
    }
}

int SwitchCaseCount(int J) { return jumpTableData[J + 1] - jumpTableData[J] + 1; }

bool CheckAliasText(const char *text)
{
    if (!BeginsWith(text, "#alias"))
        return false;
    if (aliasCount >= ALIAS_COUNT) {
        printLog("Script: alias table full, alias dropped");
        Diag(SCRIPTDIAG_ERROR, "alias table full (%d entries); alias dropped", ALIAS_COUNT);
        return true;
    }
    const char *body = text + 6;
    const char *colon = strchr(body, ':');
    if (!colon)
        Diag(SCRIPTDIAG_ERROR, "#alias without ':' gives an alias with an empty name");
    int valueLen = colon ? (int)(colon - body) : StrLength(body);
    const char *name = colon ? colon + 1 : body + valueLen;
    if (valueLen > 0x1F || StrLength(name) > 0x1F) {
        printLog("Script: alias text over 31 characters, alias dropped");
        Diag(SCRIPTDIAG_ERROR, "alias name or value over 31 characters; alias dropped");
        return true;
    }
    AliasInfo *alias = &aliases[aliasCount++];
    ++aliasSet;
    memcpy(alias->value, body, valueLen);
    alias->value[valueLen] = 0;
    StrCopy(alias->name, name);
    AddToNameTable(&aliasTable);
    return true;
}

void ConvertIfWhileStatement(char *text)
{
    bool isIf = BeginsWith(text, "if");
    bool isWhile = !isIf && BeginsWith(text, "while");
    if (!isIf && !isWhile)
        return;

    int compareOp = -1;
    int compareAt = -1;
    int firstAt[SCRIPTCMP_COUNT];
    FindEachToken(compareTokens, text, firstAt);
    for (int i = 0; i < SCRIPTCMP_COUNT; ++i) {
        int at = firstAt[i];
        if (at > -1) {
            compareOp = i;
            compareAt = at;
        }
    }
    if (compareOp < 0) {
        lineConditionWithoutCompare = true;
        return;
    }

    if (!JumpTableRoom(2) || jumpTableStackPos + 1 >= JUMPSTACK_COUNT) {
        printLog("Script: jump table or block stack full, line dropped");
        Diag(SCRIPTDIAG_ERROR, "jump table or block stack full; line dropped");
        text[0] = 0;
        return;
    }

    text[compareAt] = ',';
    char converted[WORK_SIZE];
    StrCopy(converted, functions[(isIf ? FUNC_IFEQUAL : FUNC_WEQUAL) + compareOp].name);
    WorkAddChar(converted, '(');
    WorkAddInt(converted, jumpTableDataPos - jumpTableDataOffset);
    WorkAddChar(converted, ',');
    for (int i = isIf ? 2 : 5; text[i]; ++i) {
        if (text[i] != '=' && text[i] != '(' && text[i] != ')')
            WorkAddChar(converted, text[i]);
    }
    WorkAddChar(converted, ')');
    StrCopy(text, converted);

    PushBlock(isIf ? BLOCK_IF : BLOCK_WHILE);
    jumpTableData[jumpTableDataPos++] = isIf ? -1 : scriptDataPos - scriptDataOffset;
    jumpTableData[jumpTableDataPos++] = 0;
    lineOpenedBlock = true;
}

// Returns false when the switch could not be opened (the line is dropped).
bool ConvertSwitchStatement(char *text)
{
    if (!JumpTableRoom(4) || jumpTableStackPos + 1 >= JUMPSTACK_COUNT) {
        printLog("Script: jump table or block stack full, line dropped");
        Diag(SCRIPTDIAG_ERROR, "jump table or block stack full; line dropped");
        text[0] = 0;
        return false;
    }
    char converted[WORK_SIZE];
    StrCopy(converted, "switch(");
    WorkAddInt(converted, jumpTableDataPos - jumpTableDataOffset);
    WorkAddChar(converted, ',');
    for (int i = 6; text[i]; ++i) {
        if (text[i] != '=' && text[i] != '(' && text[i] != ')')
            WorkAddChar(converted, text[i]);
    }
    WorkAddChar(converted, ')');
    StrCopy(text, converted);

    PushBlock(BLOCK_SWITCH);
    jumpTableData[jumpTableDataPos++] = 0x10000;
    jumpTableData[jumpTableDataPos++] = -0x10000;
    jumpTableData[jumpTableDataPos++] = -1;
    jumpTableData[jumpTableDataPos++] = 0;
    lineOpenedBlock = true;
    return true;
}

void ConvertArithmaticSyntax(char *text)
{
    int token = -1;
    int tokenAt = -1;
    int firstAt[SCRIPT_ARITH_TOKEN_COUNT];
    FindEachToken(arithmeticTokens, text, firstAt);
    for (int i = 0; i < SCRIPT_ARITH_TOKEN_COUNT; ++i) {
        int at = firstAt[i];
        if (at > -1) {
            token = i;
            tokenAt = at;
        }
    }
    if (token < 0)
        return;

    const FunctionInfo &func = functions[FUNC_EQUAL + token];
    char converted[WORK_SIZE];
    StrCopy(converted, func.name);
    WorkAddChar(converted, '(');
    for (int i = 0; i < tokenAt; ++i) WorkAddChar(converted, text[i]);
    if (func.opcodeSize > 1) {
        WorkAddChar(converted, ',');
        WorkAdd(converted, text + tokenAt + StrLength(scriptEvaluationTokens[token]));
    }
    WorkAddChar(converted, ')');
    StrCopy(text, converted);
}

// A line that is a plain call of switch (say "Switch(0,Object.State)"): it
// reaches the encoder as one, so a read-ahead must count it as a nested
// switch as it counts the statement.
bool IsPlainSwitchCall(const char *text)
{
    // Most lines a read-ahead passes start with another letter.
    if ((text[0] | 0x20) != 's' || BeginsWith(text, "switch"))
        return false;
    char name[sizeof("switch")];
    int len = 0;
    while (text[len] && text[len] != '(' && len < (int)sizeof(name) - 1) {
        name[len] = text[len];
        ++len;
    }
    name[len] = 0;
    if (text[len] != '(' || !StrComp(name, functions[FUNC_SWITCH].name))
        return false;
    int firstAt[SCRIPT_ARITH_TOKEN_COUNT];
    FindEachToken(arithmeticTokens, text, firstAt);
    for (int i = 0; i < SCRIPT_ARITH_TOKEN_COUNT; ++i) {
        if (firstAt[i] > -1)
            return false;
    }
    return true;
}

bool OpensSwitch(const char *text) { return BeginsWith(text, "switch") || IsPlainSwitchCall(text); }

// The case value of a "case" line, through the aliases.
bool CaseValue(const char *text, int *value)
{
    char caseText[WORK_SIZE];
    int len = 0;
    for (int i = 4; text[i]; ++i) {
        if (text[i] != ':')
            caseText[len++] = text[i];
    }
    caseText[len] = 0;
    ReplaceWithAliases(caseText, WORK_SIZE);
    return ConvertStringToInteger(caseText, value);
}

// First pass of a switch: widen the innermost switch's range by a case label.
void CheckCaseNumber(const char *text)
{
    if (!BeginsWith(text, "case"))
        return;
    int value = 0;
    if (!CaseValue(text, &value))
        return;
    int J = jumpTableStack[jumpTableStackPos];
    if (value < jumpTableData[J])
        jumpTableData[J] = value;
    if (value > jumpTableData[J + 1])
        jumpTableData[J + 1] = value;
}

// Second pass of a switch: case and default labels fill the case slots.
// Returns true when the line was a label (nothing is emitted for it).
bool ReadSwitchCase(const char *text)
{
    bool isCase = BeginsWith(text, "case");
    bool isDefault = !isCase && BeginsWith(text, "default");
    if (!isCase && !isDefault)
        return false;

    // A label inside an if or while would be entered with the block stack
    // out of step, so only labels directly in a switch body count.
    if (InnermostKind() != BLOCK_SWITCH) {
        printLog("Script: '%s' outside a switch body, dropped", isCase ? "case" : "default");
        Diag(SCRIPTDIAG_ERROR, "%s label not directly inside a switch (innermost block: %s); dropped",
             isCase ? "case" : "default", KindName(InnermostKind()));
        return true;
    }
    int J = jumpTableStack[jumpTableStackPos];
    int pos = scriptDataPos - scriptDataOffset;
    if (isCase) {
        int value = 0;
        if (!CaseValue(text, &value)) {
            Diag(SCRIPTDIAG_ERROR, "case label '%s' is not a number; dropped", text + 4);
            return true;
        }
        long long k = (long long)value - jumpTableData[J];
        if (k >= 0 && k < SwitchCaseCount(J))
            jumpTableData[J + 4 + k] = pos;
        return true;
    }
    // Only the first default finds case slots still unset: from then on
    // every slot holds a code position.
    const bool firstDefault = jumpTableData[J + 2] < 0;
    jumpTableData[J + 2] = pos;
    const int count = firstDefault ? SwitchCaseCount(J) : 0;
    for (int k = 0; k < count; ++k) {
        if (jumpTableData[J + 4 + k] < 0)
            jumpTableData[J + 4 + k] = pos;
    }
    return true;
}

// Encodes one operand into out; returns the number of words written.
int EncodeOperand(const char *rawText, int *out)
{
    char name[WORK_SIZE];
    char index[WORK_SIZE];
    int nameLen = 0, indexLen = 0;
    bool inIndex = false;
    for (int i = 0; rawText[i]; ++i) {
        char c = rawText[i];
        if (c == '[')
            inIndex = true;
        else if (c == ']')
            inIndex = false;
        else if (inIndex)
            index[indexLen++] = c;
        else
            name[nameLen++] = c;
    }
    name[nameLen] = 0;
    index[indexLen] = 0;

    for (int a = FindName(aliasTable, name); a >= 0; a = FindName(aliasTable, name, MakeNameKey(name), a)) {
        const char *value = aliases[a].value;
        nameLen = 0;
        bool inAliasIndex = false;
        bool hasIndex = false;
        int aliasIndexLen = 0;
        char aliasIndex[0x20];
        for (int i = 0; value[i]; ++i) {
            if (value[i] == '[') {
                inAliasIndex = true;
                hasIndex = true;
            }
            else if (value[i] == ']')
                inAliasIndex = false;
            else if (inAliasIndex)
                aliasIndex[aliasIndexLen++] = value[i];
            else
                name[nameLen++] = value[i];
        }
        name[nameLen] = 0;
        aliasIndex[aliasIndexLen] = 0;
        if (hasIndex)
            StrCopy(index, aliasIndex);
    }

    const NameKey nameKey = MakeNameKey(name);
    const int g = FindName(globalTable, name, nameKey, -1);
    if (g >= 0) {
        StrCopy(name, "Global");
        index[0] = 0;
        AppendIntegerToString(index, g);
    }

    int value = 0;
    if (ConvertStringToInteger(name, &value)) {
        out[0] = SCRIPTVAR_INTCONST;
        out[1] = value;
        return 2;
    }

    if (name[0] == '"') {
        int len = StrLength(name);
        bool closed = len >= 2 && name[len - 1] == '"';
        // Without its closing quote the string runs to the end of the operand.
        int L = closed ? len - 2 : len - 1;
        if (!closed && !lineStringCut)
            Diag(SCRIPTDIAG_ERROR, "string %s has no closing quote", name);
        return EncodeScriptString(out, name + 1, L);
    }

    int n = 0;
    out[n++] = SCRIPTVAR_VAR;
    if (!index[0]) {
        out[n++] = VARARR_NONE;
    }
    else {
        const char *indexText = index;
        int kind = VARARR_ARRAY;
        if (index[0] == '+') {
            kind = VARARR_ENTNOPLUS1;
            ++indexText;
        }
        else if (index[0] == '-') {
            kind = VARARR_ENTNOMINUS1;
            ++indexText;
        }
        out[n++] = kind;
        int indexValue = 0;
        if (ConvertStringToInteger(indexText, &indexValue)) {
            out[n++] = 0;
            out[n++] = indexValue;
        }
        else {
            int reg = 0;
            if (StrComp(indexText, "ArrayPos0"))
                reg = 0;
            else if (StrComp(indexText, "ArrayPos1"))
                reg = 1;
            else if (StrComp(indexText, "TempObjectPos"))
                reg = 2;
            else
                Diag(SCRIPTDIAG_ERROR, "index '%s' is neither a number nor an index register (read as ArrayPos0)",
                     indexText);
            out[n++] = 1;
            out[n++] = reg;
        }
    }

    int varNo = FindLastName(variableTable, name, g >= 0 ? MakeNameKey(name) : nameKey);
    if (varNo < 0) {
        bool hexLike = name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
        if (!hexLike && (name[0] == '-' || name[0] == '+'))
            hexLike = name[1] == '0' && (name[2] == 'x' || name[2] == 'X');
        if (hexLike)
            Diag(SCRIPTDIAG_ERROR, "'%s' is not a number (hex digits must be upper case); compiled as Object.Type",
                 name);
        else if (!name[0])
            ; // reported as a missing operand by the caller
        else
            DiagName(SCRIPTDIAG_ERROR, SCRIPTNAME_VARIABLE, name, "unknown variable '%s' compiled as Object.Type", name);
        varNo = 0;
    }
    out[n++] = varNo;
    return n;
}

// Undoes what the current line allocated before it was refused.
void UndoLine(int dataPos, int jumpPos, int stackPos)
{
    for (int i = jumpPos; i < jumpTableDataPos; ++i) jumpTableData[i] = 0;
    for (int i = dataPos; i < scriptDataPos; ++i) scriptData[i] = 0;
    scriptDataPos = dataPos;
    jumpTableDataPos = jumpPos;
    jumpTableStackPos = stackPos;
}

// A sub header line, as the scopeless lines recognise them.
bool IsSubHeader(const char *text)
{
    for (int s = 0; s < SCRIPT_SUB_COUNT; ++s) {
        if (s == SUB_PLAYERSTATE ? BeginsWith(text, scriptSubHeaders[s]) : StrComp(text, scriptSubHeaders[s]))
            return true;
    }
    return false;
}

// A switch line was compiled: read its body ahead for the case range from
// here, and come back to the line after it, undoing the line if the read
// finds the body unusable.
void BeginSwitchReadAhead(int undoDataPos, int undoJumpPos, int undoStackPos)
{
    switchReturnPos = (int)GetFilePosition();
    switchReturnLine = lineNo;
    switchUndoDataPos = undoDataPos;
    switchUndoJumpPos = undoJumpPos;
    switchUndoStackPos = undoStackPos;
    switchDepth = 0;
    parseMode = PARSEMODE_SWITCHREAD;
}

// A block opener written as a plain call, say IfEqual(J,a,b), is what the
// rewriting of an if, while or switch statement produces. It compiles as
// that statement when its first operand is the literal block index the
// statement would be given on this line: the same words, the same
// jump-table slots and the same block (for a switch, the same read-ahead).
// Any other index would name slots of another block, so such a call is
// refused. args is the text from the "(" on.
bool OpenPlainCallBlock(int opcode, const char *args, int undoDataPos, int undoJumpPos, int undoStackPos)
{
    if (args[0] != '(')
        return false;
    char index[WORK_SIZE];
    int len = 0;
    for (int i = 1; args[i] && args[i] != ',' && args[i] != ')'; ++i) index[len++] = args[i];
    index[len] = 0;
    int J = 0;
    if (!ConvertStringToInteger(index, &J) || J != jumpTableDataPos - jumpTableDataOffset)
        return false;
    const int family = scriptFunctionFacts[opcode].family;
    const int slots = family == SCRIPTFUNC_SWITCH ? 4 : 2;
    if (!JumpTableRoom(slots) || jumpTableStackPos + 1 >= JUMPSTACK_COUNT)
        return false;
    const char *statement = family == SCRIPTFUNC_IF ? "if" : family == SCRIPTFUNC_WHILE ? "while" : "switch";
    Diag(SCRIPTDIAG_WARNING, "'%s' written as a call compiles as the %s statement it stands for",
         functions[opcode].name, statement);
    if (family == SCRIPTFUNC_SWITCH) {
        PushBlock(BLOCK_SWITCH);
        jumpTableData[jumpTableDataPos++] = 0x10000;
        jumpTableData[jumpTableDataPos++] = -0x10000;
        jumpTableData[jumpTableDataPos++] = -1;
        jumpTableData[jumpTableDataPos++] = 0;
        BeginSwitchReadAhead(undoDataPos, undoJumpPos, undoStackPos);
    }
    else {
        bool isIf = family == SCRIPTFUNC_IF;
        PushBlock(isIf ? BLOCK_IF : BLOCK_WHILE);
        jumpTableData[jumpTableDataPos++] = isIf ? -1 : scriptDataPos - scriptDataOffset;
        jumpTableData[jumpTableDataPos++] = 0;
    }
    lineOpenedBlock = true;
    return true;
}

// Returns the opcode emitted, or -1 when the line emitted nothing.
int ConvertFunctionText(const char *text, int undoDataPos, int undoJumpPos, int undoStackPos)
{
    char funcName[WORK_SIZE];
    int nameLen = 0;
    while (text[nameLen] && text[nameLen] != '(') {
        funcName[nameLen] = text[nameLen];
        ++nameLen;
    }
    funcName[nameLen] = 0;

    int opcode = FindName(functionTable, funcName);
    if (opcode <= 0) {
        if (IsSubHeader(funcName))
            Diag(SCRIPTDIAG_ERROR, "sub header inside the subroutine opened at line %d (missing endsub?); dropped",
                 subStartLine);
        else if (lineConditionWithoutCompare)
            Diag(SCRIPTDIAG_ERROR, "condition without a comparison operator; line dropped");
        else if (BeginsWith(funcName, "#alias"))
            Diag(SCRIPTDIAG_ERROR, "#alias inside a subroutine is ignored");
        else
            DiagName(SCRIPTDIAG_ERROR, SCRIPTNAME_FUNCTION, funcName, "unknown function '%s'; line dropped", funcName);
        return -1;
    }

    const int opcodeSize = functions[opcode].opcodeSize;
    if (ScriptIsBlockOpener(opcode) && !lineOpenedBlock && !OpenPlainCallBlock(opcode, text + nameLen, undoDataPos,
                                                                                 undoJumpPos, undoStackPos)) {
        printLog("Script: '%s' written as a call, dropped", functions[opcode].name);
        Diag(SCRIPTDIAG_ERROR,
             "'%s' written as a call needs the block index %d that its statement would get here; dropped",
             functions[opcode].name, jumpTableDataPos - jumpTableDataOffset);
        return -1;
    }

    // Block closers must match the innermost open block.
    int needKind = 0;
    switch (opcode) {
        case FUNC_ELSE:
        case FUNC_ENDIF: needKind = BLOCK_IF; break;
        case FUNC_LOOP: needKind = BLOCK_WHILE; break;
        case FUNC_BREAK:
        case FUNC_ENDSWITCH: needKind = BLOCK_SWITCH; break;
        default: break;
    }
    if (needKind && InnermostKind() != needKind) {
        printLog("Script: '%s' without an open %s, dropped", functions[opcode].name, KindName(needKind));
        Diag(SCRIPTDIAG_ERROR, "'%s' does not close an open %s (innermost block: %s); dropped",
             functions[opcode].name, KindName(needKind), KindName(InnermostKind()));
        return -1;
    }

    int instr[INSTR_MAX_WORDS];
    int len = 0;
    instr[len++] = opcode;

    int pos = nameLen; // at '(' or the end of the line
    bool ended = text[pos] == 0;
    int missing = 0;
    for (int o = 0; o < opcodeSize; ++o) {
        char operand[WORK_SIZE];
        int opLen = 0;
        if (!ended) {
            ++pos; // past the delimiter
            while (text[pos] && text[pos] != ',' && text[pos] != ')') operand[opLen++] = text[pos++];
            if (text[pos] != ',')
                ended = true;
        }
        operand[opLen] = 0;
        if (!opLen)
            ++missing;
        int words = EncodeOperand(operand, instr + len);
        if (instr[len] == SCRIPTVAR_STRCONST && !ScriptOperandIsString(opcode, o)) {
            scriptStringAsNumber = true;
            Diag(SCRIPTDIAG_ERROR, "string where '%s' reads a number: the value is left over from the instruction "
                                   "before",
                 functions[opcode].name);
        }
        len += words;
    }
    if (missing)
        Diag(SCRIPTDIAG_ERROR, "'%s' needs %d operands, %d missing (read as Object.Type)", functions[opcode].name,
             opcodeSize, missing);
    if (!ended && text[pos] == ',')
        Diag(SCRIPTDIAG_ERROR, "'%s' takes %d operands; the rest are ignored", functions[opcode].name, opcodeSize);

    // The jump-table index must be the constant the block conversion wrote;
    // an alias named like a number could have replaced it.
    if (ScriptIsBlockOpener(opcode) && !(instr[1] == SCRIPTVAR_INTCONST && instr[2] == jumpTableStack[jumpTableStackPos] -
                                                                                    jumpTableDataOffset)) {
        printLog("Script: block index replaced by an alias, line dropped");
        Diag(SCRIPTDIAG_ERROR, "block index replaced through an alias; line dropped");
        UndoLine(undoDataPos, undoJumpPos, undoStackPos);
        return -1;
    }

    // One word stays free for the subroutine's End, and the last word of
    // the store stays 0 for empty entries.
    if (scriptDataPos + len > SCRIPTDATA_COUNT - 2) {
        printLog("Script: script data full, line dropped");
        Diag(SCRIPTDIAG_ERROR, "script data store full (%d words); line dropped", SCRIPTDATA_COUNT);
        UndoLine(undoDataPos, undoJumpPos, undoStackPos);
        return -1;
    }

    memcpy(&scriptData[scriptDataPos], instr, len * sizeof(int));
    int afterOpcode = scriptDataPos + 1 - scriptDataOffset;
    scriptDataPos += len;

    int J = jumpTableStack[jumpTableStackPos];
    switch (opcode) {
        case FUNC_ELSE: jumpTableData[J] = afterOpcode; break;
        case FUNC_ENDIF:
            jumpTableData[J + 1] = afterOpcode;
            if (jumpTableData[J] == -1)
                jumpTableData[J] = afterOpcode - 1;
            --jumpTableStackPos;
            break;
        case FUNC_LOOP:
            jumpTableData[J + 1] = afterOpcode;
            --jumpTableStackPos;
            break;
        case FUNC_ENDSWITCH: {
            jumpTableData[J + 3] = afterOpcode;
            if (jumpTableData[J + 2] == -1) {
                jumpTableData[J + 2] = afterOpcode - 1;
                int count = SwitchCaseCount(J);
                for (int k = 0; k < count; ++k) {
                    if (jumpTableData[J + 4 + k] < 0)
                        jumpTableData[J + 4 + k] = afterOpcode - 1;
                }
            }
            --jumpTableStackPos;
            break;
        }
        default: break;
    }
    return opcode;
}

// Points every slot of the blocks still open at the subroutine's End, so
// that no jump leaves the subroutine.
void CloseOpenBlocks(int endPos)
{
    while (jumpTableStackPos > 0) {
        int J = jumpTableStack[jumpTableStackPos];
        switch (blockKind[jumpTableStackPos]) {
            case BLOCK_IF:
                if (jumpTableData[J] == -1)
                    jumpTableData[J] = endPos;
                jumpTableData[J + 1] = endPos;
                break;
            case BLOCK_WHILE: jumpTableData[J + 1] = endPos; break;
            case BLOCK_SWITCH: {
                if (jumpTableData[J + 2] == -1)
                    jumpTableData[J + 2] = endPos;
                jumpTableData[J + 3] = endPos;
                int count = SwitchCaseCount(J);
                for (int k = 0; k < count; ++k) {
                    if (jumpTableData[J + 4 + k] < 0)
                        jumpTableData[J + 4 + k] = endPos;
                }
                break;
            }
            default: break;
        }
        --jumpTableStackPos;
    }
}

void WriteEnd(bool reportOpenBlocks)
{
    if (jumpTableStackPos > 0 && reportOpenBlocks) {
        printLog("Script: blocks left open at endsub");
        Diag(SCRIPTDIAG_ERROR, "%d block(s) still open at the end of the subroutine (innermost: %s)",
             jumpTableStackPos, KindName(InnermostKind()));
    }
    CloseOpenBlocks(scriptDataPos - scriptDataOffset);
    // The last word of the store is always 0, so a full store still ends.
    if (scriptDataPos < SCRIPTDATA_COUNT - 1)
        scriptData[scriptDataPos++] = FUNC_END;
}

// "sub" and a name, in any letter case: a sub header, known or not.
bool LooksLikeSubHeader(const char *text)
{
    if (!((text[0] | 32) == 's' && (text[1] | 32) == 'u' && (text[2] | 32) == 'b') || !text[3])
        return false;
    for (const char *c = text + 3; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
            return false;
    return true;
}

void EnterSub(int *codePtr, int *jumpPtr, int jumpBase)
{
    inUnknownSub = false;
    *codePtr = scriptDataPos;
    *jumpPtr = jumpBase;
    scriptDataOffset = scriptDataPos;
    jumpTableDataOffset = jumpBase;
    parseMode = PARSEMODE_FUNCTION;
    subStartLine = lineNo;
}

void ParseScopelessLine(char *text)
{
    if (CheckAliasText(text))
        return;

    const char *const *objectSubs = scriptSubHeaders;
    for (int s = 0; s < SCRIPT_OBJECT_SUB_COUNT; ++s) {
        if (!StrComp(text, objectSubs[s]))
            continue;
        if (currentScriptID < 0 || currentScriptID >= OBJECTSCRIPT_COUNT) {
            printLog("Script: object type %d out of range, sub ignored", currentScriptID);
            Diag(SCRIPTDIAG_ERROR, "object type %d out of range; sub ignored", currentScriptID);
            return;
        }
        if (seenObjectSub[s])
            Diag(SCRIPTDIAG_ERROR, "duplicate sub header '%s' replaces the earlier one", objectSubs[s]);
        seenObjectSub[s] = true;
        ObjectScript &script = objectScriptList[currentScriptID];
        ScriptPtr *sub = s == 0 ? &script.subMain
                         : s == 1 ? &script.subPlayerInteraction
                         : s == 2 ? &script.subDraw
                                  : &script.subStartup;
        EnterSub(&sub->scriptCodePtr, &sub->jumpTablePtr, jumpTableDataPos);
        return;
    }

    const char *const stateHeader = scriptSubHeaders[SUB_PLAYERSTATE];
    const int stateHeaderLength = StrLength(stateHeader);
    bool playerMain = StrComp(text, scriptSubHeaders[SUB_PLAYERMAIN]);
    bool playerState = !playerMain && BeginsWith(text, stateHeader);
    if (playerMain || playerState) {
        if (currentScriptID < 0 || currentScriptID >= PLAYER_COUNT) {
            printLog("Script: player slot %d out of range, sub ignored", currentScriptID);
            Diag(SCRIPTDIAG_ERROR, "player sub in a script compiled for slot %d (only 0 and 1 exist); ignored",
                 currentScriptID);
            return;
        }
        PlayerScript &player = playerScriptList[currentScriptID];
        if (playerMain) {
            if (seenPlayerMain)
                Diag(SCRIPTDIAG_ERROR, "duplicate sub header '%s' replaces the earlier one",
                     scriptSubHeaders[SUB_PLAYERMAIN]);
            seenPlayerMain = true;
            EnterSub(&player.scriptCodePtr_PlayerMain, &player.jumpTablePtr_PlayerMain, jumpTableDataPos);
            return;
        }
        char stateText[WORK_SIZE];
        StrCopyCut(stateText, text + stateHeaderLength, WORK_SIZE);
        ReplaceWithAliases(stateText, WORK_SIZE);
        int state = 0;
        if (!ConvertStringToInteger(stateText, &state)) {
            Diag(SCRIPTDIAG_ERROR, "player state '%s' is not a number; sub ignored", text + stateHeaderLength);
            return;
        }
        if (state < 0 || state > 255) {
            printLog("Script: player state %d out of range, sub ignored", state);
            Diag(SCRIPTDIAG_ERROR, "player state %d outside 0-255; sub ignored", state);
            return;
        }
        if (seenPlayerState[state])
            Diag(SCRIPTDIAG_ERROR, "duplicate sub header '%s%d' replaces the earlier one", stateHeader, state);
        seenPlayerState[state] = true;
        EnterSub(&player.scriptCodePtr_PlayerState[state], &player.jumpTablePtr_PlayerState[state], jumpTablePos);
        return;
    }

    if (text[0]) {
        char prefix[sizeof("sub" "PlayerState")];
        StrCopyCut(prefix, text, (int)sizeof(prefix));
        if (inUnknownSub) {
            if (StrComp(text, "endsub"))
                inUnknownSub = false;
        }
        else if (StrComp(text, "endsub"))
            Diag(SCRIPTDIAG_WARNING, "endsub outside a subroutine is ignored");
        else if (StrComp(prefix, scriptSubHeaders[SUB_PLAYERSTATE]))
            Diag(SCRIPTDIAG_ERROR, "'%s' opens nothing: the %s prefix is case-sensitive", text,
                 scriptSubHeaders[SUB_PLAYERSTATE]);
        else if (LooksLikeSubHeader(text)) {
            inUnknownSub = true;
            DiagName(SCRIPTDIAG_ERROR, SCRIPTNAME_SUB, text + 3,
                     "unknown sub header '%s': its lines up to endsub are ignored", text + 3);
        }
        else
            Diag(SCRIPTDIAG_WARNING, "statement outside a subroutine is ignored");
    }
}

// Refuses the switch whose read-ahead just ended: the stores go back to
// what they were before its line, and its body compiles as plain code.
void RefuseSwitch(const char *why)
{
    printLog("Script: switch dropped (%s)", why);
    UndoLine(switchUndoDataPos, switchUndoJumpPos, switchUndoStackPos);
}

// The end of a switch's read-ahead (or of the range taken from an earlier
// one): back to the line after the switch, and its case slots allocated.
void FinishSwitchRead()
{
    int J = jumpTableStack[jumpTableStackPos];
    SetFilePosition(switchReturnPos);
    lineNo = switchReturnLine;
    parseMode = PARSEMODE_FUNCTION;
    if (jumpTableData[J + 1] < jumpTableData[J]) {
        Diag(SCRIPTDIAG_ERROR, "switch without case labels; dropped with its labels");
        RefuseSwitch("no case labels");
        return;
    }
    long long count = (long long)jumpTableData[J + 1] - jumpTableData[J] + 1;
    if (jumpTableDataPos + count > JUMPTABLE_COUNT - 1) {
        Diag(SCRIPTDIAG_ERROR, "switch case range %d..%d does not fit the jump table; dropped", jumpTableData[J],
             jumpTableData[J + 1]);
        RefuseSwitch("jump table full");
        return;
    }
    for (long long k = 0; k < count; ++k) jumpTableData[jumpTableDataPos++] = -1;
}

// The noted range of the switch whose line ends at filePos, if a
// read-ahead passed it with the aliases as they are now.
const SwitchRange *NotedSwitchRange(int filePos)
{
    while (switchRangeNext < switchRangeCount && switchRanges[switchRangeNext].filePos < filePos)
        ++switchRangeNext;
    if (switchRangeNext >= switchRangeCount)
        return nullptr;
    const SwitchRange &range = switchRanges[switchRangeNext];
    if (range.filePos != filePos || !range.closed || range.aliasSet != aliasSet)
        return nullptr;
    ++switchRangeNext;
    return &range;
}

// Called once the switch line has been emitted.
void StartSwitchRead()
{
    if (const SwitchRange *range = NotedSwitchRange(switchReturnPos)) {
        int J = jumpTableStack[jumpTableStackPos];
        jumpTableData[J] = range->lo;
        jumpTableData[J + 1] = range->hi;
        FinishSwitchRead();
        return;
    }
    switchRangeCount = switchRangeNext = 0;
    switchScanStart = switchReturnPos;
}

void NoteNestedCase(const char *text)
{
    if (switchDepth >= JUMPSTACK_COUNT || switchScanRange[switchDepth] < 0 || !BeginsWith(text, "case"))
        return;
    int value = 0;
    if (!CaseValue(text, &value))
        return;
    SwitchRange &range = switchRanges[switchScanRange[switchDepth]];
    if (value < range.lo)
        range.lo = value;
    if (value > range.hi)
        range.hi = value;
}

void ParseSwitchReadLine(const char *text)
{
    if ((long long)GetFilePosition() - switchScanStart > switchScanBytesLeft) {
        printLog("Script: switch read ahead too often, dropped");
        lineNo = switchReturnLine;
        Diag(SCRIPTDIAG_ERROR, "switch bodies read ahead more than %d times the file's length; switch dropped",
             SWITCH_SCAN_FACTOR);
        switchScanBytesLeft = 0;
        switchRangeCount = switchRangeNext = 0;
        SetFilePosition(switchReturnPos);
        parseMode = PARSEMODE_FUNCTION;
        RefuseSwitch("read-ahead limit");
        return;
    }
    if (OpensSwitch(text)) {
        ++switchDepth;
        if (switchDepth < JUMPSTACK_COUNT) {
            int slot = -1;
            if (switchRangeCount < SWITCH_RANGE_COUNT) {
                slot = switchRangeCount++;
                SwitchRange &range = switchRanges[slot];
                // The same start as the switch statement's own slots.
                range.filePos = (int)GetFilePosition();
                range.lo = 0x10000;
                range.hi = -0x10000;
                range.aliasSet = aliasSet;
                range.closed = false;
            }
            switchScanRange[switchDepth] = slot;
        }
        return;
    }
    if (BeginsWith(text, "endswitch")) {
        if (switchDepth > 0) {
            if (switchDepth < JUMPSTACK_COUNT && switchScanRange[switchDepth] >= 0)
                switchRanges[switchScanRange[switchDepth]].closed = true;
            --switchDepth;
            return;
        }
        switchScanBytesLeft -= (long long)GetFilePosition() - switchScanStart;
        FinishSwitchRead();
        return;
    }
    if (switchDepth == 0)
        CheckCaseNumber(text);
    else
        NoteNestedCase(text);
}

void ParseFunctionLine(char *text)
{
    if (!text[0])
        return;
    if (StrComp(text, "endsub")) {
        WriteEnd(true);
        parseMode = PARSEMODE_SCOPELESS;
        return;
    }

    const int undoDataPos = scriptDataPos;
    const int undoJumpPos = jumpTableDataPos;
    const int undoStackPos = jumpTableStackPos;
    lineOpenedBlock = false;
    lineConditionWithoutCompare = false;

    ConvertIfWhileStatement(text);
    if (BeginsWith(text, "switch")) {
        if (!ConvertSwitchStatement(text))
            return;
        BeginSwitchReadAhead(undoDataPos, undoJumpPos, undoStackPos);
    }
    ConvertArithmaticSyntax(text);
    int opcode = -1;
    if (!ReadSwitchCase(text))
        opcode = ConvertFunctionText(text, undoDataPos, undoJumpPos, undoStackPos);

    // (A block opener spelt "ifequal(...)" is a call taken as its statement.)
    if (lineConditionWithoutCompare && opcode >= 0 && !ScriptIsBlockOpener(opcode))
        Diag(SCRIPTDIAG_ERROR, "condition without a comparison operator compiled as a call to '%s'",
             functions[opcode].name);

    // A block statement that an operator turned into another call (say
    // "if(a==b)c++") would leave its block open with nothing pushed at run
    // time, so the whole line is refused.
    if (lineOpenedBlock && !(opcode >= 0 && ScriptIsBlockOpener(opcode))) {
        if (opcode >= 0) {
            printLog("Script: block statement mixed with '%s', line dropped", functions[opcode].name);
            Diag(SCRIPTDIAG_ERROR, "if/while/switch statement turned into '%s' by an operator; line dropped",
                 functions[opcode].name);
        }
        UndoLine(undoDataPos, undoJumpPos, undoStackPos);
        if (parseMode == PARSEMODE_SWITCHREAD)
            parseMode = PARSEMODE_FUNCTION;
    }
    if (scriptLineCompiled)
        scriptLineCompiled(lineNo, undoDataPos, scriptDataPos);
    if (parseMode == PARSEMODE_SWITCHREAD)
        StartSwitchRead();
}

void ParseLine(char *text)
{
    switch (parseMode) {
        case PARSEMODE_SCOPELESS: ParseScopelessLine(text); break;
        case PARSEMODE_FUNCTION: ParseFunctionLine(text); break;
        case PARSEMODE_SWITCHREAD: ParseSwitchReadLine(text); break;
        default: break;
    }
}

} // namespace

bool ConvertStringToInteger(const char *text, int *value)
{
    int pos = 0;
    bool negative = false;
    uint32_t result = 0;
    char c = text[0];
    if (c != '+' && c != '-' && !(c >= '0' && c <= '9'))
        return false;
    if (c == '-') {
        negative = true;
        ++pos;
    }
    else if (c == '+') {
        ++pos;
    }
    uint32_t base = 10;
    if (text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    for (; text[pos]; ++pos) {
        char d = text[pos];
        uint32_t digit;
        if (d >= '0' && d <= '9')
            digit = (uint32_t)(d - '0');
        else if (base == 16 && d >= 'A' && d <= 'F')
            digit = (uint32_t)(d - 'A' + 10);
        else
            return false;
        result = result * base + digit;
    }
    *value = (int)(negative ? 0u - result : result);
    return true;
}

void AppendIntegerToString(char *text, int value)
{
    char digits[16];
    int n = 0;
    uint32_t v = value < 0 ? 0 : (uint32_t)value;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    int len = StrLength(text);
    while (n) text[len++] = digits[--n];
    text[len] = 0;
}

bool scriptStringAsNumber = false;
long long scriptLinesRead = 0;

void ClearScriptData()
{
    InvalidateScriptTranslations();
    ClearScriptBudgetLog();
    scriptStringAsNumber = false;
    memset(scriptData, 0, sizeof(scriptData));
    memset(jumpTableData, 0, sizeof(jumpTableData));
    scriptFrameCount = 0;
    aliasCount = ALIAS_BUILTIN_COUNT;
    scriptDataPos = 0;
    scriptDataOffset = 0;
    jumpTableDataPos = 0;
    jumpTableDataOffset = 0;
    jumpTableStackPos = 0;
    jumpTablePos = 0;

    for (int p = 0; p < PLAYER_COUNT; ++p) {
        PlayerScript &player = playerScriptList[p];
        player.scriptCodePtr_PlayerMain = SCRIPTCODE_EMPTY;
        player.jumpTablePtr_PlayerMain = JUMPTABLE_EMPTY;
        for (int s = 0; s < 256; ++s) {
            player.scriptCodePtr_PlayerState[s] = SCRIPTCODE_EMPTY;
            player.jumpTablePtr_PlayerState[s] = JUMPTABLE_EMPTY;
        }
    }
    for (int o = 0; o < OBJECTSCRIPT_COUNT; ++o) {
        ObjectScript &script = objectScriptList[o];
        ScriptPtr *subs[4] = { &script.subMain, &script.subPlayerInteraction, &script.subDraw, &script.subStartup };
        for (int s = 0; s < 4; ++s) {
            subs[s]->scriptCodePtr = SCRIPTCODE_EMPTY;
            subs[s]->jumpTablePtr = JUMPTABLE_EMPTY;
        }
        script.frameStartPtr = scriptFrames;
        script.spriteSheetID = 0;
    }
    memset(objectTypeLabels, 0, sizeof(objectTypeLabels));
}

void ParseScriptFile(const char *scriptName, int scriptID)
{
    char path[0x100];
    StrCopy(path, kDataScripts);
    int len = StrLength(path);
    StrCopyCut(path + len, scriptName, (int)sizeof(path) - len);
    ParseScriptFilePath(path, scriptID);
}

void ParseScriptFilePath(const char *filePath, int scriptID)
{
    InvalidateScriptTranslations();
    aliasCount = ALIAS_BUILTIN_COUNT;
    for (int a = ALIAS_BUILTIN_COUNT; a < ALIAS_COUNT; ++a) {
        aliases[a].name[0] = 0;
        aliases[a].value[0] = 0;
    }
    jumpTableStackPos = 0;
    currentScriptID = scriptID;
    ++aliasSet;
    IndexNameTables();
    switchRangeCount = switchRangeNext = 0;
    memset(seenObjectSub, 0, sizeof(seenObjectSub));
    seenPlayerMain = false;
    inUnknownSub = false;
    memset(seenPlayerState, 0, sizeof(seenPlayerState));

    FileInfo info;
    if (!LoadFile(filePath, &info))
        return;
    if (info.fileSize > SCRIPT_FILE_MAX) {
        lineNo = 0;
        Diag(SCRIPTDIAG_ERROR, "the file has %d bytes, more than the %d a script may have; nothing of it is compiled",
             info.fileSize, SCRIPT_FILE_MAX);
        printLog("Script '%s' skipped: %d bytes, more than the %d a script may have", filePath, info.fileSize,
                 SCRIPT_FILE_MAX);
        CloseFile();
        return;
    }
    switchScanBytesLeft = (long long)SWITCH_SCAN_FACTOR * info.fileSize;

    parseMode = PARSEMODE_SCOPELESS;
    lineNo = 0;
    scriptLinesRead = 0;
    uint8_t curChar = 0;
    uint8_t prevChar = 0;

    while (!ReachedEndOfFile()) {
        int readMode = READMODE_NORMAL;
        int textPos = 0;
        bool tooLong = false;
        bool stringCut = false;
        ++lineNo;
        ++scriptLinesRead;
        while (readMode < READMODE_ENDLINE) {
            if (ReachedEndOfFile()) {
                readMode = READMODE_EOF;
                break;
            }
            prevChar = curChar;
            FileRead(&curChar, 1);
            bool store = false;
            if (readMode == READMODE_COMMENTLINE) {
                if (curChar == '\n')
                    readMode = READMODE_ENDLINE;
            }
            else if (curChar == '\n') {
                readMode = READMODE_ENDLINE;
            }
            else if (curChar == '\t' || curChar == '\r' || curChar == ';') {
            }
            else if (curChar == ' ') {
                store = readMode == READMODE_STRING;
            }
            else if (curChar == '/' && prevChar == '/') {
                if (textPos > 0 && !tooLong)
                    --textPos;
                if (readMode == READMODE_STRING)
                    stringCut = true;
                readMode = READMODE_COMMENTLINE;
            }
            else if (curChar == '"') {
                store = true;
                readMode = readMode == READMODE_STRING ? READMODE_NORMAL : READMODE_STRING;
            }
            else {
                store = true;
            }
            if (store) {
                if (textPos < LINE_MAX_CHARS)
                    lineText[textPos++] = (char)curChar;
                else
                    tooLong = true;
            }
        }
        lineText[textPos] = 0;

        // Function-mode diagnostics only: the switch read-ahead sees the
        // same lines again later.
        bool reporting = parseMode != PARSEMODE_SWITCHREAD;
        if (tooLong) {
            if (reporting) {
                printLog("Script: line %d over %d characters, dropped", lineNo, LINE_MAX_CHARS);
                Diag(SCRIPTDIAG_ERROR, "line over %d characters; dropped", LINE_MAX_CHARS);
            }
            lineText[0] = 0;
        }
        else if (stringCut && reporting) {
            Diag(SCRIPTDIAG_ERROR, "'//' inside a string starts a comment and cuts the string");
        }
        lineStringCut = stringCut;
        ParseLine(lineText);
    }

    bool reportOpenBlocks = true;
    if (parseMode == PARSEMODE_SWITCHREAD) {
        printLog("Script: switch without endswitch in '%s'", filePath);
        lineNo = switchReturnLine;
        Diag(SCRIPTDIAG_ERROR, "switch without endswitch; the rest of the file is not compiled");
        reportOpenBlocks = false;
        parseMode = PARSEMODE_FUNCTION;
        // No case slots were allocated: every value goes to the default,
        // which is the End written below.
        int J = jumpTableStack[jumpTableStackPos];
        jumpTableData[J] = 1;
        jumpTableData[J + 1] = 0;
    }
    if (parseMode == PARSEMODE_FUNCTION) {
        printLog("Script: missing endsub in '%s'", filePath);
        lineNo = subStartLine;
        Diag(SCRIPTDIAG_ERROR, "subroutine has no endsub before the end of the file");
        WriteEnd(reportOpenBlocks);
        parseMode = PARSEMODE_SCOPELESS;
    }
    CloseFile();
}
