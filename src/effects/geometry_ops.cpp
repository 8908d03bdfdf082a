// Rotations, zooms, stretches and lines over pixel views.
#include "effects/geometry_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/error_log.h"
#include "effects/blend_tables.h"
#include "effects/geometry_kernels.h"
#include "effects/geometry_ops_ref.h"
#include "effects/pixel_format_rules.h"
#include "effects/pixel_ops.h"
#include "gfx/effect_tables.h"

namespace tessaroy {

namespace pixel_ops {
namespace {

// Draws turned, zoomed, stretched and lightened pixels by working backwards: for a destination
// pixel it computes a source position in 16.16 fixed point and reads there, so enlarging leaves no
// holes. The rotations build a Mapping and pass a lambda to Scan, which calls it for positions
// that hit the source; the zoom and the stretch clip with ClipBlit first and then step through the
// source. Pixels are moved without conversion, so both views must have the same format or both be
// 24-bit. The state kept between calls is g_lastTrace, which RotateBlt replaces.
bool SameRules(int32_t a, int32_t b) {
    return (Is24Bit(a) && Is24Bit(b)) || a == b;
}

// 16.16 positions beyond this lie outside every picture; clamping keeps the 64-bit sums exact.
constexpr double kFixLimit = 35184372088832.0;  // 2^45

// Truncates toward zero, so a position a tiny fraction below 0 becomes 0 and still counts as
// inside the source. The range tests come before the cast because converting an out-of-range
// double to an integer is undefined.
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

// (cx, cy) is the source point that lands on destination point (px, py). The factor k equals 1 /
// m, so a larger m takes smaller source steps and enlarges the picture.
Mapping MakeMapping(int64_t cx, int64_t cy, int64_t px, int64_t py, int32_t angle, float m,
                    int64_t x0, int64_t y0) {
    const double sn = SinAt(angle), cs = CosAt(angle);
    const double k = (1024.0 / m) / 1024.0;
    auto u = [&](double x, double y) { return Fix(cx + (cs * (x - px) + sn * (y - py)) * k); };
    auto v = [&](double x, double y) { return Fix(cy + (cs * (y - py) - sn * (x - px)) * k); };
    const double x = double(x0), y = double(y0);
    const int64_t u00 = u(x, y), v00 = v(x, y);
    // Steps are differences between truncated positions, not truncated coefficients, so they can
    // depend on the start point in the last bit. If sn is 0, cs * k is 0.5 and all pivots and
    // starts are 0, duCol is 32768 and two destination columns share a source column.
    return {u00, v00, u(x + 1, y) - u00, v(x + 1, y) - v00, u(x, y + 1) - u00, v(x, y + 1) - v00};
}

// Calls plot(x, y, su, sv) for every destination pixel of the w x h block at (x0, y0) whose
// source position lies in [0, limitU) x [0, limitV) pixels.
template <typename Plot>
void Scan(const Mapping& mp, int32_t x0, int32_t y0, int32_t w, int32_t h, int64_t limitU,
          int64_t limitV, Plot plot) {
    // The limits are scaled to 16.16 so that hits are decided before the fraction is dropped. For
    // limitU = 4, maxU is 262144, and u = 262143 still reads column 3. Row starts are multiplied
    // out from the mapping, while columns accumulate their step.
    const int64_t maxU = limitU << 16, maxV = limitV << 16;
    for (int32_t r = 0; r < h; ++r) {
        int64_t u = mp.u + r * mp.duRow, v = mp.v + r * mp.dvRow;
        for (int32_t c = 0; c < w; ++c, u += mp.duCol, v += mp.dvCol)
            if (u >= 0 && u < maxU && v >= 0 && v < maxV)
                plot(x0 + c, y0 + r, static_cast<int32_t>(u >> 16), static_cast<int32_t>(v >> 16));
    }
}

// The default case must write exactly three bytes: a four-byte copy would spill into the first
// byte of the next pixel and past the end of the last one.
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

// The column is widened before the multiplication so that the byte offset is formed at pointer
// width. There is no bounds test here; callers must have clipped x and y.
inline uint8_t* At(const PixelView& v, int32_t x, int32_t y, int32_t bpp) {
    return v.Row(y) + static_cast<intptr_t>(x) * bpp;
}

bool IsKeyPixel(int32_t format, const uint8_t* p) {
    if (Is16Bit(format)) return Load16(p) == LayoutOf(format).key;
    return format == kPixelFormat8888 ? IsKey32(p) : IsKey24(p);
}

// A mask or protecting plane marks pixel (x, y) when it has a byte there that passes `test`.
template <typename Test>
bool Marked(const PlaneView* plane, int32_t x, int32_t y, Test test) {
    // A missing plane, or one smaller than the picture, marks nothing outside itself. Negative
    // coordinates are not tested, so x and y must already be inside the destination.
    if (!plane || plane->Empty() || x >= plane->width || y >= plane->height) return false;
    return test(plane->Row(y)[x]);
}

// The -20000 sizes match what RotateBlt records when no pixel was hit, since its inverted start
// bounds give -10000 - 10000.
RotateTrace g_lastTrace{0, -20000, -20000, 0};

// Values outside the int32_t range, and NaN, give 0 because casting them would be undefined.
// 1536.7 gives 1536.
int32_t TruncToInt(float m) {
    if (!(m > -2147483648.0f && m < 2147483647.0f)) return 0;
    return static_cast<int32_t>(m);
}

// Saturating per-channel add of two pixels.
inline void AddPixel(uint8_t* d, const uint8_t* s, int32_t format, int32_t bpp) {
    // The 16-bit fields are separated before adding so that a carry cannot run into the
    // neighbouring colour: in a five-bit field 20 + 15 is held at 31.
    if (Is16Bit(format)) {
        const Layout16& l = LayoutOf(format);
        const uint32_t a = Load16(d), b = Load16(s);
        uint32_t out = 0;
        for (const Field16& f : {l.red, l.green, l.blue})
            out |= std::min(f.Get(a) + f.Get(b), f.Max()) << f.shift;
        Store16(d, static_cast<uint16_t>(out));
        return;
    }
    // For four-byte pixels the fourth byte is added and saturated like the colours.
    for (int32_t c = 0; c < bpp; ++c) d[c] = static_cast<uint8_t>(std::min(d[c] + s[c], 255));
}

// Sources up to this many pixels a side keep every in-range 16.16 position below 2^31.
constexpr int32_t kSpanSide = 32767;

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Narrows [*lo, *hi) to the columns c with 0 <= start + c step < limit.
void Narrow(int64_t start, int64_t step, int64_t limit, int32_t* lo, int32_t* hi) {
    int64_t a, b;
    if (step == 0) {
        if (start >= 0 && start < limit) return;
        a = 0, b = 0;
    } else if (step > 0) {
        a = -FloorDiv(start, step);  // ceil(-start / step)
        b = -FloorDiv(start - limit, step);
    } else {
        a = FloorDiv(start - limit, -step) + 1;
        b = FloorDiv(start, -step) + 1;
    }
    *lo = int32_t(std::clamp<int64_t>(a, *lo, *hi));
    *hi = int32_t(std::clamp<int64_t>(b, *lo, *hi));
}

// Where the vector kernels may read: readable 0 sends them to the plain loop.
SpanSource SourceOf(const uint8_t* pixels, int32_t w, int32_t h, int32_t pitch, int32_t bpp) {
    const int64_t readable = int64_t(h - 1) * pitch + int64_t(w) * bpp;
    const bool wide = pitch > 0 && readable <= INT32_MAX;
    return {pixels, pitch, bpp, wide ? int32_t(readable) : 0};
}

// Every destination row of the mapping, cut to the columns whose source positions lie inside
// the source, handed to span(y, first column, count, u, v) with the positions of its first
// column; du and dv of a one-pixel span do not matter and are given as 0. rowDone(y) follows
// each row, with or without a span.
template <typename SpanFn, typename RowFn>
void ScanSpans(const Mapping& mp, int32_t w, int32_t h, int32_t sw, int32_t sh, SpanFn span,
               RowFn rowDone) {
    const int64_t maxU = int64_t{sw} << 16, maxV = int64_t{sh} << 16;
    for (int32_t r = 0; r < h; ++r) {
        const int64_t u = mp.u + r * mp.duRow, v = mp.v + r * mp.dvRow;
        int32_t lo = 0, hi = w;
        Narrow(u, mp.duCol, maxU, &lo, &hi);
        Narrow(v, mp.dvCol, maxV, &lo, &hi);
        if (lo < hi) span(r, lo, hi - lo, uint32_t(u + lo * mp.duCol), uint32_t(v + lo * mp.dvCol));
        rowDone(r);
    }
}

template <typename SpanFn>
void ScanSpans(const Mapping& mp, int32_t w, int32_t h, int32_t sw, int32_t sh, SpanFn span) {
    ScanSpans(mp, w, h, sw, sh, span, [](int32_t) {});
}

// The whirl's 2 x 2 blocks of one block row, each read at its byte offset from the source's
// first row (the second row absent at an odd last row).
template <int32_t kBpp, typename Offset>
void CopyBlocks(uint8_t* o0, uint8_t* o1, const uint8_t* base, intptr_t pitch,
                const Offset* offset, int32_t pairs) {
    if (!o1) {
        for (int32_t i = 0; i < pairs; ++i) std::memcpy(o0 + 2 * kBpp * i, base + offset[i], 2 * kBpp);
        return;
    }
    for (int32_t i = 0; i < pairs; ++i) {
        const uint8_t* s = base + offset[i];
        std::memcpy(o0 + 2 * kBpp * i, s, 2 * kBpp);
        std::memcpy(o1 + 2 * kBpp * i, s + pitch, 2 * kBpp);
    }
}

}  // namespace

RotateTrace LastRotateTrace() {
    return g_lastTrace;
}

int32_t RotateBlt(const PixelView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                  const PixelView& src, int32_t angle, float m, FrameRect* dirty) {
    return RotateBltRows(dst, dx, dy, cx, cy, src, angle, m, dirty, {});
}

int32_t RotateBltRows(const PixelView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                      const PixelView& src, int32_t angle, float m, FrameRect* dirty,
                      const std::function<void(int32_t y)>& rowDone) {
    angle &= 1023;
    if (!dst.Empty() && !src.Empty() && m > 0 && SameRules(dst.format, src.format) &&
        IsKnownPixelFormat(dst.format)) {
        if (dirty) *dirty = {0, 0, dst.width, dst.height};
    }
    if (src.width > kSpanSide || src.height > kSpanSide) {
        ref::RotateBlt(dst, dx, dy, cx, cy, src, angle, m, &g_lastTrace);
        if (rowDone)
            for (int32_t y = 0; y < dst.height; ++y) rowDone(y);
    } else {
        int32_t left = 10000, top = 10000, right = -10000, bottom = -10000;
        if (!dst.Empty() && !src.Empty() && m > 0 && SameRules(dst.format, src.format) &&
            IsKnownPixelFormat(dst.format)) {
            const int32_t bpp = BytesPerPixel(dst.format);
            const Mapping mp =
                MakeMapping(cx, cy, int64_t{dx} + cx, int64_t{dy} + cy, angle, m, 0, 0);
            const SpanSource s = SourceOf(src.pixels, src.width, src.height, src.pitch, bpp);
            const GeometryKernels& k = ActiveGeometryKernels();
            ScanSpans(mp, dst.width, dst.height, src.width, src.height,
                      [&](int32_t y, int32_t x, int32_t n, uint32_t u, uint32_t v) {
                          k.rotateSpan(At(dst, x, y, bpp), s, u, v, n > 1 ? uint32_t(mp.duCol) : 0,
                                       n > 1 ? uint32_t(mp.dvCol) : 0, n);
                          left = std::min(left, x), top = std::min(top, y);
                          right = std::max(right, x + n), bottom = std::max(bottom, y + 1);
                      },
                      [&](int32_t y) {
                          if (rowDone) rowDone(y);
                      });
        } else if (rowDone) {
            for (int32_t y = 0; y < dst.height; ++y) rowDone(y);
        }
        g_lastTrace = {angle, right - left, bottom - top, TruncToInt(m)};
    }
    ErrorLog().Printf("angle %d width %d height %d m %d", g_lastTrace.angle, g_lastTrace.width,
                      g_lastTrace.height, g_lastTrace.m);
    return 0;
}

int32_t RotatePlane(const PlaneView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                    const PlaneView& src, int32_t angle, float m) {
    return RotatePlaneCovered(dst, dx, dy, cx, cy, src, angle, m, 1, nullptr);
}

int32_t RotatePlaneCovered(const PlaneView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                           const PlaneView& src, int32_t angle, float m, int32_t grain,
                           int32_t* covered) {
    if (covered)
        for (int32_t y = 0; y < std::max(dst.height, 0); ++y)
            covered[2 * y] = covered[2 * y + 1] = 0;
    if (dst.Empty() || src.Empty() || !(m > 0)) return 0;
    if (src.width > kSpanSide || src.height > kSpanSide) {
        // The reference leaves the pixels it does not reach: the whole row is the part.
        if (covered)
            for (int32_t y = 0; y < dst.height; ++y) {
                std::memset(dst.Row(y), 0, size_t(dst.width));
                covered[2 * y + 1] = dst.width;
            }
        return ref::RotatePlane(dst, dx, dy, cx, cy, src, angle, m);
    }
    const Mapping mp =
        MakeMapping(cx, cy, int64_t{dx} + cx, int64_t{dy} + cy, angle & 1023, m, 0, 0);
    const SpanSource s = SourceOf(src.bytes, src.width, src.height, src.pitch, 1);
    const GeometryKernels& k = ActiveGeometryKernels();
    ScanSpans(mp, dst.width, dst.height, src.width, src.height,
              [&](int32_t y, int32_t x, int32_t n, uint32_t u, uint32_t v) {
                  k.rotateSpan(dst.Row(y) + x, s, u, v, n > 1 ? uint32_t(mp.duCol) : 0,
                               n > 1 ? uint32_t(mp.dvCol) : 0, n);
                  // One span per row, every pixel of it inside the source; the widening to
                  // the grain is cleared here, while the row is in the cache.
                  if (!covered) return;
                  const int32_t g = std::max(grain, 1);
                  const int32_t from = x - x % g;
                  const int32_t to =
                      int32_t(std::min<int64_t>(dst.width, (int64_t{x} + n + g - 1) / g * g));
                  std::memset(dst.Row(y) + from, 0, size_t(x - from));
                  std::memset(dst.Row(y) + x + n, 0, size_t(to - x - n));
                  covered[2 * y] = from, covered[2 * y + 1] = to;
              });
    return 0;
}

bool RotatePlaneSpans(int32_t width, int32_t height, int32_t dx, int32_t dy, int32_t cx,
                      int32_t cy, const PlaneView& src, int32_t angle, float m,
                      const std::function<void(int32_t y, int32_t x, int32_t n, uint32_t u,
                                               uint32_t v, uint32_t du, uint32_t dv)>& span) {
    if (src.width > kSpanSide || src.height > kSpanSide) return false;
    if (width <= 0 || height <= 0 || src.Empty() || !(m > 0)) return true;
    const Mapping mp =
        MakeMapping(cx, cy, int64_t{dx} + cx, int64_t{dy} + cy, angle & 1023, m, 0, 0);
    ScanSpans(mp, width, height, src.width, src.height,
              [&](int32_t y, int32_t x, int32_t n, uint32_t u, uint32_t v) {
                  span(y, x, n, u, v, n > 1 ? uint32_t(mp.duCol) : 0,
                       n > 1 ? uint32_t(mp.dvCol) : 0);
              });
    return true;
}

int32_t RotateKeyBlt(const PixelView& dst, int32_t dstX, int32_t dstY, const PixelView& src,
                     int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t angle, float m,
                     const PlaneView* mask) {
    // A scale below 4 or NaN returns 1 before anything else is examined; later refusals return 0,
    // the same value as a completed draw.
    if (!(m >= 4.0f)) return 1;
    if (dst.Empty() || src.Empty() || w <= 0 || h <= 0 || !SameRules(dst.format, src.format) ||
        !IsKnownPixelFormat(dst.format))
        return 0;
    // The scan is confined to a box around the centre, sized from half the diagonal of a square on
    // the longer scaled side. For w = 100, h = 60 and m = 1024, e is 50 and the radius is 70,
    // whatever the angle.
    const double e = std::max(std::trunc(double(w) * m / 2048), std::trunc(double(h) * m / 2048));
    const double radius = std::trunc(std::sqrt(2 * e * e));
    // The cap keeps both the cast and the later sums with the centre inside 64 bits.
    const int64_t r = radius > 1e15 ? int64_t{1} << 50 : static_cast<int64_t>(radius);
    const int64_t centreX = int64_t{dstX} + w / 2, centreY = int64_t{dstY} + h / 2;
    int64_t left = centreX - r, top = centreY - r, right = centreX + r, bottom = centreY + r;
    if (left > dst.width || top > dst.height || right < 0 || bottom < 0) return 0;
    left = std::max<int64_t>(left, 0), top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, dst.width), bottom = std::min<int64_t>(bottom, dst.height);
    // Catches boxes that merely touch the border, such as left equal to dst.width, which the
    // earlier test lets through.
    if (left >= right || top >= bottom) return 0;
    const int32_t bpp = BytesPerPixel(dst.format);
    // Source positions are relative to the w x h window, and the lambda adds srcX and srcY. The
    // mapping must start at the clipped corner because Scan begins there.
    const Mapping mp = MakeMapping(w / 2, h / 2, centreX, centreY, angle & 1023, m, left, top);
    Scan(mp, int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top), w, h,
         [&](int32_t x, int32_t y, int32_t su, int32_t sv) {
             // The window may reach past the source; such samples are skipped.
             const int64_t sx = int64_t{srcX} + su, sy = int64_t{srcY} + sv;
             if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) return;
             const uint8_t* s = At(src, int32_t(sx), int32_t(sy), bpp);
             if (IsKeyPixel(dst.format, s)) return;
             // The mask is read at destination coordinates, and just the value 255 protects a
             // pixel.
             if (Marked(mask, x, y, [](uint8_t b) { return b == 255; })) return;
             CopyPixel(At(dst, x, y, bpp), s, bpp);
         });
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
    const int32_t bpp = BytesPerPixel(dst.format);
    const int32_t w = static_cast<int32_t>(std::min<int64_t>(zw, INT32_MAX));
    const int32_t h = static_cast<int32_t>(std::min<int64_t>(zh, INT32_MAX));
    const uint64_t stepX = (uint64_t(src.width) << 16) / uint64_t(w);
    const uint64_t stepY = (uint64_t(src.height) << 16) / uint64_t(h);
    BlitRect c;
    if (!ClipBlit(x, y, w, h, dst.width, dst.height, 0, 0, w, h, &c)) return 3;
    // The sample columns are the same on every row: work them out once.
    std::vector<int32_t> iu(static_cast<size_t>(c.w));
    std::vector<uint16_t> fx4(static_cast<size_t>(c.w) * 4);
    for (int32_t col = 0; col < c.w; ++col) {
        const uint64_t u = uint64_t(c.srcX + col) * stepX;
        iu[col] = std::min<int32_t>(int32_t(std::min<uint64_t>(u >> 16, INT32_MAX)), sw - 1);
        for (int i = 0; i < 4; ++i) fx4[size_t(col) * 4 + i] = uint16_t((u >> 8) & 255);
    }
    const GeometryKernels& k = ActiveGeometryKernels();
    if (k.zoomColumns && bpp != 2) k.zoomColumns(fx4.data(), c.w);
    // The horizontal half of the filter depends on the source row alone: the two rows last
    // filtered are kept, so that destination rows reading the same source rows share them.
    // 16-bit pixels keep five 32-bit values per column (the fields in place), the others four
    // 16-bit values.
    const bool wide = bpp == 2;
    std::vector<uint32_t> expanded(size_t(sw) + 1);
    std::vector<uint16_t> filtered[2];
    std::vector<int32_t> filtered16[2];
    for (int s = 0; s < 2; ++s) {
        if (wide)
            filtered16[s].resize(size_t(c.w) * 5);
        else
            filtered[s].resize(ZoomFilteredValues(c.w));
    }
    int32_t filteredRow[2] = {-1, -1};
    auto horizontal = [&](int32_t r, int32_t keep) -> int {
        for (int s = 0; s < 2; ++s)
            if (filteredRow[s] == r) return s;
        const int s = filteredRow[0] == keep ? 1 : 0;
        k.zoomExpand(expanded.data(), src.Row(r), srcAlpha.Row(r), sw, bpp);
        if (wide)
            k.zoomFilter16(filtered16[s].data(), c.w, expanded.data(), iu.data(), fx4.data(), c.w,
                           dst.format);
        else
            k.zoomFilter(filtered[s].data(), expanded.data(), iu.data(), fx4.data(), c.w);
        filteredRow[s] = r;
        return s;
    };
    const bool hasAlpha = !dstAlpha.Empty();
    const int32_t nAlpha = hasAlpha ? std::clamp<int32_t>(dstAlpha.width - c.dstX, 0, c.w) : 0;
    for (int32_t row = 0; row < c.h; ++row) {
        const uint64_t v = uint64_t(c.srcY + row) * stepY;
        const int32_t iv =
            std::min<int32_t>(int32_t(std::min<uint64_t>(v >> 16, INT32_MAX)), sh - 1);
        const int32_t iv1 = std::min(iv + 1, sh - 1);
        const int32_t dy = c.dstY + row;
        const int top = horizontal(iv, iv1);
        const int bottom = horizontal(iv1, iv);
        const bool alphaRow = hasAlpha && dy < dstAlpha.height && nAlpha > 0;
        uint8_t* out = At(dst, c.dstX, dy, bpp);
        uint8_t* outAlpha = alphaRow ? dstAlpha.Row(dy) + c.dstX : nullptr;
        const uint32_t fy = uint32_t(v >> 8) & 255;
        if (wide)
            k.zoomBlend16(out, outAlpha, alphaRow ? nAlpha : 0, filtered16[top].data(),
                          filtered16[bottom].data(), c.w, fy, c.w, dst.format);
        else
            k.zoomBlend(out, outAlpha, alphaRow ? nAlpha : 0, filtered[top].data(),
                        filtered[bottom].data(), fy, c.w, bpp);
    }
    return 0;
}

namespace {

// The twist of a w x h picture one block row at a time: rowsOf(y) gives where rows y and y + 1
// go (the second null at an odd last row). mix(y, rows, offsets, first, end) may finish blocks
// first .. end - 1 of a row itself and returns how many it did from the first; the rest are
// copied, and done(y, rows, first column copied) follows each block row. With `anyOrder` the block
// rows may come in another order than top down (a row and its mirror about the centre row one after
// the other).
template <typename RowsOf, typename Mix, typename Done>
void Twist(int32_t w, int32_t h, const PixelView& src, const int32_t* distance,
           const int32_t* sinTable, const int32_t* cosTable, uint64_t progress, RowsOf rowsOf,
           Mix mix, Done done, bool anyOrder = false, const uint16_t* blockDistances = nullptr) {
    const int32_t bpp = BytesPerPixel(src.format);
    // The vector kernels read sine and cosine as 16-bit halves of one entry.
    // Each term is at most |dx| or |dy| times the largest table value / 1024, so a corner lies
    // within `reach` of the centre; one wrap then lands inside when the picture is large enough.
    // One pass without branches (it runs every frame): magnitudes as unsigned, so that the
    // smallest int32 has one too.
    int32_t sinCos[1024];
    uint32_t outside = 0, largestMagnitude = 0;
    for (int32_t i = 0; i < 1024; ++i) {
        const int32_t s = sinTable[i], c = cosTable[i];
        sinCos[i] = int32_t((uint32_t(s) & 0xFFFF) | (uint32_t(c) << 16));
        outside |= uint32_t(s != int16_t(s)) | uint32_t(c != int16_t(c));
        const uint32_t ms = s < 0 ? 0u - uint32_t(s) : uint32_t(s);
        const uint32_t mc = c < 0 ? 0u - uint32_t(c) : uint32_t(c);
        largestMagnitude = std::max(largestMagnitude, std::max(ms, mc));
    }
    const bool halves = outside == 0;
    const GeometryKernels& k = halves ? ActiveGeometryKernels() : kPlainGeometryKernels;
    const int64_t largest = largestMagnitude;
    const int64_t reach = (int64_t(w / 2) + 1 + int64_t(h / 2) + 1) * largest / 1024 + 2;
    auto once = [&](int64_t size) {
        return size / 2 - reach + (size - 2) >= 0 && size / 2 + reach - (size - 2) <= size - 2;
    };
    // The angles of a distance map's distances (below w + h) read by distance, with the margins
    // the kernels may read; only the levels with the mirrored corners read them.
    const bool byAngle = halves && k.whirlOffsetsMirrored;
    const int32_t distances = byAngle ? w + h : 0;
    std::vector<int16_t> byDistance(byAngle ? 2 * size_t(distances + 96) : 0);
    int16_t* sinByDistance = byAngle ? byDistance.data() + 32 : nullptr;
    int16_t* cosByDistance = byAngle ? sinByDistance + distances + 96 : nullptr;
    for (int32_t d = 0; d < distances; ++d) {
        const uint32_t angle = ((uint32_t(d) * uint32_t(progress)) >> 8) & 1023;
        sinByDistance[d] = int16_t(sinTable[angle]);
        cosByDistance[d] = int16_t(cosTable[angle]);
    }
    const WhirlFrame frame{sinTable,
                           cosTable,
                           sinCos,
                           uint32_t(progress),
                           w,
                           h,
                           src.pitch,
                           bpp,
                           once(w) && once(h),
                           int32_t(std::min<int64_t>(largest, INT32_MAX)),
                           sinByDistance,
                           cosByDistance,
                           distances,
                           blockDistances};
    const int32_t blocks = (w + 1) / 2, pairs = w / 2;
    // The kernels give 32-bit offsets; a larger source takes its corners as coordinates.
    const bool narrow = int64_t(h) * std::abs(int64_t(src.pitch)) + int64_t(w) * bpp <= INT32_MAX;
    std::vector<int32_t> offset(static_cast<size_t>(blocks));
    std::vector<int32_t> sx, sy;
    std::vector<intptr_t> wide;
    if (!narrow) {
        sx.resize(size_t(blocks)), sy.resize(size_t(blocks));
        wide.resize(size_t(blocks));
    }
    // Block row y drawn from its offsets, the blocks before `first` already mixed.
    auto finish = [&](int32_t y, const int32_t* offsets, int32_t first) {
        const int32_t rows = y + 1 < h ? 2 : 1;
        uint8_t* o0;
        uint8_t* o1;
        rowsOf(y, rows, &o0, &o1);
        auto copy = [&](const auto* at) {
            const intptr_t skip = intptr_t(2 * first) * bpp;
            switch (bpp) {
                case 2:
                    CopyBlocks<2>(o0 + skip, o1 ? o1 + skip : nullptr, src.pixels, src.pitch,
                                  at + first, pairs - first);
                    break;
                case 3:
                    CopyBlocks<3>(o0 + skip, o1 ? o1 + skip : nullptr, src.pixels, src.pitch,
                                  at + first, pairs - first);
                    break;
                default:
                    CopyBlocks<4>(o0 + skip, o1 ? o1 + skip : nullptr, src.pixels, src.pitch,
                                  at + first, pairs - first);
                    break;
            }
            // An odd last column alone.
            if (blocks > pairs) {
                const uint8_t* from = src.pixels + at[pairs];
                std::memcpy(o0 + intptr_t(2 * pairs) * bpp, from, bpp);
                if (o1) std::memcpy(o1 + intptr_t(2 * pairs) * bpp, from + src.pitch, bpp);
            }
        };
        if (narrow)
            copy(offsets);
        else
            copy(wide.data());
        done(y, rows, 2 * first);
    };
    auto draw = [&](int32_t y, const int32_t* offsets) {
        finish(y, offsets, narrow ? mix(y, y + 1 < h ? 2 : 1, offsets, 0, pairs) : 0);
    };
    auto row = [&](int32_t y) { return distance + size_t(y) * w; };
    if (!narrow) {
        for (int32_t y = 0; y < h; y += 2) {
            geometry_plain::WhirlSources(sx.data(), sy.data(), row(y), y, blocks, frame);
            for (int32_t i = 0; i < blocks; ++i)
                wide[size_t(i)] =
                    intptr_t(sy[size_t(i)]) * src.pitch + intptr_t(sx[size_t(i)]) * bpp;
            draw(y, nullptr);
        }
        return;
    }
    if (!anyOrder || !k.whirlOffsetsMirrored || h % 2 != 0) {
        for (int32_t y = 0; y < h; y += 2) {
            k.whirlOffsets(offset.data(), row(y), y, blocks, frame);
            draw(y, offset.data());
        }
        return;
    }
    // Rows y and h - y (2 <= y < h / 2) have opposite dy: their corners share the angle look-ups
    // where their distances agree. Rows 0 and h / 2 (when even) have no partner.
    for (int32_t y : {0, h / 2}) {
        if (y % 2 != 0) continue;
        k.whirlOffsets(offset.data(), row(y), y, blocks, frame);
        draw(y, offset.data());
    }
    // The others go by bands of block rows, each mixed in runs of columns across the band: the
    // source blocks of neighbouring rows lie close together, so a run reads mostly what the
    // rows above it brought into the cache (row by row, the source is read far apart where the
    // twist runs across the rows).
    constexpr int32_t kBand = 8, kRun = 96;
    std::vector<int32_t> bandOffsets(size_t(2 * kBand) * size_t(blocks));
    int32_t ys[2 * kBand], firsts[2 * kBand];
    for (int32_t top = 2; 2 * top < h; top += 2 * kBand) {
        int32_t n = 0;
        for (int32_t y = top; 2 * y < h && y < top + 2 * kBand; y += 2, ++n) {
            ys[n] = y, ys[kBand + n] = h - y;
            k.whirlOffsetsMirrored(&bandOffsets[size_t(n) * blocks],
                                   &bandOffsets[size_t(kBand + n) * blocks], row(y), row(h - y), y,
                                   blocks, frame);
        }
        for (int32_t half : {0, kBand}) {
            for (int32_t j = half; j < half + n; ++j) firsts[j] = 0;
            for (int32_t from = 0; from < pairs; from += kRun) {
                const int32_t end = std::min(pairs, from + kRun);
                for (int32_t j = half; j < half + n; ++j)
                    if (firsts[j] == from)
                        firsts[j] += mix(ys[j], 2, &bandOffsets[size_t(j) * blocks], from, end);
            }
            for (int32_t j = half; j < half + n; ++j)
                finish(ys[j], &bandOffsets[size_t(j) * blocks], firsts[j]);
        }
    }
}

}  // namespace

std::vector<uint16_t> WhirlBlockDistances(const int32_t* distance, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return {};
    const int32_t blocks = (w + 1) / 2;
    std::vector<uint16_t> out(size_t(blocks) * size_t((h + 1) / 2));
    for (int32_t y = 0; y < h; y += 2)
        for (int32_t i = 0; i < blocks; ++i) {
            const int32_t d = distance[size_t(y) * w + size_t(2 * i)];
            if (d < 0 || d > 65535) return {};
            out[size_t(y / 2) * blocks + i] = uint16_t(d);
        }
    return out;
}

void WhirlTwist(const PixelView& out, const PixelView& src, const int32_t* distance,
                const int32_t* sinTable, const int32_t* cosTable, uint64_t progress,
                const uint16_t* blocks) {
    const int32_t w = out.width, h = out.height;
    if (w < 4 || h < 4 || src.width < w || src.height < h || src.format != out.format) return;
    Twist(
        w, h, src, distance, sinTable, cosTable, progress,
        [&](int32_t y, int32_t rows, uint8_t** o0, uint8_t** o1) {
            *o0 = out.Row(y);
            *o1 = rows > 1 ? out.Row(y + 1) : nullptr;
        },
        [](int32_t, int32_t, const int32_t*, int32_t, int32_t) { return 0; },
        [](int32_t, int32_t, int32_t) {}, true, blocks);
}

void WhirlTwistBands(const PixelView& band, int32_t height, const PixelView& src,
                     const int32_t* distance, const int32_t* sinTable, const int32_t* cosTable,
                     uint64_t progress, const std::function<void(int32_t y, int32_t rows)>& done) {
    const int32_t w = band.width, h = height;
    if (w < 4 || h < 4 || band.height < 2 || src.width < w || src.height < h ||
        src.format != band.format)
        return;
    Twist(
        w, h, src, distance, sinTable, cosTable, progress,
        [&](int32_t, int32_t rows, uint8_t** o0, uint8_t** o1) {
            *o0 = band.Row(0);
            *o1 = rows > 1 ? band.Row(1) : nullptr;
        },
        [](int32_t, int32_t, const int32_t*, int32_t, int32_t) { return 0; },
        [&](int32_t y, int32_t rows, int32_t) { done(y, rows); });
}

void WhirlTwistMix(const PixelView& out, const PixelView& band, const PixelView& src,
                   const PixelView& b, const int32_t* distance, const int32_t* sinTable,
                   const int32_t* cosTable, uint64_t progress, int32_t rate, bool exact,
                   const std::function<void(uint8_t* d, const uint8_t* twisted, const uint8_t* b,
                                            int32_t n)>& cross,
                   const uint16_t* blocks) {
    const int32_t w = out.width, h = out.height;
    if (w < 4 || h < 4 || band.width < w || band.height < 2 || src.width < w || src.height < h ||
        b.width < w || b.height < h || src.format != out.format || b.format != out.format ||
        band.format != out.format)
        return;
    const int32_t bpp = BytesPerPixel(out.format);
    const GeometryKernels& k = ActiveGeometryKernels();
    Twist(
        w, h, src, distance, sinTable, cosTable, progress,
        [&](int32_t, int32_t rows, uint8_t** o0, uint8_t** o1) {
            *o0 = band.Row(0);
            *o1 = rows > 1 ? band.Row(1) : nullptr;
        },
        [&](int32_t y, int32_t rows, const int32_t* offset, int32_t first, int32_t end) {
            if (bpp != 4) return 0;
            const intptr_t skip = intptr_t(8) * first;
            return k.whirlMix(out.Row(y) + skip, rows > 1 ? out.Row(y + 1) + skip : nullptr,
                              b.Row(y) + skip, rows > 1 ? b.Row(y + 1) + skip : nullptr,
                              src.pixels, src.pitch, offset + first, end - first, rate, exact);
        },
        [&](int32_t y, int32_t rows, int32_t from) {
            const intptr_t skip = intptr_t(from) * bpp;
            for (int32_t r = 0; r < rows; ++r)
                cross(out.Row(y + r) + skip, band.Row(r) + skip, b.Row(y + r) + skip, w - from);
        },
        true, blocks);
}

int32_t StretchAddBlt(const PixelView& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                      const PixelView& src, const PlaneView* mask) {
    if (dst.Empty()) return 1;
    if (src.Empty()) return 2;
    if (w <= 0 || h <= 0) return 3;
    BlitRect c;
    // Clipping precedes the format check, so a fully hidden request returns 3 even when the
    // formats do not match.
    if (!ClipBlit(x, y, w, h, dst.width, dst.height, 0, 0, w, h, &c)) return 3;
    if (!SameRules(dst.format, src.format) || !IsKnownPixelFormat(dst.format)) return 0;
    // Sampling takes the nearest lower source pixel without filtering. Stretching 2 columns to 5
    // gives a step of 26214, so columns 0 to 2 read source column 0 and columns 3 and 4 read
    // column 1.
    const uint64_t stepX = (uint64_t(src.width) << 16) / uint64_t(w);
    const uint64_t stepY = (uint64_t(src.height) << 16) / uint64_t(h);
    const int32_t bpp = BytesPerPixel(dst.format);
    for (int32_t row = 0; row < c.h; ++row) {
        const int32_t sv =
            std::min<int32_t>(int32_t((uint64_t(c.srcY + row) * stepY) >> 16), src.height - 1);
        const int32_t dy = c.dstY + row;
        for (int32_t col = 0; col < c.w; ++col) {
            const int32_t su =
                std::min<int32_t>(int32_t((uint64_t(c.srcX + col) * stepX) >> 16), src.width - 1);
            const int32_t dx = c.dstX + col;
            if (Marked(mask, dx, dy, [](uint8_t b) { return b == 255; })) continue;
            AddPixel(At(dst, dx, dy, bpp), At(src, su, sv, bpp), dst.format, bpp);
        }
    }
    return 0;
}

bool ClipLine(int64_t* x1, int64_t* y1, int64_t* x2, int64_t* y2, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return false;
    const int64_t maxX = w - 1, maxY = h - 1;
    // One bit stands for each border the point lies beyond: 1 left, 2 right, 4 above, 8 below. A
    // bit common to both ends proves that the line misses the picture.
    auto code = [&](int64_t x, int64_t y) {
        return (x < 0 ? 1 : x > maxX ? 2 : 0) | (y < 0 ? 4 : y > maxY ? 8 : 0);
    };
    // Each pass moves one outside end onto a border line; four passes per end reach the inside.
    for (int pass = 0; pass < 16; ++pass) {
        const int c1 = code(*x1, *y1), c2 = code(*x2, *y2);
        if ((c1 | c2) == 0) return true;
        // This test also protects the divisions below: once the ends share no outside bit, they
        // differ along the axis being cut, so the divisor is not zero.
        if (c1 & c2) return false;
        const int out = c1 ? c1 : c2;
        int64_t* px = c1 ? x1 : x2;
        int64_t* py = c1 ? y1 : y2;
        const int64_t ox = c1 ? *x2 : *x1, oy = c1 ? *y2 : *y1;
        // The ends stay within 32-bit coordinates, so the products fit in 128 bits.
        if (out & 4 || out & 8) {
            // In a 20 x 20 picture, a line from (-10, -5) to (10, 15) first has its start moved to
            // (-5, 0), and the next pass moves it to (0, 5).
            const int64_t edge = out & 4 ? 0 : maxY;
            *px +=
                static_cast<int64_t>(static_cast<__int128>(ox - *px) * (edge - *py) / (oy - *py));
            *py = edge;
        } else {
            const int64_t edge = out & 1 ? 0 : maxX;
            *py +=
                static_cast<int64_t>(static_cast<__int128>(oy - *py) * (edge - *px) / (ox - *px));
            *px = edge;
        }
    }
    return code(*x1, *y1) == 0 && code(*x2, *y2) == 0;
}

int32_t DrawLightLine(const PixelView& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t level, const PlaneView& protect) {
    if (dst.Empty()) return 1;
    if (!IsKnownPixelFormat(dst.format)) return 0;
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    if (!ClipLine(&ax, &ay, &bx, &by, dst.width, dst.height)) return 0;
    const uint32_t g = static_cast<uint32_t>(ClampRate(level));
    const BlendTables& t = GetBlendTables();
    const int32_t bpp = BytesPerPixel(dst.format);
    auto lighten = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) return;
        // Any non-zero byte protects here, unlike the masks of the blits, which need 255.
        if (Marked(&protect, int32_t(x), int32_t(y), [](uint8_t b) { return b != 0; })) return;
        uint8_t* p = At(dst, int32_t(x), int32_t(y), bpp);
        if (dst.format == kPixelFormat555) {
            const uint32_t v = Load16(p);
            uint32_t out = 0;
            // Moves a field toward its maximum by g / 256. A five-bit value of 10 with g = 128
            // gives (1280 + 3968) >> 8 = 20.
            for (const Field16& f : {kLayout555.red, kLayout555.green, kLayout555.blue})
                out |= (((v & f.Mask()) * (256 - g) + g * f.Mask()) >> 8) & f.Mask();
            Store16(p, static_cast<uint16_t>(out));
        } else if (dst.format == kPixelFormat565) {
            // The 565 rule adds a grey instead of mixing, so it brightens differently from 555.
            // With g = 128 the grey's blue is 16, and a blue of 10 becomes 26.
            const uint32_t v = Load16(p), grey = ((g >> 3) << 11) | ((g >> 2) << 5) | (g >> 3);
            uint32_t out = 0;
            for (const Field16& f : {kLayout565.red, kLayout565.green, kLayout565.blue})
                out |= std::min(f.Get(v) + f.Get(grey), f.Max()) << f.shift;
            Store16(p, static_cast<uint16_t>(out));
        } else {
            // The complement is at most 255 - g, so adding g cannot overflow the byte. A value of
            // 100 with g = 128 gives 50 + 128 = 178.
            for (int32_t c = 0; c < bpp; ++c)
                p[c] = static_cast<uint8_t>(t.complement[(p[c] << 8) | g] + g);
        }
    };
    const int64_t dx = bx > ax ? bx - ax : ax - bx, dy = by > ay ? by - ay : ay - by;
    const int64_t sx = bx >= ax ? 1 : -1, sy = by >= ay ? 1 : -1;
    int64_t x = ax, y = ay;
    // The longer axis advances on every step, and err decides when the shorter one follows. For dx
    // = 4 and dy = 2 from (0, 0), the points are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2). Both
    // ends are drawn, and a line of zero length takes the second branch and lights its point once.
    if (dx < dy) {
        int64_t err = -dy;
        for (int64_t i = 0; i <= dy; ++i) {
            lighten(x, y);
            y += sy;
            err += 2 * dx;
            if (err >= 0) x += sx, err -= 2 * dy;
        }
    } else {
        int64_t err = -dx;
        for (int64_t i = 0; i <= dx; ++i) {
            lighten(x, y);
            x += sx;
            err += 2 * dy;
            if (err >= 0) y += sy, err -= 2 * dx;
        }
    }
    return 0;
}

}  // namespace pixel_ops

}  // namespace tessaroy
