// The reference whole-frame kernels of the transitions: one block or pixel at a time, as the
// rules read.
#include <algorithm>
#include <cstring>

#include "effects/pixel_format_rules.h"
#include "effects/transition_kernels.h"

namespace tessaroy {

namespace {

// Fills weight maps, ripples a picture and paints grey noise with plain loops that take one block
// or pixel at a time. The functions share no state: each reads its inputs, writes straight into
// the destination view and checks neither view sizes nor table lengths, so the caller must meet
// those conditions. They are reached through the table at the end, whose two trailing entries are
// null and have to be tested before a call.
void CircleMap(const PlaneView& map, const CircleMapInput& in) {
    const int32_t w = map.width, h = map.height;
    for (int32_t by = 0; by < h; by += 4)
        for (int32_t bx = 0; bx < w; bx += 4) {
            const int64_t s = in.source ? in.source[size_t(by) * w + bx] : 0;
            // The clamp comes before the lookup, so d is a valid index into the 1024 weights
            // whatever v is. An entry of 100 with v = 700 gives d = 800, and the plain ramp then
            // gives (800 - 512) >> 1 = 144.
            const int64_t d = std::clamp<int64_t>(s + in.v, 0, 1023);
            const uint8_t weight = in.ramp ? in.ramp[size_t(d) * size_t(in.rampStride)]
                                           : uint8_t(d < 512 ? 0 : (d - 512) >> 1);
            for (int32_t y = by; y < std::min(by + 4, h); ++y)
                for (int32_t x = bx; x < std::min(bx + 4, w); ++x) map.Row(y)[x] = weight;
        }
}

void SlideMap(const PlaneView& map, const PlaneView& gradient, int32_t o, bool horizontal,
              bool forward) {
    const int32_t w = map.width, h = map.height;
    const int32_t span = horizontal ? w : h;
    auto gradientAt = [&](int32_t gx, int32_t gy) -> uint8_t {
        if (gx < 0 || gy < 0 || gx >= gradient.width || gy >= gradient.height) return 0;
        return gradient.Row(gy)[gx];
    };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = map.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            // The covered stretch is as long as the map, not the gradient, so a shorter gradient
            // leaves zeros inside it through gradientAt. With a width of 100 moving forward, o =
            // -100 makes every rel at least 100 and the map all 0, while o = 100 makes every rel
            // negative and the map all 255.
            const int32_t rel = (horizontal ? x : y) - o;
            uint8_t v;
            if (rel < 0)
                v = forward ? 255 : 0;
            else if (rel >= span)
                v = forward ? 0 : 255;
            else
                v = horizontal ? gradientAt(rel, y) : gradientAt(x, rel);
            row[x] = v;
        }
    }
}

void Ripple(const PixelView& dst, const PixelView& src, const RippleInput& in) {
    const int32_t w = dst.width, h = dst.height;
    const size_t bpp = size_t(BytesPerPixel(dst.format));
    for (int32_t y = 0; y < h; y += 2) {
        const int32_t rows = y + 1 < h ? 2 : 1;
        for (int32_t x = 0; x < w; x += 2) {
            const int32_t ring = in.rings[size_t(y) * w + x];
            const int32_t s = in.sine[(ring + in.phase) & 1023];
            // Stopping at w - 2 keeps a two-pixel read inside the row: with w = 10, x = 8 and an
            // offset of 5, 13 becomes 8. It also needs w to be at least 2, or the clamp's range
            // would be empty.
            const int32_t xp =
                std::clamp(x + in.offsets[size_t(s & 255) * 256 + (in.amplitude & 255)], 0, w - 2);
            const size_t cols = x + 1 < w ? 2 : 1;
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(dst.Row(y + r) + size_t(x) * bpp, src.Row(y + r) + size_t(xp) * bpp,
                            cols * bpp);
        }
    }
}

uint32_t Noise(const PixelView& dst, uint32_t state) {
    const int32_t bpp = BytesPerPixel(dst.format);
    for (int32_t y = 0; y < dst.height; ++y) {
        uint8_t* p = dst.Row(y);
        for (int32_t x = 0; x + 1 < dst.width; x += 2, p += 2 * bpp) {
            state = state * 1103515245u + 12345u;
            const uint32_t g = (state >> 16) & 0xFF;
            if (Is16Bit(dst.format)) {
                // Grey 200 in 565 gives fields 25, 50 and 25, which pack to 0xCE59.
                const uint16_t v =
                    dst.format == kPixelFormat565
                        ? static_cast<uint16_t>(((g >> 3) << 11) | ((g >> 2) << 5) | (g >> 3))
                        : static_cast<uint16_t>(((g >> 3) << 10) | ((g >> 3) << 5) | (g >> 3));
                Store16(p, v);
                Store16(p + 2, v);
            } else if (bpp == 4) {
                // The multiplication copies the grey into the three low bytes and leaves the top
                // byte 0.
                Store32(p, g * 0x010101u);
                Store32(p + 4, g * 0x010101u);
            } else {
                std::memset(p, static_cast<int>(g), 6);
            }
        }
    }
    return state;
}

void GuideMap(const PlaneView& map, const PlaneView& guide, uint32_t v, bool mmx) {
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x) {
            const bool inside = !guide.Empty() && x < guide.width && y < guide.height;
            // Pixels outside the guide still go through GuideWeight, because the weight of byte 0
            // itself depends on v.
            map.Row(y)[x] = GuideWeight(inside ? guide.Row(y)[x] : 0, v, mmx);
        }
}

}  // namespace

const TransitionKernels kReferenceTransitionKernels = {CircleMap, SlideMap, Ripple, Noise,
                                                       GuideMap,  nullptr,  nullptr};

}  // namespace tessaroy
