// kestal-tool build on a damaged source: the first input byte picks one file
// of the builder's test game, the rest replaces its contents. The builder
// must refuse or build, never crash.
#include <stdint.h>
#include <stdio.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Build.hpp"
#include "FuzzSupport.hpp"

namespace {

const char *const kFiles[] = {
    "stages/Plain/Act1.tmj", "stages/Plain/tiles.tsj",   "game.json",           "animations/Tester.json",
    "stages/Plain/background.tmj", "stages/Plain/stage.json", "stages/Plain/tiles.png", "palettes/master.png",
    "scripts/Global/Marker.txt",
};
constexpr size_t kFileCount = sizeof(kFiles) / sizeof(kFiles[0]);

const std::string &GameDir()
{
    static std::string dir = [] {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "tests/data/buildgame";
        const std::string d = FuzzDir() + "/buildgame";
        std::error_code ec;
        fs::remove_all(d, ec);
        fs::copy(source, d, fs::copy_options::recursive, ec);
        return ec ? std::string() : d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || GameDir().empty())
        return 0;
    const std::string path = GameDir() + "/" + kFiles[data[0] % kFileCount];
    std::vector<uint8_t> original;
    if (!tool::ReadWholeFile(path, &original))
        return 0;
    FuzzWriteFile(path, data + 1, size - 1);
    tool::BuildResult r = tool::BuildGameFiles(GameDir());
    if (!r.errors.empty() && !r.files.empty())
        __builtin_trap(); // a refused build hands out no files
    tool::WriteWholeFile(path, original);
    return 0;
}
