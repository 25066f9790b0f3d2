// Tiled's own formats as Tiled writes them: the starter game re-saved by the
// real Tiled as XML (.tmx/.tsx) or through its JSON writer, tile layers in
// CSV or base64 plain, zlib, gzip or zstd, builds into the very same files as
// the original and plays the very same frames; an act saved in both formats
// is refused; damaged XML names its line.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "support/TestSupport.hpp"
#include "support/TiledSupport.hpp"

namespace {

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kReplay = kSource + "/tools/starter/replays/run.txt";
const std::string kHashes = kSource + "/tools/starter/replays/run.hash";
// The recorded hash file is compared as whole text, so this count must be the one it was made
// with; one step more or less would fail the comparison even if the frames agree.
const int kHashSteps = 300; // as tools/starter/regen-hash.sh

// The result goes to a shell, and args is pasted in as it stands. Callers therefore pass each path
// through kt::Quote first.
std::string Tool(const std::string &args) { return std::string(KESTAL_TOOL_BIN) + " " + args; }

// Gives an empty string on success and the tool's error text on failure, so that ASSERT_EQ("",
// ...) stops the test and prints the reason in one go.
std::string NewStarter(const std::string &dir)
{
    const kt::RunResult r = kt::Run(Tool("new " + kt::Quote(dir)));
    return r.exitCode == 0 ? std::string() : r.err;
}

// Paths are relative to dir ("./a/b") because find runs inside it, and sorted, so the lists of two
// different folders can be compared directly.
std::vector<std::string> Files(const std::string &dir)
{
    std::vector<std::string> out;
    const kt::RunResult r = kt::Run("cd " + kt::Quote(dir) + " && find . -type f | sort");
    size_t p = 0;
    while (p < r.out.size()) {
        const size_t nl = r.out.find('\n', p);
        out.push_back(r.out.substr(p, nl - p));
        // A last line without a newline gives npos: substr then takes the rest of the output, and
        // p jumps to the end so that the loop stops.
        p = nl == std::string::npos ? r.out.size() : nl + 1;
    }
    return out;
}

// The format is "tmx" or "json". The compression is "csv" for a text list, "none" for base64
// without compression, or else the name of the compression applied under the base64.
struct Variant {
    const char *format, *compression;
};

class TiledResaved : public ::testing::TestWithParam<Variant> {};

TEST_P(TiledResaved, BuildsTheSameFilesAndPlaysTheSameFrames)
{
    KT_NEED_TILED();
    const Variant v = GetParam();
    const std::string dir = kt::MakeTempDir();
    ASSERT_EQ("", NewStarter(dir + "/json"));
    // Two equal starters: the first stays untouched as the reference, and only the second goes
    // through Tiled. Any difference between the builds then comes from the resave.
    ASSERT_EQ("", NewStarter(dir + "/resaved"));
    ASSERT_EQ("", kt::ResaveStageWithTiled(dir + "/resaved", "Valley", v.format, v.compression));

    // The variant is what Tiled wrote: the files and the layer format asked for.
    const std::string stage = dir + "/resaved/stages/Valley/";
    const bool xml = std::string(v.format) == "tmx";
    const std::string act = kt::ReadText(stage + (xml ? "Act1.tmx" : "Act1.tmj"));
    EXPECT_NE(std::string::npos, act.find("tiledversion")) << "not written by Tiled";
    // Both checks work in both directions: an XML variant must have tiles.tsx and must have lost
    // Act1.tmj, a JSON variant the reverse. A leftover .tmj beside the .tmx would make the builder
    // refuse the act.
    EXPECT_EQ(xml, kt::FileExists(stage + "tiles.tsx"));
    EXPECT_EQ(!xml, kt::FileExists(stage + "Act1.tmj"));
    const std::string c = v.compression;
    // Without these checks a resave that ignored the requested encoding would still build the same
    // files and pass. For "none" nothing is checked here, as there is no compression name to look
    // for.
    if (c == "csv") {
        EXPECT_EQ(std::string::npos, act.find("base64"));
    } else if (c != "none") {
        // The two writers spell it differently: for zlib, XML has compression="zlib" and JSON has
        // "compression":"zlib" with no space after the colon.
        EXPECT_NE(std::string::npos, act.find(xml ? "compression=\"" + c + "\"" : "\"compression\":\"" + c + "\""));
    }

    const kt::RunResult a = kt::Run(Tool("build " + kt::Quote(dir + "/json") + " " + kt::Quote(dir + "/a")));
    const kt::RunResult b = kt::Run(Tool("build " + kt::Quote(dir + "/resaved") + " " + kt::Quote(dir + "/b")));
    ASSERT_EQ(0, a.exitCode) << a.err;
    ASSERT_EQ(0, b.exitCode) << b.err;
    // Exit code 0 alone is not enough, since the builder can succeed and still print a warning.
    EXPECT_EQ("", b.err) << "the builder had something to say about Tiled's files";
    const std::vector<std::string> files = Files(dir + "/a");
    ASSERT_FALSE(files.empty());
    // The loop below walks only the reference's files, so this comparison is what catches an extra
    // file in the resaved build.
    EXPECT_EQ(files, Files(dir + "/b"));
    for (const std::string &f : files)
        EXPECT_EQ(kt::ReadFile(dir + "/a/" + f), kt::ReadFile(dir + "/b/" + f)) << f;

    // Only the resaved build is played. Its hashes are held against the recorded ones, not against
    // a second run, so a change that altered both builds alike would show here too.
    const kt::RunResult play = kt::Run(std::string(KESTAL_BIN) + " --game " + kt::Quote(dir + "/b") +
                                       " --headless --frames " + std::to_string(kHashSteps) + " --input " +
                                       kt::Quote(kReplay) + " --hash " + kt::Quote(dir + "/run.hash"));
    ASSERT_EQ(0, play.exitCode) << play.err;
    EXPECT_EQ(kt::ReadText(kHashes), kt::ReadText(dir + "/run.hash"));
}

INSTANTIATE_TEST_SUITE_P(Formats, TiledResaved,
                         ::testing::Values(Variant{"tmx", "csv"}, Variant{"tmx", "none"}, Variant{"tmx", "zlib"},
                                           Variant{"tmx", "gzip"}, Variant{"tmx", "zstd"}, Variant{"json", "csv"},
                                           Variant{"json", "zlib"}, Variant{"json", "zstd"}),
                         [](const ::testing::TestParamInfo<Variant> &i) {
                             // Gives names such as tmx_csv. GoogleTest accepts only letters,
                             // digits and underscores here, and each name must be unique, so a new
                             // Variant has to keep to both.
                             return std::string(i.param.format) + "_" + i.param.compression;
                         });

TEST(TiledFormats, AnActSavedInBothFormatsIsRefused)
{
    const std::string dir = kt::MakeTempDir();
    ASSERT_EQ("", NewStarter(dir + "/src"));
    const std::string stage = dir + "/src/stages/Valley/";
    // The starter already has Act2.tmj, so this file makes the second format. The map is an empty
    // element because the expected refusal is about the two files existing, not about what they
    // hold.
    kt::WriteFile(stage + "Act2.tmx", "<?xml version=\"1.0\"?>\n<map/>\n");
    const kt::RunResult r = kt::Run(Tool("build " + kt::Quote(dir + "/src") + " " + kt::Quote(dir + "/out")));
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("game.json: stage Valley act 2: stages/Valley/Act2.tmj and "
                                            "stages/Valley/Act2.tmx both exist; keep the one you edit"))
        << r.err;
}

// Each kind of damage in an XML map names what is wrong, as for JSON.
TEST(TiledFormats, DamagedXmlMapsAreRefusedWithTheReason)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<map version=\"1.8\" orientation=\"orthogonal\" width=\"2\" height=\"1\" "
                             "tilewidth=\"16\" tileheight=\"16\" infinite=\"0\">\n"
                             " <tileset firstgid=\"1\" source=\"tiles.tsj\"/>\n";
    // Every layer is 2 x 1, so it holds two tiles. In "too many tiles" the 16 base64 characters
    // make 12 bytes, which at 4 bytes a tile is three tiles; the csv case gives just one. A null
    // message marks the infinite map, whose damage lies in the head and not in the layer.
    const struct {
        const char *name, *map, *message;
    } cases[] = {
        {"cut short", " <layer id=\"1\" name=\"G\" width=\"2\" height=\"1\">\n  <data encoding=\"csv\">\n1,",
         "stages/Valley/Act1.tmx: line 6: not valid XML"},
        {"bad base64", " <layer id=\"1\" name=\"G\" width=\"2\" height=\"1\"><properties><property name=\"plane\" "
                       "value=\"low\"/></properties>\n  <data encoding=\"base64\">!!!!</data>\n </layer>\n</map>\n",
         "stages/Valley/Act1.tmx: layer 'G': tile data is not base64"},
        {"damaged zlib", " <layer id=\"1\" name=\"G\" width=\"2\" height=\"1\">\n  <data encoding=\"base64\" "
                         "compression=\"zlib\">AAAAAAAAAAA=</data>\n </layer>\n</map>\n",
         "stages/Valley/Act1.tmx: layer 'G': compressed tile data is damaged"},
        {"unknown compression", " <layer id=\"1\" name=\"G\" width=\"2\" height=\"1\">\n  <data encoding=\"base64\" "
                                "compression=\"lzma\">AAAA</data>\n </layer>\n</map>\n",
         "stages/Valley/Act1.tmx: layer 'G': unknown tile data compression 'lzma'"},
        {"too many tiles", " <layer id=\"1\" name=\"G\" width=\"2\" height=\"1\">\n  <data encoding=\"base64\">"
                           "AQAAAAEAAAABAAAA</data>\n </layer>\n</map>\n",
         "stages/Valley/Act1.tmx: layer 'G': tile data holds more tiles than the layer"},
        {"csv of the wrong count", " <layer id=\"1\" name=\"G\" width=\"2\" height=\"1\"><properties><property "
                                   "name=\"plane\" value=\"low\"/></properties>\n  <data encoding=\"csv\">1</data>\n"
                                   " </layer>\n</map>\n",
         "stages/Valley/Act1.tmx: layer 'G': tile data must be a list of 2 tiles"},
        {"infinite", "</map>\n", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = kt::MakeTempDir();
        ASSERT_EQ("", NewStarter(dir + "/src"));
        const std::string stage = dir + "/src/stages/Valley/";
        // The starter's own act must go, or the build would be refused for having the act in both
        // formats and the XML would not be what is tested.
        remove((stage + "Act1.tmj").c_str());
        std::string text = head + c.map;
        const std::string message =
            c.message ? c.message : "stages/Valley/Act1.tmx: is an infinite map; give it a fixed size";
        // The 12 characters are the exact length of infinite="0", so only the flag changes. The
        // search cannot fail, because the head is part of every case's text.
        if (!c.message)
            text.replace(text.find("infinite=\"0\""), 12, "infinite=\"1\"");
        kt::WriteFile(stage + "Act1.tmx", text);
        const kt::RunResult r = kt::Run(Tool("build " + kt::Quote(dir + "/src") + " " + kt::Quote(dir + "/out")));
        EXPECT_EQ(1, r.exitCode);
        // Only part of the error output is matched, so text around the message may change without
        // breaking the test.
        EXPECT_NE(std::string::npos, r.err.find(message)) << r.err;
    }
}

} // namespace
