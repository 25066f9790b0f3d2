// kestal-tool build refuses broken sources with a message naming the file
// and the place, and writes nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "Build.hpp"
#include "BuildInternal.hpp"
#include "host/common/Png.hpp"
#include "support/TestSupport.hpp"

namespace {

using Json = nlohmann::ordered_json;
// The committed test game. Tests change copies of it and read it directly only where they need an
// unspoilt file.
const std::string kSource = std::string(KESTAL_SOURCE_DIR) + "/tests/data/buildgame";

// The game goes into a folder inside the temporary one, so `src + "/.."` is still the test's own.
// Cases that need a file outside the source put it there.
std::string CopySource()
{
    const std::string src = kt::MakeTempDir() + "/game";
    std::filesystem::copy(kSource, src, std::filesystem::copy_options::recursive);
    return src;
}

// Throws if the file is not valid JSON. The case that breaks the manifest's syntax therefore edits
// the text instead of going through here.
Json ReadJson(const std::string &path) { return Json::parse(kt::ReadText(path)); }
void WriteJson(const std::string &path, const Json &j) { kt::WriteFile(path, j.dump(1)); }

// Edits one JSON file of the copied source.
std::function<void(const std::string &)> EditJson(const std::string &rel, std::function<void(Json &)> fn)
{
    // Returns the edit instead of making it, so it can stand in the table as `mutate` or be called
    // at once with a folder. `rel` and `fn` are captured by value, because the table keeps the
    // function long after this call has ended.
    return [rel, fn](const std::string &src) {
        Json j = ReadJson(src + "/" + rel);
        fn(j);
        WriteJson(src + "/" + rel, j);
    };
}

// Finds a layer by its name in the map. The reference points into the document, so assignments
// through it are what gets written back. Without a match the first layer is returned.
Json &Layer(Json &map, const char *name)
{
    for (Json &l : map["layers"])
        if (l["name"] == name)
            return l;
    return map["layers"][0];
}

// One row: a single way to spoil the source, and the error that must come of it. The file has to
// match exactly, while `message` is a piece to be found in the error's text.
struct ErrorCase {
    const char *what;
    std::function<void(const std::string &)> mutate;
    const char *file;
    const char *message;
};

// The parameter is an index into Cases(), so a failing test's number is that of its row.
class BuildErrorTest : public ::testing::TestWithParam<int>
{};

const std::vector<ErrorCase> &Cases()
{
    static const std::vector<ErrorCase> cases = {
        {"manifest syntax",
         [](const std::string &src) {
             // Puts a second string in front of a key, with no comma between them. The line in the
             // message is where that key stands in game.json, so it changes if lines are added
             // above it.
             std::string t = kt::ReadText(src + "/game.json");
             t.replace(t.find("\"subtitle\""), 0, "\"oops\" ");
             kt::WriteFile(src + "/game.json", t);
         },
         "game.json", "line 3: not valid JSON"},
        {"unmapped colour",
         [](const std::string &src) {
             // A picture of 4 x 3 pixels with three bytes each. All start in a colour that the
             // palette has, so that one wrong pixel can be told from eleven good ones.
             std::vector<uint8_t> rgb(4 * 3 * 3, 0);
             for (int i = 0; i < 12; ++i) {
                 rgb[i * 3] = 5; // master colour 5
                 rgb[i * 3 + 1] = 250;
                 rgb[i * 3 + 2] = 35;
             }
             // Pixel (2, 1) is number 1 * 4 + 2 = 6, so its red byte is at 18. Red drops from 5 to
             // 1; with green 250 and blue 35 that is #01fa23.
             rgb[(1 * 4 + 2) * 3] = 1; // (2, 1): #01fa23 is no palette colour
             host::WritePNG(src + "/sprites/Global/Bad.png", 4, 3, rgb);
         },
         "sprites/Global/Bad.png", "pixel (2, 1) has colour #01fa23, which is not in the palette"},
        {"script error",
         [](const std::string &src) { kt::WriteFile(src + "/scripts/Plain/Lamp.txt", std::string("sub ObjectMain\n")); },
         "scripts/Plain/Lamp.txt", "line "},
        {"missing script",
         EditJson("stages/Plain/stage.json", [](Json &j) { j["scripts"][0]["script"] = "Plain/Lump.txt"; }),
         "stages/Plain/stage.json",
         "names the script 'Plain/Lump.txt', but scripts/Plain/Lump.txt does not exist; did you mean 'Plain/Lamp.txt'?"},
        {"unknown object type",
         EditJson("stages/Plain/Act1.tmj", [](Json &j) { Layer(j, "Objects")["objects"][3]["type"] = "Lmap"; }),
         "stages/Plain/Act1.tmj", "object 4: unknown object type 'Lmap'"},
        {"tile outside the tileset",
         EditJson("stages/Plain/Act1.tmj", [](Json &j) { Layer(j, "Ground")["data"][2 * 40 + 3] = 99; }),
         "stages/Plain/Act1.tmj", "layer 'Ground': tile (3, 2): tile id 99 is not in"},
        {"rotated tile",
         EditJson("stages/Plain/Act1.tmj", [](Json &j) { Layer(j, "Ground")["data"][13 * 40 + 1] = 0x20000001u; }),
         "stages/Plain/Act1.tmj", "tile (1, 13) is rotated"},
        {"cell filled twice",
         EditJson("stages/Plain/Act1.tmj", [](Json &j) { Layer(j, "Front")["data"][12 * 40 + 6] = 1; }),
         "stages/Plain/Act1.tmj", "layer 'Front': tile (6, 12) is also filled in layer 'Ground'"},
        {"too many objects",
         EditJson("stages/Plain/Act1.tmj",
                  [](Json &j) {
                      Json &objs = Layer(j, "Objects")["objects"];
                      // The act already places 4 objects, so 1149 more make 1153, one above the
                      // limit.
                      for (int i = 0; i < 1149; ++i) objs.push_back({{"id", 10 + i}, {"type", "Lamp"}, {"x", i}, {"y", 10}});
                  }),
         "stages/Plain/Act1.tmj", "places 1153 objects; an act holds at most 1152"},
        {"too many chunks",
         EditJson("stages/Plain/Act1.tmj",
                  [](Json &j) {
                      // 33 x 16 chunks, each with its own pattern of blocks.
                      const int w = 33 * 8, h = 16 * 8;
                      // 33 x 16 makes 528 chunks, 16 more than the engine holds. A chunk is 8 x 8
                      // tiles, so the map becomes 264 x 128 tiles.
                      j["width"] = w;
                      j["height"] = h;
                      for (Json &l : j["layers"])
                          if (l["type"] == "tilelayer") {
                              // All tile layers take the new size along with the map, so that the
                              // number of chunks is what gets refused and not a layer that does
                              // not fit.
                              l["width"] = w;
                              l["height"] = h;
                              l["data"] = Json::array();
                              for (int y = 0; y < h; ++y)
                                  for (int x = 0; x < w; ++x) {
                                      // Writes the chunk's number in binary into its first ten
                                      // tiles, which makes no two chunks alike; ten bits reach
                                      // 1023, enough for 528. Chunk 34 is 32 + 2, so its tiles 1
                                      // and 5 are filled.
                                      const int chunk = (x / 8) + (y / 8) * 33, bit = (x % 8) + (y % 8) * 8;
                                      const bool on = bit < 10 && ((chunk >> bit) & 1);
                                      // Filled in 'Ground' alone: a cell that is also filled in
                                      // another layer would be an error of its own.
                                      l["data"].push_back(l["name"] == "Ground" && on ? 1 : 0);
                                  }
                          }
                  }),
         "stages/Plain/stage.json", "different 128x128 chunks; the engine holds 512"},
        {"map too wide",
         EditJson("stages/Plain/Act1.tmj", [](Json &j) { j["width"] = 2041; }), "stages/Plain/Act1.tmj",
         "'width' is 2041, outside 1..2040"},
        {"missing act map",
         EditJson("game.json", [](Json &j) { j["stages"]["regular"][0]["act"] = "2"; }), "game.json",
         "stage Plain act 2: stages/Plain/Act2.tmj does not exist"},
        {"animation loop past its frames",
         EditJson("animations/Tester.json", [](Json &j) { j["animations"][5]["loop"] = 2; }), "animations/Tester.json",
         "animations[5]: 'loop' is 2 but there are only 2 frames"},
        {"frame outside its sheet",
         EditJson("animations/Tester.json", [](Json &j) { j["animations"][0]["frames"][0]["x"] = 4; }),
         "animations/Tester.json", "animations[0] frame 0: the rectangle 4,0 16x40 lies outside"},
        // Found by fuzzing: a sheet that cannot be read, with frames naming it.
        {"animation sheet missing",
         EditJson("animations/Tester.json", [](Json &j) { j["sheets"][0] = "Players/Testdr.png"; }),
         "animations/Tester.json", "sheets[0]: sprites/Players/Testdr.png does not exist; did you mean 'Players/Tester.png'?"},
        {"short palette",
         [](const std::string &src) {
             // A readable picture with a palette of 128 entries, so the count is what is wrong and
             // not the file.
             kt::WriteFile(src + "/palettes/master.png", kt::ReadFile(src + "/stages/Plain/palette128.png"));
         },
         "palettes/master.png", "the palette has 128 entries; it needs 256"},
        {"collision art of another size",
         [](const std::string &src) {
             // Any readable picture of another size than the tile image will do here.
             kt::WriteFile(src + "/stages/Plain/collision.png", kt::ReadFile(src + "/sprites/Global/Marker.png"));
         },
         "stages/Plain/collision.png", "it must match the tile image"},
        {"unknown solidity",
         EditJson("stages/Plain/tiles.tsj", [](Json &j) { j["tiles"][0]["properties"][0]["value"] = "sticky"; }),
         "stages/Plain/tiles.tsj", "tile 2: property 'solid' must be all, top, lrb or none"},
        // Sources of the wrong shape are refused, never crash the builder.
        {"players not a list", EditJson("game.json", [](Json &j) { j["players"] = "HERO"; }), "game.json",
         "'players' must list at least one player character"},
        {"stage entry not an object", EditJson("game.json", [](Json &j) { j["stages"]["regular"][0] = 5; }),
         "game.json", "stages.regular[0] must be an object"},
        {"tile id not a number",
         EditJson("stages/Plain/Act1.tmj", [](Json &j) { Layer(j, "Ground")["data"][0] = "grass"; }),
         "stages/Plain/Act1.tmj", "layer 'Ground': tile (0, 0) is not a tile id"},
        {"layers not a list", EditJson("stages/Plain/Act1.tmj", [](Json &j) { j["layers"] = Json::object(); }),
         "stages/Plain/Act1.tmj", "has no foreground tile layer"},
        {"firstgid not a number",
         EditJson("stages/Plain/Act1.tmj", [](Json &j) { j["tilesets"][0]["firstgid"] = "1"; }),
         "stages/Plain/Act1.tmj", "a tileset entry needs a whole-number 'firstgid'"},
        {"object position not a number",
         EditJson("stages/Plain/Act1.tmj", [](Json &j) { Layer(j, "Objects")["objects"][1]["x"] = "left"; }),
         "stages/Plain/Act1.tmj", "unexpected data"},
        // Nothing outside the source folder is read, whatever leads there.
        {"script linked outside the source",
         [](const std::string &src) {
             // The script outside is an exact copy, so nothing but the place it lies in can be the
             // reason for refusing it.
             const std::string script = src + "/scripts/Global/Marker.txt";
             kt::WriteFile(src + "/../Outside.txt", kt::ReadText(script));
             // The file has to go first, because symlink fails when the name is taken.
             unlink(script.c_str());
             // A failed ASSERT leaves this function but not the test, which goes on to build and
             // then reports both failures.
             ASSERT_EQ(symlink((src + "/../Outside.txt").c_str(), script.c_str()), 0);
         },
         "game.json", "scripts/Global/Marker.txt leads outside the source folder through a link"},
        {"palette outside the source",
         [](const std::string &src) {
             // The palette really exists at that place, so the error has to be about where it lies
             // and not about a missing file.
             kt::WriteFile(src + "/../master.png", kt::ReadFile(src + "/palettes/master.png"));
             EditJson("game.json", [](Json &j) { j["palette"] = "../master.png"; })(src);
         },
         "../master.png", "lies outside the source folder"},
        {"picture linked outside the source",
         [](const std::string &src) {
             const std::string png = src + "/sprites/Plain/Lamp.png";
             kt::WriteFile(src + "/../Lamp.png", kt::ReadFile(png));
             unlink(png.c_str());
             // A relative link is followed from the folder it stands in. From sprites/Plain, three
             // steps up lead out of the game folder to the copy beside it.
             ASSERT_EQ(symlink("../../../Lamp.png", png.c_str()), 0);
         },
         "sprites/Plain/Lamp.png", "leads outside the source folder through a link"},
        // A pipe would block the build and a device would never end.
        {"script is a pipe",
         [](const std::string &src) {
             // Nothing ever writes into this pipe, so a builder that opened it for reading would
             // hang and the test with it. The kind of file has to be checked before it is opened.
             unlink((src + "/scripts/Plain/Lamp.txt").c_str());
             ASSERT_EQ(mkfifo((src + "/scripts/Plain/Lamp.txt").c_str(), 0600), 0);
         },
         "stages/Plain/stage.json", "scripts/Plain/Lamp.txt is not a regular file"},
        {"sound too large",
         [](const std::string &src) {
             FILE *f = fopen((src + "/sounds/Global/Big.wav").c_str(), "wb");
             ASSERT_NE(f, nullptr);
             // Sets the size without writing any data: one byte over the limit, which is quick and
             // needs hardly any room on most file systems.
             ASSERT_EQ(ftruncate(fileno(f), (off_t)tool::kSourceFileMax + 1), 0);
             fclose(f);
         },
         "sounds/Global/Big.wav", "the file is larger than 268435456 bytes"},
        {"icon missing", EditJson("game.json", [](Json &j) { j["icon"] = "icon.png"; }), "game.json",
         "'icon': icon.png does not exist"},
        {"icon not a picture",
         [](const std::string &src) {
             // The expected text ends after the file name, because what follows is the PNG
             // reader's own account of the damage.
             kt::WriteFile(src + "/icon.png", std::string("not a PNG"));
             EditJson("game.json", [](Json &j) { j["icon"] = "icon.png"; })(src);
         },
         "game.json", "'icon': icon.png: "},
        {"icon not square",
         [](const std::string &src) {
             // A proper picture with both sides in the range from 16 to 1024, so its shape is the
             // one thing to refuse.
             ASSERT_TRUE(host::WritePNG(src + "/icon.png", 32, 20, std::vector<uint8_t>(32 * 20 * 3, 200)));
             EditJson("game.json", [](Json &j) { j["icon"] = "icon.png"; })(src);
         },
         "game.json", "'icon': icon.png is 32x20; an icon is square, 16 to 1024 pixels a side"},
        {"title too long", EditJson("game.json", [](Json &j) { j["title"] = std::string(100000, 'T'); }), "game.json",
         "title: 'TTTT"},
        {"variable name too long",
         EditJson("game.json", [](Json &j) { j["variables"][0]["name"] = std::string(32, 'v'); }), "game.json",
         "variables[0]: the name must have 1 to 31 characters"},
    };
    return cases;
}

// Spoils a fresh copy and builds it within the test's process, where errors come back as values
// with file and message apart. A case may cause further errors; it passes if one of them fits.
TEST_P(BuildErrorTest, NamesTheFileAndThePlace)
{
    const ErrorCase &c = Cases()[(size_t)GetParam()];
    const std::string src = CopySource();
    c.mutate(src);
    tool::BuildResult r = tool::BuildGameFiles(src);
    ASSERT_FALSE(r.errors.empty()) << c.what;
    // A result with errors must carry no files, so a caller has nothing half-built to write out.
    EXPECT_TRUE(r.files.empty());
    bool found = false;
    std::string all;
    for (const tool::BuildError &e : r.errors) {
        all += e.file + ": " + e.message + "\n";
        // File and message must fit in the same error; a right message under another file's name
        // does not count.
        found = found || (e.file == c.file && e.message.find(c.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.what << "; got:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildErrorTest, ::testing::Range(0, (int)Cases().size()));

// Text quoted from a damaged source is cut and its control bytes escaped,
// so one error stays one short line.
TEST(BuildErrorLineTest, QuotedTextIsCutAndEscaped)
{
    const std::string src = CopySource();
    // The escape sequence adds four characters, ESC and "[2J", to the five million, hence the
    // 5000004 in the message below.
    EditJson("game.json", [](Json &j) { j["title"] = "\x1b[2J" + std::string(5000000, 'T'); })(src);
    // A second oversized text in another file, so that the limit on the output has to hold for two
    // errors together.
    EditJson("stages/Plain/Act1.tmj",
             [](Json &j) { Layer(j, "Objects")["objects"][1]["type"] = std::string(1000000, 'N'); })(src);
    const std::string out = kt::MakeTempDir() + "/out";
    kt::RunResult r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " build " + kt::Quote(src) + " " + kt::Quote(out));
    EXPECT_EQ(1, r.exitCode);
    EXPECT_LT(r.err.size(), 2000u);
    // A raw ESC byte from a source file must not reach the terminal, which would obey it. The next
    // check looks for its printable form, a backslash followed by x1b.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_NE(r.err.find("title: '\\x1b[2JTTT"), std::string::npos) << r.err.substr(0, 500);
    EXPECT_NE(r.err.find("is 5000004 characters long; at most 63"), std::string::npos) << r.err.substr(0, 500);
}

// A file the builder does not take is named, never dropped in silence; a
// link to a picture inside the source folder is built like the picture.
TEST(BuildNotesTest, SkippedFilesAreNamedAndLinksInsideAreFollowed)
{
    const std::string src = CopySource();
    const std::string lamp = src + "/sprites/Plain/Lamp.png";
    // The picture moves to the top of the source folder and a link takes its place. From
    // sprites/Plain, two steps up lead there, so the link stays inside the source.
    std::filesystem::rename(lamp, src + "/Lamp.png");
    ASSERT_EQ(symlink("../../Lamp.png", lamp.c_str()), 0);
    // A valid picture under a hidden name, so the leading dot is the reason for skipping it.
    kt::WriteFile(src + "/sprites/.Hidden.png", kt::ReadFile(src + "/Lamp.png"));
    // A link to the folder beside it; following it would build the pictures of Plain a second time
    // under another name.
    ASSERT_EQ(symlink("Plain", (src + "/sprites/Again").c_str()), 0);
    ASSERT_EQ(symlink("Nowhere.png", (src + "/sprites/Gone.png").c_str()), 0);
    ASSERT_EQ(mkfifo((src + "/sprites/Pipe.png").c_str(), 0600), 0);
    tool::BuildResult r = tool::BuildGameFiles(src);
    // Skipped files are notes and not errors, so the build has to succeed with all four of them
    // present.
    ASSERT_TRUE(r.errors.empty()) << r.errors[0].file << ": " << r.errors[0].message;
    bool lampBuilt = false;
    for (const tool::PackFile &f : r.files) lampBuilt = lampBuilt || f.path == "Data/Sprites/Plain/Lamp.gif";
    EXPECT_TRUE(lampBuilt);
    std::string notes;
    for (const std::string &n : r.notes) notes += n + "\n";
    // Each note is looked up by itself, so their order does not matter. The line break at its end
    // makes sure that the reason is given in full.
    for (const char *note : { "sprites/.Hidden.png: skipped: a hidden file\n",
                              "sprites/Again: skipped: a link to a folder is not followed\n",
                              "sprites/Gone.png: skipped: a link to nothing readable\n",
                              "sprites/Pipe.png: skipped: not a regular file\n" })
        EXPECT_NE(notes.find(note), std::string::npos) << note << " in\n" << notes;
}

TEST(BuildCommandTest, RefusesOnTheCommandLineAndWritesNothing)
{
    const std::string src = CopySource();
    EditJson("stages/Plain/Act1.tmj", [](Json &j) { Layer(j, "Objects")["objects"][1]["type"] = "Nope"; })(src);
    const std::string out = kt::MakeTempDir() + "/out";
    kt::RunResult r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " build " + kt::Quote(src) + " " + kt::Quote(out));
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(r.err.find("kestal-tool build: stages/Plain/Act1.tmj: object 2: unknown object type 'Nope'"),
              std::string::npos)
        << r.err;
    // Neither the pack nor the folder of loose files may appear.
    EXPECT_FALSE(kt::FileExists(out + "/Data.bin"));
    EXPECT_FALSE(kt::FileExists(out + "/Data"));

    // Without an output folder the command itself is wrong, which gives status 2; status 1 means
    // that the sources were refused.
    r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " build " + kt::Quote(src));
    EXPECT_EQ(2, r.exitCode);
}

} // namespace

namespace {

// The background may come with the act maps instead of a background map;
// every act of the folder must then bring the same one.
void MoveBackgroundIntoAct(const std::string &src)
{
    // Takes the background out of stage.json, so the layer added to the act below is the only
    // place it can come from.
    Json stage = ReadJson(src + "/stages/Plain/stage.json");
    stage.erase("background");
    WriteJson(src + "/stages/Plain/stage.json", stage);
    Json act = ReadJson(src + "/stages/Plain/Act1.tmj");
    Json sky = {{"type", "tilelayer"}, {"name", "Sky"}, {"width", 40}, {"height", 16}, {"data", Json::array()}};
    // Fills the cells 0, 7, 14 and so on with tile 4 and leaves the others empty. Seven does not
    // divide the width of 40, so the filled columns shift from row to row.
    for (int i = 0; i < 40 * 16; ++i) sky["data"].push_back(i % 7 == 0 ? 4 : 0);
    // The plane property is what makes this tile layer part of the background; parallax is the
    // value that the test later finds in the built file.
    sky["properties"] = Json::array({{{"name", "plane"}, {"type", "string"}, {"value", "background"}},
                                     {{"name", "parallax"}, {"type", "int"}, {"value", 32}}});
    // The layer goes in front of the others, which moves their indexes up by one. Layer() is not
    // affected, as it searches by name.
    act["layers"].insert(act["layers"].begin(), sky);
    WriteJson(src + "/stages/Plain/Act1.tmj", act);
}

TEST(BuildBackgroundTest, LayersMayComeWithTheActs)
{
    const std::string src = CopySource();
    MoveBackgroundIntoAct(src);
    tool::BuildResult r = tool::BuildGameFiles(src);
    ASSERT_TRUE(r.errors.empty()) << r.errors[0].file << ": " << r.errors[0].message;
    // Points into r.files, so it and the reference `b` below hold only until `r` is assigned
    // again. All checks of these bytes come before the second build.
    const tool::PackFile *bg = nullptr;
    for (const tool::PackFile &f : r.files)
        if (f.path == "Data/Stages/Plain/Backgrounds.bin")
            bg = &f;
    ASSERT_NE(nullptr, bg);
    const std::vector<uint8_t> &b = bg->data;
    ASSERT_GT(b.size(), 12u);
    EXPECT_EQ(1, b[0]);                  // one layer
    // Two lists with entries of three bytes stand before the layer, each led by its count: the
    // first count is b[1], the second follows the first list. With one entry in both, the layer
    // starts at 2 + 3 + 1 + 3 = 9.
    const size_t layer = 2 + b[1] * 3 + 1 + b[2 + b[1] * 3] * 3;
    // Sizes are stored in chunks of 8 x 8 tiles: 40 / 8 = 5 across and, in the next byte, 16 / 8 =
    // 2 down.
    EXPECT_EQ(5, b[layer]);              // 40 tiles wide
    EXPECT_EQ(2, b[layer + 1]);          // 16 tiles high
    EXPECT_EQ(1, b[layer + 2]);          // hscroll
    EXPECT_EQ(32, b[layer + 3]);         // parallax

    // A second act without it is refused.
    Json game = ReadJson(src + "/game.json");
    // The second act uses the same folder, and so shares its background with Act1.
    game["stages"]["regular"].push_back({{"folder", "Plain"}, {"act", "2"}, {"name", "PLAIN FIELD 2"}});
    WriteJson(src + "/game.json", game);
    // Comes from the committed game and not from the copy, whose Act1 now has the Sky layer. Act 2
    // is thus a valid map that lacks just the background.
    WriteJson(src + "/stages/Plain/Act2.tmj", ReadJson(kSource + "/stages/Plain/Act1.tmj"));
    r = tool::BuildGameFiles(src);
    ASSERT_FALSE(r.errors.empty());
    // The error is filed under the act that lacks the layers, and its text names the act that has
    // them.
    EXPECT_EQ("stages/Plain/Act2.tmj", r.errors[0].file);
    EXPECT_NE(r.errors[0].message.find("has no background layers, but stages/Plain/Act1.tmj has"), std::string::npos)
        << r.errors[0].message;
}

} // namespace
