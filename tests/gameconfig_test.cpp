/*
 * These tests check three engine services: loading GameConfig.bin, the sine and cosine tables, and
 * the mapping from console keys to logical buttons. The config tests fill a spec, turn it into
 * file bytes, write those into a temporary game folder, then load or walk the file and compare
 * what comes out. Loaded results land in global engine state (Engine, globalVariables, stageList),
 * so each test sets up what it compares. The walk tests go below the loader and record each hook
 * call in one shared text log, which pins both the order of the calls and the file position at the
 * end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "3ds/Console.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "input/Input.hpp"
#include "support/TestSupport.hpp"
#include "support/TrigReference.hpp"

namespace {

class GameConfigTest : public ::testing::Test
{
protected:
    // Must stay declared before dir, whose initializer calls game.Path(); members are initialized
    // in declaration order.
    kt::ScopedGameDir game;
    std::string dir = game.Path();
    // Writes by absolute path but loads by the relative one, so it relies on the game folder set
    // up by the fixture. A second call replaces the earlier file, which lets one test load many
    // variants. The result is the loader's own.
    bool Load(const std::vector<uint8_t> &bytes)
    {
        kt::WriteFile(dir + "/Data/Game/GameConfig.bin", bytes);
        return Engine.LoadGameConfig("Data/Game/GameConfig.bin");
    }
};

TEST_F(GameConfigTest, ReadsTextsGlobalsAndListsInEngineOrder)
{
    kt::GameConfigSpec spec;
    spec.windowText = "My Game";
    spec.description = "About it";
    spec.scripts = { "Global/A.txt", "Global/B.txt" };
    // 256 does not fit in one byte and -2 needs its sign kept, so a value read too narrowly or as
    // unsigned would show up here.
    spec.globals = { { "Lives", 256 }, { "Minus", -2 } };
    spec.soundEffects = { "Jump.wav" };
    spec.players = { { "Hero.ani", "Hero.txt", "HERO" } };
    spec.lists[0] = { { "Title", "1", "TITLE", 0 } };
    // Both entries share a folder and differ in id and name. The first has the flag byte 2, not 1:
    // any nonzero value must count as highlighted.
    spec.lists[1] = { { "Zone1", "1", "ZONE 1", 2 }, { "Zone1", "2", "ZONE 1 B", 0 } };
    spec.lists[2] = { { "Special", "1", "SPECIAL", 1 } };
    ASSERT_TRUE(Load(kt::BuildGameConfig(spec)));
    EXPECT_STREQ(Engine.gameWindowText, "My Game");
    EXPECT_STREQ(Engine.gameDescriptionText, "About it");
    ASSERT_EQ(globalVariablesCount, 2);
    EXPECT_STREQ(globalVariableNames[0], "Lives");
    EXPECT_EQ(globalVariables[0], 256);
    EXPECT_EQ(globalVariables[1], -2);
    EXPECT_EQ(stageListCount[STAGELIST_PRESENTATION], 1);
    EXPECT_EQ(stageListCount[STAGELIST_REGULAR], 2);
    EXPECT_EQ(stageListCount[STAGELIST_SPECIAL], 1);
    // No entries were given for the fourth list, so its count must be read as zero.
    EXPECT_EQ(stageListCount[STAGELIST_BONUS], 0);
    EXPECT_STREQ(stageList[STAGELIST_REGULAR][1].name, "ZONE 1 B");
    EXPECT_STREQ(stageList[STAGELIST_REGULAR][0].folder, "Zone1");
    EXPECT_STREQ(stageList[STAGELIST_REGULAR][0].id, "1");
    EXPECT_TRUE(stageList[STAGELIST_REGULAR][0].highlighted);
    EXPECT_FALSE(stageList[STAGELIST_REGULAR][1].highlighted);
    EXPECT_STREQ(stageList[STAGELIST_SPECIAL][0].folder, "Special");

    // A script could have changed the variable by now; loading again must put the file's 256 back
    // over the 99.
    globalVariables[0] = 99;
    ASSERT_TRUE(Engine.LoadGameConfig("Data/Game/GameConfig.bin"));
    EXPECT_EQ(globalVariables[0], 256);
}

TEST_F(GameConfigTest, MissingFileChangesNothing)
{
    // A marker text. Load() is not used here, since it would create the file that has to be
    // missing.
    StrCopy(Engine.gameWindowText, "Kept");
    EXPECT_FALSE(Engine.LoadGameConfig("Data/Game/GameConfig.bin"));
    EXPECT_STREQ(Engine.gameWindowText, "Kept");
}

TEST_F(GameConfigTest, LongStringsAreCutAndShortFilesReadAsEmpty)
{
    kt::GameConfigSpec spec;
    spec.windowText = std::string(200, 'w');
    // A string is stored behind a single length byte, so 255 is the longest a file can hold, and
    // the description must keep all of it.
    spec.description = std::string(255, 'd');
    spec.globals = { { std::string(100, 'g'), 5 } };
    spec.lists[1] = { { std::string(90, 'f'), std::string(70, 'i'), std::string(255, 'n'), 1 } };
    ASSERT_TRUE(Load(kt::BuildGameConfig(spec)));
    EXPECT_EQ(strlen(Engine.gameWindowText), 63u);
    EXPECT_EQ(strlen(Engine.gameDescriptionText), 255u);
    EXPECT_EQ(strlen(globalVariableNames[0]), 31u);
    // The name before this value is cut to 31 characters, but all 100 bytes must be consumed.
    // Otherwise the value would be read from the middle of the name instead of giving 5.
    EXPECT_EQ(globalVariables[0], 5);
    EXPECT_EQ(strlen(stageList[STAGELIST_REGULAR][0].folder), 63u);
    EXPECT_EQ(strlen(stageList[STAGELIST_REGULAR][0].name), 63u);

    // Every truncation of a full file loads without reading past anything.
    spec = kt::GameConfigSpec();
    spec.globals = { { "A", 1 } };
    spec.players = { { "a", "b", "c" } };
    spec.lists[0] = { { "F", "1", "N", 1 } };
    std::vector<uint8_t> full = kt::BuildGameConfig(spec);
    // Starts at n = 0, the empty file, and stops one byte short of the full one, so the cut falls
    // once at every position.
    for (size_t n = 0; n < full.size(); ++n) {
        ASSERT_TRUE(Load(std::vector<uint8_t>(full.begin(), full.begin() + (long)n)));
        // The full file holds one entry in this list, so a larger count could only come from bytes
        // that are not in the file.
        EXPECT_LE(stageListCount[0], 1);
    }
}

// What a walk hands its hooks, in order, as one line of text.
std::string walkLog;

// The middle text is left out of the log, though its one byte still counts in the file position
// checked below.
void LogTexts(void *, const ConfigString t[3]) { walkLog += "T:" + std::string(t[0].text) + t[2].text + " "; }
// The list number matters for stage lists, where "C5.2=1" means section 5, third list, one entry.
// The other sections log list 0.
void LogCount(void *, int section, int list, int count)
{
    walkLog += "C" + std::to_string(section) + "." + std::to_string(list) + "=" + std::to_string(count) + " ";
}
void LogScript(void *, int i, const ConfigString &s) { walkLog += "S" + std::to_string(i) + ":" + s.text + " "; }
void LogVariable(void *, int i, const ConfigString &s, int v)
{
    walkLog += "V" + std::to_string(i) + ":" + s.text + "=" + std::to_string(v) + " ";
}
// Opens another file in the middle of the walk, as the sound loader does.
void LogSfxOpeningAnother(void *, int i, const ConfigString &s)
{
    walkLog += "X" + std::to_string(i) + ":" + s.text + " ";
    FileInfo saved, other;
    // The walk is still reading its own file, so its state is saved before the close and put back
    // at the end. Without that, the players section would be read from the other file.
    GetFileInfo(&saved);
    CloseFile();
    if (LoadFile("Data/Other.bin", &other)) {
        byte b[4];
        FileRead(b, 4);
    }
    SetFileInfo(&saved);
}
void LogPlayer(void *, int i, const ConfigString t[3])
{
    walkLog += "P" + std::to_string(i) + ":" + t[0].text + t[1].text + t[2].text + " ";
}
void LogStage(void *, int list, int i, const ConfigString t[3], byte h)
{
    // The flag is logged as the raw byte, so a 2 in the file shows as "/2".
    walkLog += "L" + std::to_string(list) + "." + std::to_string(i) + ":" + t[0].text + t[1].text + t[2].text + "/" +
               std::to_string(h) + " ";
}

TEST_F(GameConfigTest, WalkHandsOutEachSectionAndStopsAfterTheLastAsked)
{
    kt::GameConfigSpec spec;
    spec.windowText = "W";
    spec.description = "D";
    spec.scripts = { "S1" };
    spec.globals = { { "G", -7 } };
    spec.soundEffects = { "X.wav" };
    spec.players = { { "a", "b", "c" } };
    spec.lists[2] = { { "F", "1", "N", 2 } };
    kt::WriteFile(dir + "/Data/Game/GameConfig.bin", kt::BuildGameConfig(spec));
    kt::WriteFile(dir + "/Data/Other.bin", std::string("other bytes"));

    // Bytes by hand: texts 2+1+2, scripts 1+3, variables 1+2+4, sounds 1+6,
    // players 1+2+2+2, stage lists 1+1+(1+2+2+2+1)+1.
    struct Case {
        int lastSection;
        // Running total of the section sizes above: 5, 5+4=9, 9+7=16, 16+7=23, 23+7=30, 30+11=41.
        // It shows that the walk stops right after the last section asked for.
        size_t endsAt;
        const char *log;
    } cases[] = {
        { GAMECONFIG_TEXTS, 5, "T:WD " },
        { GAMECONFIG_SCRIPTS, 9, "T:WD C1.0=1 S0:S1 " },
        { GAMECONFIG_VARIABLES, 16, "T:WD C1.0=1 S0:S1 C2.0=1 V0:G=-7 " },
        { GAMECONFIG_SFX, 23, "T:WD C1.0=1 S0:S1 C2.0=1 V0:G=-7 C3.0=1 X0:X.wav " },
        { GAMECONFIG_PLAYERS, 30, "T:WD C1.0=1 S0:S1 C2.0=1 V0:G=-7 C3.0=1 X0:X.wav C4.0=1 P0:abc " },
        { GAMECONFIG_STAGES, 41,
          "T:WD C1.0=1 S0:S1 C2.0=1 V0:G=-7 C3.0=1 X0:X.wav C4.0=1 P0:abc C5.0=0 C5.1=0 C5.2=1 L2.0:F1N/2 C5.3=0 " },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastSection);
        // Filled by position, so the hooks must follow the field order of GameConfigReader.
        GameConfigReader reader = { nullptr, c.lastSection, LogTexts, LogCount, LogScript, LogVariable,
                                    LogSfxOpeningAnother, LogPlayer, LogStage };
        walkLog.clear();
        FileInfo info;
        ASSERT_TRUE(LoadFile(kGameConfigPath, &info));
        EXPECT_FALSE(WalkGameConfig(reader, info));
        // Asked before CloseFile(), while the position still belongs to the walked file.
        EXPECT_EQ(GetFilePosition(), c.endsAt);
        CloseFile();
        EXPECT_EQ(walkLog, c.log);
    }

    // The last byte missing: the walk says it read past the end.
    std::vector<uint8_t> bytes = kt::BuildGameConfig(spec);
    // Leaves 40 of the 41 bytes; the one dropped is the count of the fourth stage list.
    bytes.pop_back();
    kt::WriteFile(dir + "/Data/Game/GameConfig.bin", bytes);
    // All hooks stay null here, so the walk must also work with nobody listening.
    GameConfigReader reader = {};
    reader.lastSection = GAMECONFIG_STAGES;
    FileInfo info;
    ASSERT_TRUE(LoadFile(kGameConfigPath, &info));
    EXPECT_TRUE(WalkGameConfig(reader, info));
    CloseFile();
}

// Expected entries are 512 x sin(i/256 x pi) worked out by hand and truncated
// toward zero; the 256-step entries are the 512-step value at twice the
// index shifted right once, so odd negative values round down (-75 -> -38).
TEST(Trig, TablesMatchTheirDefinition)
{
    // Fills the tables. Each trig test calls it itself, so it can run alone or in any order.
    CalculateTrigAngles();
    struct Entry {
        const int *table;
        int index, value;
    };
    const Entry entries[] = {
        { sinVal512, 0, 0 },       { sinVal512, 1, 6 },       { sinVal512, 32, 195 },    { sinVal512, 64, 362 },
        { sinVal512, 100, 482 },   { sinVal512, 128, 512 },   { sinVal512, 200, 324 },   { sinVal512, 256, 0 },
        { sinVal512, 300, -263 },  { sinVal512, 384, -512 },  { sinVal512, 448, -362 },  { sinVal512, 500, -75 },
        { cosVal512, 0, 512 },     { cosVal512, 64, 362 },    { cosVal512, 100, 172 },   { cosVal512, 128, 0 },
        { cosVal512, 256, -512 },  { cosVal512, 300, -439 },  { cosVal512, 384, 0 },     { cosVal512, 500, 506 },
        { sinVal256, 20, 120 },    { sinVal256, 32, 181 },    { sinVal256, 64, 256 },    { sinVal256, 160, -181 },
        { sinVal256, 224, -181 },  { sinVal256, 250, -38 },   { cosVal256, 20, 225 },    { cosVal256, 100, -198 },
        { cosVal256, 128, -256 },  { cosVal256, 170, -132 },  { cosVal256, 250, 253 },
    };
    for (const Entry &e : entries) {
        const char *name = e.table == sinVal512   ? "sinVal512"
                           : e.table == cosVal512 ? "cosVal512"
                           : e.table == sinVal256 ? "sinVal256"
                                                  : "cosVal256";
        EXPECT_EQ(e.table[e.index], e.value) << name << "[" << e.index << "]";
    }
    // A negative angle reads the entry of its magnitude; angles wrap.
    EXPECT_EQ(sin512(-128), 512);
    EXPECT_EQ(sin512(-100), 482);
    // 640 is 512 + 128, so it reads entry 128, which is 512.
    EXPECT_EQ(sin512(640), 512);
    EXPECT_EQ(cos256(-20), 225);
    EXPECT_EQ(sin256(256 + 20), 120);
}

// Entries where the library's sinf and cosf could round the other way.
TEST(Trig, EveryEntryMatchesCorrectlyRoundedSines)
{
    CalculateTrigAngles();
    // Index 0 is a quarter point too, so the loop starts at 1; with 128, 256 and 384 skipped, 508
    // indices are compared.
    for (int i = 1; i < 512; ++i) {
        if (i % 128 == 0)
            continue; // the quarter points are set exactly
        EXPECT_EQ(sinVal512[i], ReferenceSin512(i)) << i;
        EXPECT_EQ(cosVal512[i], ReferenceCos512(i)) << i;
    }
}

TEST(Input, ConsoleBitsMapToLogicalButtons)
{
    // The rows cover d-pad and circle pad giving the same direction, both sources combined with
    // opposite directions held, each button alone, and keys that must set nothing.
    struct Case {
        uint32_t bits;
        InputData expected;
    } cases[] = {
        { KEY_DUP | KEY_CPAD_UP, { true, false, false, false, false, false, false, false } },
        { KEY_CPAD_DOWN, { false, true, false, false, false, false, false, false } },
        { KEY_DLEFT | KEY_CPAD_RIGHT, { false, false, true, true, false, false, false, false } },
        { KEY_Y, { false, false, false, false, true, false, false, false } },
        { KEY_B, { false, false, false, false, false, true, false, false } },
        { KEY_A, { false, false, false, false, false, false, true, false } },
        { KEY_START, { false, false, false, false, false, false, false, true } },
        { KEY_X | KEY_L | KEY_R | KEY_SELECT, { false, false, false, false, false, false, false, false } },
    };
    for (const Case &c : cases) {
        InputData in;
        // The comparison below is over raw bytes, so the struct starts from known ones.
        memset(&in, 0, sizeof(in));
        CheckAgainstP(&in, 0xFF, c.bits);
        EXPECT_EQ(memcmp(&in, &c.expected, sizeof(in)), 0) << std::hex << c.bits;
    }
    InputData in;
    // Every flag starts as set. The mask 0x01 selects only up, which becomes false because no key
    // is held; the other seven must keep their old value. The 0xFF above updates all eight.
    memset(&in, 1, sizeof(in));
    CheckAgainstP(&in, 0x01, 0);
    EXPECT_FALSE(in.up);
    EXPECT_TRUE(in.down && in.left && in.right && in.A && in.B && in.C && in.start);
}

} // namespace
