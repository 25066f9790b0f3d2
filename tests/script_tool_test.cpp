/*
 * Runs the built tool's `script dump` and `script check` through the shell on small scripts
 * written to a temporary folder, then compares the printed text and the exit code. Dump tests pin
 * the numbers a stage load would store; check tests pin which source line is reported, as what,
 * and in which order. The exit codes expected here are 0 for a check with nothing to report, 1
 * when a script has reports, and 2 when the call or the game given to it is refused. Line numbers
 * count from 1 within the script text, so adding a line to a script shifts the numbers expected
 * after it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.hpp"

namespace {

// A temporary folder of a test's own plus the two steps the tests repeat: write a script, run the
// tool on it. The folder is made as the object is constructed, so a derived fixture can build
// paths from `dir` in its own member initialisers.
struct Tool {
    std::string dir = kt::MakeTempDir();

    // Returns the full path, which is what goes on the command line and what the tool prints in
    // front of its reports. The name may contain folders, as in "game/scripts/Field/Crab.txt", and
    // writing the same name again replaces the text, which the damaged-manifest test relies on.
    std::string File(const std::string &name, const std::string &text)
    {
        std::string path = dir + "/" + name;
        kt::WriteFile(path, text);
        return path;
    }

    // Only the tool's own path is quoted here. The arguments reach the shell as given, so that one
    // string can hold several of them; a caller must quote each path itself.
    kt::RunResult Script(const std::string &args) { return kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " script " + args); }
};

// (line, "error"|"warning") of every report of `script check`, in order.
std::vector<std::pair<int, std::string>> Reports(const std::string &out, const std::string &file)
{
    std::vector<std::pair<int, std::string>> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // A line that does not start with "file:" fails the test but does not stop the loop, so
        // the rest of the output is still parsed. A line with no number at that place makes stoi
        // throw, which gtest reports as a failure too.
        EXPECT_EQ(line.compare(0, file.size() + 1, file + ":"), 0) << line;
        size_t lineStart = file.size() + 1;
        size_t colon = line.find(':', lineStart);
        size_t level = line.find(':', colon + 1);
        // For "f.txt:17: error: ..." lineStart is 6, colon is 8 and level is 15. The number is the
        // 2 characters from 6; the word starts at 10, past the colon and the space, and has 15 - 8
        // - 2 = 5 characters, "error".
        result.emplace_back(std::stoi(line.substr(lineStart, colon - lineStart)),
                            line.substr(colon + 2, level - colon - 2));
    }
    return result;
}

// The whole output is compared, so a change to the compiler's stores or to the dump's layout shows
// up here. The script files are numbered as types from 2 in the order given, and the player
// script's code comes after theirs although its option stands before them.
TEST(ScriptToolTest, DumpPrintsTheStoresOfAStageLoad)
{
    Tool t;
    std::string a = t.File("a.txt", "sub ObjectMain\nRand(Object.Value1[+ArrayPos1],16)\nendsub\n");
    std::string b = t.File("b.txt", "sub ObjectDraw\nif(Score==2)\nendif\nendsub\n");
    std::string p = t.File("p.txt", "sub PlayerMain\nTempValue0=1\nendsub\nsub PlayerState 2\nTempValue0=2\nendsub\n");
    kt::RunResult r = t.Script("dump --globals Lives,Score --player " + kt::Quote(p) + " " + kt::Quote(a) + " " +
                               kt::Quote(b));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The code starts follow from the lengths: a.txt's main takes 9 numbers (0 to 8), b.txt's draw
    // 12 (9 to 20), PlayerMain 7 (21 to 27) and PlayerState 2 another 7 (28 to 34), which makes
    // scriptDataPos 35. The block of each sub ends with a 0. The pair 262143 16383 is printed for
    // a sub that the script does not have.
    EXPECT_EQ(r.out, "scriptDataPos 35\n"
                     "jumpTableDataPos 2\n"
                     "code 37 1 2 1 1 15 2 16 0 19 2 0 1 1 0 1 55 2 2 26 0 1 1 0 22 2 1 0 1 1 0 22 2 2 0\n"
                     "jump 10 11\n"
                     "type 2 main 0 0 interaction 262143 16383 draw 262143 16383 startup 262143 16383\n"
                     "type 3 main 262143 16383 interaction 262143 16383 draw 9 0 startup 262143 16383\n"
                     "player 0 main 21 2\n"
                     "player 0 state 2 28 0\n");

    // An empty script stores nothing, and the dump then has no type line for it either. The words
    // "code" and "jump" stay, without a trailing space.
    std::string empty = t.File("empty.txt", "");
    r = t.Script("dump " + kt::Quote(empty));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "scriptDataPos 0\njumpTableDataPos 0\ncode\njump\n");
}

// No --globals here: the names come from the binary configuration that the helper writes. Rings is
// third in the list, so its index is 2.
TEST(ScriptToolTest, DumpTakesGlobalNamesFromTheGameConfiguration)
{
    Tool t;
    kt::GameConfigSpec spec;
    spec.globals = { { "Lives", 3 }, { "Score", 0 }, { "Rings", 0 } };
    kt::WriteGameConfig(t.dir, spec);
    std::string a = t.File("a.txt", "sub ObjectMain\nRings=1\nendsub\n");
    kt::RunResult r = t.Script("dump --config " + kt::Quote(t.dir + "/Data/Game/GameConfig.bin") + " " + kt::Quote(a));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The 2 before the 55 is the index of Rings; in the dump test above Score, second in its list,
    // has a 1 in the same place. Searching from "code" to the line break pins the whole code block
    // and leaves the other lines of the dump open.
    EXPECT_NE(r.out.find("code 1 1 1 0 2 55 2 1 0\n"), std::string::npos) << r.out;
}

// One script collects the mistakes, so the test also shows that the checker goes on after each of
// them and that one mistake does not bring up false reports on the lines after it.
TEST(ScriptToolTest, CheckReportsWhatTheCompilerDrops)
{
    Tool t;
    std::string script = t.File("bad.txt", "#alias 1:ONE\n"                            // 1
                                           "TempValue0=1\n"                            // 2 outside a sub
                                           "sub ObjectMain\n"                          // 3
                                           "Foo(1)\n"                                  // 4 unknown function
                                           "Object.Valu0=1\n"                          // 5 unknown variable
                                           "Add(TempValue0)\n"                         // 6 too few operands
                                           "TempValue0=0x1f\n"                         // 7 lower-case hex
                                           "LoadSpriteSheet(\"a//b.gif\")\n"           // 8 string cut
                                           "switch TempValue0\n"                       // 9
                                           "case 1\n"                                  // 10
                                           "case X\n"                                  // 11 bad case label
                                           "break\n"                                   // 12
                                           "endswitch\n"                               // 13
                                           "break\n"                                   // 14 no open switch
                                           "TempValue0=" + std::string(260, '1') + "\n" // 15 too long
                                           "if(TempValue0==ONE)\n"                     // 16
                                           "endsub\n"                                  // 17 if left open
                                           "sub PlayerState Q\n"                       // 18 bad state number
                                           "endsub\n"                                  // 19 stray endsub
                                           "sub ObjectMain\n"                          // 20 duplicate header
                                           "TempValue0=1\n"                            // 21
                                           "sub ObjectDraw\n"                          // 22 missing endsub
                                           "endsub\n"                                  // 23
                                           "sub ObjectStartup\n"                       // 24 no endsub at all
                                           "TempValue0=1\n");                          // 25
    kt::RunResult r = t.Script("check " + kt::Quote(script));
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::pair<int, std::string>> expected = {
        { 2, "warning" }, { 4, "error" },  { 5, "error" },  { 6, "error" },  { 7, "error" },
        { 8, "error" },   { 11, "error" }, { 14, "error" }, { 15, "error" }, { 17, "error" },
        { 18, "error" },  { 19, "warning" }, { 20, "error" }, { 22, "error" }, { 24, "error" },
    };
    EXPECT_EQ(Reports(r.out, script), expected) << r.out;
}

// An unknown name gets the nearest one the compiler knows at that line: a
// built-in, an alias defined above it or a global variable; a name far from
// all of them gets no guess.
TEST(ScriptToolTest, CheckSuggestsTheNameMeant)
{
    Tool t;
    std::string script = t.File("names.txt", "sub ObjectMain\n"
                                             "DrawSprit(0)\n"
                                             "TempValue0=SPEEED\n"
                                             "#alias 3:SPEED\n"
                                             "endsub\n"
                                             "#alias 4:SPEED\n"
                                             "sub ObjectDraw\n"
                                             "TempValue0=SPEEED\n"
                                             "TempValue0=Scor\n"
                                             "Object.value9=1\n"
                                             "Frobnicate(1)\n"
                                             "endsub\n");
    kt::RunResult r = t.Script("check --globals Score,Lives " + kt::Quote(script));
    EXPECT_EQ(r.exitCode, 1);
    const std::string f = script + ":";
    // The full text is compared, so the wording, the order and the absence of a hint are all
    // pinned. 'Object.value9' differs from 'Object.Value0' in the case of one letter and in the
    // digit and is still near enough for a guess; 'Frobnicate' is not.
    EXPECT_EQ(r.out, f + "2: error: unknown function 'DrawSprit'; line dropped; did you mean 'DrawSprite'?\n" +
                         f + "3: error: unknown variable 'SPEEED' compiled as Object.Type\n" +
                         f + "4: error: #alias inside a subroutine is ignored\n" +
                         f + "8: error: unknown variable 'SPEEED' compiled as Object.Type; did you mean 'SPEED'?\n" +
                         f + "9: error: unknown variable 'Scor' compiled as Object.Type; did you mean 'Score'?\n" +
                         f + "10: error: unknown variable 'Object.value9' compiled as Object.Type; did you mean "
                             "'Object.Value0'?\n" +
                         f + "11: error: unknown function 'Frobnicate'; line dropped\n");
}

// A misspelt sub header is one error with the header meant; the lines of its
// body, which the compiler passes over up to their endsub, say nothing more.
// After it, lines outside a subroutine are told again, and the next header
// compiles.
TEST(ScriptToolTest, CheckNamesAMisspeltSubHeaderOnce)
{
    Tool t;
    std::string script = t.File("subs.txt", "sub ObjectMian\n"         // 1
                                            "Object.Value0++\n"        // 2
                                            "if Object.Value0 > 3\n"   // 3
                                            "Object.Value0 = 0\n"      // 4
                                            "endif\n"                  // 5
                                            "endsub\n"                 // 6
                                            "TempValue0 = 1\n"         // 7
                                            "endsub\n"                 // 8
                                            "sub ObjectDraw\n"         // 9
                                            "DrawSprite(0)\n"          // 10
                                            "endsub\n"                 // 11
                                            "SUB Frobnicate\n"         // 12
                                            "TempValue0 = 2\n"         // 13
                                            "sub ObjectStartup\n"      // 14
                                            "TempValue0 = 3\n"         // 15
                                            "endsub\n");               // 16
    kt::RunResult r = t.Script("check " + kt::Quote(script));
    EXPECT_EQ(r.exitCode, 1);
    const std::string f = script + ":";
    EXPECT_EQ(r.out, f + "1: error: unknown sub header 'ObjectMian': its lines up to endsub are ignored; did you "
                         "mean 'ObjectMain'?\n" +
                         f + "7: warning: statement outside a subroutine is ignored\n" +
                         f + "8: warning: endsub outside a subroutine is ignored\n" +
                         f + "12: error: unknown sub header 'Frobnicate': its lines up to endsub are ignored\n");
    // The subroutines after them compile as ever.
    r = t.Script("dump " + kt::Quote(script));
    // Draw starts at code 0, which proves that the skipped body stored nothing before it, and main
    // keeps the numbers of a missing sub. The search stops after "startup " and so leaves that
    // sub's position open.
    EXPECT_NE(r.out.find("type 2 main 262143 16383 interaction 262143 16383 draw 0 0 startup "), std::string::npos)
        << r.out;
}

// The first operand of such a call is the block's index in the jump table. The right index still
// compiles and only gets a warning; one that is already taken is an error.
TEST(ScriptToolTest, CheckWarnsAboutBlockOpenersWrittenAsCalls)
{
    Tool t;
    std::string script = t.File("calls.txt", "sub ObjectMain\n"            // 1
                                             "IfEqual(0,TempValue0,1)\n"   // 2 compiled as an if
                                             "endif\n"                     // 3
                                             "WEqual(0,TempValue0,1)\n"    // 4 index 0 is taken
                                             "Switch(2,TempValue0)\n"      // 5 compiled as a switch
                                             "case 1\n"                    // 6
                                             "endswitch\n"                 // 7
                                             "endsub\n");
    kt::RunResult r = t.Script("check " + kt::Quote(script));
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::pair<int, std::string>> expected = { { 2, "warning" }, { 4, "error" }, { 5, "warning" } };
    EXPECT_EQ(Reports(r.out, script), expected) << r.out;
    EXPECT_NE(r.out.find("'WEqual' written as a call needs the block index 2"), std::string::npos) << r.out;
}

// The script puts together accepted ways of writing: indentation, a case label with and without a
// colon, a closing semicolon, conditions with and without parentheses, array offsets and negative
// operands. It has one wrong name on purpose, which shows that the checker does read these lines
// and is not silent for another reason.
TEST(ScriptToolTest, CheckIsSilentOnCleanScripts)
{
    Tool t;
    std::string script = t.File("clean.txt", "// A platform that rides up and down.\n"
                                             "#alias 0:STATE_IDLE\n"
                                             "#alias 1:STATE_MOVE\n"
                                             "\n"
                                             "sub ObjectMain\n"
                                             "  switch Object.State\n"
                                             "  case STATE_IDLE\n"
                                             "    if(Object.Value0>=0x10)\n"
                                             "      Object.State=STATE_MOVE\n"
                                             "    else\n"
                                             "      Object.Value0++\n"
                                             "    endif\n"
                                             "    break\n"
                                             "  case STATE_MOVE:\n"
                                             "    Sin(TempValue0,Object.Angle)\n"
                                             "    Object.YPos+=TempValue0;\n"
                                             "    while TempValue1<4\n"
                                             "      TempValue1++\n"
                                             "    loop\n"
                                             "    break\n"
                                             "  default:\n"
                                             "    Object.State=STATE_IDLE\n"
                                             "  endswitch\n"
                                             "  Lives-=1\n"
                                             "  Object.Value1[+1]=Object.Value1[ArrayPos0]\n"
                                             "endsub\n"
                                             "\n"
                                             "sub ObjectStartup\n"
                                             "  LoadSpriteSheet(\"Global/Items.gif\")\n"
                                             "  SpriteFrame(-8,-8,16,16,0,0)\n"
                                             "endsub\n"
                                             "sub PlayerState 3\n"
                                             "  DefaultGroundMovement()\n"
                                             "endsub\n");
    kt::RunResult r = t.Script("check --globals Lives " + kt::Quote(script));
    // Object.Angle is no variable: the only report.
    EXPECT_EQ(Reports(r.out, script), (std::vector<std::pair<int, std::string>>{ { 15, "error" } })) << r.out;
    EXPECT_EQ(r.exitCode, 1);

    // 12 is the length of "Object.Angle", so exactly that name is replaced. Were it no longer in
    // the script, find would return npos and replace would throw, so the test cannot pass on an
    // unchanged file.
    std::string fixed = t.File("fixed.txt", kt::ReadText(script).replace(kt::ReadText(script).find("Object.Angle"),
                                                                          12, "Object.Rotation"));
    r = t.Script("check --globals Lives " + kt::Quote(fixed));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(ScriptToolTest, CheckReportsStoreOverflowAtTheRefusedLine)
{
    Tool t;
    std::string text;
    for (int i = 0; i < 104; ++i) text += "#alias " + std::to_string(i) + ":A" + std::to_string(i) + "\n";
    text += "sub ObjectMain\nTempValue0=A102\nendsub\n";
    std::string script = t.File("aliases.txt", text);
    kt::RunResult r = t.Script("check " + kt::Quote(script));
    EXPECT_EQ(Reports(r.out, script), (std::vector<std::pair<int, std::string>>{ { 104, "error" } })) << r.out;
    EXPECT_EQ(r.exitCode, 1);
}

// Switch bodies that span subroutines with an alias added in each gap make
// every inner switch read the rest of the file again; past a few times the
// file's length, the switches left are refused instead.
TEST(ScriptToolTest, CheckReportsSwitchesReadAheadTooOften)
{
    Tool t;
    std::string text = "sub ObjectMain\nswitch TempValue0\ncase 1\n";
    // Each round closes the sub but not the switch, adds an alias in the gap and opens a new sub
    // with another switch. A round is 5 lines long, so the switch lines are 7 + 5i, and the last
    // one (i = 9) is at 52.
    for (int i = 0; i < 10; ++i)
        text += "endsub\n#alias " + std::to_string(i) + ":A" + std::to_string(i) +
                "\nsub ObjectDraw\nswitch TempValue1\ncase 1\n"; // switch lines 7, 12, ... 52
    // Eleven: the outer switch and the ten inner ones are all closed only here, so a search for
    // the end of any of them has to run through the rest of the text.
    for (int i = 0; i < 11; ++i) text += "endswitch\n";
    text += "endsub\n";
    std::string script = t.File("respan.txt", text);
    kt::RunResult r = t.Script("check " + kt::Quote(script));
    EXPECT_EQ(r.exitCode, 1);
    std::vector<int> refused;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The text repeats the ObjectDraw header and so may get other reports as well; only those
        // about reading ahead count here. stoi stops at the colon after the line number.
        if (line.find("read ahead more than") != std::string::npos)
            refused.push_back(std::stoi(line.substr(script.size() + 1)));
    }
    // This has to be an ASSERT, because front() and back() on an empty vector are undefined. The
    // checks after it leave the exact limit open: the switches at 7 and 12 must still be accepted,
    // and the last one must be refused.
    ASSERT_FALSE(refused.empty()) << r.out;
    EXPECT_GT(refused.front(), 12);
    EXPECT_EQ(refused.back(), 52);
}

// A game source folder as the builder reads it: two manifest types, a stage
// that adds one after them and a stage that loads only its own, plus a stage
// folder name and a linked folder that lead out of the source folder.
struct GameFolder : Tool {
    // Uses `dir`, which is ready because the base class is constructed before this member. The
    // game is a subfolder so that "outside" can lie next to it, within the same temporary folder.
    std::string src = dir + "/game";

    GameFolder()
    {
        // The manifest's types are numbered from 2: HUD is 2 and Coin is 3. Field adds its Crab
        // after them as 4, while Cave turns the shared list off, so that its Bat is 2.
        File("game/game.json", R"({
  "title": "T", "palette": "p.png",
  "scripts": [ { "name": "HUD", "script": "Game/HUD.txt" }, { "name": "Coin", "script": "Game/Coin.txt" } ],
  "variables": [ { "name": "Lives", "value": 3 }, { "name": "Coins", "value": 0 } ],
  "stages": { "presentation": [ { "folder": "Field", "act": "1", "name": "F" },
                                { "folder": "Cave", "act": "1", "name": "C" },
                                { "folder": "../outside", "act": "1", "name": "O" },
                                { "folder": "Linked", "act": "1", "name": "L" } ] }
})");
        File("game/stages/Field/stage.json", R"({ "scripts": [ { "name": "Crab", "script": "Field/Crab.txt" } ] })");
        File("game/stages/Cave/stage.json",
             R"({ "globalScripts": false, "scripts": [ { "name": "Bat", "script": "Cave/Bat.txt" } ] })");
        // The type Outsider exists just in this file, which the link below makes reachable as
        // stages/Linked/stage.json. If a check offered a number for that name, it would have
        // followed the link out of the game. The link is made last, as it needs the stages folder
        // that the files above bring into being.
        File("outside/stage.json", R"({ "scripts": [ { "name": "Outsider", "script": "Game/HUD.txt" } ] })");
        kt::Run("ln -s " + kt::Quote(dir + "/outside") + " " + kt::Quote(src + "/stages/Linked"));
    }
};

TEST(ScriptToolTest, CheckInAGameKnowsItsVariablesAndNamesItsTypes)
{
    GameFolder g;
    const std::string body = "sub ObjectMain\nCoins+=1\nLives=Coinz\nObject.Type=Crab\nObject.Type=Bat\n"
                             "Object.Type=coin\nObject.Type=Outsider\nendsub\n";
    const std::string crab = g.File("game/scripts/Field/Crab.txt", body);
    const std::string player = g.File("game/scripts/Players/Hero.txt", body);
    kt::RunResult r = g.Script("check --game " + kt::Quote(g.src) + " " + kt::Quote(crab) + " " + kt::Quote(player));
    EXPECT_EQ(r.exitCode, 1);
    auto unknown = [](const std::string &file, int line, const std::string &name, const std::string &hint) {
        return file + ":" + std::to_string(line) + ": error: unknown variable '" + name + "' compiled as Object.Type" +
               hint + "\n";
    };
    // `numbers` is the text shown to the user and may name a stage ("4 in stage Field"); `first`
    // is the bare number for the two suggestions. The name is repeated as the script spells it:
    // "coin" finds the type Coin despite its case, and the suggested alias is then "#alias
    // 3:coin", which fits the script's own line.
    auto type = [](const std::string &name, const std::string &numbers, int first) {
        const std::string n = std::to_string(first);
        return "; '" + name + "' is the name of object type " + numbers +
               ", which a script names by its number: write " + n + ", or put '#alias " + n + ":" + name +
               "' at the top of the file";
    };
    // Crab.txt belongs to Field, which loads the manifest's types 2 and 3
    // first: Crab is 4 there, and Cave's Bat is not in its reach. A player
    // script (no list names it) runs in every stage and sees every type.
    EXPECT_EQ(r.out, unknown(crab, 3, "Coinz", "; did you mean 'Coins'?") +
                         unknown(crab, 4, "Crab", type("Crab", "4 in stage Field", 4)) +
                         unknown(crab, 5, "Bat", "") + unknown(crab, 6, "coin", type("coin", "3", 3)) +
                         unknown(crab, 7, "Outsider", "") +
                         unknown(player, 3, "Coinz", "; did you mean 'Coins'?") +
                         unknown(player, 4, "Crab", type("Crab", "4 in stage Field", 4)) +
                         unknown(player, 5, "Bat", type("Bat", "2 in stage Cave", 2)) +
                         unknown(player, 6, "coin", type("coin", "3", 3)) + unknown(player, 7, "Outsider", ""));

    // Without the game, its variables are unknown names.
    r = g.Script("check " + kt::Quote(crab));
    EXPECT_NE(r.out.find(crab + ":2: error: unknown variable 'Coins'"), std::string::npos) << r.out;
}

// Starts with a call that works, so the refusals after it are due to what each one changes. A
// refused call exits with 2, prints nothing on standard output and explains itself on the error
// stream, so it cannot be taken for a script with errors, which exits with 1.
TEST(ScriptToolTest, CheckInAGameRefusesWhatItCannotUse)
{
    GameFolder g;
    const std::string script = g.File("game/scripts/Game/HUD.txt", "sub ObjectMain\nLives=1\nendsub\n");
    kt::RunResult r = g.Script("check --game " + kt::Quote(g.src) + " " + kt::Quote(script));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    // In order: a folder without a game.json (it lies one level deeper), --game together with each
    // of the other two sources of variable names, no script to check, and --game without its
    // value. The last item is spelt as a std::string because a loop over a braced list needs
    // elements of one type.
    for (const std::string &args : {"--game " + kt::Quote(g.dir) + " " + kt::Quote(script),
                                    "--game " + kt::Quote(g.src) + " --globals Lives " + kt::Quote(script),
                                    "--game " + kt::Quote(g.src) + " --config x.bin " + kt::Quote(script),
                                    "--game " + kt::Quote(g.src), std::string("--game")}) {
        r = g.Script("check " + args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err, "") << args;
    }
    // This is valid JSON, but a list where an object is needed; the message has to name the file
    // at fault.
    g.File("game/game.json", "[1, 2]");
    r = g.Script("check --game " + kt::Quote(g.src) + " " + kt::Quote(script));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("game.json"), std::string::npos) << r.err;
    EXPECT_EQ(g.Script("dump --game " + kt::Quote(g.src) + " " + kt::Quote(script)).exitCode, 2);
}

// Damaged manifests and stage descriptions give the names they still hold,
// or a refusal; a pipe or a folder where a file belongs is never waited on.
TEST(ScriptToolTest, CheckInAGameReadsDamagedSourcesWithoutHarm)
{
    GameFolder g;
    const std::string script = g.File("game/scripts/Field/Crab.txt", "sub ObjectMain\nLives=Crab\nendsub\n");
    // Cave's stage.json becomes a pipe, which would block a plain open for reading until a writer
    // came, and Lake's becomes a folder. The -p on the last mkdir creates Lake itself as well.
    // Field keeps its good description.
    kt::Run("rm -rf " + kt::Quote(g.src + "/stages/Cave") + " && mkdir -p " + kt::Quote(g.src + "/stages/Cave") +
            " && mkfifo " + kt::Quote(g.src + "/stages/Cave/stage.json") + " && mkdir " +
            kt::Quote(g.src + "/stages/Lake/stage.json") + " -p");
    // A status of 1 means the manifest was usable and the script was checked: Crab is never a
    // variable, so "Lives=Crab" always leaves an error to report. A status of 2 means the manifest
    // was refused, as for the JSON that breaks off and for the empty file.
    const struct {
        const char *manifest;
        int status;
    } cases[] = {
        {R"({"variables": 5, "scripts": [1, null, {"name": 2}], "stages": {"regular": [{"folder": 3}, 7]}})", 1},
        {R"({"variables": [{"name": "Lives"}],
            "stages": {"regular": [{"folder": "Cave"}, {"folder": "Lake"}, {"folder": "Field"}]}})",
         1},
        {R"({"variables": [{"name": "Lives"}], "stages": [1]})", 1},
        {"{\"variables\": [", 2},
        {"", 2},
    };
    for (const auto &c : cases) {
        g.File("game/game.json", c.manifest);
        kt::RunResult r = g.Script("check --game " + kt::Quote(g.src) + " " + kt::Quote(script));
        EXPECT_EQ(r.exitCode, c.status) << c.manifest << "\n" << r.out << r.err;
    }
    // The second manifest still reaches Field's own type through its stage list.
    g.File("game/game.json", cases[1].manifest);
    kt::RunResult r = g.Script("check --game " + kt::Quote(g.src) + " " + kt::Quote(script));
    // Crab is type 2 here, not 4 as in the undamaged game, because this manifest lists no scripts
    // of its own to come before it. Field is listed after Cave and Lake, so the two unreadable
    // descriptions did not end the search.
    EXPECT_NE(r.out.find("'Crab' is the name of object type 2 in stage Field"), std::string::npos) << r.out;
    // The entry for Lives has no "value" and still declares the name, so the script's use of it is
    // not reported.
    EXPECT_EQ(r.out.find("'Lives'"), std::string::npos) << r.out;
}

TEST(ScriptToolTest, UsageErrors)
{
    Tool t;
    EXPECT_EQ(t.Script("").exitCode, 2);
    EXPECT_EQ(t.Script("frobnicate x").exitCode, 2);
    EXPECT_EQ(t.Script("dump --globals").exitCode, 2);
    kt::RunResult r = t.Script("check " + kt::Quote(t.dir + "/missing.txt"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("missing.txt:0: error:"), std::string::npos) << r.out;
}

// What the engine's reader compiles nothing of is an error of one line, as a
// missing file is: a folder, a pipe (which must not block the check), a
// device without end and a file past the 2 GiB the reader takes. A pipe as
// the game configuration is refused the same way, without waiting on it.
TEST(ScriptToolTest, CheckRefusesWhatTheReaderCannotRead)
{
    Tool t;
    const std::string fifo = t.dir + "/pipe.txt", big = t.dir + "/big.txt", folder = t.dir + "/folder.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // truncate changes a file that already exists, so the file is written first. It then starts
    // with a valid script and is refused for its size alone.
    t.File("big.txt", "sub ObjectMain\nendsub\n");
    // 4 GiB is 4294967296 bytes, above the reader's 2147483647. The `ll` is needed because 4 << 30
    // does not fit an int. The added length reads as zeros and, on file systems with sparse files,
    // takes up hardly any disk space.
    ASSERT_EQ(truncate(big.c_str(), 4ll << 30), 0);
    const std::string clean = t.File("clean.txt", "sub ObjectMain\nendsub\n");

    const std::pair<std::string, const char *> cases[] = {
        { folder, "a folder, not a file" },
        { fifo, "not a regular file" },
        { "/dev/zero", "not a regular file" },
        { big, "larger than the engine reads (2147483647 bytes)" },
    };
    for (const auto &c : cases) {
        // A check that opened the pipe would wait for a writer for ever.
        const kt::RunResult r = kt::Run("timeout -s KILL 20 " + kt::Quote(KESTAL_TOOL_BIN) + " script check " +
                                        kt::Quote(c.first));
        // If the tool hung, timeout would kill it after 20 seconds and the exit code would not be
        // 1, so a blocked read ends as a failed test and not as a stuck test run.
        EXPECT_EQ(r.exitCode, 1) << c.first << r.err;
        EXPECT_EQ(r.out, c.first + ":0: error: " + c.second + "; the engine compiles nothing for it\n") << c.first;
    }
    // Past what a stage load compiles (4 MiB), the compiler refuses the file
    // before it reads any of it, and says so.
    const std::string large = t.File("large.txt", "sub ObjectMain\nendsub\n");
    // 5 << 20 is 5242880 bytes: over the 4194304 of a script but far below the reader's 2 GiB, so
    // this reaches the compiler's own limit and its different message.
    ASSERT_EQ(truncate(large.c_str(), 5 << 20), 0);
    const kt::RunResult tooLarge = t.Script("check " + kt::Quote(large));
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_EQ(tooLarge.out, large + ":0: error: the file has 5242880 bytes, more than the 4194304 a script may have; "
                                    "nothing of it is compiled\n");

    const kt::RunResult config = kt::Run("timeout -s KILL 20 " + kt::Quote(KESTAL_TOOL_BIN) + " script check --config " +
                                         kt::Quote(fifo) + " " + kt::Quote(clean));
    // The script itself is fine here, so the refusal is about the configuration. That counts as a
    // bad call, 2, where an unreadable script gives 1.
    EXPECT_EQ(config.exitCode, 2) << config.err;
    EXPECT_NE(config.err.find("cannot read game configuration"), std::string::npos) << config.err;
    // One line break means one message: the failure is not reported a second time further up.
    EXPECT_EQ(std::count(config.err.begin(), config.err.end(), '\n'), 1) << config.err;
}

} // namespace
