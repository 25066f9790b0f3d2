#ifndef KESTAL_SOUND_FUZZ_HPP
#define KESTAL_SOUND_FUZZ_HPP

// The sound targets share one loose-file game with the mixer open on SDL's
// dummy audio driver, so that effects and music really load and play.

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "FuzzSupport.hpp"
#include "audio/Audio.hpp"
#include "audio/SoundFile.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "host/desktop/HostAudio.hpp"

inline bool SoundFuzzReady()
{
    static bool ready = [] {
        std::string d = FuzzDir();
        mkdir((d + "/Data").c_str(), 0777);
        mkdir((d + "/Data/SoundFX").c_str(), 0777);
        mkdir((d + "/Data/Music").c_str(), 0777);
        if (chdir(d.c_str()) != 0)
            return false;
        if (!host::StartAudioDriver("dummy"))
            return false;
        InitAudioPlayback();
        return audioEnabled;
    }();
    UseLooseFiles();
    return ready;
}

// The engine refuses an Ogg page whose checksum is wrong, which stops almost
// every mutation of an Ogg file before the decoder; a file made on purpose
// carries right checksums, so the input's pages get theirs before it is
// written, and the decoder sees the mutated contents.
inline void FuzzWriteSound(const char *path, const uint8_t *data, size_t size)
{
    std::vector<uint8_t> b(data, data + size);
    size_t pos = 0;
    while (pos + 27 <= b.size() && b[pos] == 'O' && b[pos + 1] == 'g' && b[pos + 2] == 'g' && b[pos + 3] == 'S') {
        size_t length = 27 + b[pos + 26];
        if (pos + length > b.size())
            break;
        for (int s = 0; s < b[pos + 26]; ++s) length += b[pos + 27 + s];
        if (pos + length > b.size())
            break;
        const uint32_t crc = OggPageChecksum(&b[pos], (long long)length);
        for (int i = 0; i < 4; ++i) b[pos + 22 + i] = (uint8_t)(crc >> (8 * i));
        pos += length;
    }
    FuzzWriteFile(path, b.data(), b.size());
}

#endif
