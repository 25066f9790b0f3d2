#ifndef KESTAL_PLATFORM_HPP
#define KESTAL_PLATFORM_HPP

// The part of SDL 1.2 the engine relies on, under names of our own so that
// engine code never includes SDL: the host layer forwards these to SDL (or,
// uncapped, skips the sleep).

#include <stdint.h>

// SDL_Init with the audio subsystem only.
void PlatformInitAudio();
// SDL_GetTicks: milliseconds since start-up.
uint32_t PlatformGetTicks();
// SDL_Delay: sleep for ms milliseconds.
void PlatformDelay(uint32_t ms);

#endif
