// The sound file check that stands between game files and the mixer: the
// fixtures pass with what their headers say, and each kind of damage is
// refused before a decoder sees it.
#include <gtest/gtest.h>

#include <string.h>

#include "audio/SoundFile.hpp"
#include "support/TestSupport.hpp"

namespace {

const std::string kFixtures = std::string(KESTAL_SOURCE_DIR) + "/tests/data/audio/";

void Put16(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

const char *Check(const std::vector<uint8_t> &b, SoundFileInfo *info)
{
    return CheckSoundFile(b.data(), (int)b.size(), info);
}

// One kind of damage done to a good file, and the words its refusal names.
struct Damage {
    const char *what;
    void (*damage)(std::vector<uint8_t> &);
    const char *reason;
};

template <size_t N> void ExpectEachRefused(const std::vector<uint8_t> &good, const Damage (&rows)[N])
{
    for (const Damage &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> b = good;
        row.damage(b);
        SoundFileInfo info;
        const char *why = Check(b, &info);
        ASSERT_NE(why, nullptr);
        EXPECT_NE(strstr(why, row.reason), nullptr) << why;
    }
}

TEST(SoundFile, FixturesPassWithTheirHeaders)
{
    // Both hold 0.25 s of 22050 Hz mono: 5512 frames (the WAV's data chunk
    // is 11024 bytes of 16-bit samples).
    struct Row {
        const char *file;
        int kind;
    } rows[] = { { "Beep.wav", SOUNDFILE_WAV }, { "Chime.ogg", SOUNDFILE_OGG } };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        SoundFileInfo info;
        ASSERT_EQ(Check(kt::ReadFile(kFixtures + row.file), &info), nullptr);
        EXPECT_EQ(info.kind, row.kind);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.rate, 22050);
        EXPECT_EQ(info.frames, 5512);
        // Twice the frames at the mixer's 44100 Hz, two 16-bit channels each.
        EXPECT_EQ(DecodedSoundBytes(info, 44100, 2), 5512LL * 2 * 4);
    }
    SoundFileInfo tune;
    ASSERT_EQ(Check(kt::ReadFile(kFixtures + "Tune.ogg"), &tune), nullptr);
    EXPECT_EQ(tune.channels, 2);
    EXPECT_EQ(tune.rate, 44100);
    EXPECT_EQ(tune.frames, 22050);
}

TEST(SoundFile, DamagedWavHeadersAreRefused)
{
    const std::vector<uint8_t> wav = kt::ReadFile(kFixtures + "Beep.wav");
    ASSERT_EQ(wav.size(), 44u + 11024u);
    const Damage rows[] = {
        { "no channels", [](std::vector<uint8_t> &b) { Put16(b, 22, 0); }, "channel count" },
        { "six channels", [](std::vector<uint8_t> &b) { Put16(b, 22, 6); }, "channel count" },
        { "rate 0", [](std::vector<uint8_t> &b) { Put32(b, 24, 0); }, "sample rate" },
        { "rate 2^32-1", [](std::vector<uint8_t> &b) { Put32(b, 24, 0xFFFFFFFFu); }, "sample rate" },
        { "12-bit samples", [](std::vector<uint8_t> &b) { Put16(b, 34, 12); }, "8 or 16 bits" },
        { "ADPCM", [](std::vector<uint8_t> &b) { Put16(b, 20, 2); }, "PCM" },
        { "block size 0", [](std::vector<uint8_t> &b) { Put16(b, 32, 0); }, "block size" },
        { "data one byte longer", [](std::vector<uint8_t> &b) { Put32(b, 40, 11025); }, "past the end" },
        { "data size 2^32-1", [](std::vector<uint8_t> &b) { Put32(b, 40, 0xFFFFFFFFu); }, "past the end" },
        { "no samples", [](std::vector<uint8_t> &b) { Put32(b, 40, 1); }, "without samples" },
        { "format chunk renamed", [](std::vector<uint8_t> &b) { memcpy(&b[12], "junk", 4); }, "data before" },
        { "format chunk huge", [](std::vector<uint8_t> &b) { Put32(b, 16, 0x7FFFFFF0u); }, "cut short" },
        { "cut inside the format", [](std::vector<uint8_t> &b) { b.resize(30); }, "cut short" },
        { "cut after the data header", [](std::vector<uint8_t> &b) { b.resize(44); }, "past the end" },
        { "cut before the data header", [](std::vector<uint8_t> &b) { b.resize(40); }, "without a data chunk" },
        { "not RIFF", [](std::vector<uint8_t> &b) { b[0] = 'X'; }, "neither" },
        { "empty", [](std::vector<uint8_t> &b) { b.clear(); }, "too short" },
    };
    ExpectEachRefused(wav, rows);
}

TEST(SoundFile, DamagedOggStreamsAreRefused)
{
    const std::vector<uint8_t> ogg = kt::ReadFile(kFixtures + "Chime.ogg");
    // The identification header's fields, in the first page's only packet.
    const size_t id = 28;
    const Damage rows[] = {
        { "a bit flipped in the sound", [](std::vector<uint8_t> &b) { b[b.size() - 20] ^= 4; }, "checksum" },
        { "cut in half", [](std::vector<uint8_t> &b) { b.resize(b.size() / 2); }, "past the end" },
        { "bytes appended", [](std::vector<uint8_t> &b) { b.insert(b.end(), 40, 0x55); }, "damaged Ogg page" },
        { "no channels",
          [](std::vector<uint8_t> &b) {
              b[id + 11] = 0;
              kt::FixOggPageChecksum(b, 0);
          },
          "channel count" },
        { "rate 0",
          [](std::vector<uint8_t> &b) {
              Put32(b, id + 12, 0);
              kt::FixOggPageChecksum(b, 0);
          },
          "sample rate" },
        { "long blocks shorter than short ones",
          [](std::vector<uint8_t> &b) {
              b[id + 28] = 0x5B;
              kt::FixOggPageChecksum(b, 0);
          },
          "identification header" },
        { "not Vorbis",
          [](std::vector<uint8_t> &b) {
              memcpy(&b[id + 1], "theora", 6);
              kt::FixOggPageChecksum(b, 0);
          },
          "not Vorbis" },
        { "the header page alone", [](std::vector<uint8_t> &b) { b.resize(58); }, "without sound" },
        // In Tune.ogg, one codeword length in the twentieth codebook changed:
        // the code no longer fills its space, and the decoder, having given
        // up building that book, later divides by its zero dimension.
        { "a codebook that is not a complete code",
          [](std::vector<uint8_t> &b) {
              b = kt::ReadFile(kFixtures + "Tune.ogg");
              ASSERT_EQ(b[1311], 0x33);
              b[1311] = 0x34;
              kt::FixOggPageChecksum(b, 58);
          },
          "not a complete code" },
        { "capture pattern only", [](std::vector<uint8_t> &b) { b.assign({ 'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0 }); },
          "damaged Ogg page" },
    };
    ASSERT_EQ(ogg[26], 1); // one segment on the first page, the 30-byte header
    ExpectEachRefused(ogg, rows);
}

// A chunk of odd size before the data chunk is followed by a pad byte, which
// is no part of the next chunk: Beep.wav with a three-byte "note" chunk (and
// its pad) between the format and the data still gives its 5512 frames.
TEST(SoundFile, AnOddChunkBeforeTheDataIsFollowedByItsPadByte)
{
    std::vector<uint8_t> wav = kt::ReadFile(kFixtures + "Beep.wav");
    ASSERT_EQ(memcmp(&wav[36], "data", 4), 0);
    const uint8_t note[] = { 'n', 'o', 't', 'e', 3, 0, 0, 0, 'a', 'b', 'c', 0 };
    wav.insert(wav.begin() + 36, note, note + sizeof(note));
    Put32(wav, 4, (uint32_t)wav.size() - 8);
    SoundFileInfo info;
    ASSERT_EQ(Check(wav, &info), nullptr);
    EXPECT_EQ(info.frames, 5512);
    // Without the pad the data chunk's name would start one byte early.
    wav.erase(wav.begin() + 36 + 11);
    Put32(wav, 4, (uint32_t)wav.size() - 8);
    EXPECT_NE(Check(wav, &info), nullptr);
}

// Vorbis fields are packed least significant bit first.
struct BitWriter {
    std::vector<uint8_t> bytes;
    int used = 8;
    void Put(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= (uint8_t)(((value >> i) & 1u) << used++);
        }
    }
};

// Chime.ogg with its second page (the comment and setup headers) replaced
// by one holding an empty comment header and a setup header of the given
// codebooks, each a list of codeword lengths (0: an unused entry of a
// sparse book).
std::vector<uint8_t> OggWithCodebooks(const std::vector<std::vector<int>> &books)
{
    const std::vector<uint8_t> chime = kt::ReadFile(kFixtures + "Chime.ogg");
    const size_t second = 58, segments = chime[second + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += chime[second + 27 + i];
    const size_t third = second + 27 + segments + body;

    const std::vector<uint8_t> comment = { 3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1 };
    BitWriter setup;
    for (char c : std::string("\x05vorbis")) setup.Put((uint8_t)c, 8);
    setup.Put((uint32_t)books.size() - 1, 8);
    for (const std::vector<int> &lengths : books) {
        setup.Put(0x564342, 24);
        setup.Put(1, 16);
        setup.Put((uint32_t)lengths.size(), 24);
        setup.Put(0, 1); // not ordered
        bool sparse = false;
        for (int l : lengths) sparse = sparse || l == 0;
        setup.Put(sparse, 1);
        for (int l : lengths) {
            if (sparse)
                setup.Put(l != 0, 1);
            if (l)
                setup.Put((uint32_t)l - 1, 5);
        }
        setup.Put(0, 4); // no lookup
    }
    setup.Put(0, 8);

    std::vector<uint8_t> out(chime.begin(), chime.begin() + second + 26);
    out.push_back(2);
    out.push_back((uint8_t)comment.size());
    out.push_back((uint8_t)setup.bytes.size());
    out.insert(out.end(), comment.begin(), comment.end());
    out.insert(out.end(), setup.bytes.begin(), setup.bytes.end());
    out.insert(out.end(), chime.begin() + third, chime.end());
    kt::FixOggPageChecksum(out, second);
    return out;
}

// Every codebook must be a complete prefix code, except that a book of one
// codeword (or of one used entry, in a sparse book) is allowed whatever its
// length: the decoder takes that case apart.
TEST(SoundFile, ACodebookOfOneCodewordIsTheAllowedIncompleteCode)
{
    struct Row {
        const char *what;
        std::vector<std::vector<int>> books;
        bool accepted;
    } rows[] = {
        { "one codeword of length 1", { { 1 } }, true },
        { "one codeword of length 5", { { 2, 2, 2, 2 }, { 5 } }, true },
        { "a sparse book with one used entry", { { 0, 3, 0 } }, true },
        { "two codewords of length 1: complete", { { 1, 1 } }, true },
        { "lengths 1 and 2: incomplete", { { 1, 2 } }, false },
        { "a sparse book with two used entries of length 2", { { 2, 0, 2 } }, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        SoundFileInfo info;
        const char *why = Check(OggWithCodebooks(row.books), &info);
        if (row.accepted) {
            EXPECT_EQ(why, nullptr) << why;
        }
        else {
            ASSERT_NE(why, nullptr) << "accepted";
            EXPECT_NE(strstr(why, "not a complete code"), nullptr) << why;
        }
    }
}

} // namespace
