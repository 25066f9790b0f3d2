// The language's name tables as the compiler and the tools look names up
// (functions with their operand counts, variables, operator tokens), all
// generated from the rows of ScriptLanguage.hpp: nothing here is by hand.

#include "script/Script.hpp"

const FunctionInfo functions[FUNC_MAX_CNT] = {
#define KESTAL_SCRIPT_FUNC_INFO(opcode, ID, name, family, compare, wb, operands, description)                       \
    { name, ScriptOperandCount(operands) },
    KESTAL_SCRIPT_FUNCTIONS(KESTAL_SCRIPT_FUNC_INFO)
#undef KESTAL_SCRIPT_FUNC_INFO
};

const char variableNames[VAR_MAX_CNT][0x20] = {
#define KESTAL_SCRIPT_VAR_NAME(number, ID, name, ...) name,
    KESTAL_SCRIPT_VARIABLES(KESTAL_SCRIPT_VAR_NAME)
#undef KESTAL_SCRIPT_VAR_NAME
};

const char scriptEvaluationTokens[SCRIPT_ARITH_TOKEN_COUNT + SCRIPTCMP_COUNT][4] = {
#define KESTAL_SCRIPT_OP_TOKEN(token, FUNCTION) token,
#define KESTAL_SCRIPT_CMP_TOKEN(token, ID, ifFunc, whileFunc, op) token,
    KESTAL_SCRIPT_OPERATORS(KESTAL_SCRIPT_OP_TOKEN) KESTAL_SCRIPT_COMPARISONS(KESTAL_SCRIPT_CMP_TOKEN)
#undef KESTAL_SCRIPT_OP_TOKEN
#undef KESTAL_SCRIPT_CMP_TOKEN
};

// The compiler turns operator k into opcode k + 1 and comparison k into
// IfEqual + k or WEqual + k.
namespace {
constexpr int arithTokenFunctions[] = {
#define KESTAL_SCRIPT_OP_FUNC(token, FUNCTION) FUNC_##FUNCTION,
    KESTAL_SCRIPT_OPERATORS(KESTAL_SCRIPT_OP_FUNC)
#undef KESTAL_SCRIPT_OP_FUNC
};
struct ComparisonFunctions {
    int ifFunc, whileFunc, cmp;
};
constexpr ComparisonFunctions comparisonFunctions[] = {
#define KESTAL_SCRIPT_CMP_FUNCS(token, ID, ifFunc, whileFunc, op) { FUNC_##ifFunc, FUNC_##whileFunc, SCRIPTCMP_##ID },
    KESTAL_SCRIPT_COMPARISONS(KESTAL_SCRIPT_CMP_FUNCS)
#undef KESTAL_SCRIPT_CMP_FUNCS
};
constexpr bool TokensInOpcodeOrder()
{
    for (int k = 0; k < SCRIPT_ARITH_TOKEN_COUNT; ++k) {
        if (arithTokenFunctions[k] != FUNC_EQUAL + k || scriptFunctionFacts[FUNC_EQUAL + k].family != SCRIPTFUNC_ARITH)
            return false;
    }
    for (int k = 0; k < SCRIPTCMP_COUNT; ++k) {
        const ComparisonFunctions &c = comparisonFunctions[k];
        if (c.ifFunc != FUNC_IFEQUAL + k || c.whileFunc != FUNC_WEQUAL + k ||
            scriptFunctionFacts[c.ifFunc].compare != c.cmp || scriptFunctionFacts[c.whileFunc].compare != c.cmp)
            return false;
    }
    return true;
}
static_assert(TokensInOpcodeOrder(), "operator rows out of step with the functions they become");
} // namespace
