// The level editor's core and `kestal-tool edit`: a command file makes exactly
// the commanded edits to the act's map and nothing else (key order and the
// file's style kept; a cell painted and painted back leaves every map of the
// demo and the starter byte for byte as it was, in JSON and in Tiled's XML),
// maps saved in Tiled's formats still open in Tiled with the edits, every
// kind of bad command names its line and saves nothing, and a save never
// overwrites a map changed on disk, writes through a link or leaves a file
// half-written.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/dev/MapEditor.hpp"
#include "support/TestSupport.hpp"
#include "support/TiledSupport.hpp"

namespace {

using Json = nlohmann::ordered_json;

const std::string kDemoSource = std::string(KESTAL_BINARY_DIR) + "/demo-src/src";
const int kStarterTiles = 30; // tiles in the starter's tileset

std::string Tool(const std::string &args) { return std::string(KESTAL_TOOL_BIN) + " " + args; }

std::string NewStarter()
{
    const std::string dir = kt::MakeTempDir() + "/src";
    const kt::RunResult r = kt::Run(Tool("new " + kt::Quote(dir)));
    EXPECT_EQ(0, r.exitCode) << r.err;
    return dir;
}

kt::RunResult Edit(const std::string &src, const std::string &commands, const std::string &act = "1")
{
    const std::string file = src + "/../cmds.txt";
    kt::WriteFile(file, commands);
    return kt::Run(Tool("edit " + kt::Quote(src) + " Valley " + act + " " + kt::Quote(file)));
}

Json Parse(const std::string &path)
{
    Json j = Json::parse(kt::ReadText(path), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << path;
    return j;
}

// The starter's act 1, edited by a command file: the saved map is the old one
// with exactly those edits, keys in their order, and builds with no warning.
TEST(MapEdit, CommandsMakeExactlyTheirEditsAndTheMapBuildsClean)
{
    const std::string src = NewStarter();
    const std::string map = src + "/stages/Valley/Act1.tmj";
    Json want = Parse(map);
    const kt::RunResult r = Edit(src, "# a level step by step\n"
                                      "paint Ground 16 16 3\n"
                                      "fill Ground 32 32 3 2 4   # a 3x2 block\n"
                                      "paint Ground 0 0 -\n"
                                      "place Gem 100 50\n"
                                      "place Spring 120 60 2\n"
                                      "move 3 140 168\n"
                                      "property 4 7\n"
                                      "delete 5\n");
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("27\n28\n", r.out);
    EXPECT_EQ("", r.err);

    Json &data = want["layers"][0]["data"];
    const int w = 128;
    data[1 * w + 1] = 4; // tile 3 is the map's id 4 (firstgid 1)
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 5; ++x) data[(size_t)(y * w + x)] = 5;
    data[0] = 0;
    want["nextobjectid"] = 29;
    Json &objects = want["layers"][1]["objects"];
    objects[2]["x"] = 140;
    objects[3]["properties"] = Json::parse(R"([{"name": "property", "type": "int", "value": 7}])");
    objects.erase(4);
    objects.push_back(Json::parse(R"({"id": 27, "name": "", "type": "Gem", "x": 100, "y": 50, "width": 0,
        "height": 0, "rotation": 0, "visible": true, "point": true})"));
    objects.push_back(Json::parse(R"({"id": 28, "name": "", "type": "Spring", "x": 120, "y": 60, "width": 0,
        "height": 0, "rotation": 0, "visible": true, "point": true,
        "properties": [{"name": "property", "type": "int", "value": 2}]})"));
    const Json got = Parse(map);
    EXPECT_EQ(want, got) << "saved:\n" << got.dump(1);
    EXPECT_EQ(want.dump(), got.dump()); // the same keys in the same order

    const std::string out = src + "/../built";
    const kt::RunResult b = kt::Run(Tool("build " + kt::Quote(src) + " " + kt::Quote(out)));
    EXPECT_EQ(0, b.exitCode) << b.err;
    EXPECT_EQ("", b.err);
}

// Every kind of bad line is an error naming the file and line; the map
// keeps its bytes, even after a save asked for before the bad line.
TEST(MapEdit, EachKindOfBadCommandNamesItsLineAndNothingIsSaved)
{
    const std::string src = NewStarter();
    const std::string map = src + "/stages/Valley/Act1.tmj";
    const std::vector<uint8_t> before = kt::ReadFile(map);
    const std::string prefix = "paint Ground 16 16 3\nsave\ndelete 5\n";
    const struct {
        const char *line, *message;
    } cases[] = {
        {"jump 1 2", "unknown command 'jump' (paint, fill, place, move, delete, property, undo, redo, save)"},
        {"paint Grund 0 0 1", "the map has no tile layer 'Grund' (it has 'Ground')"},
        {"paint Ground 0 0 30", "tile 30 is not in the tileset stages/Valley/tiles.tsj (tiles 0-29)"},
        {"paint Ground 2048 0 1", "position (2048, 0) is outside the act (2048x256 pixels)"},
        {"paint Ground 0 -1 1", "position (0, -1) is outside the act"},
        {"fill Ground 2000 0 4 1 1", "4x1 cells from cell (125, 0) reach outside the act (128x16 cells)"},
        {"fill Ground 0 0 0 1 1", "0x1 cells from cell (0, 0) reach outside the act"},
        {"place Gen 10 10", "unknown object type 'Gen' (this stage has: Player, HUD, Gem, Spring, Goal)"},
        {"place Gem 10 300", "position (10, 300) is outside the act"},
        {"place Gem 10 10 256", "property 256 is not 0..255"},
        {"move 99 10 10", "the map has no object 99"},
        {"move 5 10 10", "the map has no object 5"}, // deleted on line 3
        {"delete 99", "the map has no object 99"},
        {"property 3 -1", "property -1 is not 0..255"},
        {"property 5 1", "the map has no object 5"},
        {"paint Ground x 0 1", "x 'x' is not a whole number"},
        {"paint Ground 0 0 1.5", "tile '1.5' is not a whole number"},
        {"paint Ground 0 0", "usage: paint LAYER X Y TILE"},
        {"place Gem 1 2 3 4", "usage: place TYPE X Y [PROPERTY]"},
        {"redo", "nothing to redo"},
        {"paint \"Ground 0 0 1", "a quoted name is not closed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const kt::RunResult r = Edit(src, prefix + c.line + "\nplace Gem 10 10\n");
        EXPECT_EQ(1, r.exitCode);
        EXPECT_NE(std::string::npos, r.err.find("cmds.txt:4: error: " + std::string(c.message))) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("nothing saved")) << r.err;
        EXPECT_EQ("", r.out);
        EXPECT_EQ(before, kt::ReadFile(map));
    }
    // Undo with nothing left to undo, after undoing everything there was.
    const kt::RunResult r = Edit(src, "paint Ground 16 16 3\nundo\nundo\n");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("cmds.txt:3: error: nothing to undo")) << r.err;
    EXPECT_EQ(before, kt::ReadFile(map));
    // An act or stage that is not there.
    const kt::RunResult noAct = Edit(src, "paint Ground 0 0 1\n", "7");
    EXPECT_EQ(1, noAct.exitCode);
    EXPECT_NE(std::string::npos, noAct.err.find("stages/Valley/Act7.tmj does not exist")) << noAct.err;
}

TEST(MapEdit, UndoneEditsLeaveTheFileAsItWasAndRedoBringsThemBack)
{
    const std::string src = NewStarter();
    const std::string map = src + "/stages/Valley/Act1.tmj";
    const std::string before = kt::ReadText(map);
    kt::RunResult r = Edit(src, "paint Ground 16 16 3\nplace Gem 10 10\nmove 3 1 1\nproperty 4 9\ndelete 6\n"
                                "undo\nundo\nundo\nundo\nundo\nsave\n");
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(before, kt::ReadText(map));

    r = Edit(src, "place Gem 10 10\nundo\nredo\npaint Ground 16 16 3\nundo\n");
    ASSERT_EQ(0, r.exitCode) << r.err;
    const Json got = Parse(map);
    EXPECT_EQ(27, got["layers"][1]["objects"].back()["id"]);
    EXPECT_EQ(0, got["layers"][0]["data"][129]);
}

// Through the core: a stroke of many cells is one step, and every one of
// 150 steps undoes, back to the loaded text byte for byte.
TEST(MapEdit, AStrokeIsOneStepAndAHundredAndFiftyStepsUndo)
{
    const std::string src = NewStarter();
    tiled::MapEditor ed;
    std::string error;
    ASSERT_TRUE(tiled::OpenAct(src, "Valley", "1", &ed, &error)) << error;
    const std::string loaded = ed.doc.text;
    int was[5];
    for (int x = 0; x < 5; ++x) was[x] = tiled::TileAt(ed, 0, x, 2);
    EXPECT_EQ(8, was[0]); // the left wall
    tiled::BeginStep(ed);
    for (int x = 0; x < 5; ++x) ASSERT_TRUE(tiled::Paint(ed, 0, x * 16, 32, 7, &error)) << error;
    tiled::EndStep(ed);
    EXPECT_EQ(1u, ed.undo.size());
    for (int x = 0; x < 5; ++x) EXPECT_EQ(7, tiled::TileAt(ed, 0, x, 2));
    ASSERT_TRUE(tiled::Undo(ed));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(was[x], tiled::TileAt(ed, 0, x, 2));
    EXPECT_FALSE(tiled::Unsaved(ed));

    // Each a change: the next tile after the one in the cell.
    for (int i = 0; i < 150; ++i) {
        const int cx = i % 128, cy = 1 + i / 128;
        ASSERT_TRUE(tiled::Paint(ed, 0, cx * 16, cy * 16, (tiled::TileAt(ed, 0, cx, cy) + 1) % kStarterTiles, &error));
    }
    EXPECT_EQ(150u, ed.undo.size());
    EXPECT_TRUE(tiled::Unsaved(ed));
    const std::string painted = tiled::MapDocumentText(ed.doc);
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(tiled::Undo(ed)) << i;
    EXPECT_FALSE(tiled::Undo(ed));
    EXPECT_EQ(loaded, tiled::MapDocumentText(ed.doc));
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(tiled::Redo(ed));
    EXPECT_EQ(painted, tiled::MapDocumentText(ed.doc));
}

// Maps in Tiled's formats, edited, are read back by Tiled itself with the
// edits, and the new objects look like their neighbours.
struct Resaved {
    const char *format, *compression;
};

class MapEditInTiledFormats : public ::testing::TestWithParam<Resaved> {};

TEST_P(MapEditInTiledFormats, TiledReadsTheEditedMap)
{
    KT_NEED_TILED();
    const Resaved v = GetParam();
    const bool xml = std::string(v.format) == "tmx";
    const std::string src = NewStarter();
    ASSERT_EQ("", kt::ResaveStageWithTiled(src, "Valley", v.format, v.compression));
    const std::string map = src + "/stages/Valley/Act1." + (xml ? "tmx" : "tmj");
    const std::string before = kt::ReadText(map);
    const kt::RunResult r = Edit(src, "paint Ground 16 16 3\nplace Gem 100 50\nplace Spring 120 60 2\n"
                                      "property 4 7\nmove 3 140 168\ndelete 5\n");
    ASSERT_EQ(0, r.exitCode) << r.err;
    const std::string after = kt::ReadText(map);
    if (xml)
        EXPECT_NE(std::string::npos, after.find(" <object id=\"27\" type=\"Gem\" x=\"100\" y=\"50\">\n   <point/>\n  "
                                                "</object>\n"))
            << after;
    else
        EXPECT_NE(std::string::npos,
                  after.find("{\n                 \"height\":0,\n                 \"id\":27,\n                 "
                             "\"name\":\"\",\n                 \"point\":true,"))
            << after;

    const std::string check = src + "/../check.tmj";
    ASSERT_EQ("", kt::TiledExport(false, "json", map, check));
    Json j = Parse(check), ok;
    std::string error;
    ASSERT_TRUE(tiled::NormaliseTiled(&j, &error)) << error;
    EXPECT_EQ(4, j["layers"][0]["data"][129]);
    EXPECT_EQ(29, j["nextobjectid"]);
    std::map<long long, Json> objects;
    for (const Json &o : j["layers"][1]["objects"]) objects[o["id"].get<long long>()] = o;
    EXPECT_EQ(0u, objects.count(5));
    EXPECT_EQ(140, objects[3]["x"]);
    EXPECT_EQ("Gem", objects[27]["type"]);
    EXPECT_EQ(100, objects[27]["x"]);
    EXPECT_EQ(50, objects[27]["y"]);
    EXPECT_EQ(true, objects[27]["point"]);
    EXPECT_EQ(Json::parse(R"([{"name":"property","type":"int","value":2}])"), objects[28]["properties"]);
    EXPECT_EQ(Json::parse(R"([{"name":"property","type":"int","value":7}])"), objects[4]["properties"]);
    EXPECT_EQ(27u, objects.size()); // 26, one deleted, two placed

    // And it builds into a game with those edits, without a warning.
    const kt::RunResult b = kt::Run(Tool("build " + kt::Quote(src) + " " + kt::Quote(src + "/../built")));
    EXPECT_EQ(0, b.exitCode) << b.err;
    EXPECT_EQ("", b.err);
}

INSTANTIATE_TEST_SUITE_P(Formats, MapEditInTiledFormats,
                         ::testing::Values(Resaved{"tmx", "csv"}, Resaved{"tmx", "zstd"}, Resaved{"tmx", "gzip"},
                                           Resaved{"json", "csv"}, Resaved{"json", "zlib"}),
                         [](const ::testing::TestParamInfo<Resaved> &i) {
                             return std::string(i.param.format) + "_" + i.param.compression;
                         });

// The text between the first and the last byte two texts differ in.
std::pair<std::string, std::string> Difference(const std::string &a, const std::string &b)
{
    size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    size_t s = 0;
    while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
    return {a.substr(p, a.size() - p - s), b.substr(p, b.size() - p - s)};
}

bool AllDigits(const std::string &s)
{
    return s.find_first_not_of("0123456789") == std::string::npos;
}

// Every act of a source folder: one cell painted changes one number of the
// file (or the layer's base64 text); painted back, the file is as it was.
void PaintAndPaintBack(const std::string &src, bool base64)
{
    int maps = 0;
    for (const std::string &stage : kt::ListDir(src + "/stages"))
        for (const std::string &f : kt::ListDir(src + "/stages/" + stage)) {
            if (f.compare(0, 3, "Act") != 0)
                continue;
            SCOPED_TRACE(stage + "/" + f);
            const std::string act = f.substr(3, f.size() - 7);
            tiled::MapEditor ed;
            std::string error;
            ASSERT_TRUE(tiled::OpenAct(src, stage, act, &ed, &error)) << error;
            const std::string path = src + "/" + ed.mapRel, original = kt::ReadText(path);
            ASSERT_FALSE(ed.doc.layers.empty());
            const int cx = ed.doc.width / 2, cy = ed.doc.height / 2;
            const int old = tiled::TileAt(ed, 0, cx, cy);
            ASSERT_TRUE(tiled::Paint(ed, 0, cx * 16, cy * 16, (old + 2) % ed.tileset.count, &error)) << error;
            ASSERT_TRUE(tiled::Save(ed, &error)) << error;
            const auto diff = Difference(original, kt::ReadText(path));
            if (!base64) {
                EXPECT_TRUE(AllDigits(diff.first) && AllDigits(diff.second))
                    << "'" << diff.first << "' became '" << diff.second << "'";
            }
            ASSERT_TRUE(tiled::Paint(ed, 0, cx * 16, cy * 16, old, &error)) << error;
            ASSERT_TRUE(tiled::Save(ed, &error)) << error;
            EXPECT_EQ(original, kt::ReadText(path));
            ++maps;
        }
    EXPECT_GT(maps, 0);
}

void CopyTree(const std::string &from, const std::string &to)
{
    ASSERT_EQ(0, kt::Run("cp -r " + kt::Quote(from) + " " + kt::Quote(to)).exitCode);
}

TEST(MapEdit, PaintingACellBackLeavesEveryStarterMapByteIdentical)
{
    const std::string src = NewStarter();
    PaintAndPaintBack(src, false);
    KT_NEED_TILED();
    for (const char *compression : {"csv", "zlib"}) {
        const std::string xml = kt::MakeTempDir() + "/src";
        CopyTree(src, xml);
        ASSERT_EQ("", kt::ResaveStageWithTiled(xml, "Valley", "tmx", compression));
        PaintAndPaintBack(xml, std::string(compression) != "csv");
    }
}

TEST(MapEdit, PaintingACellBackLeavesEveryDemoMapByteIdentical)
{
    if (!kt::FileExists(kDemoSource + "/game.json")) {
        if (getenv("CI") && *getenv("CI"))
            FAIL() << "the demo was not built (needs python3 with Pillow, sox and oggenc); CI is set";
        GTEST_SKIP() << "the demo was not built (needs python3 with Pillow, sox and oggenc)";
    }
    const std::string json = kt::MakeTempDir() + "/src";
    CopyTree(kDemoSource, json);
    PaintAndPaintBack(json, false);
    KT_NEED_TILED();
    const std::string xml = kt::MakeTempDir() + "/src";
    CopyTree(kDemoSource, xml);
    for (const std::string &stage : kt::ListDir(xml + "/stages"))
        ASSERT_EQ("", kt::ResaveStageWithTiled(xml, stage, "tmx", "csv"));
    PaintAndPaintBack(xml, false);
}

std::string HiddenAndAll(const std::string &dir) { return kt::Run("ls -A " + kt::Quote(dir)).out; }

TEST(MapEdit, ASaveRefusesAMapChangedOnDiskOrALinkAndLeavesNoScratchFile)
{
    const std::string src = NewStarter();
    const std::string stage = src + "/stages/Valley/", map = stage + "Act1.tmj";
    tiled::MapEditor ed;
    std::string error;
    ASSERT_TRUE(tiled::OpenAct(src, "Valley", "1", &ed, &error)) << error;
    const std::string listing = HiddenAndAll(stage);
    ASSERT_TRUE(tiled::Paint(ed, 0, 16, 16, 3, &error));
    ASSERT_TRUE(tiled::Save(ed, &error)) << error;
    EXPECT_EQ(listing, HiddenAndAll(stage)) << "a scratch file was left";
    EXPECT_FALSE(tiled::Unsaved(ed));
    EXPECT_FALSE(tiled::ChangedOnDisk(ed));

    // Someone else (Tiled) saves the map; the editor's edit must not undo theirs.
    ASSERT_TRUE(tiled::Paint(ed, 0, 32, 16, 3, &error));
    const std::string theirs = kt::ReadText(map) + "\n";
    kt::WriteFile(map, theirs);
    EXPECT_TRUE(tiled::ChangedOnDisk(ed));
    EXPECT_FALSE(tiled::Save(ed, &error));
    EXPECT_NE(std::string::npos, error.find("stages/Valley/Act1.tmj: changed on disk since it was read; not saved"))
        << error;
    EXPECT_EQ(theirs, kt::ReadText(map));
    EXPECT_TRUE(tiled::Unsaved(ed));
    ASSERT_TRUE(tiled::Reload(ed, &error)) << error;
    EXPECT_FALSE(tiled::Unsaved(ed));
    EXPECT_EQ(-1, tiled::TileAt(ed, 0, 2, 1));
    EXPECT_EQ(3, tiled::TileAt(ed, 0, 1, 1));

    // A map that is a link inside the folder is read, but not written through.
    ASSERT_EQ(0, rename(map.c_str(), (stage + "real.tmj").c_str()));
    ASSERT_EQ(0, symlink("real.tmj", map.c_str()));
    ASSERT_TRUE(tiled::OpenAct(src, "Valley", "1", &ed, &error)) << error;
    ASSERT_TRUE(tiled::Paint(ed, 0, 48, 16, 3, &error));
    EXPECT_FALSE(tiled::Save(ed, &error));
    EXPECT_NE(std::string::npos, error.find("is a symbolic link")) << error;
    EXPECT_EQ(theirs, kt::ReadText(stage + "real.tmj"));
}

// Maps the editor cannot edit open nothing and say why.
TEST(MapEdit, MapsItCannotReadOpenNothingAndSayWhy)
{
    const struct {
        const char *name;
        const char *from, *to; // text replaced in the starter's Act1.tmj
        const char *message;
    } cases[] = {
        {"damaged JSON", "\"layers\": [", "\"layers\": [[",
         "stages/Valley/Act1.tmj: line 49: not valid JSON (syntax error"},
        {"infinite", "\"infinite\": false", "\"infinite\": true",
         "stages/Valley/Act1.tmj: is an infinite map; give it a fixed size"},
        {"a layer of another size", "\"name\": \"Ground\", \"width\": 128", "\"name\": \"Ground\", \"width\": 127",
         "stages/Valley/Act1.tmj: layer 'Ground' is 127x16 tiles; the map is 128x16"},
        {"another tileset", "\"source\": \"tiles.tsj\"", "\"source\": \"other.tsj\"",
         "stages/Valley/Act1.tmj: does not use the stage's tileset stages/Valley/tiles.tsj"},
        {"a key twice", "\"width\": 128, \"height\": 16, \"tilewidth\"",
         "\"width\": 128, \"width\": 128, \"height\": 16, \"tilewidth\"",
         "an object names 'width' twice"},
        {"an object without id", "{\"id\": 3, ", "{", "an object has no whole-number 'id'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = NewStarter();
        const std::string map = src + "/stages/Valley/Act1.tmj";
        std::string text = kt::ReadText(map);
        const size_t at = text.find(c.from);
        ASSERT_NE(std::string::npos, at);
        text.replace(at, strlen(c.from), c.to);
        kt::WriteFile(map, text);
        tiled::MapEditor ed;
        std::string error;
        EXPECT_FALSE(tiled::OpenAct(src, "Valley", "1", &ed, &error));
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    }
    // The stage's tileset missing, and an act in both formats.
    const std::string src = NewStarter();
    tiled::MapEditor ed;
    std::string error;
    ASSERT_EQ(0, rename((src + "/stages/Valley/tiles.tsj").c_str(), (src + "/stages/Valley/t.tsj").c_str()));
    EXPECT_FALSE(tiled::OpenAct(src, "Valley", "1", &ed, &error));
    EXPECT_NE(std::string::npos,
              error.find("stages/Valley/stage.json: 'tileset': stages/Valley/tiles.tsj cannot be read"))
        << error;
    kt::WriteFile(src + "/stages/Valley/Act2.tmx", "<map/>");
    EXPECT_FALSE(tiled::OpenAct(src, "Valley", "2", &ed, &error));
    EXPECT_NE(std::string::npos, error.find("stages/Valley/Act2.tmj and stages/Valley/Act2.tmx both exist")) << error;
}

// docs/building-games.md's command file does what it says there, and its
// refusal is printed as shown.
TEST(MapEdit, TheDocumentedCommandFileAndRefusalAreWhatTheToolDoes)
{
    const std::string doc = kt::ReadText(std::string(KESTAL_SOURCE_DIR) + "/docs/building-games.md");
    const size_t marker = doc.find("<!-- edit example -->\n```\n");
    ASSERT_NE(std::string::npos, marker);
    const size_t from = marker + 26, to = doc.find("```\n", from);
    const std::string example = doc.substr(from, to - from);
    const std::string src = NewStarter(), dir = src + "/..";
    kt::WriteFile(dir + "/cmds.txt", example);
    const std::string edit = "cd " + kt::Quote(dir) + " && " + Tool("edit src Valley 1 cmds.txt");
    kt::RunResult r = kt::Run(edit);
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("27\n28\n", r.out);
    const Json map = Parse(src + "/stages/Valley/Act1.tmj");
    for (int x = 14; x < 18; ++x) EXPECT_EQ(1, map["layers"][0]["data"][7 * 128 + x]);
    EXPECT_EQ("Spring", map["layers"][1]["objects"][26]["type"]);
    EXPECT_EQ(1, map["layers"][1]["objects"][26]["properties"][0]["value"]);
    const kt::RunResult b = kt::Run(Tool("build " + kt::Quote(src) + " " + kt::Quote(dir + "/built")));
    EXPECT_EQ(0, b.exitCode) << b.err;
    EXPECT_EQ("", b.err);

    const size_t shown = doc.find("    cmds.txt:2: error: ");
    ASSERT_NE(std::string::npos, shown);
    std::string want;
    for (size_t at = shown; doc.compare(at, 4, "    ") == 0; at = doc.find('\n', at) + 1)
        want += doc.substr(at + 4, doc.find('\n', at) - at - 4) + "\n";
    kt::WriteFile(dir + "/cmds.txt", "fill Ground 0 32 2 1 0\npaint Ground 0 32 40\n");
    r = kt::Run(edit);
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ(want, r.err);
}

// The tutorial's balloons, placed by the editor's commands into the
// starter's act 1, give the very file the tutorial's step 1 holds (made in
// Tiled's place, in the starter's style).
TEST(MapEdit, TheTutorialsBalloonsAreTheFileItsStepHolds)
{
    const std::string docs = std::string(KESTAL_SOURCE_DIR) + "/docs/tutorial";
    const std::string src = NewStarter();
    kt::WriteFile(src + "/game.json", kt::ReadText(docs + "/step-1/game.json"));
    const kt::RunResult r = kt::Run(Tool("edit " + kt::Quote(src) + " Valley 1 " + kt::Quote(docs + "/balloons.txt")));
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(kt::ReadText(docs + "/step-1/stages/Valley/Act1.tmj"), kt::ReadText(src + "/stages/Valley/Act1.tmj"));
}

} // namespace
