// Sound file headers checked on the bytes: WAV walked chunk by chunk, Ogg
// page by page with every page's checksum, before the mixer decodes them.
//
// The mixer's decoders trust their headers (a WAV with 0 channels sends its
// converter off the stack), so everything they would compute sizes or loops
// from is checked here, and a file that is not plainly well formed is
// refused rather than repaired.

#include "audio/SoundFile.hpp"

#include <string.h>

namespace {

inline uint32_t Le16(const uint8_t *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
inline uint32_t Le32(const uint8_t *p) { return Le16(p) | Le16(p + 2) << 16; }

bool RateInRange(long long rate) { return rate >= SOUNDFILE_RATE_MIN && rate <= SOUNDFILE_RATE_MAX; }

const char *CheckWav(const uint8_t *data, long long length, SoundFileInfo *info)
{
    long long pos = 12;
    bool haveFormat = false;
    int blockAlign = 0;
    while (pos + 8 <= length) {
        const uint8_t *chunk = data + pos;
        const long long size = Le32(chunk + 4);
        const long long body = pos + 8;
        if (!memcmp(chunk, "fmt ", 4)) {
            if (haveFormat)
                return "WAV with two format chunks";
            if (size < 16 || body + size > length)
                return "WAV format chunk cut short";
            const uint8_t *f = data + body;
            const uint32_t tag = Le16(f), channels = Le16(f + 2), rate = Le32(f + 4);
            const uint32_t align = Le16(f + 12), bits = Le16(f + 14);
            if (tag != 1)
                return "WAV not in PCM encoding";
            if (channels < 1 || channels > SOUNDFILE_CHANNELS_MAX)
                return "WAV channel count out of range";
            if (!RateInRange(rate))
                return "WAV sample rate out of range";
            if (bits != 8 && bits != 16)
                return "WAV sample size not 8 or 16 bits";
            if (align != channels * (bits / 8))
                return "WAV block size does not match its samples";
            info->channels = (int)channels;
            info->rate = (int)rate;
            blockAlign = (int)align;
            haveFormat = true;
        }
        else if (!memcmp(chunk, "data", 4)) {
            if (!haveFormat)
                return "WAV data before its format";
            if (body + size > length)
                return "WAV data runs past the end of the file";
            info->frames = size / blockAlign;
            if (info->frames == 0)
                return "WAV without samples";
            return nullptr;
        }
        // Chunks are padded to an even length.
        pos = body + size + (size & 1);
    }
    return haveFormat ? "WAV without a data chunk" : "WAV without a format chunk";
}

uint32_t oggCrcTable[256];
bool oggCrcReady = false;

uint32_t OggCrc(const uint8_t *page, long long length)
{
    if (!oggCrcReady) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            oggCrcTable[i] = r;
        }
        oggCrcReady = true;
    }
    uint32_t crc = 0;
    for (long long i = 0; i < length; ++i) {
        // The checksum field itself counts as zeros.
        const uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ oggCrcTable[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

const long long OGG_PAGE_HEADER = 27;

const char *CheckOgg(const uint8_t *data, long long length, SoundFileInfo *info)
{
    long long pos = 0;
    int pages = 0;
    uint32_t serial = 0;
    long long frames = 0;
    while (pos < length) {
        const uint8_t *page = data + pos;
        if (pos + OGG_PAGE_HEADER > length || memcmp(page, "OggS", 4) || page[4] != 0)
            return "damaged Ogg page";
        const int segments = page[26];
        if (pos + OGG_PAGE_HEADER + segments > length)
            return "damaged Ogg page";
        long long bodySize = 0;
        for (int s = 0; s < segments; ++s) bodySize += page[OGG_PAGE_HEADER + s];
        const long long pageSize = OGG_PAGE_HEADER + segments + bodySize;
        if (pos + pageSize > length)
            return "Ogg page runs past the end of the file";
        if (OggCrc(page, pageSize) != Le32(page + 22))
            return "Ogg page checksum wrong";
        const uint8_t *body = page + OGG_PAGE_HEADER + segments;
        if (pages == 0) {
            // The first page holds the identification header alone.
            serial = Le32(page + 14);
            if (!(page[5] & 2) || segments != 1 || bodySize != 30 || body[0] != 1 || memcmp(body + 1, "vorbis", 6))
                return "Ogg stream is not Vorbis";
            const uint32_t version = Le32(body + 7), channels = body[11], rate = Le32(body + 12);
            const int small = body[28] & 15, large = body[28] >> 4;
            if (version != 0 || !(body[29] & 1) || small < 6 || large > 13 || small > large)
                return "Vorbis identification header damaged";
            if (channels < 1 || channels > SOUNDFILE_CHANNELS_MAX)
                return "Vorbis channel count out of range";
            if (!RateInRange(rate))
                return "Vorbis sample rate out of range";
            info->channels = (int)channels;
            info->rate = (int)rate;
        }
        else if (Le32(page + 14) != serial) {
            return "Ogg file with more than one stream";
        }
        // The granule position counts the frames decoded by the end of the
        // page; -1 marks a page where no packet ends.
        const uint64_t granule = (uint64_t)Le32(page + 6) | (uint64_t)Le32(page + 10) << 32;
        if (granule != ~0ull) {
            if (granule > (1ull << 40))
                return "Ogg stream longer than any sound";
            if ((long long)granule > frames)
                frames = (long long)granule;
        }
        ++pages;
        pos += pageSize;
    }
    if (pages < 2 || frames == 0)
        return "Ogg stream without sound";
    info->frames = frames;
    return nullptr;
}

} // namespace

const char *CheckSoundFile(const uint8_t *data, int length, SoundFileInfo *info)
{
    memset(info, 0, sizeof(*info));
    if (!data || length < 12)
        return "too short for a sound file";
    if (!memcmp(data, "RIFF", 4) && !memcmp(data + 8, "WAVE", 4)) {
        info->kind = SOUNDFILE_WAV;
        return CheckWav(data, length, info);
    }
    if (!memcmp(data, "OggS", 4)) {
        info->kind = SOUNDFILE_OGG;
        return CheckOgg(data, length, info);
    }
    return "neither WAV nor Ogg Vorbis";
}

long long DecodedSoundBytes(const SoundFileInfo &info, int outputRate, int outputChannels)
{
    if (info.rate <= 0 || info.frames <= 0)
        return 0;
    // frames stays below 2^40 and rates below 2^18, so nothing here leaves 64 bits.
    const long long frames = (info.frames * outputRate + info.rate - 1) / info.rate;
    return frames * outputChannels * 2;
}
