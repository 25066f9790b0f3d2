// Sound effects and music against the real SDL_mixer. The mixer runs on
// SDL's dummy driver with its callback pulled by the test (MixerPull), so
// the mix (44100 Hz, 16-bit, stereo) holds exactly what the calls made
// before each pull put there.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include "3ds/Platform.hpp"
#include "Pack.hpp"
#include "3ds/Log.hpp"
#include "audio/Audio.hpp"
#include "audio/SoundFile.hpp"
#include "data/Reader.hpp"
#include "host/desktop/Host.hpp"
#include "host/desktop/HostAudio.hpp"
#include "support/MixerPull.hpp"
#include "support/ScriptSupport.hpp"
#include "support/TestSupport.hpp"

namespace {

const std::string kFixtures = std::string(KESTAL_SOURCE_DIR) + "/tests/data/audio/";
const long kFrameBytes = 4; // two 16-bit channels
const long kBytesPerSecond = 44100 * kFrameBytes;

struct Level {
    int left = 0, right = 0; // peak magnitude per side
};

class Capture
{
public:
    std::vector<uint8_t> bytes;

    long Size() const { return (long)bytes.size(); }

    // Mixes `seconds` more and returns the offset it started from.
    long Advance(double seconds)
    {
        long from = Size();
        kt::PullMix(&bytes, (long)(seconds * kBytesPerSecond));
        return from;
    }

    // Peak per side over the byte range [from, to).
    Level Peak(long from, long to) const
    {
        Level level;
        from -= from % kFrameBytes;
        for (long i = from; i + kFrameBytes <= to && i + kFrameBytes <= Size(); i += kFrameBytes) {
            int l = (int16_t)(bytes[i] | bytes[i + 1] << 8);
            int r = (int16_t)(bytes[i + 2] | bytes[i + 3] << 8);
            level.left = std::max(level.left, abs(l));
            level.right = std::max(level.right, abs(r));
        }
        return level;
    }

    // Frames from the first to the last non-silent one at or after `from`.
    long SignalSpan(long from) const
    {
        long first = -1, last = -1;
        for (long i = from - from % kFrameBytes; i + kFrameBytes <= Size(); i += kFrameBytes) {
            if (bytes[i] | bytes[i + 1] | bytes[i + 2] | bytes[i + 3]) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return first < 0 ? 0 : (last - first) / kFrameBytes + 1;
    }
};

bool Silent(const Level &l) { return l.left == 0 && l.right == 0; }
bool Loud(int peak) { return peak > 1000; }

class AudioMixerTest : public ::testing::Test
{
protected:
    std::string dir;
    char oldCwd[4096];
    Capture mix;
    bool driverUp = false;

    void SetUp() override
    {
        UseLooseFiles();
        globalSFXCount = stageSFXCount = 0;
        bgmVolume = sfxVolume = masterVolume = 100;
        trackID = -1;
        musicStatus = MUSIC_STOPPED;
        dir = kt::MakeTempDir();
        ASSERT_NE(getcwd(oldCwd, sizeof(oldCwd)), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);

        kt::GameConfigSpec config;
        config.soundEffects = { "Beep.wav", "Sub/Chime.ogg" };
        kt::WriteGameConfig(dir, config);
        kt::WriteFile(dir + "/Data/SoundFX/Beep.wav", kt::ReadFile(kFixtures + "Beep.wav"));
        kt::WriteFile(dir + "/Data/SoundFX/Sub/Chime.ogg", kt::ReadFile(kFixtures + "Chime.ogg"));
        kt::WriteFile(dir + "/Data/Music/Tune.ogg", kt::ReadFile(kFixtures + "Tune.ogg"));
    }

    void TearDown() override
    {
        ReleaseAudioDevice();
        if (driverUp)
            host::StopAudioDriver();
        kt::SetMixerPulling(false);
        UseLooseFiles();
        ASSERT_EQ(chdir(oldCwd), 0);
    }

    // Opens the mixer on the dummy driver, pulled by the test (global effects
    // load from whatever source the reader is set to), and mixes a little
    // silence.
    void Open()
    {
        kt::SetMixerPulling(true);
        ASSERT_TRUE(host::StartAudioDriver("dummy"));
        driverUp = true;
        ASSERT_EQ(InitAudioPlayback(), 1);
        ASSERT_TRUE(audioEnabled);
        ASSERT_TRUE(kt::MixerPullReady());
        mix.Advance(0.05);
        ASSERT_TRUE(Silent(mix.Peak(0, mix.Size())));
    }

    // Moves the game into a pack and points the reader at it, with no loose
    // Data/ folder left to fall back on.
    void UsePack()
    {
        std::vector<tool::PackFile> files;
        std::string error;
        ASSERT_TRUE(tool::CollectDataTree(dir, &files, &error)) << error;
        std::vector<uint8_t> pack;
        ASSERT_TRUE(tool::BuildPack(files, &pack, &error)) << error;
        std::string packDir = dir + "/packed";
        kt::WriteFile(packDir + "/Data.bin", pack);
        ASSERT_EQ(chdir(packDir.c_str()), 0);
        ASSERT_TRUE(CheckBinFile((packDir + "/Data.bin").c_str()));
    }
};

// Every global effect loads with its file's own bytes and plays once, for its
// length, from loose files and from a pack (which stores audio plain).
TEST_F(AudioMixerTest, GlobalEffectsLoadAndPlayOnceFromLooseFilesAndPack)
{
    for (bool packed : { false, true }) {
        SCOPED_TRACE(packed ? "pack" : "loose files");
        if (packed) {
            ReleaseAudioDevice();
            host::StopAudioDriver();
            driverUp = false;
            mix.bytes.clear();
            UsePack();
        }
        Open();
        ASSERT_EQ(globalSFXCount, 2);
        const char *files[] = { "Beep.wav", "Chime.ogg" };
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(files[i]);
            ASSERT_TRUE(sfxList[i].loaded);
            EXPECT_STREQ(sfxList[i].name, i == 0 ? "Beep.wav" : "Sub/Chime.ogg");
            std::vector<uint8_t> original = kt::ReadFile(kFixtures + files[i]);
            ASSERT_EQ(sfxList[i].length, (int)original.size());
            EXPECT_TRUE(std::equal(original.begin(), original.end(), sfxList[i].buffer));

            long start = mix.Size();
            PlaySfx(i, false);
            mix.Advance(0.6);
            Level level = mix.Peak(start, mix.Size());
            EXPECT_TRUE(Loud(level.left) && Loud(level.right)) << level.left << " " << level.right;
            // 0.25 s of tone, then nothing.
            long span = mix.SignalSpan(start);
            EXPECT_NEAR(span, 11025, 2); // the tone starts on a zero sample
        }
    }
}

TEST_F(AudioMixerTest, LoopingEffectPlaysOnUntilStopped)
{
    Open();
    PlaySfx(0, true);
    mix.Advance(0.8); // three times the effect's length
    long stop = mix.Size();
    StopSfx(0);
    EXPECT_TRUE(Loud(mix.Peak(stop - kBytesPerSecond / 10, stop).left));
    mix.Advance(0.5);
    EXPECT_TRUE(Silent(mix.Peak(stop, mix.Size())));

    // StopSfx of another slot leaves a playing effect alone.
    PlaySfx(0, true);
    StopSfx(1);
    long from = mix.Advance(0.5);
    EXPECT_TRUE(Loud(mix.Peak(from, mix.Size()).left));
    StopAllSfx();
    stop = mix.Advance(0.3);
    EXPECT_TRUE(Silent(mix.Peak(stop, mix.Size())));
}

TEST_F(AudioMixerTest, PanningPutsTheEffectOnOneSideAndStaysWithIt)
{
    Open();
    Level centre;
    struct Case {
        int pan;
        bool left, right;
    } cases[] = { { 0, true, true }, { -64, true, false }, { 64, false, true }, { -128, true, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pan);
        SetSfxAttributes(0, -1, (sbyte)c.pan);
        long from = mix.Advance(0.4);
        Level level = mix.Peak(from, mix.Size());
        StopSfx(0);
        EXPECT_EQ(Loud(level.left), c.left) << level.left;
        EXPECT_EQ(level.right == 0, !c.right) << level.right;
        EXPECT_EQ(level.left == 0, !c.left) << level.left;
        if (c.pan == 0)
            centre = level;
        if (c.pan == -64) { // half volume on its side
            EXPECT_NEAR((double)level.left / centre.left, 0.5, 0.05);
        }
        mix.Advance(0.2);
    }

    // An effect played normally afterwards is heard on both sides.
    PlaySfx(0, true);
    long from = mix.Advance(0.4);
    Level level = mix.Peak(from, mix.Size());
    EXPECT_TRUE(Loud(level.left) && Loud(level.right)) << level.left << " " << level.right;
}

TEST_F(AudioMixerTest, EffectVolumeFollowsTheSettings)
{
    Open();
    int peaks[2];
    int volumes[2] = { 100, 50 };
    for (int i = 0; i < 2; ++i) {
        sfxVolume = volumes[i];
        PlaySfx(0, true);
        long from = mix.Advance(0.4);
        peaks[i] = mix.Peak(from, mix.Size()).left;
        StopSfx(0);
        mix.Advance(0.2);
    }
    ASSERT_TRUE(Loud(peaks[0]));
    EXPECT_NEAR((double)peaks[1] / peaks[0], 0.5, 0.05);
}

// A sine at half of full scale that fades out, as a 16-bit mono WAV file.
std::vector<uint8_t> LoudTone(int hz, double seconds)
{
    const int rate = 44100, frames = (int)(rate * seconds);
    std::vector<uint8_t> wav;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back((uint8_t)(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { wav.push_back((uint8_t)v); wav.push_back((uint8_t)(v >> 8)); };
    wav.insert(wav.end(), { 'R', 'I', 'F', 'F' });
    put32(36 + frames * 2);
    wav.insert(wav.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav.insert(wav.end(), { 'd', 'a', 't', 'a' });
    put32(frames * 2);
    for (int i = 0; i < frames; ++i) {
        const double fade = 1.0 - (double)i / frames;
        put16((uint16_t)(int16_t)lrint(16000.0 * fade * sin(2 * M_PI * hz * i / rate)));
    }
    return wav;
}

// Effects fired again and again on every channel at once pile up far past
// full scale: the limiter turns them down smoothly (its gain eases in and
// out, and a soft knee bends what gets past), so the loudest sample stands
// alone instead of being one of a flattened run at the ceiling, and the mix
// never clips.
TEST_F(AudioMixerTest, SpammedEffectsAreShapedByTheLimiterNotFlattened)
{
    kt::GameConfigSpec config;
    config.soundEffects = { "Zap.wav", "Low.wav" };
    kt::WriteGameConfig(dir, config);
    kt::WriteFile(dir + "/Data/SoundFX/Zap.wav", LoudTone(660, 0.25));
    kt::WriteFile(dir + "/Data/SoundFX/Low.wav", LoudTone(110, 0.5));
    Open();
    const long from = mix.Size();
    for (int burst = 0; burst < 40; ++burst) {
        PlaySfx(burst % 5 == 0 ? 1 : 0, false);
        mix.Advance(0.011 + 0.003 * (burst % 4));
    }
    mix.Advance(0.3);
    int peak = 0;
    for (long i = from; i + 1 < mix.Size(); i += 2) peak = std::max(peak, abs((int)(int16_t)(mix.bytes[i] | mix.bytes[i + 1] << 8)));
    ASSERT_GT(peak, 20000) << "too quiet to have reached the limiter";
    EXPECT_LT(peak, 32767) << "the mix reached full scale";
    // The longest run of one side's samples at the peak.
    int longest = 0, atPeak = 0;
    for (int side = 0; side < 2; ++side) {
        int run = 0;
        for (long i = from + side * 2; i + 1 < mix.Size(); i += kFrameBytes) {
            const int v = abs((int)(int16_t)(mix.bytes[i] | mix.bytes[i + 1] << 8));
            run = v == peak ? run + 1 : 0;
            atPeak += v == peak;
            longest = std::max(longest, run);
        }
    }
    EXPECT_LE(longest, 2) << "a run of " << longest << " samples at the peak " << peak;
    EXPECT_LT(atPeak, 20) << atPeak << " samples sit at the peak " << peak;
}

TEST_F(AudioMixerTest, MusicLoopsPausesResumesAndStops)
{
    Open();
    SetMusicTrack((char *)"Tune.ogg", 3, true);
    EXPECT_STREQ(musicTracks[3].fileName, "Data/Music/Tune.ogg");
    long start = mix.Size();
    EXPECT_TRUE(PlayMusic(3));
    EXPECT_EQ(musicStatus.load(), MUSIC_PLAYING);
    EXPECT_EQ(trackID, 3);

    // Three times the track's half second: still playing.
    mix.Advance(1.5);
    EXPECT_EQ(musicStatus.load(), MUSIC_PLAYING);
    EXPECT_TRUE(Loud(mix.Peak(start, mix.Size()).left));
    long pause = mix.Size();
    PauseSound();
    EXPECT_TRUE(Loud(mix.Peak(pause - kBytesPerSecond / 5, pause).right));
    EXPECT_EQ(musicStatus.load(), MUSIC_PAUSED);
    mix.Advance(0.5);
    long resume = mix.Size();
    ResumeSound();
    EXPECT_TRUE(Silent(mix.Peak(pause, resume)));
    EXPECT_EQ(musicStatus.load(), MUSIC_PLAYING);
    mix.Advance(0.5);

    long stop = mix.Size();
    StopMusic();
    EXPECT_TRUE(Loud(mix.Peak(resume, stop).left));
    EXPECT_EQ(musicStatus.load(), MUSIC_STOPPED);
    EXPECT_EQ(trackID, 3);
    mix.Advance(0.3);
    EXPECT_TRUE(Silent(mix.Peak(stop, mix.Size())));
}

// A track without looping plays once; the mixer then reports it done.
TEST_F(AudioMixerTest, MusicWithoutLoopEndsAndReportsReadyFromPack)
{
    UsePack();
    Open();
    SetMusicTrack((char *)"Tune.ogg", 0, false);
    long start = mix.Size();
    ASSERT_TRUE(PlayMusic(0));
    mix.Advance(0.25);
    EXPECT_EQ(musicStatus.load(), MUSIC_PLAYING);
    mix.Advance(0.95);
    EXPECT_EQ(musicStatus.load(), MUSIC_READY);
    EXPECT_NEAR(mix.SignalSpan(start), 22050, 2);
}

// A music file is judged by its size and its first bytes before it is read:
// one past the limit (said in the log with both numbers) or one that starts
// like no sound file is refused having read almost nothing of it, however
// large it is; neither is held in memory.
TEST_F(AudioMixerTest, MusicPastTheSizeLimitOrWithoutASignatureIsRefusedUnread)
{
    Open();
    const long long big = 100ll << 20;
    ASSERT_GT(big, (long long)SOUNDFILE_SIZE_MAX);
    kt::WriteFile(dir + "/Data/Music/Big.ogg", std::string("OggS"));
    ASSERT_EQ(truncate((dir + "/Data/Music/Big.ogg").c_str(), big), 0);
    kt::WriteFile(dir + "/Data/Music/Zero.ogg", std::string());
    ASSERT_EQ(truncate((dir + "/Data/Music/Zero.ogg").c_str(), 32 << 20), 0);
    struct Case {
        const char *file;
        std::string logged;
    } cases[] = {
        { "Big.ogg", "Music Data/Music/Big.ogg refused: 104857600 bytes, more than the 67108864 a sound file may have" },
        { "Zero.ogg", "Music Data/Music/Zero.ogg refused: neither WAV nor Ogg Vorbis" },
    };
    forceDebugLog = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        SetMusicTrack((char *)c.file, 2, false);
        readPos = 0;
        ::testing::internal::CaptureStderr();
        PlayMusic(2);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.logged), std::string::npos) << err;
        EXPECT_LE(readPos, 1 << 20) << "bytes read of the file";
    }
    forceDebugLog = false;
}

TEST_F(AudioMixerTest, MusicVolumeAndStatusRules)
{
    Open();
    SetMusicTrack((char *)"Tune.ogg", 0, true);
    ASSERT_TRUE(PlayMusic(0));
    EXPECT_EQ(PlatformMixVolumeMusic(-1), 100);

    struct Case {
        int volume, mixer, master;
    } cases[] = { { 150, 128, 100 }, { 64, 64, 64 }, { -5, 0, 0 } };
    for (const Case &c : cases) {
        SetMusicVolume(c.volume);
        EXPECT_EQ(PlatformMixVolumeMusic(-1), c.mixer) << c.volume;
        EXPECT_EQ(masterVolume, c.master) << c.volume;
    }

    // The settings' music volume scales what the mixer is given.
    bgmVolume = 50;
    ASSERT_TRUE(PlayMusic(0));
    EXPECT_EQ(PlatformMixVolumeMusic(-1), 50);
    SetMusicVolume(100);
    EXPECT_EQ(PlatformMixVolumeMusic(-1), 50);

    // Out of range: the music stops.
    EXPECT_FALSE(PlayMusic(16));
    EXPECT_EQ(musicStatus.load(), MUSIC_STOPPED);
    EXPECT_FALSE(PlayMusic(-1));

    // A missing file leaves the status at loading, and pausing keeps it.
    SetMusicTrack((char *)"Missing.ogg", 5, false);
    EXPECT_TRUE(PlayMusic(5));
    EXPECT_EQ(musicStatus.load(), MUSIC_LOADING);
    PauseSound();
    EXPECT_EQ(musicStatus.load(), MUSIC_LOADING);
    ResumeSound();
    EXPECT_EQ(musicStatus.load(), MUSIC_LOADING);
}

// Files the mixer cannot decode leave their slot empty; playing an empty or
// out-of-range slot does nothing; a slot loaded again frees the old effect.
TEST_F(AudioMixerTest, BadEffectsLeaveTheirSlotEmpty)
{
    std::vector<uint8_t> wav = kt::ReadFile(kFixtures + "Beep.wav");
    kt::WriteFile(dir + "/Data/SoundFX/Cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 30));
    kt::WriteFile(dir + "/Data/SoundFX/Noise.wav", std::string("RIFF....WAVEjunkjunkjunkjunk"));
    kt::WriteFile(dir + "/Data/SoundFX/Empty.wav", std::string());
    // A header claiming no channels sent the mixer's converter off the stack.
    std::vector<uint8_t> silent = wav;
    silent[22] = silent[23] = 0;
    kt::WriteFile(dir + "/Data/SoundFX/NoChannels.wav", silent);
    Open();
    const char *bad[] = { "Cut.wav", "Noise.wav", "Empty.wav", "Missing.wav", "NoChannels.wav" };
    for (const char *name : bad) {
        LoadSfx((char *)name, 10);
        EXPECT_FALSE(sfxList[10].loaded) << name;
    }
    std::string longName(120, 'a');
    LoadSfx((char *)longName.c_str(), 11);
    EXPECT_FALSE(sfxList[11].loaded);

    long from = mix.Size();
    PlaySfx(10, true);
    PlaySfx(-1, true);
    PlaySfx(256, true);
    SetSfxAttributes(10, -1, 0);
    SetSfxAttributes(1000, -1, 0);
    mix.Advance(0.3);
    EXPECT_TRUE(Silent(mix.Peak(from, mix.Size())));

    // A good file into a used slot replaces it; a bad one leaves it.
    LoadSfx((char *)"Beep.wav", 1);
    EXPECT_STREQ(sfxList[1].name, "Beep.wav");
    LoadSfx((char *)"Noise.wav", 1);
    EXPECT_TRUE(sfxList[1].loaded);
    EXPECT_STREQ(sfxList[1].name, "Beep.wav");
}

// Music the mixer cannot decode: the track still counts as playing, nothing
// is heard, and the previous music has stopped.
TEST_F(AudioMixerTest, UndecodableMusicPlaysNothing)
{
    std::vector<uint8_t> ogg = kt::ReadFile(kFixtures + "Tune.ogg");
    kt::WriteFile(dir + "/Data/Music/Cut.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60));
    kt::WriteFile(dir + "/Data/Music/Junk.ogg", std::string("OggS and then nothing a decoder wants"));
    kt::WriteFile(dir + "/Data/Music/Text.ogg", std::string("not music at all"));
    kt::WriteFile(dir + "/Data/Music/Empty.ogg", std::string());
    // Each of these once reached a fault in the mixer's own readers: a
    // converter sent off the stack, a stream closed twice, a copy of the
    // file never freed.
    std::vector<uint8_t> wav = kt::ReadFile(kFixtures + "Beep.wav");
    wav[22] = wav[23] = 0;
    kt::WriteFile(dir + "/Data/Music/NoChannels.wav", wav);
    kt::WriteFile(dir + "/Data/Music/Noise.wav", std::string("RIFF....WAVEjunkjunkjunkjunkjunkjunk"));
    std::vector<uint8_t> midi(204);
    for (size_t i = 0; i < midi.size(); ++i) midi[i] = (uint8_t)(i * 37 + 11);
    memcpy(midi.data(), "MThd", 4);
    kt::WriteFile(dir + "/Data/Music/Song.mid", midi);
    // Well-formed pages around a setup header the decoder refuses: the
    // stream is handed over and must come back closed exactly once.
    std::vector<uint8_t> setup = kt::ReadFile(kFixtures + "Chime.ogg");
    ASSERT_EQ(setup[167], 5); // the setup header's packet type, on the second page
    setup[167] = 7;
    kt::FixOggPageChecksum(setup, 58);
    kt::WriteFile(dir + "/Data/Music/Setup.ogg", setup);
    Open();
    SetMusicTrack((char *)"Tune.ogg", 0, true);
    ASSERT_TRUE(PlayMusic(0));
    const char *bad[] = { "Cut.ogg", "Junk.ogg", "Text.ogg", "Empty.ogg", "NoChannels.wav", "Noise.wav", "Song.mid",
                          "Setup.ogg" };
    for (const char *name : bad) {
        SCOPED_TRACE(name);
        SetMusicTrack((char *)name, 1, true);
        long from = mix.Size();
        EXPECT_TRUE(PlayMusic(1));
        EXPECT_EQ(musicStatus.load(), MUSIC_PLAYING);
        EXPECT_EQ(musicTracks[1].mus, nullptr);
        mix.Advance(0.2);
        EXPECT_TRUE(Silent(mix.Peak(from, mix.Size())));
    }
}

// A file named by several slots is decoded once and shared; the shared copy
// goes with the last slot holding it, and the decoded total stays bounded.
TEST_F(AudioMixerTest, SameEffectIsDecodedOnceAndTheDecodedTotalIsBounded)
{
    // 8 kHz 8-bit mono: each byte becomes four to five and a half stereo
    // 16-bit frames (the mixer's rate conversion is coarse), 16 to 22 bytes,
    // so 1.1 MB decode to more than half the engine's limit.
    auto wav = [](uint8_t tone) {
        const uint32_t frames = 1100000;
        std::vector<uint8_t> b = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                   1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a' };
        for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(frames >> (8 * i)));
        for (uint32_t i = 0; i < frames; ++i) b.push_back((uint8_t)(128 + ((i / tone) % 2 ? 60 : -60)));
        return b;
    };
    kt::WriteFile(dir + "/Data/SoundFX/Long1.wav", wav(9));
    kt::WriteFile(dir + "/Data/SoundFX/Long2.wav", wav(13));
    Open();
    const long long before = sfxDecodedBytes;
    LoadSfx((char *)"Long1.wav", 10);
    ASSERT_TRUE(sfxList[10].loaded);
    const long long one = sfxDecodedBytes - before;
    EXPECT_GT(one, SFX_DECODED_MAX / 2);
    EXPECT_LT(one, SFX_DECODED_MAX);
    for (int slot = 11; slot < 20; ++slot) {
        LoadSfx((char *)"Long1.wav", (byte)slot);
        ASSERT_TRUE(sfxList[slot].loaded);
        EXPECT_EQ(sfxList[slot].chunk, sfxList[10].chunk);
    }
    EXPECT_EQ(sfxDecodedBytes - before, one);

    LoadSfx((char *)"Long2.wav", 20);
    EXPECT_FALSE(sfxList[20].loaded);
    EXPECT_EQ(sfxDecodedBytes - before, one);

    // The first holder takes another file (the global effect already
    // loaded, so again no new copy); the others still play the shared one.
    LoadSfx((char *)"Beep.wav", 10);
    EXPECT_EQ(sfxList[10].chunk, sfxList[0].chunk);
    long from = mix.Size();
    PlaySfx(15, false);
    mix.Advance(0.3);
    EXPECT_TRUE(Loud(mix.Peak(from, mix.Size()).left));
    StopAllSfx();
    EXPECT_EQ(sfxDecodedBytes - before, one);
}

// Stage effects sit after the global ones and go with ReleaseStageSfx; the
// global ones stay until ReleaseGlobalSfx.
TEST_F(AudioMixerTest, StageEffectsFollowTheGlobalOnesAndReleaseAlone)
{
    Open();
    stageSFXCount = 2;
    LoadSfx((char *)"Sub/Chime.ogg", (byte)(globalSFXCount + 0));
    LoadSfx((char *)"Beep.wav", (byte)(globalSFXCount + 1));
    ASSERT_TRUE(sfxList[2].loaded && sfxList[3].loaded);
    PlaySfx(3, true);
    ReleaseStageSfx();
    long from = mix.Advance(0.3);
    EXPECT_TRUE(Silent(mix.Peak(from, mix.Size())));
    EXPECT_FALSE(sfxList[2].loaded || sfxList[3].loaded);
    EXPECT_EQ(sfxList[3].buffer, nullptr);
    EXPECT_EQ(stageSFXCount, 0);
    EXPECT_TRUE(sfxList[0].loaded && sfxList[1].loaded);
    ReleaseGlobalSfx();
    EXPECT_FALSE(sfxList[0].loaded || sfxList[1].loaded);
    EXPECT_EQ(globalSFXCount, 0);

    // More stage effects claimed than slots exist: release stays in the table.
    globalSFXCount = 200;
    stageSFXCount = 200;
    ReleaseStageSfx();
    EXPECT_EQ(stageSFXCount, 0);
}

// Scripts number stage effects after the global ones: PlayStageSfx(0)
// plays slot 2 here, which StopSfx(2) and StopStageSfx(0) stop; slot 0 (a
// global effect of the same sound) is never started.
TEST_F(AudioMixerTest, ScriptsPlayStageEffectsAfterTheGlobalOnes)
{
    Open();
    stageSFXCount = 1;
    LoadSfx((char *)"Beep.wav", (byte)globalSFXCount);
    ASSERT_EQ(globalSFXCount, 2);
    kt::CompileFresh("sub ObjectMain\nPlayStageSfx(0,1)\nendsub\n");
    kt::RunMain();
    long from = mix.Advance(0.3);
    EXPECT_TRUE(Loud(mix.Peak(from, mix.Size()).left));
    StopSfx(2);
    from = mix.Advance(0.3);
    EXPECT_TRUE(Silent(mix.Peak(from, mix.Size())));

    kt::CompileFresh("sub ObjectMain\nPlayStageSfx(0,1)\nStopStageSfx(0)\nendsub\n");
    kt::RunMain();
    from = mix.Advance(0.3);
    EXPECT_TRUE(Silent(mix.Peak(from, mix.Size())));
    ClearScriptData();
}

// Headless with no driver asked for, the engine's start-up opens no device
// (no audio subsystem even), yet sound is on: effects and music the engine's
// own checks accept count as loaded and play calls succeed, so the game runs
// as it would with sound. Each effect is one of its own: releasing them
// gives back every byte they were counted for.
TEST_F(AudioMixerTest, HeadlessRunsOnTheSilentMixer)
{
    host::Configure(host::Options());
    PlatformInitAudio();
    ASSERT_EQ(InitAudioPlayback(), 1);
    EXPECT_TRUE(audioEnabled);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    ASSERT_EQ(globalSFXCount, 2);
    EXPECT_TRUE(sfxList[0].loaded);
    EXPECT_TRUE(sfxList[1].loaded);
    EXPECT_NE(sfxList[0].chunk, sfxList[1].chunk);
    EXPECT_GT(sfxDecodedBytes, 0);
    PlaySfx(0, true);
    StopSfx(0);
    SetMusicTrack((char *)"Tune.ogg", 0, true);
    EXPECT_TRUE(PlayMusic(0));
    EXPECT_EQ(musicStatus.load(), MUSIC_PLAYING);
    StopMusic();
    ReleaseAudioDevice();
    EXPECT_EQ(sfxDecodedBytes, 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// A window run whose sound library cannot be loaded goes on without sound,
// saying so once; so does a test's driver.
TEST_F(AudioMixerTest, AMissingMixerLibraryTurnsSoundOff)
{
    host::SetSdlLibraryNames(nullptr, "libkestal-no-such-mixer.so");
    host::Options window;
    window.headless = false;
    host::Configure(window);
    testing::internal::CaptureStderr();
    PlatformInitAudio();
    EXPECT_EQ(InitAudioPlayback(), 1);
    const bool started = host::StartAudioDriver("dummy");
    std::string err = testing::internal::GetCapturedStderr();
    host::SetSdlLibraryNames(nullptr, nullptr);
    host::Configure(host::Options());
    EXPECT_FALSE(audioEnabled);
    EXPECT_EQ(globalSFXCount, 0);
    EXPECT_FALSE(started);
    EXPECT_NE(err.find("kestal: sound is off: cannot load libkestal-no-such-mixer.so"), std::string::npos) << err;
    EXPECT_NE(err.find("kestal: no sound: cannot load libkestal-no-such-mixer.so"), std::string::npos) << err;
}

// No audio device: start-up goes on, every audio call is a silent no-op.
TEST_F(AudioMixerTest, MixerThatCannotOpenOnlyDisablesAudio)
{
    host::StartAudioDriver("no-such-driver");
    driverUp = true;
    EXPECT_EQ(InitAudioPlayback(), 1);
    EXPECT_FALSE(audioEnabled);
    EXPECT_EQ(globalSFXCount, 0);
    EXPECT_FALSE(sfxList[0].loaded);
    PlaySfx(0, false);
    SetSfxAttributes(0, 0, 10);
    StopSfx(0);
    SetMusicTrack((char *)"Tune.ogg", 0, true);
    EXPECT_FALSE(PlayMusic(0));
    PauseSound();
    ResumeSound();
    SetMusicVolume(40);
    EXPECT_EQ(masterVolume, 40);
    StopMusic();
    EXPECT_EQ(musicStatus.load(), MUSIC_STOPPED);
}

} // namespace
