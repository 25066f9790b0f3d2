// The mixer behind the console contract on a desktop: SDL2_mixer with its
// limiter for a window run, or the silent mixer for a headless one.
#include "host/desktop/HostAudio.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <new>
#include <string>
#include <unordered_set>

#include "3ds/Platform.hpp"
#include "host/desktop/SdlLibrary.hpp"

// The engine sees SDL's objects only as opaque handles: streams and chunks
// are SDL's own objects cast, music carries the stream it plays from.
static SDL_RWops *RW(PlatformStream *s) { return reinterpret_cast<SDL_RWops *>(s); }
static Mix_Chunk *Chunk(PlatformChunk *c) { return reinterpret_cast<Mix_Chunk *>(c); }

// The mixer's own stream ownership is not to be relied on: some of its
// failure paths close a stream they were given and then close it again,
// others forget it. So it never owns one; we close each stream exactly once.
// Music of the silent mixer has neither.
struct PlatformMusic {
    Mix_Music *music;
    SDL_RWops *stream;
};

// Headroom and a limiter. Music and effects are mixed at half their level,
// so that a loud effect over loud music (and a few effects at once) still
// sums below full scale in SDL_mixer's own mix, which clips; the finished
// mix is then brought back to its level through a limiter. Everything below
// the knee (about -2.7 dB) sounds exactly as loud as it was mixed; loud
// pile-ups are turned down instead of being cut flat.
//
// The limiter has an attack and a release: its gain follows the level the
// loudest frames need down within about a millisecond and back up over a
// tenth of a second, so a pile-up is lowered smoothly, never from one sample
// to the next (a gain set at the very sample to what it needs, as a plain
// clipper's, holds every sample of a pile-up at the ceiling: a run of
// flattened peaks). What gets past the attack at the start of a pile-up is
// bent by a soft knee above kKnee that nears the ceiling without reaching
// it, so each peak keeps its shape, only lower. Nothing is delayed.
namespace {

const int kHeadroomVolume = MIX_MAX_VOLUME / 2;
const float kMakeUp = (float)MIX_MAX_VOLUME / kHeadroomVolume;
// The limiter keeps every sample within this (about -0.4 dB), and aims the
// gain at the knee.
const float kCeiling = 31000.0f;
const float kKnee = 24000.0f;
const float kAttackSeconds = 0.0007f;
const float kReleaseSeconds = 0.1f;

int musicVolume = MIX_MAX_VOLUME; // as the engine set it
// Which mixer the engine's calls reach. A run without an audio device (the
// headless one, unless a test started a driver) gets the silent mixer: it
// loads no library, accepts every sound the engine's own checks let
// through, and plays nothing; so a headless start never waits for SDL.
enum class Mixer { Silent, Sdl, Off };
Mixer chosen = Mixer::Silent;
// The mixer the device was opened with (the engine's calls between opening
// and closing all go there).
bool sdlOpen = false;
bool driverStarted = false;
std::string offReason;
// The silent mixer's handles. Its stream only has to be told apart from
// SDL's and from null; each of its chunks is an object of its own, as the
// engine tells effects apart by their chunks (one freed must not free or
// uncount another).
char silentStream;
PlatformStream *SilentStream() { return reinterpret_cast<PlatformStream *>(&silentStream); }
struct SilentChunk {
    char unused;
};
std::unordered_set<const PlatformChunk *> silentChunks;
bool IsSilent(const PlatformChunk *chunk) { return silentChunks.count(chunk) != 0; }
bool leaveDeviceOpen = false;
bool deviceLeftOpen = false;
float limiterGain = 1.0f;
float limiterAttack = 1.0f;
float limiterRelease = 0.0f;

// Above the knee, a sample's size is bent along a tanh towards the ceiling:
// as steep as a straight line at the knee, never at the ceiling.
float Knee(float v)
{
    const float size = fabsf(v);
    if (size <= kKnee)
        return v;
    const float room = kCeiling - kKnee;
    const float bent = kKnee + room * tanhf((size - kKnee) / room);
    return v < 0 ? -bent : bent;
}

void LimitMix(void *, Uint8 *stream, int len)
{
    Sint16 *s = (Sint16 *)stream;
    const int frames = len / 4;
    float gain = limiterGain;
    for (int i = 0; i < frames; ++i) {
        const float l = s[2 * i] * kMakeUp, r = s[2 * i + 1] * kMakeUp;
        const float peak = fabsf(l) > fabsf(r) ? fabsf(l) : fabsf(r);
        const float need = peak > kKnee ? kKnee / peak : 1.0f;
        gain += (need - gain) * (need < gain ? limiterAttack : limiterRelease);
        s[2 * i] = (Sint16)lrintf(Knee(l * gain));
        s[2 * i + 1] = (Sint16)lrintf(Knee(r * gain));
    }
    limiterGain = gain;
}

} // namespace

bool PlatformMixOpenAudio(int frequency, uint16_t format, int channels, int chunkSize)
{
    // A device an earlier run left open (only a test runs twice in one
    // process) is closed first, or the mixer would count this open on top.
    if (deviceLeftOpen) {
        host::Mix_CloseAudio();
        deviceLeftOpen = false;
    }
    sdlOpen = false;
    musicVolume = MIX_MAX_VOLUME;
    if (chosen == Mixer::Off)
        return false;
    if (chosen == Mixer::Silent)
        return true;
    if (host::Mix_OpenAudio(frequency, format, channels, chunkSize) != 0)
        return false;
    sdlOpen = true;
    int rate = 0, outChannels = 0;
    Uint16 outFormat = 0;
    host::Mix_QuerySpec(&rate, &outFormat, &outChannels);
    musicVolume = MIX_MAX_VOLUME;
    // The limiter knows the one layout the engine asks for; anything else
    // plays as SDL mixes it.
    if (outFormat == AUDIO_S16SYS && outChannels == 2 && rate > 0) {
        host::Mix_MasterVolume(kHeadroomVolume);
        host::Mix_VolumeMusic(musicVolume * kHeadroomVolume / MIX_MAX_VOLUME);
        limiterGain = 1.0f;
        limiterAttack = 1.0f - expf(-1.0f / (kAttackSeconds * (float)rate));
        limiterRelease = 1.0f - expf(-1.0f / (kReleaseSeconds * (float)rate));
        host::Mix_SetPostMix(LimitMix, nullptr);
    }
    else {
        host::Mix_MasterVolume(MIX_MAX_VOLUME);
        host::Mix_SetPostMix(nullptr, nullptr);
    }
    return true;
}

void PlatformMixCloseAudio()
{
    if (!sdlOpen)
        return;
    sdlOpen = false;
    host::Mix_SetPostMix(nullptr, nullptr);
    if (leaveDeviceOpen) {
        // Nothing is left to mix: the device plays silence until the process
        // ends.
        host::Mix_HaltChannel(-1);
        host::Mix_HaltMusic();
        host::Mix_HookMusicFinished(nullptr);
        deviceLeftOpen = true;
        return;
    }
    host::Mix_CloseAudio();
}

const char *PlatformGetError()
{
    if (chosen == Mixer::Off)
        return offReason.c_str();
    return host::SdlLoaded() ? host::SDL_GetError() : "";
}

PlatformStream *PlatformRWFromMem(void *mem, int size)
{
    if (!sdlOpen)
        return mem && size >= 0 ? SilentStream() : nullptr;
    return reinterpret_cast<PlatformStream *>(host::SDL_RWFromMem(mem, size));
}

PlatformChunk *PlatformMixLoadWAV_RW(PlatformStream *stream, int freeStream)
{
    if (!stream)
        return nullptr;
    if (stream == SilentStream()) {
        PlatformChunk *chunk = reinterpret_cast<PlatformChunk *>(new (std::nothrow) SilentChunk());
        if (chunk)
            silentChunks.insert(chunk);
        return chunk;
    }
    Mix_Chunk *chunk = host::Mix_LoadWAV_RW(RW(stream), 0);
    if (freeStream)
        host::SDL_RWclose(RW(stream));
    return reinterpret_cast<PlatformChunk *>(chunk);
}

void PlatformMixFreeChunk(PlatformChunk *chunk)
{
    if (!chunk)
        return;
    if (IsSilent(chunk)) {
        silentChunks.erase(chunk);
        delete reinterpret_cast<SilentChunk *>(chunk);
        return;
    }
    host::Mix_FreeChunk(Chunk(chunk));
}

long long PlatformMixChunkBytes(const PlatformChunk *chunk)
{
    if (IsSilent(chunk))
        return -1;
    return chunk ? (long long)reinterpret_cast<const Mix_Chunk *>(chunk)->alen : 0;
}

int PlatformMixAllocateChannels(int count) { return sdlOpen ? host::Mix_AllocateChannels(count) : count; }

int PlatformMixPlayChannelTimed(int channel, PlatformChunk *chunk, int loops, int ticks)
{
    if (!chunk)
        return -1;
    if (IsSilent(chunk) || !sdlOpen)
        return channel < 0 ? 0 : channel;
    return host::Mix_PlayChannelTimed(channel, Chunk(chunk), loops, ticks);
}

int PlatformMixSetPanning(int channel, uint8_t left, uint8_t right)
{
    return sdlOpen ? host::Mix_SetPanning(channel, left, right) : 1;
}

int PlatformMixVolume(int channel, int volume) { return sdlOpen ? host::Mix_Volume(channel, volume) : 0; }

int PlatformMixHaltChannel(int channel) { return sdlOpen ? host::Mix_HaltChannel(channel) : 0; }

int PlatformMixPlaying(int channel) { return sdlOpen ? host::Mix_Playing(channel) : 0; }

PlatformMusic *PlatformMixLoadMUS_RW(PlatformStream *stream)
{
    if (!stream)
        return nullptr;
    if (stream == SilentStream())
        return new (std::nothrow) PlatformMusic{ nullptr, nullptr };
    Mix_Music *music = host::Mix_LoadMUSType_RW(RW(stream), MUS_NONE, 0);
    PlatformMusic *handle = music ? new (std::nothrow) PlatformMusic{ music, RW(stream) } : nullptr;
    if (!handle) {
        if (music)
            host::Mix_FreeMusic(music);
        host::SDL_RWclose(RW(stream));
    }
    return handle;
}

void PlatformMixFreeMusic(PlatformMusic *music)
{
    if (!music)
        return;
    if (music->music) {
        host::Mix_FreeMusic(music->music);
        host::SDL_RWclose(music->stream);
    }
    delete music;
}

int PlatformMixPlayMusic(PlatformMusic *music, int loops)
{
    if (!music)
        return -1;
    if (!music->music || !sdlOpen)
        return 0;
    return host::Mix_PlayMusic(music->music, loops);
}

int PlatformMixHaltMusic() { return sdlOpen ? host::Mix_HaltMusic() : 0; }
void PlatformMixPauseMusic()
{
    if (sdlOpen)
        host::Mix_PauseMusic();
}
void PlatformMixResumeMusic()
{
    if (sdlOpen)
        host::Mix_ResumeMusic();
}
int PlatformMixVolumeMusic(int volume)
{
    int previous = musicVolume;
    if (volume >= 0) {
        musicVolume = volume > MIX_MAX_VOLUME ? MIX_MAX_VOLUME : volume;
        if (!sdlOpen)
            return previous;
        int master = host::Mix_MasterVolume(-1);
        host::Mix_VolumeMusic(musicVolume * master / MIX_MAX_VOLUME);
    }
    return previous;
}
// The silent mixer's music never ends, so its hook never runs.
void PlatformMixHookMusicFinished(void (*hook)())
{
    if (sdlOpen)
        host::Mix_HookMusicFinished(hook);
}
// The silent mixer's music has no position to move; it counts as moved.
bool PlatformMixSetMusicPosition(long long ms)
{
    if (!sdlOpen)
        return true;
    return host::Mix_SetMusicPosition((double)ms / 1000.0) == 0;
}

namespace host {

bool StartAudioDriver(const char *driver, const char *diskFile, int writeDelayMs)
{
    std::string why;
    if (!LoadSdlMixer(&why)) {
        fprintf(stderr, "kestal: no sound: %s\n", why.c_str());
        return false;
    }
    driverStarted = true;
    chosen = Mixer::Sdl;
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (diskFile) {
        setenv("SDL_DISKAUDIOFILE", diskFile, 1);
        char delay[16];
        snprintf(delay, sizeof(delay), "%d", writeDelayMs);
        setenv("SDL_DISKAUDIODELAY", delay, 1);
    }
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void StopAudioDriver()
{
    if (driverStarted && SdlLoaded())
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    driverStarted = false;
    chosen = Mixer::Silent;
}

bool AudioDriverStarted() { return driverStarted; }

void ChooseMixer(bool device)
{
    offReason.clear();
    if (!device && !driverStarted) {
        chosen = Mixer::Silent;
        return;
    }
    if (!LoadSdlMixer(&offReason)) {
        fprintf(stderr, "kestal: sound is off: %s\n", offReason.c_str());
        chosen = Mixer::Off;
        return;
    }
    chosen = Mixer::Sdl;
    SDL_InitSubSystem(SDL_INIT_AUDIO);
}


void SetLeaveDeviceOpenAtClose(bool leave) { leaveDeviceOpen = leave; }
bool AudioDeviceLeftOpen() { return deviceLeftOpen; }

bool PauseAllAudio()
{
    if (!sdlOpen)
        return false;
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
    if (!sdlOpen)
        return;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels))
        return;
    Mix_Resume(-1);
    if (music)
        Mix_ResumeMusic();
}

} // namespace host
