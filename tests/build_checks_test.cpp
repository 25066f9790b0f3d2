// kestal-tool build on the mistakes creators make, each a small change to the
// starter game of `kestal-tool new`: the exact lines on stderr, the exit
// status, and an output folder left as it was when the build is refused.
// Mistakes in several files come out in one run, sorted by file; the
// messages docs/building-games.md shows are the ones the builder prints.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Build.hpp"
#include "BuildInternal.hpp"
#include "host/common/Png.hpp"
#include "menu/SystemMenu.hpp"
#include "menu/Text.hpp"
#include "support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Lines = std::vector<std::string>;

// Path of the guide in the source tree. It is read at run time, so a changed message in the guide
// is compared with the builder's at the next run, without compiling the tests again.
const std::string kDoc = std::string(KESTAL_SOURCE_DIR) + "/docs/building-games.md";

// Puts the arguments behind the tool's path as they are given; callers wrap each path in kt::Quote
// before passing it.
std::string Tool(const std::string &args) { return std::string(KESTAL_TOOL_BIN) + " " + args; }

// The starter as `kestal-tool new` writes it, once per test program.
const std::string &Starter()
{
    // The static is filled on the first call, so `kestal-tool new` runs once and later calls get
    // the same folder. If it fails, the test that asked first reports it and the path is returned
    // all the same.
    static const std::string dir = [] {
        const std::string d = kt::MakeTempDir() + "/starter";
        kt::RunResult r = kt::Run(Tool("new " + kt::Quote(d)));
        EXPECT_EQ(0, r.exitCode) << r.err;
        return d;
    }();
    return dir;
}

// Gives a test its own copy of the starter. Tests write into this copy and leave the folder from
// Starter() alone, because that one is shared by the whole program.
std::string FreshStarter()
{
    const std::string src = kt::MakeTempDir() + "/src";
    // The target does not exist yet, so the copy creates it and puts the starter's contents
    // straight into it, with no extra folder level.
    fs::copy(Starter(), src, fs::copy_options::recursive);
    return src;
}

// Replaces the first `from` in a file by `to`; returns its line (from 1).
int Replace(const std::string &path, const std::string &from, const std::string &to)
{
    std::string text = kt::ReadText(path);
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        // A text that is gone means the starter has changed and the mistake was not made. The test
        // fails here by name, and not just later with a puzzling difference in stderr.
        ADD_FAILURE() << "'" << from << "' is not in " << path;
        return 0;
    }
    text.replace(at, from.size(), to);
    kt::WriteFile(path, text);
    return 1 + (int)std::count(text.begin(), text.begin() + at, '\n');
}

// The line of the first `text` in a file.
int LineOf(const std::string &path, const std::string &text)
{
    // Needed where the builder reports another line than the one that was edited, such as a call
    // that uses a changed alias. Call it after the edit, so that it counts in the text the builder
    // will read.
    const std::string all = kt::ReadText(path);
    const size_t at = all.find(text);
    EXPECT_NE(at, std::string::npos) << text << " in " << path;
    return at == std::string::npos ? 0 : 1 + (int)std::count(all.begin(), all.begin() + at, '\n');
}

// Parses, edits and writes back one JSON file. The ordered type keeps the keys in their order, but
// dump(1) lays the text out anew, so line numbers taken from the file before the edit no longer
// hold.
void EditJson(const std::string &path, const std::function<void(Json &)> &fn)
{
    Json j = Json::parse(kt::ReadText(path));
    fn(j);
    kt::WriteFile(path, j.dump(1));
}

// Finds the first layer of a Tiled type, such as "objectgroup". The reference points into `map`,
// so edits through it change the document itself. Without a match the first layer is returned.
Json &Layer(Json &map, const char *type)
{
    for (Json &l : map["layers"])
        if (l["type"] == type)
            return l;
    return map["layers"][0];
}

std::string L(int line) { return "line " + std::to_string(line) + ": "; }

// A picture of 4 x 3 pixels: 12 of them one step of red away from the
// palette's entry `entry`, in a colour no entry has.
Lines WriteBadPicture(const std::string &src, const std::string &rel)
{
    // Entry i of the palette is read from pixel i of the picture, four bytes per pixel. Taking the
    // colours from the source at run time keeps the expected text right when the starter's palette
    // changes.
    tool::SourceImage pal;
    std::string err;
    EXPECT_TRUE(tool::ReadPng(src + "/palettes/Master.png", &pal, &err)) << err;
    auto colour = [&](int i) { return std::array<int, 3>{pal.rgba[i * 4], pal.rgba[i * 4 + 1], pal.rgba[i * 4 + 2]}; };
    // The first entry whose colour with one more red is no entry's, and no
    // other entry lies as close to it.
    for (int e = 1; e < 256; ++e) {
        std::array<int, 3> bad = colour(e);
        // One more red would make 256 here, which does not fit into a byte of the picture.
        if (bad[0] == 255)
            continue;
        ++bad[0];
        bool unique = true;
        for (int i = 1; i < 256 && unique; ++i) {
            const std::array<int, 3> c = colour(i);
            // Squared distance in red, green and blue; the changed colour is at distance 1 from
            // its own entry e.
            const int d = (c[0] - bad[0]) * (c[0] - bad[0]) + (c[1] - bad[1]) * (c[1] - bad[1]) +
                          (c[2] - bad[2]) * (c[2] - bad[2]);
            // A distance of 0 means the colour is in the palette after all, and a distance of 1 to
            // another entry is a tie for the nearest. With entry e at (10, 20, 30) the bad colour
            // is (11, 20, 30); an entry at (12, 20, 30) is also 1 away, so e is passed over and
            // the next one tried.
            unique = d > 1 || (d == 1 && i == e);
        }
        if (!unique)
            continue;
        std::vector<uint8_t> rgb;
        // All twelve pixels get the same colour, so the expected lines differ in their position
        // alone.
        for (int p = 0; p < 12; ++p) rgb.insert(rgb.end(), {(uint8_t)bad[0], (uint8_t)bad[1], (uint8_t)bad[2]});
        host::WritePNG(src + "/" + rel, 4, 3, rgb);
        char hex[16], near[16];
        snprintf(hex, sizeof(hex), "#%02x%02x%02x", bad[0], bad[1], bad[2]);
        const std::array<int, 3> c = colour(e);
        snprintf(near, sizeof(near), "#%02x%02x%02x", c[0], c[1], c[2]);
        Lines lines;
        // Ten pixels are listed one by one and the other two are summed up in the last line. Pixel
        // number 9 is at (1, 2), since 9 % 4 is 1 and 9 / 4 is 2; numbers 10 and 11 are the "2
        // more".
        for (int p = 0; p < 10; ++p)
            lines.push_back(rel + ": pixel (" + std::to_string(p % 4) + ", " + std::to_string(p / 4) + ") has colour " +
                            hex + ", which is not in the palette (nearest: entry " + std::to_string(e) + ", " + near +
                            ")");
        lines.push_back(rel + ": and 2 more such pixels");
        return lines;
    }
    // Reached when no entry of the palette qualifies. The test fails here, as the picture was not
    // written.
    ADD_FAILURE() << "no colour for a bad picture";
    return {};
}

// Empties the tiles of column x, or of row y, in every tile layer of a map.
void ClearTiles(const std::string &map, int column, int fromRow)
{
    // Clears one column and also all rows from fromRow down. A fromRow past the map's height, such
    // as 1000, leaves the rows alone, so that just the column is emptied.
    EditJson(map, [&](Json &j) {
        const int w = j["width"], h = j["height"];
        for (Json &l : j["layers"])
            if (l["type"] == "tilelayer")
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (x == column || y >= fromRow)
                            l["data"][(size_t)(y * w + x)] = 0;
    });
}

// One row of the table. `make` both spoils the source and foretells the output, because many
// messages hold line numbers or object ids that are known only once the edit is made. It must run
// before the build, on the same folder.
struct Mistake {
    const char *what;
    // Makes the mistake in the source folder; returns the lines stderr must
    // hold, without the "kestal-tool build: " of each.
    std::function<Lines(const std::string &src)> make;
    int status;  // 1: refused; 0: built, with warnings or notes
    // A row that sets this must return at least one line, since the test then looks up lines[0].
    bool inDocs; // the documentation shows the first line
};

// The table is built on the first call and then shared. The order of its rows matters:
// EveryMistakeOfEveryFileInOneRunSortedByFile picks rows by their index, so a row put in between
// shifts what that test picks.
const std::vector<Mistake> &Mistakes()
{
    static const std::vector<Mistake> list = {
        {"sprite sheet misspelt in a script",
         [](const std::string &src) -> Lines {
             const int l = Replace(src + "/scripts/Game/Gem.txt", "\"Game/Objects.gif\"", "\"Game/Objets.gif\"");
             return {"scripts/Game/Gem.txt: " + L(l) +
                     "LoadSpriteSheet names 'Game/Objets.gif', but no Data/Sprites/Game/Objets.gif is built; did "
                     "you mean 'Game/Objects.gif'?"};
         },
         1, true},
        {"sprite sheet named by its source picture",
         [](const std::string &src) -> Lines {
             // Scripts name the built .gif, while the source folder holds a .png. The near name
             // that the message offers is therefore the built one.
             const int l = Replace(src + "/scripts/Game/HUD.txt", "\"Game/HUD.gif\"", "\"Game/HUD.png\"");
             return {"scripts/Game/HUD.txt: " + L(l) +
                     "LoadSpriteSheet names 'Game/HUD.png', but no Data/Sprites/Game/HUD.png is built; did you mean "
                     "'Game/HUD.gif'?"};
         },
         1, false},
        {"music track in another letter case",
         [](const std::string &src) -> Lines {
             const int l = Replace(src + "/scripts/Game/HUD.txt", "\"Theme.ogg\"", "\"theme.ogg\"");
             return {"scripts/Game/HUD.txt: " + L(l) +
                     "SetMusicTrack names 'theme.ogg', but the built file is Data/Music/Theme.ogg: the letter case "
                     "must match (a data pack finds it, loose files do not)"};
         },
         1, true},
        {"palette named without its folder",
         [](const std::string &src) -> Lines {
             // The replacement starts with the old LoadSpriteSheet line and puts LoadPalette below
             // it. Replace returns the line of the first, so the faulty call is one further down.
             const int l = 1 + Replace(src + "/scripts/Game/HUD.txt", "\tLoadSpriteSheet(\"Game/HUD.gif\")\n",
                                       "\tLoadSpriteSheet(\"Game/HUD.gif\")\n\tLoadPalette(\"Master.act\", 0, 256)\n");
             return {"scripts/Game/HUD.txt: " + L(l) +
                     "LoadPalette names 'Master.act', but no Master.act is built; did you mean "
                     "'Data/Palettes/Master.act'?"};
         },
         1, true},
        {"video that is not there",
         [](const std::string &src) -> Lines {
             // No built file has a name close to this one, so the message ends without a
             // suggestion.
             const int l = Replace(src + "/scripts/Game/HUD.txt", "LoadSpriteSheet(\"Game/HUD.gif\")",
                                   "LoadVideo(\"Intro.kzv\")");
             return {"scripts/Game/HUD.txt: " + L(l) +
                     "LoadVideo names 'Intro.kzv', but no Data/Sprites/Intro.kzv is built"};
         },
         1, false},
        {"sound effect misspelt in the manifest",
         [](const std::string &src) -> Lines {
             // The index counts from 0: Collect.wav is sounds[1], the same number that the alias
             // SFX_COLLECT in Gem.txt holds.
             Replace(src + "/game.json", "\"Collect.wav\"", "\"Colect.wav\"");
             return {"game.json: sounds[1]: names 'Colect.wav', but no Data/SoundFX/Colect.wav is built; did you "
                     "mean 'Collect.wav'?"};
         },
         1, true},
        {"sound effect number past the list",
         [](const std::string &src) -> Lines {
             const std::string gem = src + "/scripts/Game/Gem.txt";
             // The game's four sounds are 0 to 3, so 4 is the first number past the list. The
             // message points at the PlaySfx call and not at the alias, which is why the line is
             // looked up by the call's text.
             Replace(gem, "#alias 1:SFX_COLLECT", "#alias 4:SFX_COLLECT");
             return {"scripts/Game/Gem.txt: " + L(LineOf(gem, "PlaySfx(SFX_COLLECT, 0)")) +
                     "PlaySfx plays sound effect 4, but there is none: game.json's 'sounds' lists 4 (0-3)"};
         },
         1, true},
        {"player animation misspelt",
         [](const std::string &src) -> Lines {
             Replace(src + "/game.json", "\"Hero.json\"", "\"Heros.json\"");
             return {"game.json: players[0]: animations/Heros.json does not exist; did you mean 'Hero.json'?"};
         },
         1, true},
        {"animation sheet misspelt",
         [](const std::string &src) -> Lines {
             // An animation names the source picture, so the message speaks of sprites/ and .png,
             // where the script rows above speak of Data/Sprites and .gif.
             Replace(src + "/animations/Hero.json", "\"Game/Hero.png\"", "\"Game/Hera.png\"");
             return {"animations/Hero.json: sheets[0]: sprites/Game/Hera.png does not exist; did you mean "
                     "'Game/Hero.png'?"};
         },
         1, false},
        {"player script in another letter case",
         [](const std::string &src) -> Lines {
             // Differs from the real file in one capital letter. The expected message treats it as
             // a file that does not exist and offers the right spelling.
             Replace(src + "/game.json", "\"Players/Hero.txt\"", "\"Players/hero.txt\"");
             return {"game.json: names the script 'Players/hero.txt', but scripts/Players/hero.txt does not exist; "
                     "did you mean 'Players/Hero.txt'?"};
         },
         1, false},
        {"act without a player start",
         [](const std::string &src) -> Lines {
             EditJson(src + "/stages/Valley/Act1.tmj", [](Json &j) {
                 Json &objects = Layer(j, "objectgroup")["objects"];
                 // Relies on the player start being the first object in the starter's object
                 // layer.
                 objects.erase(objects.begin());
             });
             return {"stages/Valley/Act1.tmj: has no player start: place a point object of type 'Player' where the "
                     "player starts (an act without a player, such as a title screen, takes the map property "
                     "noPlayer = true)"};
         },
         1, true},
        {"act with two player starts",
         [](const std::string &src) -> Lines {
             int first = 0, second = 0;
             EditJson(src + "/stages/Valley/Act2.tmj", [&](Json &j) {
                 Json &objects = Layer(j, "objectgroup")["objects"];
                 // A copy and not a reference, because push_back below may move the array's
                 // elements.
                 Json again = objects[0];
                 first = objects[0]["id"];
                 // Tiled keeps the next unused object id here, so the second start gets an id of
                 // its own and the message can name both objects.
                 second = j["nextobjectid"];
                 again["id"] = second;
                 again["x"] = 300;
                 objects.push_back(again);
             });
             return {"stages/Valley/Act2.tmj: has 2 starts for the player (object " + std::to_string(first) +
                     ", object " + std::to_string(second) + "); keep one"};
         },
         1, false},
        {"misspelt key in the manifest",
         [](const std::string &src) -> Lines {
             Replace(src + "/game.json", "\"subtitle\"", "\"subtitel\"");
             return {"game.json: unknown key 'subtitel'; did you mean 'subtitle'?"};
         },
         1, true},
        {"misspelt key in a stage",
         [](const std::string &src) -> Lines {
             Replace(src + "/stages/Valley/stage.json", "\"globalScripts\"", "\"globalscripts\"");
             return {"stages/Valley/stage.json: unknown key 'globalscripts'; did you mean 'globalScripts'?"};
         },
         1, false},
        {"misspelt key in an animation",
         [](const std::string &src) -> Lines {
             // The first "pivotX" in the file belongs to the first frame of the first animation,
             // hence animations[0] frame 0 in the message.
             Replace(src + "/animations/Hero.json", "\"pivotX\"", "\"pivotx\"");
             return {"animations/Hero.json: animations[0] frame 0: unknown key 'pivotx'; did you mean 'pivotX'?"};
         },
         1, true},
        {"unknown object type",
         [](const std::string &src) -> Lines {
             int id = 0;
             EditJson(src + "/stages/Valley/Act1.tmj", [&](Json &j) {
                 for (Json &o : Layer(j, "objectgroup")["objects"])
                     if (o["type"] == "Gem") {
                         // Stops after the first gem. Changing more of them would give a line for
                         // each, while one is expected.
                         o["type"] = "Gen";
                         id = o["id"];
                         break;
                     }
             });
             return {"stages/Valley/Act1.tmj: object " + std::to_string(id) +
                     ": unknown object type 'Gen' (this stage has: Player, HUD, Gem, Spring, Goal); did you mean "
                     "'Gem'?"};
         },
         1, true},
        {"unknown function",
         [](const std::string &src) -> Lines {
             const int l = Replace(src + "/scripts/Game/Gem.txt", "DrawSprite(Object.Frame)", "DrawSprit(Object.Frame)");
             return {"scripts/Game/Gem.txt: " + L(l) +
                     "unknown function 'DrawSprit'; line dropped; did you mean 'DrawSprite'?"};
         },
         1, true},
        {"unknown variable",
         [](const std::string &src) -> Lines {
             const int l = Replace(src + "/scripts/Game/Gem.txt", "Gems++", "Gemz++");
             return {"scripts/Game/Gem.txt: " + L(l) +
                     "unknown variable 'Gemz' compiled as Object.Type; did you mean 'Gems'?"};
         },
         1, true},
        {"pixels not in the palette", [](const std::string &src) { return WriteBadPicture(src, "sprites/Game/Bad.png"); },
         1, true},
        {"no system font",
         [](const std::string &src) -> Lines {
             // A note does not refuse the build: the status stays 0, but stderr must still hold
             // exactly this line.
             EditJson(src + "/game.json", [](Json &j) { j.erase("font"); });
             return {"game.json: note: no 'font' is given, so the system menu draws with the engine's built-in font"};
         },
         0, true},
        {"open left edge",
         [](const std::string &src) -> Lines {
             // Row 1000 lies below the map, so column 0 alone is emptied.
             ClearTiles(src + "/stages/Valley/Act2.tmj", 0, 1000);
             return {"stages/Valley/Act2.tmj: warning: the left edge is open: column 0 has no solid tile where the "
                     "player can reach it, so the player can run out of the map"};
         },
         0, true},
        {"act id that is no number",
         [](const std::string &src) -> Lines {
             Replace(src + "/game.json", "\"act\": \"2\"", "\"act\": \"two\"");
             // The map is renamed along with the act, so that a map exists for act 'two' and the
             // form of the id is the one thing left to report.
             fs::rename(src + "/stages/Valley/Act2.tmj", src + "/stages/Valley/Acttwo.tmj");
             return {"game.json: stages.presentation[1]: act 'two' must be a whole number from 0 to 2147483647 "
                     "written in digits, such as \"2\" with the map stages/Valley/Act2.tmj: scripts read it as "
                     "Stage.ActNo, which is 0 for 'two'"};
         },
         1, true},
        {"object placed outside the act",
         [](const std::string &src) -> Lines {
             int id = 0, y = 0;
             EditJson(src + "/stages/Valley/Act1.tmj", [&](Json &j) {
                 for (Json &o : Layer(j, "objectgroup")["objects"])
                     if (o["type"] == "Gem") {
                         // The act is 2048 pixels wide, so x may be at most 2047. The gem's y is
                         // left as it is and read back, since the message prints both numbers.
                         o["x"] = 5000;
                         id = o["id"];
                         y = o["y"];
                         break;
                     }
             });
             return {"stages/Valley/Act1.tmj: object " + std::to_string(id) + " of type 'Gem': its position (5000, " +
                     std::to_string(y) + ") lies outside the act, which is 2048x256 pixels (x 0-2047, y 0-255): it "
                     "would never appear"};
         },
         1, true},
        {"misspelt sub header",
         [](const std::string &src) -> Lines {
             const int l = Replace(src + "/scripts/Game/Gem.txt", "sub ObjectMain", "sub ObjectMian");
             return {"scripts/Game/Gem.txt: " + L(l) +
                     "unknown sub header 'ObjectMian': its lines up to endsub are ignored; did you mean "
                     "'ObjectMain'?"};
         },
         1, true},
        {"sprite frame outside the sheet the script loads",
         [](const std::string &src) -> Lines {
             // The sheet is 128 pixels wide. The frame at x 80 ends at 96 and fits; moved to 120
             // it would end at 136.
             const int l = Replace(src + "/scripts/Game/Gem.txt", "SpriteFrame(-8, -8, 16, 16, 80, 0)",
                                   "SpriteFrame(-8, -8, 16, 16, 120, 0)");
             return {"scripts/Game/Gem.txt: warning: " + L(l) +
                     "SpriteFrame's rectangle 120,0 16x16 lies outside Game/Objects.gif (128x64), the sheet the "
                     "script loads: the sprite shows what lies beyond the picture"};
         },
         0, true},
        {"pit down to the bottom row",
         [](const std::string &src) -> Lines {
             // Column 20 empty from top to bottom, the ground beside it: the
             // player falls out of the map there, as a game means it to.
             ClearTiles(src + "/stages/Valley/Act1.tmj", 20, 1000);
             // An empty list means that stderr must be empty too. The row has no first line, so
             // its inDocs has to stay false.
             return {};
         },
         0, false},
        {"open bottom edge",
         [](const std::string &src) -> Lines {
             // A pit down to the bottom, and no ground in the last three rows.
             ClearTiles(src + "/stages/Valley/Act1.tmj", 20, 13);
             return {"stages/Valley/Act1.tmj: warning: the bottom edge is open: row 15 has no solid tile where the "
                     "player can reach it, so the player can fall out of the map"};
         },
         0, false},
    };
    return list;
}

// What a build left behind: exit status and output in `run`, and the output folder for a look at
// its files.
struct Outcome {
    kt::RunResult run;
    std::string out;
};

// Builds src into an output folder that holds an earlier build.
Outcome Build(const std::string &src)
{
    Outcome o;
    o.out = kt::MakeTempDir() + "/out";
    // Stands in for the game of an earlier build, once as a pack and once as a loose file. A
    // refused build must leave both as they are, and a successful one must replace Data.bin.
    kt::WriteFile(o.out + "/Data.bin", std::string("an earlier game"));
    kt::WriteFile(o.out + "/Data/Game/Earlier.txt", std::string("kept"));
    o.run = kt::Run(Tool("build " + kt::Quote(src) + " " + kt::Quote(o.out)));
    return o;
}

// Builds the whole of stderr, not a part to search for. An empty list gives an empty text, so the
// same comparison also checks that a build is silent.
std::string Expected(const Lines &lines)
{
    std::string all;
    for (const std::string &l : lines) all += "kestal-tool build: " + l + "\n";
    return all;
}

// Checks the contents and also the number of entries: a temporary file or folder left by a refused
// build would make it five, even with the old files intact.
void ExpectUntouched(const std::string &out)
{
    EXPECT_EQ("an earlier game", kt::ReadText(out + "/Data.bin"));
    EXPECT_EQ("kept", kt::ReadText(out + "/Data/Game/Earlier.txt"));
    size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it) ++entries;
    EXPECT_EQ(4u, entries) << "Data.bin, Data, Data/Game and Data/Game/Earlier.txt, nothing else";
}

// The parameter is an index into Mistakes(), so the number at the end of a failing test's name is
// that of the table's row.
class BuildCheckTest : public ::testing::TestWithParam<int>
{};

TEST_P(BuildCheckTest, SaysExactlyWhatIsWrong)
{
    const Mistake &m = Mistakes()[(size_t)GetParam()];
    SCOPED_TRACE(m.what);
    const std::string src = FreshStarter();
    const Lines lines = m.make(src);
    const Outcome o = Build(src);
    EXPECT_EQ(m.status, o.run.exitCode);
    // Compares all of stderr, so a further message caused by the same mistake fails the test just
    // as a missing one does.
    EXPECT_EQ(Expected(lines), o.run.err);
    if (m.status != 0)
        ExpectUntouched(o.out);
    else
        EXPECT_NE("an earlier game", kt::ReadText(o.out + "/Data.bin"));
    // The guide shows messages as code, indented by four spaces. With the line breaks at both
    // ends, the whole line must match, not a piece of a longer one.
    if (m.inDocs) {
        EXPECT_NE(kt::ReadText(kDoc).find("\n    kestal-tool build: " + lines[0] + "\n"), std::string::npos)
            << "docs/building-games.md shows another message for: " << m.what;
    }
}

// The end of the range is not included, so the indexes run from 0 to the last row, and a new row
// becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(Mistakes, BuildCheckTest, ::testing::Range(0, (int)Mistakes().size()));

// Pits are how a platform game takes a life, so the build keeps quiet about a
// pit down to the bottom row (a row of the table above); the guide says so
// where it tells which open edges are warned about.
TEST(BuildChecksTest, TheGuideSaysAPitDownToTheBottomRowGetsNoWarning)
{
    const std::string doc = kt::ReadText(kDoc);
    const size_t edges = doc.find("**Open map edges** (a warning).");
    ASSERT_NE(edges, std::string::npos);
    // The section ends at the next paragraph that opens in bold. If none follows, find gives npos,
    // the length becomes larger than the rest of the text, and substr stops at the end of the
    // guide.
    const std::string section = doc.substr(edges, doc.find("\n**", edges + 1) - edges);
    // The sentence is searched as one piece, so it must not be wrapped over two lines in the
    // guide.
    EXPECT_NE(section.find("A pit down to the bottom row, with ground beside it, gets no warning"), std::string::npos)
        << section;
}

// The ground the other tests stand on: since the untouched starter gives no output, whatever they
// see on stderr comes from the mistake they made.
TEST(BuildChecksTest, TheStarterBuildsWithoutAWord)
{
    const Outcome o = Build(FreshStarter());
    EXPECT_EQ(0, o.run.exitCode);
    EXPECT_EQ("", o.run.err);
}

// PlaySfx numbers run on past the game's sounds into the stage's own: with
// one sound in the stage's list, sound 4 (after the game's 0-3) is that one
// and builds without a word; 5 is past both, and the error counts both.
TEST(BuildChecksTest, PlaySfxReachesTheStagesOwnSounds)
{
    for (int n : { 4, 5 }) {
        SCOPED_TRACE(n);
        const std::string src = FreshStarter();
        // Sets the whole list, so the stage has exactly one sound of its own whatever the
        // starter's stage.json says.
        EditJson(src + "/stages/Valley/stage.json", [](Json &j) { j["sounds"] = Json::array({ "Spring.wav" }); });
        const std::string gem = src + "/scripts/Game/Gem.txt";
        Replace(gem, "#alias 1:SFX_COLLECT", "#alias " + std::to_string(n) + ":SFX_COLLECT");
        const Outcome o = Build(src);
        if (n == 4) {
            EXPECT_EQ(0, o.run.exitCode);
            EXPECT_EQ("", o.run.err);
        }
        else {
            EXPECT_EQ(1, o.run.exitCode);
            // Four sounds of the game and one of the stage make the numbers 0 to 4, so 5 is the
            // first that nothing provides.
            EXPECT_EQ(Expected({ "scripts/Game/Gem.txt: " + L(LineOf(gem, "PlaySfx(SFX_COLLECT, 0)")) +
                                 "PlaySfx plays sound effect 5, but no stage that loads this script has it: "
                                 "game.json's 'sounds' lists 4 (0-3) and the stages add at most 1" }),
                      o.run.err);
        }
    }
}

// Mistakes in five files, made in an order of their own, come out in one run
// sorted by file, and within a file by line.
TEST(BuildChecksTest, EveryMistakeOfEveryFileInOneRunSortedByFile)
{
    // Rows 0 and 16 both spoil Gem.txt; the others spoil Act1.tmj, game.json, Hero.json and the
    // new Bad.png. All of them refuse the build. None adds or removes a line in a script, so the
    // line numbers that `make` returned stay right after the later edits.
    const std::vector<int> picked = {0, 10, 12, 14, 16, 18};
    const std::string src = FreshStarter();
    std::vector<std::pair<std::string, Lines>> made;
    for (int i : picked) made.push_back({Mistakes()[(size_t)i].what, Mistakes()[(size_t)i].make(src)});
    const Outcome o = Build(src);
    EXPECT_EQ(1, o.run.exitCode);
    Lines lines;
    for (auto &m : made) lines.insert(lines.end(), m.second.begin(), m.second.end());
    auto key = [](const std::string &l) {
        const size_t colon = l.find(": ");
        const bool numbered = l.compare(colon + 2, 5, "line ") == 0;
        return std::make_pair(l.substr(0, colon), numbered ? atoi(l.c_str() + colon + 7) : 0);
    };
    // The eleven lines about Bad.png have the same key, so the sort must be stable to keep them in
    // the order of the pixels.
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const std::string &a, const std::string &b) { return key(a) < key(b); });
    EXPECT_EQ(Expected(lines), o.run.err);
    ExpectUntouched(o.out);
}

// The menu of a game built without a font, from loose files: its text in
// the built-in font, as committed.
TEST(BuildChecksTest, AGameWithoutAFontShowsItsMenuInTheBuiltInFont)
{
    const std::string src = FreshStarter();
    EditJson(src + "/game.json", [](Json &j) { j.erase("font"); });
    const Outcome o = Build(src);
    ASSERT_EQ(0, o.run.exitCode) << o.run.err;
    const std::string dir = kt::MakeTempDir(), shot = dir + "/menu.png";
    // Runs the engine without a window for three frames and takes the picture at the third. The
    // home folder is a new one, so no settings of the user's own reach the picture.
    kt::RunResult r = kt::Run(std::string(KESTAL_BIN) + " --game " + kt::Quote(o.out) + " --home " + kt::Quote(dir) +
                              " --headless --frames 3 --screenshot 3:" + kt::Quote(shot));
    ASSERT_EQ(0, r.exitCode) << r.err;
    const std::string golden = std::string(KESTAL_SOURCE_DIR) + "/tests/data/system_menu/builtin-font.png";
    // When goldens are being renewed, the new screenshot replaces the committed one and nothing is
    // compared.
    if (kt::UpdatingGoldens()) {
        kt::RewriteGolden(golden, kt::ReadFile(shot));
        return;
    }
    tool::SourceImage got, want;
    std::string err;
    ASSERT_TRUE(tool::ReadPng(shot, &got, &err)) << err;
    ASSERT_TRUE(tool::ReadPng(golden, &want, &err)) << err;
    // Compares the decoded pixels, so a PNG that is merely packed differently still matches.
    EXPECT_TRUE(got.rgba == want.rgba) << "the menu differs from " << golden << "; screenshot kept at " << shot;
}

// Every character the system menu shows has a glyph where the engine's text
// menus look for it; where the palette has no colour that stands out for the
// highlight, a highlighted glyph is its plain cell turned inside out.
TEST(BuildChecksTest, TheBuiltInFontCoversTheMenusCharacters)
{
    // One grey for all entries, apart from a black background and the bright entry 7. That leaves
    // a single colour that stands out, and the glyph pixels checked below must be 7 or 0.
    tool::Rgb palette[256];
    for (tool::Rgb &c : palette) c = {90, 90, 90};
    palette[SYSMENU_BACKGROUND] = {0, 0, 0};
    palette[7] = {250, 250, 250};
    std::vector<uint8_t> gif;
    std::string err;
    ASSERT_TRUE(tool::build::DefaultFontGif(palette, &gif, &err)) << err;
    const std::string dir = kt::MakeTempDir();
    kt::WriteFile(dir + "/font.gif", gif);
    // Decodes the picture with the tool's own command, which prints width and height and writes
    // one byte per pixel, the palette index.
    kt::RunResult r = kt::Run(Tool("image decode " + kt::Quote(dir + "/font.gif") + " " + kt::Quote(dir + "/font.raw")));
    ASSERT_EQ(0, r.exitCode) << r.err;
    int w = 0, h = 0;
    std::istringstream(r.out) >> w >> h;
    // Two cells of 8 pixels side by side: the plain glyph on the left, the highlighted one on the
    // right.
    ASSERT_EQ(16, w);
    const std::vector<uint8_t> px = kt::ReadFile(dir + "/font.raw");
    static TextMenu menu;
    for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:-.!?'/")) {
        // The menu is set up anew for each character, so the one just added is at textData[0].
        SetupTextMenu(&menu, 0);
        const char text[2] = {c, 0};
        AddTextMenuEntry(&menu, text);
        // The engine's own code for the character, taken from the menu rather than from a table in
        // the test. Glyphs are stacked from the top and counted from 1.
        const int g = (uint8_t)menu.textData[0];
        // Glyph g fills the rows up to g * 8 - 1. This must hold before the pixels are read, or
        // the indexes below would run past the end of px.
        ASSERT_LE(g * 8, h) << c;
        int inked = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // For g = 3, x = 2 and y = 1 the row is 2 * 8 + 1 = 17, so the plain pixel is at
                // 17 * 16 + 2 = 274 and its highlighted twin eight further, at 282.
                const uint8_t plain = px[(size_t)((g - 1) * 8 + y) * 16 + x];
                const uint8_t lit = px[(size_t)((g - 1) * 8 + y) * 16 + 8 + x];
                EXPECT_TRUE(plain == 0 || plain == 7) << c;
                EXPECT_EQ(plain ? 0 : 7, lit) << c << " at " << x << ", " << y;
                inked += plain != 0;
            }
        // An empty cell with a solid highlight would pass the checks above, so at least one pixel
        // has to be set.
        EXPECT_GT(inked, 0) << c;
    }
}

} // namespace
