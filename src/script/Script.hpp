// The script subsystem's interface: the compiled stores and how operands are
// laid out in their code, the interpreter's registers and the calls that
// compile and run scripts. The language itself is in ScriptLanguage.hpp.
#ifndef KESTAL_SCRIPT_HPP
#define KESTAL_SCRIPT_HPP

#include <stdint.h>

#include "script/ScriptLanguage.hpp"
#include "world/Entities.hpp"
#include "world/ScriptRegisters.hpp"

struct SpriteFrame;

#define SCRIPTDATA_COUNT   (0x40000)
#define JUMPTABLE_COUNT    (0x4000)
#define JUMPSTACK_COUNT    (0x400)
#define ALIAS_COUNT        (0x80)
// One entry per object type: an entity's type indexes the list.
#define OBJECTSCRIPT_COUNT OBJECT_COUNT
#define SCRIPT_LINE_SIZE   (0x100)
// The longest script file a stage load compiles: far past any script the
// stores could hold compiled, and small enough that no file is read for long.
#define SCRIPT_FILE_MAX    (4 << 20)
// Code words one call may jump back over before it is ended (see
// ScriptInternal.hpp). A loop over every entity slot with a 100-word body
// uses about 120000; no script that ends on its own comes near this.
#define SCRIPT_CALL_BUDGET (1 << 22)

// Entry of an empty subroutine: the last word of each store, which is always 0.
#define SCRIPTCODE_EMPTY (0x3FFFF)
#define JUMPTABLE_EMPTY  (0x3FFF)

struct ScriptPtr {
    int scriptCodePtr;
    int jumpTablePtr;
};

struct ObjectScript {
    uint8_t frameCount;
    uint8_t spriteSheetID;
    ScriptPtr subMain;
    ScriptPtr subPlayerInteraction;
    ScriptPtr subDraw;
    ScriptPtr subStartup;
    SpriteFrame *frameStartPtr;
};

struct AliasInfo {
    char name[0x20];
    char value[0x20];
};

struct FunctionInfo {
    char name[0x20];
    int opcodeSize;
};

enum ScriptReadModes {
    READMODE_NORMAL = 0,
    READMODE_STRING = 1,
    READMODE_COMMENTLINE = 2,
    READMODE_ENDLINE = 3,
    READMODE_EOF = 4,
};

enum ScriptParseModes {
    PARSEMODE_SCOPELESS = 0,
    PARSEMODE_FUNCTION = 2,
    PARSEMODE_SWITCHREAD = 3,
};

enum ScriptVarTypes {
    SCRIPTVAR_VAR = 1,
    SCRIPTVAR_INTCONST = 2,
    SCRIPTVAR_STRCONST = 3,
};

enum ScriptVarArrTypes {
    VARARR_NONE = 0,
    VARARR_ARRAY = 1,
    VARARR_ENTNOPLUS1 = 2,
    VARARR_ENTNOMINUS1 = 3,
};

// A string constant operand in the code: SCRIPTVAR_STRCONST, its length in
// bytes, then its bytes packed four to a word, the first in the word's top
// byte, with a '"' after the last: ScriptStringWords(length) words. The
// compiler, both interpreter paths and the tools go through these helpers.
constexpr int ScriptStringWords(int length) { return (length >> 2) + 1; }
// The type and length words before the packed bytes, and the whole
// operand's words.
const int SCRIPT_STRING_HEAD_WORDS = 2;
constexpr int ScriptStringOperandWords(int length) { return SCRIPT_STRING_HEAD_WORDS + ScriptStringWords(length); }
// The packed word that holds byte c, and the byte's shift within it.
constexpr int ScriptStringWordOf(int c) { return c >> 2; }
constexpr int ScriptStringShift(int c) { return 24 - 8 * (c & 3); }
// Byte c of the packed bytes that start at packed.
inline char ScriptStringByte(const int *packed, int c)
{
    return (char)((unsigned)packed[ScriptStringWordOf(c)] >> ScriptStringShift(c));
}
// Writes the operand for text[0..length) at out; returns its words.
inline int EncodeScriptString(int *out, const char *text, int length)
{
    out[0] = SCRIPTVAR_STRCONST;
    out[1] = length;
    int *const packed = out + SCRIPT_STRING_HEAD_WORDS;
    const int words = ScriptStringWords(length);
    for (int w = 0; w < words; ++w) packed[w] = 0;
    for (int c = 0; c <= length; ++c) {
        const uint8_t ch = c < length ? (uint8_t)text[c] : (uint8_t)'"';
        packed[ScriptStringWordOf(c)] |= (int)((uint32_t)ch << ScriptStringShift(c));
    }
    return ScriptStringOperandWords(length);
}
// Unpacks the operand whose length word is at p into text (length + 1
// bytes, the last a 0); returns the position after the operand.
inline const int *DecodeScriptString(const int *p, char *text)
{
    const int length = *p++;
    for (int c = 0; c < length; ++c) text[c] = ScriptStringByte(p, c);
    text[length] = 0;
    return p + ScriptStringWords(length);
}

// Tables of the language.
extern const FunctionInfo functions[FUNC_MAX_CNT];
extern const char variableNames[VAR_MAX_CNT][0x20];
extern const char scriptEvaluationTokens[SCRIPT_ARITH_TOKEN_COUNT + SCRIPTCMP_COUNT][4];

// What the log calls an object type: the name the act file lists for it and
// the script the stage compiled for it (under Data/Scripts/), each cut to
// fit; empty where unknown. The stage load writes them, ClearScriptData
// empties them.
#define OBJECTTYPE_NAME_SIZE   (0x20)
#define OBJECTTYPE_SCRIPT_SIZE (0x40)
struct ObjectTypeLabel {
    char name[OBJECTTYPE_NAME_SIZE];
    char script[OBJECTTYPE_SCRIPT_SIZE];
};
extern ObjectTypeLabel objectTypeLabels[OBJECTSCRIPT_COUNT];

// Compiled stores.
extern ObjectScript objectScriptList[OBJECTSCRIPT_COUNT];
static_assert((1 << (8 * sizeof(Entity::type))) == OBJECTSCRIPT_COUNT,
              "an entity's type indexes objectScriptList: one entry for every type it can hold");
extern int scriptData[SCRIPTDATA_COUNT];
extern int jumpTableData[JUMPTABLE_COUNT];
extern int jumpTableStack[JUMPSTACK_COUNT];
extern int scriptDataPos;
extern int scriptDataOffset;
extern int jumpTableDataPos;
extern int jumpTableDataOffset;
extern int jumpTableStackPos;
extern int jumpTablePos;
extern char scriptText[SCRIPT_LINE_SIZE];
extern AliasInfo aliases[ALIAS_COUNT];
extern int aliasCount;

void ClearScriptData();
// Compiles "Data/Scripts/" + scriptName into the stores.
void ParseScriptFile(const char *scriptName, int scriptID);
// Same, with the path given whole (tools compile host files through this).
void ParseScriptFilePath(const char *filePath, int scriptID);
void ProcessScript(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub);

bool ConvertStringToInteger(const char *text, int *value);

// Compiler diagnostics, for tools that report what the compiler drops or
// misreads. Null in the engine; line is the 1-based line of the file. When a
// diagnostic is about a name the compiler does not know, nameKind says what
// it was read as and name is that name (otherwise SCRIPTNAME_NONE and ""),
// so a tool can name the one meant.
enum ScriptDiagnosticLevels { SCRIPTDIAG_WARNING = 0, SCRIPTDIAG_ERROR = 1 };
enum ScriptDiagnosticNames { SCRIPTNAME_NONE = 0, SCRIPTNAME_FUNCTION = 1, SCRIPTNAME_VARIABLE = 2, SCRIPTNAME_SUB = 3 };
typedef void (*ScriptDiagnosticFn)(int line, int level, const char *message, int nameKind, const char *name);
extern ScriptDiagnosticFn scriptDiagnostic;
// Called after each line of a subroutine is compiled, with the words of
// scriptData it left in place (from up to, not including, to). Null in the
// engine; tools map compiled code back to the lines it came from.
typedef void (*ScriptLineFn)(int line, int from, int to);
extern ScriptLineFn scriptLineCompiled;
void AppendIntegerToString(char *text, int value);

#endif
