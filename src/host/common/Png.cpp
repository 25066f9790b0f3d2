// PNG files through libpng: writing RGB pixels for screenshots and
// renders, reading them back for tests.
#include "host/common/Png.hpp"

#include <png.h>
#include <stdio.h>

#include "3ds/Platform.hpp"

namespace host {

bool WritePNG(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb)
{
    if ((size_t)width * height * 3 > rgb.size())
        return false;
    // Screenshots land in the home folder, which a game may have filled: a
    // link planted under the name is replaced, never written through.
    char temp[4200];
    FILE *f = PlatformCreateTempFile(path.c_str(), temp, (int)sizeof(temp));
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        remove(temp);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, (png_const_bytep)&rgb[(size_t)y * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (fclose(f) != 0 || rename(temp, path.c_str()) != 0) {
        remove(temp);
        return false;
    }
    return true;
}

} // namespace host
