// What the interpreter's two paths (the plain interpreter and the
// translated fast path) and the compiler share: what an opcode computes,
// defined once for both paths, their entry points and the call budget.
#ifndef KESTAL_SCRIPT_INTERNAL_HPP
#define KESTAL_SCRIPT_INTERNAL_HPP

// Not for use outside src/script and its tests.

#include <stdint.h>

#include "script/ScriptLanguage.hpp"

int ScriptDivide(int a, int b);

// What arithmetic opcode OP leaves in its first operand. Every value wraps
// at 32 bits; shift counts are taken modulo 32, as the hardware does.
template <int OP> inline int ScriptArithmetic(int a, int b)
{
    static_assert(OP >= SCRIPT_ARITH_FIRST && OP <= SCRIPT_ARITH_LAST, "not an arithmetic opcode");
    switch (OP) {
        case FUNC_EQUAL: return b;
        case FUNC_ADD: return (int)((unsigned)a + (unsigned)b);
        case FUNC_SUB: return (int)((unsigned)a - (unsigned)b);
        case FUNC_INC: return (int)((unsigned)a + 1u);
        case FUNC_DEC: return (int)((unsigned)a - 1u);
        case FUNC_MUL: return (int)((unsigned)a * (unsigned)b);
        case FUNC_DIV: return ScriptDivide(a, b);
        case FUNC_SHR: return a >> (b & 31);
        case FUNC_SHL: return (int)((unsigned)a << (b & 31));
        case FUNC_AND: return a & b;
        case FUNC_OR: return a | b;
        case FUNC_XOR: return a ^ b;
        case FUNC_NOT: return ~a;
        default: return (int)(0u - (unsigned)a); // FUNC_FLIPSIGN
    }
}

// Comparison CMP (SCRIPTCMP_*) of b with c, signed.
template <int CMP> inline bool ScriptCompare(int b, int c)
{
#define KESTAL_SCRIPT_CMP_TEST(token, ID, ifFunc, whileFunc, op)                                                     \
    if (CMP == SCRIPTCMP_##ID)                                                                                       \
        return b op c;
    KESTAL_SCRIPT_COMPARISONS(KESTAL_SCRIPT_CMP_TEST)
#undef KESTAL_SCRIPT_CMP_TEST
    return false;
}

// The opcodes the plain instruction routine runs itself, generated from the
// function rows by family.
#define KESTAL_SCRIPT_PLAIN_CASE_ARITH(ID, compare)                                                                  \
    case FUNC_##ID: operands[0] = ScriptArithmetic<FUNC_##ID>(a, b); break;
#define KESTAL_SCRIPT_PLAIN_CASE_CHECK(ID, compare)                                                                  \
    case FUNC_##ID: scriptEng.checkResult = ScriptCompare<SCRIPTCMP_##compare>(a, b); break;
#define KESTAL_SCRIPT_PLAIN_CASE_END(ID, compare)
#define KESTAL_SCRIPT_PLAIN_CASE_IF(ID, compare)
#define KESTAL_SCRIPT_PLAIN_CASE_WHILE(ID, compare)
#define KESTAL_SCRIPT_PLAIN_CASE_SWITCH(ID, compare)
#define KESTAL_SCRIPT_PLAIN_CASE_CLOSE(ID, compare)
#define KESTAL_SCRIPT_PLAIN_CASE_BUILTIN(ID, compare)
#define KESTAL_SCRIPT_PLAIN_CASE(opcode, ID, name, family, compare, ...) KESTAL_SCRIPT_PLAIN_CASE_##family(ID, compare)
// Value of the constant or variable operand whose type word is at p.
int ReadScriptOperand(const int *p);
// Stores value into the variable operand whose type word is at p, as the
// write-back step does (a constant is left alone).
void WriteScriptOperand(const int *p, int value);
// Decodes, executes and writes back one instruction that is not control
// flow; returns the position after it.
const int *RunPlainInstruction(const int *ip, uint8_t scriptSub);
void BeginScriptCall();
// Runs the call on the plain interpreter, over the bytecode as it stands:
// what the fast path must give the same results as.
void ProcessScriptPlain(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub);
// Runs the call on the fast path, translating the subroutine on its first
// call, or on the plain interpreter when it has no translation. The
// positions and objectLoop must be in range.
void ProcessScriptTranslated(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub);
// Forgets every translated subroutine; called whenever the stores change.
void InvalidateScriptTranslations();

// Set by the compiler when a string constant stands where an instruction
// reads a number. Such an operand reads whatever the instruction before it
// left in scriptEng.operands, which only the plain interpreter keeps, so
// then every subroutine runs on it.
extern bool scriptStringAsNumber;

// Lines the compiler has read from the file it compiled last, those the
// switch read-aheads read again included: what compiling it cost.
extern long long scriptLinesRead;

// The work one call may do, counted alike on both paths so that they stop
// at the same instruction: every jump back to an earlier (or the same)
// instruction charges the code words from its target to the jumping
// instruction. Between two jumps back code only runs forward, so a call
// executes at most its budget plus its subroutine's length in instructions.
// SCRIPT_CALL_BUDGET unless a test or fuzzer sets it.
extern int scriptCallBudget;
// What is left of it in the running call.
extern int scriptBudgetLeft;
// Set when the last call was ended by its budget.
extern bool scriptBudgetExhausted;
// Ends the running call over budget: sets the flag and logs it (once per
// object type and subroutine until the stores are cleared).
void EndScriptOverBudget(uint8_t scriptSub);
// Forgets which subroutines have been logged.
void ClearScriptBudgetLog();

#endif
