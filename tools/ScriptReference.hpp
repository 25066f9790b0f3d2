#ifndef KESTAL_TOOLS_SCRIPTREFERENCE_HPP
#define KESTAL_TOOLS_SCRIPTREFERENCE_HPP

// The script language reference, `kestal-tool script reference`: every
// subroutine header, statement form, variable, function and built-in alias,
// generated as Markdown from the compiler's own name tables and the
// descriptions kept with them.

#include <string>
#include <vector>

namespace tool {

std::string ScriptReferenceMarkdown();

// Where the descriptions and the compiler's tables disagree (a name, an
// operand count, an alias value, a row missing): one line each; empty when
// they agree.
std::vector<std::string> ScriptReferenceProblems();

} // namespace tool

#endif
