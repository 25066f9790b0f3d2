#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Pack.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "objects/Animation.hpp"
#include "script/Script.hpp"
#include "script/ScriptInternal.hpp"
#include "support/ScriptSupport.hpp"

namespace {

using Words = std::vector<int>;

class ScriptCompilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        globalVariablesCount = 2;
        strcpy(globalVariableNames[0], "GlobalA");
        strcpy(globalVariableNames[1], "GlobalB");
        ClearScriptData();
    }
    void TearDown() override { globalVariablesCount = 0; }

    // Compiles one statement inside a main subroutine and returns its words
    // (without the End).
    Words Statement(const std::string &line)
    {
        ClearScriptData();
        kt::CompileScriptText("sub ObjectMain\n" + line + "\nendsub\n");
        EXPECT_EQ(objectScriptList[2].subMain.scriptCodePtr, 0);
        EXPECT_GE(scriptDataPos, 1);
        EXPECT_EQ(scriptData[scriptDataPos - 1], 0) << "subroutine must end with End";
        return kt::CodeWords(0, scriptDataPos - 1);
    }
};

TEST_F(ScriptCompilerTest, StatementsEncodeAsTheRewriteChainDefines)
{
    struct Case {
        const char *line;
        Words words;
    };
    const Case cases[] = {
        { "Rand(Object.Value1[+ArrayPos1],16)", { 37, 1, 2, 1, 1, 15, 2, 16 } },
        { "Object.Value0=Object.Value0//comment", { 1, 1, 0, 14, 1, 0, 14 } },
        { "  TempValue0 = 12 ;\t", { 1, 1, 0, 22, 2, 12 } },
        { "TempValue0>>=1", { 8, 1, 0, 22, 2, 1 } },
        { "TempValue0=-1", { 1, 1, 0, 22, 2, -1 } },
        { "TempValue0-=-1", { 3, 1, 0, 22, 2, -1 } },
        { "TempValue0++", { 4, 1, 0, 22 } },
        { "TempValue0<<=TempValue1", { 9, 1, 0, 22, 1, 0, 23 } },
        { "TempValue0=0x1F", { 1, 1, 0, 22, 2, 31 } },
        { "TempValue0=-0x10", { 1, 1, 0, 22, 2, -16 } },
        // Lower-case hex is no number, and no variable either.
        { "TempValue0=0x1f", { 1, 1, 0, 22, 1, 0, 0 } },
        { "Object.Value0[ArrayPos0]=5", { 1, 1, 1, 1, 0, 14, 2, 5 } },
        { "Object.Value0[-2]=5", { 1, 1, 3, 0, 2, 14, 2, 5 } },
        { "Object.Value0[+tempobjectpos]=1", { 1, 1, 2, 1, 2, 14, 2, 1 } },
        { "Object.Value0[Foo]=1", { 1, 1, 1, 1, 0, 14, 2, 1 } },
        { "object.value7=2", { 1, 1, 0, 21, 2, 2 } },
        { "TempValue0=true", { 1, 1, 0, 22, 2, 1 } },
        { "TempValue0=FLIP_XY", { 1, 1, 0, 22, 2, 3 } },
        { "Equal(TempValue0,globalb)", { 1, 1, 0, 22, 1, 1, 0, 1, 55 } },
        { "Equal(GlobalA[5],1)", { 1, 1, 1, 0, 0, 55, 2, 1 } },
        { "Inc(TempValue0,TempValue1)", { 4, 1, 0, 22 } },
        { "Add(TempValue0)", { 2, 1, 0, 22, 1, 0, 0 } },
        { "Foo(1)", {} },
        { "End", {} },
        { "LoadSpriteSheet(\"abc\")", { 47, 3, 3, 0x61626322 } },
        { "LoadSpriteSheet(\"abcd\")", { 47, 3, 4, 0x61626364, 0x22000000 } },
        { "LoadSpriteSheet(\"A b.gif\")", { 47, 3, 7, 0x4120622E, 0x67696622 } },
        // "//" starts a comment even inside a string.
        { "LoadSpriteSheet(\"a//b\")", { 47, 3, 1, 0x61220000 } },
        { "if a", {} },
    };
    for (const Case &c : cases) EXPECT_EQ(Statement(c.line), c.words) << c.line;
}

// The string operand's helpers read back what they wrote, bytes above 0x7F
// and quotes included, at every length across a word boundary; after the
// text comes the closing quote, then zeros to the end of the last word.
TEST(ScriptStringOperand, DecodesToTheTextItEncodes)
{
    const std::string text = "A\xE9 b\"\x80.gifxyz";
    for (int length = 0; length <= (int)text.size(); ++length) {
        SCOPED_TRACE(length);
        int words[16];
        memset(words, 0x55, sizeof(words));
        const int n = EncodeScriptString(words, text.data(), length);
        EXPECT_EQ(n, 3 + length / 4); // type, length, then four bytes a word with the quote
        EXPECT_EQ(words[0], SCRIPTVAR_STRCONST);
        EXPECT_EQ(words[1], length);
        EXPECT_EQ(n, ScriptStringOperandWords(length));
        char out[32];
        memset(out, '?', sizeof(out));
        EXPECT_EQ(DecodeScriptString(words + 1, out), words + n);
        EXPECT_EQ(std::string(out), text.substr(0, (size_t)length));
        EXPECT_EQ(ScriptStringByte(words + 2, length), '"');
        for (int c = length + 1; c < (n - 2) * 4; ++c) EXPECT_EQ(ScriptStringByte(words + 2, c), 0) << c;
        EXPECT_EQ(words[n], 0x55555555) << "written past the operand";
    }
}

TEST_F(ScriptCompilerTest, SubHeaderSpellings)
{
    kt::CompileScriptText("sub ObjectMain\nendsub\nSUBOBJECTDRAW\nendsub\nsub ObjectStartup\nendsub\n"
                          "sub ObjectPlayerInteraction\nendsub\n",
                          5);
    EXPECT_EQ(objectScriptList[5].subMain.scriptCodePtr, 0);
    EXPECT_EQ(objectScriptList[5].subDraw.scriptCodePtr, 1);
    EXPECT_EQ(objectScriptList[5].subStartup.scriptCodePtr, 2);
    EXPECT_EQ(objectScriptList[5].subPlayerInteraction.scriptCodePtr, 3);
    EXPECT_EQ(objectScriptList[6].subMain.scriptCodePtr, SCRIPTCODE_EMPTY);

    ClearScriptData();
    kt::CompileScriptText("#alias 7:ROLLING\n"
                          "subplayerstate1\nendsub\n"
                          "sub PlayerState ROLLING\nTempValue0=1\nendsub\n"
                          "sub PlayerState x\nendsub\n"
                          "sub PlayerState 300\nendsub\n"
                          "sub PlayerMain\nendsub\n",
                          1);
    const PlayerScript &ps = playerScriptList[1];
    EXPECT_EQ(ps.scriptCodePtr_PlayerState[1], SCRIPTCODE_EMPTY);
    EXPECT_EQ(ps.scriptCodePtr_PlayerState[7], 0);
    EXPECT_EQ(ps.jumpTablePtr_PlayerState[7], 0);
    EXPECT_EQ(ps.scriptCodePtr_PlayerMain, 7);
    EXPECT_EQ(scriptDataPos, 8);

    // A player sub in a script compiled for an object type has no player
    // record to go to.
    ClearScriptData();
    kt::CompileScriptText("sub PlayerMain\nTempValue0=1\nendsub\n", 40);
    EXPECT_EQ(scriptDataPos, 0);
}

TEST_F(ScriptCompilerTest, IfWithoutElseJumpsOntoEndif)
{
    kt::CompileFresh("sub ObjectMain\nif(Object.State==2)\nTempValue0=1\nendif\nendsub\n");
    EXPECT_EQ(kt::CodeWords(0, scriptDataPos), (Words{ 19, 2, 0, 1, 0, 6, 2, 2, 1, 1, 0, 22, 2, 1, 26, 0 }));
    EXPECT_EQ(kt::JumpWords(0, jumpTableDataPos), (Words{ 14, 15 }));

    kt::CompileFresh("sub ObjectMain\nif(TempValue0>=TempValue1)\nelse\nendif\nendsub\n");
    EXPECT_EQ(scriptData[0], FUNC_IFGREATEROREQUAL);
    EXPECT_EQ(kt::JumpWords(0, jumpTableDataPos), (Words{ 10, 11 }));
}

TEST_F(ScriptCompilerTest, WhileSlotsPointAtTheTestAndPastLoop)
{
    kt::CompileFresh("sub ObjectMain\nTempValue1=0\nwhile TempValue0<5\nTempValue0++\nloop\nendsub\n");
    EXPECT_EQ(kt::CodeWords(6, scriptDataPos),
              (Words{ 30, 2, 0, 1, 0, 22, 2, 5, 4, 1, 0, 22, 33, 0 }));
    EXPECT_EQ(kt::JumpWords(0, jumpTableDataPos), (Words{ 6, 19 }));
}

TEST_F(ScriptCompilerTest, SwitchCaseTableCoversTheRangeAndDefault)
{
    kt::CompileFresh("sub ObjectMain\n"
                     "switch Object.State\n"
                     "case 3:\nTempValue0=1\nbreak\n"
                     "case 5\nTempValue0=2\n"
                     "default\nTempValue0=3\n"
                     "endswitch\n"
                     "endsub\n");
    EXPECT_EQ(kt::CodeWords(0, 6), (Words{ 34, 2, 0, 1, 0, 6 }));
    EXPECT_EQ(kt::JumpWords(0, jumpTableDataPos), (Words{ 3, 5, 19, 26, 6, 19, 13 }));
    EXPECT_EQ(scriptDataPos, 27);
}

TEST_F(ScriptCompilerTest, NestedSwitchKeepsItsCasesToItself)
{
    kt::CompileFresh("sub ObjectMain\n"
                     "switch TempValue0\n"
                     "case 1\n"
                     "switch TempValue1\n"
                     "case 10\nTempValue2=1\nbreak\n"
                     "case 12\nTempValue2=2\n"
                     "endswitch\n"
                     "break\n"
                     "case 2\nTempValue2=3\n"
                     "endswitch\n"
                     "endsub\n");
    EXPECT_EQ(kt::JumpWords(0, jumpTableDataPos), (Words{ 1, 2, 33, 34, 6, 27, 10, 12, 25, 26, 12, 25, 19 }));
    EXPECT_EQ(scriptDataPos, 35);
}

// The outer switch's read-ahead also notes the ranges of the switches in its
// body; one reached after an alias was added must read its own cases again,
// since a label may name the new alias.
TEST_F(ScriptCompilerTest, NestedSwitchAfterANewAliasReadsItsCasesAgain)
{
    kt::CompileFresh("sub ObjectMain\n"
                     "switch TempValue0\n"
                     "case 1\n"
                     "switch TempValue1\n" // noted: 7..9
                     "case 7\ncase 9\n"
                     "endswitch\n"
                     "endsub\n"
                     "#alias 5:FIVE\n"
                     "sub ObjectDraw\n"
                     "switch TempValue1\n" // FIVE is 5 by now: 2..5
                     "case FIVE\ncase 2\n"
                     "endswitch\n"
                     "endswitch\n"
                     "endsub\n");
    // The outer switch: 1..1 (one case slot); the first inner one: 7..9.
    EXPECT_EQ(kt::JumpWords(0, 2), (Words{ 1, 1 }));
    EXPECT_EQ(kt::JumpWords(5, 7), (Words{ 7, 9 }));
    const int draw = objectScriptList[2].subDraw.jumpTablePtr;
    EXPECT_EQ(kt::JumpWords(draw, draw + 2), (Words{ 2, 5 }));
    EXPECT_EQ(jumpTableDataPos, draw + 4 + 4);
}

// A switch reads its body ahead for its case range; the switches nested in
// it take theirs from that same pass, so however deep they nest the file is
// read about twice, not once per level.
TEST_F(ScriptCompilerTest, NestedSwitchesCostTwoReadsOfTheFile)
{
    const int depth = 3000;
    std::string text = "sub ObjectMain\n";
    for (int i = 0; i < depth; ++i) text += "switch Object.Value0\ncase " + std::to_string(i) + "\n";
    for (int i = 0; i < depth; ++i) text += "endswitch\n";
    text += "endsub\n";
    kt::CompileFresh(text);
    const long long lines = 3 * depth + 2;
    EXPECT_LE(scriptLinesRead, 2 * lines);
    // The block stack holds 1023 open blocks; the switches past that are
    // dropped, the rest keep their own case: level k has case k alone.
    int J = 0;
    for (int k = 0; k < JUMPSTACK_COUNT - 1; ++k) {
        ASSERT_EQ(kt::JumpWords(J, J + 2), (Words{ k, k })) << k;
        J += 4 + 1;
    }
    EXPECT_EQ(jumpTableDataPos, J);
}

TEST_F(ScriptCompilerTest, AliasesAreFileLocalAndCarryIndexes)
{
    kt::CompileFresh("#alias Object.Value1[+1]:MY_VAL\n#alias 4:FOUR\n"
                     "sub ObjectMain\nMY_VAL=FOUR\n"
                     "switch TempValue0\ncase FOUR\nendswitch\nendsub\n");
    EXPECT_EQ(kt::CodeWords(0, 8), (Words{ 1, 1, 2, 0, 1, 15, 2, 4 }));
    EXPECT_EQ(kt::JumpWords(0, jumpTableDataPos), (Words{ 4, 4, 14, 15, 14 }));
    EXPECT_EQ(aliasCount, 27);

    // The next file starts with the built-in aliases only.
    kt::CompileScriptText("sub ObjectMain\nTempValue0=FOUR\nendsub\n", 3);
    int start = objectScriptList[3].subMain.scriptCodePtr;
    EXPECT_EQ(kt::CodeWords(start, start + 7), (Words{ 1, 1, 0, 22, 1, 0, 0 }));
}

TEST_F(ScriptCompilerTest, UnmatchedBlockStatementsAreRefused)
{
    struct Case {
        const char *body;
        Words words;
    };
    const Case cases[] = {
        { "break", {} },
        { "endif", {} },
        { "else", {} },
        { "loop", {} },
        { "endswitch", {} },
        { "case 1\nTempValue0=1", { 1, 1, 0, 22, 2, 1 } },
        // A block opcode written as a call with another block's index.
        { "IfEqual(1,TempValue0,1)", {} },
        { "WEqual(TempValue1,TempValue0,1)", {} },
        // loop whose innermost block is an if closes nothing.
        { "while(TempValue0<1)\nif(TempValue0==0)\nloop\nendif\nloop",
          { 30, 2, 0, 1, 0, 22, 2, 1, 19, 2, 2, 1, 0, 22, 2, 0, 26, 33 } },
        // A switch without case labels is dropped with its closers.
        { "switch TempValue0\nTempValue1=1\nbreak\nendswitch", { 1, 1, 0, 23, 2, 1 } },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Statement(c.body), c.words) << c.body;
        EXPECT_EQ(jumpTableStackPos, 0) << c.body;
    }
    // The refused switch left no jump-table slots behind.
    Statement("switch TempValue0\nendswitch");
    EXPECT_EQ(jumpTableDataPos, 0);
}

TEST_F(ScriptCompilerTest, OpenEndsAreClosedInsideTheSubroutine)
{
    // Missing endsub: the subroutine still ends, so nothing runs into the
    // next file's code.
    kt::CompileFresh("sub ObjectMain\nTempValue0=1\n");
    EXPECT_EQ(kt::CodeWords(0, scriptDataPos), (Words{ 1, 1, 0, 22, 2, 1, 0 }));

    // Blocks left open at endsub jump to its End.
    kt::CompileFresh("sub ObjectMain\nif(TempValue0==1)\nelse\nendsub\n");
    EXPECT_EQ(scriptDataPos, 10);
    EXPECT_EQ(kt::JumpWords(0, 2), (Words{ 9, 9 }));

    // A switch never closed: every value goes to the End.
    kt::CompileFresh("sub ObjectMain\nswitch TempValue0\ncase 1\nTempValue0=1\n");
    EXPECT_EQ(kt::CodeWords(0, scriptDataPos), (Words{ 34, 2, 0, 1, 0, 22, 0 }));
    EXPECT_LT(jumpTableData[1], jumpTableData[0]);
    EXPECT_EQ(jumpTableData[2], 6);
}

TEST_F(ScriptCompilerTest, StoresRefuseLinesRatherThanOverflow)
{
    // Script data: one subroutine larger than the store.
    std::string big = "sub ObjectMain\n";
    for (int i = 0; i < 38000; ++i) big += "TempValue0=TempValue1\n";
    big += "endsub\nsub ObjectDraw\nTempValue0=1\nendsub\n";
    kt::CompileFresh(big);
    // 37448 statements of 7 words fit before the End; the draw statement
    // no longer does, but its End still does.
    EXPECT_EQ(scriptData[37448 * 7], 0);
    EXPECT_EQ(scriptData[37448 * 7 - 7], FUNC_EQUAL);
    EXPECT_EQ(objectScriptList[2].subDraw.scriptCodePtr, 37448 * 7 + 1);
    EXPECT_EQ(scriptDataPos, 37448 * 7 + 2);
    EXPECT_EQ(scriptData[SCRIPTDATA_COUNT - 1], 0);

    // Jump table: more while blocks than slots.
    std::string loops = "sub ObjectMain\n";
    for (int i = 0; i < 8300; ++i) loops += "while(TempValue0<0)\nloop\n";
    loops += "endsub\n";
    kt::CompileFresh(loops);
    EXPECT_LE(jumpTableDataPos, JUMPTABLE_COUNT - 1);
    EXPECT_EQ(jumpTableData[JUMPTABLE_COUNT - 1], 0);
    EXPECT_EQ(scriptDataPos, (JUMPTABLE_COUNT - 1) / 2 * 9 + 1);

    // Block stack: deeper nesting than it holds.
    std::string deep = "sub ObjectMain\n";
    for (int i = 0; i < 1100; ++i) deep += "if(TempValue0==0)\n";
    for (int i = 0; i < 1100; ++i) deep += "endif\n";
    deep += "endsub\n";
    kt::CompileFresh(deep);
    EXPECT_EQ(jumpTableDataPos, (JUMPSTACK_COUNT - 1) * 2);
    EXPECT_EQ(scriptDataPos, (JUMPSTACK_COUNT - 1) * 9 + 1);

    // Alias table: 103 file aliases fit after the built-in ones.
    std::string aliasesText;
    for (int i = 0; i < 110; ++i) aliasesText += "#alias " + std::to_string(i) + ":A" + std::to_string(i) + "\n";
    aliasesText += "sub ObjectMain\nTempValue0=A102\nTempValue0=A103\nendsub\n";
    kt::CompileFresh(aliasesText);
    EXPECT_EQ(aliasCount, ALIAS_COUNT);
    EXPECT_EQ(kt::CodeWords(0, 13), (Words{ 1, 1, 0, 22, 2, 102, 1, 1, 0, 22, 1, 0, 0 }));
}

TEST_F(ScriptCompilerTest, LongLinesAreDropped)
{
    std::string line = "TempValue0=" + std::string(250, '1');
    kt::CompileFresh("sub ObjectMain\n" + line + "\nTempValue0=2\nendsub\n");
    EXPECT_EQ(kt::CodeWords(0, scriptDataPos), (Words{ 1, 1, 0, 22, 2, 2, 0 }));
}

// The switch read-ahead rewinds the reader; inside a data pack the
// position is relative to the packed file.
TEST_F(ScriptCompilerTest, PackAndLooseFilesCompileAlike)
{
    const std::string text = "sub ObjectMain\n"
                             "switch TempValue0\ncase 1\nswitch TempValue1\ncase 4\nTempValue2=1\nbreak\n"
                             "case 6\nendswitch\nbreak\ncase 3\nTempValue2=LoadString\nendswitch\n"
                             "endsub\n";
    std::string dir = kt::MakeTempDir();
    char oldCwd[4096];
    ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    kt::WriteFile(dir + "/Data/Scripts/Test.txt", text);
    UseLooseFiles();
    ClearScriptData();
    ParseScriptFile("Test.txt", 2);
    const Words looseCode = kt::CodeWords(0, scriptDataPos);
    const Words looseJump = kt::JumpWords(0, jumpTableDataPos);
    EXPECT_EQ(looseJump.size(), 4u + 3u + 4u + 3u);

    std::vector<tool::PackFile> files = { { "Data/Scripts/Before.txt", std::vector<uint8_t>(5000, 'x') },
                                          { "Data/Scripts/Test.txt", std::vector<uint8_t>(text.begin(), text.end()) } };
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(tool::BuildPack(files, &pack, &error)) << error;
    kt::WriteFile(dir + "/Data.bin", pack);
    ASSERT_TRUE(CheckBinFile((dir + "/Data.bin").c_str()));
    ClearScriptData();
    ParseScriptFile("Test.txt", 2);
    EXPECT_EQ(kt::CodeWords(0, scriptDataPos), looseCode);
    EXPECT_EQ(kt::JumpWords(0, jumpTableDataPos), looseJump);

    UseLooseFiles();
    ASSERT_EQ(chdir(oldCwd), 0);
}

TEST_F(ScriptCompilerTest, ConvertStringToInteger)
{
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        { "0", true, 0 },        { "007", true, 7 },        { "-12", true, -12 },   { "+5", true, 5 },
        { "0x1F", true, 31 },    { "0X1A", true, 26 },      { "-0x10", true, -16 }, { "0x1f", false, 0 },
        { "0xG", false, 0 },     { "12a", false, 0 },       { "", false, 0 },       { "a1", false, 0 },
        { "-", true, 0 },        { "0x", true, 0 },         { "4294967297", true, 1 },
    };
    for (const Case &c : cases) {
        int value = 12345;
        EXPECT_EQ(ConvertStringToInteger(c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// A block opener written as the call its statement becomes compiles as that
// statement when it names the index the statement would get there.
TEST_F(ScriptCompilerTest, BlockOpenersWrittenAsCallsCompileAsTheirStatements)
{
    struct Case {
        const char *call;
        const char *statement;
    };
    const Case cases[] = {
        { "IfEqual(0,TempValue0,1)\nTempValue1=2\nendif", "if(TempValue0==1)\nTempValue1=2\nendif" },
        { "ifnotequal(0,TempValue0,1)\nelse\nendif", "if TempValue0!=1\nelse\nendif" },
        { "if(TempValue0>0)\nendif\nIfLowerOrEqual(2,TempValue0,Object.Value1)\nendif",
          "if(TempValue0>0)\nendif\nif(TempValue0<=Object.Value1)\nendif" },
        { "WLower(0,TempValue0,5)\nTempValue0++\nloop", "while TempValue0<5\nTempValue0++\nloop" },
        { "Switch(0,TempValue0)\ncase 1\nTempValue1=1\nbreak\ncase 3\nTempValue1=3\nendswitch",
          "switch TempValue0\ncase 1\nTempValue1=1\nbreak\ncase 3\nTempValue1=3\nendswitch" },
        // Nested in a switch statement: the outer read-ahead skips its cases.
        { "switch TempValue0\ncase 0\nSWITCH(5,TempValue1)\ncase 7\nTempValue2=1\nendswitch\nendswitch",
          "switch TempValue0\ncase 0\nswitch TempValue1\ncase 7\nTempValue2=1\nendswitch\nendswitch" },
    };
    for (const Case &c : cases) {
        const Words fromCall = Statement(c.call);
        const Words callJumps = kt::JumpWords(0, jumpTableDataPos);
        EXPECT_EQ(jumpTableStackPos, 0) << c.call;
        EXPECT_EQ(fromCall, Statement(c.statement)) << c.call;
        EXPECT_EQ(callJumps, kt::JumpWords(0, jumpTableDataPos)) << c.call;
    }

    // Worked by hand: slot 0 is the endif itself (no else), slot 1 past it.
    EXPECT_EQ(Statement("IfEqual(0,TempValue0,1)\nTempValue1=2\nendif"),
              (Words{ 19, 2, 0, 1, 0, 22, 2, 1, 1, 1, 0, 23, 2, 2, 26 }));
    EXPECT_EQ(kt::JumpWords(0, jumpTableDataPos), (Words{ 14, 15 }));
    // The nested switch's range is its own: 7 to 7, one case slot.
    Statement("switch TempValue0\ncase 0\nSwitch(5,TempValue1)\ncase 7\nTempValue2=1\nendswitch\nendswitch");
    EXPECT_EQ(kt::JumpWords(0, 2), (Words{ 0, 0 }));
    EXPECT_EQ(kt::JumpWords(5, 7), (Words{ 7, 7 }));
}

// A row added with a name already taken would leave one of the two
// unreachable: every name must compile to its own number.
TEST_F(ScriptCompilerTest, EveryNameOfTheLanguageCompilesToItsOwnNumber)
{
    globalVariablesCount = 0;
    for (int v = 0; v < VAR_MAX_CNT; ++v) {
        Words words = Statement(std::string("Equal(") + variableNames[v] + ",1)");
        ASSERT_EQ(words.size(), 6u) << variableNames[v];
        EXPECT_EQ(words[3], v) << variableNames[v];
    }
    for (int f = 1; f < FUNC_MAX_CNT; ++f) {
        std::string call = std::string(functions[f].name) + "(";
        for (int o = 0; o < functions[f].opcodeSize; ++o) call += o ? ",1" : "1";
        call += ")";
        kt::CompileFresh("sub ObjectMain\n" + call + "\nendsub\n");
        if (ScriptIsBlockOpener(f) || scriptFunctionFacts[f].family == SCRIPTFUNC_CLOSE)
            continue; // only their statements (or a matching block) emit them
        EXPECT_EQ(scriptData[0], f) << call;
        EXPECT_EQ(scriptDataPos, 2 + 2 * functions[f].opcodeSize) << call;
    }
}

// Every built-in alias compiles to its number, those the alias table holds
// twice (FX_SCALE, FX_ROTATE, FX_INK) included, and the table has no
// alias this list does not know.
TEST_F(ScriptCompilerTest, EveryBuiltinAliasCompilesToItsValue)
{
    struct Case {
        const char *name;
        int value;
    };
    const Case cases[] = {
        { "true", 1 }, { "false", 0 }, { "FX_SCALE", 0 }, { "FX_ROTATE", 1 }, { "FX_INK", 2 }, { "FX_TINT", 3 },
        { "PRESENTATION_STAGE", 0 }, { "REGULAR_STAGE", 1 }, { "BONUS_STAGE", 2 }, { "SPECIAL_STAGE", 3 },
        { "MENU_1", 0 }, { "MENU_2", 1 }, { "C_TOUCH", 0 }, { "C_BOX", 1 }, { "C_PLATFORM", 2 },
        { "INK_NONE", 0 }, { "INK_BLEND", 1 }, { "INK_TINT", 2 },
        { "FLIP_NONE", 0 }, { "FLIP_X", 1 }, { "FLIP_Y", 2 }, { "FLIP_XY", 3 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Statement(std::string("TempValue0=") + c.name), (Words{ 1, 1, 0, 22, 2, c.value })) << c.name;
    for (int a = 0; a < ALIAS_BUILTIN_COUNT; ++a) {
        bool known = false;
        for (const Case &c : cases) known = known || strcmp(c.name, aliases[a].name) == 0;
        EXPECT_TRUE(known) << aliases[a].name;
    }
}

TEST_F(ScriptCompilerTest, ClearScriptDataResetsEntriesButNotFrameCounts)
{
    kt::CompileFresh("sub ObjectMain\nTempValue0=1\nendsub\nsub PlayerMain\nendsub\n");
    objectScriptList[2].frameCount = 9;
    objectScriptList[2].spriteSheetID = 4;
    scriptFrameCount = 12;
    ClearScriptData();
    EXPECT_EQ(scriptDataPos, 0);
    EXPECT_EQ(scriptData[0], 0);
    EXPECT_EQ(objectScriptList[2].subMain.scriptCodePtr, SCRIPTCODE_EMPTY);
    EXPECT_EQ(objectScriptList[2].subMain.jumpTablePtr, JUMPTABLE_EMPTY);
    EXPECT_EQ(objectScriptList[2].frameCount, 9);
    EXPECT_EQ(objectScriptList[2].spriteSheetID, 0);
    EXPECT_EQ(objectScriptList[2].frameStartPtr, scriptFrames);
    EXPECT_EQ(scriptFrameCount, 0);
    EXPECT_EQ(playerScriptList[0].scriptCodePtr_PlayerState[200], SCRIPTCODE_EMPTY);
    EXPECT_EQ(playerScriptList[1].jumpTablePtr_PlayerMain, JUMPTABLE_EMPTY);
}

} // namespace
