// Test pictures for the pixel operations: an owned block of pixels in any format, with padded
// rows whose padding must survive every operation, random contents from a fixed seed, and the
// pixel-as-channels view the reference models work with.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "platform/frame_sink.h"
#include "platform/pixel_view.h"

using namespace tessaroy;

// Found by argument-dependent lookup from inside the test macros.
namespace tessaroy {
inline bool operator==(const FrameRect& a, const FrameRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const FrameRect& r) {
    return o << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace tessaroy

inline int32_t TestBpp(int32_t format) {
    return BytesPerPixel(format);
}

struct Channel {
    uint32_t shift, bits;
    uint32_t Max() const { return (1u << bits) - 1; }
};

// The channels of a pixel value, lowest first; for 24- and 32-bit formats channel i is byte i.
inline std::vector<Channel> ChannelsOf(int32_t format) {
    switch (format) {
        case kPixelFormat555:
            return {{0, 5}, {5, 5}, {10, 5}};
        case kPixelFormat565:
            return {{0, 5}, {5, 6}, {11, 5}};
        case kPixelFormat8888:
            return {{0, 8}, {8, 8}, {16, 8}, {24, 8}};
        default:
            return {{0, 8}, {8, 8}, {16, 8}};
    }
}

inline uint32_t Ch(uint32_t pixel, const Channel& c) {
    return (pixel >> c.shift) & c.Max();
}

class TestImage {
public:
    static constexpr uint8_t kGuard = 0xA5;

    TestImage(int32_t format, int32_t w, int32_t h, int32_t padding = 5)
        : m_format(format),
          m_w(w),
          m_h(h),
          m_pitch(w * TestBpp(format) + padding),
          m_mem(static_cast<size_t>(m_pitch) * (h + 2), kGuard) {
        for (int32_t y = 0; y < h; ++y) std::memset(Row(y), 0, static_cast<size_t>(RowBytes()));
    }

    PixelView View() { return {m_mem.data(), m_w, m_h, m_pitch, m_format}; }
    int32_t Width() const { return m_w; }
    int32_t Height() const { return m_h; }
    int32_t Format() const { return m_format; }
    int32_t RowBytes() const { return m_w * TestBpp(m_format); }
    uint8_t* Row(int32_t y) { return m_mem.data() + static_cast<size_t>(y) * m_pitch; }

    uint32_t Get(int32_t x, int32_t y) {
        uint32_t v = 0;
        std::memcpy(&v, Row(y) + x * TestBpp(m_format), TestBpp(m_format));
        return v;
    }
    void Set(int32_t x, int32_t y, uint32_t v) {
        std::memcpy(Row(y) + x * TestBpp(m_format), &v, TestBpp(m_format));
    }

    // Random bytes; `keyShare` of the pixels get the colour key (with a random fourth byte in
    // 8888, which the key test ignores).
    void Randomise(std::mt19937& rng, double keyShare = 0.0) {
        std::uniform_int_distribution<int> byte(0, 255);
        std::bernoulli_distribution key(keyShare);
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w; ++x) {
                uint32_t v = 0;
                for (int32_t i = 0; i < TestBpp(m_format); ++i) v |= uint32_t(byte(rng)) << (8 * i);
                if (key(rng)) v = KeyValue() | (m_format == kPixelFormat8888 ? v & 0xFF000000 : 0);
                if (m_format == kPixelFormat555) v &= 0x7FFF;  // bit 15 is not part of a pixel
                Set(x, y, v);
            }
    }

    uint32_t KeyValue() const {
        return m_format == kPixelFormat555   ? 0x03E0
               : m_format == kPixelFormat565 ? 0x07E0
                                             : 0x00FF00;
    }

    // Padding bytes and the two spare rows are untouched.
    bool GuardsIntact() const {
        for (size_t i = 0; i < m_mem.size(); ++i) {
            const size_t y = i / m_pitch, x = i % m_pitch;
            if ((y >= size_t(m_h) || x >= size_t(RowBytes())) && m_mem[i] != kGuard) return false;
        }
        return true;
    }

private:
    int32_t m_format, m_w, m_h, m_pitch;
    std::vector<uint8_t> m_mem;
};

class TestPlane {
public:
    TestPlane(int32_t w, int32_t h, int32_t padding = 3)
        : m_w(w), m_h(h), m_pitch(w + padding), m_mem(static_cast<size_t>(m_pitch) * h, 0) {}
    PlaneView View() { return {m_mem.data(), m_w, m_h, m_pitch}; }
    uint8_t& At(int32_t x, int32_t y) { return m_mem[static_cast<size_t>(y) * m_pitch + x]; }
    // Runs of 0, of 255 and of random values, so that whole vectors and eight-byte groups of each
    // kind occur as well as mixed ones.
    void Randomise(std::mt19937& rng) {
        std::uniform_int_distribution<int> kind(0, 3), run(1, 12), byte(0, 255);
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w;) {
                const int k = kind(rng);
                for (int n = run(rng); n > 0 && x < m_w; --n, ++x)
                    At(x, y) = static_cast<uint8_t>(k == 0 ? 0 : k == 1 ? 255 : byte(rng));
            }
    }
    void FillAll(uint8_t v) {
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w; ++x) At(x, y) = v;
    }

private:
    int32_t m_w, m_h, m_pitch;
    std::vector<uint8_t> m_mem;
};
