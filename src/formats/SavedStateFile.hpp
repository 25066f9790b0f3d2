// Saved state files (.kstate): a fixed header of little-endian fields, then
// the state's bytes compressed as one zlib stream (RFC 1950) to the end of
// the file. The header is written and checked here, by the engine and by
// anything else that reads the files (fuzzers, tests).
#ifndef KESTAL_FORMATS_SAVEDSTATEFILE_HPP
#define KESTAL_FORMATS_SAVEDSTATEFILE_HPP

#include <stdint.h>
#include <string.h>

// The file's name in the home folder, and the quick slot's.
#define STATE_FOLDER "states"
#define STATE_QUICK_NAME "quick.kstate"

constexpr char kStateMagic[8] = { 'K', 'E', 'S', 'T', 'A', 'T', 'E', 0x1A };
// Raised whenever the header's fields change; a file of another version is
// refused, never guessed at.
constexpr uint32_t kStateFormatVersion = 1;

constexpr int kStateEngineVersionSize = 16;
constexpr int kStateGameTitleSize = 64;
constexpr int kStateIdentitySize = 16;

// Byte offsets of the header's fields.
enum StateHeaderFields {
    STATEHDR_MAGIC = 0,
    STATEHDR_VERSION = 8,            // u32: kStateFormatVersion
    STATEHDR_ENGINE = 12,            // the engine's version, NUL-padded text
    STATEHDR_TITLE = STATEHDR_ENGINE + kStateEngineVersionSize, // the game's title, NUL-padded
    STATEHDR_IDENTITY = STATEHDR_TITLE + kStateGameTitleSize,   // the game's digest
    STATEHDR_LAYOUT = STATEHDR_IDENTITY + kStateIdentitySize,   // u32: digest of the areas' names and sizes
    STATEHDR_FRAME_WIDTH = STATEHDR_LAYOUT + 4,                 // u32: the frame's width in pixels
    STATEHDR_STEP = STATEHDR_FRAME_WIDTH + 4,                   // u64: the logic step the state ends
    STATEHDR_STATE_SIZE = STATEHDR_STEP + 8,                    // u32: the state's bytes, uncompressed
    STATEHDR_PACKED_SIZE = STATEHDR_STATE_SIZE + 4,             // u32: the compressed bytes that follow
    STATEHDR_STATE_CRC = STATEHDR_PACKED_SIZE + 4,              // u32: CRC-32 of the uncompressed state
    STATEHDR_HEADER_CRC = STATEHDR_STATE_CRC + 4,               // u32: CRC-32 of the header's bytes before it
    STATEHDR_SIZE = STATEHDR_HEADER_CRC + 4,
};

// Anything larger is no state of ours (the whole running game is far less).
constexpr uint32_t kStateMaxSize = 16u << 20;

struct StateHeader {
    uint32_t version;
    char engineVersion[kStateEngineVersionSize + 1];
    char gameTitle[kStateGameTitleSize + 1];
    uint8_t identity[kStateIdentitySize];
    uint32_t layout;
    uint32_t frameWidth;
    uint64_t step;
    uint32_t stateSize;
    uint32_t packedSize;
    uint32_t stateCrc;
};

// CRC-32 (the polynomial of zlib and PNG), bit by bit: headers and states are
// checked once per load or save, never per frame.
inline uint32_t StateCrc32(const void *data, size_t size, uint32_t crc = 0)
{
    const uint8_t *p = (const uint8_t *)data;
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline void StatePutU32(uint8_t *at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = (uint8_t)(v >> (8 * i));
}
inline uint32_t StateGetU32(const uint8_t *at)
{
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}
inline void StatePutU64(uint8_t *at, uint64_t v)
{
    StatePutU32(at, (uint32_t)v);
    StatePutU32(at + 4, (uint32_t)(v >> 32));
}
inline uint64_t StateGetU64(const uint8_t *at) { return StateGetU32(at) | ((uint64_t)StateGetU32(at + 4) << 32); }

inline void StatePutText(uint8_t *at, const char *text, int size)
{
    memset(at, 0, (size_t)size);
    for (int i = 0; i < size && text[i]; ++i) at[i] = (uint8_t)text[i];
}

inline void EncodeStateHeader(const StateHeader &h, uint8_t out[STATEHDR_SIZE])
{
    memcpy(out + STATEHDR_MAGIC, kStateMagic, sizeof(kStateMagic));
    StatePutU32(out + STATEHDR_VERSION, h.version);
    StatePutText(out + STATEHDR_ENGINE, h.engineVersion, kStateEngineVersionSize);
    StatePutText(out + STATEHDR_TITLE, h.gameTitle, kStateGameTitleSize);
    memcpy(out + STATEHDR_IDENTITY, h.identity, kStateIdentitySize);
    StatePutU32(out + STATEHDR_LAYOUT, h.layout);
    StatePutU32(out + STATEHDR_FRAME_WIDTH, h.frameWidth);
    StatePutU64(out + STATEHDR_STEP, h.step);
    StatePutU32(out + STATEHDR_STATE_SIZE, h.stateSize);
    StatePutU32(out + STATEHDR_PACKED_SIZE, h.packedSize);
    StatePutU32(out + STATEHDR_STATE_CRC, h.stateCrc);
    StatePutU32(out + STATEHDR_HEADER_CRC, StateCrc32(out, STATEHDR_HEADER_CRC));
}

// Reads the header of a file of fileSize bytes that starts at data. Null when
// it is sound (the fields may still name another game or version, which the
// caller judges); else why the file is no saved state or is damaged.
inline const char *DecodeStateHeader(const uint8_t *data, size_t fileSize, StateHeader *h)
{
    if (fileSize == 0)
        return "the file is empty";
    if (fileSize < (size_t)sizeof(kStateMagic) || memcmp(data, kStateMagic, sizeof(kStateMagic)) != 0)
        return "it is not a saved state";
    if (fileSize < (size_t)STATEHDR_SIZE)
        return "it is cut short (the header is incomplete)";
    h->version = StateGetU32(data + STATEHDR_VERSION);
    if (StateGetU32(data + STATEHDR_HEADER_CRC) != StateCrc32(data, STATEHDR_HEADER_CRC)) {
        // A header of another version may well have other fields; say so first.
        if (h->version != kStateFormatVersion)
            return nullptr;
        return "it is damaged (its header's checksum does not match)";
    }
    memcpy(h->engineVersion, data + STATEHDR_ENGINE, kStateEngineVersionSize);
    h->engineVersion[kStateEngineVersionSize] = 0;
    memcpy(h->gameTitle, data + STATEHDR_TITLE, kStateGameTitleSize);
    h->gameTitle[kStateGameTitleSize] = 0;
    memcpy(h->identity, data + STATEHDR_IDENTITY, kStateIdentitySize);
    h->layout = StateGetU32(data + STATEHDR_LAYOUT);
    h->frameWidth = StateGetU32(data + STATEHDR_FRAME_WIDTH);
    h->step = StateGetU64(data + STATEHDR_STEP);
    h->stateSize = StateGetU32(data + STATEHDR_STATE_SIZE);
    h->packedSize = StateGetU32(data + STATEHDR_PACKED_SIZE);
    h->stateCrc = StateGetU32(data + STATEHDR_STATE_CRC);
    return nullptr;
}

#endif
