// Which game kestal plays without --game and where it keeps that game's
// settings: in a build tree the demo beside it, at home in its own folder;
// installed, or shipped beside the player, or unwritable, in the user's
// data folder with a link to the game's pack — never in the game's folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/GameHome.hpp"
#include "support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

// The player program itself, and what runs a copy of it.
const std::string kPlayer = std::string(KESTAL_BINARY_DIR) + "/kestal";
// Pasted unquoted into the shell command, so a prefix of several words splits into them, and an
// empty one runs the program directly.
const std::string kRunPrefix = KESTAL_RUN_PREFIX;
// A small built game of the repository's own, played from its pack.
const std::string kGamePack = std::string(KESTAL_BINARY_DIR) + "/games/buildgame/Data.bin";

// The tests compare paths as text, so scratch roots are first brought to one absolute form without
// links or dots. The path must exist, because canonical throws otherwise.
std::string Resolved(const std::string &path) { return fs::canonical(path).string(); }

// Gives the text stored in the link, without following it any further. A missing path and a path
// that is no link both set the error code and come back as an empty string.
std::string LinkTarget(const std::string &path)
{
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

// Asks about the entry itself and not what it points at, so a dangling link still counts; a
// missing path gives false.
bool IsLink(const std::string &path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

// Every path under a folder, to see that a run wrote nothing there.
std::vector<std::string> Tree(const std::string &dir)
{
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(dir)) out.push_back(e.path().string());
    // Directory iteration has no fixed order, so two listings can only be compared once sorted.
    // The list holds paths, not contents.
    std::sort(out.begin(), out.end());
    return out;
}

// Sets the environment variables for one test and puts them back after.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        // The old value is copied into a string before the variable changes, since the pointer
        // getenv returns may not survive setenv. had_ keeps "was unset" apart from "was empty",
        // which old_ alone could not tell.
        const char *old = getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        // A null value removes the variable for the test, which is a different case from setting
        // it to an empty string.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool had_ = false;
};

// Each case builds its own scratch tree, so no layout sees another's files. The order of
// preference shows where a tree holds two candidates: a pack beside the program wins over a demo
// folder, but a directory called Data.bin does not count and the demo is taken.
TEST(GameHome, DefaultGameIsTheBundledOneBesideTheProgram)
{
    struct Case {
        const char *what;
        std::vector<std::string> files; // relative to the scratch root; a trailing '/' makes a folder
        std::string program;           // the program's folder, relative
        std::string expected;          // relative; "." for the current folder
    };
    const Case cases[] = {
        { "a bundle: the pack beside the player", { "b/Data.bin" }, "b", "b" },
        { "a bundle of loose files", { "b/Data/" }, "b", "b" },
        { "the build tree's demo", { "build/demo/Data.bin" }, "build", "build/demo" },
        { "the installed demo", { "usr/bin/", "usr/share/kestal/demo/Data.bin" }, "usr/bin", "usr/share/kestal/demo" },
        { "a bundle comes before a demo", { "b/Data.bin", "b/demo/Data.bin" }, "b", "b" },
        { "a folder named like the pack is no game", { "b/Data.bin/", "b/demo/" }, "b", "b/demo" },
        { "nothing: the current folder", { "bin/" }, "bin", "." },
    };
    for (const Case &c : cases) {
        const std::string root = Resolved(kt::MakeTempDir());
        for (const std::string &f : c.files) {
            if (f.back() == '/')
                fs::create_directories(root + "/" + f);
            else
                kt::WriteFile(root + "/" + f, std::string("pack"));
        }
        // The fallback is the bare text "." and must not get the scratch root put in front of it.
        const std::string expected = c.expected == "." ? "." : root + "/" + c.expected;
        EXPECT_EQ(host::DefaultGameFolder(root + "/" + c.program, "demo"), expected) << c.what;
    }
    // With no program folder known there is nothing to look beside, so the current folder is the
    // answer.
    EXPECT_EQ(host::DefaultGameFolder("", "demo"), ".");
}

// A game counts as shipped when it is the program's own folder or lies below ../share/kestal from
// it. The share folder itself does not count, and "kestal-other" checks that whole path components
// are compared, not just leading characters. A demo under a build folder stays unshipped, which
// lets it keep its settings beside its pack.
TEST(GameHome, ShippedGamesAreThePlayersFolderAndItsInstallsShare)
{
    const std::string root = Resolved(kt::MakeTempDir());
    for (const char *d : { "usr/bin", "usr/share/kestal/demo", "usr/share/kestal-other/game", "build/demo" })
        fs::create_directories(root + "/" + d);
    struct Case {
        std::string game, program;
        bool shipped;
    };
    const Case cases[] = {
        { "usr/bin", "usr/bin", true },
        { "usr/share/kestal/demo", "usr/bin", true },
        { "usr/share/kestal", "usr/bin", false },
        { "usr/share/kestal-other/game", "usr/bin", false },
        { "build/demo", "build", false },
        { "build/demo", "usr/bin", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(host::IsShippedGame(root + "/" + c.game, root + "/" + c.program), c.shipped) << c.game << " from "
                                                                                                << c.program;
    EXPECT_FALSE(host::IsShippedGame(root + "/usr/bin", ""));
}

TEST(GameHome, UserDataFolderFollowsXdgAndFallsBackToHome)
{
    struct Case {
        const char *xdg, *home, *expected;
    };
    const Case cases[] = {
        { "/x/data", "/h", "/x/data/kestal" },
        { nullptr, "/h", "/h/.local/share/kestal" },
        { "", "/h", "/h/.local/share/kestal" },
        // XDG asks for an absolute path and says to ignore any other.
        { "relative/data", "/h", "/h/.local/share/kestal" },
    };
    for (const Case &c : cases) {
        // Both variables are set anew for each case and put back at the end of the iteration; a
        // null xdg means unset, so unset and empty are both tried.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(host::UserDataFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

// Characters outside letters, digits, '.', '-' and '_' each become one '-', counted in bytes: the
// two-byte accented letters around "t" give "--t--". A path whose last part gives no usable name
// becomes "game", and 100 characters are cut to 64.
TEST(GameHome, DataFolderNameIsTheGameFoldersNameMadeSafe)
{
    const std::pair<std::string, std::string> cases[] = {
        { "/usr/share/kestal/demo", "demo" },
        { "/home/u/Games/My-Game", "My-Game" },
        { "/home/u/My Game (v2)", "My-Game--v2-" },
        { "/home/u/.hidden.game_1", ".hidden.game_1" },
        { "/", "game" },
        { "/a/..", "game" },
        { "/a/" + std::string(100, 'x'), std::string(64, 'x') },
        { "/a/\xc3\xa9t\xc3\xa9", "--t--" },
    };
    for (const auto &c : cases) EXPECT_EQ(host::DataFolderName(c.first), c.second) << c.first;
}

// Every test starts with a bundle, so the game is shipped and must get its home below data. That
// folder is deliberately not created here: tests check that it stays absent, or put a file in its
// place.
class ChooseHomeTest : public ::testing::Test
{
protected:
    std::string root, program, game, data;
    std::unique_ptr<ScopedEnv> xdg;

    void SetUp() override
    {
        root = Resolved(kt::MakeTempDir());
        program = root + "/bundle";
        game = program; // a bundle: the game beside its player
        data = root + "/xdg";
        fs::create_directories(program);
        kt::WriteFile(game + "/Data.bin", std::string("the game's pack"));
        // Held by pointer because the value is known only after the root is made. The variable is
        // restored when the fixture is destroyed, after each test.
        xdg = std::make_unique<ScopedEnv>("XDG_DATA_HOME", data.c_str());
    }

    std::string Choose()
    {
        std::string home, error;
        EXPECT_TRUE(host::ChooseHome(game, program, &home, &error)) << error;
        return home;
    }
};

TEST_F(ChooseHomeTest, AGameKestalMayWriteIsItsOwnHome)
{
    // This folder is writable and neither the program's own nor in its share folder, so nothing
    // forces the home elsewhere.
    const std::string creators = root + "/mygame-built";
    fs::create_directories(creators);
    std::string home, error;
    ASSERT_TRUE(host::ChooseHome(creators, program, &home, &error)) << error;
    EXPECT_EQ(home, creators);
    EXPECT_FALSE(fs::exists(data)) << "nothing is made in the data folder for it";
}

TEST_F(ChooseHomeTest, AShippedGameGetsAPrivateFolderLinkingItsPack)
{
    const std::string home = Choose();
    EXPECT_EQ(home, data + "/kestal/bundle");
    struct stat st;
    ASSERT_EQ(stat(home.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: the owner alone may
    // enter.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(LinkTarget(home + "/Data.bin"), game + "/Data.bin");
    EXPECT_EQ(kt::ReadText(home + "/Data.bin"), "the game's pack");
    // Again: the same folder and link, and no scratch names left behind.
    EXPECT_EQ(Choose(), home);
    // The second call finds the link already right. Tree also counts hidden entries and anything
    // nested, so a leftover temporary name would raise the count above one.
    EXPECT_EQ(kt::ListDir(home), (std::vector<std::string>{ "Data.bin" }));
    EXPECT_EQ(Tree(home).size(), 1u);
}

// The three parts share one home folder and build on each other: a regular file is kept, a link to
// another place is replaced, and a link is removed once the game has no pack.
TEST_F(ChooseHomeTest, ThePlayersOwnPackStaysAndOldLinksArePointedAgain)
{
    // A pack the player put there is theirs.
    fs::create_directories(data + "/kestal/bundle");
    kt::WriteFile(data + "/kestal/bundle/Data.bin", std::string("the player's own pack"));
    EXPECT_EQ(kt::ReadText(Choose() + "/Data.bin"), "the player's own pack");
    EXPECT_FALSE(IsLink(data + "/kestal/bundle/Data.bin"));

    // A link left by a copy of the game that lived elsewhere follows the game.
    fs::remove(data + "/kestal/bundle/Data.bin");
    const std::string old = root + "/old-place.bin";
    kt::WriteFile(old, std::string("the old copy"));
    fs::create_symlink(old, data + "/kestal/bundle/Data.bin");
    EXPECT_EQ(kt::ReadText(Choose() + "/Data.bin"), "the game's pack");
    EXPECT_EQ(kt::ReadText(old), "the old copy") << "the link was replaced, not written through";

    // A game that has no pack (any more) leaves no link to another.
    fs::remove(game + "/Data.bin");
    fs::create_directories(game + "/Data");
    Choose();
    // symlink_status is needed here: the pack is gone, so a plain exists would follow a leftover
    // dangling link and report false as well.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/kestal/bundle/Data.bin")));
}

TEST_F(ChooseHomeTest, AFolderThatCannotBeMadeIsOneLineOfRefusal)
{
    // A regular file blocks the creation of anything below it, even for root, so this refusal
    // needs no permission bits.
    kt::WriteFile(data, std::string("a file where the data folder goes"));
    std::string home, error;
    EXPECT_FALSE(host::ChooseHome(game, program, &home, &error));
    EXPECT_NE(error.find(data), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST_F(ChooseHomeTest, AGameFolderKestalCannotWriteIsNeverItsHome)
{
    // Root passes the permission check that this test depends on, so the folder would count as
    // writable.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any folder";
    const std::string locked = root + "/locked-game";
    fs::create_directories(locked);
    kt::WriteFile(locked + "/Data.bin", std::string("pack"));
    chmod(locked.c_str(), 0555);
    std::string home, error;
    const bool ok = host::ChooseHome(locked, program, &home, &error);
    // Write permission comes back before any assertion can leave the test, so the folder can still
    // be removed afterwards.
    chmod(locked.c_str(), 0755);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(home, data + "/kestal/locked-game");
}

// kestal itself, copied into the layouts it finds its demo in.
class KestalLayout : public ::testing::Test
{
protected:
    std::string root, xdg;

    void SetUp() override
    {
        root = Resolved(kt::MakeTempDir());
        xdg = root + "/xdg";
    }

    // The player is copied because it finds its game from where it is itself placed. Both folders
    // may be the same or new, but copy_file throws if the target file is already there.
    void Place(const std::string &programDir, const std::string &gameDir)
    {
        fs::create_directories(programDir);
        fs::create_directories(gameDir);
        fs::copy_file(kPlayer, programDir + "/kestal");
        fs::copy_file(kGamePack, gameDir + "/Data.bin");
    }

    // Runs from a folder of its own, with only the data folder set.
    kt::RunResult Play(const std::string &program, const std::string &options)
    {
        // The current folder is the last place a game is looked for, so the run starts in an empty
        // one to keep the caller's folder out of the result. The variable assignment stands before
        // the prefix and so holds for that one command.
        const std::string elsewhere = root + "/elsewhere";
        fs::create_directories(elsewhere);
        return kt::Run("cd " + kt::Quote(elsewhere) + " && XDG_DATA_HOME=" + kt::Quote(xdg) + " " + kRunPrefix +
                       " " + kt::Quote(program) + " --headless --frames 30 " + options);
    }
};

TEST_F(KestalLayout, TheBuildTreesDemoKeepsItsHomeInItsFolder)
{
    Place(root + "/build", root + "/build/demo");
    const kt::RunResult r = Play(root + "/build/kestal", "");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(kt::FileExists(root + "/build/demo/settings.ini"));
    EXPECT_FALSE(fs::exists(xdg));
}

TEST_F(KestalLayout, TheInstalledDemoKeepsItsHomeInTheUsersDataFolder)
{
    Place(root + "/usr/bin", root + "/usr/share/kestal/demo");
    // Taken after placing the files and before the run, so any path the player adds or removes
    // shows up as a difference.
    const std::vector<std::string> installed = Tree(root + "/usr");
    const kt::RunResult r = Play(root + "/usr/bin/kestal", "--hash " + kt::Quote(root + "/installed.hash"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(kt::FileExists(xdg + "/kestal/demo/settings.ini"));
    EXPECT_EQ(Tree(root + "/usr"), installed) << "nothing is written into the installation";

    // It played the pack as the game folder would have.
    const std::string own = root + "/own";
    fs::create_directories(own);
    fs::copy_file(kGamePack, own + "/Data.bin");
    // The same pack is played for the same 30 frames from a writable folder, so equal hash files
    // show that going through the link changes nothing.
    ASSERT_EQ(Play(kPlayer, "--game " + kt::Quote(own) + " --hash " + kt::Quote(root + "/own.hash")).exitCode, 0);
    EXPECT_EQ(kt::ReadText(root + "/installed.hash"), kt::ReadText(root + "/own.hash"));

    // --home still names the home outright, where the pack is looked for.
    const std::string named = root + "/named-home";
    fs::create_directories(named);
    fs::copy_file(kGamePack, named + "/Data.bin");
    const kt::RunResult withHome = Play(root + "/usr/bin/kestal", "--home " + kt::Quote(named));
    ASSERT_EQ(withHome.exitCode, 0) << withHome.err;
    EXPECT_TRUE(kt::FileExists(named + "/settings.ini"));
    EXPECT_EQ(Tree(root + "/usr"), installed);
}

TEST_F(KestalLayout, AnInstalledGameNamedWithGameStaysOutOfTheInstallationToo)
{
    Place(root + "/usr/bin", root + "/usr/share/kestal/demo");
    const std::vector<std::string> installed = Tree(root + "/usr");
    // Naming the game outright must not skip the shipped check: the home still moves to the user's
    // data folder.
    const kt::RunResult r = Play(root + "/usr/bin/kestal", "--game " + kt::Quote(root + "/usr/share/kestal/demo"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(kt::FileExists(xdg + "/kestal/demo/settings.ini"));
    EXPECT_EQ(Tree(root + "/usr"), installed);
}

TEST_F(KestalLayout, NoFolderForTheSettingsIsOneLineAndStatusOne)
{
    Place(root + "/usr/bin", root + "/usr/share/kestal/demo");
    kt::WriteFile(xdg, std::string("a file in the data folder's place"));
    const kt::RunResult r = Play(root + "/usr/bin/kestal", "");
    EXPECT_EQ(r.exitCode, 1);
    // Counting line ends proves the message is a single finished line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("kestal: "), std::string::npos) << r.err;
}

} // namespace
