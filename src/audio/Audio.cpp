#include "audio/Audio.hpp"

#include "3ds/3ds_func.hpp"

// Until the mixer lands: no device is opened and no effect is loaded, which is
// what the engine does anyway when the mixer cannot open. The release and stop
// operations keep the shutdown sequence's order and log lines.

int bgmVolume = 100;
int sfxVolume = 100;
int musicStatus = MUSIC_STOPPED;
int globalSFXCount = 0;
int stageSFXCount = 0;

int InitAudioPlayback() { return 1; }

void StopMusic()
{
    printLog("StopMusic() called");
    musicStatus = MUSIC_STOPPED;
}

void ReleaseStageSfx() { stageSFXCount = 0; }

void ReleaseGlobalSfx() { globalSFXCount = 0; }

void ReleaseAudioDevice()
{
    StopMusic();
    ReleaseStageSfx();
    ReleaseGlobalSfx();
}
