#ifndef KESTAL_AUDIO_HPP
#define KESTAL_AUDIO_HPP

// Sound-effect slots and music tracks, played through the mixer behind
// src/3ds/Platform.hpp. The mixer decodes and mixes on its own thread; the
// only engine state that thread writes is musicStatus (from MixHook).

#include <stdint.h>

#include <atomic>

#include "3ds/Platform.hpp"

typedef uint8_t byte;
typedef int8_t sbyte;

#define SFX_COUNT 256
#define TRACK_COUNT 16
#define CHANNEL_COUNT 4

// The mixer's output: 44100 Hz, signed 16-bit little-endian, stereo.
#define MIX_FREQUENCY 44100
#define MIX_FORMAT 0x8010
#define MIX_CHANNELS 2
#define MIX_CHUNKSIZE 1024

// Effects are decoded whole when they load; together they may take at most
// this much memory (about three minutes of the mixer's stereo output).
#define SFX_DECODED_MAX (32 * 1024 * 1024)

enum MusicStatuses {
    MUSIC_STOPPED = 0,
    MUSIC_PLAYING = 1,
    MUSIC_PAUSED = 2,
    MUSIC_LOADING = 3,
    MUSIC_READY = 4,
};

struct SFXInfo {
    char name[64]; // path under "Data/SoundFX/"; empty when the slot is free
    // Slots that name the same file share one decoded chunk and its bytes;
    // the last slot holding them frees them.
    PlatformChunk *chunk;
    byte *buffer; // the file's bytes as loaded
    int length;
    bool loaded;
    // What the chunk counts toward SFX_DECODED_MAX.
    long long decodedBytes;
};

struct TrackInfo {
    char fileName[64]; // full logical path, "Data/Music/..."
    bool trackLoop;
    PlatformMusic *mus;
    // The mixer streams from these bytes while the track plays, so the slot
    // keeps them until it is loaded again or the device closes.
    byte *buffer;
    int length;
};

struct ChannelInfo {
    int sampleLength;
    short *samplePtr;
    int sfxID;
    byte loopSFX;
    sbyte pan;
};

extern SFXInfo sfxList[SFX_COUNT];
extern int globalSFXCount;
extern int stageSFXCount;
extern TrackInfo musicTracks[TRACK_COUNT];
extern std::atomic<int> musicStatus;
extern int trackID;
extern int masterVolume;
extern int bgmVolume;
extern int sfxVolume;
// Bytes the mixer holds for the decoded effects now loaded.
extern long long sfxDecodedBytes;
extern bool audioEnabled;
extern ChannelInfo sfxChannels[CHANNEL_COUNT];

int InitAudioPlayback();
void LoadGlobalSfx();
void LoadSfx(char *filePath, byte sfxID);
// Plays slot sfx on a free mixer channel; loop repeats it until stopped.
void PlaySfx(int sfx, bool loop);
// Plays slot sfx panned (negative: left, positive: right, 0: centre) on the
// one mixer channel kept for panned effects. loopCount is the number of
// repeats after the first play; negative repeats until stopped.
void SetSfxAttributes(int sfx, int loopCount, sbyte pan);
// Silences every channel still playing slot sfx.
void StopSfx(int sfx);
void StopAllSfx();
void SetMusicTrack(char *filePath, byte trackID, bool loop);
bool PlayMusic(int track);
void StopMusic();
// A stage loaded again in place (ReloadStage) keeps its music: the track that
// plays now goes on, and the first PlayMusic of the same file that the
// reloaded stage's scripts ask for is taken as already done. Any other
// PlayMusic, or the next stage the game itself loads, ends that.
void KeepMusicThroughLoad();
void ForgetKeptMusic();
void PauseSound();
void ResumeSound();
void SetMusicVolume(int volume);
// Where the music is, in logic steps played since PlayMusic started it (the
// steps in which it was playing, not paused): a saved state keeps it so that
// a restored game's music goes on from there. The main loop advances it.
extern int musicSteps;
void AdvanceMusicClock();
// Moves the music playing to musicSteps logic steps of refreshRate a second
// from its start, a looping track counting its repeats.
void MoveMusicTo(int steps, int refreshRate);
void ReleaseStageSfx();
void ReleaseGlobalSfx();
void ReleaseAudioDevice();
void MixHook();

#endif
