// The whole-frame transition kernels that need no particular instruction set (the weight maps
// and the ripple: a row is built once and copied, tables are made once per frame) and the choice
// of level.
#include "effects/transition_kernels.h"

#include <algorithm>
#include <cstring>

#include "effects/blend_tables.h"
#include "effects/transition_kernels_fast.h"

namespace tessaroy {

namespace fast {

// Works in blocks of 4 by 4 pixels: the source entry at a block's top left corner plus v, clamped
// to 0..1023, picks one weight for the whole block. The source holds map.width entries per row,
// without padding.
void CircleMap(const PlaneView& map, const CircleMapInput& in) {
    const int32_t w = map.width, h = map.height;
    // An entry is a 16-bit number: beyond these bounds the sum is clamped the same way.
    const int32_t v = int32_t(std::clamp<int64_t>(in.v, -70000, 70000));
    // Without a ramp, sums below 512 weigh 0 and the rest rise to 255 at 1023. An entry of 300
    // with v 400 gives 700, and (700 - 512) >> 1 is 94.
    uint8_t weight[1024];
    for (int32_t d = 0; d < 1024; ++d)
        weight[d] = in.ramp ? in.ramp[size_t(d) * size_t(in.rampStride)]
                            : uint8_t(d < 512 ? 0 : (d - 512) >> 1);
    for (int32_t by = 0; by < h; by += 4) {
        // The first row of the band, then copies of it.
        uint8_t* first = map.Row(by);
        if (!in.source) {
            std::memset(first, weight[std::clamp(v, 0, 1023)], size_t(w));
        } else {
            const int16_t* s = in.source + size_t(by) * size_t(w);
            int32_t bx = 0;
            for (; bx + 4 <= w; bx += 4) {
                // The multiplication repeats the weight in all four bytes, so 0x5E becomes
                // 0x5E5E5E5E and byte order does not matter.
                const uint32_t four = weight[std::clamp(s[bx] + v, 0, 1023)] * 0x01010101u;
                std::memcpy(first + bx, &four, 4);
            }
            // A width that is no multiple of 4 leaves a narrow block: for width 10, columns 8 and
            // 9 share the entry at column 8.
            if (bx < w)
                std::memset(first + bx, weight[std::clamp(s[bx] + v, 0, 1023)], size_t(w - bx));
        }
        for (int32_t y = by + 1; y < std::min(by + 4, h); ++y)
            std::memcpy(map.Row(y), first, size_t(w));
    }
}

// Lays the gradient at offset o along the chosen axis, over a span as long as the map. Pixels
// before the span get `behind`, those after it `ahead`, and places in the span that the picture
// does not reach get 0.
void SlideMap(const PlaneView& map, const PlaneView& gradient, int32_t o, bool horizontal,
              bool forward) {
    const int32_t w = map.width, h = map.height;
    const uint8_t behind = forward ? 255 : 0, ahead = forward ? 0 : 255;
    // The part of [0, n) that the gradient [o, o + n) covers.
    auto covered = [o](int32_t n, int32_t& from, int32_t& to) {
        // The 64-bit sum keeps a large o from overflowing. For n 640, an o of -100 gives 0 to 540,
        // and an o of 700 gives 640 to 640, so the whole row is `behind`.
        from = int32_t(std::clamp<int64_t>(o, 0, n));
        to = int32_t(std::clamp<int64_t>(int64_t(o) + n, 0, n));
    };
    if (horizontal) {
        int32_t from, to;
        covered(w, from, to);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = map.Row(y);
            std::memset(row, behind, size_t(from));
            // The picture's row y from its column from - o; 0 where it does not reach.
            int32_t x = from;
            // With o -100 the copy starts at picture column 100. The clamp on n keeps it inside
            // both the picture and the span, and 0 fills what is left up to `to`.
            if (y < gradient.height && from < to) {
                const int32_t g0 = from - o;
                const int32_t n = std::clamp(gradient.width - g0, 0, to - from);
                std::memcpy(row + from, gradient.Row(y) + g0, size_t(n));
                x += n;
            }
            std::memset(row + x, 0, size_t(to - x));
            std::memset(row + to, ahead, size_t(w - to));
        }
        return;
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = map.Row(y);
        const int64_t rel = int64_t(y) - o;
        // For height 480 and o 100, rows 0 to 99 are `behind` and rows 100 to 479 take picture
        // rows 0 to 379.
        if (rel < 0 || rel >= h) {
            std::memset(row, rel < 0 ? behind : ahead, size_t(w));
            continue;
        }
        const int32_t n = rel < gradient.height ? std::clamp(gradient.width, 0, w) : 0;
        if (n > 0) std::memcpy(row, gradient.Row(int32_t(rel)), size_t(n));
        std::memset(row + n, 0, size_t(w - n));
    }
}

namespace {

// One band of one or two rows; kBpp a constant so that each block is two fixed-size copies.
// One band of one or two rows; kBpp a constant so that each block is two fixed-size copies.
// `ring(i)` gives the ring number of block i.
template <size_t kBpp, bool kTwoRows, typename Ring>
void RippleBand(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1, Ring ring,
                const int32_t* shift, int32_t w) {
    const int32_t last = w - 2;
    const int32_t pairs = w / 2;
    for (int32_t i = 0; i < pairs; ++i) {
        const int32_t x = 2 * i;
        // The mask keeps the ring number inside the 1024 shifts, so 1030 uses entry 6. The clamp
        // keeps both pixels of the pair inside the source row: at width 10, x 8 with shift 5 reads
        // from 8, not 13.
        const int32_t xp = std::clamp(x + shift[ring(i) & 1023], 0, last);
        std::memcpy(d0 + size_t(x) * kBpp, s0 + size_t(xp) * kBpp, 2 * kBpp);
        if (kTwoRows) std::memcpy(d1 + size_t(x) * kBpp, s1 + size_t(xp) * kBpp, 2 * kBpp);
    }
    // An odd width ends in a block one pixel wide, so only one pixel is copied. Its number is
    // `pairs`, which the rounded-up blocksPerRow in Ripple leaves room for.
    if (w & 1) {
        const int32_t x = w - 1;
        const int32_t xp = std::clamp(x + shift[ring(pairs) & 1023], 0, last);
        std::memcpy(d0 + size_t(x) * kBpp, s0 + size_t(xp) * kBpp, kBpp);
        if (kTwoRows) std::memcpy(d1 + size_t(x) * kBpp, s1 + size_t(xp) * kBpp, kBpp);
    }
}

// A null d1 marks the single last row of an odd height; choosing here keeps that test out of the
// pixel loop.
template <size_t kBpp, typename Ring>
void RippleBand(uint8_t* d0, uint8_t* d1, const uint8_t* s0, const uint8_t* s1, Ring ring,
                const int32_t* shift, int32_t w) {
    if (d1)
        RippleBand<kBpp, true>(d0, d1, s0, s1, ring, shift, w);
    else
        RippleBand<kBpp, false>(d0, d1, s0, s1, ring, shift, w);
}

}  // namespace

// Moves each block of 2 by 2 pixels sideways by the shift of its ring. The source must be at least
// as large as the destination, in the same pixel format, and must not overlap it, because blocks
// are read from shifted places with memcpy.
void Ripple(const PixelView& dst, const PixelView& src, const RippleInput& in) {
    int32_t made[1024];
    if (!in.shifts) RippleShifts(in, made);
    const int32_t* shift = in.shifts ? in.shifts : made;
    const int32_t w = dst.width, h = dst.height;
    const int32_t bpp = BytesPerPixel(dst.format);
    const size_t blocksPerRow = size_t(w + 1) / 2;
    for (int32_t y = 0; y < h; y += 2) {
        const bool two = y + 1 < h;
        uint8_t* d0 = dst.Row(y);
        uint8_t* d1 = two ? dst.Row(y + 1) : nullptr;
        const uint8_t* s0 = src.Row(y);
        const uint8_t* s1 = two ? src.Row(y + 1) : nullptr;
        auto band = [&](auto ring) {
            if (bpp == 2)
                RippleBand<2>(d0, d1, s0, s1, ring, shift, w);
            else if (bpp == 4)
                RippleBand<4>(d0, d1, s0, s1, ring, shift, w);
            else
                RippleBand<3>(d0, d1, s0, s1, ring, shift, w);
        };
        // `blocks` holds one ring number per block, `rings` one per pixel. From `rings` only the
        // block's top left pixel is used, so block 3 reads column 6 of row y.
        if (in.blocks) {
            const uint16_t* blocks = in.blocks + size_t(y / 2) * blocksPerRow;
            band([blocks](int32_t i) { return int32_t(blocks[i]); });
        } else {
            const int32_t* rings = in.rings + size_t(y) * size_t(w);
            band([rings](int32_t i) { return rings[2 * i]; });
        }
    }
}

}  // namespace fast

// Up to v 255 the guide byte is scaled in; from 256 on the weight climbs from g towards full. On
// the MMX path g 200 gives 100 at v 128, 200 at v 256 and 254 at v 511, so it is the final draw
// that shows exactly B.
uint8_t GuideWeight(uint8_t g, uint32_t v, bool mmx) {
    if (v < 256) return mmx ? uint8_t((g * v) >> 8) : BlendProduct(g, v);
    const uint32_t u = std::min<uint32_t>(v - 256, 255);
    if (mmx) return uint8_t((255 * u + g * (256 - u)) >> 8);
    return uint8_t(BlendComplement(g, u) + u);
}

// Each entry packs a pixel in its low byte and the one below it in its high byte: 0x12 above 0x34
// gives 0x3412. The last row has 0 beneath it, and one extra entry at the end stays 0.
void PatternBlocks(const PlaneView& pattern, std::vector<uint16_t>& blocks) {
    blocks.clear();
    if (pattern.Empty()) return;
    const int32_t w = pattern.width, h = pattern.height;
    blocks.assign(size_t(w) * size_t(h) + 1, 0);
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = pattern.Row(r);
        const uint8_t* below = r + 1 < h ? pattern.Row(r + 1) : nullptr;
        for (int32_t c = 0; c < w; ++c)
            blocks[size_t(r) * w + c] = uint16_t(row[c] | (below ? below[c] : 0) << 8);
    }
}

void RippleShifts(const RippleInput& in, int32_t (&shift)[1024]) {
    for (uint32_t k = 0; k < 1024; ++k) {
        // The unsigned sum wraps round the sine table even for a negative phase: phase -1 with k 0
        // reads entry 1023.
        const int32_t s = in.sine[(k + uint32_t(in.phase)) & 1023];
        // The table has 256 amplitudes per sine value, indexed by low bytes: sine -3 is row 253,
        // so amplitude 10 reads entry 64778.
        shift[k] = in.offsets[size_t(s & 255) * 256 + size_t(in.amplitude & 255)];
    }
}

// A level without a case of its own gets the reference kernels, so there is always a table to
// return.
const TransitionKernels& TransitionKernelsFor(KernelLevel level) {
    switch (level) {
        case KernelLevel::kAvx512:
            return kAvx512TransitionKernels;
        case KernelLevel::kAvx2:
            return kAvx2TransitionKernels;
        case KernelLevel::kSse2:
            return kSse2TransitionKernels;
        default:
            return kReferenceTransitionKernels;
    }
}

const TransitionKernels& ActiveTransitionKernels() {
    return TransitionKernelsFor(ActiveKernelLevel());
}

}  // namespace tessaroy
