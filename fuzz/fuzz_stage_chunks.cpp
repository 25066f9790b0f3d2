// The stage reader of 128x128Tiles.bin on arbitrary bytes, followed by a frame drawn
// from what it left.
#include "StageFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!StageFuzzReady())
        return 0;
    StageFuzzInput("128x128Tiles.bin", data, size);
    LoadStageChunks();
    StageFuzzDraw(data, size);
    return 0;
}
