#ifndef KESTAL_AUDIO_HPP
#define KESTAL_AUDIO_HPP

enum MusicStatuses {
    MUSIC_STOPPED = 0,
    MUSIC_PLAYING = 1,
    MUSIC_PAUSED = 2,
    MUSIC_LOADING = 3,
    MUSIC_READY = 4,
};

extern int bgmVolume;
extern int sfxVolume;
extern int musicStatus;
extern int globalSFXCount;
extern int stageSFXCount;

int InitAudioPlayback();
void ReleaseAudioDevice();
void StopMusic();
void ReleaseStageSfx();
void ReleaseGlobalSfx();

#endif
