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

#ifdef KESTAL_FUZZING
// Set when the last call stopped at the fuzz build's instruction budget.
extern bool scriptBudgetExhausted;
#endif

#endif
