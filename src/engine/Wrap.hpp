#ifndef KESTAL_WRAP_HPP
#define KESTAL_WRAP_HPP

// 32-bit integer arithmetic that wraps round on overflow, as every int sum,
// difference and product on the console's CPU does.
//
// Scripts may set positions, speeds, offsets and sizes to any 32-bit value,
// and those values travel into movement, collision, the camera and drawing.
// Wherever such a value meets arithmetic that could leave the int range,
// the engine computes through these, so a script gets the console's result
// instead of undefined behaviour; within range they are the plain operators.

#include <stdint.h>

inline int WrapAdd(int a, int b) { return (int)((uint32_t)a + (uint32_t)b); }
inline int WrapSub(int a, int b) { return (int)((uint32_t)a - (uint32_t)b); }
inline int WrapMul(int a, int b) { return (int)((uint32_t)a * (uint32_t)b); }
inline int WrapNeg(int a) { return (int)(0u - (uint32_t)a); }
// Shift counts are taken modulo 32, as the interpreter's ShL takes them.
inline int WrapShl(int a, int count) { return (int)((uint32_t)a << (count & 31)); }
// The magnitude of -2^31 is itself, as the CPU's negation leaves it.
inline int WrapAbs(int a) { return a < 0 ? WrapNeg(a) : a; }

#endif
