// The mixer in a browser page: the Platform* mixer operations of
// src/3ds/Platform.hpp forwarded to the page's Web Audio mixer. Effects and
// music are handed over as bytes and decoded by the browser.

#include <emscripten.h>
#include <new>

#include <stdint.h>

#include "3ds/Platform.hpp"
#include "host/web/WebHost.hpp"

// A read stream is only ever handed straight to a loader, so it is just the
// memory it reads.
struct PlatformStream {
    const uint8_t *data;
    int size;
};

namespace {

void (*musicFinishedHook)() = nullptr;

// The page's numbers stand in for the mixer's objects.
PlatformChunk *ChunkHandle(int id) { return reinterpret_cast<PlatformChunk *>(static_cast<uintptr_t>(id)); }
PlatformMusic *MusicHandle(int id) { return reinterpret_cast<PlatformMusic *>(static_cast<uintptr_t>(id)); }
int Id(const void *handle) { return (int)reinterpret_cast<uintptr_t>(handle); }

} // namespace


// The page calls this when a track has played to its end.
extern "C" EMSCRIPTEN_KEEPALIVE void kestal_music_finished()
{
    if (musicFinishedHook)
        musicFinishedHook();
}

bool PlatformMixOpenAudio(int frequency, uint16_t, int channels, int) { return kestal_js_audio_open(frequency, channels) != 0; }

void PlatformMixCloseAudio() { kestal_js_audio_close(); }

const char *PlatformGetError() { return "this browser has no Web Audio"; }

PlatformStream *PlatformRWFromMem(void *mem, int size)
{
    if (!mem || size < 0)
        return nullptr;
    return new (std::nothrow) PlatformStream{ static_cast<const uint8_t *>(mem), size };
}

PlatformChunk *PlatformMixLoadWAV_RW(PlatformStream *stream, int freeStream)
{
    if (!stream)
        return nullptr;
    const int id = kestal_js_chunk_load(stream->data, stream->size);
    if (freeStream)
        delete stream;
    return ChunkHandle(id);
}

void PlatformMixFreeChunk(PlatformChunk *chunk)
{
    if (chunk)
        kestal_js_chunk_free(Id(chunk));
}

// The page decodes on its own time; how much it holds is not known here.
long long PlatformMixChunkBytes(const PlatformChunk *) { return -1; }

int PlatformMixAllocateChannels(int count) { return kestal_js_channels(count); }

int PlatformMixPlayChannelTimed(int channel, PlatformChunk *chunk, int loops, int ticks)
{
    if (!chunk)
        return -1;
    return kestal_js_channel_play(channel, Id(chunk), loops, ticks);
}

int PlatformMixSetPanning(int channel, uint8_t left, uint8_t right) { return kestal_js_channel_panning(channel, left, right); }

int PlatformMixVolume(int channel, int volume) { return kestal_js_channel_volume(channel, volume); }

int PlatformMixHaltChannel(int channel) { return kestal_js_channel_halt(channel); }

int PlatformMixPlaying(int channel) { return kestal_js_channel_playing(channel); }

PlatformMusic *PlatformMixLoadMUS_RW(PlatformStream *stream)
{
    if (!stream)
        return nullptr;
    // The page keeps its own copy of the bytes, so the stream is done with.
    const int id = kestal_js_music_load(stream->data, stream->size);
    delete stream;
    return MusicHandle(id);
}

void PlatformMixFreeMusic(PlatformMusic *music)
{
    if (music)
        kestal_js_music_free(Id(music));
}

int PlatformMixPlayMusic(PlatformMusic *music, int loops)
{
    if (!music)
        return -1;
    return kestal_js_music_play(Id(music), loops);
}

int PlatformMixHaltMusic()
{
    // As the desktop mixer does, halting music that was playing runs the
    // finished hook.
    if (kestal_js_music_halt() && musicFinishedHook)
        musicFinishedHook();
    return 0;
}

void PlatformMixPauseMusic() { kestal_js_music_pause(); }
void PlatformMixResumeMusic() { kestal_js_music_resume(); }
int PlatformMixVolumeMusic(int volume) { return kestal_js_music_volume(volume); }
void PlatformMixHookMusicFinished(void (*hook)()) { musicFinishedHook = hook; }
// The page's music cannot be moved yet: a restored game's music starts over.
bool PlatformMixSetMusicPosition(long long) { return false; }
