// kestal-tool build: the manifest, the order of the build and the writer.

#include "Build.hpp"

#include <stdio.h>

namespace tool {

BuildResult BuildGameFiles(const std::string &srcDir)
{
    BuildResult r; // in progress
    r.errors.push_back({"", "the builder is not finished yet"});
    return r;
}

bool BuildGame(const std::string &srcDir, const std::string &outDir, std::vector<std::string> *errors)
{
    errors->push_back("the builder is not finished yet"); // in progress
    return false;
}

int BuildCommand(const std::vector<std::string> &args)
{
    fputs("kestal-tool build: not finished yet\n", stderr); // in progress
    return 1;
}

bool ReadPng(const std::string &path, SourceImage *image, std::string *error) { return false; }
bool MapToPalette(const SourceImage &image, const Rgb *palette256, std::vector<uint8_t> *pixels, std::string *error)
{
    return false;
}
bool EncodeGif(int width, int height, const std::vector<uint8_t> &pixels, const Rgb *palette256,
               std::vector<uint8_t> *gif, std::string *error)
{
    return false;
}
CollisionRecord MakeCollisionRecord(const bool solid[256], bool ceiling) { return CollisionRecord(); }
void WriteCollisionRecord(const CollisionRecord &rec, std::vector<uint8_t> *out) {}

} // namespace tool
