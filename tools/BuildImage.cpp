// kestal-tool build: PNG art and palettes to the engine's indexed forms.

#include <stdio.h>
#include <string.h>

#include <png.h>

#include <gif_lib.h>

#include "BuildInternal.hpp"
#include "formats/SpriteSheetFile.hpp"
#include "gfx/SpriteSheets.hpp"

namespace tool {

// Reads at most kSourceFileMax bytes into memory and leaves all decoding to DecodePng. The reason
// comes back as a phrase that completes "the file ...", hence the wording of the message.
bool ReadPng(const std::string &path, SourceImage *image, std::string *error)
{
    std::vector<uint8_t> file;
    std::string why;
    if (!ReadWholeFile(path, &file, &why, kSourceFileMax)) {
        *error = "cannot read the PNG (the file " + why + ")";
        return false;
    }
    return DecodePng(file, image, error);
}

// Fills image with RGBA for every PNG and, for a palette PNG, also with its indices and a table
// padded to kPaletteEntries. Only the latter sets indexed, which MapToPalette tests before it
// touches index.
bool DecodePng(const std::vector<uint8_t> &file, SourceImage *image, std::string *error)
{
    png_image png;
    // libpng's simplified API needs the struct zeroed and its version set before the first call.
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (file.empty() || !png_image_begin_read_from_memory(&png, file.data(), file.size())) {
        *error = std::string("cannot read the PNG: ") + (file.empty() ? "the file is empty" : png.message);
        return false;
    }
    // No sheet of the engine holds more pixels than its graphics pool, and a
    // few bytes of PNG can claim gigabytes.
    if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 65535 ||
        (long long)png.width * png.height > GFXDATA_MAX) {
        // The header read has allocated libpng's state, which a finished read would release;
        // leaving before that needs an explicit free.
        png_image_free(&png);
        *error = "the image size " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                 " is out of range (at most " + std::to_string(GFXDATA_MAX) + " pixels)";
        return false;
    }
    const int w = (int)png.width, h = (int)png.height;
    image->width = w;
    image->height = h;
    image->rgba.assign((size_t)w * h * 4, 0);
    // Must be taken before format is overwritten with the wanted output layout, since until then
    // it describes the file itself.
    image->indexed = (png.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    if (image->indexed) {
        // Palette files keep their indices, so a sheet painted with the
        // game's own palette can tell apart entries of the same colour.
        png.format = PNG_FORMAT_RGBA_COLORMAP;
        image->index.assign((size_t)w * h, 0);
        uint8_t colormap[kPaletteEntries * 4];
        // A PNG may carry fewer colours than the table holds; the entries it leaves unwritten then
        // read as black instead of stack contents.
        memset(colormap, 0, sizeof(colormap));
        if (!png_image_finish_read(&png, nullptr, image->index.data(), 0, colormap)) {
            *error = std::string("cannot decode the PNG: ") + png.message;
            png_image_free(&png);
            return false;
        }
        const int entries = (int)png.colormap_entries;
        image->palette.resize(kPaletteEntries);
        for (int i = 0; i < kPaletteEntries; ++i) image->palette[i] = {colormap[i * 4], colormap[i * 4 + 1], colormap[i * 4 + 2]};
        // Expands the indices to RGBA as well, so MapToPalette can compare colours the same way
        // for both kinds of PNG. An index past the file's own colours takes entry 0's colour.
        for (size_t p = 0; p < image->index.size(); ++p) {
            int i = image->index[p];
            if (i >= entries)
                i = 0;
            memcpy(&image->rgba[p * 4], &colormap[i * 4], 4);
        }
        return true;
    }
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
        *error = std::string("cannot decode the PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// Smallest squared RGB distance over entries 1 and up, so the transparent key is never suggested.
// The strict comparison keeps the lower index on a tie: for red 5 between entry 1 at red 0 and
// entry 2 at red 10, both distances are 25 and entry 1 wins.
int NearestPaletteEntry(const Rgb *palette, int r, int g, int b)
{
    int best = 1;
    long bestDistance = -1;
    for (int i = 1; i < kPaletteEntries; ++i) {
        const long dr = (long)palette[i].r - r, dg = (long)palette[i].g - g, db = (long)palette[i].b - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Returns the number of pixels that could not be mapped, while problems receives at most
// maxReports messages. Unmapped pixels stay 0 in *pixels, so the result is usable only when 0 is
// returned.
int MapToPalette(const SourceImage &image, const Rgb *palette, std::vector<uint8_t> *pixels,
                 std::vector<std::string> *problems, int maxReports)
{
    // First index of each colour; index 0 is the transparent key and never
    // stands for an opaque pixel.
    std::map<uint32_t, int> lookup;
    // Runs downwards so that the lowest index is written last and wins: if entries 5 and 9 share a
    // colour, 9 is stored first and 5 then replaces it.
    for (int i = kPaletteEntries - 1; i >= 1; --i)
        lookup[((uint32_t)palette[i].r << 16) | ((uint32_t)palette[i].g << 8) | palette[i].b] = i;
    const size_t n = (size_t)image.width * image.height;
    pixels->assign(n, 0);
    int bad = 0;
    for (size_t p = 0; p < n; ++p) {
        const uint8_t *c = &image.rgba[p * 4];
        if (c[3] == 0)
            continue;
        // The picture's own index is kept only while the target palette has the same colour there.
        // Otherwise the pixel goes through the colour lookup like one of a true-colour PNG. Index
        // 0 is transparent whatever its colour.
        if (image.indexed) {
            const int i = image.index[p];
            if (i == 0)
                continue;
            if (palette[i].r == c[0] && palette[i].g == c[1] && palette[i].b == c[2] && c[3] == 255) {
                (*pixels)[p] = (uint8_t)i;
                continue;
            }
        }
        // A partly transparent pixel skips the lookup, so it is reported even if its colour is in
        // the palette.
        auto it = c[3] == 255 ? lookup.find(((uint32_t)c[0] << 16) | ((uint32_t)c[1] << 8) | c[2]) : lookup.end();
        if (it != lookup.end()) {
            (*pixels)[p] = (uint8_t)it->second;
            continue;
        }
        // Counting goes on past the cap: 25 bad pixels with maxReports 10 give 10 messages and a
        // return value of 25.
        if (bad++ >= maxReports)
            continue;
        // Pixels are stored row by row: p = 35 in a picture 16 wide is x = 3, y = 2.
        const int x = (int)(p % image.width), y = (int)(p / image.width);
        char buf[200];
        if (c[3] != 255) {
            snprintf(buf, sizeof(buf), "pixel (%d, %d) is partly transparent (alpha %d); use alpha 0 or 255", x, y, c[3]);
        } else {
            const int e = NearestPaletteEntry(palette, c[0], c[1], c[2]);
            snprintf(buf, sizeof(buf),
                     "pixel (%d, %d) has colour #%02x%02x%02x, which is not in the palette (nearest: entry %d, "
                     "#%02x%02x%02x)",
                     x, y, c[0], c[1], c[2], e, palette[e].r, palette[e].g, palette[e].b);
        }
        problems->push_back(buf);
    }
    return bad;
}

bool MapToPalette(const SourceImage &image, const Rgb *palette, std::vector<uint8_t> *pixels, std::string *error)
{
    std::vector<std::string> problems;
    // With a cap of 1, a non-zero count guarantees that problems[0] exists.
    if (MapToPalette(image, palette, pixels, &problems, 1) == 0)
        return true;
    *error = problems[0];
    return false;
}

namespace {

// giflib's output callback: appends to the vector handed to EGifOpen as user data. Returning the
// full length tells giflib that the write succeeded.
int WriteToVector(GifFileType *gif, const GifByteType *data, int length)
{
    std::vector<uint8_t> *out = (std::vector<uint8_t> *)gif->UserData;
    out->insert(out->end(), data, data + length);
    return length;
}

} // namespace

// Writes one full-screen image, one byte of pixels per pixel. palette must point to
// kPaletteEntries colours.
bool EncodeGif(int width, int height, const std::vector<uint8_t> &pixels, const Rgb *palette,
               std::vector<uint8_t> *gif, std::string *error)
{
    // The exact pixel count matters because the rows below are passed to giflib as bare pointers.
    if (width <= 0 || height <= 0 || width > kGifMaxSide || height > kGifMaxSide ||
        pixels.size() != (size_t)width * height) {
        *error = "image size out of range for GIF";
        return false;
    }
    // The callback only appends, so earlier contents would end up in front of the GIF header.
    gif->clear();
    int err = 0;
    GifFileType *g = EGifOpen(gif, WriteToVector, &err);
    if (!g) {
        *error = std::string("GIF encoder: ") + GifErrorString(err);
        return false;
    }
    GifColorType colors[kPaletteEntries];
    for (int i = 0; i < kPaletteEntries; ++i) colors[i] = {palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject *map = GifMakeMapObject(kPaletteEntries, colors);
    // Always the full global table and never a local one: the stage tile
    // loader reads its colours from exactly that shape.
    bool ok = map && EGifPutScreenDesc(g, width, height, kGifColourResolution, 0, map) == GIF_OK &&
              EGifPutImageDesc(g, 0, 0, width, height, false, nullptr) == GIF_OK;
    // The first failed row ends the loop through ok.
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(g, (GifPixelType *)&pixels[(size_t)y * width], width) == GIF_OK;
    // Read before closing, because EGifCloseFile frees g.
    if (!ok)
        *error = std::string("GIF encoder: ") + GifErrorString(g->Error);
    // Closed even after a failure, to release the encoder. Its own error is reported only if
    // nothing failed earlier, so the first cause is kept.
    if (EGifCloseFile(g, &err) != GIF_OK && ok) {
        *error = std::string("GIF encoder: ") + GifErrorString(err);
        ok = false;
    }
    // giflib copies the colour map into its own state, so this one still belongs to this function.
    if (map)
        GifFreeMapObject(map);
    return ok;
}

namespace build {

// Collects every colour of the source first and then decides by their number; out is written only
// on success.
bool LoadPaletteSource(Context &ctx, const std::string &rel, int start, int count, Rgb *out)
{
    std::vector<Rgb> entries;
    const std::string lower = Lower(rel);
    if (EndsWith(lower, ".act")) {
        std::vector<uint8_t> data;
        std::string why;
        if (!ReadSource(ctx, rel, &data, &why)) {
            ctx.Error(rel, "cannot read the palette file (the file " + why + ")");
            return false;
        }
        // Paint programs write a whole palette, sometimes followed by a
        // 4-byte count and transparency index.
        size_t n = data.size() / kColourBytes;
        // The four extra bytes are not colours, so the entry count is set here instead of being
        // taken from the file size. Any other size that is not a whole number of colours gives no
        // entries and ends in the count error below.
        if (data.size() == (size_t)kPaletteFileSize + 4)
            n = kPaletteEntries;
        else if (data.size() % kColourBytes != 0)
            n = 0;
        for (size_t i = 0; i < n; ++i)
            entries.push_back({data[i * kColourBytes], data[i * kColourBytes + 1], data[i * kColourBytes + 2]});
    } else if (EndsWith(lower, ".png")) {
        SourceImage img;
        std::string err;
        if (!ReadSourcePng(ctx, rel, &img, &err)) {
            ctx.Error(rel, err);
            return false;
        }
        // Alpha is ignored: a transparent swatch pixel still counts as an entry.
        for (int i = 0; i < img.width * img.height; ++i)
            entries.push_back({img.rgba[i * 4], img.rgba[i * 4 + 1], img.rgba[i * 4 + 2]});
    } else {
        ctx.Error(rel, "a palette must be a .png swatch or an .act file");
        return false;
    }
    // An exact match is tested first and ignores start, so a short swatch begins at its own first
    // colour.
    if ((int)entries.size() == count) {
        for (int i = 0; i < count; ++i) out[i] = entries[i];
        return true;
    }
    // With start 128 and count 32, out[0] takes entry 128 and out[31] entry 159. The caller must
    // keep start + count within kPaletteEntries.
    if (entries.size() == (size_t)kPaletteEntries) {
        for (int i = 0; i < count; ++i) out[i] = entries[start + i];
        return true;
    }
    ctx.Error(rel, "the palette has " + std::to_string(entries.size()) + " entries; it needs " +
                       std::to_string(count) +
                       (count == kPaletteEntries ? "" : " (or a full " + std::to_string(kPaletteEntries) + ")"));
    return false;
}

bool MapPixels(Context &ctx, const std::string &file, const SourceImage &image, const Rgb *palette,
               std::vector<uint8_t> *pixels)
{
    std::vector<std::string> problems;
    // bad counts every failing pixel but problems stops at the cap; the difference is what the
    // closing message gives, such as 15 for 25 bad pixels and 10 reports.
    const int bad = MapToPalette(image, palette, pixels, &problems, kMaxPixelReports);
    for (const std::string &p : problems) ctx.Error(file, p);
    if (bad > (int)problems.size())
        ctx.Error(file, "and " + std::to_string(bad - (int)problems.size()) + " more such pixels");
    return bad == 0;
}

bool ConvertSprite(Context &ctx, const std::string &rel, const Rgb *palette, std::vector<uint8_t> *gif)
{
    SourceImage img;
    std::string err;
    // The PNG is read before the master palette is checked, so an unreadable picture is reported
    // even in a build without one.
    if (!ReadSourcePng(ctx, rel, &img, &err)) {
        ctx.Error(rel, err);
        return false;
    }
    if (!ctx.masterLoaded)
        return false;
    std::vector<uint8_t> pixels;
    // MapPixels has already reported its errors against rel, unlike EncodeGif, whose text is still
    // to be reported here.
    if (!MapPixels(ctx, rel, img, palette, &pixels))
        return false;
    if (!EncodeGif(img.width, img.height, pixels, palette, gif, &err)) {
        ctx.Error(rel, err);
        return false;
    }
    return true;
}

} // namespace build
} // namespace tool
