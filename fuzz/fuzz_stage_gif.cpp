// The stage reader of 16x16Tiles.gif on arbitrary bytes, followed by a frame drawn
// from what it left.
#include "StageFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!StageFuzzReady())
        return 0;
    StageFuzzInput("16x16Tiles.gif", data, size);
    LoadStageGIFFile(0);
    StageFuzzDraw(data, size);
    return 0;
}
