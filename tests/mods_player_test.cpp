// Mods as a player meets them, through the player program and the bundled
// demo: a mod switched on by modconfig.ini, by the MODS screen and by
// --mod changes the game exactly while it is active, and a bad mod never
// stops the game.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Pack.hpp"
#include "support/GifWriter.hpp"
#include "support/TestSupport.hpp"

namespace {

const std::string kKestal = KESTAL_BIN;
const std::string kGame = std::string(KESTAL_BINARY_DIR) + "/demo";
const std::string kSource = KESTAL_SOURCE_DIR;
// In pack mode the demo boots into its title; from loose files it shows the
// system menu, where B starts the first stage, which is the same title.
const char kLooseTitle[] = "5 -\n1 B\n";

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Pseudo-random bytes, the same on every run.
std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> out(n);
    for (auto &b : out) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 16);
    }
    return out;
}

class ModsPlayer : public ::testing::Test
{
protected:
    std::string home;

    void SetUp() override
    {
        if (!kt::FileExists(kGame + "/Data.bin"))
            GTEST_SKIP() << "the demo was not built (needs python3 with Pillow, sox and oggenc)";
    }

    void NewHome(bool pack)
    {
        home = kt::MakeTempDir();
        if (pack)
            kt::WriteFile(home + "/Data.bin", kt::ReadFile(kGame + "/Data.bin"));
    }

    // One headless run; the frame hashes it printed.
    std::string Play(int frames, const std::string &replay, const std::string &extra = "")
    {
        kt::WriteFile(home + "/in.txt", replay);
        const std::string cmd = kKestal + " --game " + kt::Quote(kGame) + " --home " + kt::Quote(home) +
                                " --headless --frames " + std::to_string(frames) + " --input " +
                                kt::Quote(home + "/in.txt") + " --hash " + kt::Quote(home + "/h.txt") + " " + extra;
        kt::RunResult r = kt::Run(cmd);
        EXPECT_EQ(0, r.exitCode) << cmd << "\n" << r.err;
        return kt::ReadText(home + "/h.txt");
    }

    void SetModconfig(const std::string &text) { kt::WriteFile(home + "/mods/modconfig.ini", text); }
    std::string Modconfig() { return kt::ReadText(home + "/mods/modconfig.ini"); }

    // A mod whose title sheet is one white block, under a file name in other
    // letter cases than the game's "Data/Sprites/Demo/Title.gif".
    void MakeTitleMod()
    {
        kt::WriteFile(home + "/mods/Blocky/mod.ini",
                      std::string("[Mod]\nName=Blocky title\nAuthor=Tests\nVersion=1\n"));
        kt::WriteFile(home + "/mods/Blocky/Data/sprites/DEMO/title.Gif",
                      kt::GifOfPixels(256, 256, std::vector<uint8_t>(256 * 256, 2)));
    }
};

TEST_F(ModsPlayer, ASpriteSheetModChangesTheFramesOnlyWhileActiveInPackAndLooseMode)
{
    for (bool pack : { true, false }) {
        SCOPED_TRACE(pack ? "pack" : "loose files");
        NewHome(pack);
        const std::string replay = pack ? kt::ReadText(kSource + "/demo/replays/acts.txt") : kLooseTitle;
        const int frames = 120;
        const std::string plain = Play(frames, replay);
        ASSERT_EQ((size_t)frames, Lines(plain).size());

        MakeTitleMod();
        EXPECT_EQ(plain, Play(frames, replay)) << "a mod nobody switched on";
        EXPECT_EQ("\n[Mods]\nBlocky=false\n", Modconfig());

        SetModconfig("[Mods]\nBlocky=true\n");
        const std::vector<std::string> on = Lines(Play(frames, replay)), off = Lines(plain);
        ASSERT_EQ(off.size(), on.size());
        int differing = 0;
        for (size_t i = 0; i < on.size(); ++i) differing += on[i] != off[i];
        EXPECT_GT(differing, frames / 2) << "the title is drawn with the mod's sheet";
        if (!pack) {
            // The system menu before the title uses nothing the mod replaces.
            for (size_t i = 0; i < 5; ++i) EXPECT_EQ(off[i], on[i]) << "step " << i + 1;
        }

        SetModconfig("[Mods]\nBlocky=false\n");
        EXPECT_EQ(plain, Play(frames, replay));
    }
}

TEST_F(ModsPlayer, AnInactiveModLeavesTheCommittedDemoHashesAlone)
{
    NewHome(true);
    MakeTitleMod();
    const std::string committed = kt::ReadText(kSource + "/demo/replays/acts.hash");
    const std::vector<std::string> want = Lines(committed);
    ASSERT_FALSE(want.empty());
    const std::vector<std::string> got =
        Lines(Play((int)want.size(), kt::ReadText(kSource + "/demo/replays/acts.txt")));
    EXPECT_EQ(want, got);
}

// Main screen: down to MODS, A opens the list, A switches the first mod,
// B goes back (and saves), B starts the first stage.
const char kToggleThenTitle[] = "5 -\n1 DOWN\n3 -\n1 A\n3 -\n1 A\n3 -\n1 B\n3 -\n1 B\n";

// The hashes (without their step numbers) of count frames from step first.
std::vector<std::string> Frames(const std::vector<std::string> &lines, size_t first, size_t count)
{
    std::vector<std::string> out;
    for (size_t i = first - 1; i < first - 1 + count && i < lines.size(); ++i)
        out.push_back(lines[i].substr(lines[i].find(' ') + 1));
    return out;
}

TEST_F(ModsPlayer, TheModsScreenSwitchesAModAndTheChoiceSurvivesARestart)
{
    NewHome(false);
    const int frames = 100;
    // The replay's last press is in step 22; the title follows.
    const size_t title = 23;
    const std::vector<std::string> plainToggle = Lines(Play(frames, kToggleThenTitle));
    const std::vector<std::string> plainTitle = Lines(Play(frames, kLooseTitle));
    MakeTitleMod();
    const std::vector<std::string> withMod = Lines(Play(frames, kLooseTitle, "--mod Blocky"));
    ASSERT_EQ("\n[Mods]\nBlocky=false\n", Modconfig());
    ASSERT_NE(plainTitle, withMod);

    const std::vector<std::string> toggled = Lines(Play(frames, kToggleThenTitle));
    EXPECT_EQ("\n[Mods]\nBlocky=true\n", Modconfig());
    ASSERT_EQ(plainToggle.size(), toggled.size());
    EXPECT_EQ(plainToggle[2], toggled[2]) << "the main screen";
    // The title, drawn with the mod's sheet, as in the --mod run (where it
    // began in step 7).
    const size_t titleFrames = frames - title + 1;
    EXPECT_EQ(Frames(withMod, 7, titleFrames), Frames(toggled, title, titleFrames));
    EXPECT_NE(Frames(plainTitle, 7, titleFrames), Frames(toggled, title, titleFrames));

    // After a restart the mod is on without touching the menu.
    EXPECT_EQ(withMod, Lines(Play(frames, kLooseTitle)));

    // Switched off again in the menu, it stays off.
    EXPECT_EQ(Frames(plainToggle, title, titleFrames),
              Frames(Lines(Play(frames, kToggleThenTitle)), title, titleFrames));
    EXPECT_EQ("\n[Mods]\nBlocky=false\n", Modconfig());
    EXPECT_EQ(plainTitle, Lines(Play(frames, kLooseTitle)));
}

TEST_F(ModsPlayer, ModOptionSwitchesAModOnForOneRunOnly)
{
    NewHome(true);
    const std::string replay = kt::ReadText(kSource + "/demo/replays/acts.txt");
    const std::string plain = Play(90, replay);
    MakeTitleMod();
    SetModconfig("[Mods]\nBlocky=false\n");

    const std::string forced = Play(90, replay, "--mod Blocky");
    EXPECT_NE(plain, forced);
    EXPECT_EQ("\n[Mods]\nBlocky=false\n", Modconfig());
    SetModconfig("[Mods]\nBlocky=true\n");
    EXPECT_EQ(forced, Play(90, replay));
    SetModconfig("[Mods]\nBlocky=false\n");
    EXPECT_EQ(plain, Play(90, replay));

    struct Case {
        std::string name, error;
    } cases[] = {
        { "Nope", "kestal: --mod Nope: there is no folder 'mods/Nope' in the home folder\n" },
        { "blocky", "kestal: --mod blocky: there is no folder 'mods/blocky' in the home folder\n" },
        { "../Blocky", "kestal: --mod ../Blocky: its folder name starts with '.'\n" },
        { "x/../Blocky", "kestal: --mod x/../Blocky: its folder name holds a space, '=', a slash or a control "
                         "character\n" },
    };
    for (const Case &c : cases) {
        kt::RunResult r = kt::Run(kKestal + " --headless --frames 5 --game " + kt::Quote(kGame) + " --home " +
                                  kt::Quote(home) + " --mod " + kt::Quote(c.name));
        EXPECT_EQ(1, r.exitCode) << c.name;
        EXPECT_EQ(c.error, r.err);
    }
    kt::RunResult r = kt::Run(kKestal + " --headless --frames 5 --game " + kt::Quote(kGame) + " --home " +
                              kt::Quote(kt::MakeTempDir()) + " --mod Blocky");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("kestal: --mod Blocky: there is no mods folder in the home folder\n", r.err);
}

// One damaged mod per row, switched on, over the title and the start of act
// 1: the game runs to the end and the log names the mod's file. Files the
// mod list refuses leave the game exactly as it is without the mod.
TEST_F(ModsPlayer, BadModsNeverStopTheGame)
{
    NewHome(true);
    const std::string replay = kt::ReadText(kSource + "/demo/replays/acts.txt");
    const int frames = 200;
    const std::string plain = Play(frames, replay, "--log");
    ASSERT_EQ((size_t)frames, Lines(plain).size());

    const std::vector<uint8_t> title = kt::ReadFile(kGame + "/Data/Sprites/Demo/Title.gif");
    struct Row {
        std::string file;          // below the mod's Data/ folder
        std::vector<uint8_t> data; // its contents
        std::string log;           // what the log must hold ("" for the file's path)
        bool refused;              // the mod list leaves it out
    };
    const Row rows[] = {
        { "Sprites/Demo/Title.gif", Noise(3000, 1), "", false },
        { "Sprites/Demo/Title.gif", std::vector<uint8_t>(title.begin(), title.begin() + 200), "", false },
        { "Sprites/Demo/Player.gif", Noise(40, 2), "", false },
        { "Scripts/Demo/TitleScreen.txt", Noise(2000, 3), "", false },
        { "Scripts/Players/Kestrel.txt", Noise(5000, 4), "", false },
        { "Game/GameConfig.bin", Noise(700, 5), "", false },
        { "Palettes/MasterPalette.act", Noise(10, 6), "", false },
        { "Animations/Kestrel.ani", Noise(300, 7), "", false },
        { "Stages/Meadow/Act1.bin", Noise(500, 8), "", false },
        { "Stages/Meadow/128x128Tiles.bin", Noise(900, 9), "", false },
        { "Stages/Meadow/16x16Tiles.gif", Noise(900, 10), "", false },
        { "Stages/Meadow/CollisionMasks.bin", Noise(900, 11), "", false },
        { "Stages/Meadow/StageConfig.bin", Noise(300, 12), "", false },
        { "Stages/Meadow/Backgrounds.bin", Noise(300, 13), "", false },
        { "Stages/Title/Act1.bin", Noise(64, 14), "", false },
        { "Music/Title.ogg", Noise(4000, 15), "", false },
        { "SoundFX/Jump.wav", Noise(100, 16), "", false },
        { "Game/GameConfig.bin", {}, "Mod 'Bad': 'Data/Game/GameConfig.bin' skipped: it is empty", true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        kt::Run("rm -rf " + kt::Quote(home + "/mods") + " " + kt::Quote(home + "/log.txt"));
        kt::WriteFile(home + "/mods/Bad/mod.ini", std::string("[Mod]\nName=Bad\n"));
        kt::WriteFile(home + "/mods/Bad/Data/" + row.file, row.data);
        SetModconfig("[Mods]\nBad=true\n");
        const std::string hashes = Play(frames, replay, "--log");
        EXPECT_EQ((size_t)frames, Lines(hashes).size());
        const std::string log = kt::ReadText(home + "/log.txt");
        const std::string want = row.log.empty() ? home + "/mods/Bad/Data/" + row.file : row.log;
        EXPECT_NE(std::string::npos, log.find(want)) << log;
        if (row.refused) {
            EXPECT_EQ(plain, hashes);
        }
    }

    // Refused by the mod list as a whole: the game is the game without it.
    const std::string outside = home + "/outside.gif";
    kt::WriteFile(outside, kt::GifOfPixels(256, 256, std::vector<uint8_t>(256 * 256, 2)));
    struct Whole {
        std::string what, log;
    } wholes[] = {
        { "binary mod.ini", "Mods: 'Bad' skipped: its mod.ini has no Name in [Mod]" },
        { "link out", "Mod 'Bad': 'Data/Sprites/Demo/Title.gif' skipped: it is a link leading out of its folder" },
    };
    for (const Whole &w : wholes) {
        SCOPED_TRACE(w.what);
        kt::Run("rm -rf " + kt::Quote(home + "/mods") + " " + kt::Quote(home + "/log.txt"));
        if (w.what == "binary mod.ini") {
            kt::WriteFile(home + "/mods/Bad/mod.ini", Noise(1000, 20));
            kt::WriteFile(home + "/mods/Bad/Data/Sprites/Demo/Title.gif", std::vector<uint8_t>(100, 7));
        }
        else {
            kt::WriteFile(home + "/mods/Bad/mod.ini", std::string("[Mod]\nName=Bad\n"));
            ASSERT_TRUE(tool::MakeParentDirs(home + "/mods/Bad/Data/Sprites/Demo/Title.gif"));
            ASSERT_EQ(0, symlink(outside.c_str(), (home + "/mods/Bad/Data/Sprites/Demo/Title.gif").c_str()));
        }
        SetModconfig("[Mods]\nBad=true\n");
        EXPECT_EQ(plain, Play(frames, replay, "--log"));
        EXPECT_NE(std::string::npos, kt::ReadText(home + "/log.txt").find(w.log));
    }
}

} // namespace
