#ifndef KESTAL_HOST_AUDIO_HPP
#define KESTAL_HOST_AUDIO_HPP

// The desktop's mixer: the Platform* mixer operations of src/3ds/Platform.hpp
// forwarded to SDL2_mixer (HostAudio.cpp).

namespace host {

// Brings SDL's audio subsystem up on the named driver ("dummy", "disk", ...)
// in place of the engine's own start-up. With the disk driver the mix goes
// to diskFile, written writeDelayMs apart per buffer (SDL's default is
// 150 ms, slower than real time). For tests that listen to the mix.
bool StartAudioDriver(const char *driver, const char *diskFile = nullptr, int writeDelayMs = 150);
// Shuts SDL's audio subsystem down again (after ReleaseAudioDevice).
void StopAudioDriver();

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
