#ifndef KESTAL_TEST_MIXER_PULL_HPP
#define KESTAL_TEST_MIXER_PULL_HPP

// Mixing on the test's own thread: while pulling is on, the audio device
// that SDL_mixer opens plays silence, and the mixer's callback runs only
// when a test asks for the next bytes of the mix. What the mix holds then
// follows from the calls made before, never from timing.

#include <stdint.h>

#include <vector>

namespace kt {

// Takes effect for the next Mix_OpenAudio (the engine's InitAudioPlayback).
void SetMixerPulling(bool on);
// True once a device has been opened while pulling was on.
bool MixerPullReady();
// Appends the next `bytes` of the mix (rounded up to whole device buffers)
// to `out`.
void PullMix(std::vector<uint8_t> *out, long bytes);

} // namespace kt

#endif
