// The script interpreter: ProcessScript, the entry of every subroutine call;
// the plain interpreter's fetch-decode-execute-write-back cycle; the
// variables' reads and writes, generated from the language table.
//
// The translated fast path is in ScriptFastPath.cpp, the library calls in
// ScriptBuiltins.cpp.
//
// The code comes only from the compiler, which guarantees that opcodes,
// operand kinds, variable numbers, index registers and jump-table slots are
// all in range. What the code cannot guarantee are the values it computes,
// so entity numbers and array indices taken from script values are checked
// where they are used.

#include <stdio.h>
#include <string.h>

#include <type_traits>
#include <utility>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "engine/GameConfig.hpp"
#include "input/Input.hpp"
#include "menu/Text.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "script/ScriptBuiltins.hpp"
#include "script/ScriptInternal.hpp"
#include "world/CameraState.hpp"
#include "world/StageState.hpp"

namespace {

// Stands in for an entity whose number is out of range: reads see zeros,
// writes land here and are wiped before the next use.
Entity scratchEntity;
bool errorLogged = false;

void ScriptError(const char *what, int value)
{
    if (errorLogged)
        return;
    errorLogged = true;
    printLog("Script error: %s %d out of range", what, value);
}

inline Entity *EntityAt(int index)
{
    if ((unsigned)index < (unsigned)ENTITY_COUNT)
        return &objectEntityList[index];
    ScriptError("entity", index);
    memset(&scratchEntity, 0, sizeof(scratchEntity));
    return &scratchEntity;
}

// Reads the index part of a variable operand at p and returns the entity
// index; p is left on the variable number.
inline int ResolveIndex(const int *&p)
{
    int kind = *p++;
    if (kind == VARARR_NONE)
        return objectLoop;
    int source = *p++;
    int value = *p++;
    int x = value;
    if (source) {
        if ((unsigned)value > 2u) {
            ScriptError("index register", value);
            return ENTITY_COUNT;
        }
        x = scriptEng.arrayPosition[value];
    }
    if (kind == VARARR_ARRAY)
        return x;
    if (kind == VARARR_ENTNOPLUS1)
        return (int)((unsigned)objectLoop + (unsigned)x);
    return (int)((unsigned)objectLoop - (unsigned)x);
}

// Hitbox side of the player's current frame, or 0 when the animation data
// does not reach that far.
int PlayerHitboxSide(int side)
{
    Player &P = playerList[activePlayer];
    const PlayerScript &ps = playerScriptList[activePlayer];
    if (P.animation >= PLAYER_ANIMATION_COUNT)
        return 0;
    const SpriteAnimation &anim = ps.animations[P.animation];
    if (!anim.frames || P.frame >= anim.frameCount)
        return 0;
    const SpriteFrame *frame = anim.frames + P.frame;
    if (frame < animFrames || frame >= animFrames + SPRITEFRAME_COUNT || frame->hitboxID >= HITBOX_COUNT)
        return 0;
    const Hitbox &hb = hitboxList[frame->hitboxID];
    switch (side) {
        case 0: return hb.left[0];
        case 1: return hb.top[0];
        case 2: return hb.right[0];
        default: return hb.bottom[0];
    }
}

// The variables whose reads or writes do more than load or store: the
// Read<field>/Write<field> pairs their rows name.
inline int ReadScrollX(int) { return xScrollOffset; }
inline void WriteScrollX(int, int value)
{
    xScrollOffset = value;
    xScrollA = value;
    xScrollB = (int)((unsigned)value + (unsigned)SCREEN_XSIZE);
}
inline int ReadScrollY(int) { return yScrollOffset; }
inline void WriteScrollY(int, int value)
{
    yScrollOffset = value;
    yScrollA = value;
    yScrollB = (int)((unsigned)value + (unsigned)SCREEN_YSIZE);
}
inline int ReadGlobal(int index)
{
    if ((unsigned)index < (unsigned)GLOBALVAR_COUNT)
        return globalVariables[index];
    ScriptError("Global index", index);
    return 0;
}
inline void WriteGlobal(int index, int value)
{
    if ((unsigned)index < (unsigned)GLOBALVAR_COUNT)
        globalVariables[index] = value;
    else
        ScriptError("Global index", index);
}
inline int ReadEntityNo(int index) { return index; }
inline int ReadHitboxLeft(int) { return PlayerHitboxSide(0); }
inline int ReadHitboxTop(int) { return PlayerHitboxSide(1); }
inline int ReadHitboxRight(int) { return PlayerHitboxSide(2); }
inline int ReadHitboxBottom(int) { return PlayerHitboxSide(3); }
inline int ReadFlailing(int index)
{
    if ((unsigned)index < 3u)
        return playerList[activePlayer].flailing[index];
    ScriptError("Player.Flailing index", index);
    return 0;
}
inline void WriteFlailing(int index, int value)
{
    if ((unsigned)index < 3u)
        playerList[activePlayer].flailing[index] = (uint8_t)value;
    else
        ScriptError("Player.Flailing index", index);
}
inline int ReadListSize(int)
{
    return (unsigned)activeStageList < (unsigned)STAGELIST_MAX ? stageListCount[activeStageList] : 0;
}
inline int ReadMusicVolume(int) { return masterVolume; }
inline void WriteMusicVolume(int, int value) { SetMusicVolume(value); }
// A camera limit written with a new value takes effect at once: its eased
// twin is set with it.
inline int ReadXBoundary1(int) { return xBoundary1; }
inline void WriteXBoundary1(int, int value)
{
    if (xBoundary1 != value)
        xBoundary1 = newXBoundary1 = value;
}
inline int ReadXBoundary2(int) { return xBoundary2; }
inline void WriteXBoundary2(int, int value)
{
    if (xBoundary2 != value)
        xBoundary2 = newXBoundary2 = value;
}
inline int ReadYBoundary1(int) { return yBoundary1; }
inline void WriteYBoundary1(int, int value)
{
    if (yBoundary1 != value)
        yBoundary1 = newYBoundary1 = value;
}
inline int ReadYBoundary2(int) { return yBoundary2; }
inline void WriteYBoundary2(int, int value)
{
    if (yBoundary2 != value)
        yBoundary2 = newYBoundary2 = value;
}
inline int ReadOutOfBounds(int index) { return !InActivityWindow(EntityAt(index)); }

// Where a variable row's field lives.
#define KV_LOC_OBJ(field) EntityAt(index)->field
#define KV_LOC_PLR(field) P.field
#define KV_LOC_ENG(field) field

#define KV_READ_INT(W, field) return KV_LOC_##W(field);
#define KV_READ_BYTE(W, field) return KV_LOC_##W(field);
#define KV_READ_SBYTE(W, field) return KV_LOC_##W(field);
#define KV_READ_FLAG(W, field) return KV_LOC_##W(field);
#define KV_READ_WHOLE(W, field) return KV_LOC_##W(field) >> 16;
#define KV_READ_READONLY(W, field) return KV_LOC_##W(field);
#define KV_READ_COMPUTED(W, field) return Read##field(index);
#define KV_READ_SPECIAL(W, field) return Read##field(index);
#define KV_READ_CASE(number, ID, name, W, KIND, field, ...)                                                         \
    case VAR_##ID: KV_READ_##KIND(W, field)

#define KV_WRITE_INT(W, field) KV_LOC_##W(field) = value;
#define KV_WRITE_BYTE(W, field) KV_LOC_##W(field) = (uint8_t)value;
#define KV_WRITE_SBYTE(W, field) KV_LOC_##W(field) = (int8_t)(uint8_t)value;
#define KV_WRITE_FLAG(W, field) KV_LOC_##W(field) = value != 0;
#define KV_WRITE_WHOLE(W, field) KV_LOC_##W(field) = (int)((unsigned)value << 16);
#define KV_WRITE_READONLY(W, field)
#define KV_WRITE_COMPUTED(W, field)
#define KV_WRITE_SPECIAL(W, field) Write##field(index, value);
#define KV_WRITE_CASE(number, ID, name, W, KIND, field, ...)                                                        \
    case VAR_##ID: KV_WRITE_##KIND(W, field) break;

// Each row's claimed width is the width of the field it names.
template <class T> constexpr bool KvWidthIs(int kind)
{
    // int32_t is long on some targets and int on others: any 32-bit signed type.
    return kind == SCRIPTVAR_KIND_INT || kind == SCRIPTVAR_KIND_WHOLE
               ? std::is_integral<T>::value && std::is_signed<T>::value && sizeof(T) == 4
           : kind == SCRIPTVAR_KIND_BYTE                               ? std::is_same<T, uint8_t>::value
           : kind == SCRIPTVAR_KIND_SBYTE                              ? std::is_same<T, int8_t>::value
           : kind == SCRIPTVAR_KIND_FLAG                               ? std::is_same<T, bool>::value
                                                                       : std::is_integral<T>::value;
}
#define KV_TYPE_OBJ(field) std::remove_reference<decltype(std::declval<Entity &>().field)>::type
#define KV_TYPE_PLR(field) std::remove_reference<decltype(std::declval<Player &>().field)>::type
#define KV_TYPE_ENG(field) std::remove_reference<decltype((field))>::type
#define KV_WIDTH_INT(W, field) static_assert(KvWidthIs<KV_TYPE_##W(field)>(SCRIPTVAR_KIND_INT), #field " is no int");
#define KV_WIDTH_BYTE(W, field) static_assert(KvWidthIs<KV_TYPE_##W(field)>(SCRIPTVAR_KIND_BYTE), #field " is no byte");
#define KV_WIDTH_SBYTE(W, field)                                                                                    \
    static_assert(KvWidthIs<KV_TYPE_##W(field)>(SCRIPTVAR_KIND_SBYTE), #field " is no signed byte");
#define KV_WIDTH_FLAG(W, field) static_assert(KvWidthIs<KV_TYPE_##W(field)>(SCRIPTVAR_KIND_FLAG), #field " is no bool");
#define KV_WIDTH_WHOLE(W, field) static_assert(KvWidthIs<KV_TYPE_##W(field)>(SCRIPTVAR_KIND_WHOLE), #field " is no int");
#define KV_WIDTH_READONLY(W, field)                                                                                 \
    static_assert(KvWidthIs<KV_TYPE_##W(field)>(SCRIPTVAR_KIND_READONLY), #field " is no integer");
#define KV_WIDTH_COMPUTED(W, field)
#define KV_WIDTH_SPECIAL(W, field)
#define KV_WIDTH(number, ID, name, W, KIND, field, ...) KV_WIDTH_##KIND(W, field)
KESTAL_SCRIPT_VARIABLES(KV_WIDTH)

int ReadVariable(int var, int index)
{
    Player &P = playerList[activePlayer];
    (void)P;
    switch (var) {
        KESTAL_SCRIPT_VARIABLES(KV_READ_CASE)
        default: return 0;
    }
}

void WriteVariable(int var, int index, int value)
{
    Player &P = playerList[activePlayer];
    (void)P;
    switch (var) {
        KESTAL_SCRIPT_VARIABLES(KV_WRITE_CASE)
        default: break;
    }
}

} // namespace

int ScriptDivide(int a, int b)
{
    if (b == 0)
        return a > 0 ? 0x7FFFFFFF : a < 0 ? (int)0x80000000 : 0;
    if (b == -1)
        return (int)(0u - (unsigned)a);
    return a / b;
}

// Decodes the operands of the instruction whose operands start at ip into
// scriptEng.operands; returns the position after them.
static const int *DecodeOperands(const int *ip, int operandCount)
{
    int *const operands = scriptEng.operands;
    for (int i = 0; i < operandCount; ++i) {
        switch (*ip++) {
            case SCRIPTVAR_VAR: {
                int index = ResolveIndex(ip);
                operands[i] = ReadVariable(*ip++, index);
                break;
            }
            case SCRIPTVAR_INTCONST: operands[i] = *ip++; break;
            case SCRIPTVAR_STRCONST: ip = DecodeScriptString(ip, scriptText); break;
            default: break;
        }
    }
    return ip;
}

static void WriteBack(const int *p, int operandCount)
{
    for (int i = 0; i < operandCount; ++i) {
        switch (*p++) {
            case SCRIPTVAR_VAR: {
                int index = ResolveIndex(p);
                WriteVariable(*p++, index, scriptEng.operands[i]);
                break;
            }
            case SCRIPTVAR_INTCONST: ++p; break;
            case SCRIPTVAR_STRCONST: p += 1 + ScriptStringWords(*p); break;
            default: break;
        }
    }
}

int ReadScriptOperand(const int *p)
{
    if (*p == SCRIPTVAR_INTCONST)
        return p[1];
    ++p;
    int index = ResolveIndex(p);
    return ReadVariable(*p, index);
}

void WriteScriptOperand(const int *p, int value)
{
    if (*p++ != SCRIPTVAR_VAR)
        return;
    int index = ResolveIndex(p);
    WriteVariable(*p, index, value);
}

int scriptCallBudget = SCRIPT_CALL_BUDGET;
int scriptBudgetLeft = SCRIPT_CALL_BUDGET;
bool scriptBudgetExhausted = false;

// Subroutine kinds already logged as over budget, one bit per kind, by
// object type.
static uint8_t budgetLogged[OBJECTSCRIPT_COUNT];

void ClearScriptBudgetLog() { memset(budgetLogged, 0, sizeof(budgetLogged)); }

void EndScriptOverBudget(uint8_t scriptSub)
{
    scriptBudgetExhausted = true;
    jumpTableStackPos = 0;
    const int type = (unsigned)objectLoop < (unsigned)ENTITY_COUNT ? objectEntityList[objectLoop].type : 0;
    const int kind = scriptSub < SCRIPT_SUB_COUNT ? (int)scriptSub : (int)SUB_MAIN;
    if (budgetLogged[type] & (1 << kind))
        return;
    budgetLogged[type] |= (uint8_t)(1 << kind);
    // The type by its name and script too, where the stage load knows them.
    const ObjectTypeLabel &l = objectTypeLabels[type];
    char label[sizeof(ObjectTypeLabel) + 8] = "";
    if (l.name[0] && l.script[0])
        snprintf(label, sizeof(label), " '%s' (%s)", l.name, l.script);
    else if (l.name[0])
        snprintf(label, sizeof(label), " '%s'", l.name);
    else if (l.script[0])
        snprintf(label, sizeof(label), " (%s)", l.script);
    printLog("Script: sub %s of object type %d%s ended, still looping after %d words", scriptSubNames[kind], type,
             label, scriptCallBudget);
}

void BeginScriptCall()
{
    scriptBudgetLeft = scriptCallBudget;
    scriptBudgetExhausted = false;
    jumpTableStackPos = 0;
    errorLogged = false;
}

const int *RunPlainInstruction(const int *ip, uint8_t scriptSub)
{
    const int opcode = *ip++;
    const int operandCount = functions[opcode].opcodeSize;
    const int *const operandStart = ip;
    ip = DecodeOperands(ip, operandCount);
    int *const operands = scriptEng.operands;
    const int a = operands[0];
    const int b = operands[1];
    switch (opcode) {
        KESTAL_SCRIPT_FUNCTIONS(KESTAL_SCRIPT_PLAIN_CASE)
        default: ExecuteBuiltin(opcode, scriptSub); break;
    }
    if (scriptWritesBack[opcode])
        WriteBack(operandStart, operandCount);
    return ip;
}

// The plain interpreter: it runs the bytecode itself, instruction by
// instruction. The fast path falls back to it for subroutines it does not
// translate, and the tests and fuzzers check the fast path against it.
void ProcessScriptPlain(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub)
{
    BeginScriptCall();
    const int *const code = &scriptData[scriptCodePtr];
    const int *const jumpTable = &jumpTableData[jumpTablePtr];
    const int *ip = code;

    for (;;) {
        const int opcode = *ip;
        if (opcode >= SCRIPT_BUILTIN_FIRST || (opcode >= SCRIPT_ARITH_FIRST && opcode <= SCRIPT_CHECK_LAST)) {
            ip = RunPlainInstruction(ip, scriptSub);
            continue;
        }
        const int *const here = ip++;
        ip = DecodeOperands(ip, functions[opcode].opcodeSize);
        const int a = scriptEng.operands[0];
        const int b = scriptEng.operands[1];
        const int c = scriptEng.operands[2];
        const int *target = nullptr;
        switch (opcode) {
            case FUNC_END: return;
#define KV_IF_CASE(token, ID, ifFunc, whileFunc, op)                                                              \
    case FUNC_##ifFunc:                                                                                              \
        if (!(b op c))                                                                                               \
            target = code + jumpTable[a];                                                                            \
        jumpTableStack[++jumpTableStackPos] = a;                                                                     \
        break;
            KESTAL_SCRIPT_COMPARISONS(KV_IF_CASE)
#undef KV_IF_CASE
            case FUNC_ELSE: target = code + jumpTable[jumpTableStack[jumpTableStackPos--] + 1]; break;
            case FUNC_ENDIF: --jumpTableStackPos; break;
#define KV_WHILE_CASE(token, ID, ifFunc, whileFunc, op)                                                           \
    case FUNC_##whileFunc:                                                                                           \
        if (b op c)                                                                                                  \
            jumpTableStack[++jumpTableStackPos] = a;                                                                 \
        else                                                                                                         \
            target = code + jumpTable[a + 1];                                                                        \
        break;
            KESTAL_SCRIPT_COMPARISONS(KV_WHILE_CASE)
#undef KV_WHILE_CASE
            case FUNC_LOOP: target = code + jumpTable[jumpTableStack[jumpTableStackPos--]]; break;
            case FUNC_SWITCH:
                jumpTableStack[++jumpTableStackPos] = a;
                if (b < jumpTable[a] || b > jumpTable[a + 1])
                    target = code + jumpTable[a + 2];
                else
                    target = code + jumpTable[a + 4 + (b - jumpTable[a])];
                break;
            case FUNC_BREAK: target = code + jumpTable[jumpTableStack[jumpTableStackPos--] + 3]; break;
            case FUNC_ENDSWITCH: --jumpTableStackPos; break;
            default: break;
        }
        if (target) {
            if (target <= here) {
                scriptBudgetLeft -= (int)(here - target) + 1;
                if (scriptBudgetLeft < 0) {
                    EndScriptOverBudget(scriptSub);
                    return;
                }
            }
            ip = target;
        }
    }
}

// Every call of a subroutine: on the fast path where it can run there, on
// the plain interpreter otherwise. Positions out of range (only a caller's
// fault) are folded into the stores; a string standing for a number needs
// the plain interpreter's leftover operands, so then everything runs there.
void ProcessScript(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub)
{
    if ((unsigned)scriptCodePtr >= (unsigned)SCRIPTDATA_COUNT || (unsigned)jumpTablePtr >= (unsigned)JUMPTABLE_COUNT ||
        (unsigned)objectLoop >= (unsigned)ENTITY_COUNT || scriptStringAsNumber) {
        ProcessScriptPlain(scriptCodePtr & (SCRIPTDATA_COUNT - 1), jumpTablePtr & (JUMPTABLE_COUNT - 1), scriptSub);
        return;
    }
    ProcessScriptTranslated(scriptCodePtr, jumpTablePtr, scriptSub);
}
