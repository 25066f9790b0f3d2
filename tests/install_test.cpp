// `cmake --install` of this build into a scratch prefix: the tree a system
// package holds (programs, demo, web player when built, docs, man pages from
// --help, desktop entry, icon), and the installed programs at work from
// another folder: kestal plays the installed demo with its settings in the
// user's data folder, kestal-tool packages a game with the installed player.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kBuild = KESTAL_BINARY_DIR;
// Goes in front of the program on the command line and is not quoted, so it may hold several
// words; when empty, the program runs directly.
const std::string kRunPrefix = KESTAL_RUN_PREFIX;
const std::string kWebSite = KESTAL_WEB_SITE;

// Folders are listed as well as files, by relative path. Sorting is needed because the iterator
// gives no fixed order, and two listings are compared with each other. Contents are not looked at.
std::vector<std::string> Tree(const std::string &dir)
{
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

// The count is tested before each read, so at most n lines are taken; a shorter text gives fewer,
// without an error.
std::vector<std::string> FirstLines(const std::string &text, size_t n)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; out.size() < n && std::getline(in, line);) out.push_back(line);
    return out;
}

// Asks for a regular file with the execute bit set for owner, group and others alike, since a
// package's programs are run by other users than the one who installed them. A link is followed to
// its target.
bool Executable(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0111;
}

// The install runs once for the suite in a process and its result is kept in static members,
// because SetUpTestSuite has no object to store it in. The tests share that one prefix.
class Installed : public ::testing::Test
{
protected:
    static std::string prefix, installLog;
    static int installStatus;

    static void SetUpTestSuite()
    {
        // The space in the folder's name makes any command that forgets to quote the prefix fail.
        // The path is made canonical first, so links in the temporary folder's path are already
        // resolved.
        prefix = fs::canonical(kt::MakeTempDir()).string() + "/prefix with space";
        // ctest runs each test in a process of its own, at the same time:
        // one install at a time, as each rewrites the build's manifest.
        const kt::RunResult r = kt::Run("flock " + kt::Quote(kBuild + "/install_test.lock") + " " +
                                        std::string(KESTAL_CMAKE) + " --install " + kt::Quote(kBuild) + " --prefix " +
                                        kt::Quote(prefix));
        // Only stored here; SetUp turns a failure into a failed test that shows the log.
        installStatus = r.exitCode;
        installLog = r.out + r.err;
    }

    // A fatal failure in SetUp keeps the test's body from running, so no test looks into a
    // half-made tree.
    void SetUp() override { ASSERT_EQ(installStatus, 0) << installLog; }

    // Looks in the build folder, not the prefix: a demo that was built but not installed must fail
    // the tests rather than skip them.
    static bool DemoBuilt() { return kt::FileExists(kBuild + "/demo/Data.bin"); }

    // An installed program run from a folder of its own, with only the data
    // folder set.
    static kt::RunResult RunInstalled(const std::string &program, const std::string &args, const std::string &cwd,
                                      const std::string &xdg)
    {
        // The folder has to exist before the shell can change into it. Relative paths in args are
        // then taken from cwd, while the program is named by its full path.
        fs::create_directories(cwd);
        return kt::Run("cd " + kt::Quote(cwd) + " && XDG_DATA_HOME=" + kt::Quote(xdg) + " " + kRunPrefix + " " +
                       kt::Quote(prefix + "/bin/" + program) + " " + args);
    }
};

std::string Installed::prefix, Installed::installLog;
// Stays at -1 unless the install ran, so it cannot be mistaken for success.
int Installed::installStatus = -1;

TEST_F(Installed, TheTreeHoldsEverythingAPackageShips)
{
    EXPECT_TRUE(Executable(prefix + "/bin/kestal"));
    EXPECT_TRUE(Executable(prefix + "/bin/kestal-tool"));
    for (const char *file : { "share/doc/kestal/README.md", "share/doc/kestal/docs/publishing.md",
                              "share/doc/kestal/docs/publishing-web.md", "share/doc/kestal/docs/scripting.md",
                              "share/applications/kestal.desktop", "share/icons/hicolor/256x256/apps/kestal.png" })
        EXPECT_TRUE(kt::FileExists(prefix + "/" + file)) << file;
    EXPECT_EQ(kt::ReadFile(prefix + "/share/icons/hicolor/256x256/apps/kestal.png"),
              kt::ReadFile(kSource + "/packaging/kestal.png"));
    if (DemoBuilt()) {
        // The whole listing is compared, so any further file in the demo's folder fails too.
        EXPECT_EQ(kt::ListDir(prefix + "/share/kestal/demo"), (std::vector<std::string>{ "Data.bin" }));
    }
    if (KESTAL_MAN_PAGES) {
        for (const char *page : { "kestal.1", "kestal-tool.1" }) {
            EXPECT_TRUE(kt::FileExists(prefix + "/share/man/man1/" + page)) << page;
        }
    }
    else if (getenv("CI") && kRunPrefix.empty()) {
        // Missing pages fail only on CI and without a run prefix; elsewhere they are passed over.
        ADD_FAILURE() << "the man pages were not made: help2man is missing (scripts/install-deps.sh)";
    }
    // The web player goes in exactly when it was built, without its pack.
    if (kt::FileExists(kWebSite + "/kestal.wasm")) {
        const std::vector<std::string> web = kt::ListDir(prefix + "/share/kestal/web");
        EXPECT_NE(std::find(web.begin(), web.end(), "kestal.wasm"), web.end());
        EXPECT_NE(std::find(web.begin(), web.end(), "index.html"), web.end());
        EXPECT_EQ(std::find(web.begin(), web.end(), "Data.bin"), web.end());
    }
    else {
        EXPECT_FALSE(fs::exists(prefix + "/share/kestal/web"));
    }
}

TEST_F(Installed, TheManPagesListEveryOptionAndCommandOfTheHelp)
{
    if (!KESTAL_MAN_PAGES)
        GTEST_SKIP() << "this build made no man pages (help2man missing, or a cross build)";
    // help2man writes each '-' of an option as "\-".
    auto roff = [](const std::string &word) {
        // For example, "--hash" becomes "\-\-hash", the form searched for in the page.
        std::string out;
        for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    const std::string page = kt::ReadText(prefix + "/share/man/man1/kestal.1");
    // The help comes from the build's own program and the page from the installation, so a page
    // that lags behind the options shows up.
    const kt::RunResult help = kt::Run(std::string(KESTAL_BIN) + " --help");
    std::istringstream lines(help.out);
    int options = 0;
    for (std::string line; std::getline(lines, line);) {
        // Only lines indented by exactly two spaces and starting with a long option count; wrapped
        // descriptions and headings are passed over.
        if (line.rfind("  --", 0) != 0)
            continue;
        // The search starts after the indent: in "  --input FILE" the space is at 9, and 9 - 2
        // gives the seven characters of "--input". With no space or comma the length becomes huge
        // and substr stops at the line's end.
        const std::string option = line.substr(2, line.find_first_of(" ,", 2) - 2);
        EXPECT_NE(page.find("\\fB" + roff(option) + "\\fR"), std::string::npos) << option;
        ++options;
    }
    // Without a lower bound, a help text whose layout changed would match no line and the loop
    // would pass without checking anything.
    EXPECT_GE(options, 20);
    EXPECT_NE(page.find(".SH FILES"), std::string::npos);
    EXPECT_NE(page.find("XDG_DATA_HOME"), std::string::npos);

    const std::string toolPage = kt::ReadText(prefix + "/share/man/man1/kestal-tool.1");
    for (const char *command : { "pack create", "script check", "new DIR", "build SRC OUT", "render GAME", "web ",
                                 "package GAME OUTDIR" })
        EXPECT_NE(toolPage.find(command), std::string::npos) << command;
}

TEST_F(Installed, KestalPlaysTheInstalledDemoWithItsSettingsInTheUsersDataFolder)
{
    if (!DemoBuilt())
        GTEST_SKIP() << "the demo was not built (needs python3 with Pillow, sox and oggenc)";
    const std::string work = fs::canonical(kt::MakeTempDir()).string();
    // Taken before the player runs, to compare with the tree afterwards.
    const std::vector<std::string> before = Tree(prefix);
    const std::string replay = kSource + "/demo/replays/acts.txt";
    // The hash file's name is relative, so it lands in the folder the player was started from.
    const kt::RunResult r = RunInstalled("kestal", "--headless --input " + kt::Quote(replay) +
                                                       " --frames 120 --hash played.hash",
                                         work + "/elsewhere", work + "/xdg");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Both sides are cut to 120 lines, the number of frames played, so the reference may cover a
    // longer run.
    EXPECT_EQ(FirstLines(kt::ReadText(work + "/elsewhere/played.hash"), 120),
              FirstLines(kt::ReadText(kSource + "/demo/replays/acts.hash"), 120));
    EXPECT_TRUE(kt::FileExists(work + "/xdg/kestal/demo/settings.ini"));
    EXPECT_EQ(Tree(prefix), before) << "nothing is written into the installation";
}

TEST_F(Installed, KestalToolPackagesWithTheInstalledPlayerAndWebPlayer)
{
    const std::string work = fs::canonical(kt::MakeTempDir()).string();
    // All the commands run in the same work folder, so each finds by its relative name what the
    // one before it made.
    ASSERT_EQ(RunInstalled("kestal-tool", "new src", work, work + "/xdg").exitCode, 0);
    ASSERT_EQ(RunInstalled("kestal-tool", "build src game", work, work + "/xdg").exitCode, 0);
    kt::RunResult r = RunInstalled("kestal-tool", "package game out --target linux", work, work + "/xdg");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Named as OUTDIR was given: relative to where the tool ran.
    const std::string archive = work + "/" + FirstLines(r.out, 1).at(0);
    fs::create_directories(work + "/unpacked");
    ASSERT_EQ(kt::Run("tar -xzf " + kt::Quote(archive) + " -C " + kt::Quote(work + "/unpacked")).exitCode, 0);
    // Compared byte for byte: the packaged player must be the installed one.
    EXPECT_EQ(kt::ReadFile(work + "/unpacked/My-Game/kestal"), kt::ReadFile(prefix + "/bin/kestal"));

    r = RunInstalled("kestal-tool", "package game out --target web", work, work + "/xdg");
    // What is expected depends on whether this installation has a web player, so the test holds
    // for builds with and without one.
    if (kt::FileExists(prefix + "/share/kestal/web/kestal.wasm")) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(kt::FileExists(work + "/out/My-Game-web.zip"));
    }
    else {
        // An installed tool looks beside itself, never in the build tree.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("the web player is not built"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(kBuild), std::string::npos) << r.err;
    }
}

TEST_F(Installed, TheDesktopEntryIsValid)
{
    if (kt::Run("command -v desktop-file-validate").exitCode != 0) {
        // On CI a missing validator is a failure, so the check cannot drop out unnoticed; on other
        // machines the test is skipped.
        if (getenv("CI"))
            FAIL() << "desktop-file-validate is missing (desktop-file-utils, scripts/install-deps.sh)";
        GTEST_SKIP() << "desktop-file-validate is missing (desktop-file-utils)";
    }
    const std::string entry = prefix + "/share/applications/kestal.desktop";
    const kt::RunResult r = kt::Run("desktop-file-validate " + kt::Quote(entry));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

} // namespace
