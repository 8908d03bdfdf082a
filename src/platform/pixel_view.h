// The pixel formats of surfaces and a plain view of a surface's or plane's memory, through
// which the pixel kernels work without knowing who owns the pixels.
#pragma once

#include <cstdint>

namespace tessaroy {

// The integer code carried by every surface. 0 is a device-independent bitmap that follows
// the 888 rules (GDI mode).
enum PixelFormat : int32_t {
    kPixelFormatDib = 0,
    kPixelFormat555 = 555,
    kPixelFormat565 = 565,
    kPixelFormat888 = 888,
    kPixelFormat8888 = 8888,
};

constexpr int BytesPerPixel(int32_t format) {
    switch (format) {
        case kPixelFormat555:
        case kPixelFormat565:
            return 2;
        case kPixelFormat8888:
            return 4;
        default:
            return 3;  // 888 and the 24-bit bitmap of GDI mode
    }
}

constexpr bool IsKnownPixelFormat(int32_t format) {
    return format == kPixelFormatDib || format == kPixelFormat555 || format == kPixelFormat565 ||
           format == kPixelFormat888 || format == kPixelFormat8888;
}

// Row y starts at pixels + y * pitch (pitch in bytes; it may be negative for bottom-up memory).
struct PixelView {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    int32_t format = kPixelFormat8888;

    uint8_t* Row(int32_t y) const { return pixels + static_cast<intptr_t>(y) * pitch; }
    bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

// One byte per pixel: alpha channel, weight map, pattern or mask (0 transparent, 255 opaque).
struct PlaneView {
    uint8_t* bytes = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;

    uint8_t* Row(int32_t y) const { return bytes + static_cast<intptr_t>(y) * pitch; }
    bool Empty() const { return bytes == nullptr || width <= 0 || height <= 0; }
};

}  // namespace tessaroy
