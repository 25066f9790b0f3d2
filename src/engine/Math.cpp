// The trigonometry tables, computed once at start-up, and the scripts'
// random generator.
#include "engine/Math.hpp"

#include <math.h>
#include <stdint.h>

// Our own, because the bare-metal C library declares no M_PI in strict
// C++ mode; the same double as glibc's M_PI, so the tables do not change.
static const double kPi = 3.14159265358979323846;

int sinVal512[512];
int cosVal512[512];
int sinVal256[256];
int cosVal256[256];

void CalculateTrigAngles()
{
    for (int i = 1; i < 512; ++i) {
        float angle = (float)((double)((float)i * 0.00390625f) * kPi);
        sinVal512[i] = (int)((double)sinf(angle) * 512.0);
        cosVal512[i] = (int)((double)cosf(angle) * 512.0);
    }
    sinVal512[0] = 0;
    sinVal512[128] = 512;
    sinVal512[256] = 0;
    sinVal512[384] = -512;
    cosVal512[0] = 512;
    cosVal512[128] = 0;
    cosVal512[256] = -512;
    cosVal512[384] = 0;

    for (int i = 0; i < 256; ++i) {
        sinVal256[i] = sinVal512[i * 2] >> 1;
        cosVal256[i] = cosVal512[i * 2] >> 1;
    }
}

// A 64-bit linear congruential generator (Knuth's MMIX constants), taking the
// high bits, which are the well-mixed ones.
static const uint64_t kRandomSeed = 0x4B657374616C2121ull;
static uint64_t randomState = kRandomSeed;

int NextRandom()
{
    randomState = randomState * 6364136223846793005ull + 1442695040888963407ull;
    return (int)(randomState >> 33);
}

void ResetRandom() { randomState = kRandomSeed; }
uint64_t RandomState() { return randomState; }
void SetRandomState(uint64_t state) { randomState = state; }
