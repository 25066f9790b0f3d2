#ifndef KESTAL_HOST_PNG_HPP
#define KESTAL_HOST_PNG_HPP

// PNG files through libpng: writing RGB pixels (screenshots, renders) and
// reading them back.

#include <stdint.h>

#include <string>
#include <vector>

namespace host {

// Writes 8-bit RGB pixels (width * height * 3 bytes, row-major) as a PNG.
bool WritePNG(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb);

} // namespace host

#endif
