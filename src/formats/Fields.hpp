// The fields every game file is made of: counts in one byte, strings with one
// length byte before their characters (no terminator), 16-bit numbers, and the
// limits those sizes set. A limit here is what the field can store; where an
// engine table holds less, the table's own size is the limit.
#ifndef KESTAL_FORMATS_FIELDS_HPP
#define KESTAL_FORMATS_FIELDS_HPP

#include <stdint.h>

// A count stored in one byte: at most 255 entries follow it.
constexpr int kMaxByteCount = UINT8_MAX;
// A value stored in one byte (an object's property, a pixel coordinate).
constexpr int kMaxByteValue = UINT8_MAX;
// A signed byte (a frame's pivot, a hitbox edge).
constexpr int kMinSignedByte = INT8_MIN;
constexpr int kMaxSignedByte = INT8_MAX;
// A string's length byte: at most 255 characters follow it.
constexpr int kMaxStringLength = UINT8_MAX;
// A buffer that holds any stored string with the terminator a reader adds.
constexpr int kStringBufferSize = kMaxStringLength + 1;
// A number stored in two bytes (an act's object count, a position).
constexpr int kMaxWordValue = UINT16_MAX;

#endif
