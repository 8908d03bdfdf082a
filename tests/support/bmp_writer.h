// Writes picture files as the engine reads them: 24-bit BMP, rows bottom-up padded to 4 bytes,
// with the optional alpha plane (marker in the first reserved word, rows of exactly width
// bytes after the pixels, bottom row first). Tests build their pictures with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BmpPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;    // top-down, 3 x width bytes per row, blue, green, red
    std::vector<uint8_t> alpha;  // top-down, width bytes per row; empty: no alpha plane

    BmpPicture() = default;
    BmpPicture(int32_t w, int32_t h, bool withAlpha = false);
    void SetPixel(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
    void SetAlpha(int32_t x, int32_t y, uint8_t a) {
        alpha[static_cast<size_t>(y) * width + x] = a;
    }
    const uint8_t* Pixel(int32_t x, int32_t y) const {
        return &bgr[(static_cast<size_t>(y) * width + x) * 3];
    }
};

std::vector<uint8_t> WriteBmp(const BmpPicture& picture);

// A picture whose every pixel differs from its neighbours (and whose alpha, when asked for,
// runs through every value), so that flipped, shifted or mis-padded rows show.
BmpPicture MakePatternPicture(int32_t width, int32_t height, bool withAlpha);
