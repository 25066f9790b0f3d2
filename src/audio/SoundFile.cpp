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

} // namespace

uint32_t OggPageChecksum(const uint8_t *page, long long length)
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

namespace {

const long long OGG_PAGE_HEADER = 27;

// The bytes of the packets after the first page, one packet at a time,
// following the pages' lacing values (a packet ends at a lacing value below
// 255). The pages have been checked to lie inside the file.
struct OggPacketBytes {
    const uint8_t *data;
    long long length;
    long long page = 0;    // start of the current page
    int segment = 0;       // index of the current lacing value
    int offset = 0;        // bytes taken from the current segment
    long long body = 0;    // start of the current segment's bytes
    bool packetEnded = false;

    bool PageAt(long long start)
    {
        if (start + OGG_PAGE_HEADER > length)
            return false;
        page = start;
        segment = 0;
        offset = 0;
        body = page + OGG_PAGE_HEADER + data[page + 26];
        return true;
    }
    int Segments() const { return data[page + 26]; }
    int Lacing() const { return data[page + OGG_PAGE_HEADER + segment]; }
    // Moves past exhausted segments; false at the end of the file.
    bool Settle()
    {
        for (;;) {
            if (segment >= Segments()) {
                if (!PageAt(body))
                    return false;
                continue;
            }
            if (offset < Lacing())
                return true;
            // A segment shorter than 255 ends its packet.
            const bool ends = Lacing() < 255;
            body += Lacing();
            ++segment;
            offset = 0;
            if (ends) {
                packetEnded = true;
                return true;
            }
        }
    }
    // The next byte of the current packet, or -1 at its end.
    int Next()
    {
        if (packetEnded || !Settle() || packetEnded)
            return -1;
        return data[body + offset++];
    }
    // Skips what is left of the current packet and starts the next one.
    void NextPacket()
    {
        while (Next() >= 0) {
        }
        packetEnded = false;
    }
};

// Vorbis packs its fields least significant bit first.
struct VorbisBits {
    OggPacketBytes *bytes;
    uint32_t current = 0;
    int left = 0;
    bool ended = false;

    uint32_t Read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (left == 0) {
                const int b = bytes->Next();
                if (b < 0) {
                    ended = true;
                    return 0;
                }
                current = (uint32_t)b;
                left = 8;
            }
            value |= (current & 1u) << i;
            current >>= 1;
            --left;
        }
        return value;
    }
    void Skip(long long count)
    {
        for (; count > 0 && !ended; count -= count > 32 ? 32 : count) Read(count > 32 ? 32 : (int)count);
    }
};

int BitsOf(uint32_t v)
{
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// The greatest r with r^dim <= entries.
long long Lookup1Values(long long entries, long long dim)
{
    long long r = 0;
    for (;;) {
        long long p = 1;
        for (long long d = 0; d < dim && p <= entries; ++d) p *= r + 1;
        if (p > entries)
            return r;
        ++r;
    }
}

// The decoder builds a Huffman tree from each codebook's codeword lengths
// and, when a tree is over- or underfull, gives up half way and later
// decodes with books it never finished. So every book must describe a
// complete prefix code: the codewords' 2^-length add up to exactly 1 (a
// book with one codeword, or none, is the exception the decoder allows).
const char *CheckVorbisCodebooks(VorbisBits &bits)
{
    if (bits.Read(8) != 5 || bits.Read(8) != 'v' || bits.Read(8) != 'o' || bits.Read(8) != 'r' ||
        bits.Read(8) != 'b' || bits.Read(8) != 'i' || bits.Read(8) != 's')
        return "Vorbis setup header missing";
    const int books = (int)bits.Read(8) + 1;
    for (int b = 0; b < books && !bits.ended; ++b) {
        if (bits.Read(24) != 0x564342)
            return "Vorbis codebook damaged";
        const uint32_t dim = bits.Read(16), entries = bits.Read(24);
        if (dim < 1 || entries < 1 || BitsOf(dim) + BitsOf(entries) > 24)
            return "Vorbis codebook damaged";
        // Kraft sum in units of 2^-32.
        uint64_t kraft = 0;
        uint32_t used = 0;
        auto codeword = [&](uint32_t length) {
            ++used;
            kraft += 1ull << (32 - length);
        };
        if (!bits.Read(1)) {
            const bool sparse = bits.Read(1) != 0;
            for (uint32_t e = 0; e < entries && !bits.ended; ++e) {
                if (!sparse || bits.Read(1))
                    codeword(bits.Read(5) + 1);
            }
        }
        else {
            uint32_t length = bits.Read(5) + 1;
            for (uint32_t e = 0; e < entries && !bits.ended; ++length) {
                const uint32_t run = bits.Read(BitsOf(entries - e));
                if (run > entries - e || length > 32)
                    return "Vorbis codebook damaged";
                for (uint32_t k = 0; k < run; ++k) codeword(length);
                e += run;
            }
        }
        if (used > 1 && kraft != (1ull << 32))
            return "Vorbis codebook is not a complete code";
        const uint32_t lookup = bits.Read(4);
        if (lookup > 2)
            return "Vorbis codebook damaged";
        if (lookup) {
            bits.Skip(64);
            const int valueBits = (int)bits.Read(4) + 1;
            bits.Read(1);
            const long long values = lookup == 1 ? Lookup1Values(entries, dim) : (long long)entries * dim;
            bits.Skip(values * valueBits);
        }
    }
    return bits.ended ? "Vorbis setup header cut short" : nullptr;
}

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
        if (OggPageChecksum(page, pageSize) != Le32(page + 22))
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

    // The comment header, then the setup header with the codebooks.
    OggPacketBytes bytes;
    bytes.data = data;
    bytes.length = length;
    bytes.PageAt(OGG_PAGE_HEADER + 1 + 30);
    if (bytes.Next() != 3)
        return "Vorbis comment header missing";
    bytes.NextPacket();
    VorbisBits bits;
    bits.bytes = &bytes;
    return CheckVorbisCodebooks(bits);
}

} // namespace

const char kNotASoundFile[] = "neither WAV nor Ogg Vorbis";

bool SoundFileHeadKnown(const uint8_t head[4]) { return !memcmp(head, "RIFF", 4) || !memcmp(head, "OggS", 4); }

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
    return kNotASoundFile;
}

long long DecodedSoundBytes(const SoundFileInfo &info, int outputRate, int outputChannels)
{
    if (info.rate <= 0 || info.frames <= 0)
        return 0;
    // frames stays below 2^40 and rates below 2^18, so nothing here leaves 64 bits.
    const long long frames = (info.frames * outputRate + info.rate - 1) / info.rate;
    return frames * outputChannels * 2;
}
