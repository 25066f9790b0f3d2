#ifndef KESTAL_TOOLS_IMAGE_HPP
#define KESTAL_TOOLS_IMAGE_HPP

// kestal-tool image decode: a host image through the engine's own sheet
// loaders, into palette indices.

#include <stdint.h>

#include <string>
#include <vector>

namespace tool {

// Loads a host file with the engine's sheet loader chosen by its last
// character (as the engine chooses by file name) into sheet 0 of a cleared
// store. On success fills the sheet's palette indices row by row.
bool DecodeImage(const std::string &path, int *width, int *height, std::vector<uint8_t> *indices,
                 std::string *error);

// image decode FILE OUT.raw
int ImageCommand(const std::vector<std::string> &args);

} // namespace tool

#endif
