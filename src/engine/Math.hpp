#ifndef KESTAL_MATH_HPP
#define KESTAL_MATH_HPP

// Trigonometry: 512- and 256-step sine and cosine tables and their folding
// of negative angles; the scripts' random generator.

#include "engine/Wrap.hpp"

extern int sinVal512[512];
extern int cosVal512[512];
extern int sinVal256[256];
extern int cosVal256[256];

void CalculateTrigAngles();

// The scripts' random numbers: our own generator with a fixed starting seed,
// so a replay gives the same game on every platform and C library. Values are
// 0 .. 2^31 - 1, like the C library's.
int NextRandom();
// Back to the starting seed (the program starts there; tests and fuzzers use
// this to rerun a script from the same point).
void ResetRandom();
// The generator's whole state, for saved states.
uint64_t RandomState();
void SetRandomState(uint64_t state);

// A negative angle -a becomes 512 + a before masking, so it reads the entry
// of +a rather than the mirrored one; scripts rely on that folding.
inline int sin512(int angle)
{
    if (angle < 0)
        angle = WrapSub(512, angle);
    return sinVal512[angle & 511];
}
inline int cos512(int angle)
{
    if (angle < 0)
        angle = WrapSub(512, angle);
    return cosVal512[angle & 511];
}
inline int sin256(int angle)
{
    if (angle < 0)
        angle = WrapSub(256, angle);
    return sinVal256[angle & 255];
}
inline int cos256(int angle)
{
    if (angle < 0)
        angle = WrapSub(256, angle);
    return cosVal256[angle & 255];
}

#endif
