// The stage reader of StageConfig.bin on arbitrary bytes, followed by a frame drawn
// from what it left.
#include "StageFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!StageFuzzReady())
        return 0;
    StageFuzzInput("StageConfig.bin", data, size);
    ResetCurrentStageFolder();
    LoadStageFiles();
    StageFuzzDraw(data, size);
    return 0;
}
