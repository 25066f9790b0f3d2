// Mixing on the test's own thread: SDL_OpenAudio is wrapped so that the
// device gets a silent callback and the mixer's own callback waits for the
// test (see MixerPull.hpp).

#include "support/MixerPull.hpp"

#include <dlfcn.h>
#include <string.h>

#include <SDL/SDL.h>

namespace {

bool pulling = false;
void (*mixCallback)(void *, Uint8 *, int) = nullptr;
void *mixUserData = nullptr;
int bufferBytes = 0;

void Silence(void *, Uint8 *stream, int len) { memset(stream, 0, (size_t)len); }

} // namespace

// SDL_mixer opens the device through this; the test program's definition
// takes the place of SDL's, which it calls in turn.
extern "C" int SDL_OpenAudio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained)
{
    typedef int (*OpenAudio)(SDL_AudioSpec *, SDL_AudioSpec *);
    static OpenAudio real = (OpenAudio)dlsym(RTLD_NEXT, "SDL_OpenAudio");
    if (!real)
        return -1;
    if (!pulling)
        return real(desired, obtained);
    mixCallback = nullptr;
    SDL_AudioSpec device = *desired;
    device.callback = Silence;
    device.userdata = nullptr;
    const int result = real(&device, obtained);
    if (result == 0) {
        mixCallback = desired->callback;
        mixUserData = desired->userdata;
        bufferBytes = obtained ? (int)obtained->size : (int)device.size;
    }
    return result;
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
        // SDL 1.2 hands its callback a silent buffer; so does this.
        SDL_LockAudio();
        mixCallback(mixUserData, out->data() + at, bufferBytes);
        SDL_UnlockAudio();
        bytes -= bufferBytes;
    }
}

} // namespace kt
