#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "engine/Ini.hpp"
#include "engine/KestalEngine.hpp"
#include "game/Settings.hpp"
#include "render/Drawing.hpp"
#include "support/TestSupport.hpp"

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    std::string dir;
    std::string path;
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
    }
    void TearDown() override { memcpy(basePath, oldBase, sizeof(basePath)); }

    void Settings(const std::string &text)
    {
        kt::WriteFile(path, text);
        InitUserdata();
    }
};

TEST(IniParser, EntryLineForms)
{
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
    EXPECT_EQ(ini.GetString("a", "K", v), 0);
    int i = 7;
    EXPECT_EQ(ini.GetInteger("B", "Missing", &i), 0);
    EXPECT_EQ(i, 7);
}

// Sections keep their whole names (up to 63 characters) when written: two
// long names that share a beginning stay apart, and each reads back whole.
TEST(IniParser, LongSectionNamesAreWrittenWhole)
{
    std::string d = kt::MakeTempDir();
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
    ini.GetBool("S", "C", &b);
    EXPECT_FALSE(b);
    b = true;
    ini.GetBool("S", "D", &b);
    EXPECT_FALSE(b);
    int i = 0;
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
    EXPECT_EQ(strlen(value), 253u);
}

TEST_F(SettingsTest, FirstRunWritesDefaultsWithoutComments)
{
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
    EXPECT_EQ(SCREEN_XSIZE, 320);
    EXPECT_EQ(SCREEN_CENTERX, 160);
    EXPECT_EQ(OBJECT_BORDER_X2, 448);
    EXPECT_EQ(bgmVolume, 25);
    EXPECT_EQ(sfxVolume, 100);
    EXPECT_EQ(Engine.fastForwardSpeed, 8);
    EXPECT_TRUE(Engine.enhancedScaling);

    Settings("[Window]\n  RefreshRate=50\n[Audio]\nBGMVolume=-0.2\n");
    EXPECT_EQ(Engine.refreshRate, 60);
    EXPECT_EQ(bgmVolume, 0);
    EXPECT_FALSE(Engine.devMenu);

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
    Engine.startStage = 3;
    sfxVolume = 42;
    writeSettings();
    std::string text = kt::ReadText(path);
    const char *expectedStart =
        "\n[Dev]\n; Enable this flag to activate dev menu via the ESC key\nDevMenu=false\n"
        "; Enable this flag to activate features used for debugging the engine (may result in slightly slower game "
        "speed)\nEngineDebugMode=false\n; Sets the starting category ID\nStartingCategory=0\n";
    EXPECT_EQ(text.rfind(expectedStart, 0), 0u) << text;
    for (const char *needle : { "ColourMode=2\n", "\n[Window]\n", "\n\n[Audio]\nBGMVolume=1.000000\nSFXVolume=0.420000\n",
                                "[Keyboard 1]\n; Keyboard Mappings for P1 (Based on: ", "\nStart=0\n\n[Controller 1]\nUp=0\n",
                                "StartingScene=3\n", "; Determines what Dalvo file will be loaded\nDataFile=Data.bin\n" })
        EXPECT_NE(text.find(needle), std::string::npos) << needle;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.substr(text.size() - 2), "\n\n");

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

TEST_F(SettingsTest, FailedWriteKeepsTheOldFileAndSaysWhatFailed)
{
    engineDebugMode = true;
    // settings.ini is a folder: the new file cannot replace it.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    kt::WriteFile(path + "/keep", std::string("x"));
    writeSettings();
    EXPECT_EQ(kt::ReadText(path + "/keep"), "x");
    EXPECT_EQ(kt::ListDir(dir).size(), 2u); // the folder and log.txt: no temporary file left
    std::string log = kt::ReadText(dir + "/log.txt");
    EXPECT_NE(log.find("ERROR: Couldn't replace file '" + path + "'!"), std::string::npos) << log;

    // The file opened, but its bytes could not be written.
    ASSERT_EQ(system(("rm -rf " + kt::Quote(path)).c_str()), 0);
    kt::WriteFile(path, std::string("[Dev]\nStartingScene=9\n"));
    unlink((dir + "/log.txt").c_str());
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 100;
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
        std::function<void()> make;
        int expectedRate;
        const char *message;
    } cases[] = {
        { "device", [&] { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }, 60, "is not a regular file" },
        { "pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, 60, "is not a regular file" },
        { "folder", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, 60, "is not a regular file" },
        { "huge file",
          [&] {
              std::string text = "[Window]\nRefreshRate=50\n";
              text += std::string(INI_FILE_MAX, '#') + "\n[Dev]\nStartingScene=5\n";
              kt::WriteFile(path, text);
          },
          50, "is larger than 65536 bytes" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(system(("rm -rf " + kt::Quote(path)).c_str()), 0);
        c.make();
        Engine = KestalEngine();
        testing::internal::CaptureStderr();
        InitUserdata();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Engine.refreshRate, c.expectedRate);
        EXPECT_EQ(Engine.startStage, 0);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(SettingsTest, ValuesOutsideTheirRangeAreCutWithALogLine)
{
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
        Settings(std::string("[Dev]\nEngineDebugMode=true\n[Window]\n") + c.line + "\n");
        EXPECT_EQ(Engine.refreshRate, c.refreshRate);
        EXPECT_EQ(Engine.colourMode, c.colourMode);
        std::string log = kt::FileExists(dir + "/log.txt") ? kt::ReadText(dir + "/log.txt") : "";
        if (c.logged)
            EXPECT_NE(log.find(std::string("Settings: ") + c.logged + "\n"), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
    }
    engineDebugMode = false;
}

TEST_F(SettingsTest, LogIsSilentUnlessDebugModeIsOn)
{
    printLog("nothing %d", 1);
    EXPECT_FALSE(kt::FileExists(dir + "/log.txt"));
    engineDebugMode = true;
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
    printLog("%s\x01", std::string(253, 'x').c_str());
    printLog("ends\n");
    EXPECT_EQ(kt::ReadText(dir + "/log.txt"),
              "name 'a\\x1b[2Jb\\x09c\\x7f'\n" + std::string(253, 'x') + "\nends\n\n");

    std::string outside = kt::MakeTempDir() + "/victim";
    kt::WriteFile(outside, std::string("precious"));
    unlink((dir + "/log.txt").c_str());
    ASSERT_EQ(symlink(outside.c_str(), (dir + "/log.txt").c_str()), 0);
    printLog("to the link");
    engineDebugMode = false;
    EXPECT_EQ(kt::ReadText(outside), "precious");
}

} // namespace
