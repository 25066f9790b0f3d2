// kestal-tool package: a starter game as a Linux bundle whose play launcher
// runs it from anywhere (through links, from paths with spaces) with the
// frames of the native player and its settings in the user's data folder,
// and as a web zip with the site at its top; bad input is one line and
// leaves OUTDIR as it was.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Package.hpp"
#include "host/common/Png.hpp"
#include "support/TestSupport.hpp"

namespace fs = std::filesystem;

namespace {

// The build passes this path in as a macro. It goes unquoted into the command lines below, so it
// must hold no spaces or shell characters, and the publishing guide test links to it as one file.
const std::string kTool = KESTAL_TOOL_BIN;
const std::string kSource = KESTAL_SOURCE_DIR;
// The player program itself (KESTAL_BIN may be a wrapper that runs it).
const std::string kPlayer = std::string(KESTAL_BINARY_DIR) + "/kestal";
// A recorded input run and the frame hashes it must give. The play test takes its frame count from
// the number of lines in the hash file, so the two have to be changed together.
const std::string kReplay = kSource + "/tools/starter/replays/run.txt";
const std::string kHashes = kSource + "/tools/starter/replays/run.hash";

// Every path under a folder, hidden ones too, relative to it.
std::vector<std::string> Tree(const std::string &dir)
{
    // Folders are listed as entries of their own, next to the files in them.
    std::vector<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no fixed order, so two listings can be compared only once sorted.
    // The order is by byte, with capitals first: "Data.bin" comes before "index.html", and
    // expected lists have to be written that way.
    std::sort(out.begin(), out.end());
    return out;
}

// Counts newline characters, so a last line without one is not counted. A result of 1 for an error
// text therefore means exactly one newline in it.
size_t Lines(const std::string &text) { return (size_t)std::count(text.begin(), text.end(), '\n'); }

// Taken from the header of the player program itself, so the expected archive names follow the
// machine the player was built for and not the one that runs the tests.
std::string Arch() { return tool::ProgramArch(kt::ReadFile(kPlayer)); }

// The starter game, built once: its sources and the built folder.
class PackageTool : public ::testing::Test
{
protected:
    // Shared by the whole suite, because building the game for every test would be slow. Tests
    // must treat both folders as read-only; one that needs changed sources works on a copy.
    static std::string work, source, game;

    // Makes the starter sources with "new" and then builds them, in that order since the build
    // reads what "new" wrote. An empty game path is the mark that either step failed.
    static void SetUpTestSuite()
    {
        work = fs::canonical(kt::MakeTempDir()).string();
        source = work + "/src";
        game = work + "/game";
        const kt::RunResult made = kt::Run(kTool + " new " + kt::Quote(source));
        const kt::RunResult built = kt::Run(kTool + " build " + kt::Quote(source) + " " + kt::Quote(game));
        if (made.exitCode != 0 || built.exitCode != 0)
            game.clear();
    }

    // A fatal failure in SetUp keeps the test body from running, so a failed build shows up as
    // this one message and not as a string of missing files.
    void SetUp() override { ASSERT_FALSE(game.empty()) << "the starter game did not build"; }

    // The two folders are quoted here, but options is pasted in as it is so that the shell splits
    // it into arguments. A caller that puts a path with spaces into it has to quote that path
    // itself.
    static kt::RunResult Package(const std::string &gameDir, const std::string &outDir, const std::string &options)
    {
        return kt::Run(kTool + " package " + kt::Quote(gameDir) + " " + kt::Quote(outDir) + " " + options);
    }

    // The Linux bundle of `gameDir`, unpacked into `into`; its folder.
    static std::string Unpacked(const std::string &gameDir, const std::string &into)
    {
        // The archive goes to a folder of its own, so that into holds nothing but the unpacked
        // bundle.
        const std::string out = kt::MakeTempDir();
        const kt::RunResult r = Package(gameDir, out, "--target linux");
        // The checks here are EXPECT because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns a string. After a failure the caller still
        // gets a path, and its own checks then fail too.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        fs::create_directories(into);
        EXPECT_EQ(kt::Run("tar -xzf " + kt::Quote(out + "/My-Game-linux-" + Arch() + ".tar.gz") + " -C " +
                          kt::Quote(into))
                      .exitCode,
                  0);
        return into + "/My-Game";
    }
};

std::string PackageTool::work, PackageTool::source, PackageTool::game;

TEST_F(PackageTool, TheLinuxBundleIsOneFolderWithPlayerPackLauncherEntryIconAndReadme)
{
    const std::string out = kt::MakeTempDir();
    const kt::RunResult r = Package(game, out, "--target linux");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string archive = out + "/My-Game-linux-" + Arch() + ".tar.gz";
    // The tool's whole standard output is the path of the archive and a newline, which lets a
    // script use it directly.
    EXPECT_EQ(r.out, archive + "\n");
    EXPECT_EQ(kt::ListDir(out), (std::vector<std::string>{ "My-Game-linux-" + Arch() + ".tar.gz" }));

    const kt::RunResult listed = kt::Run("tar -tzf " + kt::Quote(archive));
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> names;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    std::sort(names.begin(), names.end());
    // tar lists the folder itself with a slash at its end, and as a prefix of the other names it
    // sorts first. Comparing the full list also catches a file that should not be shipped.
    EXPECT_EQ(names, (std::vector<std::string>{ "My-Game/", "My-Game/Data.bin", "My-Game/My-Game.desktop",
                                                "My-Game/My-Game.png", "My-Game/README.txt", "My-Game/kestal",
                                                "My-Game/play" }));

    const std::string dir = Unpacked(game, kt::MakeTempDir());
    // Compared byte by byte: the player and the pack go into the bundle unchanged.
    EXPECT_EQ(kt::ReadFile(dir + "/kestal"), kt::ReadFile(kPlayer));
    EXPECT_EQ(kt::ReadFile(dir + "/Data.bin"), kt::ReadFile(game + "/Data.bin"));
    EXPECT_EQ(kt::ReadFile(dir + "/My-Game.png"), kt::ReadFile(kSource + "/packaging/kestal.png"))
        << "a game without an icon of its own carries the engine's";
    for (const char *program : { "/play", "/kestal" }) {
        struct stat st;
        ASSERT_EQ(stat((dir + program).c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries, leaving the permissions:
        // both programs must be executable after a plain unpacking.
        EXPECT_EQ(st.st_mode & 0777, 0755u) << program;
    }
    const std::string entry = kt::ReadText(dir + "/My-Game.desktop");
    // The newlines on both sides tie a match to a whole line, so "\nExec=play\n" is not satisfied
    // by "TryExec=play" or by "Exec=play" with more arguments after it.
    for (const char *line : { "[Desktop Entry]\n", "\nType=Application\n", "\nName=My Game\n", "\nExec=play\n",
                              "\nIcon=My-Game\n", "\nComment=A starter game made by kestal-tool new\n" })
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    const std::string readme = kt::ReadText(dir + "/README.txt");
    // The title is underlined with as many signs as it has characters, seven for "My Game".
    for (const char *says : { "My Game\n=======\n", "~/.local/share/kestal/My-Game/", "./play --help", "F11",
                              "libsdl2-2.0-0" })
        EXPECT_NE(readme.find(says), std::string::npos) << says;
}

TEST_F(PackageTool, TheDesktopEntryAndItsInstalledFormAreValid)
{
    if (kt::Run("command -v desktop-file-validate").exitCode != 0) {
        // On a build server a missing validator is a failure, so the check cannot drop out
        // unnoticed; on a developer's machine the test is only skipped. The variable's presence
        // decides, not its value.
        if (getenv("CI"))
            FAIL() << "desktop-file-validate is missing (desktop-file-utils, scripts/install-deps.sh)";
        GTEST_SKIP() << "desktop-file-validate is missing (desktop-file-utils)";
    }
    const std::string dir = Unpacked(game, kt::MakeTempDir() + "/games with spaces");
    kt::RunResult r = kt::Run("desktop-file-validate " + kt::Quote(dir + "/My-Game.desktop"));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The README's command that puts it in the menu, run as written.
    const std::string readme = kt::ReadText(dir + "/README.txt");
    // The command is found by its four-space indent and runs up to the next blank line, so one
    // that is split over several lines is taken whole.
    const size_t at = readme.find("    sed ");
    ASSERT_NE(at, std::string::npos);
    std::string command = readme.substr(at, readme.find("\n\n", at) - at);
    const std::string apps = kt::MakeTempDir();
    // Points the command at a temporary folder, so the test leaves the user's real menu alone. The
    // README must contain this exact path: if it did not, find would return npos and replace would
    // throw.
    command.replace(command.find("~/.local/share/applications"), strlen("~/.local/share/applications"),
                    kt::Quote(apps));
    r = kt::Run("cd " + kt::Quote(dir) + " && " + command);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string installed = kt::ReadText(apps + "/My-Game.desktop");
    // In the installed entry the launcher is an absolute path, and it stands in double quotes
    // because spaces separate arguments in an Exec line. Icon takes a plain path, so the same
    // folder appears there without quotes.
    EXPECT_NE(installed.find("\nExec=\"" + dir + "/play\"\n"), std::string::npos) << installed;
    EXPECT_NE(installed.find("\nIcon=" + dir + "/My-Game.png\n"), std::string::npos) << installed;
    r = kt::Run("desktop-file-validate " + kt::Quote(apps + "/My-Game.desktop"));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST_F(PackageTool, PlayRunsTheGameFromAnyFolderThroughLinksAndPathsWithSpaces)
{
    // The macro is a string, and its first character is zero only when it is empty. A prefix means
    // the player needs another program to run it, which the launcher does not supply.
    if (std::string(KESTAL_RUN_PREFIX)[0])
        GTEST_SKIP() << "the bundle's player is built for another machine; its launcher runs it as it is";
    const std::string root = fs::canonical(kt::MakeTempDir()).string();
    const std::string dir = Unpacked(game, root + "/my games/unpacked here");
    // Listed before the first run, to be compared after the last one.
    const std::vector<std::string> shipped = Tree(dir);
    // A link in another folder, relative, and a link to that link.
    fs::create_directories(root + "/bin dir");
    // A relative link is resolved from the folder that holds the link, here "bin dir", and not
    // from the caller's folder. The launcher has to do the same to find the player beside itself.
    fs::create_symlink("../my games/unpacked here/My-Game/play", root + "/bin dir/my-game");
    // This link is absolute and points to the first one, so the launcher has to follow two links,
    // one of each kind, to reach the bundle.
    fs::create_symlink(root + "/bin dir/my-game", root + "/again");
    fs::create_directories(root + "/elsewhere");
    // Setting XDG_DATA_HOME to this folder keeps the run out of the real home folder and shows
    // where the settings land.
    const std::string xdg = root + "/data home";
    // The hash file has one line per frame, so the run is asked for exactly as many frames as
    // there are hashes to compare.
    const std::string frames = std::to_string(Lines(kt::ReadText(kHashes)));
    for (const std::string &launcher : { dir + "/play", root + "/bin dir/my-game", root + "/again" }) {
        // The run gets only the relative name "hashes.txt" but the file is looked for in the
        // folder it was started from. A launcher that changed into the bundle before passing on
        // its arguments would write it in the wrong place.
        const std::string hashes = root + "/elsewhere/hashes.txt";
        const kt::RunResult r = kt::Run("cd " + kt::Quote(root + "/elsewhere") + " && XDG_DATA_HOME=" +
                                        kt::Quote(xdg) + " " + kt::Quote(launcher) + " --headless --input " +
                                        kt::Quote(kReplay) + " --frames " + frames + " --hash hashes.txt");
        ASSERT_EQ(r.exitCode, 0) << launcher << ": " << r.err;
        EXPECT_EQ(kt::ReadText(hashes), kt::ReadText(kHashes)) << launcher;
    }
    // The settings folder is named after the package, "My-Game", and not after the title with its
    // space.
    EXPECT_TRUE(kt::FileExists(xdg + "/kestal/My-Game/settings.ini"));
    EXPECT_EQ(Tree(dir), shipped) << "nothing is written into the bundle";
}

TEST_F(PackageTool, AGamesOwnIconGoesIntoItsBundle)
{
    const std::string src = kt::MakeTempDir() + "/src";
    // The manifest is edited below, and the shared sources have to stay as they were for the other
    // tests.
    fs::copy(source, src, fs::copy_options::recursive);
    std::vector<uint8_t> rgb(48 * 48 * 3);
    // The cast wraps at 256, for example 37 * 7 = 259 becomes 3. That gives an image of varied
    // bytes which cannot be mistaken for the engine's default icon.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = (uint8_t)(i * 7);
    ASSERT_TRUE(host::WritePNG(src + "/icon.png", 48, 48, rgb));
    std::string manifest = kt::ReadText(src + "/game.json");
    // Replacing zero characters inserts the new key in front of "palette", and its trailing comma
    // keeps the JSON valid. The manifest must have a "palette" key, or replace throws on npos.
    manifest.replace(manifest.find("\"palette\""), 0, "\"icon\": \"icon.png\",\n  ");
    kt::WriteFile(src + "/game.json", manifest);
    const std::string built = kt::MakeTempDir() + "/game";
    const kt::RunResult b = kt::Run(kTool + " build " + kt::Quote(src) + " " + kt::Quote(built));
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const std::string dir = Unpacked(built, kt::MakeTempDir());
    // Equal bytes mean that the icon is carried over as the creator made it and is not encoded
    // again.
    EXPECT_EQ(kt::ReadFile(dir + "/My-Game.png"), kt::ReadFile(src + "/icon.png"));
}

TEST_F(PackageTool, TheWebZipHoldsTheSiteAtItsTop)
{
    // Small made-up files take the place of a web player. The test only follows where each one
    // ends up, so their content just has to differ.
    const std::string engine = kt::MakeTempDir();
    kt::WriteFile(engine + "/index.html", std::string("<!doctype html>page"));
    kt::WriteFile(engine + "/kestal.js", std::string("loader"));
    // Given as a byte vector because a string made from a literal would stop at the first zero.
    kt::WriteFile(engine + "/kestal.wasm", std::vector<uint8_t>{ 0, 'a', 's', 'm', 1, 0, 0, 0 });
    kt::WriteFile(engine + "/kestal-page.js", std::string("page script"));
    // The engine folder has a pack of its own, and the game's pack has to win over it; the last
    // check of this test looks for exactly that.
    kt::WriteFile(engine + "/Data.bin", std::string("the demo's pack"));
    const std::string out = kt::MakeTempDir();
    const kt::RunResult r = Package(game, out, "--target web --engine " + kt::Quote(engine));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, out + "/My-Game-web.zip\n");

    const std::string site = kt::MakeTempDir();
    const kt::RunResult unzipped =
        kt::Run("python3 -m zipfile -e " + kt::Quote(out + "/My-Game-web.zip") + " " + kt::Quote(site));
    ASSERT_EQ(unzipped.exitCode, 0) << unzipped.err;
    // The names carry no "My-Game/" in front, unlike those in the Linux bundle: index.html sits at
    // the top of the zip.
    EXPECT_EQ(Tree(site), (std::vector<std::string>{ "Data.bin", "index.html", "kestal-page.js", "kestal.js",
                                                     "kestal.wasm" }));
    for (const char *name : { "index.html", "kestal-page.js", "kestal.js", "kestal.wasm" })
        EXPECT_EQ(kt::ReadFile(site + "/" + name), kt::ReadFile(engine + "/" + name)) << name;
    EXPECT_EQ(kt::ReadFile(site + "/Data.bin"), kt::ReadFile(game + "/Data.bin"));
}

TEST_F(PackageTool, TheSameGameAndDateGiveTheSameBytes)
{
    const std::string a = kt::MakeTempDir(), b = kt::MakeTempDir();
    // The command is spelled out here because the variable has to stand in front of the program
    // name, which the Package helper leaves no room for. Archives store file times, so without a
    // fixed date two runs could differ.
    ASSERT_EQ(kt::Run("SOURCE_DATE_EPOCH=1700000000 " + kTool + " package " + kt::Quote(game) + " " + kt::Quote(a) +
                      " --target linux")
                  .exitCode,
              0);
    // A second, different output folder shows that its path does not find its way into the archive
    // either.
    ASSERT_EQ(kt::Run("SOURCE_DATE_EPOCH=1700000000 " + kTool + " package " + kt::Quote(game) + " " + kt::Quote(b) +
                      " --target linux")
                  .exitCode,
              0);
    const std::string name = "/My-Game-linux-" + Arch() + ".tar.gz";
    EXPECT_EQ(kt::ReadFile(a + name), kt::ReadFile(b + name));
}

TEST_F(PackageTool, ExistingOutputsAreReplacedAndNeverWrittenThrough)
{
    const std::string out = kt::MakeTempDir(), elsewhere = kt::MakeTempDir();
    const std::string name = "My-Game-linux-" + Arch() + ".tar.gz";
    kt::WriteFile(out + "/keep.txt", std::string("the creator's own file"));
    kt::WriteFile(elsewhere + "/target", std::string("outside OUTDIR"));
    // The output name is already taken by a link that leads out of the folder. Simply opening that
    // name for writing would follow the link and overwrite the file behind it.
    ASSERT_EQ(symlink((elsewhere + "/target").c_str(), (out + "/" + name).c_str()), 0);
    kt::WriteFile(out + "/My-Game-web.zip", std::string("an old zip"));

    kt::RunResult r = Package(game, out, "--target linux");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(kt::ReadText(elsewhere + "/target"), "outside OUTDIR");
    // The link itself has been replaced by a regular file, and the listing below shows that this
    // file is a readable archive.
    EXPECT_FALSE(fs::is_symlink(out + "/" + name));
    EXPECT_EQ(kt::Run("tar -tzf " + kt::Quote(out + "/" + name)).exitCode, 0);
    EXPECT_EQ(kt::ReadText(out + "/keep.txt"), "the creator's own file");
    EXPECT_EQ(kt::ReadText(out + "/My-Game-web.zip"), "an old zip") << "only the target's output is touched";
    EXPECT_EQ(Tree(out), (std::vector<std::string>{ name, "My-Game-web.zip", "keep.txt" }))
        << "no scratch file is left";
}

TEST_F(PackageTool, RefusalsAreOneLineAndLeaveOutdirAsItWas)
{
    const std::string noEngine = kt::MakeTempDir();
    const std::string notAProgram = kt::MakeTempDir();
    // This file has the right name but is a shell script. It separates the message for a player of
    // the wrong kind from the one for a player that is not there.
    kt::WriteFile(notAProgram + "/kestal", std::string("#!/bin/sh\necho not the player\n"));
    const std::string damaged = kt::MakeTempDir();
    kt::WriteFile(damaged + "/Data.bin", std::vector<uint8_t>{ 5, 0, 0, 0, 0 });
    // The member game is the folder handed to the tool in that case; inside the struct it hides
    // the fixture's path of the same name.
    struct Case {
        std::string what, game, options, says;
        int status;
    };
    // Status 1 stands for a command that was understood but whose input cannot be used, status 2
    // for a wrong command line, which is answered with the usage line.
    const Case cases[] = {
        { "a source folder, never built", source, "--target linux", "not a built game folder", 1 },
        { "a folder that is not there", work + "/missing", "--target linux", "not a built game folder", 1 },
        { "a damaged pack", damaged, "--target linux", "not a valid data pack", 1 },
        { "no web player", game, "--target web --engine " + noEngine, "the web player is not built", 1 },
        { "no player program", game, "--target linux --engine " + noEngine, "the player is not there", 1 },
        { "a player that is no program", game, "--target linux --engine " + notAProgram, "not a Linux program", 1 },
        { "no target", game, "", "usage: kestal-tool package", 2 },
        { "an unknown target", game, "--target windows", "usage: kestal-tool package", 2 },
        { "an unknown option", game, "--target linux --fast", "usage: kestal-tool package", 2 },
    };
    for (const Case &c : cases) {
        // A fresh folder for each case, so that files left behind by one refusal are not blamed on
        // the next.
        const std::string out = kt::MakeTempDir();
        kt::WriteFile(out + "/keep.txt", std::string("kept"));
        const kt::RunResult r = Package(c.game, out, c.options);
        EXPECT_EQ(r.exitCode, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(Tree(out), (std::vector<std::string>{ "keep.txt" })) << c.what;
    }
    // OUTDIR itself taken by a file.
    const std::string file = kt::MakeTempDir() + "/out";
    // Here the output folder cannot even be created, and the file in its place must keep its
    // content.
    kt::WriteFile(file, std::string("a file"));
    const kt::RunResult r = Package(game, file, "--target linux");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_EQ(kt::ReadText(file), "a file");
}

// The ```sh blocks of the section under heading, in order.
std::string ShellBlocks(const std::string &doc, const std::string &heading)
{
    // The newlines around the heading make it match a whole line only. A missing heading gives an
    // empty script, which the caller's check for "kestal-tool package" then reports.
    const size_t start = doc.find("\n" + heading + "\n");
    if (start == std::string::npos)
        return "";
    // The search starts one character later because the heading itself would match at start.
    // Subsections stay part of the section, since "\n### " does not contain "\n## ".
    const size_t end = doc.find("\n## ", start + 1);
    std::istringstream in(doc.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::string script;
    // Only a line that is exactly "```sh" opens a block. Blocks in other languages are passed
    // over, and their closing fence has no effect while inBlock is false.
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (!inBlock && line == "```sh")
            inBlock = true;
        else if (inBlock && line == "```")
            inBlock = false;
        else if (inBlock)
            script += line + "\n";
    }
    return script;
}

TEST_F(PackageTool, ThePublishingGuideRunsAsWrittenAndListsTheBundlesFiles)
{
    const std::string doc = kt::ReadText(kSource + "/docs/publishing.md");
    const std::string script = ShellBlocks(doc, "## From sources to a download");
    ASSERT_NE(script.find("kestal-tool package"), std::string::npos) << script;
    const std::string dir = kt::MakeTempDir();
    fs::create_directories(dir + "/bin");
    // The guide calls the tool by its plain name, so a link with that name is put in a folder that
    // goes to the front of PATH.
    fs::create_symlink(kTool, dir + "/bin/kestal-tool");
    // Without "set -e" the shell would carry on after a failed command, and the exit code would
    // tell only about the last one.
    kt::WriteFile(dir + "/example.sh", "set -e\n" + script);
    const kt::RunResult r =
        kt::Run("cd " + kt::Quote(dir) + " && PATH=" + kt::Quote(dir + "/bin") + ":\"$PATH\" sh example.sh");
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string archive = "dist/My-Game-linux-" + Arch() + ".tar.gz";
    EXPECT_NE(r.out.find(archive + "\n"), std::string::npos) << r.out;

    // The guide's table of the download's files is the archive's list.
    std::vector<std::string> documented;
    // The match begins with four characters, newline, bar, space and backtick, so the name starts
    // at at + 4 and ends before the next backtick. The row "| `My-Game/play` |" gives
    // "My-Game/play".
    for (size_t at = doc.find("\n| `My-Game/"); at != std::string::npos; at = doc.find("\n| `My-Game/", at + 1))
        documented.push_back(doc.substr(at + 4, doc.find('`', at + 4) - at - 4));
    // tar also lists the folder itself, which has no row in the guide's table.
    documented.push_back("My-Game/");
    std::sort(documented.begin(), documented.end());
    const kt::RunResult listed = kt::Run("tar -tzf " + kt::Quote(dir + "/" + archive));
    std::vector<std::string> names;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(documented, names);
}

TEST(PackageNames, ComeFromTheTitleInLettersDigitsAndDashes)
{
    // A run of other bytes becomes one dash, and none stays at either end: the two bytes of the
    // accented letter and the space after it give "caf-run". Names stop at 64 characters: 40 + 1 +
    // 23 = 64 in the long case. In the last one the cut falls right after the dash, which is then
    // dropped, leaving 63. With nothing left the name is "game".
    const std::pair<std::string, std::string> cases[] = {
        { "My Game", "My-Game" },
        { "  Meadow Hills 2: The Return!  ", "Meadow-Hills-2-The-Return" },
        { "Kestal", "Kestal" },
        { "caf\xc3\xa9 run", "caf-run" },
        { "--__--", "game" },
        { "", "game" },
        { std::string(40, 'a') + " " + std::string(40, 'b'), std::string(40, 'a') + "-" + std::string(23, 'b') },
        { std::string(63, 'a') + " b", std::string(63, 'a') },
    };
    for (const auto &c : cases) EXPECT_EQ(tool::PackageName(c.first), c.second) << c.first;
}

// The ELF header fields the bundle's name comes from.
std::vector<uint8_t> ElfHeader(bool is64, bool bigEndian, uint16_t type, uint16_t machine, uint32_t flags)
{
    // 64 bytes is the size of a 64-bit ELF header. The 32-bit one is shorter, and the rest simply
    // stays zero.
    std::vector<uint8_t> h(64, 0);
    h[0] = 0x7f, h[1] = 'E', h[2] = 'L', h[3] = 'F', h[4] = is64 ? 2 : 1, h[5] = bigEndian ? 2 : 1, h[6] = 1;
    auto put = [&](size_t at, uint32_t v, size_t width) {
        // Writes the lowest byte first, or last for big-endian: 21 in two bytes at 18 puts 21 into
        // h[19] and 0 into h[18].
        for (size_t k = 0; k < width; ++k) h[at + (bigEndian ? width - 1 - k : k)] = (uint8_t)(v >> (8 * k));
    };
    put(16, type, 2);
    put(18, machine, 2);
    // Offset 36 is where a 32-bit header keeps its flags. The 64-bit layout has them elsewhere,
    // which does not matter here because those cases pass 0.
    put(36, flags, 4);
    return h;
}

TEST(PackageNames, TheArchIsTheOneThePlayerIsBuiltFor)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char *arch;
    };
    // Types 2 and 3 are both accepted, since a position-independent program is marked as a shared
    // object. The two 32-bit ARM cases share machine 40 and differ only in the flags, which tell
    // hard from soft float. The last entry has the right first bytes but ends before the fields
    // that have to be read.
    const Case cases[] = {
        { ElfHeader(true, false, 3, 62, 0), "x86_64" },
        { ElfHeader(true, false, 2, 183, 0), "aarch64" },
        { ElfHeader(false, false, 3, 40, 0x05000400), "armhf" },
        { ElfHeader(false, false, 2, 40, 0x05000200), "armel" },
        { ElfHeader(false, false, 3, 3, 0), "i386" },
        { ElfHeader(true, true, 2, 21, 0), "ppc64" },
        { ElfHeader(true, false, 1, 62, 0), "" }, // an object file, no program
        { std::vector<uint8_t>(64, 0), "" },
        { std::vector<uint8_t>{ 0x7f, 'E', 'L', 'F' }, "" },
    };
    for (const Case &c : cases) EXPECT_EQ(tool::ProgramArch(c.bytes), c.arch);
    // The real player must be recognised as well, because the archive names in the tests above are
    // built from this result.
    EXPECT_FALSE(tool::ProgramArch(kt::ReadFile(kPlayer)).empty());
}

} // namespace
