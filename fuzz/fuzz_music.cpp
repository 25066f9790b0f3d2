// The music loader on arbitrary bytes: the file is checked, handed to the
// mixer as a stream, played for a moment (the mixer decodes on its own
// thread), paused, resumed and stopped, and loaded again over itself.
#include <unistd.h>

#include "SoundFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!SoundFuzzReady())
        return 0;
    FuzzWriteSound("Data/Music/a.ogg", data, size);
    SetMusicTrack((char *)"a.ogg", 0, true);
    PlayMusic(0);
    usleep(2000);
    PauseSound();
    ResumeSound();
    PlayMusic(0);
    usleep(2000);
    StopMusic();
    return 0;
}
