// The player animation loader on arbitrary bytes, into both player slots.
#include <sys/stat.h>
#include <string.h>

#include "FuzzSupport.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "objects/Animation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Runs on the first input only; the change into the scratch folder lets the relative path
    // written below land there.
    static bool ready = [] {
        std::string d = FuzzDir();
        mkdir((d + "/Data").c_str(), 0777);
        mkdir((d + "/Data/Animations").c_str(), 0777);
        mkdir((d + "/Data/Sprites").c_str(), 0777);
        return chdir(d.c_str()) == 0;
    }();
    if (!ready)
        return 0;
    FuzzWriteFile("Data/Animations/Fuzz.ani", data, size);
    UseLooseFiles();
    // The low bit of the size picks the slot: 7 bytes load into slot 1, 8 into slot 0.
    LoadPlayerAnimation("Fuzz.ani", size & 1);
    return 0;
}
