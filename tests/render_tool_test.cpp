// kestal-tool render against the engine itself: a demo act's picture equals
// the frames kestal shows of it, stitched, and the collision and object
// marks sit where the stage's tables say.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#include <png.h>
#include <string.h>

#include "Build.hpp"
#include "Render.hpp"
#include "collision/CollisionTiles.hpp"
#include "objects/Object.hpp"
#include "support/TestSupport.hpp"
#include "world/StageLayers.hpp"

namespace fs = std::filesystem;

namespace {

// Tests `render` in two ways: the built command line tool is run as a process for its output, exit
// codes and files, and `tool::RenderAct` is called in-process where pixels are checked against the
// engine's own tables. The engine comparison builds a changed copy of the demo, plays it headless
// with a screenshot per camera position, and stitches the shots into one picture to hold against
// the tool's. Process runs work in fresh temporary folders, so the demo stays unchanged. The
// in-process test depends on engine globals, which is why its renders come before its table
// lookups.
const std::string kTool = KESTAL_TOOL_BIN;
const std::string kKestal = KESTAL_BIN;
const std::string kDemo = std::string(KESTAL_BINARY_DIR) + "/demo";
const std::string kDemoSource = std::string(KESTAL_BINARY_DIR) + "/demo-src/src";

// Rows lie top to bottom without padding, three bytes a pixel. `At` checks no bounds, so callers
// compare the size first; a picture that failed to load stays 0 x 0 with no bytes.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *At(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

// Through libpng's own reader: a whole act is larger than any source
// picture the builder reads.
Picture ReadPicture(const std::string &path)
{
    Picture p;
    png_image img;
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call.
    memset(&img, 0, sizeof(img));
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        ADD_FAILURE() << path << ": " << img.message;
        return p;
    }
    // The format has to be chosen between the two reads: PNG_IMAGE_SIZE depends on it, and the
    // second read converts whatever the file holds to these three channels.
    img.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, p.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << img.message;
        p.rgb.clear();
        return p;
    }
    // The size is filled in only after both reads succeed, so a caller's check of the width also
    // catches an unreadable file.
    p.width = (int)img.width;
    p.height = (int)img.height;
    return p;
}

// A missing or malformed file makes `parse` throw, which ends the calling test as a failure.
nlohmann::json ReadJson(const std::string &path)
{
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

void WriteJson(const std::string &path, const nlohmann::json &j) { kt::WriteFile(path, j.dump()); }

// Camera steps unlike render's own (a third of a screen less each way), so
// that the comparison does not lean on the sweep the tool chose.
const int kStepX = 300, kStepY = 200;

// Camera positions along one axis, the last one flush with the far edge: size 1024, screen 400 and
// step 300 give 0, 300, 600 and 624. An axis no longer than the screen gives a single 0. The step
// must be above zero for the loop to end, and no larger than the screen or gaps would open between
// shots.
std::vector<int> Steps(int size, int screen, int step)
{
    std::vector<int> at;
    for (int p = 0;; p += step) {
        if (p + screen >= size) {
            at.push_back(size > screen ? size - screen : 0);
            break;
        }
        at.push_back(p);
    }
    return at;
}

// The demo's Meadow act 1 as kestal plays it with nothing but its
// foreground: the sources are the demo's own, except that the act's objects
// give way to one that walks the camera over the act, screen after screen,
// on a frame cleared to colour 0, and the act boots first.
TEST(RenderTool, ADemoActEqualsTheEnginesOwnFramesStitched)
{
    const std::string work = kt::MakeTempDir();
    const std::string src = work + "/src";
    fs::copy(kDemoSource, src, fs::copy_options::recursive);

    nlohmann::json act = ReadJson(src + "/stages/Meadow/Act1.tmj");
    // The map counts 16-pixel tiles, and the size is rounded up to whole 128-pixel blocks: 20
    // tiles make (20 + 7) / 8 = 3 blocks, so 384 pixels.
    const int width = ((act["width"].get<int>() + 7) / 8) * 128, height = ((act["height"].get<int>() + 7) / 8) * 128;
    const std::vector<int> xs = Steps(width, 400, kStepX), ys = Steps(height, 240, kStepY);
    nlohmann::json layers = nlohmann::json::array();
    for (auto &l : act["layers"])
        if (l["type"] != "objectgroup")
            layers.push_back(l);
    layers.push_back({ { "type", "objectgroup" },
                       { "name", "Sweep" },
                       { "objects",
                         { { { "id", 1 }, { "name", "" }, { "type", "Sweep" }, { "x", 8 }, { "y", 8 }, { "point", true } } } } });
    act["layers"] = layers;
    for (auto &p : act["properties"])
        if (p["name"] == "drawLayers")
            p["value"] = "9,9,0,0";
    // The sweep takes the player's place.
    act["properties"].push_back({ { "name", "noPlayer" }, { "type", "bool" }, { "value", true } });
    WriteJson(src + "/stages/Meadow/Act1.tmj", act);

    const std::string nx = std::to_string(xs.size());
    // The script repeats the walk of `Steps` from one counter, `Object.Value0`, going along a row
    // before moving down. With four columns, counter 6 gives row 6 / 4 = 1 and column 6 - 4 = 2,
    // so the camera stands at 600, 200. The caps at the last entries of `xs` and `ys` turn the
    // final step into the flush position: column 3 would be 900 and becomes 624. Any change to
    // `Steps` has to be matched here.
    kt::WriteFile(src + "/scripts/Demo/Sweep.txt",
                  "sub ObjectMain\n"
                  "\tObject.Priority = 1\n"
                  "\tObject.DrawOrder = 0\n"
                  "\tTempValue0 = Object.Value0\n"
                  "\tTempValue0 /= " + nx + "\n"
                  "\tTempValue1 = TempValue0\n"
                  "\tTempValue1 *= " + nx + "\n"
                  "\tTempValue2 = Object.Value0\n"
                  "\tTempValue2 -= TempValue1\n"
                  "\tTempValue2 *= " + std::to_string(kStepX) + "\n"
                  "\tif TempValue2 > " + std::to_string(xs.back()) + "\n"
                  "\t\tTempValue2 = " + std::to_string(xs.back()) + "\n"
                  "\tendif\n"
                  "\tTempValue0 *= " + std::to_string(kStepY) + "\n"
                  "\tif TempValue0 > " + std::to_string(ys.back()) + "\n"
                  "\t\tTempValue0 = " + std::to_string(ys.back()) + "\n"
                  "\tendif\n"
                  "\tXScrollOffset = TempValue2\n"
                  "\tYScrollOffset = TempValue0\n"
                  "\tObject.Value0++\n"
                  "endsub\n"
                  "sub ObjectDraw\n"
                  "\tClearScreen(0)\n"
                  "endsub\n");
    nlohmann::json game = ReadJson(src + "/game.json");
    // The script's name has to equal the type given to the object in the act above.
    game["scripts"].push_back({ { "name", "Sweep" }, { "script", "Demo/Sweep.txt" } });
    game["stages"]["presentation"] = { { { "folder", "Meadow" }, { "act", "1" }, { "name", "SWEEP" } } };
    WriteJson(src + "/game.json", game);

    std::vector<std::string> errors;
    ASSERT_TRUE(tool::BuildGame(src, work + "/game", &errors)) << (errors.empty() ? "" : errors[0]);

    // Step 1 loads the act; from step 2 on, step 2 + i shows camera position i.
    const size_t frames = xs.size() * ys.size();
    std::string shots;
    for (size_t i = 0; i < frames; ++i)
        shots += " --screenshot " + std::to_string(2 + i) + ":" + work + "/shot-" + std::to_string(i) + ".png";
    // The last shot, number frames - 1, falls on step 2 + frames - 1, hence frames + 1 steps.
    kt::RunResult play = kt::Run(kKestal + " --game " + kt::Quote(work + "/game") + " --headless --frames " +
                                 std::to_string(frames + 1) + shots);
    ASSERT_EQ(play.exitCode, 0) << play.err;

    // The tool is given the demo itself, not the changed copy, so the sweep object and the altered
    // properties can affect only the engine's side.
    kt::RunResult r = kt::Run(kTool + " render " + kt::Quote(kDemo) + " Meadow 1 " + kt::Quote(work + "/act.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(width) + " " + std::to_string(height) + "\n");
    const Picture render = ReadPicture(work + "/act.png");
    // Fatal checks, because the loops below index the render by the act's own width and height.
    ASSERT_EQ(render.width, width);
    ASSERT_EQ(render.height, height);

    std::vector<uint8_t> stitched((size_t)width * height * 3, 0);
    // Kept apart from the colours, since a black pixel in `stitched` could be either drawn or
    // never reached.
    std::vector<bool> covered((size_t)width * height, false);
    // Shots are numbered in the script's order, so rows must be the outer loop and columns the
    // inner one.
    size_t i = 0;
    for (int cy : ys) {
        for (int cx : xs) {
            const Picture shot = ReadPicture(work + "/shot-" + std::to_string(i++) + ".png");
            ASSERT_EQ(shot.width, 400);
            // The second bound cuts off what a screen shows beyond an act smaller than itself.
            // Where shots overlap, the later one overwrites the earlier.
            for (int y = 0; y < 240 && cy + y < height; ++y)
                for (int x = 0; x < 400 && cx + x < width; ++x) {
                    const size_t at = (size_t)(cy + y) * width + cx + x;
                    memcpy(&stitched[at * 3], shot.At(x, y), 3);
                    covered[at] = true;
                }
        }
    }
    // Differences are counted and checked once, so a bad render gives one failure with a total
    // instead of one for each pixel.
    long uncovered = 0, wrong = 0, lit = 0;
    for (size_t p = 0; p < covered.size(); ++p) {
        uncovered += !covered[p];
        wrong += memcmp(&stitched[p * 3], &render.rgb[p * 3], 3) != 0;
        lit += stitched[p * 3] | stitched[p * 3 + 1] | stitched[p * 3 + 2] ? 1 : 0;
    }
    EXPECT_EQ(uncovered, 0);
    EXPECT_EQ(wrong, 0) << "pixels where the render differs from the engine's frames";
    // Without this, two wholly black pictures would count as equal. More than one pixel in eight
    // must have some colour.
    EXPECT_GT(lit, (long)width * height / 8) << "the frames show little of the act";

    // The pack alone gives the same picture as the loose tree.
    const std::string packOnly = work + "/pack-only";
    fs::create_directories(packOnly);
    fs::copy_file(kDemo + "/Data.bin", packOnly + "/Data.bin");
    r = kt::Run(kTool + " render " + kt::Quote(packOnly) + " Meadow 1 " + kt::Quote(work + "/pack.png"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Compares the files byte for byte, so the PNG encoding must be the same as well as the
    // pixels.
    EXPECT_EQ(kt::ReadFile(work + "/pack.png"), kt::ReadFile(work + "/act.png"));
}

// The tints lie exactly on the tiles that are solid on either plane, and a
// platform (solid from above only) is tinted otherwise than solid ground.
TEST(RenderTool, CollisionTintsTheSolidTilesAndObjectsAreMarkedAtTheirPlace)
{
    // All three renders are of the same act, so the pictures differ only by the option set. The
    // test loads no stage itself: the collision and object tables read further down are the ones
    // these calls leave in the engine's globals.
    host::Canvas plain, marked, objects;
    std::string error;
    ASSERT_TRUE(tool::RenderAct(kDemo, "Bonus", "1", {}, &plain, &error)) << error;
    tool::RenderOptions withObjects;
    withObjects.objects = true;
    ASSERT_TRUE(tool::RenderAct(kDemo, "Bonus", "1", withObjects, &objects, &error)) << error;
    tool::RenderOptions withCollision;
    withCollision.collision = true;
    ASSERT_TRUE(tool::RenderAct(kDemo, "Bonus", "1", withCollision, &marked, &error)) << error;
    // One index is used for both pictures below, so they must be of equal size.
    ASSERT_EQ(plain.pixels.size(), marked.pixels.size());

    long solidTiles = 0, topOnly = 0, greener = 0;
    for (int ty = 0; ty < plain.height / 16; ++ty) {
        for (int tx = 0; tx < plain.width / 16; ++tx) {
            const int e = CollisionEntryAt(tx * 16, ty * 16);
            ASSERT_GE(e, 0);
            bool solidPixel = false;
            for (int p = 0; p < 2; ++p) {
                // The flag alone does not decide: a plane counts only if the floor probe also
                // finds a surface in at least one of the tile's 16 columns. A tile flagged solid
                // with no such surface must stay untinted.
                if (tiles128x128.collisionFlags[p][e] == SOLID_NONE)
                    continue;
                for (int u = 0; u < 16; ++u)
                    solidPixel |= ReadSurface(PROBE_FLOOR, e, u, p).present;
            }
            long changed = 0, gDelta = 0, rDelta = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const size_t at = (size_t)(ty * 16 + y) * plain.width + tx * 16 + x;
                    const uint32_t a = plain.pixels[at], b = marked.pixels[at];
                    changed += a != b;
                    // Pixels hold red in bits 16 to 23 and green in bits 8 to 15. The channels are
                    // cast to int before subtracting because a tint may lower them.
                    gDelta += (int)((b >> 8) & 0xFF) - (int)((a >> 8) & 0xFF);
                    rDelta += (int)((b >> 16) & 0xFF) - (int)((a >> 16) & 0xFF);
                }
            SCOPED_TRACE("tile " + std::to_string(tx) + "," + std::to_string(ty));
            // Checks both directions: a solid tile without a tint fails, and so does a tint on a
            // tile that is not solid.
            EXPECT_EQ(changed > 0, solidPixel);
            solidTiles += solidPixel;
            // Platforms are picked by plane 0's flag alone. Each one must gain more green than red
            // over the whole tile, which is how its tint is told from that of solid ground.
            if (tiles128x128.collisionFlags[0][e] == SOLID_TOP && solidPixel) {
                ++topOnly;
                greener += gDelta > rDelta;
            }
        }
    }
    // Minimum counts, so that an act with hardly any solid tiles cannot pass by leaving nothing to
    // compare.
    EXPECT_GT(solidTiles, 50);
    EXPECT_GT(topOnly, 0) << "the bonus stage has a platform to jump through";
    EXPECT_EQ(greener, topOnly);

    // Every placed object (and the player) has its yellow mark at its place.
    long objectsSeen = 0;
    for (int slot = 0; slot < ENTITY_COUNT; ++slot) {
        const Entity &e = objectEntityList[slot];
        if (e.type == OBJ_TYPE_BLANKOBJECT)
            continue;
        // Slot 0 is the player, whose position is taken from `playerList` and not from the entity.
        // Positions carry 16 fraction bits: 2621440 >> 16 is pixel 40.
        const int x = (slot == 0 ? playerList[0].XPos : e.XPos) >> 16;
        const int y = (slot == 0 ? playerList[0].YPos : e.YPos) >> 16;
        // The mark is sampled four pixels left of the object's place, so objects too near the side
        // edges, or outside the picture, are passed over.
        if (x < 4 || y < 0 || x + 4 >= objects.width || y >= objects.height)
            continue;
        ++objectsSeen;
        EXPECT_EQ(objects.pixels[(size_t)y * objects.width + x - 4], 0xFFFFE040u) << "slot " << slot;
    }
    EXPECT_GT(objectsSeen, 20);
}

// Separates two kinds of failure: a game or act that cannot be rendered exits with 1 and a single
// line on the error stream, while a malformed command line exits with 2.
TEST(RenderTool, RefusalsAreOneLineExitOneAndWriteNothing)
{
    const std::string work = kt::MakeTempDir();
    fs::create_directories(work + "/damaged");
    kt::WriteFile(work + "/damaged/Data.bin", std::string("KPAK this is no data pack at all"));
    fs::create_directories(work + "/empty");
    // The demo's loose tree with the bonus act's layout grown to the largest
    // a file can give (its rows past the file's end read as empty).
    fs::create_directories(work + "/huge");
    // Only the loose tree is copied, without Data.bin, so the edited layout is the one the tool
    // reads.
    fs::copy(kDemo + "/Data", work + "/huge/Data", fs::copy_options::recursive);
    std::vector<uint8_t> act = kt::ReadFile(work + "/huge/Data/Stages/Bonus/Act1.bin");
    // The two size bytes sit at an offset that depends on the file's first byte; with a first byte
    // of 5 they are bytes 11 and 12. The check keeps both writes inside the file.
    ASSERT_GT(act.size(), (size_t)act[0] + 7);
    // 255 blocks of 128 pixels make 32640 a side, about 1065 million pixels against the limit of
    // 67108864.
    act[act[0] + 6] = act[act[0] + 7] = 255;
    kt::WriteFile(work + "/huge/Data/Stages/Bonus/Act1.bin", act);
    struct Case {
        std::string game, folder, act, says;
    } cases[] = {
        { kDemo, "Nowhere", "1", "no stage list names the stage folder 'Nowhere'" },
        { kDemo, "Meadow", "7", "stage folder 'Meadow' has no act '7'" },
        { work + "/damaged", "Meadow", "1", "the data pack cannot be read" },
        { work + "/empty", "Meadow", "1", "holds neither a data pack" },
        { work + "/missing", "Meadow", "1", "not a game folder" },
        { work + "/huge", "Bonus", "1", "the act is 32640 x 32640 pixels; a picture holds at most 67108864 pixels" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        // The cases can share one output path because each must leave it absent.
        const std::string out = work + "/out.png";
        kt::RunResult r = kt::Run(kTool + " render " + kt::Quote(c.game) + " " + c.folder + " " + c.act + " " +
                                  kt::Quote(out));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(kt::FileExists(out));
    }
    // First the output path is left out, then `--grid` is added.
    EXPECT_EQ(kt::Run(kTool + " render " + kt::Quote(kDemo) + " Meadow 1").exitCode, 2);
    EXPECT_EQ(kt::Run(kTool + " render " + kt::Quote(kDemo) + " Meadow 1 x.png --grid").exitCode, 2);
}

// docs/dev-tools.md's commands, as written there: the example's printed
// size, and the collision picture it shows, made again by the command under
// it (rewritten from the current build with KESTAL_UPDATE_GOLDENS).
TEST(RenderTool, TheDocumentedCommandsGiveWhatTheDocsShow)
{
    const std::string doc = kt::ReadText(std::string(KESTAL_SOURCE_DIR) + "/docs/dev-tools.md");
    // Ends with the indentation of the following line, so the text after the match starts right at
    // the printed size.
    const std::string example = "    $ kestal-tool render build/demo Meadow 1 meadow-1.png\n    ";
    const size_t at = doc.find(example);
    ASSERT_NE(at, std::string::npos);
    // Takes the rest of that line without its newline, which is added back for the comparison.
    const std::string printed = doc.substr(at + example.size(), doc.find('\n', at + example.size()) - at - example.size());
    const std::string work = kt::MakeTempDir();
    kt::RunResult r = kt::Run(kTool + " render " + kt::Quote(kDemo) + " Meadow 1 " + kt::Quote(work + "/m.png"));
    EXPECT_EQ(r.out, printed + "\n");

    const std::string command = "    build/kestal-tool render build/demo ";
    const size_t line = doc.find(command);
    ASSERT_NE(line, std::string::npos);
    std::string args = doc.substr(line + command.size(), doc.find('\n', line) - line - command.size());
    const std::string image = "docs/images/dusk-garden-collision.png";
    const size_t img = args.find(image);
    ASSERT_NE(img, std::string::npos) << args;
    // The page links the picture relative to docs/, while the command names it from the source
    // root, hence the two spellings.
    EXPECT_NE(doc.find("](images/dusk-garden-collision.png)"), std::string::npos) << "the picture is not shown";
    // Sends the output to the temporary folder so the run cannot overwrite the committed picture.
    // The other arguments are used just as the page has them.
    args.replace(img, image.size(), kt::Quote(work + "/doc.png"));
    r = kt::Run(kTool + " render " + kt::Quote(kDemo) + " " + args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string committed = std::string(KESTAL_SOURCE_DIR) + "/" + image;
    // When updating, the committed picture is replaced and the comparison skipped.
    if (kt::UpdatingGoldens()) {
        kt::RewriteGolden(committed, kt::ReadFile(work + "/doc.png"));
        return;
    }
    // Decoded pixels are compared here, not file bytes, so a different PNG compression of the same
    // picture still passes.
    const Picture want = ReadPicture(committed), got = ReadPicture(work + "/doc.png");
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_TRUE(got.rgb == want.rgb) << image << " is not what the command makes now";
}

} // namespace
