// Mixing on the test's own thread: SDL_OpenAudioDevice is wrapped so that
// the device gets a silent callback and the mixer's own callback waits for
// the test (see MixerPull.hpp).

#include "support/MixerPull.hpp"

#include <dlfcn.h>
#include <string.h>

#include <SDL2/SDL.h>

namespace {

bool pulling = false;
void (*mixCallback)(void *, Uint8 *, int) = nullptr;
void *mixUserData = nullptr;
int bufferBytes = 0;
SDL_AudioDeviceID device = 0;

void Silence(void *, Uint8 *stream, int len) { memset(stream, 0, (size_t)len); }

} // namespace

// SDL2_mixer opens the device through this; the test program's definition
// takes the place of SDL's, which it calls in turn.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char *name, int iscapture, const SDL_AudioSpec *desired,
                                                 SDL_AudioSpec *obtained, int allowedChanges)
{
    typedef SDL_AudioDeviceID (*OpenAudioDevice)(const char *, int, const SDL_AudioSpec *, SDL_AudioSpec *, int);
    static OpenAudioDevice real = (OpenAudioDevice)dlsym(RTLD_NEXT, "SDL_OpenAudioDevice");
    if (!real)
        return 0;
    if (!pulling || iscapture)
        return real(name, iscapture, desired, obtained, allowedChanges);
    mixCallback = nullptr;
    SDL_AudioSpec silent = *desired;
    silent.callback = Silence;
    silent.userdata = nullptr;
    SDL_AudioSpec got;
    SDL_AudioDeviceID id = real(name, iscapture, &silent, &got, allowedChanges);
    if (id != 0) {
        if (obtained)
            *obtained = got;
        device = id;
        mixCallback = desired->callback;
        mixUserData = desired->userdata;
        bufferBytes = (int)got.size;
    }
    return id;
}

namespace kt {

void SetMixerPulling(bool on) { pulling = on; }

bool MixerPullReady() { return pulling && mixCallback && bufferBytes > 0; }

void PullMix(std::vector<uint8_t> *out, long bytes)
{
    if (!MixerPullReady())
        return;
    while (bytes > 0) {
        const size_t at = out->size();
        out->resize(at + (size_t)bufferBytes, 0);
        // The buffer starts silent, as SDL's own would.
        SDL_LockAudioDevice(device);
        mixCallback(mixUserData, out->data() + at, bufferBytes);
        SDL_UnlockAudioDevice(device);
        bytes -= bufferBytes;
    }
}

} // namespace kt
