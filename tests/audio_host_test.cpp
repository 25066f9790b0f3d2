// The player program's audio in a headless run: the mixer opens on SDL's
// dummy driver, the global effects load, and shutdown releases everything.
#include <gtest/gtest.h>

#include "support/TestSupport.hpp"

namespace {

TEST(AudioHost, HeadlessRunOpensTheDummyMixerAndShutsDownCleanly)
{
    std::string game = kt::MakeTempDir();
    kt::GameConfigSpec config;
    config.soundEffects = { "Beep.wav", "Nope.wav" };
    kt::WriteGameConfig(game, config);
    kt::WriteFile(game + "/Data/SoundFX/Beep.wav",
                  kt::ReadFile(std::string(KESTAL_SOURCE_DIR) + "/tests/data/audio/Beep.wav"));

    kt::RunResult r = kt::Run(kt::Quote(KESTAL_BIN) + " --headless --frames 5 --log --game " + kt::Quote(game));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("Unable to init SDL mixer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Unable to read sfx"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Loaded File 'Data/SoundFX/Beep.wav'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Couldn't load file 'Data/SoundFX/Nope.wav'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("StopMusic() called"), std::string::npos) << r.err;
}

} // namespace
