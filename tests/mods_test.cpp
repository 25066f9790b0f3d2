// The mod list in-process: what initMods finds in a home folder's mods/,
// what it refuses and says so, modconfig.ini both ways, and the reader
// serving a mod's files in pack and loose mode.
#include <gtest/gtest.h>

#include <algorithm>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <functional>
#include <string>
#include <vector>

#include "3ds/Log.hpp"
#include "Pack.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Mods.hpp"
#include "support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

// About the least a mod.ini may hold and still be accepted: a Name inside [Mod]. Rows below that
// drop either half expect the mod to be refused.
const char kGoodIni[] = "[Mod]\nName=Good\n";

// Resolves links in path, so that expected strings built from it can equal the resolved paths in
// the mod list's file maps, even where the temp folder is itself reached through a link. When
// realpath fails it returns null, the path comes back unchanged, and free(nullptr) does nothing.
std::string RealPath(const std::string &path)
{
    // With a null second argument realpath allocates the result, which is why it is copied and
    // freed here.
    char *r = realpath(path.c_str(), nullptr);
    std::string out = r ? r : path;
    free(r);
    return out;
}

// Copies the folder names in list order, so one comparison checks which mods were listed, how
// many, and in what order.
std::vector<std::string> ListedFolders()
{
    std::vector<std::string> out;
    for (int m = 0; m < modCount; ++m) out.push_back(modList[m].folder);
    return out;
}

// Reads a logical path through the engine's reader, so the text that comes back tells which source
// served it: a mod, the pack or the loose files. A file that can't be opened gives "<not found>",
// which no test uses as file contents.
std::string ReadAll(const char *path)
{
    FileInfo info;
    if (!LoadFile(path, &info))
        return "<not found>";
    // LoadFile has filled in fileSize by now; the string must have its full length before FileRead
    // writes into it.
    std::string s((size_t)info.fileSize, 0);
    FileRead(&s[0], info.fileSize);
    CloseFile();
    return s;
}

// The mod list, basePath, the debug switch and the requests for this run are globals that outlive
// a test. SetUp therefore points them at a new home and TearDown empties them again. A test first
// lays out files under home or game, then calls initMods, then looks at modList, the log or the
// reader.
class Mods : public ::testing::Test
{
protected:
    kt::ScopedGameDir game;
    std::string home;

    void SetUp() override
    {
        // Resolved at once, because tests compare paths built from home with the ones the scan
        // stored.
        home = RealPath(kt::MakeTempDir());
        UseHome(home);
        // Turns the log on, as most tests look for their messages in log.txt.
        engineDebugMode = true;
        ClearModRequests();
    }

    void TearDown() override
    {
        engineDebugMode = false;
        ClearModRequests();
        // A base folder that doesn't exist makes the next initMods find no mods, which leaves the
        // list empty. The order matters: with the old basePath, initMods would list this test's
        // mods again and hand them to the next test.
        snprintf(basePath, sizeof(basePath), "/nonexistent/");
        initMods();
    }

    // basePath carries a trailing slash, which is added here; dir is passed without one. snprintf
    // keeps a long path within the array.
    void UseHome(const std::string &dir) { snprintf(basePath, sizeof(basePath), "%s/", dir.c_str()); }

    std::string ModsDir() const { return home + "/mods"; }

    // A mod folder with a mod.ini and the given files (path below the mod's
    // folder, contents).
    void MakeMod(const std::string &folder, const std::string &ini,
                 const std::vector<std::pair<std::string, std::string>> &files)
    {
        // Paths in files start at the mod's folder, not at Data, so a test can pick the letter
        // case of "Data" or put files beside it. With an empty files list no Data folder is made,
        // which some rows rely on.
        kt::WriteFile(ModsDir() + "/" + folder + "/mod.ini", ini);
        for (auto &f : files) kt::WriteFile(ModsDir() + "/" + folder + "/" + f.first, f.second);
    }

    std::string Log() const { return kt::ReadText(home + "/log.txt"); }
};

TEST_F(Mods, FoldersAreListedInByteOrderWithTheirDetailsAndLowerCasedLogicalPaths)
{
    // Made before "Alpha", so the order expected below can't come from the order of creation. In
    // byte order 'A' (0x41) comes before 'b' (0x62).
    MakeMod("beta",
            "[Mod]\nName=Hi-res sprites\nDescription=Sharper sheets\nAuthor=Ada\nVersion=1.2\n",
            { { "Data/Sprites/Demo/TITLE.gif", "sheet" }, { "Data/Stages/Meadow/Act1.bin", "act" } });
    // A folder named in other letter cases, and a link that stays inside the
    // mod, are both fine.
    MakeMod("Alpha", "[Mod]\nName=Config\n", { { "data/Game/GameConfig.bin", "cfg" }, { "art/Logo.gif", "logo" } });
    // A relative link target counts from the folder holding the link: Alpha/data/Game plus
    // ../../art/Logo.gif is Alpha/art/Logo.gif, still inside the mod. The file map keeps the
    // link's own name as key and the resolved target as value.
    ASSERT_EQ(0, symlink("../../art/Logo.gif", (ModsDir() + "/Alpha/data/Game/Logo.gif").c_str()));
    kt::WriteFile(ModsDir() + "/notes.txt", std::string("not a mod"));

    initMods();

    ASSERT_EQ(std::vector<std::string>({ "Alpha", "beta" }), ListedFolders());
    EXPECT_EQ("Hi-res sprites", modList[1].name);
    EXPECT_EQ("Sharper sheets", modList[1].desc);
    EXPECT_EQ("Ada", modList[1].author);
    EXPECT_EQ("1.2", modList[1].version);
    // A detail that mod.ini doesn't give is an empty string.
    EXPECT_EQ("", modList[0].version);
    // There is no modconfig.ini here, and a mod nobody chose starts inactive.
    EXPECT_FALSE(modList[0].active);
    EXPECT_FALSE(modList[1].active);

    const std::string m = ModsDir();
    using Map = std::map<std::string, std::string, std::less<>>;
    // Keys are lower-cased so that a lookup ignores letter case, while values keep the spelling on
    // disk, which a case-sensitive file system needs to open them.
    EXPECT_EQ((Map{ { "data/game/gameconfig.bin", m + "/Alpha/data/Game/GameConfig.bin" },
                    { "data/game/logo.gif", m + "/Alpha/art/Logo.gif" } }),
              modList[0].fileMap);
    EXPECT_EQ((Map{ { "data/sprites/demo/title.gif", m + "/beta/Data/Sprites/Demo/TITLE.gif" },
                    { "data/stages/meadow/act1.bin", m + "/beta/Data/Stages/Meadow/Act1.bin" } }),
              modList[1].fileMap);
    EXPECT_NE(std::string::npos, Log().find("Mods: 'notes.txt' skipped: it is not a folder"));
}

TEST_F(Mods, ModconfigSaysWhichAreActiveAndSaveModsWritesEveryListedMod)
{
    for (const char *name : { "Alpha", "beta", "gamma" })
        MakeMod(name, std::string("[Mod]\nName=") + name + "\n", { { "Data/x.bin", "x" } });
    // Covers each kind of entry: on, off, a mod with no entry (gamma), and an entry with no folder
    // (Gone).
    kt::WriteFile(ModsDir() + "/modconfig.ini", std::string("[Mods]\nAlpha=true\nbeta=false\nGone=true\n"));

    initMods();
    ASSERT_EQ(3, modCount);
    EXPECT_TRUE(modList[0].active);
    EXPECT_FALSE(modList[1].active);
    EXPECT_FALSE(modList[2].active);

    // The index is the place in the list, so 2 is gamma, which goes from off to on.
    ToggleMod(2);
    saveMods();
    // The file is written from the list and not edited in place: gamma gains a line and Gone,
    // which has no folder, loses its own.
    EXPECT_EQ("\n[Mods]\nAlpha=true\nbeta=false\ngamma=true\n", kt::ReadText(ModsDir() + "/modconfig.ini"));
    // No temporary file may be left beside modconfig.ini after a save.
    EXPECT_FALSE(kt::FileExists(ModsDir() + "/modconfig.ini.tmp"));

    // Scanning again takes the state from disk, which shows that the saved text reads back as the
    // same choice.
    initMods();
    EXPECT_TRUE(modList[2].active);
}

TEST_F(Mods, AModAskedForThisRunIsActiveButModconfigKeepsItsOwnChoice)
{
    MakeMod("Alpha", "[Mod]\nName=A\n", { { "Data/x.bin", "x" } });
    MakeMod("Beta", "[Mod]\nName=B\n", { { "Data/x.bin", "x" } });
    kt::WriteFile(ModsDir() + "/modconfig.ini", std::string("[Mods]\nAlpha=false\nBeta=false\n"));
    // Requests come before initMods, which applies them. A name without a folder is accepted here
    // too, and is reported only once the list has been built.
    ASSERT_TRUE(RequestModForRun("Alpha"));
    ASSERT_TRUE(RequestModForRun("Missing"));

    initMods();
    EXPECT_TRUE(modList[0].active);
    EXPECT_FALSE(modList[1].active);
    EXPECT_NE(std::string::npos, Log().find("'Missing', asked for this run, is not in the mod list"));

    // Switching it in the menu is a choice of its own, and is kept.
    ToggleMod(1);
    saveMods();
    // Alpha is active in memory but is saved as false, since the request was for this run only.
    // Beta was toggled, so its new state is saved.
    EXPECT_EQ("\n[Mods]\nAlpha=false\nBeta=true\n", kt::ReadText(ModsDir() + "/modconfig.ini"));
}

TEST_F(Mods, WithoutAModsFolderNothingIsListedAndNothingWritten)
{
    initMods();
    EXPECT_EQ(0, modCount);
    // With no mods folder, saving must not create one just to hold modconfig.ini.
    saveMods();
    EXPECT_FALSE(kt::FileExists(ModsDir()));
    char why[200];
    EXPECT_FALSE(CheckModFolder("Any", why, (int)sizeof(why)));
    EXPECT_STREQ("there is no mods folder in the home folder", why);
}

// One bad mod (or file) per row, beside a good mod: the good one is always
// listed, the bad one as the row says, and the log names what was skipped.
TEST_F(Mods, BadModsAndFilesAreSkippedWithALogLineNamingThem)
{
    // outside and m are still empty while the table is built. The lambdas capture them by
    // reference and run only after the loop below has set them for their row.
    std::string outside;
    std::string m;
    std::string binary;
    // Since 37 is odd, the low byte of i * 37 + 11 takes all 256 values, each 8 times in 2048
    // bytes, so zero bytes and line ends are among them.
    for (int i = 0; i < 2048; ++i) binary += (char)(i * 37 + 11);
    // Gives Data/1/2/.../9, nine levels below Data, one more than the eight that are scanned.
    std::string deep = "Data";
    for (int i = 1; i <= 9; ++i) deep += "/" + std::to_string(i);
    // Comes to 4 + 5 * 61 = 309 characters, past 255 even before the home folder is added. It has
    // only five levels, so the depth limit doesn't refuse it first.
    std::string longPath = "Data";
    for (int i = 0; i < 5; ++i) longPath += "/" + std::string(60, (char)('a' + i));

    struct Row {
        const char *what;
        std::function<void()> make;
        // The folders expected in the list, in byte order. A fault in the mod as a whole leaves
        // only "Good", while a fault in one file still lists "Bad".
        std::vector<std::string> listed;
        std::string log;
    };
    // Makes the parent folders first, because symlink doesn't. A failed ASSERT leaves only this
    // lambda, not the test.
    auto link = [](const std::string &target, const std::string &at) {
        ASSERT_TRUE(tool::MakeParentDirs(at));
        ASSERT_EQ(0, symlink(target.c_str(), at.c_str())) << at;
    };
    // Sizes are chosen to pass one limit each: a name of 64 characters against 63, a mod.ini of 15
    // + 20000 bytes against 16384, a modconfig.ini of 17 + 70000 bytes against 65536.
    Row rows[] = {
        { "no mod.ini", [&] { kt::WriteFile(m + "/Bad/Data/x.bin", std::string("x")); }, { "Good" },
          "Mods: 'Bad' skipped: it has no mod.ini" },
        { "no Name", [&] { MakeMod("Bad", "[Mod]\nAuthor=Ada\n", { { "Data/x.bin", "x" } }); }, { "Good" },
          "Mods: 'Bad' skipped: its mod.ini has no Name in [Mod]" },
        { "Name outside [Mod]", [&] { MakeMod("Bad", "Name=Bad\n", { { "Data/x.bin", "x" } }); }, { "Good" },
          "Mods: 'Bad' skipped: its mod.ini has no Name in [Mod]" },
        { "binary mod.ini", [&] { MakeMod("Bad", binary, { { "Data/x.bin", "x" } }); }, { "Good" },
          "Mods: 'Bad' skipped: its mod.ini has no Name in [Mod]" },
        { "huge mod.ini",
          [&] { MakeMod("Bad", "[Mod]\nName=Bad\n" + std::string(20000, '#'), { { "Data/x.bin", "x" } }); },
          { "Good" }, "Mods: 'Bad' skipped: its mod.ini is larger than 16384 bytes" },
        { "mod.ini is a folder", [&] { kt::WriteFile(m + "/Bad/mod.ini/x", std::string("x")); }, { "Good" },
          "Mods: 'Bad' skipped: its mod.ini is not a plain file" },
        { "no Data", [&] { MakeMod("Bad", "[Mod]\nName=Bad\n", {}); }, { "Good" },
          "Mods: 'Bad' skipped: it has no Data folder" },
        { "Data is a file", [&] { MakeMod("Bad", "[Mod]\nName=Bad\n", { { "Data", "x" } }); }, { "Good" },
          "Mods: 'Bad' skipped: it has no Data folder" },
        { "name too long", [&] { MakeMod(std::string(64, 'n'), kGoodIni, { { "Data/x.bin", "x" } }); }, { "Good" },
          "skipped: its folder name is longer than 63 characters" },
        { "name with a space", [&] { MakeMod("My Mod", kGoodIni, { { "Data/x.bin", "x" } }); }, { "Good" },
          "Mods: 'My Mod' skipped: its folder name holds a space" },
        { "name read as a section", [&] { MakeMod("[x]", kGoodIni, { { "Data/x.bin", "x" } }); }, { "Good" },
          "Mods: '[x]' skipped: its folder name starts with '['" },
        { "mod folder is a link", [&] { link(outside, m + "/Linked"); }, { "Good" },
          "Mods: 'Linked' skipped: its folder is a link" },
        { "Data leads outside",
          [&] {
              // No files are given, so that the name Data is still free for the link; symlink
              // fails on a name that exists.
              MakeMod("Bad", kGoodIni, {});
              link(outside + "/Data", m + "/Bad/Data");
          },
          { "Good" }, "Mods: 'Bad' skipped: its Data folder is a link leading out of its folder" },
        { "mod.ini leads outside",
          [&] {
              // Only Data is made here, leaving the name mod.ini free for the link.
              kt::WriteFile(m + "/Bad/Data/x.bin", std::string("x"));
              link(outside + "/mod.ini", m + "/Bad/mod.ini");
          },
          { "Good" }, "Mods: 'Bad' skipped: its mod.ini is a link leading out of its folder" },
        { "a file leads outside",
          [&] {
              MakeMod("Bad", kGoodIni, { { "Data/y.bin", "y" } });
              link("/etc/passwd", m + "/Bad/Data/Game/x.bin");
          },
          { "Bad", "Good" }, "Mod 'Bad': 'Data/Game/x.bin' skipped: it is a link leading out of its folder" },
        { "a link leading nowhere",
          [&] {
              // The target lies inside the mod but doesn't exist, so the reason logged differs
              // from that of a link leading out.
              MakeMod("Bad", kGoodIni, { { "Data/y.bin", "y" } });
              link(m + "/Bad/Data/none.bin", m + "/Bad/Data/x.bin");
          },
          { "Bad", "Good" }, "Mod 'Bad': 'Data/x.bin' skipped: it is a link leading nowhere" },
        { "an empty file", [&] { MakeMod("Bad", kGoodIni, { { "Data/Game/Empty.bin", "" } }); }, { "Bad", "Good" },
          "Mod 'Bad': 'Data/Game/Empty.bin' skipped: it is empty" },
        { "a pipe",
          [&] {
              MakeMod("Bad", kGoodIni, { { "Data/y.bin", "y" } });
              // Opening a pipe for reading waits until something writes to it, so the scan has to
              // turn it away by its type or initMods would hang.
              ASSERT_EQ(0, mkfifo((m + "/Bad/Data/Pipe.ogg").c_str(), 0600));
          },
          { "Bad", "Good" }, "Mod 'Bad': 'Data/Pipe.ogg' skipped: it is not a plain file" },
        { "too deep", [&] { MakeMod("Bad", kGoodIni, { { deep + "/x.bin", "x" } }); }, { "Bad", "Good" },
          "Mod 'Bad': 'Data/1/2/3/4/5/6/7/8/9' skipped: more than 8 folder levels" },
        { "path too long", [&] { MakeMod("Bad", kGoodIni, { { longPath + "/x.bin", "x" } }); }, { "Bad", "Good" },
          "skipped: it has a path longer than 255 characters" },
        { "same name but for case",
          [&] { MakeMod("Bad", kGoodIni, { { "Data/A.bin", "upper" }, { "Data/a.bin", "lower" } }); },
          { "Bad", "Good" }, "Mod 'Bad': 'Data/a.bin' skipped: another file has the same name but for letter case" },
        { "huge modconfig.ini",
          [&] { kt::WriteFile(m + "/modconfig.ini", "[Mods]\nGood=true\n" + std::string(70000, '#')); }, { "Good" },
          "Mods: modconfig.ini skipped: it is not a plain file of at most 65536 bytes" },
        { "modconfig.ini is a pipe", [&] { ASSERT_EQ(0, mkfifo((m + "/modconfig.ini").c_str(), 0600)); },
          { "Good" }, "Mods: modconfig.ini skipped: it is not a plain file" },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A new home for each row keeps one row's files and log lines from satisfying the next
        // row's checks.
        home = RealPath(kt::MakeTempDir());
        UseHome(home);
        m = ModsDir();
        // This folder is within home but not within any mod, so the link rows show that a link
        // must stay inside its own mod's folder, not merely inside home.
        outside = home + "/outside";
        kt::WriteFile(outside + "/mod.ini", std::string(kGoodIni));
        kt::WriteFile(outside + "/Data/Game/x.bin", std::string("outside"));
        MakeMod("Good", kGoodIni, { { "Data/Game/x.bin", "good" } });
        row.make();
        initMods();
        EXPECT_EQ(row.listed, ListedFolders());
        EXPECT_NE(std::string::npos, Log().find(row.log)) << Log();
        for (int i = 0; i < modCount; ++i) {
            // No row may switch a mod on. In the "huge modconfig.ini" row the file does say
            // Good=true, so this also shows that none of it was used.
            EXPECT_FALSE(modList[i].active);
            for (auto &f : modList[i].fileMap) {
                // rfind with position 0 can match only at the start, so this is a prefix test. The
                // slash at the end keeps a sibling folder whose name merely begins the same from
                // passing.
                EXPECT_EQ(0u, f.second.rfind(m + "/" + modList[i].folder + "/", 0)) << f.second;
                EXPECT_LE(f.second.size(), 255u);
            }
        }
    }
}

TEST_F(Mods, AFolderPathTooLongForTheReaderIsSkipped)
{
    // The loop adds 41 characters a turn and ends between 200 and 240. "/mods/" and the 50-letter
    // name add 56, which makes at least 256 and so passes 255, while "Short" adds only 11.
    std::string deepHome = home;
    while (deepHome.size() < 200) deepHome += "/" + std::string(40, 'h');
    UseHome(deepHome);
    kt::WriteFile(deepHome + "/mods/" + std::string(50, 'n') + "/mod.ini", std::string(kGoodIni));
    kt::WriteFile(deepHome + "/mods/" + std::string(50, 'n') + "/Data/x.bin", std::string("x"));
    kt::WriteFile(deepHome + "/mods/Short/mod.ini", std::string(kGoodIni));
    kt::WriteFile(deepHome + "/mods/Short/Data/x.bin", std::string("x"));
    initMods();
    EXPECT_EQ(std::vector<std::string>({ "Short" }), ListedFolders());
    EXPECT_NE(std::string::npos, kt::ReadText(deepHome + "/log.txt")
                                     .find("skipped: the path of its folder is too long for the reader's 255 characters"));
}

TEST_F(Mods, TheListHoldsTheFirst256ModsAndTheFileMapsTheirFirst8192Files)
{
    for (int i = 0; i < MOD_LIST_SIZE + 1; ++i) {
        char name[16];
        // Three digits with leading zeros make byte order the same as number order, so m256 is the
        // one past the list.
        snprintf(name, sizeof(name), "m%03d", i);
        kt::WriteFile(ModsDir() + "/" + name + "/mod.ini", std::string(kGoodIni));
        // m000 takes 8192 - 4 = 8188 files, then m001 and m002 take two each and reach 8192
        // exactly. m003 is the first mod with no room left, yet it stays in the list.
        int files = i == 0 ? MOD_FILE_MAX - 4 : 2;
        for (int f = 0; f < files; ++f)
            kt::WriteFile(ModsDir() + "/" + name + "/Data/" + std::to_string(f / 1000) + "/" + std::to_string(f),
                          std::string("x"));
    }
    initMods();
    ASSERT_EQ(MOD_LIST_SIZE, modCount);
    EXPECT_EQ("m255", modList[MOD_LIST_SIZE - 1].folder);
    size_t total = 0;
    for (int m = 0; m < modCount; ++m) total += modList[m].fileMap.size();
    EXPECT_EQ((size_t)MOD_FILE_MAX, total);
    // The last two files that fit belong to m002, so the limit itself is still usable.
    EXPECT_EQ(2u, modList[2].fileMap.size());
    EXPECT_EQ(0u, modList[3].fileMap.size());
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Mods: more than 256 mods; 'm256' and the rest left out"));
    EXPECT_NE(std::string::npos, log.find("Mod 'm003': more than 8192 files in all mods together"));
}

// Past the list's 256 mods, what is left out is said on stderr whether the
// log is on or not: the limit, how many folders and which, and each mod
// asked for this run among them by its name.
TEST_F(Mods, ModsPastTheListAreNamedOnStderrAndAModAskedForAmongThemToo)
{
    // Makes Mod000 to Mod258. The list takes the first 256, up to Mod255, which leaves three out,
    // the requested Mod257 among them.
    for (int i = 0; i < MOD_LIST_SIZE + 3; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "Mod%03d", i);
        kt::WriteFile(ModsDir() + "/" + name + "/mod.ini", std::string(kGoodIni));
        kt::WriteFile(ModsDir() + "/" + name + "/Data/Music/A.ogg", std::string("x"));
    }
    // SetUp turned the log on; with it off, the messages must still reach stderr.
    engineDebugMode = false;
    RequestModForRun("Mod257");
    ::testing::internal::CaptureStderr();
    initMods();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(MOD_LIST_SIZE, modCount);
    EXPECT_NE(std::string::npos, err.find("Mods: 'Mod257', asked for this run, is past the 256 mods the list holds; "
                                          "it is left out\n"))
        << err;
    EXPECT_NE(std::string::npos, err.find("Mods: the list holds 256 mods; 3 folders from 'Mod256' to 'Mod258' are "
                                          "left out\n"))
        << err;
    // Two line ends mean two messages: one for the requested mod and one summing up all three
    // folders, not a line per folder.
    EXPECT_EQ(2, std::count(err.begin(), err.end(), '\n')) << err;
}

// A mod.ini whose [Mod] lies past the entries the reader keeps is refused
// for what it is, not as a file without a Name; and the reader says that it
// stopped.
TEST_F(Mods, AModIniPastTheReadersEntriesSaysSo)
{
    std::string ini = "[Notes]\n";
    // With the Name below, this makes 133 + 1 = 134 entries. The reader keeps 128, so 6 are
    // ignored, Name among them; section lines don't count as entries.
    for (int i = 0; i < INI_ITEM_COUNT + 5; ++i) ini += "Line" + std::to_string(i) + "=" + std::string(60, 'x') + "\n";
    ini += "[Mod]\nName=Late\n";
    // Guards the setup: a larger file would be refused for its size before its entries mattered.
    // It comes to about 9 KB against 16384 bytes.
    ASSERT_LT(ini.size(), (size_t)MOD_INI_SIZE_MAX);
    MakeMod("Late", ini, { { "Data/Music/A.ogg", "x" } });
    ::testing::internal::CaptureStderr();
    initMods();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ListedFolders().empty());
    EXPECT_NE(std::string::npos,
              Log().find("Mods: 'Late' skipped: its mod.ini has no Name in [Mod] among the first 128 entries, all "
                         "that is read of it"))
        << Log();
    EXPECT_NE(std::string::npos, err.find("has more than the 128 entries read from it; the 6 after them are ignored"))
        << err;
}

// The game's own files, as a pack and as loose files, with one mod replacing
// one of them under a name in other letter cases.
TEST_F(Mods, AnActiveModsFileIsServedInBothModesAndTheGamesOwnWhenItIsGone)
{
    // Differs in case from the path asked for below, so the mod's file is found only if both sides
    // are compared without regard to case.
    MakeMod("Shiny", "[Mod]\nName=Shiny\n", { { "data/SPRITES/title.GIF", "modded" } });
    kt::WriteFile(ModsDir() + "/modconfig.ini", std::string("[Mods]\nShiny=true\n"));
    kt::WriteFile(game.Path() + "/Data/Sprites/Title.gif", std::string("loose"));
    kt::WriteFile(game.Path() + "/Data/Sprites/Other.gif", std::string("other"));
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(tool::BuildPack({ { "Data/Sprites/Title.gif", { 'p', 'a', 'c', 'k' } },
                                  { "Data/Sprites/Other.gif", { 'o', 't', 'h', 'e', 'r', 'p' } } },
                                &pack, &error))
        << error;
    // The pack lies in home but isn't used until CheckBinFile opens it, so the first two reads
    // come from the loose files.
    kt::WriteFile(home + "/Data.bin", pack);

    initMods();
    ASSERT_EQ(1, modCount);
    ASSERT_TRUE(modList[0].active);
    EXPECT_EQ("modded", ReadAll("Data/Sprites/Title.gif"));
    EXPECT_EQ("other", ReadAll("Data/Sprites/Other.gif"));

    // From here on the reader takes the game's own files from the pack, as "otherp" in place of
    // "other" shows.
    ASSERT_TRUE(CheckBinFile((home + "/Data.bin").c_str()));
    EXPECT_EQ("modded", ReadAll("Data/Sprites/Title.gif"));
    EXPECT_EQ("otherp", ReadAll("Data/Sprites/Other.gif"));

    // The flag is looked at on each load, so switching a mod off takes effect without a new scan.
    modList[0].active = false;
    EXPECT_EQ("pack", ReadAll("Data/Sprites/Title.gif"));
    modList[0].active = true;

    // Removed while the game runs: the pack's file serves, and the log says
    // which mod file was missing.
    ASSERT_EQ(0, unlink((ModsDir() + "/Shiny/data/SPRITES/title.GIF").c_str()));
    // The file map still names the deleted file. The failed open must fall through to the game's
    // copy instead of failing the load.
    EXPECT_EQ("pack", ReadAll("Data/Sprites/Title.gif"));
    EXPECT_EQ("otherp", ReadAll("Data/Sprites/Other.gif"));
    EXPECT_NE(std::string::npos, Log().find("Couldn't load file '" + ModsDir() + "/Shiny/data/SPRITES/title.GIF'"));
}

// Nothing is read or written through a link out of the home folder: a mods
// folder that is one is no mods folder (said on stderr, modconfig.ini not
// written there), and a mod's file, or a folder on its way, swapped for a
// link out of the mod after the scan is not opened through it; the game's
// own file serves instead.
TEST_F(Mods, NothingIsReadOrWrittenThroughALinkOutOfTheHomeFolder)
{
    const std::string outside = RealPath(kt::MakeTempDir());
    // A complete, valid mod, so that only the link can be the reason it isn't listed.
    kt::WriteFile(outside + "/Elsewhere/mod.ini", std::string(kGoodIni));
    kt::WriteFile(outside + "/Elsewhere/Data/Sprites/Title.gif", std::string("outside"));
    ASSERT_EQ(0, symlink(outside.c_str(), ModsDir().c_str()));
    ::testing::internal::CaptureStderr();
    initMods();
    saveMods();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, modCount);
    // saveMods must hold to the same rule as the scan, or it would create a file in the folder the
    // link leads to.
    EXPECT_FALSE(kt::FileExists(outside + "/modconfig.ini"));
    EXPECT_NE(std::string::npos, err.find("the mods folder is a link out of the home folder")) << err;
    char why[200];
    EXPECT_FALSE(CheckModFolder("Elsewhere", why, (int)sizeof(why)));
    EXPECT_STREQ("the mods folder is a link out of the home folder; no mod is read from it", why);
    // unlink removes the link and not the folder behind it, which frees the name for a real mods
    // folder.
    ASSERT_EQ(0, unlink(ModsDir().c_str()));

    kt::WriteFile(game.Path() + "/Data/Sprites/Title.gif", std::string("game"));
    kt::WriteFile(game.Path() + "/Data/Sprites/Deep/Hud.gif", std::string("game hud"));
    kt::WriteFile(outside + "/secret.gif", std::string("outside"));
    kt::WriteFile(outside + "/Deep/Hud.gif", std::string("outside hud"));
    MakeMod("Shiny", "[Mod]\nName=Shiny\n",
            { { "Data/Sprites/Title.gif", "modded" }, { "Data/Sprites/Deep/Hud.gif", "modded hud" } });
    kt::WriteFile(ModsDir() + "/modconfig.ini", std::string("[Mods]\nShiny=true\n"));
    initMods();
    ASSERT_EQ(1, modCount);
    // Shows that both files are served from the mod before the swap; without this, the fallback
    // below could pass with a mod that never worked.
    EXPECT_EQ("modded", ReadAll("Data/Sprites/Title.gif"));
    EXPECT_EQ("modded hud", ReadAll("Data/Sprites/Deep/Hud.gif"));

    // The swap comes after initMods, so the file map still holds paths that were plain files when
    // scanned. Only a check made when the file is opened can notice the change.
    const std::string modSprites = ModsDir() + "/Shiny/Data/Sprites";
    ASSERT_EQ(0, unlink((modSprites + "/Title.gif").c_str()));
    ASSERT_EQ(0, symlink((outside + "/secret.gif").c_str(), (modSprites + "/Title.gif").c_str()));
    fs::remove_all(modSprites + "/Deep");
    // Here the folder is the link and Hud.gif behind it is a plain file, so looking at the last
    // part of the path alone would not be enough.
    ASSERT_EQ(0, symlink((outside + "/Deep").c_str(), (modSprites + "/Deep").c_str()));
    // Each source has its own text, so "game" rules out both the mod's old file and the one
    // outside.
    EXPECT_EQ("game", ReadAll("Data/Sprites/Title.gif"));
    EXPECT_EQ("game hud", ReadAll("Data/Sprites/Deep/Hud.gif"));
}

} // namespace
