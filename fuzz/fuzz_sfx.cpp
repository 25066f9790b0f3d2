// The sound-effect loader on arbitrary bytes: the file is checked, decoded
// by the mixer into two slots (the second shares the first's copy), played
// plain and panned, and released.
#include "SoundFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!SoundFuzzReady())
        return 0;
    FuzzWriteSound("Data/SoundFX/a.wav", data, size);
    LoadSfx((char *)"a.wav", 0);
    LoadSfx((char *)"a.wav", 1);
    PlaySfx(0, false);
    SetSfxAttributes(1, 0, -40);
    StopSfx(0);
    globalSFXCount = 2;
    ReleaseGlobalSfx();
    return 0;
}
