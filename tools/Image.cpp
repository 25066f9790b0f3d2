// kestal-tool image decode: a host image file through the engine's own
// sheet loaders, written out as palette indices.
#include "Image.hpp"

#include <stdio.h>
#include <sys/stat.h>

#include "Pack.hpp"
#include "data/Reader.hpp"
#include "engine/KestalEngine.hpp"
#include "gfx/SpriteSheets.hpp"
#include "gfx/Video.hpp"

namespace tool {

bool DecodeImage(const std::string &path, int *width, int *height, std::vector<uint8_t> *indices,
                 std::string *error)
{
    // Host paths are read as loose files.
    UseLooseFiles();
    ClearGraphicsData();

    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *error = "cannot be read";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = "is not a regular file";
        return false;
    }
    if (st.st_size == 0) {
        *error = "the file is empty";
        return false;
    }
    if ((long long)st.st_size > kSourceFileMax) {
        *error = "is larger than " + std::to_string(kSourceFileMax) + " bytes";
        return false;
    }

    char last = path.empty() ? 0 : path.back();
    int loaded = 0;
    switch (last) {
        case 'f': loaded = LoadGIFFile(path.c_str(), 0); break;
        case 'p': loaded = LoadBMPFile(path.c_str(), 0); break;
        case 'x': loaded = LoadGFXFile(path.c_str(), 0); break;
        case 'v':
            // A video sheet holds no pixels until its first frame is decoded.
            loaded = LoadKZVFile(path.c_str(), 0);
            if (loaded)
                UpdateVideoFrame();
            if (videoPlaying) {
                videoPlaying = false;
                CloseFile();
            }
            break;
        default: *error = "unknown image type (expected .gif, .bmp, .gfx or .kzv)"; return false;
    }
    if (!loaded) {
        *error = "cannot load image";
        return false;
    }
    // The loaders take what is missing at the end as zeros; a picture made
    // of them is no decoding of the file.
    if (readPastEnd) {
        *error = "the file ends before the image does (truncated)";
        return false;
    }
    const GFXSurface &sheet = gfxSurface[0];
    if (sheet.width <= 0 || sheet.height <= 0) {
        *error = "the image has no pixels";
        return false;
    }
    long long size = (long long)sheet.width * sheet.height;
    if (size >= GFXDATA_MAX) {
        *error = "image too large for the graphics pool";
        return false;
    }
    *width = sheet.width;
    *height = sheet.height;
    indices->assign(graphicData + sheet.dataPosition, graphicData + sheet.dataPosition + size);
    return true;
}

int ImageCommand(const std::vector<std::string> &args)
{
    if (args.size() != 3 || args[0] != "decode") {
        fputs("usage: kestal-tool image decode FILE OUT.raw\n", stderr);
        return 2;
    }
    int width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::string error;
    if (!DecodeImage(args[1], &width, &height, &indices, &error)) {
        fprintf(stderr, "kestal-tool: %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    std::string why;
    if (!ReplaceFile(args[2], indices, &why)) {
        fprintf(stderr, "kestal-tool: %s: %s\n", args[2].c_str(), why.c_str());
        return 1;
    }
    printf("%d %d\n", width, height);
    return 0;
}

} // namespace tool
