// kestal-tool web: a built game folder and the web player's files make a
// site whose Data.bin is the game's pack; every refusal is one line and
// leaves no site behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "support/TestSupport.hpp"

namespace {

const std::string kTool = KESTAL_TOOL_BIN;

// Stands in for scripts/build-web.sh's output: the player's files and the
// demo pack it was built with.
std::string FakeEngine()
{
    const std::string dir = kt::MakeTempDir();
    kt::WriteFile(dir + "/index.html", std::string("<!doctype html>page"));
    kt::WriteFile(dir + "/kestal.js", std::string("loader"));
    // The start of a real WebAssembly file: its marker and version 1. The zero bytes also show
    // that the copy does not stop at a null.
    kt::WriteFile(dir + "/kestal.wasm", std::vector<uint8_t>{ 0, 'a', 's', 'm', 1, 0, 0, 0 });
    kt::WriteFile(dir + "/kestal-page.js", std::string("page script"));
    // Differs from any pack made in these tests, so copying it by mistake would show.
    kt::WriteFile(dir + "/Data.bin", std::string("the demo's pack"));
    return dir;
}

// Each call gives a new folder with a Data tree and no Data.bin. The config has to be there, as
// the tool refuses a tree without one.
std::string LooseGame()
{
    const std::string dir = kt::MakeTempDir();
    kt::GameConfigSpec spec;
    spec.lists[0] = { { "Title", "1", "TITLE", 0 } };
    kt::WriteGameConfig(dir, spec);
    kt::WriteFile(dir + "/Data/Music/Song.ogg", std::string("OggS music"));
    return dir;
}

TEST(ToolWeb, PackedGameBecomesASiteWithThePlayersFiles)
{
    const std::string engine = FakeEngine(), game = LooseGame(), out = kt::MakeTempDir() + "/site";
    ASSERT_EQ(kt::Run(kTool + " pack create " + kt::Quote(game + "/Data.bin") + " " + kt::Quote(game)).exitCode, 0);
    // A pack and a loose tree: the pack is what the engine would play.
    kt::WriteFile(game + "/Data/Music/Newer.ogg", std::string("OggS only loose"));

    const kt::RunResult r = kt::Run(kTool + " web --engine " + kt::Quote(engine) + " " + kt::Quote(game) + " " + kt::Quote(out));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole listing is compared, so a stray extra file fails too.
    EXPECT_EQ(kt::ListDir(out), (std::vector<std::string>{ "Data.bin", "index.html", "kestal-page.js", "kestal.js", "kestal.wasm" }));
    for (const char *name : { "index.html", "kestal-page.js", "kestal.js", "kestal.wasm" })
        EXPECT_EQ(kt::ReadFile(out + "/" + name), kt::ReadFile(engine + "/" + name)) << name;
    // The game's pack, not the one the player was built with.
    EXPECT_EQ(kt::ReadFile(out + "/Data.bin"), kt::ReadFile(game + "/Data.bin"));
}

TEST(ToolWeb, LooseDataTreeIsPackedAsPackCreateWould)
{
    // Here the output folder already exists and is empty, while the packed game's test names one
    // still to be made; both are accepted.
    const std::string engine = FakeEngine(), game = LooseGame(), out = kt::MakeTempDir();
    // Kept out of the game folder: a Data.bin there would be used as it is, and the loose tree
    // would never be packed.
    const std::string reference = kt::MakeTempDir() + "/reference.bin";
    ASSERT_EQ(kt::Run(kTool + " pack create " + kt::Quote(reference) + " " + kt::Quote(game)).exitCode, 0);

    const kt::RunResult r = kt::Run(kTool + " web --engine " + kt::Quote(engine) + " " + kt::Quote(game) + " " + kt::Quote(out));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Holds only while packing the same tree twice gives the same bytes.
    EXPECT_EQ(kt::ReadFile(out + "/Data.bin"), kt::ReadFile(reference));
}

TEST(ToolWeb, RefusalsAreOneLineAndWriteNothing)
{
    const std::string engine = FakeEngine();
    const std::string noEngine = kt::MakeTempDir();
    const std::string notBuilt = kt::MakeTempDir();
    kt::WriteFile(notBuilt + "/game.json", std::string("{}"));
    const std::string damaged = kt::MakeTempDir();
    kt::WriteFile(damaged + "/Data.bin", std::vector<uint8_t>{ 5, 0, 0, 0, 0 });
    const std::string noConfig = kt::MakeTempDir();
    kt::WriteFile(noConfig + "/Data/Music/Song.ogg", std::string("OggS"));
    // A player build that lost its loader would make a site that cannot start.
    const std::string noLoader = FakeEngine();
    ASSERT_EQ(unlink((noLoader + "/kestal.js").c_str()), 0);
    const std::string noPage = FakeEngine();
    ASSERT_EQ(unlink((noPage + "/index.html").c_str()), 0);

    struct Case {
        std::string engine, game, message;
    };
    const Case cases[] = {
        { noEngine, LooseGame(), "the web player is not built" },
        { engine, notBuilt, "not a built game folder" },
        { engine, notBuilt + "/missing", "not a built game folder" },
        { engine, damaged, "not a valid data pack" },
        { engine, noConfig, "no Data/Game/GameConfig.bin" },
        { noLoader, LooseGame(), "the web player has no kestal.js" },
        { noPage, LooseGame(), "the web player has no index.html" },
    };
    for (const Case &c : cases) {
        const std::string out = kt::MakeTempDir() + "/site";
        const kt::RunResult r = kt::Run(kTool + " web --engine " + kt::Quote(c.engine) + " " + kt::Quote(c.game) + " " +
                                        kt::Quote(out));
        EXPECT_EQ(r.exitCode, 1) << c.game;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(kt::FileExists(out)) << c.game;
    }
    EXPECT_EQ(kt::Run(kTool + " web only-one-argument").exitCode, 2);
}

// Links planted in OUTDIR, under a site file's name or under the scratch
// name a writer might use beside it, are never written through: the file
// outside keeps its bytes and every site file ends up a file of its own.
TEST(ToolWeb, LinksPlantedInTheOutputFolderAreNotWrittenThrough)
{
    const std::string engine = FakeEngine(), game = LooseGame(), out = kt::MakeTempDir();
    const std::string outside = kt::MakeTempDir() + "/precious.txt";
    kt::WriteFile(outside, std::string("keep me"));
    const char *const siteFiles[] = { "Data.bin", "index.html", "kestal-page.js", "kestal.js", "kestal.wasm" };
    for (const char *name : siteFiles) {
        ASSERT_EQ(symlink(outside.c_str(), (out + "/" + name + ".tmp").c_str()), 0);
        ASSERT_EQ(symlink(outside.c_str(), (out + "/." + name + ".tmp").c_str()), 0);
    }
    ASSERT_EQ(symlink(outside.c_str(), (out + "/kestal.js").c_str()), 0);

    const kt::RunResult r = kt::Run(kTool + " web --engine " + kt::Quote(engine) + " " + kt::Quote(game) + " " + kt::Quote(out));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(kt::ReadText(outside), "keep me");
    for (const char *name : siteFiles) {
        struct stat st;
        ASSERT_EQ(lstat((out + "/" + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is not a file of the site's own";
    }
    EXPECT_EQ(kt::ReadFile(out + "/kestal.js"), kt::ReadFile(engine + "/kestal.js"));
}

} // namespace
