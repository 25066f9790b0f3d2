// The built-in library calls as both interpreter paths run them: the one
// routine that runs every built-in, and which table each trigonometric
// built-in reads, which the fast path also runs in handlers of its own.
#ifndef KESTAL_SCRIPT_BUILTINS_HPP
#define KESTAL_SCRIPT_BUILTINS_HPP

#include <stdint.h>

#include "engine/Math.hpp"
#include "script/ScriptLanguage.hpp"

// Runs the built-in of that opcode (SCRIPT_BUILTIN_FIRST to
// SCRIPT_BUILTIN_LAST) on the decoded scriptEng.operands (and scriptText for
// a string operand). Write-back is the interpreter's.
void ExecuteBuiltin(int opcode, uint8_t scriptSub);

// The trigonometric built-ins, each a(*), angle: a = the table's entry for
// the angle. T(ID, table) for FUNC_<ID>.
#define KESTAL_SCRIPT_TRIG(T) T(SIN, sin512) T(COS, cos512) T(SIN256, sin256) T(COS256, cos256)

constexpr bool ScriptIsTrig(int opcode)
{
#define KESTAL_SCRIPT_TRIG_IS(ID, table) opcode == FUNC_##ID ||
    return KESTAL_SCRIPT_TRIG(KESTAL_SCRIPT_TRIG_IS) false;
#undef KESTAL_SCRIPT_TRIG_IS
}

// What trigonometric built-in OPCODE leaves in its first operand.
template <int OPCODE> inline int ScriptTrig(int angle)
{
    static_assert(ScriptIsTrig(OPCODE), "not a trigonometric built-in");
    switch (OPCODE) {
#define KESTAL_SCRIPT_TRIG_CASE(ID, table)                                                                            \
    case FUNC_##ID: return table(angle);
        KESTAL_SCRIPT_TRIG(KESTAL_SCRIPT_TRIG_CASE)
#undef KESTAL_SCRIPT_TRIG_CASE
        default: return 0;
    }
}

#endif
