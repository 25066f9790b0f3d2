// The INI parser, settings.ini as the engine reads and writes it (every key
// of the settings table, the first-run file, the exit's file as it has
// always come out), and the exit's write under kills at any moment.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "engine/Ini.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/SettingsTable.hpp"
#include "game/Settings.hpp"
#include "host/desktop/DesktopSettings.hpp"
#include "render/Drawing.hpp"
#include "support/TestSupport.hpp"

namespace {

const std::string kGoldens = std::string(KESTAL_SOURCE_DIR) + "/tests/data/settings";

class SettingsTest : public ::testing::Test
{
protected:
    std::string dir;
    std::string path;
    // As large as basePath itself, since the whole buffer is copied out and back, not just its
    // text.
    char oldBase[sizeof(basePath)];

    void SetUp() override
    {
        dir = kt::MakeTempDir();
        path = dir + "/settings.ini";
        memcpy(oldBase, basePath, sizeof(basePath));
        snprintf(basePath, sizeof(basePath), "%s/", dir.c_str());
        Engine = KestalEngine();
        engineDebugMode = false;
        bgmVolume = sfxVolume = 100;
        // The engine's rows alone, unless a test hands the desktop's over.
        host::UseDesktopSettings(nullptr);
    }
    void TearDown() override
    {
        host::UseDesktopSettings(nullptr);
        engineDebugMode = false;
        memcpy(basePath, oldBase, sizeof(basePath));
    }

    // Replaces the whole file and loads it without resetting Engine. A second call in a test
    // therefore shows whether a key now missing goes back to its default or keeps the value loaded
    // before.
    void Settings(const std::string &text)
    {
        kt::WriteFile(path, text);
        InitUserdata();
    }
};

TEST(IniParser, EntryLineForms)
{
    // Blanks around '=' are dropped, but a blank before the key, a missing key or a missing value
    // makes the line no entry. A tab or a carriage return ends the value.
    struct Case {
        const char *line;
        const char *key;   // nullptr: not an entry
        const char *value;
    } cases[] = {
        { "RefreshRate=50", "RefreshRate", "50" },
        { "RefreshRate = 50", "RefreshRate", "50" },
        { "RefreshRate =50", "RefreshRate", "50" },
        { "RefreshRate= 50", "RefreshRate", "50" },
        { "  RefreshRate=50", nullptr, nullptr },
        { "RefreshRate=", nullptr, nullptr },
        { "=50", nullptr, nullptr },
        { "# RefreshRate=50", nullptr, nullptr },
        { "; comment", nullptr, nullptr },
        { "Key=a value\twith tab", "Key", "a value" },
        { "Key=x\r", "Key", "x" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::string d = kt::MakeTempDir();
        kt::WriteFile(d + "/s.ini", std::string("[S]\n") + c.line + "\n");
        IniParser ini((d + "/s.ini").c_str());
        // The section line is in the file as well, so a count of 0 also shows that a header takes
        // up no item.
        if (!c.key) {
            EXPECT_EQ(ini.count, 0);
            continue;
        }
        char value[256] = "unset";
        ASSERT_EQ(ini.GetString("S", c.key, value), 1);
        EXPECT_STREQ(value, c.value);
    }
}

TEST(IniParser, SectionsLineEndsAndFirstOccurrence)
{
    std::string d = kt::MakeTempDir();
    // Mixes all three line ends, "\r\n", "\r" and "\n", and leaves the last line without one. K
    // stands twice in A, where the first value wins, and again in B, which must not be confused
    // with it.
    kt::WriteFile(d + "/s.ini", std::string("Top=1\r\n[A]\rK=first\r\nK=second\n[B]\nK=b"));
    IniParser ini((d + "/s.ini").c_str());
    char v[256];
    ASSERT_EQ(ini.GetString("", "Top", v), 1);
    EXPECT_STREQ(v, "1");
    EXPECT_FALSE(ini.items[0].hasSection);
    ASSERT_EQ(ini.GetString("A", "K", v), 1);
    EXPECT_STREQ(v, "first");
    ASSERT_EQ(ini.GetString("B", "K", v), 1);
    EXPECT_STREQ(v, "b");
    // Section names are compared with their case, so "a" does not find "A".
    EXPECT_EQ(ini.GetString("a", "K", v), 0);
    // A failed lookup must leave the caller's value alone, which is how a default set beforehand
    // survives.
    int i = 7;
    EXPECT_EQ(ini.GetInteger("B", "Missing", &i), 0);
    EXPECT_EQ(i, 7);
}

// Sections keep their whole names (up to 63 characters) when written: two
// long names that share a beginning stay apart, and each reads back whole.
TEST(IniParser, LongSectionNamesAreWrittenWhole)
{
    std::string d = kt::MakeTempDir();
    // Each name has 61 + 1 = 62 characters, just under the limit, and they differ in the last one
    // alone: losing a single character would merge the two sections.
    const std::string a = std::string(61, 'n') + "A", b = std::string(61, 'n') + "B";
    kt::WriteFile(d + "/s.ini", "[" + a + "]\nK=1\n[" + b + "]\nK=2\n");
    IniParser ini((d + "/s.ini").c_str());
    ini.Write((d + "/out.ini").c_str());
    IniParser back((d + "/out.ini").c_str());
    int v = 0;
    ASSERT_EQ(back.GetInteger(a.c_str(), "K", &v), 1);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(back.GetInteger(b.c_str(), "K", &v), 1);
    EXPECT_EQ(v, 2);
}

TEST(IniParser, BoolAndNumberConversions)
{
    std::string d = kt::MakeTempDir();
    kt::WriteFile(d + "/s.ini", std::string("[S]\nA=true\nB=1\nC=TRUE\nD=yes\nE=12abc\nF=0.255\n"));
    IniParser ini((d + "/s.ini").c_str());
    bool b = false;
    ini.GetBool("S", "A", &b);
    EXPECT_TRUE(b);
    ini.GetBool("S", "B", &b);
    EXPECT_TRUE(b);
    // Only the exact lower-case "true" and "1" count as true; other text gives false and is
    // written as such.
    ini.GetBool("S", "C", &b);
    EXPECT_FALSE(b);
    // Set to true again, so that the false below has to come from the call and is not left over
    // from C.
    b = true;
    ini.GetBool("S", "D", &b);
    EXPECT_FALSE(b);
    int i = 0;
    // Reading stops at the first character that is no digit, so "12abc" gives 12 instead of
    // failing.
    ini.GetInteger("S", "E", &i);
    EXPECT_EQ(i, 12);
    float f = 0;
    ini.GetFloat("S", "F", &f);
    EXPECT_FLOAT_EQ(f, 0.255f);
}

TEST(IniParser, LimitsCutInsteadOfOverflowing)
{
    std::string d = kt::MakeTempDir();
    std::string text;
    // 12 sections of 15 keys make 180 entries, more than the table holds. Key7 of Section8 is
    // number 8 * 15 + 8 = 128 and is kept with the value 8 * 100 + 7 = 807; Key0 of Section9 would
    // be number 136 and is dropped.
    for (int s = 0; s < 12; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (int k = 0; k < 15; ++k) text += "Key" + std::to_string(k) + "=" + std::to_string(s * 100 + k) + "\n";
    }
    kt::WriteFile(d + "/s.ini", text);
    IniParser ini((d + "/s.ini").c_str());
    EXPECT_EQ(ini.count, INI_ITEM_COUNT);
    int v = 0;
    EXPECT_EQ(ini.GetInteger("Section8", "Key7", &v), 1);
    EXPECT_EQ(v, 807);
    EXPECT_EQ(ini.GetInteger("Section9", "Key0", &v), 0);

    // Writing more than ten sections keeps the first ten.
    IniParser out;
    // One key per section keeps this far below the item limit, so what is lost here is lost to the
    // section limit: S9 is the tenth section, S10 the eleventh.
    for (int s = 0; s < 12; ++s) out.SetInteger(("S" + std::to_string(s)).c_str(), "K", s);
    out.Write((d + "/out.ini").c_str());
    IniParser back((d + "/out.ini").c_str());
    EXPECT_EQ(back.GetInteger("S9", "K", &v), 1);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(back.GetInteger("S10", "K", &v), 0);

    // Long lines and keys on their own: the line is cut at 255 characters
    // (a value of 255 - 10 = 245 after "LongValue="; a 300-character key
    // loses its '=' and is no entry); keys longer than 63 are ignored.
    std::string d3 = kt::MakeTempDir();
    kt::WriteFile(d3 + "/s.ini", "[Long]\nLongValue=" + std::string(400, 'v') + "\n" + std::string(300, 'k') +
                                     "=1\n" + std::string(64, 'j') + "=2\n" + std::string(63, 'i') + "=3\n");
    IniParser longs((d3 + "/s.ini").c_str());
    // LongValue and the key of 63 characters. The rest of a cut line must be skipped, not read as
    // a new line: the last 45 characters of the long key with their "=1" would otherwise count as
    // a third entry.
    EXPECT_EQ(longs.count, 2);
    char got[256];
    ASSERT_EQ(longs.GetString("Long", "LongValue", got), 1);
    EXPECT_EQ(std::string(got), std::string(245, 'v'));
    EXPECT_EQ(longs.GetInteger("Long", std::string(63, 'i').c_str(), &v), 1);
    EXPECT_EQ(v, 3);

    // A line longer than 255 characters is cut there.
    IniParser longLine;
    std::string d2 = kt::MakeTempDir();
    kt::WriteFile(d2 + "/s.ini", "[S]\nK=" + std::string(400, 'x') + "\n");
    IniParser cut((d2 + "/s.ini").c_str());
    char value[256];
    ASSERT_EQ(cut.GetString("S", "K", value), 1);
    // 255 characters less the two of "K=".
    EXPECT_EQ(strlen(value), 253u);
}

TEST_F(SettingsTest, FirstRunWritesDefaultsWithoutComments)
{
    // The folder is still empty, so this call has to create the file as well as set the defaults.
    InitUserdata();
    std::string text = kt::ReadText(path);
    EXPECT_EQ(text.find(';'), std::string::npos);
    EXPECT_NE(text.find("[Dev]\nDevMenu=false\nEngineDebugMode=false\n"), std::string::npos);
    EXPECT_NE(text.find("ColourMode=1\n"), std::string::npos);
    EXPECT_NE(text.find("[Audio]\nBGMVolume=1.000000\nSFXVolume=1.000000"), std::string::npos);
    EXPECT_EQ(SCREEN_XSIZE, 400);
    EXPECT_EQ(Engine.refreshRate, 60);
    EXPECT_TRUE(Engine.enhancedScaling);
    EXPECT_STREQ(Engine.dataFile, "Data.bin");
}

TEST_F(SettingsTest, ReadsValuesAndDefaults)
{
    Settings("[Dev]\nDevMenu=1\nDataFile=Game.bin\n[Window]\nRefreshRate = 50\nScreenWidth=320\n[Audio]\n"
             "BGMVolume=0.255\nSFXVolume=1.5\n");
    EXPECT_TRUE(Engine.devMenu);
    EXPECT_STREQ(Engine.dataFile, "Game.bin");
    EXPECT_EQ(Engine.refreshRate, 50);
    // What is derived from the width must follow it: the centre is 320 / 2 = 160, and the object
    // border lies 128 beyond the width, at 448.
    EXPECT_EQ(SCREEN_XSIZE, 320);
    EXPECT_EQ(SCREEN_CENTERX, 160);
    EXPECT_EQ(OBJECT_BORDER_X2, 448);
    // 0.255 of 100 is 25.5, which is cut to 25, not rounded; 1.5 would be 150 and is held at 100.
    EXPECT_EQ(bgmVolume, 25);
    EXPECT_EQ(sfxVolume, 100);
    EXPECT_EQ(Engine.fastForwardSpeed, 8);
    EXPECT_TRUE(Engine.enhancedScaling);

    // The indented line is no entry, so the rate returns from 50 to the default 60. A negative
    // volume is held at 0, and DevMenu, now missing, is false again.
    Settings("[Window]\n  RefreshRate=50\n[Audio]\nBGMVolume=-0.2\n");
    EXPECT_EQ(Engine.refreshRate, 60);
    EXPECT_EQ(bgmVolume, 0);
    EXPECT_FALSE(Engine.devMenu);

    // The key stands before the section line and so does not belong to [Window]; the default 1 is
    // used, not 2.
    Settings("ColourMode=2\n[Window]\n");
    EXPECT_EQ(Engine.colourMode, 1);
}

TEST_F(SettingsTest, ScreenWidthBeyondTheScreenIsCut)
{
    Settings("[Window]\nScreenWidth=4000\n");
    EXPECT_EQ(SCREEN_XSIZE, 400);
    Settings("[Window]\nScreenWidth=-5\n");
    EXPECT_EQ(SCREEN_XSIZE, 16);
}

TEST_F(SettingsTest, ExitRewritesEverySettingAndReadsBackTheSame)
{
    Settings("[Window]\nColourMode=2\n");
    EXPECT_EQ(Engine.colourMode, 2);
    // Changed in memory alone, so the file can get 3 and 0.42 from nowhere but the current
    // globals.
    Engine.startStage = 3;
    sfxVolume = 42;
    writeSettings();
    std::string text = kt::ReadText(path);
    const char *expectedStart =
        "\n[Dev]\n; Enable this flag to activate dev menu via the ESC key\nDevMenu=false\n"
        "; Enable this flag to activate features used for debugging the engine (may result in slightly slower game "
        "speed)\nEngineDebugMode=false\n; Sets the starting category ID\nStartingCategory=0\n";
    // Searching backwards from position 0 can match only there, so this checks that the file
    // begins with the expected text.
    EXPECT_EQ(text.rfind(expectedStart, 0), 0u) << text;
    for (const char *needle : { "ColourMode=2\n", "\n[Window]\n", "\n\n[Audio]\nBGMVolume=1.000000\nSFXVolume=0.420000\n",
                                "[Keyboard 1]\n; Keyboard Mappings for P1 (Based on: ", "\nStart=0\n\n[Controller 1]\nUp=0\n",
                                "StartingScene=3\n", "; Determines what Dalvo file will be loaded\nDataFile=Data.bin\n" })
        EXPECT_NE(text.find(needle), std::string::npos) << needle;
    // The file ends in exactly one line break, although a blank line stands before each section.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.substr(text.size() - 2), "\n\n");

    // The copy keeps the values to compare with; the new Engine then has nothing but defaults
    // until the file is read.
    KestalEngine before = Engine;
    Engine = KestalEngine();
    InitUserdata();
    EXPECT_EQ(Engine.colourMode, before.colourMode);
    EXPECT_EQ(Engine.startStage, 3);
    EXPECT_EQ(sfxVolume, 42);
    EXPECT_EQ(Engine.enhancedScaling, before.enhancedScaling);
}

// Files and links planted beside settings.ini under the names a temporary
// file could take are never written through.
TEST_F(SettingsTest, WriteNeverGoesThroughWhatIsPlantedBesideTheFile)
{
    std::string outside = kt::MakeTempDir() + "/victim";
    kt::WriteFile(outside, std::string("precious"));
    // The second name carries this process's id and a counter of 0, so it is taken even if
    // temporary names differ from process to process.
    const std::string planted[] = { path + ".tmp", path + "." + std::to_string(getpid()) + ".0.tmp" };
    for (const std::string &p : planted) ASSERT_EQ(symlink(outside.c_str(), p.c_str()), 0);
    writeSettings();
    EXPECT_EQ(kt::ReadText(outside), "precious");
    EXPECT_NE(kt::ReadText(path).find("StartingScene=0"), std::string::npos);
    // Nothing but the planted links is left beside the file.
    int entries = 0;
    for (const std::string &name : kt::ListDir(dir)) entries += name != "settings.ini";
    EXPECT_EQ(entries, 2);
}

// What a writer killed between naming its finished file and renaming it
// left beside settings.ini goes with the next write; a file another live
// writer may still be filling, or a link, stays.
TEST_F(SettingsTest, TheNextWriteRemovesWhatAKilledWriterLeft)
{
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string left = path + "." + std::to_string(dead) + ".0.tmp";
    const std::string live = path + "." + std::to_string(getpid()) + ".7.tmp";
    const std::string link = path + "." + std::to_string(dead) + ".1.tmp";
    const std::string other = dir + "/other.ini." + std::to_string(dead) + ".0.tmp";
    kt::WriteFile(left, std::string("finished"));
    kt::WriteFile(live, std::string("being written"));
    kt::WriteFile(other, std::string("another file's"));
    ASSERT_EQ(symlink(other.c_str(), link.c_str()), 0);
    writeSettings();
    EXPECT_FALSE(kt::FileExists(left));
    EXPECT_EQ(kt::ReadText(live), "being written");
    EXPECT_EQ(kt::ReadText(other), "another file's");
    struct stat st;
    EXPECT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_NE(kt::ReadText(path).find("StartingScene=0"), std::string::npos);
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFileAndSaysWhatFailed)
{
    // The failure messages are looked for in log.txt, which is written in debug mode only.
    engineDebugMode = true;
    // settings.ini is a folder: the new file cannot replace it.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    // A file inside keeps the folder from being empty and shows afterwards that it was left as it
    // was.
    kt::WriteFile(path + "/keep", std::string("x"));
    writeSettings();
    EXPECT_EQ(kt::ReadText(path + "/keep"), "x");
    EXPECT_EQ(kt::ListDir(dir).size(), 2u); // the folder and log.txt: no temporary file left
    std::string log = kt::ReadText(dir + "/log.txt");
    EXPECT_NE(log.find("ERROR: Couldn't replace file '" + path + "'!"), std::string::npos) << log;

    // The file opened, but its bytes could not be written.
    ASSERT_EQ(system(("rm -rf " + kt::Quote(path)).c_str()), 0);
    kt::WriteFile(path, std::string("[Dev]\nStartingScene=9\n"));
    // Removes the message of the first failure, so the checks below see the second one alone. The
    // size limit holds for log.txt too, and starting it afresh leaves its line the full 100 bytes.
    unlink((dir + "/log.txt").c_str());
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered; the hard one stays, so the old limit can be set again
    // without special rights.
    struct rlimit small = old;
    small.rlim_cur = 100;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead. The limit is lifted before the handler is put back, so
    // the signal cannot strike in between.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    writeSettings();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(kt::ReadText(path), "[Dev]\nStartingScene=9\n");
    EXPECT_EQ(kt::ListDir(dir).size(), 2u);
    log = kt::ReadText(dir + "/log.txt");
    EXPECT_NE(log.find("ERROR: Couldn't write file '" + path + "'!"), std::string::npos) << log;
    EXPECT_EQ(log.find("for writing"), std::string::npos) << log;
}

// Only a regular file is read, and only its start: a device would be read
// without end, a pipe would block the start.
TEST_F(SettingsTest, OnlyTheStartOfARegularFileIsRead)
{
    struct Case {
        const char *what;
        // Called in the loop, not while the table is built, because each case needs the path to be
        // free first.
        std::function<void()> make;
        int expectedRate;
        const char *message;
    } cases[] = {
        { "device", [&] { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }, 60, "is not a regular file" },
        { "pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, 60, "is not a regular file" },
        { "folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, 60, "is not a regular file" },
        { "huge file",
          [&] {
              // The rate stands at the start and is read; StartingScene comes after INI_FILE_MAX
              // filler characters, beyond what is read, so startStage stays 0.
              std::string text = "[Window]\nRefreshRate=50\n";
              text += std::string(INI_FILE_MAX, '#') + "\n[Dev]\nStartingScene=5\n";
              kt::WriteFile(path, text);
          },
          50, "is larger than 65536 bytes" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The path may be a link, a pipe or a folder by now. For a link this removes the link
        // itself, not the device it leads to.
        ASSERT_EQ(system(("rm -rf " + kt::Quote(path)).c_str()), 0);
        c.make();
        Engine = KestalEngine();
        // Debug mode is off here, so the message is looked for on stderr and not in log.txt.
        testing::internal::CaptureStderr();
        InitUserdata();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Engine.refreshRate, c.expectedRate);
        EXPECT_EQ(Engine.startStage, 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // One line break means one message: the fault is reported once, with nothing else beside
        // it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(SettingsTest, ValuesOutsideTheirRangeAreCutWithALogLine)
{
    // The key a case does not name keeps its default, 60 or 1. 257 must be checked before it is
    // narrowed: in a byte it would become 1 and pass as valid. The bounds themselves, 2 and 1000,
    // are accepted without a log line.
    struct Case {
        const char *line;
        int refreshRate, colourMode;
        const char *logged;
    } cases[] = {
        { "RefreshRate=0", 1, 1, "RefreshRate 0 out of range, using 1" },
        { "RefreshRate=-5", 1, 1, "RefreshRate -5 out of range, using 1" },
        { "RefreshRate=2147483647", 1000, 1, "RefreshRate 2147483647 out of range, using 1000" },
        { "ColourMode=-1", 60, 0, "ColourMode -1 out of range, using 0" },
        { "ColourMode=257", 60, 2, "ColourMode 257 out of range, using 2" },
        { "ColourMode=2", 60, 2, nullptr },
        { "RefreshRate=1000", 1000, 1, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        unlink((dir + "/log.txt").c_str());
        // The file turns the log on itself, so debug mode has to be in force before the range
        // messages of the same load are written.
        Settings(std::string("[Dev]\nEngineDebugMode=true\n[Window]\n") + c.line + "\n");
        EXPECT_EQ(Engine.refreshRate, c.refreshRate);
        EXPECT_EQ(Engine.colourMode, c.colourMode);
        // A case that logs nothing may leave no log.txt at all, which counts as an empty log.
        std::string log = kt::FileExists(dir + "/log.txt") ? kt::ReadText(dir + "/log.txt") : "";
        if (c.logged)
            EXPECT_NE(log.find(std::string("Settings: ") + c.logged + "\n"), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
    }
    engineDebugMode = false;
}

// A number the file does not spell as one, or one past what an int holds,
// is refused with its key named and the row keeps its default: atoi would
// read "4e2" as 4 and wrap 4294967696 to 400 without a word. Spaces after a
// number are no fault.
TEST_F(SettingsTest, MalformedAndOverflowingNumbersAreRefusedWithTheirKeyNamed)
{
    struct Case {
        const char *line;
        int refreshRate, screenWidth, bgmVolume;
        const char *logged; // the start of the log line, or null for none
    } cases[] = {
        { "[Window]\nRefreshRate=4294967696", 60, 400, 100, "[Window] RefreshRate=4294967696 is not a whole number" },
        { "[Window]\nRefreshRate=-4294967246", 60, 400, 100, "[Window] RefreshRate=-4294967246 is not a whole number" },
        { "[Window]\nRefreshRate=2147483648", 60, 400, 100, "[Window] RefreshRate=2147483648 is not a whole number" },
        { "[Window]\nRefreshRate=4e2", 60, 400, 100, "[Window] RefreshRate=4e2 is not a whole number" },
        { "[Window]\nRefreshRate=0x20", 60, 400, 100, "[Window] RefreshRate=0x20 is not a whole number" },
        { "[Window]\nRefreshRate=-", 60, 400, 100, "[Window] RefreshRate=- is not a whole number" },
        { "[Window]\nScreenWidth=320px", 60, 400, 100, "[Window] ScreenWidth=320px is not a whole number" },
        { "[Audio]\nBGMVolume=0.5x", 60, 400, 100, "[Audio] BGMVolume=0.5x is not a number" },
        { "[Audio]\nBGMVolume=nan", 60, 400, 100, "[Audio] BGMVolume=nan is not a number" },
        { "[Window]\nRefreshRate=+50  ", 50, 400, 100, nullptr },
        { "[Window]\nScreenWidth=-2147483648", 60, 16, 100, nullptr },
        { "[Audio]\nBGMVolume=0.25 ", 60, 400, 25, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        unlink((dir + "/log.txt").c_str());
        Settings(std::string("[Dev]\nEngineDebugMode=true\n") + c.line + "\n");
        EXPECT_EQ(Engine.refreshRate, c.refreshRate);
        EXPECT_EQ(SCREEN_XSIZE, c.screenWidth);
        EXPECT_EQ(bgmVolume, c.bgmVolume);
        const std::string log = kt::FileExists(dir + "/log.txt") ? kt::ReadText(dir + "/log.txt") : "";
        if (c.logged)
            EXPECT_NE(log.find(std::string("settings.ini: ") + c.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("settings.ini: "), std::string::npos) << log;
    }
    engineDebugMode = false;
}

TEST_F(SettingsTest, LogIsSilentUnlessDebugModeIsOn)
{
    printLog("nothing %d", 1);
    EXPECT_FALSE(kt::FileExists(dir + "/log.txt"));
    engineDebugMode = true;
    // The message is cut to 255 characters and the line break is added after that, so the next
    // message still starts on a line of its own.
    printLog("%s", std::string(400, 'x').c_str());
    printLog("second");
    engineDebugMode = false;
    EXPECT_EQ(kt::ReadText(dir + "/log.txt"), std::string(255, 'x') + "\nsecond\n");
}

// Game strings reach the log through %s: their control bytes are written as
// escapes, which are never cut in half; a line break ending the message is
// the message's own.
TEST_F(SettingsTest, LogEscapesControlBytesAndNeverWritesThroughALink)
{
    engineDebugMode = true;
    printLog("name '%s'", "a\x1b[2Jb\tc\x7f");
    // The escape takes four characters, and 253 + 4 = 257 is more than the 255 allowed, so it is
    // left out whole rather than ending the line as half an escape.
    printLog("%s\x01", std::string(253, 'x').c_str());
    // The log adds its line break even after one in the message, which gives the blank line
    // expected below.
    printLog("ends\n");
    EXPECT_EQ(kt::ReadText(dir + "/log.txt"),
              "name 'a\\x1b[2Jb\\x09c\\x7f'\n" + std::string(253, 'x') + "\nends\n\n");

    std::string outside = kt::MakeTempDir() + "/victim";
    kt::WriteFile(outside, std::string("precious"));
    // The name has to be free before the link can take it. Debug mode is still on, so the message
    // that follows would really be written.
    unlink((dir + "/log.txt").c_str());
    ASSERT_EQ(symlink(outside.c_str(), (dir + "/log.txt").c_str()), 0);
    printLog("to the link");
    engineDebugMode = false;
    EXPECT_EQ(kt::ReadText(outside), "precious");
}

// The first-run file, byte for byte as it has always been written: values
// only, no comments, no binding sections.
TEST_F(SettingsTest, FirstRunWritesTheFileAsItAlwaysHas)
{
    host::DesktopSettings desk = host::DefaultDesktopSettings();
    host::UseDesktopSettings(&desk);
    InitUserdata();
    const std::string golden = kGoldens + "/out/first-run.ini";
    if (kt::UpdatingGoldens())
        kt::RewriteGolden(golden, kt::ReadText(path));
    else
        EXPECT_EQ(kt::ReadText(path), kt::ReadText(golden));
}

// One row per key of the file, engine's and desktop's: its text in the file
// given, what its target then holds (by default, and read), and what the
// exit writes. No two values alike (but for true and false), none the
// default.
struct KeyCase {
    const char *section, *key;
    bool engineField; // kept in the engine object
    const char *byDefault, *given, *written;
    std::function<std::string()> held;
    const char *readAs = nullptr; // what the target holds for `given`, where that differs
};

std::vector<KeyCase> EveryKey(const host::DesktopSettings *desk)
{
    auto flag = [](const bool *b) { return [b] { return std::string(*b ? "true" : "false"); }; };
    auto number = [](const int *i) { return [i] { return std::to_string(*i); }; };
    std::vector<KeyCase> keys = {
        { "Dev", "DevMenu", true, "false", "true", "true", flag(&Engine.devMenu) },
        { "Dev", "EngineDebugMode", false, "false", "true", "true", flag(&engineDebugMode) },
        { "Dev", "StartingCategory", true, "0", "3", "3", number(&Engine.startList) },
        { "Dev", "StartingScene", true, "0", "7", "7", number(&Engine.startStage) },
        { "Dev", "FastForwardSpeed", true, "8", "5", "5", number(&Engine.fastForwardSpeed) },
        { "Dev", "DataFile", true, "Data.bin", "Other.bin", "Other.bin", [] { return std::string(Engine.dataFile); } },
        { "Window", "FullScreen", true, "false", "true", "true", flag(&Engine.startFullScreen) },
        { "Window", "Borderless", true, "false", "true", "true", flag(&Engine.borderless) },
        { "Window", "VSync", true, "false", "true", "true", flag(&Engine.vsync) },
        { "Window", "EnhancedScaling", true, "true", "false", "false", flag(&Engine.enhancedScaling) },
        { "Window", "WindowScale", true, "2", "4", "4", number(&Engine.windowScale) },
        { "Window", "ScreenWidth", false, "400", "320", "320", number(&SCREEN_XSIZE) },
        { "Window", "RefreshRate", true, "60", "50", "50", number(&Engine.refreshRate) },
        { "Window", "ColourMode", true, "1", "2", "2", [] { return std::to_string(Engine.colourMode); } },
        { "Window", "PauseOnFocusLoss", false, "true", "false", "false", flag(&desk->pauseOnFocusLoss) },
        { "Window", "WindowX", false, "0", "-120", "-120", number(&desk->windowX) },
        { "Window", "WindowY", false, "0", "35", "35", number(&desk->windowY) },
        { "Window", "WindowWidth", false, "0", "1000", "1000", number(&desk->windowWidth) },
        { "Window", "WindowHeight", false, "0", "600", "600", number(&desk->windowHeight) },
        { "Window", "Maximised", false, "false", "true", "true", flag(&desk->maximised) },
        { "Audio", "BGMVolume", false, "100", "0.25", "0.250000", number(&bgmVolume), "25" },
        { "Audio", "SFXVolume", false, "100", "0.75", "0.750000", number(&sfxVolume), "75" },
    };
    const char *keyDefaults[] = { "Up", "Down", "Left", "Right", "Z", "X", "C", "Return" };
    const char *keysGiven[] = { "W", "S", "A", "D", "Space", "Left Shift", "Keypad Enter", "Tab" };
    const char *buttonDefaults[] = { "dpup", "dpdown", "dpleft", "dpright", "a", "b", "x", "start" };
    const char *buttonsGiven[] = { "y", "x", "b", "a", "dpup", "dpdown", "leftshoulder", "back" };
    const char *names[] = { "Up", "Down", "Left", "Right", "A", "B", "C", "Start" };
    for (int i = 0; i < 8; ++i) {
        const int *k = &desk->keys[i], *b = &desk->buttons[i];
        keys.push_back({ "Keyboard 1", names[i], false, keyDefaults[i], keysGiven[i], keysGiven[i],
                         [k] { return std::string(host::KeyName(*k)); } });
        keys.push_back({ "Controller 1", names[i], false, buttonDefaults[i], buttonsGiven[i], buttonsGiven[i],
                         [b] { return std::string(host::ControllerButtonName(*b)); } });
    }
    return keys;
}

std::string FileOf(const std::vector<KeyCase> &keys, const std::function<const char *(const KeyCase &)> &value)
{
    std::map<std::string, std::string> sections;
    std::vector<std::string> order;
    for (const KeyCase &k : keys) {
        if (!sections.count(k.section))
            order.push_back(k.section);
        sections[k.section] += std::string(k.key) + "=" + value(k) + "\n";
    }
    std::string text;
    for (const std::string &name : order) text += "[" + name + "]\n" + sections[name];
    return text;
}

TEST_F(SettingsTest, EveryKeyReadsBackItsOwnValue)
{
    host::DesktopSettings desk = host::DefaultDesktopSettings();
    host::UseDesktopSettings(&desk);
    const std::vector<KeyCase> keys = EveryKey(&desk);

    // A fresh engine object holds the defaults before any file is read, and
    // a file without the keys gives them too.
    for (const KeyCase &k : keys) {
        if (k.engineField) {
            EXPECT_EQ(k.held(), k.byDefault) << k.key << " of a fresh engine object";
        }
    }
    Settings("[Dev]\n");
    for (const KeyCase &k : keys) EXPECT_EQ(k.held(), k.byDefault) << "[" << k.section << "] " << k.key;

    Settings(FileOf(keys, [](const KeyCase &k) { return k.given; }));
    auto expectRead = [&](const char *when) {
        for (const KeyCase &k : keys)
            EXPECT_EQ(k.held(), k.readAs ? k.readAs : k.given) << "[" << k.section << "] " << k.key << " " << when;
    };
    expectRead("as read");

    writeSettings();
    IniParser written(path.c_str());
    for (const KeyCase &k : keys) {
        char value[256] = "";
        EXPECT_EQ(written.GetString(k.section, k.key, value), 1) << k.key;
        EXPECT_STREQ(value, k.written) << "[" << k.section << "] " << k.key;
    }

    // Everything back to its default, then the written file read again.
    Engine = KestalEngine();
    desk = host::DefaultDesktopSettings();
    engineDebugMode = false;
    bgmVolume = sfxVolume = 100;
    SCREEN_XSIZE = 400;
    InitUserdata();
    expectRead("read back");

    // True and false alone cannot tell two flags apart: each flag set alone
    // moves only its own target.
    for (const KeyCase &flag : keys) {
        if (strcmp(flag.byDefault, "true") != 0 && strcmp(flag.byDefault, "false") != 0)
            continue;
        Settings(std::string("[") + flag.section + "]\n" + flag.key + "=" + flag.given + "\n");
        for (const KeyCase &k : keys) {
            EXPECT_EQ(k.held(), &k == &flag ? k.given : k.byDefault) << flag.key << " set alone; " << k.key;
        }
        // And the exit writes each flag from its own target: only this one
        // away from its default.
        writeSettings();
        IniParser alone(path.c_str());
        for (const KeyCase &k : keys) {
            if (strcmp(k.byDefault, "true") != 0 && strcmp(k.byDefault, "false") != 0)
                continue;
            char value[256] = "";
            EXPECT_EQ(alone.GetString(k.section, k.key, value), 1) << k.key;
            EXPECT_STREQ(value, &k == &flag ? k.written : k.byDefault) << flag.key << " set alone; " << k.key << " written";
        }
    }
}

// Every name in a folder but settings.ini and log.txt, the hidden ones too.
std::vector<std::string> OthersIn(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != ".." && n != "settings.ini" && n != "log.txt")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A headless run's exit writes each of these files (tests/data/settings/in,
// and none at all) exactly as the engine and the desktop host always have
// (tests/data/settings/out: odd line ends and sections, names and numbers,
// unknown keys, values out of range), in one file and without loading SDL.
TEST(SettingsFile, AHeadlessExitWritesEachFileAsItAlwaysHas)
{
    const std::string game = kt::TinyGame();
    for (const char *name : { "missing", "bindings", "colour-only", "cr-ends", "every-key", "odd" }) {
        SCOPED_TRACE(name);
        const std::string home = kt::MakeTempDir();
        if (strcmp(name, "missing") != 0)
            kt::WriteFile(home + "/settings.ini", kt::ReadFile(kGoldens + "/in/" + name + ".ini"));
        kt::RunResult r = kt::Run("LD_DEBUG=libs " + kt::Quote(KESTAL_BIN) + " --headless --frames 5 --game " +
                                  kt::Quote(game) + " --home " + kt::Quote(home));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("libSDL2"), std::string::npos) << "a headless run loaded SDL";
        const std::string golden = kGoldens + "/out/" + name + ".ini";
        if (kt::UpdatingGoldens())
            kt::RewriteGolden(golden, kt::ReadFile(home + "/settings.ini"));
        else
            EXPECT_EQ(kt::ReadText(home + "/settings.ini"), kt::ReadText(golden));
        EXPECT_EQ(OthersIn(home), std::vector<std::string>());
    }
}

int64_t MonotonicNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// kestal --headless for one frame, stopped (when asked) at a moment of its
// exit: the exit begins when the frame is presented, which
// KESTAL_REPORT_FIRST_FRAME has it say on stderr.
struct ExitRun {
    std::string bin, game, home;

    // Kills the process killNs after that line (never, for -1); false when it
    // did not start or never said it.
    bool Run(int64_t killNs, int64_t *exitNs = nullptr)
    {
        std::vector<std::string> args = { bin, "--headless", "--frames", "1", "--game", game, "--home", home };
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        std::vector<std::string> env = { "KESTAL_REPORT_FIRST_FRAME=1" };
        for (char **e = environ; *e; ++e)
            if (strncmp(*e, "KESTAL_REPORT_FIRST_FRAME=", 26) != 0)
                env.push_back(*e);
        std::vector<char *> envp;
        for (std::string &e : env) envp.push_back(&e[0]);
        envp.push_back(nullptr);
        int err[2];
        if (pipe(err) != 0)
            return false;
        const int devNull = open("/dev/null", O_RDWR);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(err[1], 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(err[1]);
        close(devNull);
        std::string said;
        bool marked = false;
        char buf[512];
        ssize_t n;
        while (!marked && (n = read(err[0], buf, sizeof(buf))) > 0) {
            said.append(buf, (size_t)n);
            marked = said.find("kestal: first frame presented") != std::string::npos;
        }
        const int64_t mark = MonotonicNs();
        if (marked && killNs >= 0) {
            // A sleep would wake tens of microseconds late; the exit is
            // about a millisecond long.
            while (MonotonicNs() - mark < killNs) {
            }
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (exitNs)
            *exitNs = MonotonicNs() - mark;
        close(err[0]);
        return marked;
    }
};

// A kill at any moment of the exit leaves settings.ini as it was or as the
// exit writes it, never anything between: the 200 kills are spread over the
// exit's length, measured first. The verdict reads only the files, never the
// clock: where the kills fall only decides which moments are tried.
// KESTAL_SETTINGS_KILL_BIN tries another kestal (an older one, say).
TEST(SettingsFile, AKillAtAnyMomentOfTheExitLeavesTheOldFileOrTheNewOne)
{
    const char *other = getenv("KESTAL_SETTINGS_KILL_BIN");
    ExitRun run = { other && *other ? other : KESTAL_BIN, kt::TinyGame(), kt::MakeTempDir() };
    // Every key away from its default; the exit writes it in its own layout.
    const std::string old = kt::ReadText(kGoldens + "/in/every-key.ini");
    const std::string fresh = kt::ReadText(kGoldens + "/out/every-key.ini");
    auto reset = [&] {
        ASSERT_EQ(system(("rm -rf " + kt::Quote(run.home) + "/* " + kt::Quote(run.home) + "/.[!.]*").c_str()), 0);
        kt::WriteFile(run.home + "/settings.ini", old);
    };

    std::vector<int64_t> lengths;
    for (int i = 0; i < 5; ++i) {
        reset();
        int64_t length = 0;
        ASSERT_TRUE(run.Run(-1, &length));
        ASSERT_EQ(kt::ReadText(run.home + "/settings.ini"), fresh);
        lengths.push_back(length);
    }
    std::sort(lengths.begin(), lengths.end());
    const int64_t exitNs = lengths[lengths.size() / 2];

    const int kKills = 200;
    int asBefore = 0, asAfter = 0, linkedOnly = 0, wrong = 0;
    for (int i = 0; i < kKills; ++i) {
        reset();
        const int64_t at = exitNs * i / (kKills - 1);
        ASSERT_TRUE(run.Run(at));
        const std::string now = kt::ReadText(run.home + "/settings.ini");
        const std::vector<std::string> others = OthersIn(run.home);
        std::string fault;
        if (now != old && now != fresh)
            fault = "settings.ini is neither file:\n" + now;
        else if (others.size() > 1 || (others.size() == 1 && now != old))
            fault = others[0] + (others.size() > 1 ? " and more" : "") + " left beside settings.ini";
        // The one moment no system lets us close: between the call that
        // names the finished file and the rename that puts it in place. It
        // is then complete beside the old file, and the next write removes
        // it.
        else if (others.size() == 1 && kt::ReadText(run.home + "/" + others[0]) != fresh)
            fault = others[0] + " left beside settings.ini, not the finished file";
        else if (others.size() == 1) {
            ++linkedOnly;
            ASSERT_TRUE(run.Run(-1));
            if (!OthersIn(run.home).empty() || kt::ReadText(run.home + "/settings.ini") != fresh)
                fault = "the next write left " + others[0] + " beside settings.ini";
        }
        if (!fault.empty() && ++wrong <= 3)
            ADD_FAILURE() << "kill " << i << ", " << at / 1000 << " us into the exit: " << fault;
        if (fault.empty())
            (now == old ? asBefore : asAfter)++;
    }
    printf("%d kills over an exit of %lld us: %d left the old file, %d the new one, %d something else; %d of the "
           "old ones fell between the naming and the rename\n",
           kKills, (long long)(exitNs / 1000), asBefore, asAfter, wrong, linkedOnly);
    EXPECT_EQ(wrong, 0);
}

} // namespace
