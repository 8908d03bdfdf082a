// The picture-file writer for tests.
#include "support/bmp_writer.h"

#include <algorithm>

namespace {
// Turns a picture held in memory into the bytes of a 24-bit BMP. A test fills a BmpPicture from
// the top row down, or takes one from MakePatternPicture, and WriteBmp reverses the rows behind a
// 54-byte header. The byte helpers overwrite a buffer that already has its final size, so their
// offsets must lie inside it.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

BmpPicture::BmpPicture(int32_t w, int32_t h, bool withAlpha)
    : width(w), height(h), bgr(static_cast<size_t>(w) * h * 3, 0) {
    // Without the flag the plane stays empty, which is how WriteBmp knows to leave it out;
    // SetAlpha must not be called then.
    if (withAlpha) alpha.assign(static_cast<size_t>(w) * h, 0);
}

void BmpPicture::SetPixel(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

std::vector<uint8_t> WriteBmp(const BmpPicture& picture) {
    // Rounds a row up to a multiple of 4: width 5 needs 15 bytes and takes 16. The padding stays
    // zero from the allocation.
    const size_t stride = (static_cast<size_t>(picture.width) * 3 + 3) & ~size_t{3};
    const size_t pixelBytes = stride * picture.height;
    const size_t alphaBytes = picture.alpha.size();
    std::vector<uint8_t> out(54 + pixelBytes + alphaBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put16(out, 6, alphaBytes ? 1 : 0);
    Put32(out, 10, 54);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(picture.width));
    Put32(out, 22, static_cast<uint32_t>(picture.height));
    Put16(out, 26, 1);
    Put16(out, 28, 24);
    Put32(out, 34, static_cast<uint32_t>(pixelBytes));
    for (int32_t y = 0; y < picture.height; ++y) {
        // The top row goes last: with height 4, row 0 lands in file row 3. The alpha rows below
        // use the same index.
        const size_t fileRow = static_cast<size_t>(picture.height - 1 - y);
        const uint8_t* src = picture.Pixel(0, y);
        std::copy(src, src + picture.width * 3, out.begin() + 54 + fileRow * stride);
        if (alphaBytes) {
            const uint8_t* a = &picture.alpha[static_cast<size_t>(y) * picture.width];
            std::copy(a, a + picture.width,
                      out.begin() + 54 + pixelBytes + fileRow * picture.width);
        }
    }
    return out;
}

BmpPicture MakePatternPicture(int32_t width, int32_t height, bool withAlpha) {
    BmpPicture p(width, height, withAlpha);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            p.SetPixel(x, y, static_cast<uint8_t>(x * 7 + y * 3), static_cast<uint8_t>(y * 11 + 5),
                       static_cast<uint8_t>(x * 13 + y * 17 + 1));
            if (withAlpha) p.SetAlpha(x, y, static_cast<uint8_t>(x + y * width));
        }
    return p;
}
