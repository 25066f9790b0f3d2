// The stage reader of Act1.bin on arbitrary bytes, followed by a frame drawn
// from what it left.
#include "StageFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!StageFuzzReady())
        return 0;
    StageFuzzInput("Act1.bin", data, size);
    memset(objectEntityList, 0, sizeof(objectEntityList));
    LoadActLayout();
    StageFuzzDraw(data, size);
    return 0;
}
