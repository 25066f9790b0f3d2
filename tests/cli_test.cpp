#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "Pack.hpp"
#include "support/TestSupport.hpp"

namespace {

// Both paths go into the command lines unquoted, so they must not contain spaces.
const std::string kKestal = KESTAL_BIN;
const std::string kTool = KESTAL_TOOL_BIN;

TEST(KestalCli, HelpVersionAndBadUsage)
{
    kt::RunResult r = kt::Run(kKestal + " --help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--headless"), std::string::npos);
    EXPECT_NE(r.out.find("--mod NAME"), std::string::npos);
    r = kt::Run(kKestal + " --version");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("kestal ", 0), 0u);

    struct Case {
        std::string args;
        int exitCode;
    } cases[] = {
        { "--bogus", 2 },
        { "--frames", 2 },
        { "--frames zero", 2 },
        { "--screenshot 5", 2 },
        { "--scale 0", 2 },
        { "--mod", 2 },
        { "--headless --game /nonexistent/folder", 1 },
        { "--headless --input /nonexistent/replay.txt --game " + kt::TinyGame(), 1 },
        // A folder or a device is no replay; /dev/zero would be read without end.
        { "--headless --input /tmp --game " + kt::TinyGame(), 1 },
        { "--headless --input /dev/zero --game " + kt::TinyGame(), 1 },
    };
    for (const Case &c : cases) {
        r = kt::Run(kKestal + " " + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE(r.err.find("kestal: "), std::string::npos) << c.args;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(KestalCli, MalformedReplayIsRefusedWithItsLine)
{
    std::string game = kt::TinyGame();
    kt::WriteFile(game + "/bad.txt", std::string("10 -\n5 JUMP\n"));
    kt::RunResult r = kt::Run(kKestal + " --headless --frames 5 --game " + game + " --input " + game + "/bad.txt");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bad.txt:2:"), std::string::npos) << r.err;
    EXPECT_FALSE(kt::FileExists(game + "/settings.ini"));
}

TEST(KestalCli, HeadlessRunWritesSettingsHashesScreenshotAndRecording)
{
    std::string game = kt::TinyGame();
    std::string out = kt::MakeTempDir();
    kt::WriteFile(out + "/in.txt", std::string("3 -\n2 RIGHT+A\n"));
    std::string cmd = kKestal + " --headless --frames 120 --game " + game + " --input " + out + "/in.txt --hash " +
                      out + "/h1.txt --screenshot 60:" + out + "/shot.png --record " + out + "/rec.txt";
    kt::RunResult r = kt::Run(cmd);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string settings = kt::ReadText(game + "/settings.ini");
    EXPECT_NE(settings.find("[Controller 1]"), std::string::npos);

    std::string hashes = kt::ReadText(out + "/h1.txt");
    EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), 120);
    EXPECT_EQ(hashes.rfind("1 ", 0), 0u);
    EXPECT_EQ(hashes.substr(hashes.find('\n') + 1).rfind("2 ", 0), 0u);
    EXPECT_EQ(hashes.find(' ') + 1 + 16, hashes.find('\n'));

    EXPECT_EQ(kt::ReadText(out + "/rec.txt"), "# kestal input recording\n3 -\n2 RIGHT+A\n115 -\n");

    FILE *f = fopen((out + "/shot.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_image_width(png, info), 400u);
    EXPECT_EQ(png_get_image_height(png, info), 240u);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);

    // A second identical run gives identical hashes.
    r = kt::Run(kKestal + " --headless --frames 120 --game " + game + " --input " + out + "/in.txt --hash " + out +
                "/h2.txt");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(kt::ReadText(out + "/h2.txt"), hashes);
}

TEST(KestalCli, HomeFolderHoldsSettingsAndLog)
{
    std::string game = kt::TinyGame();
    std::string home = kt::MakeTempDir();
    kt::RunResult r = kt::Run(kKestal + " --headless --frames 2 --log --game " + game + " --home " + home);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(kt::FileExists(home + "/settings.ini"));
    EXPECT_FALSE(kt::FileExists(game + "/settings.ini"));
    EXPECT_NE(kt::ReadText(home + "/log.txt").find("Loaded File 'Data/Game/GameConfig.bin'"), std::string::npos);
    EXPECT_NE(r.err.find("Loaded File"), std::string::npos);
    // --log is for this run only: the settings keep the debug mode off.
    EXPECT_NE(kt::ReadText(home + "/settings.ini").find("EngineDebugMode=false"), std::string::npos);
}

// Every file a run reads or writes must be a regular file (or, for an
// output, a new one): a pipe under its name would block the open for ever,
// so each is refused with one line, and the run ends at once.
TEST(KestalCli, PipesInPlaceOfTheFilesARunUsesAreRefusedWithoutWaiting)
{
    const std::string game = kt::TinyGame(), dir = kt::MakeTempDir(), pipe = dir + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    const std::string run = "timeout -s KILL 20 " + kKestal + " --headless --frames 5 --game " + game;
    for (const char *option : { "--hash", "--trace", "--record" }) {
        const kt::RunResult r = kt::Run(run + " " + option + " " + kt::Quote(pipe));
        EXPECT_EQ(r.exitCode, 1) << option << r.err;
        EXPECT_EQ(r.err, "kestal: cannot write '" + pipe + "': not a regular file\n") << option;
    }
    const kt::RunResult replay = kt::Run(run + " --input " + kt::Quote(pipe));
    EXPECT_EQ(replay.exitCode, 1) << replay.err;
    EXPECT_EQ(replay.err, "kestal: " + pipe + ": the replay is not a regular file\n");
    const kt::RunResult decode = kt::Run("timeout -s KILL 20 " + kTool + " image decode " + kt::Quote(pipe) + " " +
                                         kt::Quote(dir + "/out.raw"));
    EXPECT_EQ(decode.exitCode, 1) << decode.err;
    EXPECT_EQ(std::count(decode.err.begin(), decode.err.end(), '\n'), 1) << decode.err;
    const std::string sheet = std::string(KESTAL_SOURCE_DIR) + "/tests/data/images/im-sheet64.gif";
    const kt::RunResult output =
        kt::Run("timeout -s KILL 20 " + kTool + " image decode " + kt::Quote(sheet) + " " + kt::Quote(pipe));
    EXPECT_EQ(output.exitCode, 1) << output.err;
    EXPECT_EQ(std::count(output.err.begin(), output.err.end(), '\n'), 1) << output.err;
    struct stat st;
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";

    // settings.ini as a pipe: the defaults, said in one line, and the run plays.
    const std::string home = kt::MakeTempDir();
    ASSERT_EQ(mkfifo((home + "/settings.ini").c_str(), 0666), 0);
    const kt::RunResult settings = kt::Run(run + " --home " + kt::Quote(home));
    EXPECT_EQ(settings.exitCode, 0) << settings.err;
    EXPECT_NE(settings.err.find("is not a regular file; using the default settings"), std::string::npos) << settings.err;
}

// A disk that fills up during the run (a file size limit stands in for it)
// loses hash and trace lines: the run says which file is incomplete, in one
// line, and fails, as it does for the recording.
TEST(KestalCli, OutputsCutByAFullDiskFailTheRun)
{
    // The starter game plays a stage from its first step, so it has trace lines.
    const std::string dir = kt::MakeTempDir(), game = dir + "/built";
    ASSERT_EQ(kt::Run(kTool + " new " + kt::Quote(dir + "/src") + " && " + kTool + " build " + kt::Quote(dir + "/src") +
                      " " + kt::Quote(game))
                  .exitCode,
              0);
    // bash counts the limit in KiB; an ignored SIGXFSZ stays ignored in kestal,
    // whose writes then fail with EFBIG.
    const std::string limited = "ulimit -f 1; trap '' XFSZ; " + kKestal + " --headless --frames 300 --game " + game;
    for (const char *option : { "--hash", "--trace" }) {
        const std::string file = dir + "/" + (option + 2) + ".txt";
        const kt::RunResult whole = kt::Run(kKestal + " --headless --frames 300 --game " + game + " " + option + " " +
                                            kt::Quote(dir + "/whole.txt"));
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        ASSERT_GT(kt::ReadFile(dir + "/whole.txt").size(), 1024u) << option << ": the file would not fill the disk";
        const kt::RunResult r = kt::Run(limited + " " + option + " " + kt::Quote(file));
        EXPECT_EQ(r.exitCode, 1) << option << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find("kestal: cannot write '" + file + "': File too large; the file is incomplete"), 0u) << r.err;
    }
}

// A game that cannot start says why on stderr and ends with status 1.
TEST(KestalCli, AGameThatCannotStartSaysWhyAndFails)
{
    std::string game = kt::MakeTempDir();
    // An empty file exists but ends before any field, so this is the case of damaged data and not
    // of a missing file.
    kt::WriteFile(game + "/Data/Game/GameConfig.bin", std::string());
    kt::RunResult r = kt::Run(kKestal + " --headless --frames 5 --game " + game);
    EXPECT_EQ(r.exitCode, 1);
    // The whole of stderr is compared, so any further message would fail the test too.
    EXPECT_EQ(r.err, "kestal: cannot start the game: Data/Game/GameConfig.bin is damaged: it ends before its last "
                     "stage list\n");
}

// Pack names are the pack's own bytes: one holding a NUL or an escape
// sequence is shown whole and escaped, and refused for writing.
TEST(ToolPack, NamesWithControlBytesAreShownWholeAndNotWritten)
{
    // The length 15 is given because a string made from the plain literal would stop at the NUL: 4
    // + 1 + 10 characters.
    struct Case {
        std::string name;
        const char *listed;
    } cases[] = {
        { std::string("Game\0Config.bin", 15), "3 Data/Game/Game\\x00Config.bin\n" },
        { "\x1b[2JX.bin", "3 Data/Game/\\x1b[2JX.bin\n" },
    };
    for (const Case &c : cases) {
        std::string dir = kt::MakeTempDir();
        std::vector<uint8_t> pack;
        std::string error;
        // Built in memory, since no file on disk can have a NUL in its name for pack create to
        // pick up.
        ASSERT_TRUE(tool::BuildPack({ { "Data/Game/" + c.name, { 1, 2, 3 } } }, &pack, &error)) << error;
        kt::WriteFile(dir + "/p.bin", pack);
        kt::RunResult r = kt::Run(kTool + " pack list " + dir + "/p.bin");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, c.listed);
        r = kt::Run(kTool + " pack extract " + dir + "/p.bin " + dir + "/out");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("its name holds a control byte"), std::string::npos) << r.err;
        // The error must show the name escaped as well: a raw escape byte would act on the user's
        // terminal.
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        // Not even the folder is made, so the name is checked before anything is written.
        EXPECT_FALSE(kt::FileExists(dir + "/out/Data"));
    }
}

// A pack holding two entries the engine cannot tell apart (the same name,
// or names equal but for letter case) lists and extracts as before, but
// each second one is named on stderr; a pack without any says nothing.
TEST(ToolPack, DuplicateEntriesAreNamed)
{
    const std::string dir = kt::MakeTempDir();
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(tool::BuildPack({ { "Data/Game/A.bin", { 1 } },
                                  { "Data/Game/A.bin", { 2, 2 } },
                                  { "Data/Game/b.bin", { 3 } },
                                  { "Data/Game/B.BIN", { 4 } } },
                                &pack, &error))
        << error;
    kt::WriteFile(dir + "/p.bin", pack);
    for (const std::string &verb : { "list " + dir + "/p.bin", "extract " + dir + "/p.bin " + dir + "/out" }) {
        const kt::RunResult r = kt::Run(kTool + " pack " + verb);
        EXPECT_EQ(r.exitCode, 0) << verb << r.err;
        EXPECT_NE(r.err.find("'Data/Game/A.bin' (entry 2) has the name of entry 1"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("'Data/Game/b.bin' (entry 4) has the name of entry 3"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
    ASSERT_TRUE(tool::BuildPack({ { "Data/Game/A.bin", { 1 } }, { "Data/Game/B.bin", { 2 } } }, &pack, &error));
    kt::WriteFile(dir + "/q.bin", pack);
    EXPECT_EQ(kt::Run(kTool + " pack list " + dir + "/q.bin").err, "");
}

// A file of gigabytes that is no pack is told from its first bytes: with
// memory for a fraction of it, list and extract refuse it in one line
// instead of reading it whole first.
TEST(ToolPack, AHugeFileThatIsNoPackIsRefusedFromItsStart)
{
    const std::string dir = kt::MakeTempDir(), huge = dir + "/zero.bin";
    kt::WriteFile(huge, std::string());
    ASSERT_EQ(truncate(huge.c_str(), 2047ll << 20), 0);
    // The sanitizers reserve terabytes of address space for their shadow, and
    // qemu-user reserves the console CPU's whole 4 GiB before the program
    // starts, so there the bound on memory cannot be set; the refusal is
    // checked alone.
#if defined(__SANITIZE_ADDRESS__) || defined(__arm__)
    const std::string limit;
#else
    const std::string limit = "ulimit -v 1000000; ";
#endif
    for (const std::string &verb : { "list " + huge, "extract " + huge + " " + dir + "/out" }) {
        const kt::RunResult r = kt::Run(limit + kTool + " pack " + verb);
        EXPECT_EQ(r.exitCode, 1) << verb << r.err;
        EXPECT_EQ(r.err, "kestal-tool: " + huge + ": not a valid data pack: the pack has no directories\n") << verb;
    }
    EXPECT_FALSE(kt::FileExists(dir + "/out"));
}

// Only a whole ".." part climbs out of OUTDIR; a name that merely holds two
// dots is extracted like any other, and every refusal leaves OUTDIR empty.
TEST(ToolPack, ExtractRefusesPartsThatLeaveTheFolderButNotDotsInAName)
{
    struct Case {
        const char *name;
        const char *problem; // nullptr: extracted
    } cases[] = {
        { "Data/Game/a..b.bin", nullptr },
        { "Data/..hidden/x.bin", nullptr },
        { "Data/../x.bin", "it would land outside the output folder" },
        { "../x.bin", "it would land outside the output folder" },
        { "Data/Game/..", "it would land outside the output folder" },
        { "/etc/x.bin", "it would land outside the output folder" },
        { "Data/./x.bin", "its name has a '.' part" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = kt::MakeTempDir();
        std::vector<uint8_t> pack;
        std::string error;
        // A harmless file stands ahead of the tested one. If names were checked one at a time
        // while writing, First.bin would already be on disk when the bad name came up.
        ASSERT_TRUE(tool::BuildPack({ { "Data/Game/First.bin", { 9 } }, { c.name, { 1, 2, 3 } } }, &pack, &error))
            << error;
        kt::WriteFile(dir + "/p.bin", pack);
        kt::RunResult r = kt::Run(kTool + " pack extract " + dir + "/p.bin " + dir + "/out");
        if (!c.problem) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(kt::ReadFile(dir + "/out/" + c.name), (std::vector<uint8_t>{ 1, 2, 3 }));
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
            EXPECT_FALSE(kt::FileExists(dir + "/out/Data"));
        }
    }
}

// Nothing is written through a link already inside OUTDIR: a linked folder
// is refused, a linked file is replaced by the extracted one.
TEST(ToolPack, ExtractNeverWritesThroughALink)
{
    std::string src = kt::MakeTempDir();
    kt::WriteFile(src + "/Data/Game/GameConfig.bin", std::string("cfg"));
    std::string dir = kt::MakeTempDir();
    ASSERT_EQ(kt::Run(kTool + " pack create " + dir + "/Data.bin " + src).exitCode, 0);
    std::string elsewhere = kt::MakeTempDir();
    kt::WriteFile(elsewhere + "/victim", std::string("precious"));

    std::string out = dir + "/out1";
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    // The folder Data itself is the link here, so every extracted path would lead through it into
    // the other folder.
    ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/Data").c_str()), 0);
    kt::RunResult r = kt::Run(kTool + " pack extract " + dir + "/Data.bin " + out);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(out + "/Data is a symbolic link; nothing is written through it"), std::string::npos) << r.err;
    // Had the link been followed, a Game folder would appear beside the victim file.
    EXPECT_EQ(kt::ListDir(elsewhere), std::vector<std::string>{ "victim" });

    out = dir + "/out2";
    // Writing this file creates the real folders that the link below needs to sit in.
    kt::WriteFile(out + "/Data/Game/x", std::string());
    // Now the folders are real and the last part of the path is the link. Opening it for writing
    // would overwrite the victim file.
    ASSERT_EQ(symlink((elsewhere + "/victim").c_str(), (out + "/Data/Game/GameConfig.bin").c_str()), 0);
    r = kt::Run(kTool + " pack extract " + dir + "/Data.bin " + out);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(kt::ReadText(out + "/Data/Game/GameConfig.bin"), "cfg");
    EXPECT_EQ(kt::ReadText(elsewhere + "/victim"), "precious");

    // pack create replaces its output the same way.
    ASSERT_EQ(symlink((elsewhere + "/victim").c_str(), (dir + "/New.bin").c_str()), 0);
    // The temporary name is a link as well, so writing there first and then renaming has to avoid
    // it too.
    ASSERT_EQ(symlink((elsewhere + "/victim").c_str(), (dir + "/New.bin.tmp").c_str()), 0);
    EXPECT_EQ(kt::Run(kTool + " pack create " + dir + "/New.bin " + src).exitCode, 0);
    EXPECT_EQ(kt::ReadText(elsewhere + "/victim"), "precious");
    // Packing the same folder twice gives the same bytes, so the new file is a complete pack and
    // no longer a link.
    EXPECT_EQ(kt::ReadFile(dir + "/New.bin"), kt::ReadFile(dir + "/Data.bin"));
}

// What is not a regular file is left out of a pack with a line saying so.
TEST(ToolPack, CreateNamesWhatItLeavesOut)
{
    const std::string src = kt::MakeTempDir(), dir = kt::MakeTempDir();
    kt::WriteFile(src + "/Data/Game/GameConfig.bin", std::string("cfg"));
    // Opening a pipe that has no writer blocks, so its type has to be found out before any attempt
    // to read it.
    ASSERT_EQ(mkfifo((src + "/Data/Game/pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/nonexistent", (src + "/Data/Game/dangling").c_str()), 0);
    kt::RunResult r = kt::Run(kTool + " pack create " + dir + "/Data.bin " + src);
    // Leaving something out is not an error: the status stays 0 and the messages are the sole
    // sign.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("skipping '" + src + "/Data/Game/pipe': not a regular file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("skipping '" + src + "/Data/Game/dangling': not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(kt::Run(kTool + " pack list " + dir + "/Data.bin").out, "3 Data/Game/GameConfig.bin\n");
}

TEST(ToolPack, CreateListExtractRoundTrip)
{
    std::string src = kt::MakeTempDir();
    kt::WriteFile(src + "/Data/Game/GameConfig.bin", std::string("cfg"));
    // A file of several thousand bytes and an empty one stand at the two ends of the size range.
    kt::WriteFile(src + "/Data/Stages/Zone1/Act1.bin", std::vector<uint8_t>(9000, 0xA5));
    kt::WriteFile(src + "/Data/SoundFX/Jump.wav", std::string("RIFFwave"));
    kt::WriteFile(src + "/Data/Music/Song.ogg", std::string("OggS"));
    kt::WriteFile(src + "/Data/Empty/e.bin", std::string());
    std::string out = kt::MakeTempDir();
    kt::RunResult r = kt::Run(kTool + " pack create " + out + "/Data.bin " + src);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Audio is stored plain, everything else complemented.
    std::vector<uint8_t> pack = kt::ReadFile(out + "/Data.bin");
    std::string packText(pack.begin(), pack.end());
    EXPECT_NE(packText.find("RIFFwave"), std::string::npos);
    EXPECT_EQ(packText.find("cfg"), std::string::npos);

    r = kt::Run(kTool + " pack list " + out + "/Data.bin");
    ASSERT_EQ(r.exitCode, 0);
    // Lines are searched for one by one, so the order of the listing is left open.
    for (const char *line : { "3 Data/Game/GameConfig.bin\n", "9000 Data/Stages/Zone1/Act1.bin\n",
                              "8 Data/SoundFX/Jump.wav\n", "0 Data/Empty/e.bin\n" })
        EXPECT_NE(r.out.find(line), std::string::npos) << line;

    r = kt::Run(kTool + " pack extract " + out + "/Data.bin " + out + "/x");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // An empty stderr means that no file was skipped or complained about.
    EXPECT_EQ(r.err, "");
    // Compared with the source files byte for byte, which shows that extracting undoes the
    // complement.
    for (const char *p : { "/Data/Game/GameConfig.bin", "/Data/Stages/Zone1/Act1.bin", "/Data/SoundFX/Jump.wav",
                           "/Data/Music/Song.ogg", "/Data/Empty/e.bin" })
        EXPECT_EQ(kt::ReadFile(out + "/x" + p), kt::ReadFile(src + p)) << p;
}

TEST(ToolPack, DamagedOrForeignFilesGiveAClearError)
{
    std::string dir = kt::MakeTempDir();
    // From an empty file, through one too short for a header, to one that breaks off later on: all
    // must end in the same message, not in a crash.
    std::vector<std::vector<uint8_t>> bad = {
        {}, { 1, 2 }, { 'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0 }, { 5, 0, 0, 0, 0 },
        { 16, 0, 0, 0, 1, 10, 'D', 'a', 't', 'a', '/', 'G', 'a', 'm', 'e', '/', 0, 0, 0, 0, 3, 'a', 'b' },
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        kt::WriteFile(dir + "/p.bin", bad[i]);
        kt::RunResult r = kt::Run(kTool + " pack list " + dir + "/p.bin");
        EXPECT_EQ(r.exitCode, 1) << i;
        EXPECT_NE(r.err.find("not a valid data pack"), std::string::npos) << r.err;
    }
    // Only a regular file is read: a device would never end.
    for (const std::string &notPack : { dir + "/missing.bin", std::string("/dev/zero"), dir }) {
        kt::RunResult r = kt::Run(kTool + " pack list " + notPack);
        EXPECT_EQ(r.exitCode, 1) << notPack;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    kt::RunResult r = kt::Run(kTool + " pack list " + dir + "/missing.bin");
    r = kt::Run(kTool + " pack frobnicate");
    // An unknown pack command is a usage mistake, so it ends with 2 and not 1.
    EXPECT_EQ(r.exitCode, 2);
}

} // namespace
