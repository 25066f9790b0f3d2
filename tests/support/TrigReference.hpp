#ifndef KESTAL_TRIG_REFERENCE_HPP
#define KESTAL_TRIG_REFERENCE_HPP

// What the 512-step trigonometry tables hold when the single-precision sine
// and cosine are correctly rounded: taken in double precision and rounded to
// single. The tables come from the C library's sinf and cosf, which differ
// between libraries; an entry that a library's last-bit error turns into
// another whole number shows against these, rather than as a game that plays
// differently on one platform. Header-only, for the bare-metal check too.

#include <math.h>

inline float ReferenceTrigAngle(int i) { return (float)((double)((float)i / 256.0f) * 3.14159265358979323846); }
inline int ReferenceSin512(int i) { return (int)((double)(float)sin((double)ReferenceTrigAngle(i)) * 512.0); }
inline int ReferenceCos512(int i) { return (int)((double)(float)cos((double)ReferenceTrigAngle(i)) * 512.0); }

#endif
