#ifndef KESTAL_SOUND_FILE_HPP
#define KESTAL_SOUND_FILE_HPP

// What a sound file's header says, read from its bytes before the mixer sees
// them: only well-formed WAV (PCM) and Ogg Vorbis files are handed over.

#include <stdint.h>

enum SoundFileKinds {
    SOUNDFILE_WAV = 1,
    SOUNDFILE_OGG = 2,
};

// The range of what the engine accepts; the mixer's decoders are not trusted
// with anything outside it.
#define SOUNDFILE_CHANNELS_MAX 2
#define SOUNDFILE_RATE_MIN 4000
#define SOUNDFILE_RATE_MAX 192000
// The largest sound or music file read: every file is held whole while it
// plays, so a larger one is refused by its size (said in the log) before any
// of it is read. A ten-minute Ogg track takes a tenth of it.
#define SOUNDFILE_SIZE_MAX (64 << 20)

struct SoundFileInfo {
    int kind;
    int channels;
    int rate;
    // Sample frames (one sample per channel) the file holds.
    long long frames;
};

// Null when the bytes are a sound the mixer may be given; otherwise a short
// reason, for the log.
const char *CheckSoundFile(const uint8_t *data, int length, SoundFileInfo *info);
// Whether a file's first four bytes can begin a sound file at all, so that a
// large file that is none is refused before it is read; when not, the
// refusal is kNotASoundFile.
bool SoundFileHeadKnown(const uint8_t head[4]);
extern const char kNotASoundFile[];

// The checksum of the Ogg page of `length` bytes at `page`, as its header
// should hold it.
uint32_t OggPageChecksum(const uint8_t *page, long long length);

// Bytes the sound takes once decoded to the mixer's output format (rate and
// channels of outputRate/outputChannels, 16-bit samples).
long long DecodedSoundBytes(const SoundFileInfo &info, int outputRate, int outputChannels);

#endif
