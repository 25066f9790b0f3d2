// The descriptions of the script language's names for the reference, taken
// row by row from the language's own table.

#include "ScriptReferenceRows.hpp"

#include "script/ScriptLanguage.hpp"

namespace tool {

// Each table row becomes one initialiser. The row's where, kind and index words are pasted onto
// REF_ or REF_INDEX_, so OBJ turns into REF_OBJ, and a word with no matching enumerator stops the
// build.
const ReferenceVariable kVariables[] = {
#define KESTAL_REFERENCE_VAR(number, ID, name, where, kind, field, index, units, description)                   \
    { number, name, REF_##where, REF_##kind, REF_INDEX_##index, units, description },
    KESTAL_SCRIPT_VARIABLES(KESTAL_REFERENCE_VAR)
#undef KESTAL_REFERENCE_VAR
};

// The wb word of a row is WB or NOWB, which the two helper macros turn into true or false.
const ReferenceFunction kFunctions[] = {
#define KESTAL_REFERENCE_WB_WB true
#define KESTAL_REFERENCE_WB_NOWB false
#define KESTAL_REFERENCE_FUNC(opcode, ID, name, family, compare, wb, operands, description)                       \
    { opcode, name, REF_FAMILY_##family, KESTAL_REFERENCE_WB_##wb, operands, description },
    KESTAL_SCRIPT_FUNCTIONS(KESTAL_REFERENCE_FUNC)
#undef KESTAL_REFERENCE_FUNC
#undef KESTAL_REFERENCE_WB_WB
#undef KESTAL_REFERENCE_WB_NOWB
};

// An alias the table lists again carries just its name; its value is looked up in the row
// ScriptAliasRow finds.
const ReferenceAlias kAliases[] = {
#define KESTAL_REFERENCE_ALIAS(name, value, description) { name, value, description },
#define KESTAL_REFERENCE_AGAIN(name) { name, scriptBuiltinAliases[ScriptAliasRow(name)].value, "the same as above" },
    KESTAL_SCRIPT_ALIASES(KESTAL_REFERENCE_ALIAS, KESTAL_REFERENCE_AGAIN)
#undef KESTAL_REFERENCE_ALIAS
#undef KESTAL_REFERENCE_AGAIN
};

const ReferenceSub kSubs[] = {
#define KESTAL_REFERENCE_SUB(SUB_ID, number, name, description) { name, description },
    KESTAL_SCRIPT_SUBS(KESTAL_REFERENCE_SUB)
#undef KESTAL_REFERENCE_SUB
};

// The header declares the arrays without a size, so the counts have to be worked out here, where
// the initialisers are visible.
const int kVariableRows = (int)(sizeof(kVariables) / sizeof(kVariables[0]));
const int kFunctionRows = (int)(sizeof(kFunctions) / sizeof(kFunctions[0]));
const int kAliasRows = (int)(sizeof(kAliases) / sizeof(kAliases[0]));
const int kSubRows = (int)(sizeof(kSubs) / sizeof(kSubs[0]));

} // namespace tool
