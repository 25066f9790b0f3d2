#include "host/HostAudio.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>

#include "3ds/Platform.hpp"

// The engine sees SDL's objects only as opaque handles: streams and chunks
// are SDL's own objects cast, music carries the stream it plays from.
static SDL_RWops *RW(PlatformStream *s) { return reinterpret_cast<SDL_RWops *>(s); }
static Mix_Chunk *Chunk(PlatformChunk *c) { return reinterpret_cast<Mix_Chunk *>(c); }

// The mixer's own stream ownership is not to be relied on: some of its
// failure paths close a stream they were given and then close it again,
// others forget it. So it never owns one; we close each stream exactly once.
struct PlatformMusic {
    Mix_Music *music;
    SDL_RWops *stream;
};

// Headroom and a limiter. Music and effects are mixed at half their level,
// so that a loud effect over loud music (and a few effects at once) still
// sums below full scale; the finished mix is then brought back to its level
// through a peak limiter that lowers the gain where a sample would come
// near full scale and lets it recover over a tenth of a second. Quiet
// passages sound exactly as loud as before; loud pile-ups are turned down
// instead of being cut flat.
namespace {

const int kHeadroomVolume = MIX_MAX_VOLUME / 2;
const float kMakeUp = (float)MIX_MAX_VOLUME / kHeadroomVolume;
// The limiter keeps every sample within this (about -0.4 dB).
const float kCeiling = 31000.0f;
const float kReleaseSeconds = 0.1f;

int musicVolume = MIX_MAX_VOLUME; // as the engine set it
bool leaveDeviceOpen = false;
bool deviceLeftOpen = false;
float limiterGain = 1.0f;
float limiterRelease = 0.0f;

void LimitMix(void *, Uint8 *stream, int len)
{
    Sint16 *s = (Sint16 *)stream;
    const int frames = len / 4;
    float gain = limiterGain;
    for (int i = 0; i < frames; ++i) {
        float l = s[2 * i] * kMakeUp, r = s[2 * i + 1] * kMakeUp;
        float peak = fabsf(l) > fabsf(r) ? fabsf(l) : fabsf(r);
        gain += (1.0f - gain) * limiterRelease;
        if (peak * gain > kCeiling)
            gain = kCeiling / peak;
        s[2 * i] = (Sint16)lrintf(l * gain);
        s[2 * i + 1] = (Sint16)lrintf(r * gain);
    }
    limiterGain = gain;
}

} // namespace

bool PlatformMixOpenAudio(int frequency, uint16_t format, int channels, int chunkSize)
{
    // A device an earlier run left open (only a test runs twice in one
    // process) is closed first, or the mixer would count this open on top.
    if (deviceLeftOpen) {
        Mix_CloseAudio();
        deviceLeftOpen = false;
    }
    if (Mix_OpenAudio(frequency, format, channels, chunkSize) != 0)
        return false;
    int rate = 0, outChannels = 0;
    Uint16 outFormat = 0;
    Mix_QuerySpec(&rate, &outFormat, &outChannels);
    musicVolume = MIX_MAX_VOLUME;
    // The limiter knows the one layout the engine asks for; anything else
    // plays as SDL mixes it.
    if (outFormat == AUDIO_S16SYS && outChannels == 2 && rate > 0) {
        Mix_MasterVolume(kHeadroomVolume);
        Mix_VolumeMusic(musicVolume * kHeadroomVolume / MIX_MAX_VOLUME);
        limiterGain = 1.0f;
        limiterRelease = 1.0f - expf(-1.0f / (kReleaseSeconds * (float)rate));
        Mix_SetPostMix(LimitMix, nullptr);
    }
    else {
        Mix_MasterVolume(MIX_MAX_VOLUME);
        Mix_SetPostMix(nullptr, nullptr);
    }
    return true;
}

void PlatformMixCloseAudio()
{
    Mix_SetPostMix(nullptr, nullptr);
    if (leaveDeviceOpen) {
        // Nothing is left to mix: the device plays silence until the process
        // ends.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_HookMusicFinished(nullptr);
        deviceLeftOpen = true;
        return;
    }
    Mix_CloseAudio();
}

const char *PlatformGetError() { return SDL_GetError(); }

PlatformStream *PlatformRWFromMem(void *mem, int size)
{
    return reinterpret_cast<PlatformStream *>(SDL_RWFromMem(mem, size));
}

PlatformChunk *PlatformMixLoadWAV_RW(PlatformStream *stream, int freeStream)
{
    if (!stream)
        return nullptr;
    Mix_Chunk *chunk = Mix_LoadWAV_RW(RW(stream), 0);
    if (freeStream)
        SDL_RWclose(RW(stream));
    return reinterpret_cast<PlatformChunk *>(chunk);
}

void PlatformMixFreeChunk(PlatformChunk *chunk)
{
    if (chunk)
        Mix_FreeChunk(Chunk(chunk));
}

long long PlatformMixChunkBytes(const PlatformChunk *chunk)
{
    return chunk ? (long long)reinterpret_cast<const Mix_Chunk *>(chunk)->alen : 0;
}

int PlatformMixAllocateChannels(int count) { return Mix_AllocateChannels(count); }

int PlatformMixPlayChannelTimed(int channel, PlatformChunk *chunk, int loops, int ticks)
{
    if (!chunk)
        return -1;
    return Mix_PlayChannelTimed(channel, Chunk(chunk), loops, ticks);
}

int PlatformMixSetPanning(int channel, uint8_t left, uint8_t right) { return Mix_SetPanning(channel, left, right); }

int PlatformMixVolume(int channel, int volume) { return Mix_Volume(channel, volume); }

int PlatformMixHaltChannel(int channel) { return Mix_HaltChannel(channel); }

int PlatformMixPlaying(int channel) { return Mix_Playing(channel); }

PlatformMusic *PlatformMixLoadMUS_RW(PlatformStream *stream)
{
    if (!stream)
        return nullptr;
    Mix_Music *music = Mix_LoadMUSType_RW(RW(stream), MUS_NONE, 0);
    PlatformMusic *handle = music ? new (std::nothrow) PlatformMusic{ music, RW(stream) } : nullptr;
    if (!handle) {
        if (music)
            Mix_FreeMusic(music);
        SDL_RWclose(RW(stream));
    }
    return handle;
}

void PlatformMixFreeMusic(PlatformMusic *music)
{
    if (!music)
        return;
    Mix_FreeMusic(music->music);
    SDL_RWclose(music->stream);
    delete music;
}

int PlatformMixPlayMusic(PlatformMusic *music, int loops)
{
    if (!music)
        return -1;
    return Mix_PlayMusic(music->music, loops);
}

int PlatformMixHaltMusic() { return Mix_HaltMusic(); }
void PlatformMixPauseMusic() { Mix_PauseMusic(); }
void PlatformMixResumeMusic() { Mix_ResumeMusic(); }
int PlatformMixVolumeMusic(int volume)
{
    int previous = musicVolume;
    if (volume >= 0) {
        musicVolume = volume > MIX_MAX_VOLUME ? MIX_MAX_VOLUME : volume;
        int master = Mix_MasterVolume(-1);
        Mix_VolumeMusic(musicVolume * master / MIX_MAX_VOLUME);
    }
    return previous;
}
void PlatformMixHookMusicFinished(void (*hook)()) { Mix_HookMusicFinished(hook); }

namespace host {

bool StartAudioDriver(const char *driver, const char *diskFile, int writeDelayMs)
{
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (diskFile) {
        setenv("SDL_DISKAUDIOFILE", diskFile, 1);
        char delay[16];
        snprintf(delay, sizeof(delay), "%d", writeDelayMs);
        setenv("SDL_DISKAUDIODELAY", delay, 1);
    }
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void StopAudioDriver() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

void SetLeaveDeviceOpenAtClose(bool leave) { leaveDeviceOpen = leave; }
bool AudioDeviceLeftOpen() { return deviceLeftOpen; }

bool PauseAllAudio()
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels))
        return false;
    Mix_Pause(-1);
    bool musicWasRunning = !Mix_PausedMusic();
    if (musicWasRunning)
        Mix_PauseMusic();
    return musicWasRunning;
}

void ResumeAllAudio(bool music)
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels))
        return;
    Mix_Resume(-1);
    if (music)
        Mix_ResumeMusic();
}

} // namespace host
