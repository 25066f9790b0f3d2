// A tiny game played end to end from a data pack: one stage with a floor and
// a slope, a player whose script calls the movement built-ins, run headless
// from an input replay.
#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Pack.hpp"
#include "support/StageFiles.hpp"
#include "support/TestSupport.hpp"

namespace {

// Floor surface of the layout: y 64 up to x 320, a 16-pixel slope over
// x 320-335, then y 48.
kt::Bytes StageChunks()
{
    std::vector<kt::ChunkTile> tiles;
    auto put = [&](int chunk, int row, int col, int tile, int solid) {
        kt::ChunkTile t;
        t.chunk = chunk;
        t.row = row;
        t.col = col;
        t.tile = tile;
        // Both collision planes get the same solidity, so the ground is the same whichever plane
        // the player is on.
        t.solidA = t.solidB = solid;
        tiles.push_back(t);
    };
    for (int chunk = 0; chunk < 4; ++chunk)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // Chunk 1 is ground from row 4, 4 * 16 = y 64. Chunk 2 rises to row 3, y 48, from
                // column 5; it is the third chunk across the layout, so that is x 256 + 80 = 336.
                // Chunk 3 stays at y 48.
                bool solid = (chunk == 1 && r >= 4) || (chunk == 2 && (r >= 4 || (r == 3 && c >= 5))) ||
                             (chunk == 3 && r >= 3);
                // Column 4 of chunk 2 starts at x 256 + 64 = 320, so this one tile bridges the two
                // floor heights.
                bool slope = chunk == 2 && r == 3 && c == 4;
                put(chunk, r, c, slope ? 2 : (solid ? 1 : 0), slope || solid ? 0 : 3);
            }
    return kt::BuildChunks(tiles);
}

kt::Bytes StageMasks()
{
    // Records go tile by tile with two planes each, at index tile * 2 + plane, so six records
    // cover tiles 0 to 2. Tile 0 keeps the defaults.
    std::vector<kt::CollisionRecord> recs(6);
    for (int p = 0; p < 2; ++p) {
        kt::CollisionRecord &full = recs[2 + p];
        full.solid = 0xFFFF;
        full.angles[0] = 0x00;
        full.angles[1] = 0xC0;
        full.angles[2] = 0x40;
        full.angles[3] = 0x80;
        kt::CollisionRecord &slope = recs[4 + p];
        // The copy must come before the overrides below, or it would wipe out the slope's angle
        // and heights.
        slope = full;
        // Differs from the flat floor's 0, which is how the test can tell from the trace that the
        // player stood on the slope.
        slope.angles[0] = 0xE0;
        // Heights are rows counted down from the tile's top: column 0 starts at row 15 and column
        // 15 at row 0, so the surface climbs one pixel per column, from y 63 to y 48.
        for (int x = 0; x < 16; ++x) slope.heights[x] = (uint8_t)(15 - x);
    }
    return kt::BuildCollisionMasks(recs);
}

kt::Bytes Animation()
{
    kt::Bytes out(5, 0);
    for (int i = 0; i < 4; ++i) out.push_back(0);
    out.push_back(64);
    // Sixty-four identical entries of 3 + 8 = 11 bytes, as many as the byte pushed just before;
    // change the two together.
    for (int a = 0; a < 64; ++a) {
        out.insert(out.end(), {1, 4, 0});
        out.insert(out.end(), {0, 0, 0, 0, 16, 32, (uint8_t)-8, (uint8_t)-16});
    }
    out.push_back(1);
    for (int d = 0; d < 8; ++d) out.insert(out.end(), {(uint8_t)-8, (uint8_t)-16, 8, 16});
    return out;
}

struct TraceLine {
    std::map<std::string, long long> v;
    // at() throws when the trace lacks the key, so a renamed field fails the test instead of
    // reading as 0.
    long long operator[](const char *k) const { return v.at(k); }
};

// Keeps one entry per line, even for a line without fields, so an index into the result stays tied
// to the line's position.
std::vector<TraceLine> ParseTrace(const std::string &text)
{
    std::vector<TraceLine> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        TraceLine t;
        std::istringstream fields(line);
        std::string f;
        while (fields >> f) {
            size_t eq = f.find('=');
            // Words without '=' are skipped; a value that does not start with a number makes stoll
            // throw.
            if (eq != std::string::npos)
                t.v[f.substr(0, eq)] = std::stoll(f.substr(eq + 1));
        }
        out.push_back(t);
    }
    return out;
}

class StageGameTest : public ::testing::Test
{
protected:
    std::string dir;

    void SetUp() override
    {
        dir = kt::MakeTempDir();
        std::vector<tool::PackFile> files;
        auto add = [&](const std::string &path, const kt::Bytes &data) { files.push_back({path, data}); };
        kt::GameConfigSpec config;
        config.players.push_back({"Hero.ani", "Hero.txt", "HERO"});
        config.lists[0].push_back({"Zone", "1", "ZONE", 0});
        add("Data/Game/GameConfig.bin", kt::BuildGameConfig(config));
        kt::Bytes palette(768);
        for (int i = 0; i < 768; ++i) palette[(size_t)i] = (uint8_t)(i * 7);
        add("Data/Palettes/MasterPalette.act", palette);
        // The range stops at strlen, so the terminating zero does not end up in the script file.
        add("Data/Scripts/Hero.txt", kt::Bytes(kt::kBasicPlayerScript, kt::kBasicPlayerScript + strlen(kt::kBasicPlayerScript)));
        add("Data/Animations/Hero.ani", Animation());
        add("Data/Stages/Zone/StageConfig.bin", kt::BuildStageConfig({}));
        add("Data/Stages/Zone/128x128Tiles.bin", StageChunks());
        add("Data/Stages/Zone/CollisionMasks.bin", StageMasks());
        std::vector<uint8_t> pixels(3 * 256, 5);
        for (int i = 0; i < 256; ++i) pixels[(size_t)i] = 0;
        std::array<uint8_t, 128 * 3> upper{};
        add("Data/Stages/Zone/16x16Tiles.gfx", kt::BuildTilesGfx(upper, pixels));
        kt::ActSpec act;
        act.title = "ZONE";
        act.width = 4;
        act.height = 2;
        // Rows of four chunks: the top row holds the ground, 4 * 128 = 512 pixels wide, and the
        // bottom row is blank.
        act.tiles = {1, 1, 2, 3, 0, 0, 0, 0};
        act.typeNames = {"Blank Object", "Player"};
        // Type 1 is the second name above, the player. It starts at x 64, y 20, above the floor,
        // so the run begins with a fall.
        act.objects = {{1, 0, 64, 20}};
        add("Data/Stages/Zone/Act1.bin", kt::BuildAct(act));

        std::vector<uint8_t> pack;
        std::string error;
        // A fatal failure here makes the test framework skip the test body.
        ASSERT_TRUE(tool::BuildPack(files, &pack, &error)) << error;
        kt::WriteFile(dir + "/Data.bin", pack);
        // 60 steps without input and 150 with right held make up the 210 frames that Play asks
        // for.
        kt::WriteFile(dir + "/replay.txt", std::string("60 -\n150 RIGHT\n"));
    }

    // The tag only names the trace and hash files, so two runs differ in nothing but where they
    // write.
    kt::RunResult Play(const std::string &tag)
    {
        return kt::Run(std::string(KESTAL_BIN) + " --game " + kt::Quote(dir) + " --headless --frames 210 --input " +
                       kt::Quote(dir + "/replay.txt") + " --trace " + kt::Quote(dir + "/trace" + tag) + " --hash " +
                       kt::Quote(dir + "/hash" + tag));
    }
};

TEST_F(StageGameTest, PlayerLandsRunsAndClimbsTheSlope)
{
    kt::RunResult a = Play("1");
    ASSERT_EQ(0, a.exitCode) << a.err;
    std::vector<TraceLine> trace = ParseTrace(kt::ReadText(dir + "/trace1"));
    // Step 1 loads the stage and writes no line.
    ASSERT_EQ(209u, trace.size());
    EXPECT_EQ(2, trace.front()["step"]);
    EXPECT_EQ(210, trace.back()["step"]);
    EXPECT_EQ(0, trace.front()["list"]);
    EXPECT_EQ(0, trace.front()["pos"]);

    // Falling at first, on the floor (its top at y 64) before the input starts.
    EXPECT_EQ(1, trace.front()["gravity"]);
    // Lines start at step 2, so trace[i] is step i + 2.
    const TraceLine &landed = trace[57]; // step 59
    EXPECT_EQ(0, landed["gravity"]);
    EXPECT_EQ(0, landed["speed"]);
    const long long floorY = landed["y"];
    // Positions carry 16 fraction bits. The player's y lies 16 pixels above the surface it stands
    // on.
    EXPECT_EQ(64 - 16, floorY >> 16);
    EXPECT_EQ(64 << 16, landed["x"]);

    // Running right: speed builds up and the player moves right.
    const TraceLine &running = trace[120];
    EXPECT_GT(running["speed"], 0);
    EXPECT_GT(running["xv"], 0);
    EXPECT_GT(running["x"], landed["x"]);
    // Unchanged height means the player has not reached the slope at x 320 yet.
    EXPECT_EQ(floorY, running["y"]);

    // Past the slope (and before the layout's end at x 512) the player runs
    // 16 pixels higher, still on the ground; on the way it took the slope's
    // angle.
    const TraceLine &end = trace[188]; // step 190
    EXPECT_GT(end["x"] >> 16, 340);
    EXPECT_LT(end["x"] >> 16, 480);
    EXPECT_EQ(0, end["gravity"]);
    // Compared with its fraction bits, so the climb must be exactly 16 pixels.
    EXPECT_EQ(floorY - (16 << 16), end["y"]);
    bool sawSlope = false;
    for (const TraceLine &t : trace) sawSlope |= t["angle"] != 0;
    EXPECT_TRUE(sawSlope);
    // The camera follows: it scrolled right.
    EXPECT_GT(end["camx"], 0);

    kt::RunResult b = Play("2");
    ASSERT_EQ(0, b.exitCode) << b.err;
    std::string hash1 = kt::ReadText(dir + "/hash1");
    // Two empty hashes would compare equal and prove nothing.
    EXPECT_FALSE(hash1.empty());
    EXPECT_EQ(hash1, kt::ReadText(dir + "/hash2"));
    EXPECT_EQ(kt::ReadText(dir + "/trace1"), kt::ReadText(dir + "/trace2"));
}

} // namespace
