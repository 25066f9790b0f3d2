// The built demo with one file damaged at a time, played headless: each
// damage once made the player crash, hang, overflow, leak or spend minutes
// and gigabytes. Now every run reaches its last frame, exits normally and
// says in the log what it refused or cut. The sanitizer build runs the same
// table, where a fault stops the player instead.
#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kSource = KESTAL_SOURCE_DIR;
const std::string kDemo = std::string(KESTAL_BINARY_DIR) + "/demo";
const std::string kReplay = kSource + "/demo/replays/acts.txt";

// A game config or stage config string: one length byte, no terminator.
std::string Field(const std::string &text) { return std::string(1, (char)text.size()) + text; }

// The title stage's StageConfig with its sound list replaced: no scripts of
// its own, then the effects named.
void TitleSounds(const std::string &data, const std::vector<std::string> &names)
{
    const std::string path = data + "/Stages/Title/StageConfig.bin";
    std::vector<uint8_t> config = kt::ReadFile(path);
    ASSERT_GE(config.size(), 99u);
    ASSERT_EQ(config[97], 0) << "the title stage now lists scripts of its own";
    config.resize(98);
    config.push_back((uint8_t)names.size());
    for (const std::string &n : names) {
        const std::string f = Field(n);
        config.insert(config.end(), f.begin(), f.end());
    }
    kt::WriteFile(path, config);
}

// Inserts lines at the start of a subroutine of a script.
void IntoSub(const std::string &script, const std::string &sub, const std::string &lines)
{
    std::vector<uint8_t> raw = kt::ReadFile(script);
    std::string text(raw.begin(), raw.end());
    const std::string header = "sub " + sub + "\n";
    const size_t at = text.find(header);
    ASSERT_NE(at, std::string::npos) << script << " has no " << sub;
    text.insert(at + header.size(), lines);
    kt::WriteFile(script, text);
}

const char kEndlessLoop[] = "\twhile Object.Value0 == Object.Value0\n\t\tObject.Value1++\n\tloop\n";

struct Damage {
    const char *what;
    // Changes the copy of the demo's Data/ folder.
    std::function<void(const std::string &data)> apply;
    int frames;
    // Each must appear in the log.
    std::vector<std::string> logged;
    // Lines that must appear at most once (a file read once, not per use).
    std::vector<std::string> once;
};

class DamagedGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!kt::FileExists(kDemo + "/Data.bin"))
            GTEST_SKIP() << "the demo was not built (needs python3 with Pillow, sox and oggenc)";
        root = kt::MakeTempDir();
        game = root + "/game";
        home = root + "/home";
        fs::create_directories(home);
        fs::create_directories(game);
        fs::copy(kDemo + "/Data", game + "/Data", fs::copy_options::recursive);
    }

    // Packs the damaged tree into the home folder, where the player looks
    // for its data pack.
    void Pack()
    {
        kt::RunResult r = kt::Run(kt::Quote(KESTAL_TOOL_BIN) + " pack create " + kt::Quote(home + "/Data.bin") + " " +
                                  kt::Quote(game));
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }

    std::string Command(int frames) const
    {
        std::string cmd = kt::Quote(KESTAL_BIN) + " --game " + kt::Quote(game) + " --home " + kt::Quote(home) +
                          " --headless --log --input " + kt::Quote(kReplay);
        if (frames > 0)
            cmd += " --frames " + std::to_string(frames) + " --hash " + kt::Quote(home + "/frames.hash");
        return cmd;
    }

    std::string Log() const { return kt::FileExists(home + "/log.txt") ? kt::ReadText(home + "/log.txt") : ""; }

    std::string root, game, home;
};

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The step of the last frame a hash file lists.
int LastStep(const std::string &hashes)
{
    const size_t end = hashes.find_last_not_of('\n');
    if (end == std::string::npos)
        return -1;
    const size_t start = hashes.rfind('\n', end);
    return atoi(hashes.c_str() + (start == std::string::npos ? 0 : start + 1));
}

TEST_F(DamagedGameTest, EachDamageIsRefusedOrCutAndTheGamePlaysOn)
{
    const Damage damages[] = {
        { "an effect whose header says it has no channels",
          [](const std::string &data) {
              std::vector<uint8_t> wav = kt::ReadFile(data + "/SoundFX/Jump.wav");
              wav[22] = wav[23] = 0;
              kt::WriteFile(data + "/SoundFX/Jump.wav", wav);
          },
          30, { "Sound effect Data/SoundFX/Jump.wav refused: WAV channel count out of range" }, {} },
        { "a script loop that never ends",
          [](const std::string &data) { IntoSub(data + "/Scripts/Demo/TitleScreen.txt", "ObjectMain", kEndlessLoop); },
          8, { "Script: sub ObjectMain of object type 2 'TitleScreen' (Demo/TitleScreen.txt) ended, still looping "
               "after 4194304 words" }, {} },
        { "switches nested 20,000 deep",
          [](const std::string &data) {
              std::string text = "\nsub ObjectPlayerInteraction\n";
              for (int i = 0; i < 20000; ++i) text += "switch Object.Value0\ncase " + std::to_string(i) + "\n";
              for (int i = 0; i < 20000; ++i) text += "endswitch\n";
              text += "endsub\n";
              std::vector<uint8_t> script = kt::ReadFile(data + "/Scripts/Demo/TitleScreen.txt");
              script.insert(script.end(), text.begin(), text.end());
              kt::WriteFile(data + "/Scripts/Demo/TitleScreen.txt", script);
          },
          8, { "Script: jump table or block stack full, line dropped" }, {} },
        { "script values at the ends of the int range",
          [](const std::string &data) {
              IntoSub(data + "/Scripts/Demo/TitleScreen.txt", "ObjectMain",
                      "\tPlayer.Speed = 2147483647\n\tDefaultGravityFalse()\n"
                      "\tPlayer.GravityStrength = 2147483647\n\tDefaultGravityTrue()\n"
                      "\tSin(TempValue0, -2147483648)\n"
                      "\tPlayer.XPos = 2147483647\n\tPlayer.YPos = -2147483648\n"
                      "\tPlayerObjectCollision(C_PLATFORM, -8, -8, 8, 8)\n"
                      "\tPlayerObjectCollision(C_BOX, -8, -8, 8, 8)\n"
                      "\tObject.Value7 = Object.OutOfBounds\n"
                      "\tXScrollOffset = -2147483648\n");
          },
          30, {}, {} },
        { "music that is no music the engine plays",
          [](const std::string &data) {
              std::vector<uint8_t> midi(204);
              for (size_t i = 0; i < midi.size(); ++i) midi[i] = (uint8_t)(i * 37 + 11);
              memcpy(midi.data(), "MThd", 4);
              kt::WriteFile(data + "/Music/Title.ogg", midi);
          },
          30, { "Music Data/Music/Title.ogg refused: neither WAV nor Ogg Vorbis" }, {} },
        { "music whose first codebook is no complete code, with right checksums",
          [](const std::string &data) {
              std::vector<uint8_t> ogg = kt::ReadFile(data + "/Music/Title.ogg");
              // The setup header follows the comment header on the second
              // page; its first codeword length (5 bits from bit 130 of the
              // packet) gets its lowest bit flipped.
              const size_t page = 58, lacing = page + 27;
              size_t at = lacing + ogg[page + 26], i = 0;
              for (; ogg[lacing + i] == 255; ++i) at += 255;
              at += ogg[lacing + i];
              ogg[at + 16] ^= 4;
              kt::FixOggPageChecksum(ogg, page);
              kt::WriteFile(data + "/Music/Title.ogg", ogg);
          },
          30, { "Music Data/Music/Title.ogg refused: Vorbis codebook is not a complete code" }, {} },
        { "a stage listing one long Ogg as 249 effects",
          [](const std::string &data) {
              fs::copy_file(data + "/Music/Meadow.ogg", data + "/SoundFX/Long.ogg");
              TitleSounds(data, std::vector<std::string>(249, "Long.ogg"));
          },
          5, {}, { "Loaded File 'Data/SoundFX/Long.ogg'" } },
        { "a stage whose effects decode to more than the engine holds",
          [](const std::string &data) {
              std::vector<std::string> names;
              for (int i = 0; i < 16; ++i) {
                  names.push_back("L" + std::to_string(i) + ".ogg");
                  fs::copy_file(data + "/Music/Meadow.ogg", data + "/SoundFX/" + names.back());
              }
              TitleSounds(data, names);
          },
          5, { "refused: decoded effects would pass 32 MiB" }, {} },
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        fs::remove_all(root);
        SetUp();
        d.apply(game + "/Data");
        Pack();
        const kt::RunResult r = kt::Run(Command(d.frames));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(LastStep(kt::ReadText(home + "/frames.hash")), d.frames);
        const std::string log = Log();
        for (const std::string &line : d.logged) EXPECT_NE(log.find(line), std::string::npos) << line;
        for (const std::string &line : d.once) EXPECT_EQ(Count(log, line), 1u) << line;
    }
}

// A termination signal ends a run stuck in a script loop through the normal
// shutdown: the music stops, the settings are written, the status is 0.
TEST_F(DamagedGameTest, ASignalEndsAGameStuckInAScriptLoop)
{
    IntoSub(game + "/Data/Scripts/Demo/TitleScreen.txt", "ObjectMain", kEndlessLoop);
    Pack();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", ("exec " + Command(0) + " >/dev/null 2>&1").c_str(), (char *)nullptr);
        _exit(127);
    }
    const std::string budgetLine = "ended, still looping after";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (Log().find(budgetLine) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const size_t before = Log().size();
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the player went on after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(Log().find("StopMusic() called", before), std::string::npos) << "no shutdown after the signal";
    EXPECT_TRUE(kt::FileExists(home + "/settings.ini"));
}

} // namespace
