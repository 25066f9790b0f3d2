// The GFX sheet loader on arbitrary bytes, then drawing the sheet.
#include "GfxFuzzSupport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!GfxFuzzReady())
        return 0;
    FuzzWriteFile("Data/Sprites/f.gfx", data, size);
    LoadTwiceAndDraw("f.gfx");
    return 0;
}
