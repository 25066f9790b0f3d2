#ifndef KESTAL_HOST_AUDIO_HPP
#define KESTAL_HOST_AUDIO_HPP

// The desktop's mixer: the Platform* mixer operations of src/3ds/Platform.hpp
// forwarded to SDL2_mixer, or to a silent mixer where no device is wanted
// (HostAudio.cpp).

namespace host {

// Brings SDL's audio subsystem up on the named driver ("dummy", "disk", ...)
// in place of the engine's own start-up. With the disk driver the mix goes
// to diskFile, written writeDelayMs apart per buffer (SDL's default is
// 150 ms, slower than real time). For tests that listen to the mix.
bool StartAudioDriver(const char *driver, const char *diskFile = nullptr, int writeDelayMs = 150);
// Shuts SDL's audio subsystem down again (after ReleaseAudioDevice).
void StopAudioDriver();
bool AudioDriverStarted();

// Picks the mixer the engine's start-up opens: SDL2_mixer on SDL's audio
// subsystem when the run has an audio device (a window) or a test started a
// driver, loading the libraries then; otherwise the silent mixer, which
// needs no library. When the libraries cannot be loaded sound is off, said
// in one line.
void ChooseMixer(bool device);

// Set by the host before a run: whether closing the mixer leaves the device
// open (see Options::processEndsAfterRun). True after such a close, for
// gfxExit, which must not shut the audio subsystem down under it.
void SetLeaveDeviceOpenAtClose(bool leave);
bool AudioDeviceLeftOpen();

// Holds every effect channel and the music while the game stands still;
// returns whether the music was running (and so is to be resumed). Nothing
// happens when the mixer is not open.
bool PauseAllAudio();
void ResumeAllAudio(bool music);

} // namespace host

#endif
