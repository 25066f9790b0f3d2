// The stage reader of 16x16Tiles.gfx on arbitrary bytes, followed by a frame drawn
// from what it left.
#include "StageFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!StageFuzzReady())
        return 0;
    StageFuzzInput("16x16Tiles.gfx", data, size);
    LoadStageGFXFile(0);
    StageFuzzDraw(data, size);
    return 0;
}
