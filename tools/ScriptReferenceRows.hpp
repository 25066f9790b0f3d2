#ifndef KESTAL_TOOLS_SCRIPTREFERENCEROWS_HPP
#define KESTAL_TOOLS_SCRIPTREFERENCEROWS_HPP

// The rows the script reference is written from: one per variable, function,
// built-in alias and subroutine header, in the compiler's order, expanded
// from the language's table with the facts a creator needs.

namespace tool {

// Where a variable lives.
enum ReferenceWhere { REF_OBJ, REF_PLR, REF_ENG };
// How it reads and writes.
enum ReferenceKind { REF_INT, REF_BYTE, REF_SBYTE, REF_FLAG, REF_WHOLE, REF_READONLY, REF_COMPUTED, REF_SPECIAL };
// What an index in brackets after it means.
enum ReferenceIndex { REF_INDEX_ENTITY, REF_INDEX_ARRAY, REF_INDEX_NONE };
enum ReferenceFamily {
    REF_FAMILY_END,
    REF_FAMILY_ARITH,
    REF_FAMILY_CHECK,
    REF_FAMILY_IF,
    REF_FAMILY_WHILE,
    REF_FAMILY_SWITCH,
    REF_FAMILY_CLOSE,
    REF_FAMILY_BUILTIN,
};

struct ReferenceVariable {
    int number;
    const char *name;
    ReferenceWhere where;
    ReferenceKind kind;
    ReferenceIndex index;
    const char *units;
    const char *description;
};

struct ReferenceFunction {
    int opcode;
    const char *name;
    ReferenceFamily family;
    bool writesBack;
    // Comma-separated operand names in order: "name*" is a result (a
    // variable goes there), "\"name\"" a string, "#name" a block's jump-table
    // index the statement writes itself.
    const char *operands;
    const char *description;
};

struct ReferenceAlias {
    const char *name;
    const char *value;
    const char *description;
};

struct ReferenceSub {
    const char *name;
    const char *description;
};

extern const ReferenceVariable kVariables[];
extern const ReferenceFunction kFunctions[];
extern const ReferenceAlias kAliases[];
extern const ReferenceSub kSubs[];
extern const int kVariableRows, kFunctionRows, kAliasRows, kSubRows;

} // namespace tool

#endif
