// The GIF sheet loader on arbitrary bytes, then drawing the sheet.
#include "GfxFuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!GfxFuzzReady())
        return 0;
    FuzzWriteFile("Data/Sprites/f.gif", data, size);
    LoadTwiceAndDraw("f.gif");
    return 0;
}
