#ifndef KESTAL_SCRIPT_INTERNAL_HPP
#define KESTAL_SCRIPT_INTERNAL_HPP

// Shared between the interpreter's two paths (the plain one over the
// bytecode and the translated fast path) and the compiler.

#include <stdint.h>

int ScriptDivide(int a, int b);
// Value of the constant or variable operand whose type word is at p.
int ReadScriptOperand(const int *p);
// Decodes, executes and writes back one instruction that is not control
// flow; returns the position after it.
const int *RunPlainInstruction(const int *ip, uint8_t scriptSub);
void BeginScriptCall();
void ProcessScriptReference(int scriptCodePtr, int jumpTablePtr, uint8_t scriptSub);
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
