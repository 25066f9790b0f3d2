// The script language reference, `kestal-tool script reference`: every
// subroutine header, statement form, variable, function and built-in alias,
// as Markdown read from the language's table (ScriptLanguage.hpp).
#ifndef KESTAL_TOOLS_SCRIPTREFERENCE_HPP
#define KESTAL_TOOLS_SCRIPTREFERENCE_HPP

#include <string>
#include <vector>

namespace tool {

std::string ScriptReferenceMarkdown();

// Where the table's rows and the compiler's tables built from them disagree
// (a variable's name, a function's operand count, an alias slot's name or
// value): one line each; empty when they agree.
std::vector<std::string> ScriptReferenceProblems();

} // namespace tool

#endif
