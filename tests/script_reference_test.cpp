// The script language reference: docs/scripting-reference.md is what
// `kestal-tool script reference` prints, every name the compiler knows is in
// it, and its rows agree with the compiler's own tables.

#include <gtest/gtest.h>

#include <string>

#include "ScriptReference.hpp"
#include "script/Script.hpp"
#include "support/TestSupport.hpp"

namespace {

const std::string kReference = std::string(KESTAL_SOURCE_DIR) + "/docs/scripting-reference.md";

TEST(ScriptReference, TheCommittedReferenceIsTheGeneratedOne)
{
    kt::RunResult r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " script reference");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == kt::ReadText(kReference))
        << "docs/scripting-reference.md differs from what the compiler's tables say; write it again with\n"
           "    build/kestal-tool script reference > docs/scripting-reference.md";
    EXPECT_EQ(kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " script reference extra").exitCode, 2);
}

TEST(ScriptReference, EveryNameTheCompilerKnowsIsInIt)
{
    const std::string md = tool::ScriptReferenceMarkdown();
    auto listed = [&](const std::string &name) {
        return md.find("`" + name + "`") != std::string::npos || md.find("`" + name + "(") != std::string::npos;
    };
    for (int f = 0; f < FUNC_MAX_CNT; ++f) EXPECT_TRUE(listed(functions[f].name)) << functions[f].name;
    for (int v = 0; v < VAR_MAX_CNT; ++v) EXPECT_TRUE(listed(variableNames[v])) << variableNames[v];
    for (int a = 0; a < ALIAS_BUILTIN_COUNT; ++a) EXPECT_TRUE(listed(aliases[a].name)) << aliases[a].name;
    EXPECT_EQ(std::vector<std::string>(), tool::ScriptReferenceProblems());
}

// The headers the reference names open the subroutines it says they do.
TEST(ScriptReference, ItsSubroutineHeadersAreTheCompilers)
{
    std::string script;
    for (int s = 0; s < SCRIPT_SUB_COUNT; ++s) {
        const std::string name = scriptSubNames[s];
        script += "sub " + name + (name == "PlayerState" ? "7" : "") + "\nTempValue0=1\nendsub\n";
    }
    const std::string dir = kt::MakeTempDir();
    kt::WriteFile(dir + "/all.txt", script);
    kt::RunResult r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " script dump --player " + kt::Quote(dir + "/all.txt") + " " +
                              kt::Quote(dir + "/none.txt") + " 2>/dev/null");
    ASSERT_EQ(r.exitCode, 0);
    // As player slot 0 the file's object subroutines land on type 0, in
    // file order, each 7 words long (Equal, its variable and constant operands, End).
    EXPECT_NE(r.out.find("type 0 main 0 0 interaction 7 0 draw 14 0 startup 21 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("player 0 main 28 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("player 0 state 7 35 0\n"), std::string::npos) << r.out;
    EXPECT_EQ(SCRIPT_SUB_COUNT, 6);
}

} // namespace
