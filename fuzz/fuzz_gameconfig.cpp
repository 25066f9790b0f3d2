// The game configuration reader on arbitrary bytes.
#include <sys/stat.h>

#include "FuzzSupport.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        std::string d = FuzzDir();
        mkdir((d + "/Data").c_str(), 0777);
        mkdir((d + "/Data/Game").c_str(), 0777);
        return chdir(d.c_str()) == 0;
    }();
    if (!ready)
        return 0;
    FuzzWriteFile("Data/Game/GameConfig.bin", data, size);
    Engine.usingBinFile = Engine.forceFolder = Engine.usingDataFileStore = false;
    Engine.LoadGameConfig("Data/Game/GameConfig.bin");
    return 0;
}
