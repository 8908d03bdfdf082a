// Screenshots as tests read them: a PNG file decoded to RGB pixels, and the few measures the
// whole-program tests take of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PngImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    // Pixels of the rectangle [x0, x1) x [y0, y1) whose brightest channel reaches `level`: the
    // ink of light text over a dark picture.
    int32_t CountBright(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t level = 160) const;
};

// Empty (width 0) when the file is missing or not a PNG.
PngImage ReadPng(const std::string& path);

}  // namespace testsupport
