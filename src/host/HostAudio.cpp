#include "host/HostAudio.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <stdio.h>
#include <stdlib.h>

#include "3ds/Platform.hpp"

// The engine sees SDL's objects only as opaque handles; these casts are the
// whole translation.
static SDL_RWops *RW(PlatformStream *s) { return reinterpret_cast<SDL_RWops *>(s); }
static Mix_Chunk *Chunk(PlatformChunk *c) { return reinterpret_cast<Mix_Chunk *>(c); }
static Mix_Music *Music(PlatformMusic *m) { return reinterpret_cast<Mix_Music *>(m); }

bool PlatformMixOpenAudio(int frequency, uint16_t format, int channels, int chunkSize)
{
    return Mix_OpenAudio(frequency, format, channels, chunkSize) == 0;
}

void PlatformMixCloseAudio() { Mix_CloseAudio(); }

const char *PlatformGetError() { return SDL_GetError(); }

PlatformStream *PlatformRWFromMem(void *mem, int size)
{
    return reinterpret_cast<PlatformStream *>(SDL_RWFromMem(mem, size));
}

PlatformChunk *PlatformMixLoadWAV_RW(PlatformStream *stream, int freeStream)
{
    return reinterpret_cast<PlatformChunk *>(Mix_LoadWAV_RW(RW(stream), freeStream));
}

void PlatformMixFreeChunk(PlatformChunk *chunk)
{
    if (chunk)
        Mix_FreeChunk(Chunk(chunk));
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
    // The plain Mix_LoadMUS_RW leaves the stream open for ever; this form
    // closes it together with the music.
    return reinterpret_cast<PlatformMusic *>(Mix_LoadMUSType_RW(RW(stream), MUS_NONE, 1));
}

void PlatformMixFreeMusic(PlatformMusic *music)
{
    if (music)
        Mix_FreeMusic(Music(music));
}

int PlatformMixPlayMusic(PlatformMusic *music, int loops)
{
    if (!music)
        return -1;
    return Mix_PlayMusic(Music(music), loops);
}

int PlatformMixHaltMusic() { return Mix_HaltMusic(); }
void PlatformMixPauseMusic() { Mix_PauseMusic(); }
void PlatformMixResumeMusic() { Mix_ResumeMusic(); }
int PlatformMixVolumeMusic(int volume) { return Mix_VolumeMusic(volume); }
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
