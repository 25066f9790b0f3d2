// Compression for saved states on a desktop: zlib's own format through
// zlib, at the level that keeps a quick save quick (the states are mostly
// runs of the same byte, which every level shrinks alike).
#include <zlib.h>

#include "3ds/Platform.hpp"

long PlatformDeflate(const void *src, long size, void *dest, long capacity)
{
    if (size < 0 || capacity < 0)
        return -1;
    uLongf out = (uLongf)capacity;
    if (compress2((Bytef *)dest, &out, (const Bytef *)src, (uLong)size, 1) != Z_OK)
        return -1;
    return (long)out;
}

long PlatformInflate(const void *src, long size, void *dest, long capacity)
{
    if (size < 0 || capacity < 0)
        return -1;
    uLongf out = (uLongf)capacity;
    uLong in = (uLong)size;
    // Bytes after the stream's end are damage as much as a stream cut short.
    if (uncompress2((Bytef *)dest, &out, (const Bytef *)src, &in) != Z_OK || in != (uLong)size)
        return -1;
    return (long)out;
}
