// The geometric copies as first written, one pixel at a time with every sample checked: the
// reference that the row kernels are measured against, and the path of sources too large for
// them.
#include "effects/geometry_ops_ref.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/pixel_format_rules.h"
#include "effects/pixel_ops.h"
#include "gfx/effect_tables.h"

namespace tessaroy {

namespace pixel_ops {
namespace ref {
namespace {

bool SameRules(int32_t a, int32_t b) {
    return (Is24Bit(a) && Is24Bit(b)) || a == b;
}

// 16.16 positions beyond this lie outside every picture; clamping keeps the 64-bit sums exact.
constexpr double kFixLimit = 35184372088832.0;  // 2^45

int64_t Fix(double v) {
    const double f = std::trunc(v * 65536.0);
    if (!(f > -kFixLimit)) return static_cast<int64_t>(-kFixLimit);  // also NaN
    if (f > kFixLimit) return static_cast<int64_t>(kFixLimit);
    return static_cast<int64_t>(f);
}

// The inverse mapping of the rotations: source position of destination pixel (x, y), as start
// values at (x0, y0) and differences per column and per row.
struct Mapping {
    int64_t u, v, duCol, dvCol, duRow, dvRow;
};

Mapping MakeMapping(int64_t cx, int64_t cy, int64_t px, int64_t py, int32_t angle, float m,
                    int64_t x0, int64_t y0) {
    const double sn = SinAt(angle), cs = CosAt(angle);
    const double k = (1024.0 / m) / 1024.0;
    auto u = [&](double x, double y) { return Fix(cx + (cs * (x - px) + sn * (y - py)) * k); };
    auto v = [&](double x, double y) { return Fix(cy + (cs * (y - py) - sn * (x - px)) * k); };
    const double x = double(x0), y = double(y0);
    const int64_t u00 = u(x, y), v00 = v(x, y);
    return {u00, v00, u(x + 1, y) - u00, v(x + 1, y) - v00, u(x, y + 1) - u00, v(x, y + 1) - v00};
}

// Calls plot(x, y, su, sv) for every destination pixel of the w x h block at (x0, y0) whose
// source position lies in [0, limitU) x [0, limitV) pixels.
template <typename Plot>
void Scan(const Mapping& mp, int32_t x0, int32_t y0, int32_t w, int32_t h, int64_t limitU,
          int64_t limitV, Plot plot) {
    const int64_t maxU = limitU << 16, maxV = limitV << 16;
    for (int32_t r = 0; r < h; ++r) {
        int64_t u = mp.u + r * mp.duRow, v = mp.v + r * mp.dvRow;
        for (int32_t c = 0; c < w; ++c, u += mp.duCol, v += mp.dvCol)
            if (u >= 0 && u < maxU && v >= 0 && v < maxV)
                plot(x0 + c, y0 + r, static_cast<int32_t>(u >> 16), static_cast<int32_t>(v >> 16));
    }
}

inline void CopyPixel(uint8_t* d, const uint8_t* s, int32_t bpp) {
    switch (bpp) {
        case 2:
            std::memcpy(d, s, 2);
            break;
        case 4:
            std::memcpy(d, s, 4);
            break;
        default:
            std::memcpy(d, s, 3);
            break;
    }
}

inline uint8_t* At(const PixelView& v, int32_t x, int32_t y, int32_t bpp) {
    return v.Row(y) + static_cast<intptr_t>(x) * bpp;
}

int32_t TruncToInt(float m) {
    if (!(m > -2147483648.0f && m < 2147483647.0f)) return 0;
    return static_cast<int32_t>(m);
}

// The product table computed in place, floor(a b / 255) exactly, four lanes at a time: the
// table reads of a bilinear blend would not stay in the first-level cache.
// Products stay below 65536, so 16-bit lanes hold them (lanes 4..7 unused).
typedef uint16_t Lanes16 __attribute__((vector_size(16)));
inline Lanes16 Div255Lanes(Lanes16 x) {
    return (x + 1 + (x >> 8)) >> 8;
}

struct Column {
    int32_t iu, iu1;
    uint32_t fx;
};

// One row pass of the zoomed alpha blit; kBpp 2 is the 16-bit rule, 3 and 4 the table rule.
template <int32_t kBpp>
void ZoomRows(const PixelView& dst, const PlaneView& dstAlpha, const PixelView& src,
              const PlaneView& srcAlpha, const BlitRect& c, const std::vector<Column>& columns,
              uint64_t stepY, int32_t sh) {
    auto lerp = [](int32_t p, int32_t q, int32_t f) { return ((q - p) * f + 255 * (p + 1)) >> 8; };
    const Layout16& l = LayoutOf(dst.format);
    // Blue, green, red and the alpha byte side by side, built as one 32-bit value and widened so
    // that no lane is written alone.
    auto texel = [](const uint8_t* p, uint32_t a) {
        const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (a << 24);
        typedef uint8_t Bytes16 __attribute__((vector_size(16)));
        typedef uint32_t Words4 __attribute__((vector_size(16)));
        const Bytes16 b = reinterpret_cast<Bytes16>(Words4{v, 0, 0, 0});
        return Lanes16{b[0], b[1], b[2], b[3]};
    };
    // The horizontal half of the filter depends on the source row alone: the two rows last
    // filtered are kept, so that destination rows reading the same source rows share them.
    std::vector<Lanes16> filtered[2];
    int32_t filteredRow[2] = {-1, -1};
    auto horizontal = [&](int32_t r, int32_t keep) -> const Lanes16* {
        for (int s = 0; s < 2; ++s)
            if (filteredRow[s] == r) return filtered[s].data();
        const int s = filteredRow[0] == keep ? 1 : 0;
        filtered[s].resize(columns.size());
        const uint8_t* pixels = src.Row(r);
        const uint8_t* alphas = srcAlpha.Row(r);
        for (size_t col = 0; col < columns.size(); ++col) {
            const Column& k = columns[col];
            const uint16_t gx = static_cast<uint16_t>(255 - k.fx), hx = static_cast<uint16_t>(k.fx);
            filtered[s][col] = Div255Lanes(texel(pixels + k.iu * kBpp, alphas[k.iu]) * gx) +
                               Div255Lanes(texel(pixels + k.iu1 * kBpp, alphas[k.iu1]) * hx);
        }
        filteredRow[s] = r;
        return filtered[s].data();
    };
    // The same for 16-bit pixels: the three fields in place and the alpha byte, each
    // interpolated with fx.
    struct Fields {
        int32_t f[3], a;
    };
    std::vector<Fields> filtered16[2];
    int32_t filteredRow16[2] = {-1, -1};
    auto horizontal16 = [&](int32_t r, int32_t keep) -> const Fields* {
        for (int s = 0; s < 2; ++s)
            if (filteredRow16[s] == r) return filtered16[s].data();
        const int s = filteredRow16[0] == keep ? 1 : 0;
        filtered16[s].resize(columns.size());
        const uint8_t* pixels = src.Row(r);
        const uint8_t* alphas = srcAlpha.Row(r);
        const int32_t masks[3] = {int32_t(l.red.Mask()), int32_t(l.green.Mask()),
                                  int32_t(l.blue.Mask())};
        for (size_t col = 0; col < columns.size(); ++col) {
            const Column& k = columns[col];
            const int32_t fx = int32_t(k.fx);
            const int32_t p0 = Load16(pixels + 2 * k.iu), p1 = Load16(pixels + 2 * k.iu1);
            Fields& out = filtered16[s][col];
            for (int i = 0; i < 3; ++i) out.f[i] = lerp(p0 & masks[i], p1 & masks[i], fx);
            out.a = lerp(alphas[k.iu], alphas[k.iu1], fx);
        }
        filteredRow16[s] = r;
        return filtered16[s].data();
    };
    for (int32_t row = 0; row < c.h; ++row) {
        const uint64_t v = uint64_t(c.srcY + row) * stepY;
        const int32_t iv =
            std::min<int32_t>(int32_t(std::min<uint64_t>(v >> 16, INT32_MAX)), sh - 1);
        const int32_t iv1 = std::min(iv + 1, sh - 1);
        const uint32_t fy = (v >> 8) & 255;
        const int32_t dy = c.dstY + row;
        const uint8_t* aTop = srcAlpha.Row(iv);
        const uint8_t* aBottom = srcAlpha.Row(iv1);
        uint8_t* out = At(dst, c.dstX, dy, kBpp);
        uint8_t* outAlpha = !dstAlpha.Empty() && dy < dstAlpha.height ? dstAlpha.Row(dy) : nullptr;
        const Lanes16* h0 = nullptr;
        const Lanes16* h1 = nullptr;
        const Fields* t0 = nullptr;
        const Fields* t1 = nullptr;
        if constexpr (kBpp != 2) {
            h0 = horizontal(iv, iv1);
            h1 = horizontal(iv1, iv);
        } else {
            t0 = horizontal16(iv, iv1);
            t1 = horizontal16(iv1, iv);
        }
        const uint16_t gy = static_cast<uint16_t>(255 - fy), hy = static_cast<uint16_t>(fy);
        for (int32_t col = 0; col < c.w; ++col, out += kBpp) {
            const Column& k = columns[col];
            const uint32_t a00 = aTop[k.iu], a01 = aTop[k.iu1];
            const uint32_t a10 = aBottom[k.iu], a11 = aBottom[k.iu1];
            uint32_t alpha;
            if constexpr (kBpp != 2) {
                if (a00 == 0) continue;
                const Lanes16 f = Div255Lanes(h0[col] * gy) + Div255Lanes(h1[col] * hy);
                alpha = f[3];
                const Lanes16 d = {out[0], out[1], out[2], 0};
                const uint16_t a16 = static_cast<uint16_t>(alpha);
                const Lanes16 mixed = d - Div255Lanes(d * a16) + Div255Lanes(f * a16);
                out[0] = static_cast<uint8_t>(mixed[0]);
                out[1] = static_cast<uint8_t>(mixed[1]);
                out[2] = static_cast<uint8_t>(mixed[2]);
            } else {
                if (a00 + a01 + a10 + a11 == 0) continue;
                const int32_t fyi = int32_t(fy);
                const int32_t a = lerp(t0[col].a, t1[col].a, fyi);
                alpha = static_cast<uint32_t>(a);
                const int32_t pd = Load16(out);
                // Fields stay in place (masked, not shifted down).
                const int32_t masks[3] = {int32_t(l.red.Mask()), int32_t(l.green.Mask()),
                                          int32_t(l.blue.Mask())};
                int32_t result = 0;
                for (int i = 0; i < 3; ++i)
                    result |=
                        lerp(pd & masks[i], lerp(t0[col].f[i], t1[col].f[i], fyi), a) & masks[i];
                Store16(out, static_cast<uint16_t>(result));
            }
            const int32_t ax = c.dstX + col;
            if (outAlpha && ax < dstAlpha.width)
                outAlpha[ax] = static_cast<uint8_t>(std::min<uint32_t>(outAlpha[ax] + alpha, 255));
        }
    }
}

}  // namespace

int32_t RotateBlt(const PixelView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                  const PixelView& src, int32_t angle, float m, RotateTrace* trace) {
    angle &= 1023;
    int32_t left = 10000, top = 10000, right = -10000, bottom = -10000;
    if (!dst.Empty() && !src.Empty() && m > 0 && SameRules(dst.format, src.format) &&
        IsKnownPixelFormat(dst.format)) {
        const int32_t bpp = BytesPerPixel(dst.format);
        const Mapping mp = MakeMapping(cx, cy, int64_t{dx} + cx, int64_t{dy} + cy, angle, m, 0, 0);
        Scan(mp, 0, 0, dst.width, dst.height, src.width, src.height,
             [&](int32_t x, int32_t y, int32_t su, int32_t sv) {
                 CopyPixel(At(dst, x, y, bpp), At(src, su, sv, bpp), bpp);
                 left = std::min(left, x), top = std::min(top, y);
                 right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
             });
    }
    *trace = {angle, right - left, bottom - top, TruncToInt(m)};
    return 0;
}

int32_t RotatePlane(const PlaneView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                    const PlaneView& src, int32_t angle, float m) {
    if (dst.Empty() || src.Empty() || !(m > 0)) return 0;
    const Mapping mp =
        MakeMapping(cx, cy, int64_t{dx} + cx, int64_t{dy} + cy, angle & 1023, m, 0, 0);
    Scan(mp, 0, 0, dst.width, dst.height, src.width, src.height,
         [&](int32_t x, int32_t y, int32_t su, int32_t sv) { dst.Row(y)[x] = src.Row(sv)[su]; });
    return 0;
}

int32_t ZoomAlphaBlt(const PixelView& dst, const PlaneView& dstAlpha, int32_t x, int32_t y,
                     const PixelView& src, const PlaneView& srcAlpha, int32_t m) {
    // Only source pixels with an alpha byte take part.
    const int32_t sw = std::min(src.width, srcAlpha.width);
    const int32_t sh = std::min(src.height, srcAlpha.height);
    const int64_t zw = int64_t{src.width} * m / 1024, zh = int64_t{src.height} * m / 1024;
    if (zw <= 0) return 1;
    if (zh <= 0) return 2;
    if (dst.Empty()) return 1;
    if (src.Empty() || srcAlpha.Empty() || sw <= 0 || sh <= 0) return 2;
    if (!SameRules(dst.format, src.format) || !IsKnownPixelFormat(dst.format)) return 0;
    const int32_t w = static_cast<int32_t>(std::min<int64_t>(zw, INT32_MAX));
    const int32_t h = static_cast<int32_t>(std::min<int64_t>(zh, INT32_MAX));
    const uint64_t stepX = (uint64_t(src.width) << 16) / uint64_t(w);
    const uint64_t stepY = (uint64_t(src.height) << 16) / uint64_t(h);
    BlitRect c;
    if (!ClipBlit(x, y, w, h, dst.width, dst.height, 0, 0, w, h, &c)) return 3;
    // The sample columns are the same on every row: work them out once.
    std::vector<Column> columns(static_cast<size_t>(c.w));
    for (int32_t col = 0; col < c.w; ++col) {
        const uint64_t u = uint64_t(c.srcX + col) * stepX;
        const int32_t iu =
            std::min<int32_t>(int32_t(std::min<uint64_t>(u >> 16, INT32_MAX)), sw - 1);
        columns[col] = {iu, std::min(iu + 1, sw - 1), uint32_t((u >> 8) & 255)};
    }
    switch (BytesPerPixel(dst.format)) {
        case 2:
            ZoomRows<2>(dst, dstAlpha, src, srcAlpha, c, columns, stepY, sh);
            break;
        case 3:
            ZoomRows<3>(dst, dstAlpha, src, srcAlpha, c, columns, stepY, sh);
            break;
        default:
            ZoomRows<4>(dst, dstAlpha, src, srcAlpha, c, columns, stepY, sh);
            break;
    }
    return 0;
}

void WhirlTwist(const PixelView& ov, const PixelView& sv, const int32_t* distance,
                const int32_t* sinTable, const int32_t* cosTable, uint64_t p) {
    const int32_t w = ov.width, h = ov.height;
    const size_t bpp = size_t(BytesPerPixel(ov.format));
    auto wrap = [](int32_t v, int32_t size) {
        if (v < 1)
            v += size - 2;
        else if (v >= size - 2)
            v -= size - 2;
        return std::clamp(v, 0, size - 2);
    };
    for (int32_t y = 0; y < h; y += 2) {
        const int32_t dy = y - h / 2;
        const size_t rows = y + 1 < h ? 2 : 1;
        for (int32_t x = 0; x < w; x += 2) {
            const int32_t dx = x - w / 2;
            const int32_t angle =
                int32_t((uint64_t(uint32_t(distance[size_t(y) * w + x])) * p / 256) & 1023);
            const int64_t sn = sinTable[size_t(angle)], cs = cosTable[size_t(angle)];
            const int32_t sx = wrap(int32_t(dx * cs / 1024 + dy * sn / 1024 + w / 2), w);
            const int32_t sy = wrap(int32_t(dy * cs / 1024 - dx * sn / 1024 + h / 2), h);
            const size_t cols = x + 1 < w ? 2 : 1;
            for (size_t r = 0; r < rows; ++r)
                std::memcpy(ov.Row(y + int32_t(r)) + size_t(x) * bpp,
                            sv.Row(sy + int32_t(r)) + size_t(sx) * bpp, cols * bpp);
        }
    }
}

}  // namespace ref
}  // namespace pixel_ops

}  // namespace tessaroy
