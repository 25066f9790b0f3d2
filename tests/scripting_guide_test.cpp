// docs/scripting.md kept true: every script it shows compiles without a
// word under `kestal-tool script check --game`, and its cookbook, built into
// the starter game in place of the starter's own objects, plays: each recipe
// is run in an act of its own and does what the guide says it does.

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "engine/KestalEngine.hpp"
#include "engine/Math.hpp"
#include "gfx/SpriteSheets.hpp"
#include "host/common/Replay.hpp"
#include "host/desktop/Host.hpp"
#include "input/Input.hpp"
#include "objects/Animation.hpp"
#include "objects/Object.hpp"
#include "objects/Player.hpp"
#include "render/Drawing.hpp"
#include "script/Script.hpp"
#include "stage/StageFiles.hpp"
#include "stage/StageLoop.hpp"
#include "support/TestSupport.hpp"
#include "world/CameraState.hpp"
#include "world/Palette.hpp"
#include "world/StageState.hpp"

namespace {

using Json = nlohmann::ordered_json;

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kGuide = kSource + "/docs/scripting.md";

struct Block {
    std::string info;   // the fence's info string ("" for a script)
    std::string target; // from a preceding <!-- cookbook PATH --> line
    std::string text;
    int line = 0;
};

std::vector<Block> Blocks()
{
    std::vector<Block> out;
    std::istringstream in(kt::ReadText(kGuide));
    std::string line, pending;
    Block *open = nullptr;
    for (int n = 1; std::getline(in, line); ++n) {
        if (open) {
            if (line == "```")
                open = nullptr;
            else
                open->text += line + "\n";
        } else if (line.rfind("<!-- cookbook ", 0) == 0 && line.size() > 18) {
            pending = line.substr(14, line.size() - 18);
        } else if (line.rfind("```", 0) == 0) {
            out.push_back(Block());
            out.back().info = line.substr(3);
            out.back().target = pending;
            out.back().line = n;
            pending.clear();
            open = &out.back();
        }
    }
    EXPECT_EQ(open, nullptr) << "a fence of the guide is not closed";
    return out;
}

// The starter game with the cookbook's objects in place of its own: their
// scripts and the manifest's lists from the guide, and the acts given.
struct CookbookGame {
    std::string dir = kt::MakeTempDir();
    std::string src = dir + "/src", out = dir + "/game";
    std::vector<std::string> scripts; // host paths of every script block
    Json actTemplate;

    CookbookGame()
    {
        kt::RunResult r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " new " + kt::Quote(src));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        Json game = Json::parse(kt::ReadText(src + "/game.json"));
        int example = 0;
        for (const Block &b : Blocks()) {
            if (b.target == "game.json") {
                Json lists = Json::parse(b.text);
                game["scripts"] = lists["scripts"];
                game["variables"] = lists["variables"];
            } else if (!b.target.empty()) {
                kt::WriteFile(src + "/" + b.target, b.text);
                scripts.push_back(src + "/" + b.target);
            } else if (b.info.empty()) {
                const std::string path = src + "/scripts/Examples/line" + std::to_string(b.line) + ".txt";
                kt::WriteFile(path, b.text);
                scripts.push_back(path);
                ++example;
            }
        }
        EXPECT_GT(example, 0);
        kt::WriteFile(src + "/game.json", game.dump(2));
        actTemplate = Json::parse(kt::ReadText(src + "/stages/Valley/Act1.tmj"));
    }

    // An act of flat ground (its top at y 192) between two walls, with a
    // pit over the columns [pitFrom, pitTo) and the objects given as
    // {type, x, y, property}; the player starts at (48, 176) unless one is given.
    struct Object {
        std::string type;
        int x, y, property;
    };
    void Act(int id, std::vector<Object> objects, int pitFrom = 0, int pitTo = 0)
    {
        Json map = actTemplate;
        const int w = map["width"], h = map["height"];
        Json &ground = map["layers"][0];
        std::vector<int> data((size_t)(w * h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int &t = data[(size_t)(y * w + x)];
                if (x == 0 || x == w - 1)
                    t = 9;
                else if (y >= 12 && !(x >= pitFrom && x < pitTo))
                    t = y == 12 ? 1 : 2;
            }
        ground["data"] = data;
        bool player = false;
        for (const Object &o : objects) player = player || o.type == "Player";
        if (!player)
            objects.insert(objects.begin(), {"Player", 48, 176, 0});
        Json list = Json::array();
        int oid = 1;
        for (const Object &o : objects) {
            Json j = {{"id", oid++}, {"name", ""}, {"type", o.type}, {"x", o.x}, {"y", o.y}, {"width", 0},
                      {"height", 0}, {"rotation", 0}, {"visible", true}, {"point", true}};
            if (o.property)
                j["properties"] = Json::array({{{"name", "property"}, {"type", "int"}, {"value", o.property}}});
            list.push_back(j);
        }
        map["layers"][1]["objects"] = list;
        map["nextobjectid"] = oid;
        kt::WriteFile(src + "/stages/Valley/Act" + std::to_string(id) + ".tmj", map.dump(1));
    }

    void Build(int acts)
    {
        Json game = Json::parse(kt::ReadText(src + "/game.json"));
        Json list = Json::array();
        for (int a = 1; a <= acts; ++a)
            list.push_back({{"folder", "Valley"}, {"act", std::to_string(a)}, {"name", "ACT " + std::to_string(a)}});
        game["stages"]["presentation"] = list;
        kt::WriteFile(src + "/game.json", game.dump(2));
        kt::RunResult r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " build " + kt::Quote(src) + " " + kt::Quote(out));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "") << "the cookbook's game does not build without a word";
    }
};

TEST(ScriptingGuide, EveryScriptItShowsCompilesWithoutAWord)
{
    // Every block is a script, unless its fence says what else it is.
    for (const Block &b : Blocks())
        EXPECT_TRUE(b.info.empty() || b.info == "json" || b.info == "sh" || b.info == "text")
            << "docs/scripting.md:" << b.line << ": a block of '" << b.info << "'";
    CookbookGame g;
    ASSERT_GT(g.scripts.size(), 10u);
    std::string files;
    for (const std::string &s : g.scripts) files += " " + kt::Quote(s);
    kt::RunResult r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " script check --game " + kt::Quote(g.src) + files);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "") << "(a script block's file is named for its line in the guide)";
}

// A heading's anchor as Markdown viewers make it: lower case, spaces to
// '-', other punctuation dropped.
std::string Anchor(const std::string &heading)
{
    std::string out;
    for (char c : heading) {
        if (c >= 'A' && c <= 'Z')
            out += (char)(c + 32);
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out += c;
        else if (c == ' ')
            out += '-';
    }
    return out;
}

TEST(ScriptingGuide, EveryLinkIntoItFindsItsSection)
{
    std::vector<std::string> anchors;
    std::istringstream guide(kt::ReadText(kGuide));
    for (std::string line; std::getline(guide, line);)
        if (line.rfind("#", 0) == 0)
            anchors.push_back(Anchor(line.substr(line.find(' ') + 1)));
    int links = 0;
    for (const char *doc : {"README.md", "docs/building-games.md", "docs/tutorial.md", "docs/scripting.md"}) {
        const std::string text = kt::ReadText(kSource + "/" + doc);
        // the guide's links within itself, too
        const std::string link = std::string(doc) == "docs/scripting.md" ? "](#" : "scripting.md#";
        for (size_t at = text.find(link); at != std::string::npos; at = text.find(link, at + 1)) {
            const size_t from = at + link.size(), to = text.find(')', from);
            const std::string anchor = text.substr(from, to - from);
            ++links;
            EXPECT_NE(std::find(anchors.begin(), anchors.end(), anchor), anchors.end())
                << doc << " links to scripting.md#" << anchor << ", which is no section of it";
        }
    }
    EXPECT_GT(links, 5);
}

// The check's output the guide shows is what the check prints for the
// starter's file changed as the guide says (a comment before the block
// names the file and each changed line: <!-- check FILE | N | TEXT ... -->).
TEST(ScriptingGuide, TheCheckPrintsWhatItShows)
{
    std::istringstream in(kt::ReadText(kGuide));
    std::string line, marker, shown;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (inBlock) {
            if (line == "```")
                break;
            shown += line + "\n";
        } else if (line.rfind("<!-- check ", 0) == 0) {
            marker = line.substr(11, line.size() - 15);
        } else if (!marker.empty() && line == "```text") {
            inBlock = true;
        }
    }
    ASSERT_FALSE(shown.empty()) << "no <!-- check --> block in the guide";
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t bar = marker.find(" | ", start);
        parts.push_back(marker.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 3;
    }
    ASSERT_EQ(parts.size() % 2, 1u) << marker;
    const std::string dir = kt::MakeTempDir(), src = dir + "/src", file = parts[0];
    ASSERT_EQ(0, kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " new " + kt::Quote(src)).exitCode);
    std::vector<std::string> lines;
    std::istringstream text(kt::ReadText(src + "/" + file));
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    for (size_t i = 1; i + 1 < parts.size(); i += 2) {
        const size_t n = (size_t)std::stoi(parts[i]);
        ASSERT_LE(n, lines.size());
        std::string &l = lines[n - 1];
        l = l.substr(0, l.find_first_not_of('\t')) + parts[i + 1];
    }
    std::string changed;
    for (const std::string &l : lines) changed += l + "\n";
    kt::WriteFile(src + "/" + file, changed);
    kt::RunResult r = kt::Run("cd " + kt::Quote(src) + " && " + kt::Quote(KESTAL_TOOL_BIN) +
                              " script check --game . " + kt::Quote(file));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, shown);
}

int Global(const char *name)
{
    for (int g = 0; g < globalVariablesCount; ++g)
        if (!strcmp(globalVariableNames[g], name))
            return globalVariables[g];
    ADD_FAILURE() << "no global variable " << name;
    return 0;
}

// The first act object of a type (by its name in the cookbook's list).
Entity *Find(int type)
{
    for (int i = 32; i < ENTITY_COUNT; ++i)
        if (objectEntityList[i].type == type)
            return &objectEntityList[i];
    return nullptr;
}

enum CookbookType { HUD = 2, MUSIC, COIN, SPRING, CRAWLER, PLATFORM, FALLING, CHECKPOINT, GOAL, SWITCH, DOOR };

int Px() { return playerList[0].XPos >> 16; }
int Py() { return playerList[0].YPos >> 16; }

// The built cookbook game, loaded in this process as the engine boots it.
class Cookbook : public ::testing::Test
{
protected:
    static CookbookGame *game;
    char oldCwd[4096] = {};

    static void SetUpTestSuite()
    {
        game = new CookbookGame();
        // 1 coins and the HUD, 2 the same without the HUD, 3 a spring under
        // the start, 4 a crawler before a pit, 5 a crawler under a fall, 6 a moving
        // platform, 7 a falling platform, 8 a checkpoint before a pit,
        // 9 a goal, 10 a switch before a door, 11 the door alone, 12 a crawler
        // far ahead, 13 a strong spring under the start, 14 a moving platform
        // far ahead.
        game->Act(1, {{"HUD", 200, 120, 0}, {"Music", 100, 150, 0}, {"Coin", 120, 176, 0}, {"Coin", 150, 176, 0},
                      {"Coin", 180, 176, 0}});
        game->Act(2, {{"Coin", 120, 176, 0}});
        game->Act(3, {{"Player", 160, 100, 0}, {"Spring", 160, 192, 0}});
        game->Act(4, {{"Crawler", 240, 180, 0}}, 17, 20);
        game->Act(5, {{"Player", 300, 40, 0}, {"Crawler", 300, 180, 0}});
        game->Act(6, {{"Player", 300, 60, 0}, {"Platform", 300, 120, 0}});
        game->Act(7, {{"Player", 300, 60, 0}, {"FallingPlatform", 300, 120, 0}});
        game->Act(8, {{"Checkpoint", 200, 176, 0}}, 20, 24);
        game->Act(9, {{"Goal", 160, 192, 0}});
        game->Act(10, {{"Switch", 120, 184, 3}, {"Door", 300, 192, 3}, {"Door", 340, 192, 4}});
        game->Act(11, {{"Door", 300, 192, 3}});
        game->Act(12, {{"Crawler", 500, 180, 0}});
        game->Act(13, {{"Player", 160, 100, 0}, {"Spring", 160, 192, 1}});
        game->Act(14, {{"Platform", 1200, 120, 0}});
        game->Build(14);
    }
    static void TearDownTestSuite()
    {
        delete game;
        game = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        ASSERT_EQ(0, chdir(game->out.c_str()));
        UseLooseFiles();
        snprintf(basePath, sizeof(basePath), "%s/", game->out.c_str());
        SetScreenSize(400, 240);
        if (!Engine.pixelBuffer) {
            ASSERT_TRUE(InitRenderDevice());
        }
        Engine.refreshRate = 60;
        CalculateTrigAngles();
        ResetCurrentStageFolder();
        ClearGraphicsData();
        memset(playerList, 0, sizeof(playerList));
        memset(playerScriptList, 0, sizeof(playerScriptList));
        LoadPalette("Data/Palettes/MasterPalette.act", 0, 256);
        ASSERT_TRUE(Engine.LoadGameConfig("Data/Game/GameConfig.bin"));
        LoadPlayerFromList(0, 0);
        playerList[0].type = 0;
    }
    void TearDown() override { ASSERT_EQ(0, chdir(oldCwd)); }

    // Loads act n and plays it under the replay text, calling each after
    // every step (with the step from 1); stops early when each returns false.
    void Play(int act, int steps, const std::string &replay, const std::function<bool(int)> &each = nullptr)
    {
        std::vector<host::ReplayRun> runs;
        std::string error;
        ASSERT_TRUE(host::ParseReplayText(replay, "replay", &runs, &error)) << error;
        host::Reset();
        host::SetReplay(runs);
        activeStageList = 0;
        stageListPosition = act - 1;
        stageMode = STAGEMODE_LOAD;
        ProcessInput();
        ProcessStage();
        for (int s = 1; s <= steps; ++s) {
            ProcessInput();
            ProcessStage();
            if (each && !each(s))
                return;
        }
    }
};
CookbookGame *Cookbook::game = nullptr;

TEST_F(Cookbook, CoinsCountIntoTheirVariableAndTheHudDrawsThemWithTheMusicSet)
{
    std::vector<byte> withHud, without;
    auto corner = [](std::vector<byte> *to) {
        to->assign(Engine.pixelBuffer, Engine.pixelBuffer + 400 * 40);
        return true;
    };
    Play(1, 90, "90 RIGHT\n", [&](int s) { return s < 90 || corner(&withHud); });
    EXPECT_EQ(3, Global("Coins"));
    EXPECT_EQ(30, Global("Score"));
    EXPECT_GT(Px(), 200);
    EXPECT_EQ(nullptr, Find(COIN)) << "a collected coin frees its slot";
    EXPECT_STREQ("Data/Music/Theme.ogg", musicTracks[0].fileName);
    EXPECT_TRUE(musicTracks[0].trackLoop);
    EXPECT_EQ(nullptr, Find(MUSIC)) << "the music object frees its slot once it started the music";
    EXPECT_TRUE(timeEnabled && pauseEnabled);
    // The same steps without a HUD leave the top of the screen to the sky.
    Play(2, 90, "90 RIGHT\n", [&](int s) { return s < 90 || corner(&without); });
    EXPECT_FALSE(timeEnabled);
    ASSERT_EQ(withHud.size(), without.size());
    int drawn = 0;
    for (size_t i = 0; i < withHud.size(); ++i) drawn += withHud[i] != without[i];
    EXPECT_GT(drawn, 100) << "the HUD drew nothing in the screen's top corner";
}

TEST_F(Cookbook, ASpringThrowsThePlayerUp)
{
    // Thrown from the spring's top (its top at y 178, so the player's centre
    // at 162) at 8 pixels per frame, or 10 with property 1; each frame after
    // that gravity (0x3800) is taken off the speed before the player moves,
    // so it rises by v - g, v - 2g, ... while that is above 0: 142 or 223
    // pixels.
    const struct {
        int act, speed, rise;
    } cases[] = {{3, 0x80000, 142}, {13, 0xA0000, 223}};
    for (const auto &c : cases) {
        int fastestUp = 0, highest = 1000, landed = 0;
        Play(c.act, 120, "120 -\n", [&](int) {
            fastestUp = std::min(fastestUp, playerList[0].YVelocity);
            highest = std::min(highest, Py());
            landed += playerList[0].gravity == 0;
            return true;
        });
        EXPECT_EQ(-c.speed, fastestUp) << "act " << c.act;
        EXPECT_NEAR(162 - c.rise, highest, 1) << "act " << c.act;
        EXPECT_EQ(0, landed) << "act " << c.act << ": the spring lets the player land on it";
    }
}

TEST_F(Cookbook, TheCrawlerPatrolsItsFloorAndHurtsFromTheSide)
{
    int least = 1 << 20, most = 0, lives = 0;
    Entity *crawler = nullptr;
    Play(4, 400, "400 -\n", [&](int) {
        crawler = Find(CRAWLER);
        if (!crawler)
            return false;
        least = std::min(least, crawler->XPos >> 16);
        most = std::max(most, crawler->XPos >> 16);
        EXPECT_EQ(180, crawler->YPos >> 16) << "the crawler left its floor";
        return true;
    });
    ASSERT_NE(nullptr, crawler);
    // Its beat ends once it is more than 48 pixels left of x 240; on the
    // right the pit from x 272
    // turns it back first.
    EXPECT_EQ(191, least); // half a pixel past the end, where it turns
    EXPECT_EQ(271, most);
    // ... and it walked back from there: 191.5 is reached after 97 steps,
    // 271 after 160 more, and the last 143 take it back to about 200.
    EXPECT_NEAR(200, crawler->XPos >> 16, 2) << "it did not turn at the ledge";
    // Walking into it costs a life and throws the player back to the left.
    int thrown = 0;
    Play(4, 200, "200 RIGHT\n", [&](int) {
        lives = Global("Lives");
        thrown = std::min(thrown, playerList[0].speed);
        return lives == 3;
    });
    EXPECT_EQ(2, lives);
    EXPECT_TRUE(Find(CRAWLER) != nullptr && Find(CRAWLER)->state == 0) << "the crawler is still walking";
}

// It faces the way it walks: drawn as its sheet's frame (facing left) while
// it walks left, and mirrored while it walks right.
TEST_F(Cookbook, TheCrawlerFacesTheWayItWalks)
{
    int left = 0, right = 0;
    Play(4, 300, "300 -\n", [&](int s) {
        const Entity *c = Find(CRAWLER);
        if (!c || s < 2)
            return c != nullptr;
        const bool walkingRight = c->values[0] > 0;
        const GFXSurface &sheet = gfxSurface[objectScriptList[CRAWLER].spriteSheetID];
        const int x0 = (c->XPos >> 16) - xScrollOffset - 12, y0 = (c->YPos >> 16) - yScrollOffset - 12;
        int drawn = 0, wrong = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const byte want = graphicData[sheet.dataPosition + (16 + y) * sheet.width + (walkingRight ? 23 - x : x)];
                if (!want)
                    continue;
                ++drawn;
                wrong += Engine.pixelBuffer[(y0 + y) * 400 + x0 + x] != want;
            }
        EXPECT_GT(drawn, 100);
        EXPECT_EQ(0, wrong) << "step " << s << ": the crawler walking " << (walkingRight ? "right" : "left")
                            << " faces the other way";
        (walkingRight ? right : left)++;
        return wrong == 0;
    });
    EXPECT_GT(left, 50);
    EXPECT_GT(right, 50);
}

TEST_F(Cookbook, TheCrawlerIsDefeatedFromAboveOrByARoll)
{
    // Act 5: the player drops onto it; act 12: it runs and rolls into it.
    const struct {
        int act;
        const char *replay;
        bool bounces;
    } cases[] = {{5, "120 -\n", true}, {12, "80 RIGHT\n1 RIGHT+DOWN\n119 DOWN\n", false}};
    for (const auto &c : cases) {
        const int score = Global("Score"), lives = Global("Lives");
        int bounced = 0, rolled = 0;
        Play(c.act, 200, c.replay, [&](int) {
            bounced = std::min(bounced, playerList[0].YVelocity);
            rolled += playerList[0].state == 2;
            return true;
        });
        EXPECT_EQ(nullptr, Find(CRAWLER)) << "act " << c.act << ": the crawler was not defeated";
        EXPECT_EQ(score + 100, Global("Score")) << "act " << c.act;
        EXPECT_EQ(lives, Global("Lives")) << "act " << c.act;
        if (c.bounces)
            EXPECT_LE(bounced, -0x30000) << "the player did not bounce off it";
        else
            EXPECT_GT(rolled, 0) << "the player never rolled";
    }
}

TEST_F(Cookbook, TheMovingPlatformCarriesThePlayer)
{
    int onTop = 0, least = 1 << 20, most = 0;
    Play(6, 300, "300 -\n", [&](int s) {
        Entity *p = Find(PLATFORM);
        if (!p)
            return false;
        if (s > 60) {
            // the player's feet (hitbox bottom 16) on the platform's top
            EXPECT_EQ((p->YPos >> 16) - 8 - 16, Py()) << "step " << s;
            EXPECT_NEAR(p->XPos >> 16, Px(), 40) << "step " << s;
            onTop++;
            least = std::min(least, Px());
            most = std::max(most, Px());
        }
        return true;
    });
    EXPECT_EQ(240, onTop);
    EXPECT_GT(most - least, 80) << "the player stood still on a moving platform";
}

// A platform far ahead stands still until the camera first comes near it
// (within 128 pixels of the screen's right edge), as the recipe says.
TEST_F(Cookbook, TheMovingPlatformStartsWhenTheCameraComesNear)
{
    int stillWhileFar = 0, firstMoved = 0, gapThen = 0;
    Play(14, 600, "600 RIGHT\n", [&](int s) {
        const Entity *p = Find(PLATFORM);
        if (!p)
            return false;
        const int gap = (p->XPos >> 16) - (xScrollOffset + 400);
        if (p->XPos == 1200 << 16 && !firstMoved)
            stillWhileFar += gap > OBJECT_BORDER_X1;
        else if (!firstMoved) {
            firstMoved = s;
            gapThen = gap;
        }
        return true;
    });
    ASSERT_GT(firstMoved, 0) << "the platform never moved";
    EXPECT_GT(stillWhileFar, 60);
    EXPECT_LE(gapThen, OBJECT_BORDER_X1) << "it moved while the camera was far";
}

TEST_F(Cookbook, TheFallingPlatformFallsAfterItWasStoodOn)
{
    int firstStood = 0, firstFell = 0;
    Play(7, 200, "200 -\n", [&](int s) {
        Entity *p = Find(FALLING);
        if (p && p->state == 1 && !firstStood)
            firstStood = s;
        if (p && p->state == 2 && !firstFell)
            firstFell = s;
        return true;
    });
    ASSERT_GT(firstStood, 0);
    EXPECT_EQ(firstStood + 30, firstFell);
    // The player fell with it onto the floor.
    EXPECT_EQ(176, Py());
    EXPECT_EQ(0, playerList[0].gravity);
}

TEST_F(Cookbook, TheActStartsAgainAtTheCheckpoint)
{
    // Running right: the checkpoint at x 200, then the pit at x 320-383;
    // the starter's player script reloads the act once the player fell out.
    int lastX = 0, restartX = -1;
    Play(8, 400, "400 RIGHT\n", [&](int) {
        if (lastX > 300 && Px() < lastX - 50) {
            restartX = Px();
            return false;
        }
        lastX = Px();
        return true;
    });
    EXPECT_NEAR(200, restartX, 8) << "the act did not start again at the checkpoint";
    EXPECT_EQ(200 << 16, Global("CheckpointX"));
}

TEST_F(Cookbook, TheGoalStartsTheNextAct)
{
    int reachedAt = 0;
    Play(9, 200, "200 RIGHT\n", [&](int s) {
        if (!reachedAt && playerList[0].state == 5)
            reachedAt = s;
        return stageListPosition == 8;
    });
    ASSERT_GT(reachedAt, 0) << "the goal was not reached";
    EXPECT_EQ(9, stageListPosition);
    EXPECT_EQ(0, Global("CheckpointX"));
}

TEST_F(Cookbook, ASwitchOpensTheDoorsOfItsNumber)
{
    // Act 10: the switch (3) opens the first door (3), not the second (4).
    Play(10, 240, "240 RIGHT\n");
    EXPECT_EQ(340 - 8 - 8, Px());
    // Act 11: no switch; the door stops the player at its left face.
    Play(11, 240, "240 RIGHT\n");
    EXPECT_EQ(300 - 8 - 8, Px());
}

} // namespace
