// The stage reader of CollisionMasks.bin on arbitrary bytes, followed by a frame drawn
// from what it left.
#include "StageFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!StageFuzzReady())
        return 0;
    StageFuzzInput("CollisionMasks.bin", data, size);
    LoadStageCollisions();
    StageFuzzDraw(data, size);
    return 0;
}
