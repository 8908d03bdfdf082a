// What the pixel operations need to know about each pixel format: the 16-bit fields, the colour
// key and how a colour or a grey level becomes a pixel.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/pixel_view.h"

namespace tessaroy {

// Private to each file that includes it: the vector kernel files are compiled for their own
// instruction set, and a shared inline copy built there could be linked into ordinary code.
namespace {

struct Field16 {
    uint32_t shift;
    uint32_t bits;
    constexpr uint32_t Max() const { return (1u << bits) - 1; }
    constexpr uint32_t Mask() const { return Max() << shift; }
    constexpr uint32_t Get(uint32_t pixel) const { return (pixel >> shift) & Max(); }
};

struct Layout16 {
    Field16 red, green, blue;
    uint16_t key;
};

constexpr Layout16 kLayout555{{10, 5}, {5, 5}, {0, 5}, 0x03E0};
constexpr Layout16 kLayout565{{11, 5}, {5, 6}, {0, 5}, 0x07E0};

constexpr bool Is16Bit(int32_t format) {
    return format == kPixelFormat555 || format == kPixelFormat565;
}
// Code 0, the 24-bit bitmap of GDI mode, follows the 888 rules.
constexpr bool Is24Bit(int32_t format) {
    return format == kPixelFormat888 || format == kPixelFormatDib;
}
constexpr const Layout16& LayoutOf(int32_t format) {
    return format == kPixelFormat565 ? kLayout565 : kLayout555;
}

// A colour as a pixel value of a 16-bit format (components truncated to the field width).
constexpr uint16_t Pack16(int32_t format, uint8_t red, uint8_t green, uint8_t blue) {
    if (format == kPixelFormat565)
        return static_cast<uint16_t>(((red & 0xF8) << 8) | ((green & 0xFC) << 3) | (blue >> 3));
    return static_cast<uint16_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
}

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

inline bool IsKey24(const uint8_t* p) {
    return p[0] == 0x00 && p[1] == 0xFF && p[2] == 0x00;
}
inline bool IsKey32(const uint8_t* p) {
    return (Load32(p) & 0xFFFFFF) == 0x00FF00;
}

}  // namespace

}  // namespace tessaroy
