// PNG screenshots through libpng's simplified reader.
#include "support/png_image.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace testsupport {

// Decodes a PNG file into packed pixels and measures how much of a rectangle is bright. ReadPng
// packs libpng's 8-bit RGB triples with red highest, the layout CountBright takes apart again.
int32_t PngImage::CountBright(int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              uint32_t level) const {
    int32_t n = 0;
    // Clipping to the image lets a caller pass corners outside it: with width 100, x from -5 to
    // 120 scans 0 to 99, and an empty image gives 0.
    for (int32_t y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int32_t x = std::max(0, x0); x < std::min(width, x1); ++x) {
            const uint32_t p = At(x, y);
            if (std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) >= level) ++n;
        }
    return n;
}

PngImage ReadPng(const std::string& path) {
    PngImage out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGB;
    // The buffer size depends on the format, so the format is set first.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return out;
}

}  // namespace testsupport
