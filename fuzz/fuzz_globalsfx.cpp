// The global sound-effect list of the game configuration on arbitrary bytes,
// with the mixer open on SDL's dummy driver so named effects really load.
#include <sys/stat.h>

#include "FuzzSupport.hpp"
#include "audio/Audio.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "host/desktop/HostAudio.hpp"

// A real effect the inputs can name: "a.wav", 8 samples of 8-bit mono.
static const uint8_t kTinyWav[] = {
    'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
    0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0,
    0x80, 0xC0, 0xFF, 0xC0, 0x80, 0x40, 0x00, 0x40,
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        std::string d = FuzzDir();
        mkdir((d + "/Data").c_str(), 0777);
        mkdir((d + "/Data/Game").c_str(), 0777);
        mkdir((d + "/Data/SoundFX").c_str(), 0777);
        if (chdir(d.c_str()) != 0)
            return false;
        FuzzWriteFile("Data/SoundFX/a.wav", kTinyWav, sizeof(kTinyWav));
        host::StartAudioDriver("dummy");
        InitAudioPlayback();
        return true;
    }();
    if (!ready)
        return 0;
    FuzzWriteFile("Data/Game/GameConfig.bin", data, size);
    UseLooseFiles();
    ReleaseGlobalSfx();
    LoadGlobalSfx();
    for (int i = 0; i < globalSFXCount; ++i) PlaySfx(i, false);
    StopAllSfx();
    return 0;
}
