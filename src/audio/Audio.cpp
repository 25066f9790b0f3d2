// Sound-effect slots and music tracks: loading them from the game's files,
// checking each before the mixer sees it, and playing them through the mixer.
#include "audio/Audio.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "3ds/Log.hpp"
#include "audio/SoundFile.hpp"
#include "data/Reader.hpp"
#include "engine/GameConfig.hpp"
#include "formats/DataFolders.hpp"

SFXInfo sfxList[SFX_COUNT];
int globalSFXCount = 0;
int stageSFXCount = 0;
TrackInfo musicTracks[TRACK_COUNT];
std::atomic<int> musicStatus(MUSIC_STOPPED);
int trackID = -1;
int masterVolume = 100;
int bgmVolume = 100;
int sfxVolume = 100;
long long sfxDecodedBytes = 0;
bool audioEnabled = false;
ChannelInfo sfxChannels[CHANNEL_COUNT];

// Mixer channels the engine plays on. Channel 1 belongs to SetSfxAttributes,
// which leaves its panning registered there; PlaySfx never uses it so that a
// pan meant for one effect does not leak onto the next.
#define MIX_CHANNEL_COUNT 8
#define PAN_CHANNEL 1
// Slot last started on each mixer channel (-1: none), so that stopping a slot
// silences exactly the channels still playing it.
static int channelSfx[MIX_CHANNEL_COUNT];

#define MIX_MAX_VOLUME 128

static void ResetChannelRecord(ChannelInfo *channel)
{
    channel->sampleLength = 0;
    channel->samplePtr = nullptr;
    channel->loopSFX = 0;
    channel->pan = 0;
    channel->sfxID = -1;
}

// Reads the whole of the file LoadFile just opened into a fresh buffer and
// closes it. Pack-stored audio is kept plain in the pack, so what the reader
// hands back (complemented once) is complemented again here. The size and
// the signature are looked at first: a file of gigabytes, or one that is no
// sound at all, is refused (*why) before anything is held of it.
static byte *ReadWholeOpenFile(const FileInfo &info, int *length, const char **why)
{
    *length = 0;
    *why = nullptr;
    if (info.fileSize <= 0) {
        CloseFile();
        return nullptr;
    }
    if (info.fileSize > SOUNDFILE_SIZE_MAX) {
        static char tooLarge[80];
        snprintf(tooLarge, sizeof(tooLarge), "%d bytes, more than the %d a sound file may have", info.fileSize,
                 SOUNDFILE_SIZE_MAX);
        *why = tooLarge;
        CloseFile();
        return nullptr;
    }
    byte head[4] = {};
    const int headLength = info.fileSize < 4 ? info.fileSize : 4;
    FileRead(head, headLength);
    if (info.encrypted)
        for (byte &b : head) b = (byte)~b;
    if (headLength < 4 || !SoundFileHeadKnown(head)) {
        *why = kNotASoundFile;
        CloseFile();
        return nullptr;
    }
    byte *buffer = (byte *)malloc((size_t)info.fileSize);
    if (!buffer) {
        CloseFile();
        return nullptr;
    }
    memcpy(buffer, head, 4);
    FileRead(buffer + 4, info.fileSize - 4);
    CloseFile();
    if (info.encrypted) {
        // Word at a time: music files run to megabytes.
        int i = 4;
        for (; i + 8 <= info.fileSize; i += 8) {
            uint64_t w;
            memcpy(&w, buffer + i, 8);
            w = ~w;
            memcpy(buffer + i, &w, 8);
        }
        for (; i < info.fileSize; ++i) buffer[i] = (byte)~buffer[i];
    }
    *length = info.fileSize;
    return buffer;
}

static bool ChunkHeldElsewhere(const SFXInfo *slot)
{
    for (int s = 0; s < SFX_COUNT; ++s) {
        if (&sfxList[s] != slot && sfxList[s].loaded && sfxList[s].chunk == slot->chunk)
            return true;
    }
    return false;
}

static void FreeSfxSlot(SFXInfo *slot)
{
    if (!slot->loaded)
        return;
    if (!ChunkHeldElsewhere(slot)) {
        sfxDecodedBytes -= slot->decodedBytes;
        PlatformMixFreeChunk(slot->chunk); // also halts any channel playing it
        free(slot->buffer);
    }
    slot->chunk = nullptr;
    slot->name[0] = 0;
    slot->buffer = nullptr;
    slot->length = 0;
    slot->decodedBytes = 0;
    slot->loaded = false;
}

static void FreeTrackData(TrackInfo *track)
{
    PlatformMixFreeMusic(track->mus);
    track->mus = nullptr;
    free(track->buffer);
    track->buffer = nullptr;
    track->length = 0;
}

// Effect volume on the mixer's 0-128 scale from the settings' 0-100.
static int SfxMixVolume() { return sfxVolume * MIX_MAX_VOLUME / 100; }

static int MusicMixVolume(int volume)
{
    long long scaled = (long long)volume * bgmVolume / 100;
    if (scaled < 0)
        scaled = 0;
    if (scaled > MIX_MAX_VOLUME)
        scaled = MIX_MAX_VOLUME;
    return (int)scaled;
}

static bool PlayableSfx(int sfx) { return audioEnabled && sfx >= 0 && sfx < SFX_COUNT && sfxList[sfx].loaded; }

static void StartOnChannel(int channel, int sfx, int loops)
{
    PlatformMixVolume(channel, SfxMixVolume());
    if (PlatformMixPlayChannelTimed(channel, sfxList[sfx].chunk, loops, -1) >= 0)
        channelSfx[channel] = sfx;
}

int InitAudioPlayback()
{
    StopAllSfx();
    if (!PlatformMixOpenAudio(MIX_FREQUENCY, MIX_FORMAT, MIX_CHANNELS, MIX_CHUNKSIZE)) {
        printLog("Unable to init SDL mixer: %s\n", PlatformGetError());
        audioEnabled = false;
        return 1;
    }
    audioEnabled = true;
    PlatformMixAllocateChannels(MIX_CHANNEL_COUNT);
    for (int c = 0; c < MIX_CHANNEL_COUNT; ++c) channelSfx[c] = -1;
    LoadGlobalSfx();
    return 1;
}

static void CountGlobalSfx(void *user, int section, int list, int count)
{
    if (section == GAMECONFIG_SFX)
        globalSFXCount = count;
}

static void LoadListedSfx(void *user, int index, const ConfigString &path)
{
    char name[kStringBufferSize];
    StrCopy(name, path.text);
    FileInfo saved;
    GetFileInfo(&saved);
    LoadSfx(name, (byte)index);
    SetFileInfo(&saved);
}

void LoadGlobalSfx()
{
    GameConfigReader reader = {};
    reader.lastSection = GAMECONFIG_SFX;
    reader.count = CountGlobalSfx;
    reader.sfx = LoadListedSfx;
    ReadGameConfig(kGameConfigPath, reader);
    StopAllSfx();
}

// The slot other than skip that already holds filePath, if any.
static const SFXInfo *LoadedSfxNamed(const char *filePath, const SFXInfo *skip)
{
    if (StrLength(filePath) >= (int)sizeof(skip->name))
        return nullptr; // the stored name is cut; it may belong to another file
    for (int s = 0; s < SFX_COUNT; ++s) {
        if (&sfxList[s] != skip && sfxList[s].loaded && !strcmp(sfxList[s].name, filePath))
            return &sfxList[s];
    }
    return nullptr;
}

static void FillSfxSlot(SFXInfo *slot, const char *filePath, PlatformChunk *chunk, byte *buffer, int length,
                        long long decodedBytes)
{
    FreeSfxSlot(slot);
    if (StrLength(filePath) >= (int)sizeof(slot->name))
        printLog("Sound effect name cut: %s", filePath);
    StrCopyCut(slot->name, filePath, (int)sizeof(slot->name));
    slot->chunk = chunk;
    slot->buffer = buffer;
    slot->length = length;
    slot->decodedBytes = decodedBytes;
    slot->loaded = true;
}

void LoadSfx(char *filePath, byte sfxID)
{
    if (!audioEnabled)
        return;

    char fullPath[128];
    if (TextLength(kDataSoundFX) + StrLength(filePath) >= (int)sizeof(fullPath)) {
        printLog("Sound effect path too long: %s", filePath);
        return;
    }
    StrCopy(fullPath, kDataSoundFX);
    StrAdd(fullPath, filePath);

    SFXInfo *slot = &sfxList[sfxID];
    // A file listed again (by the stage after the game, or twice in one
    // list) is decoded once; the slots share it.
    if (const SFXInfo *same = LoadedSfxNamed(filePath, slot)) {
        FillSfxSlot(slot, filePath, same->chunk, same->buffer, same->length, same->decodedBytes);
        return;
    }

    FileInfo info;
    if (!LoadFile(fullPath, &info))
        return;
    int length = 0;
    const char *unread = nullptr;
    byte *buffer = ReadWholeOpenFile(info, &length, &unread);
    if (!buffer) {
        if (unread)
            printLog("Sound effect %s refused: %s", fullPath, unread);
        else
            printLog("Unable to read sfx: %s", info.fileName);
        return;
    }

    SoundFileInfo sound;
    if (const char *why = CheckSoundFile(buffer, length, &sound)) {
        printLog("Sound effect %s refused: %s", fullPath, why);
        free(buffer);
        return;
    }
    const long long limitMiB = SFX_DECODED_MAX / (1024 * 1024);
    const long long expected = DecodedSoundBytes(sound, MIX_FREQUENCY, MIX_CHANNELS);
    if (sfxDecodedBytes + expected > SFX_DECODED_MAX) {
        printLog("Sound effect %s refused: decoded effects would pass %lld MiB", fullPath, limitMiB);
        free(buffer);
        return;
    }

    PlatformStream *stream = PlatformRWFromMem(buffer, length);
    if (!stream) {
        printLog("Unable to open sfx: %s", info.fileName);
        free(buffer);
        return;
    }
    PlatformChunk *chunk = PlatformMixLoadWAV_RW(stream, 1);
    if (!chunk) {
        printLog("Unable to read sfx: %s", info.fileName);
        free(buffer);
        return;
    }
    // The header's promise is only an estimate; the decoded size is what
    // counts, where the mixer can tell it.
    long long decoded = PlatformMixChunkBytes(chunk);
    if (decoded < 0)
        decoded = expected;
    if (sfxDecodedBytes + decoded > SFX_DECODED_MAX) {
        printLog("Sound effect %s refused: decoded effects would pass %lld MiB", fullPath, limitMiB);
        PlatformMixFreeChunk(chunk);
        free(buffer);
        return;
    }
    sfxDecodedBytes += decoded;
    FillSfxSlot(slot, filePath, chunk, buffer, length, decoded);
}

void PlaySfx(int sfx, bool loop)
{
    if (!PlayableSfx(sfx))
        return;
    for (int c = 0; c < MIX_CHANNEL_COUNT; ++c) {
        if (c != PAN_CHANNEL && !PlatformMixPlaying(c)) {
            StartOnChannel(c, sfx, loop ? -1 : 0);
            return;
        }
    }
    // Every channel busy: the effect is dropped, as the mixer itself would.
}

void SetSfxAttributes(int sfx, int loopCount, sbyte pan)
{
    if (!PlayableSfx(sfx))
        return;
    // A negative pan puts the effect on the left, a positive one on the
    // right, at twice the pan's size. Centre (0) plays on both sides at full
    // volume, and the far left is capped rather than wrapping to silence.
    int left = 255, right = 255;
    if (pan < 0) {
        left = -2 * pan;
        if (left > 255)
            left = 255;
        right = 0;
    }
    else if (pan > 0) {
        left = 0;
        right = 2 * pan;
    }
    PlatformMixSetPanning(PAN_CHANNEL, (uint8_t)left, (uint8_t)right);
    // loopCount counts repeats after the first play; negative repeats until
    // the effect is stopped.
    StartOnChannel(PAN_CHANNEL, sfx, loopCount < 0 ? -1 : loopCount);
}

void StopSfx(int sfx)
{
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
        if (sfxChannels[i].sfxID == sfx)
            ResetChannelRecord(&sfxChannels[i]);
    }
    if (!audioEnabled)
        return;
    for (int c = 0; c < MIX_CHANNEL_COUNT; ++c) {
        if (channelSfx[c] == sfx) {
            PlatformMixHaltChannel(c);
            channelSfx[c] = -1;
        }
    }
}

void StopAllSfx()
{
    for (int i = 0; i < CHANNEL_COUNT; ++i) sfxChannels[i].sfxID = -1;
    if (!audioEnabled)
        return;
    PlatformMixHaltChannel(-1);
    for (int c = 0; c < MIX_CHANNEL_COUNT; ++c) channelSfx[c] = -1;
}

void SetMusicTrack(char *filePath, byte trackID, bool loop)
{
    if (trackID >= TRACK_COUNT) {
        printLog("Music track %d out of range", trackID);
        return;
    }
    const int prefix = TextLength(kDataMusic);
    TrackInfo *track = &musicTracks[trackID];
    if (prefix + StrLength(filePath) >= (int)sizeof(track->fileName))
        printLog("Music path cut: %s", filePath);
    StrCopy(track->fileName, kDataMusic);
    StrCopyCut(track->fileName + prefix, filePath, (int)sizeof(track->fileName) - prefix);
    track->trackLoop = loop;
}

int musicSteps = 0;
// The length of the music last loaded, in milliseconds (0: unknown).
static long long musicLengthMs = 0;

void AdvanceMusicClock()
{
    if (musicStatus == MUSIC_PLAYING)
        musicSteps = musicSteps < 0x7FFFFFFF ? musicSteps + 1 : musicSteps;
}

void MoveMusicTo(int steps, int refreshRate)
{
    musicSteps = steps < 0 ? 0 : steps;
    if (!audioEnabled || refreshRate <= 0)
        return;
    long long ms = (long long)musicSteps * 1000 / refreshRate;
    if (musicLengthMs > 0) {
        const bool loops = trackID >= 0 && trackID < TRACK_COUNT && musicTracks[trackID].trackLoop;
        // A track that does not loop has ended by then; it is left to end.
        if (!loops && ms >= musicLengthMs)
            return;
        ms %= musicLengthMs;
    }
    if (ms > 0)
        PlatformMixSetMusicPosition(ms);
}

// The file of the music a reload keeps playing; empty: none.
static char keptMusic[sizeof(TrackInfo::fileName)];

void KeepMusicThroughLoad()
{
    keptMusic[0] = 0;
    const int status = musicStatus;
    if (trackID >= 0 && trackID < TRACK_COUNT && (status == MUSIC_PLAYING || status == MUSIC_PAUSED))
        StrCopyCut(keptMusic, musicTracks[trackID].fileName, (int)sizeof(keptMusic));
}

void ForgetKeptMusic() { keptMusic[0] = 0; }

bool PlayMusic(int track)
{
    printLog("PlayMusic() called");
    if (!audioEnabled)
        return false;
    if (track < 0 || track >= TRACK_COUNT) {
        keptMusic[0] = 0;
        StopMusic();
        return false;
    }
    if (keptMusic[0]) {
        const bool same = strcmp(keptMusic, musicTracks[track].fileName) == 0;
        const int status = musicStatus;
        keptMusic[0] = 0;
        if (same && (status == MUSIC_PLAYING || status == MUSIC_PAUSED))
            return true;
    }
    musicStatus = MUSIC_LOADING;
    musicLengthMs = 0;

    TrackInfo *slot = &musicTracks[track];
    FileInfo info;
    if (!LoadFile(slot->fileName, &info))
        return true;
    int length = 0;
    const char *unread = nullptr;
    byte *buffer = ReadWholeOpenFile(info, &length, &unread);

    // The slot's previous music may be what is playing; stop it before its
    // bytes go.
    PlatformMixHaltMusic();
    FreeTrackData(slot);

    SoundFileInfo sound;
    const char *refusal = buffer ? CheckSoundFile(buffer, length, &sound) : nullptr;
    if (!buffer) {
        if (unread)
            printLog("Music %s refused: %s", slot->fileName, unread);
        else
            printLog("Unable to read music: %s", slot->fileName);
    }
    else if (refusal) {
        printLog("Music %s refused: %s", slot->fileName, refusal);
        free(buffer);
    }
    else {
        musicLengthMs = sound.rate > 0 ? sound.frames * 1000 / sound.rate : 0;
        PlatformStream *stream = PlatformRWFromMem(buffer, length);
        if (!stream) {
            printLog("Unable to open music: %s", slot->fileName);
            free(buffer);
        }
        else {
            slot->mus = PlatformMixLoadMUS_RW(stream);
            if (!slot->mus) {
                printLog("Unable to read music: %s", slot->fileName);
                free(buffer);
            }
            else {
                slot->buffer = buffer;
                slot->length = length;
            }
        }
    }

    PlatformMixHookMusicFinished(MixHook);
    PlatformMixVolumeMusic(MusicMixVolume(100));
    if (slot->mus)
        PlatformMixPlayMusic(slot->mus, slot->trackLoop ? -1 : 1);
    musicStatus = MUSIC_PLAYING;
    trackID = track;
    musicSteps = 0;
    return true;
}

void MixHook() { musicStatus = MUSIC_READY; }

void StopMusic()
{
    keptMusic[0] = 0;
    if (audioEnabled)
        PlatformMixHaltMusic();
    printLog("StopMusic() called");
    musicStatus = MUSIC_STOPPED;
}

void PauseSound()
{
    if (audioEnabled)
        PlatformMixPauseMusic();
    printLog("PauseSound() called");
    int expected = MUSIC_PLAYING;
    musicStatus.compare_exchange_strong(expected, MUSIC_PAUSED);
}

void ResumeSound()
{
    if (audioEnabled)
        PlatformMixResumeMusic();
    printLog("ResumeSound() called");
    int expected = MUSIC_PAUSED;
    musicStatus.compare_exchange_strong(expected, MUSIC_PLAYING);
}

void SetMusicVolume(int volume)
{
    if (audioEnabled)
        PlatformMixVolumeMusic(MusicMixVolume(volume));
    printLog("SetMusicVolume() called");
    masterVolume = volume < 0 ? 0 : (volume > 100 ? 100 : volume);
}

void ReleaseStageSfx()
{
    StopAllSfx();
    int end = globalSFXCount + stageSFXCount;
    if (end > SFX_COUNT)
        end = SFX_COUNT;
    for (int i = end - 1; i >= globalSFXCount; --i) FreeSfxSlot(&sfxList[i]);
    stageSFXCount = 0;
}

void ReleaseGlobalSfx()
{
    StopAllSfx();
    int end = globalSFXCount > SFX_COUNT ? SFX_COUNT : globalSFXCount;
    for (int i = end - 1; i >= 0; --i) FreeSfxSlot(&sfxList[i]);
    globalSFXCount = 0;
}

void ReleaseAudioDevice()
{
    StopMusic();
    ReleaseStageSfx();
    ReleaseGlobalSfx();
    // Whatever slot an effect was loaded into, counted by the lists or not,
    // it must not outlive the mixer it was made for.
    for (int i = SFX_COUNT - 1; i >= 0; --i) FreeSfxSlot(&sfxList[i]);
    for (int t = 0; t < TRACK_COUNT; ++t) FreeTrackData(&musicTracks[t]);
    if (audioEnabled)
        PlatformMixCloseAudio();
    audioEnabled = false;
}
