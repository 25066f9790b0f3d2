// A video file on arbitrary bytes: the header loader, then every frame.
#include "GfxFuzzSupport.hpp"
#include "data/Reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!GfxFuzzReady())
        return 0;
    FuzzWriteFile("Data/Sprites/f.kzv", data, size);
    UseLooseFiles();
    for (int start : { 0, GFXDATA_MAX - 300 }) {
        ClearGraphicsData();
        gfxDataPosition = start;
        int sheet = AddGraphicsFile("f.kzv");
        // Frame counts run to 65535; a few dozen frames reach every path.
        for (int i = 0; i < 40 && videoPlaying; ++i) {
            UpdateVideoFrame();
            DrawSheet(sheet);
        }
        CloseFile();
        videoPlaying = false;
    }
    return 0;
}
