#ifndef KESTAL_SCRIPT_BUILTINS_HPP
#define KESTAL_SCRIPT_BUILTINS_HPP

// The built-in library functions, run by both interpreter paths.

#include <stdint.h>

// Runs built-in opcode 37-93 on the decoded scriptEng.operands (and
// scriptText for a string operand). Write-back is the interpreter's.
void ExecuteBuiltin(int opcode, uint8_t scriptSub);

#endif
