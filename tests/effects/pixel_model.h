// Reference models of the blends, written from the formulas with real division, independent of
// the engine's tables and kernels.
#pragma once

#include <cstdint>
#include <vector>

#include "test_image.h"

enum class ByteRule { kExact, kShift, kGroupShift, kGroupShiftNoShortcut };

// floor(y * w / 255) + x - floor(x * w / 255)
inline uint32_t ExactMix(uint32_t x, uint32_t y, uint32_t w) {
    return y * w / 255 + x - x * w / 255;
}

// One row segment of bytes. The packed rules take the bytes in groups of eight from the segment's
// first byte; the last bytes % 8 use the exact rule.
inline std::vector<uint8_t> ModelByteRow(const std::vector<uint8_t>& x,
                                         const std::vector<uint8_t>& y,
                                         const std::vector<uint8_t>& w, ByteRule rule) {
    const size_t n = x.size();
    std::vector<uint8_t> out(n);
    const size_t whole = rule == ByteRule::kExact ? 0 : n / 8 * 8;
    for (size_t g = 0; g < whole; g += 8) {
        bool zero = true, full = true;
        for (size_t j = g; j < g + 8; ++j) zero &= w[j] == 0, full &= w[j] == 255;
        for (size_t j = g; j < g + 8; ++j) {
            if (rule == ByteRule::kGroupShift && zero)
                out[j] = x[j];
            else if (rule == ByteRule::kGroupShift && full)
                out[j] = y[j];
            else
                out[j] = static_cast<uint8_t>((x[j] * (255u - w[j]) + y[j] * uint32_t{w[j]}) >> 8);
        }
    }
    for (size_t j = whole; j < n; ++j) out[j] = static_cast<uint8_t>(ExactMix(x[j], y[j], w[j]));
    return out;
}

// A 16-bit pixel: each channel (cx * (one - w) + cy * w) >> 8 with one = 256 or 255.
inline uint32_t Model16(int32_t format, uint32_t x, uint32_t y, uint32_t w, uint32_t one) {
    uint32_t out = 0;
    for (const Channel& c : ChannelsOf(format))
        out |= ((Ch(x, c) * (one - w) + Ch(y, c) * w) >> 8) << c.shift;
    return out;
}

inline uint32_t Widened(uint32_t a) {
    return a ? a + 1 : 0;
}
inline bool Is16(int32_t format) {
    return format == kPixelFormat555 || format == kPixelFormat565;
}
