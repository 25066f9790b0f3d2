// The interpreter's fast path: translated execution of compiled
// subroutines. ProcessScript (ScriptInterpreter.cpp) hands it every call
// it may take; what it cannot vouch for stays on the plain interpreter.
//
// The first call of a subroutine translates its bytecode once into a
// sequence of pre-decoded operations: operands become direct addresses
// (a register, a stage counter, a field of the current entity) or
// constants, control flow becomes direct jumps to operations (the block
// structure is static, so no run-time block stack is needed), and the
// common assignment and comparison shapes get handlers specialised for
// their operand kinds. A built-in call keeps its operands decoded too: it
// loads them, runs the same library routine the plain interpreter runs, and
// stores every variable operand back in order, as the plain interpreter
// does; the pure trigonometric ones get handlers of their own. Operands
// with side effects beyond plain memory — indexed operands, variables with
// conversion or write rules — are read and written through the plain
// interpreter's operand routines, and instructions with string operands run
// through its instruction routine, so the two paths give the same results.
// A subroutine the translator cannot vouch for runs entirely on the plain
// interpreter.
//
// The translations live in fixed pools and are dropped whenever the stores
// change (ClearScriptData, ParseScriptFile).

#include <stddef.h>
#include <string.h>

#include "engine/GameConfig.hpp"
#include "objects/Object.hpp"
#include "script/Script.hpp"
#include "script/ScriptBuiltins.hpp"
#include "script/ScriptInternal.hpp"
#include "world/CameraState.hpp"
#include "world/StageState.hpp"

namespace {

enum OperandKinds { OPK_CONST = 0, OPK_MEM = 1, OPK_ENT32 = 2, OPK_ENT8 = 3, OPK_OTHER = 4, OPK_STRING = 5 };

enum CompareFlavours { FLAVOUR_IF = 0, FLAVOUR_WHILE = 1, FLAVOUR_LOOP = 2, FLAVOUR_CHECK = 3 };

struct FastOp;
typedef const FastOp *(*FastHandler)(const FastOp *op, char *ent);

// CONST: k is the value. MEM: p is the address. ENT32/ENT8: k is the byte
// offset of the field in Entity. OTHER: p points at the operand's bytecode.
struct FastOperand {
    int *p;
    int k;
};

// A built-in's operand: where it lives and how to reach it.
struct FastArg {
    FastOperand o;
    int kind;
};

// A plain instruction keeps its bytecode in code; a built-in call its
// opcode in lo and its operands in args[0..count).
struct FastOp {
    FastHandler run;
    const FastOp *jump;
    FastOperand x;
    FastOperand y;
    union {
        const int *code;
        const FastArg *args;
    };
    const FastOp *const *table;
    int lo;
    int count;
};

const int FASTOP_POOL = 0x10000;
const int FASTTABLE_POOL = JUMPTABLE_COUNT;
const int FASTARG_POOL = 0x8000;
const int TOUCHED_MAX = 0x1000;

FastOp ops[FASTOP_POOL];
int opCount = 0;
const FastOp *tables[FASTTABLE_POOL];
int tableCount = 0;
FastArg args[FASTARG_POOL];
int argCount = 0;

// Per code position: 0 not translated yet, -1 plain interpreter, n > 0 the
// translation starts at ops[n - 1]; with the jump-table base it was made for.
int subState[SCRIPTDATA_COUNT];
int subJumpBase[SCRIPTDATA_COUNT];
int touched[TOUCHED_MAX];
int touchedCount = 0;
bool touchedOverflow = false;

// Translation scratch: op index of each instruction start of the
// subroutine being translated, valid where posStamp matches.
int posMap[SCRIPTDATA_COUNT];
unsigned posStamp[SCRIPTDATA_COUNT];
unsigned walkStamp = 0;

uint8_t currentSub = 0;

// --- operand access --------------------------------------------------------

template <int K> inline int Rd(const FastOperand &o, char *ent)
{
    if (K == OPK_CONST)
        return o.k;
    if (K == OPK_MEM)
        return *o.p;
    if (K == OPK_ENT32) {
        int32_t v;
        memcpy(&v, ent + o.k, sizeof(v));
        return v;
    }
    if (K == OPK_ENT8)
        return (uint8_t)ent[o.k];
    return ReadScriptOperand(o.p);
}

template <int K> inline void Wr(const FastOperand &o, char *ent, int v)
{
    if (K == OPK_MEM)
        *o.p = v;
    else if (K == OPK_ENT32)
        memcpy(ent + o.k, &v, sizeof(v));
    else if (K == OPK_ENT8)
        ent[o.k] = (char)(uint8_t)v;
    else if (K == OPK_OTHER)
        WriteScriptOperand(o.p, v);
}

inline int ReadArg(const FastArg &a, char *ent)
{
    switch (a.kind) {
        case OPK_CONST: return Rd<OPK_CONST>(a.o, ent);
        case OPK_MEM: return Rd<OPK_MEM>(a.o, ent);
        case OPK_ENT32: return Rd<OPK_ENT32>(a.o, ent);
        case OPK_ENT8: return Rd<OPK_ENT8>(a.o, ent);
        default: return Rd<OPK_OTHER>(a.o, ent);
    }
}

inline void WriteArg(const FastArg &a, char *ent, int v)
{
    switch (a.kind) {
        case OPK_MEM: Wr<OPK_MEM>(a.o, ent, v); break;
        case OPK_ENT32: Wr<OPK_ENT32>(a.o, ent, v); break;
        case OPK_ENT8: Wr<OPK_ENT8>(a.o, ent, v); break;
        case OPK_OTHER: Wr<OPK_OTHER>(a.o, ent, v); break;
        default: break; // a constant is not stored
    }
}

// --- handlers ----------------------------------------------------------------

// A straight-line operation jumps straight into the next one (the call is a
// tail jump), which saves a return to the dispatch loop per operation. Clang
// guarantees the tail jump in every build, so sanitizer and fuzz builds run
// the same dispatch as the release build; elsewhere only an optimised build
// without sanitizers chains, so the stack never depends on the optimiser.
// WebAssembly has tail calls only as an extension browsers need not have,
// so the browser build chains as an optimised build does.
#if defined(__clang__) && defined(__has_cpp_attribute) && !defined(__wasm__)
#if __has_cpp_attribute(clang::musttail)
#define KESTAL_SCRIPT_MUSTTAIL [[clang::musttail]]
#endif
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define KESTAL_SCRIPT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTAL_SCRIPT_SANITIZED 1
#endif
#if defined(KESTAL_SCRIPT_MUSTTAIL)
#define KESTAL_SCRIPT_NEXT(op, ent) KESTAL_SCRIPT_MUSTTAIL return (op)[1].run((op) + 1, (ent))
#elif defined(__OPTIMIZE__) && !defined(KESTAL_SCRIPT_SANITIZED)
#define KESTAL_SCRIPT_NEXT(op, ent) return (op)[1].run((op) + 1, (ent))
#else
#define KESTAL_SCRIPT_NEXT(op, ent) return (op) + 1
#endif

// What a store of two operands leaves in its first: the arithmetic, or a
// trigonometric built-in of the second. Sin(a, angle) and its kin store the
// unchanged angle back too, which changes nothing when the two operands are
// in different places (the translation sees to that), so only the result
// is stored.
template <int OP> inline int StoreResult(int a, int b)
{
    if constexpr (ScriptIsTrig(OP))
        return ScriptTrig<OP>(b);
    else
        return ScriptArithmetic<OP>(a, b);
}

template <int OP, int DK, int SK> const FastOp *StoreOp(const FastOp *op, char *ent)
{
    Wr<DK>(op->x, ent, StoreResult<OP>(Rd<DK>(op->x, ent), Rd<SK>(op->y, ent)));
    KESTAL_SCRIPT_NEXT(op, ent);
}

template <int OP, int DK> const FastOp *UnaryOp(const FastOp *op, char *ent)
{
    Wr<DK>(op->x, ent, ScriptArithmetic<OP>(Rd<DK>(op->x, ent), 0));
    KESTAL_SCRIPT_NEXT(op, ent);
}

// A loop operation stands for the loop instruction and the test of its
// while; count holds the words the plain interpreter's jump from the one back
// to the other charges, taken before the test as there.
template <int F, int CMP, int BK, int CK> const FastOp *CompareOp(const FastOp *op, char *ent)
{
    if (F == FLAVOUR_LOOP) {
        scriptBudgetLeft -= op->count;
        if (scriptBudgetLeft < 0) {
            scriptBudgetExhausted = true;
            return nullptr;
        }
    }
    bool result = ScriptCompare<CMP>(Rd<BK>(op->x, ent), Rd<CK>(op->y, ent));
    if (F == FLAVOUR_CHECK) {
        scriptEng.checkResult = result;
        KESTAL_SCRIPT_NEXT(op, ent);
    }
    if (F == FLAVOUR_IF)
        return result ? op + 1 : op->jump;
    if (F == FLAVOUR_WHILE)
        return result ? op + 1 : op->jump;
    return result ? op->jump : op + 1;
}

template <int K> const FastOp *SwitchOp(const FastOp *op, char *ent)
{
    unsigned index = (unsigned)Rd<K>(op->x, ent) - (unsigned)op->lo;
    return index < (unsigned)op->count ? op->table[index] : op->jump;
}

const FastOp *JumpOp(const FastOp *op, char *ent) { return op->jump; }

const FastOp *EndOp(const FastOp *op, char *ent) { return nullptr; }

const FastOp *PlainOp(const FastOp *op, char *ent)
{
    RunPlainInstruction(op->code, currentSub);
    return op + 1;
}

// The plain interpreter's cycle for a built-in, minus the decoding: every
// operand is loaded in order, the library routine runs on them, and every
// variable operand is stored back in order (a routine may have changed the
// memory an operand names; storing it back is what the plain path does).
template <bool WRITE_BACK> const FastOp *BuiltinOp(const FastOp *op, char *ent)
{
    int *const operands = scriptEng.operands;
    const FastArg *const a = op->args;
    const int count = op->count;
    for (int i = 0; i < count; ++i) operands[i] = ReadArg(a[i], ent);
    ExecuteBuiltin(op->lo, currentSub);
    if (WRITE_BACK) {
        for (int i = 0; i < count; ++i) WriteArg(a[i], ent, operands[i]);
    }
    return op + 1;
}

// --- handler selection ---------------------------------------------------------

template <int OP, int DK> FastHandler PickStoreSource(int sk)
{
    switch (sk) {
        case OPK_CONST: return &StoreOp<OP, DK, OPK_CONST>;
        case OPK_MEM: return &StoreOp<OP, DK, OPK_MEM>;
        case OPK_ENT32: return &StoreOp<OP, DK, OPK_ENT32>;
        default: return &StoreOp<OP, DK, OPK_ENT8>;
    }
}

template <int OP> FastHandler PickStoreKinds(int dk, int sk)
{
    switch (dk) {
        case OPK_MEM: return PickStoreSource<OP, OPK_MEM>(sk);
        case OPK_ENT32: return PickStoreSource<OP, OPK_ENT32>(sk);
        default: return PickStoreSource<OP, OPK_ENT8>(sk);
    }
}

template <int OP> FastHandler PickUnaryKind(int dk)
{
    switch (dk) {
        case OPK_MEM: return &UnaryOp<OP, OPK_MEM>;
        case OPK_ENT32: return &UnaryOp<OP, OPK_ENT32>;
        default: return &UnaryOp<OP, OPK_ENT8>;
    }
}

FastHandler PickArith(int opcode, int dk, int sk)
{
    switch (opcode) {
        case FUNC_EQUAL: return PickStoreKinds<FUNC_EQUAL>(dk, sk);
        case FUNC_ADD: return PickStoreKinds<FUNC_ADD>(dk, sk);
        case FUNC_SUB: return PickStoreKinds<FUNC_SUB>(dk, sk);
        case FUNC_MUL: return PickStoreKinds<FUNC_MUL>(dk, sk);
        case FUNC_DIV: return PickStoreKinds<FUNC_DIV>(dk, sk);
        case FUNC_SHR: return PickStoreKinds<FUNC_SHR>(dk, sk);
        case FUNC_SHL: return PickStoreKinds<FUNC_SHL>(dk, sk);
        case FUNC_AND: return PickStoreKinds<FUNC_AND>(dk, sk);
        case FUNC_OR: return PickStoreKinds<FUNC_OR>(dk, sk);
        case FUNC_XOR: return PickStoreKinds<FUNC_XOR>(dk, sk);
        case FUNC_INC: return PickUnaryKind<FUNC_INC>(dk);
        case FUNC_DEC: return PickUnaryKind<FUNC_DEC>(dk);
        case FUNC_NOT: return PickUnaryKind<FUNC_NOT>(dk);
        default: return PickUnaryKind<FUNC_FLIPSIGN>(dk);
    }
}

template <int F, int CMP, int BK> FastHandler PickCompareSecond(int ck)
{
    switch (ck) {
        case OPK_CONST: return &CompareOp<F, CMP, BK, OPK_CONST>;
        case OPK_MEM: return &CompareOp<F, CMP, BK, OPK_MEM>;
        case OPK_ENT32: return &CompareOp<F, CMP, BK, OPK_ENT32>;
        case OPK_ENT8: return &CompareOp<F, CMP, BK, OPK_ENT8>;
        default: return &CompareOp<F, CMP, BK, OPK_OTHER>;
    }
}

template <int F, int CMP> FastHandler PickCompareKinds(int bk, int ck)
{
    switch (bk) {
        case OPK_CONST: return PickCompareSecond<F, CMP, OPK_CONST>(ck);
        case OPK_MEM: return PickCompareSecond<F, CMP, OPK_MEM>(ck);
        case OPK_ENT32: return PickCompareSecond<F, CMP, OPK_ENT32>(ck);
        case OPK_ENT8: return PickCompareSecond<F, CMP, OPK_ENT8>(ck);
        default: return PickCompareSecond<F, CMP, OPK_OTHER>(ck);
    }
}

template <int F> FastHandler PickCompareCmp(int cmp, int bk, int ck)
{
    switch (cmp) {
#define KESTAL_SCRIPT_PICK_CMP(token, ID, ifFunc, whileFunc, op)                                                     \
    case SCRIPTCMP_##ID: return PickCompareKinds<F, SCRIPTCMP_##ID>(bk, ck);
        KESTAL_SCRIPT_COMPARISONS(KESTAL_SCRIPT_PICK_CMP)
#undef KESTAL_SCRIPT_PICK_CMP
        default: return nullptr;
    }
}

FastHandler PickCompare(int flavour, int cmp, int bk, int ck)
{
    switch (flavour) {
        case FLAVOUR_IF: return PickCompareCmp<FLAVOUR_IF>(cmp, bk, ck);
        case FLAVOUR_WHILE: return PickCompareCmp<FLAVOUR_WHILE>(cmp, bk, ck);
        case FLAVOUR_CHECK: return PickCompareCmp<FLAVOUR_CHECK>(cmp, bk, ck);
        default: return PickCompareCmp<FLAVOUR_LOOP>(cmp, bk, ck);
    }
}

// The handler of its own for a trigonometric built-in, or null for the
// other built-ins.
FastHandler PickTrig(int opcode, int dk, int sk)
{
    switch (opcode) {
#define KESTAL_SCRIPT_PICK_TRIG(ID, table)                                                                            \
    case FUNC_##ID: return PickStoreKinds<FUNC_##ID>(dk, sk);
        KESTAL_SCRIPT_TRIG(KESTAL_SCRIPT_PICK_TRIG)
#undef KESTAL_SCRIPT_PICK_TRIG
        default: return nullptr;
    }
}

FastHandler PickSwitch(int k)
{
    switch (k) {
        case OPK_CONST: return &SwitchOp<OPK_CONST>;
        case OPK_MEM: return &SwitchOp<OPK_MEM>;
        case OPK_ENT32: return &SwitchOp<OPK_ENT32>;
        case OPK_ENT8: return &SwitchOp<OPK_ENT8>;
        default: return &SwitchOp<OPK_OTHER>;
    }
}

// --- translation -------------------------------------------------------------

// The variables an operation may load and store itself, generated from
// the variable rows: plain 32-bit engine state by address, and the
// running entity's plain fields by offset. Every other variable (conversions,
// write rules, the active player's fields) goes through the plain
// interpreter's instruction routine.
#define KV_DIRECT_NONE(ID, field)
#define KV_DIRECT_MEM(number, ID, name, W, KIND, field, ...) KV_DIRECT_MEM_##W(KIND, ID, field)
#define KV_DIRECT_MEM_OBJ(KIND, ID, field)
#define KV_DIRECT_MEM_PLR(KIND, ID, field)
#define KV_DIRECT_MEM_ENG(KIND, ID, field) KV_DIRECT_MEM_ENG_##KIND(ID, field)
#define KV_DIRECT_MEM_ENG_INT(ID, field)                                                                            \
    case VAR_##ID: return &(field);
#define KV_DIRECT_MEM_ENG_BYTE KV_DIRECT_NONE
#define KV_DIRECT_MEM_ENG_SBYTE KV_DIRECT_NONE
#define KV_DIRECT_MEM_ENG_FLAG KV_DIRECT_NONE
#define KV_DIRECT_MEM_ENG_WHOLE KV_DIRECT_NONE
#define KV_DIRECT_MEM_ENG_READONLY KV_DIRECT_NONE
#define KV_DIRECT_MEM_ENG_COMPUTED KV_DIRECT_NONE
#define KV_DIRECT_MEM_ENG_SPECIAL KV_DIRECT_NONE
#define KV_DIRECT_ENT(number, ID, name, W, KIND, field, ...) KV_DIRECT_ENT_##W(KIND, ID, field)
#define KV_DIRECT_ENT_ENG(KIND, ID, field)
#define KV_DIRECT_ENT_PLR(KIND, ID, field)
#define KV_DIRECT_ENT_OBJ(KIND, ID, field) KV_DIRECT_ENT_OBJ_##KIND(ID, field)
#define KV_DIRECT_ENT_OBJ_INT(ID, field)                                                                            \
    case VAR_##ID: *kind = OPK_ENT32; return (int)offsetof(Entity, field);
#define KV_DIRECT_ENT_OBJ_BYTE(ID, field)                                                                           \
    case VAR_##ID: *kind = OPK_ENT8; return (int)offsetof(Entity, field);
#define KV_DIRECT_ENT_OBJ_SBYTE KV_DIRECT_NONE
#define KV_DIRECT_ENT_OBJ_FLAG KV_DIRECT_NONE
#define KV_DIRECT_ENT_OBJ_WHOLE KV_DIRECT_NONE
#define KV_DIRECT_ENT_OBJ_READONLY KV_DIRECT_NONE
#define KV_DIRECT_ENT_OBJ_COMPUTED KV_DIRECT_NONE
#define KV_DIRECT_ENT_OBJ_SPECIAL KV_DIRECT_NONE

int *MemoryOf(int var)
{
    switch (var) {
        KESTAL_SCRIPT_VARIABLES(KV_DIRECT_MEM)
        default: return nullptr;
    }
}

int EntityOffset(int var, int *kind)
{
    switch (var) {
        KESTAL_SCRIPT_VARIABLES(KV_DIRECT_ENT)
        default: *kind = OPK_OTHER; return 0;
    }
}

// Classifies the operand at scriptData[pos]; returns its length in words,
// or 0 when the words are not an operand the compiler writes.
int ClassifyOperand(int pos, int end, FastOperand *out, int *kind)
{
    if (pos + 2 > end)
        return 0;
    const int *p = &scriptData[pos];
    out->p = nullptr;
    out->k = 0;
    switch (p[0]) {
        case SCRIPTVAR_INTCONST:
            *kind = OPK_CONST;
            out->k = p[1];
            return 2;
        case SCRIPTVAR_STRCONST: {
            int length = p[1];
            if (length < 0 || length >= SCRIPT_LINE_SIZE)
                return 0;
            int words = ScriptStringOperandWords(length);
            *kind = OPK_STRING;
            return pos + words <= end ? words : 0;
        }
        case SCRIPTVAR_VAR: break;
        default: return 0;
    }
    int arrKind = p[1];
    int words = arrKind == VARARR_NONE ? 3 : 5;
    if (arrKind < VARARR_NONE || arrKind > VARARR_ENTNOMINUS1 || pos + words > end)
        return 0;
    if (arrKind != VARARR_NONE && (p[2] < 0 || p[2] > 1 || (p[2] == 1 && (p[3] < 0 || p[3] > 2))))
        return 0;
    int var = p[words - 1];
    if (var < 0 || var >= VAR_MAX_CNT)
        return 0;
    *kind = OPK_OTHER;
    out->p = const_cast<int *>(p);
    if (arrKind == VARARR_NONE) {
        if (int *mem = MemoryOf(var)) {
            *kind = OPK_MEM;
            out->p = mem;
        }
        else {
            int entKind;
            int offset = EntityOffset(var, &entKind);
            if (entKind != OPK_OTHER) {
                *kind = entKind;
                out->p = nullptr;
                out->k = offset;
            }
        }
    }
    else if (var == VAR_GLOBAL && arrKind == VARARR_ARRAY && p[2] == 0 && p[3] >= 0 && p[3] < GLOBALVAR_COUNT) {
        *kind = OPK_MEM;
        out->p = &globalVariables[p[3]];
    }
    return words;
}

bool SameLocation(int kindA, const FastOperand &a, int kindB, const FastOperand &b)
{
    if (kindA != kindB)
        return false;
    if (kindA == OPK_MEM)
        return a.p == b.p;
    if (kindA == OPK_ENT32 || kindA == OPK_ENT8)
        return a.k == b.k;
    return false;
}

struct Fixup {
    int op;
    int target; // absolute code position
};

struct StaticBlock {
    int slot; // absolute jump-table index
    int kind; // the opening opcode's family: FUNC_IFEQUAL, FUNC_WEQUAL or FUNC_SWITCH
    int op;   // index of the opening operation
    int pos;  // code position of the opening instruction
    int cmp, bk, ck;
};

Fixup fixups[FASTOP_POOL];
StaticBlock blocks[JUMPSTACK_COUNT];

// Translates the subroutine at codePtr; returns the index of its first
// operation, or -1 when it must run on the plain interpreter.
int Translate(int codePtr, int jumpPtr)
{
    if (++walkStamp == 0) {
        memset(posStamp, 0, sizeof(posStamp));
        walkStamp = 1;
    }
    const int firstOp = opCount;
    const int firstTable = tableCount;
    const int firstArg = argCount;
    int fixupCount = 0;
    int depth = 0;
    int pos = codePtr;
    const int end = SCRIPTDATA_COUNT;

    auto fail = [&]() {
        opCount = firstOp;
        tableCount = firstTable;
        argCount = firstArg;
        return -1;
    };
    auto slot = [&](int index) { return jumpTableData[index]; };
    // A subroutine with any other jump back runs on the plain interpreter,
    // so here a loop's operation is the only one that counts the budget.
    bool backward = false;
    auto addFixup = [&](int op, int relative) {
        fixups[fixupCount].op = op;
        fixups[fixupCount].target = codePtr + relative;
        backward = backward || codePtr + relative <= pos;
        ++fixupCount;
    };

    for (;;) {
        if (pos >= end || opCount >= FASTOP_POOL)
            return fail();
        posMap[pos] = opCount;
        posStamp[pos] = walkStamp;
        const int opcode = scriptData[pos];
        if (opcode < 0 || opcode >= FUNC_MAX_CNT)
            return fail();
        const int operandCount = functions[opcode].opcodeSize;
        FastOperand operand[10];
        int kind[10];
        int length = 1;
        bool hasString = false;
        bool allPlain = true;
        for (int i = 0; i < operandCount; ++i) {
            int words = ClassifyOperand(pos + length, end, &operand[i], &kind[i]);
            if (!words)
                return fail();
            hasString = hasString || kind[i] == OPK_STRING;
            allPlain = allPlain && kind[i] <= OPK_ENT8;
            length += words;
        }

        FastOp &op = ops[opCount];
        memset(&op, 0, sizeof(op));
        bool emit = true;

        if (opcode == FUNC_END) {
            op.run = &EndOp;
            ++opCount;
            break;
        }
        else if (ScriptIsBlockOpener(opcode)) {
            if (kind[0] != OPK_CONST || hasString || depth + 1 >= JUMPSTACK_COUNT)
                return fail();
            int J = jumpPtr + operand[0].k;
            if (J < 0 || J > JUMPTABLE_COUNT - 4)
                return fail();
            StaticBlock &block = blocks[++depth];
            block.slot = J;
            block.op = opCount;
            block.pos = pos;
            if (opcode == FUNC_SWITCH) {
                block.kind = FUNC_SWITCH;
                int lo = slot(J), hi = slot(J + 1);
                int count = hi >= lo ? hi - lo + 1 : 0;
                if (count > JUMPTABLE_COUNT || J + 4 + count > JUMPTABLE_COUNT || tableCount + count > FASTTABLE_POOL)
                    return fail();
                op.run = PickSwitch(kind[1]);
                op.x = operand[1];
                op.lo = lo;
                op.count = count;
                op.table = &tables[tableCount];
                // Case targets are resolved with the fixups: stash the
                // absolute code positions in the table for now.
                for (int k = 0; k < count; ++k) {
                    tables[tableCount + k] = reinterpret_cast<const FastOp *>((intptr_t)(codePtr + slot(J + 4 + k)));
                    backward = backward || codePtr + slot(J + 4 + k) <= pos;
                }
                tableCount += count;
                addFixup(opCount, slot(J + 2));
            }
            else {
                bool isIf = scriptFunctionFacts[opcode].family == SCRIPTFUNC_IF;
                block.kind = isIf ? FUNC_IFEQUAL : FUNC_WEQUAL;
                block.cmp = scriptFunctionFacts[opcode].compare;
                block.bk = kind[1];
                block.ck = kind[2];
                op.run = PickCompare(isIf ? FLAVOUR_IF : FLAVOUR_WHILE, block.cmp, block.bk, block.ck);
                op.x = operand[1];
                op.y = operand[2];
                if (isIf) {
                    addFixup(opCount, slot(J));
                }
                else {
                    if (codePtr + slot(J) != pos)
                        return fail();
                    addFixup(opCount, slot(J + 1));
                }
            }
        }
        else if (opcode == FUNC_ELSE || opcode == FUNC_BREAK) {
            int want = opcode == FUNC_ELSE ? FUNC_IFEQUAL : FUNC_SWITCH;
            if (depth < 1 || blocks[depth].kind != want)
                return fail();
            op.run = &JumpOp;
            addFixup(opCount, slot(blocks[depth].slot + (opcode == FUNC_ELSE ? 1 : 3)));
        }
        else if (opcode == FUNC_ENDIF || opcode == FUNC_ENDSWITCH) {
            int want = opcode == FUNC_ENDIF ? FUNC_IFEQUAL : FUNC_SWITCH;
            if (depth < 1 || blocks[depth].kind != want)
                return fail();
            --depth;
            emit = false;
        }
        else if (opcode == FUNC_LOOP) {
            if (depth < 1 || blocks[depth].kind != FUNC_WEQUAL)
                return fail();
            const StaticBlock &block = blocks[depth--];
            const FastOp &test = ops[block.op];
            op.run = PickCompare(FLAVOUR_LOOP, block.cmp, block.bk, block.ck);
            op.x = test.x;
            op.y = test.y;
            op.jump = &ops[block.op + 1];
            op.count = pos - block.pos + 1;
        }
        else if (hasString && scriptFunctionFacts[opcode].family != SCRIPTFUNC_BUILTIN) {
            // A string operand of a non-built-in leaves a stale operand value
            // behind; only the plain interpreter reproduces that.
            return fail();
        }
        else if (scriptFunctionFacts[opcode].family == SCRIPTFUNC_CHECK) {
            op.run = PickCompare(FLAVOUR_CHECK, scriptFunctionFacts[opcode].compare, kind[0], kind[1]);
            op.x = operand[0];
            op.y = operand[1];
        }
        else if (scriptFunctionFacts[opcode].family == SCRIPTFUNC_BUILTIN && !hasString) {
            FastHandler trig = operandCount == 2 && allPlain && kind[0] != OPK_CONST
                                   ? PickTrig(opcode, kind[0], kind[1])
                                   : nullptr;
            if (trig && SameLocation(kind[0], operand[0], kind[1], operand[1])) {
                // The angle stored back over its own sine: nothing changes.
                emit = false;
            }
            else if (trig) {
                op.run = trig;
                op.x = operand[0];
                op.y = operand[1];
            }
            else if (argCount + operandCount <= FASTARG_POOL) {
                op.run = scriptWritesBack[opcode] ? &BuiltinOp<true> : &BuiltinOp<false>;
                op.lo = opcode;
                op.count = operandCount;
                op.args = &args[argCount];
                for (int i = 0; i < operandCount; ++i) {
                    args[argCount].o = operand[i];
                    args[argCount].kind = kind[i];
                    ++argCount;
                }
            }
            else {
                op.run = &PlainOp;
                op.code = &scriptData[pos];
            }
        }
        else if (scriptFunctionFacts[opcode].family == SCRIPTFUNC_ARITH && allPlain && kind[0] != OPK_CONST) {
            bool binary = operandCount == 2; // the unary ones take only a
            if (binary && SameLocation(kind[0], operand[0], kind[1], operand[1])) {
                // Writing the second operand back restores the first.
                emit = false;
            }
            else {
                op.run = PickArith(opcode, kind[0], binary ? kind[1] : OPK_CONST);
                op.x = operand[0];
                if (binary)
                    op.y = operand[1];
            }
        }
        else {
            op.run = &PlainOp;
            op.code = &scriptData[pos];
        }

        if (backward)
            return fail();
        if (emit)
            ++opCount;
        pos += length;
    }

    const int endPos = pos;
    auto resolve = [&](int target, const FastOp **out) {
        if (target < codePtr || target > endPos || posStamp[target] != walkStamp)
            return false;
        *out = &ops[posMap[target]];
        return true;
    };
    for (int f = 0; f < fixupCount; ++f) {
        if (!resolve(fixups[f].target, &ops[fixups[f].op].jump))
            return fail();
    }
    for (int t = firstTable; t < tableCount; ++t) {
        const FastOp *target = nullptr;
        if (!resolve((int)reinterpret_cast<intptr_t>(tables[t]), &target))
            return fail();
        tables[t] = target;
    }
    return firstOp;
}

} // namespace

void InvalidateScriptTranslations()
{
    if (touchedOverflow) {
        memset(subState, 0, sizeof(subState));
    }
    else {
        for (int i = 0; i < touchedCount; ++i) subState[touched[i]] = 0;
    }
    touchedCount = 0;
    touchedOverflow = false;
    opCount = 0;
    tableCount = 0;
    argCount = 0;
}

void ProcessScriptTranslated(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub)
{
    int state = subState[scriptCodePtr];
    if (state == 0) {
        int first = Translate(scriptCodePtr, jumpTablePtr);
        state = first < 0 ? -1 : first + 1;
        subState[scriptCodePtr] = state;
        subJumpBase[scriptCodePtr] = jumpTablePtr;
        if (touchedCount < TOUCHED_MAX)
            touched[touchedCount++] = scriptCodePtr;
        else
            touchedOverflow = true;
    }
    if (state < 0 || subJumpBase[scriptCodePtr] != jumpTablePtr) {
        ProcessScriptPlain(scriptCodePtr, jumpTablePtr, scriptSub);
        return;
    }

    BeginScriptCall();
    currentSub = scriptSub;
    char *ent = reinterpret_cast<char *>(&objectEntityList[objectLoop]);
    const FastOp *op = &ops[state - 1];
    while (op) op = op->run(op, ent);
    jumpTableStackPos = 0;
    if (scriptBudgetExhausted)
        EndScriptOverBudget(scriptSub);
}
