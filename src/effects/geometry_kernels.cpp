// The plain kernels of the geometric copies, and the choice of a level with the pixel kernels.
#include "effects/geometry_kernels.h"

#include <algorithm>
#include <cstring>

#include "effects/blend_tables.h"
#include "platform/pixel_view.h"

namespace tessaroy {

namespace geometry_plain {

namespace {

// The pixel size is a template constant, so the copy below has a fixed length in each version. A
// leftward or upward step arrives as its two's complement: du = 0xFFFF0000 moves one pixel left
// through unsigned wrap-around.
template <int32_t kBpp>
void Span(uint8_t* d, const SpanSource& s, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
          int32_t n) {
    // Inside the span every position is below 2^31, so 32-bit steps are exact.
    for (int32_t i = 0; i < n; ++i, d += kBpp, u += du, v += dv) {
        // The high 16 bits pick the pixel and the fraction is dropped: u = 0x00028000 (2.5) with 3
        // bytes per pixel reads from byte 6 of the row.
        const uint8_t* p = s.pixels + static_cast<intptr_t>(v >> 16) * s.pitch +
                           static_cast<intptr_t>(u >> 16) * kBpp;
        std::memcpy(d, p, kBpp);
    }
}

// Blue, green, red and alpha of a pixel side by side, so that the four channels are one
// operation.
typedef uint16_t Four16 __attribute__((vector_size(8)));
// Exactly floor(x / 255) for products of two bytes: 254 gives 0, 255 gives 1 and 65025 gives 255.
// The largest sum, 65280, still fits a 16-bit lane.
inline Four16 Div255Four(Four16 x) {
    return (x + 1 + (x >> 8)) >> 8;
}
inline Four16 Spread(uint32_t v) {
    return Four16{uint16_t(v & 255), uint16_t((v >> 8) & 255), uint16_t((v >> 16) & 255),
                  uint16_t(v >> 24)};
}

// The field masks in place: red, green, blue.
constexpr int32_t kMasks555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr int32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};

// For p and q up to 255, t = 0 returns p and t = 255 returns q; 10 and 30 at t = 128 give 5365 >>
// 8 = 20. Larger in-place fields come out with bits below their field, so callers mask the result.
inline int32_t Lerp(int32_t p, int32_t q, int32_t t) {
    return ((q - p) * t + 255 * (p + 1)) >> 8;
}

// The result ends at size - 2 because it is the corner of a 2 x 2 block, whose second pixel must
// also be inside. With size 100, -3 becomes 95, 98 becomes 0, and -150 becomes -52 and is clamped
// to 0. The clamp needs size >= 2.
int32_t WrapInto(int32_t v, int32_t size) {
    if (v < 1)
        v += size - 2;
    else if (v >= size - 2)
        v -= size - 2;
    // Extreme aspect ratios can leave the screen after one turn: stay inside.
    return std::clamp(v, 0, size - 2);
}

}  // namespace

void RotateSpan(uint8_t* d, const SpanSource& s, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                int32_t n) {
    // The size is chosen once per span rather than per pixel; anything but 1, 2 or 3 is copied as
    // 4 bytes.
    switch (s.bpp) {
        case 1:
            Span<1>(d, s, u, v, du, dv, n);
            break;
        case 2:
            Span<2>(d, s, u, v, du, dv, n);
            break;
        case 3:
            Span<3>(d, s, u, v, du, dv, n);
            break;
        default:
            Span<4>(d, s, u, v, du, dv, n);
            break;
    }
}

void ZoomExpand(uint32_t* row, const uint8_t* pixels, const uint8_t* alphas, int32_t sw,
                int32_t bpp) {
    if (bpp == 2) {
        for (int32_t j = 0; j < sw; ++j)
            row[j] =
                (pixels[2 * j] | (uint32_t(pixels[2 * j + 1]) << 8)) | (uint32_t(alphas[j]) << 16);
        // Needs sw >= 1 and room for sw + 1 values. A column at sw - 1 then blends the edge pixel
        // with itself.
        row[sw] = row[sw - 1];
        return;
    }
    for (int32_t j = 0; j < sw; ++j) {
        const uint8_t* p = pixels + static_cast<intptr_t>(j) * bpp;
        row[j] =
            p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(alphas[j]) << 24);
    }
    row[sw] = row[sw - 1];
}

void ZoomFilter(uint16_t* out, const uint32_t* row, const int32_t* iu, const uint16_t* fx4,
                int32_t n) {
    for (int32_t c = 0; c < n; ++c, out += 4) {
        const uint32_t p = row[iu[c]], q = row[iu[c] + 1];
        // The plain loop needs only the first of the four equal weights.
        const uint16_t h = fx4[4 * c], g = uint16_t(255 - h);
        // Each product is divided on its own, and the vector levels must round the same way: 200
        // and 100 at fx = 64 give 149 + 25 = 174. The weights add up to 255, so the sum never
        // passes 255.
        Four16 r = Div255Four(Spread(p) * g) + Div255Four(Spread(q) * h);
        // The filtered alpha fills only the low byte of its lane, which leaves the high byte free
        // to carry the left pixel's unfiltered alpha to ZoomBlend's skip test.
        r[3] = static_cast<uint16_t>(r[3] | ((p >> 24) << 8));
        std::memcpy(out, &r, 8);
    }
}

void ZoomBlend(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const uint16_t* top,
               const uint16_t* bottom, uint32_t fy, int32_t n, int32_t bpp) {
    const uint16_t hy = uint16_t(fy), gy = uint16_t(255 - fy);
    for (int32_t c = 0; c < n; ++c, d += bpp, top += 4, bottom += 4) {
        // Only the top-left sample decides: a pixel is skipped even if its other three samples are
        // opaque.
        if ((top[3] >> 8) == 0) continue;
        Four16 t, b;
        std::memcpy(&t, top, 8);
        std::memcpy(&b, bottom, 8);
        // The mask removes the alpha byte carried in the fourth lane, which would otherwise
        // overflow the product.
        const Four16 f = Div255Four((t & 255) * gy) + Div255Four((b & 255) * hy);
        const uint16_t alpha = f[3];
        const Four16 dv = {d[0], d[1], d[2], 0};
        // Destination 100 and source 200 at alpha 128 give 100 - 50 + 100 = 150. The result stays
        // within a byte for every input.
        const Four16 mixed = dv - Div255Four(dv * alpha) + Div255Four(f * alpha);
        // Only three bytes are written, so the fourth byte of a 4-byte destination pixel keeps its
        // value.
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>(mixed[k]);
        // The alpha plane may cover fewer columns than the pixels do. The sum is formed in 32 bits
        // before it is capped: 200 + 100 is stored as 255.
        if (c < nAlpha)
            dAlpha[c] = static_cast<uint8_t>(std::min<uint32_t>(dAlpha[c] + alpha, 255));
    }
}

void ZoomFilter16(int32_t* out, int32_t stride, const uint32_t* row, const int32_t* iu,
                  const uint16_t* fx4, int32_t n, int32_t format) {
    const int32_t* masks = format == kPixelFormat565 ? kMasks565 : kMasks555;
    for (int32_t c = 0; c < n; ++c) {
        const uint32_t p = row[iu[c]], q = row[iu[c] + 1];
        const int32_t t = fx4[4 * c];
        for (int k = 0; k < 3; ++k)
            out[k * stride + c] = Lerp(int32_t(p) & masks[k], int32_t(q) & masks[k], t);
        out[3 * stride + c] = Lerp(int32_t(p >> 16), int32_t(q >> 16), t);
        // A 16-bit row holds nothing above its alpha byte, so this is nonzero exactly when either
        // sample has alpha. Unlike ZoomFilter, the right neighbour counts too.
        out[4 * stride + c] = int32_t((p | q) >> 16);
    }
}

void ZoomBlend16(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const int32_t* top,
                 const int32_t* bottom, int32_t stride, uint32_t fy, int32_t n, int32_t format) {
    const int32_t* masks = format == kPixelFormat565 ? kMasks565 : kMasks555;
    const int32_t t = int32_t(fy);
    for (int32_t c = 0; c < n; ++c) {
        if ((top[4 * stride + c] | bottom[4 * stride + c]) == 0) continue;
        // The alpha is filtered first because it is the weight of the blend below.
        const int32_t a = Lerp(top[3 * stride + c], bottom[3 * stride + c], t);
        uint16_t pd;
        std::memcpy(&pd, d + 2 * c, 2);
        int32_t result = 0;
        // Each field is masked before it is merged, since the stray low bits left by Lerp would
        // spill into the neighbouring field.
        for (int k = 0; k < 3; ++k)
            result |= Lerp(pd & masks[k], Lerp(top[k * stride + c], bottom[k * stride + c], t), a) &
                      masks[k];
        const uint16_t out = uint16_t(result);
        std::memcpy(d + 2 * c, &out, 2);
        if (c < nAlpha) dAlpha[c] = static_cast<uint8_t>(std::min<int32_t>(dAlpha[c] + a, 255));
    }
}

void WhirlSources(int32_t* sx, int32_t* sy, const int32_t* distance, int32_t y, int32_t n,
                  const WhirlFrame& f) {
    WhirlSourcesFrom(sx, sy, distance, y, 0, n, f);
}

// The source corner of block i of row y: its centre offset turned by the block's angle, wrapped
// into the picture.
static void WhirlSource(const int32_t* distance, int32_t y, int32_t i, const WhirlFrame& f,
                        int32_t& sx, int32_t& sy) {
    const int64_t dy = y - f.height / 2;
    const int64_t dx = 2 * i - f.width / 2;
    // The product wraps at 32 bits and 1024 steps make a full turn: distance 100 with progress 512
    // gives 51200 >> 8 = 200.
    const uint32_t angle = ((uint32_t(distance[2 * i]) * f.progress) >> 8) & 1023;
    const int64_t sn = f.sinTable[angle], cs = f.cosTable[angle];
    // Each product is divided separately and truncates towards zero, so a shift is no substitute:
    // -1536 / 1024 is -1, while -1536 >> 10 is -2. Vector versions must reproduce this to give the
    // same bytes.
    sx = WrapInto(int32_t(dx * cs / 1024 + dy * sn / 1024 + f.width / 2), f.width);
    sy = WrapInto(int32_t(dy * cs / 1024 - dx * sn / 1024 + f.height / 2), f.height);
}

// The arrays are indexed by the block's number in the row, so a caller finishing a row passes
// their starts, not pointers advanced by first.
void WhirlSourcesFrom(int32_t* sx, int32_t* sy, const int32_t* distance, int32_t y, int32_t first,
                      int32_t n, const WhirlFrame& f) {
    for (int32_t i = first; i < n; ++i) WhirlSource(distance, y, i, f, sx[i], sy[i]);
}

void WhirlOffsets(int32_t* offset, const int32_t* distance, int32_t y, int32_t n,
                  const WhirlFrame& f) {
    WhirlOffsetsFrom(offset, distance, y, 0, n, f);
}

void WhirlOffsetsFrom(int32_t* offset, const int32_t* distance, int32_t y, int32_t first,
                      int32_t n, const WhirlFrame& f) {
    for (int32_t i = first; i < n; ++i) {
        int32_t sx, sy;
        WhirlSource(distance, y, i, f, sx, sy);
        offset[i] = sy * f.pitch + sx * f.bpp;
    }
}

// The plain level leaves the mix to the caller's two steps (copy, then cross-fade).
int32_t WhirlMix(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*, intptr_t,
                 const int32_t*, int32_t, int32_t, bool) {
    return 0;
}

}  // namespace geometry_plain

// The entries are matched by position and must follow the member order of GeometryKernels. The two
// trailing pointers stay null, so callers must test them before use.
const GeometryKernels kPlainGeometryKernels = {
    geometry_plain::RotateSpan,  geometry_plain::ZoomExpand,   geometry_plain::ZoomFilter,
    geometry_plain::ZoomBlend,   geometry_plain::ZoomFilter16, geometry_plain::ZoomBlend16,
    geometry_plain::WhirlOffsets, geometry_plain::WhirlMix};

// The processor is not checked here: the caller must pass a level it supports.
const GeometryKernels& GeometryKernelsFor(KernelLevel level) {
    switch (level) {
        case KernelLevel::kAvx512:
            return Avx512GeometryKernels();
        case KernelLevel::kAvx2:
            return kAvx2GeometryKernels;
        case KernelLevel::kSse2:
            return kSse2GeometryKernels;
        default:
            return kPlainGeometryKernels;
    }
}

const GeometryKernels& Avx512GeometryKernels() {
    // The table is built once, on the first call, even with several threads. It starts as a copy
    // of the AVX2 one, so a kernel that neither group replaces stays the AVX2 version.
    static const GeometryKernels kernels = [] {
        GeometryKernels k = kAvx2GeometryKernels;
        UseAvx512WhirlKernels(k);
        UseAvx512ZoomKernels(k);
        return k;
    }();
    return kernels;
}

const GeometryKernels& ActiveGeometryKernels() {
    return GeometryKernelsFor(ActiveKernelLevel());
}

}  // namespace tessaroy
