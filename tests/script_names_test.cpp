// The compiler's token search and name tables (script/String.hpp) against the
// plain scans they stand in for, on every short string of alphabets chosen
// for their traps, and the compiler's first-match rules through whole scripts.
#include <gtest/gtest.h>

#include <string.h>

#include <array>
#include <string>
#include <vector>

#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "objects/Animation.hpp"
#include "script/Script.hpp"
#include "script/String.hpp"
#include "support/ScriptSupport.hpp"

namespace {

using Words = std::vector<int>;

// The token search as the compiler first had it: every position, every
// character of the token.
int PlainFindStringToken(const char *string, const char *token, char stopID)
{
    int stringCharID = 0;
    int foundTokenID = 0;
    while (string[stringCharID]) {
        int tokenCharID = 0;
        bool tokenMatch = true;
        while (token[tokenCharID]) {
            if (!string[tokenCharID + stringCharID])
                return -1;
            if (string[tokenCharID + stringCharID] != token[tokenCharID])
                tokenMatch = false;
            ++tokenCharID;
        }
        if (tokenMatch && ++foundTokenID == stopID)
            return stringCharID;
        ++stringCharID;
    }
    return -1;
}

// Every string of up to maxLength characters of alphabet.
std::vector<std::string> AllStrings(const std::string &alphabet, int maxLength)
{
    std::vector<std::string> out{ "" };
    size_t from = 0;
    for (int len = 1; len <= maxLength; ++len) {
        const size_t to = out.size();
        for (size_t i = from; i < to; ++i)
            for (char c : alphabet) out.push_back(out[i] + c);
        from = to;
    }
    return out;
}

TEST(ScriptTokenSearch, FindsTheSameOccurrenceAsThePlainScan)
{
    // Tokens that overlap themselves and each other, the empty token, and
    // tokens longer than the string.
    const std::vector<std::string> strings = AllStrings("ab=", 6);
    const std::vector<std::string> tokens = AllStrings("ab=", 3);
    for (const std::string &s : strings)
        for (const std::string &t : tokens)
            for (char stop = 0; stop <= 3; ++stop)
                ASSERT_EQ(FindStringToken(s.c_str(), t.c_str(), stop), PlainFindStringToken(s.c_str(), t.c_str(), stop))
                    << "'" << s << "' '" << t << "' " << (int)stop;
}

TEST(ScriptTokenSearch, BeginsWithIsAnOccurrenceAtTheStart)
{
    const std::vector<std::string> strings = AllStrings("ab", 5);
    const std::vector<std::string> tokens = AllStrings("ab", 3);
    for (const std::string &s : strings)
        for (const std::string &t : tokens)
            ASSERT_EQ(StringBeginsWith(s.c_str(), t.c_str()), PlainFindStringToken(s.c_str(), t.c_str(), 1) == 0)
                << "'" << s << "' '" << t << "'";
}

TEST(ScriptTokenSearch, OnePassFindsEveryTokensFirstOccurrence)
{
    // The language's operators, whose tokens are prefixes and suffixes of
    // each other ("=", "==", ">", ">>=", ">="), on every short line of their
    // characters.
    TokenSet set;
    BuildTokenSet(&set, scriptEvaluationTokens[0], (int)sizeof(scriptEvaluationTokens[0]),
                  (int)(sizeof(scriptEvaluationTokens) / sizeof(scriptEvaluationTokens[0])));
    ASSERT_EQ(set.count, 18);
    for (const std::string &s : AllStrings("=+-<>!x", 5)) {
        int firstAt[TOKEN_SET_CAPACITY];
        FindEachToken(set, s.c_str(), firstAt);
        for (int k = 0; k < set.count; ++k)
            ASSERT_EQ(firstAt[k], PlainFindStringToken(s.c_str(), scriptEvaluationTokens[k], 1))
                << "'" << s << "' token " << scriptEvaluationTokens[k];
    }

    // A column with an empty token and one token twice.
    const char column[4][4] = { "ab", "", "b", "ab" };
    BuildTokenSet(&set, column[0], 4, 4);
    for (const std::string &s : AllStrings("ab", 4)) {
        int firstAt[TOKEN_SET_CAPACITY];
        FindEachToken(set, s.c_str(), firstAt);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(firstAt[k], PlainFindStringToken(s.c_str(), column[k], 1)) << "'" << s << "' token " << k;
    }
}

// Names of the table under test, 8 characters apart like the engine's.
struct Column {
    std::vector<std::array<char, 8>> names;
    void Add(const std::string &name)
    {
        std::array<char, 8> entry{};
        memcpy(entry.data(), name.c_str(), name.size() + 1);
        names.push_back(entry);
    }
    const char *Name(size_t i) const { return names[i].data(); }
};

TEST(ScriptNameTable, AnswersAsTheScanInTableOrder)
{
    // StrComp pairs characters 32 apart: '!' with 'A', 'A' with 'a', but not
    // '!' with 'a'; '@' with '`'; and bytes above 127 (0xA1, 0xC1, 0xE1) with
    // each other as well. Every name of up to two of these characters, some
    // twice (so first and last differ), and names that are prefixes of
    // others.
    const std::string alphabet = "!Aa@`\xA1\xC1\xE1";
    Column column;
    for (const std::string &s : AllStrings(alphabet, 2)) column.Add(s);
    column.Add("Aa");
    column.Add("!");
    column.Add("");
    column.Add("aaa");
    ASSERT_LE(column.names.size(), (size_t)NAME_TABLE_CAPACITY);

    NameTable table;
    IndexNameTable(&table, column.Name(0), 8, (int)column.names.size());
    for (const std::string &q : AllStrings(alphabet, 3)) {
        std::vector<int> matches;
        for (size_t i = 0; i < column.names.size(); ++i)
            if (StrComp(q.c_str(), column.Name(i)))
                matches.push_back((int)i);
        const NameKey key = MakeNameKey(q.c_str());
        std::vector<int> found;
        for (int i = FindName(table, q.c_str(), key, -1); i >= 0; i = FindName(table, q.c_str(), key, i))
            found.push_back(i);
        ASSERT_EQ(found, matches) << "'" << q << "'";
        ASSERT_EQ(FindLastName(table, q.c_str(), key), matches.empty() ? -1 : matches.back()) << "'" << q << "'";
    }
}

TEST(ScriptNameTable, EntriesAddedLaterAreFoundAfterTheEarlierOnes)
{
    Column column;
    column.names.reserve(4);
    column.Add("Speed");
    column.Add("Speed2");
    NameTable table;
    IndexNameTable(&table, column.Name(0), 8, 2);
    column.Add("speed");
    ASSERT_EQ(column.Name(0), table.names) << "the column must not move";
    EXPECT_TRUE(AddToNameTable(&table));
    EXPECT_EQ(FindName(table, "SPEED"), 0);
    EXPECT_EQ(FindName(table, "SPEED", MakeNameKey("SPEED"), 0), 2);
    EXPECT_EQ(FindLastName(table, "SPEED", MakeNameKey("SPEED")), 2);
    EXPECT_EQ(FindName(table, "Speed2"), 1);
    EXPECT_EQ(FindName(table, "Spee"), -1);
}

class ScriptNamesTest : public ::testing::Test
{
protected:
    void TearDown() override { globalVariablesCount = 0; }
    Words Main(const std::string &text)
    {
        kt::CompileFresh(text);
        return kt::CodeWords(objectScriptList[2].subMain.scriptCodePtr, scriptDataPos - 1);
    }
};

TEST_F(ScriptNamesTest, AliasesApplyInTableOrderEachToTheTextBeforeIt)
{
    // "Fast" becomes "Speed" through the second alias; of the two aliases
    // named like "Speed" only the later one still applies. "Speed" itself
    // takes the first and then matches nothing after it.
    const std::string head = "#alias TempValue1:Speed\n#alias Speed:Fast\n#alias TempValue2:speed\n"
                             "#alias 9:SpeedMax\nsub ObjectMain\n";
    EXPECT_EQ(Main(head + "Fast=1\nendsub\n"), (Words{ 1, 1, 0, 24, 2, 1 }));
    EXPECT_EQ(Main(head + "Speed=1\nendsub\n"), (Words{ 1, 1, 0, 23, 2, 1 }));
    // A name that another begins with is no match for it, either way round.
    EXPECT_EQ(Main(head + "TempValue0=SpeedMax\nendsub\n"), (Words{ 1, 1, 0, 22, 2, 9 }));
    EXPECT_EQ(Main(head + "TempValue0=SpeedMa\nendsub\n"), (Words{ 1, 1, 0, 22, 1, 0, 0 }));

    // Case labels and player states go through the same chain: "Trois" is
    // "Three", which the later "three" makes 5 (the earlier "Three" is
    // passed).
    const std::string numbers = "#alias 3:Three\n#alias Three:Trois\n#alias 5:three\n";
    ClearScriptData();
    kt::CompileScriptText(numbers + "sub ObjectMain\nswitch TempValue0\ncase Trois\nendswitch\nendsub\n"
                                    "subPlayerStateTrois\nendsub\n",
                          0);
    EXPECT_EQ(kt::JumpWords(0, 2), (Words{ 5, 5 }));
    EXPECT_NE(playerScriptList[0].scriptCodePtr_PlayerState[5], SCRIPTCODE_EMPTY);
    EXPECT_EQ(playerScriptList[0].scriptCodePtr_PlayerState[3], SCRIPTCODE_EMPTY);
}

TEST_F(ScriptNamesTest, GlobalsAreTheFirstNameStrCompPairs)
{
    // "Ab" pairs with "!b" ('A' and '!' are 32 apart) before "ab"; "ab" does
    // not pair with "!b" (64 apart). A name folded to one case would take
    // "ab" for both.
    globalVariablesCount = 3;
    strcpy(globalVariableNames[0], "!b");
    strcpy(globalVariableNames[1], "ab");
    strcpy(globalVariableNames[2], "AB");
    EXPECT_EQ(Main("sub ObjectMain\nTempValue0=Ab\nendsub\n"), (Words{ 1, 1, 0, 22, 1, 1, 0, 0, 55 }));
    EXPECT_EQ(Main("sub ObjectMain\nTempValue0=ab\nendsub\n"), (Words{ 1, 1, 0, 22, 1, 1, 0, 1, 55 }));
    EXPECT_EQ(Main("sub ObjectMain\nTempValue0=aB\nendsub\n"), (Words{ 1, 1, 0, 22, 1, 1, 0, 1, 55 }));

    // The globals are read again for each file: a game configuration loaded
    // between two compiles names them anew.
    strcpy(globalVariableNames[0], "Lives");
    globalVariablesCount = 1;
    EXPECT_EQ(Main("sub ObjectMain\nTempValue0=ab\nendsub\n"), (Words{ 1, 1, 0, 22, 1, 0, 0 }));
    EXPECT_EQ(Main("sub ObjectMain\nTempValue0=LIVES\nendsub\n"), (Words{ 1, 1, 0, 22, 1, 1, 0, 0, 55 }));
}

TEST_F(ScriptNamesTest, AnAliasThatNamesAGlobalOrAVariableLeadsToIt)
{
    globalVariablesCount = 1;
    strcpy(globalVariableNames[0], "Score");
    const std::string head = "#alias Score:Points\n#alias Object.Value3:Dist\nsub ObjectMain\n";
    EXPECT_EQ(Main(head + "Points=Dist\nendsub\n"), (Words{ 1, 1, 1, 0, 0, 55, 1, 0, 17 }));
    // Names of functions are looked up apart: a variable spelt like one is
    // still the variable.
    EXPECT_EQ(Main("sub ObjectMain\nSIN(TempValue0,object.rotation)\nendsub\n"), (Words{ 38, 1, 0, 22, 1, 0, 7 }));
}

} // namespace
