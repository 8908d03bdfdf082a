// Zoom, zoom with spin, the zooming pattern mask and the scroll.
#include "effects/transition_zooms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "effects/blend_tables.h"
#include "effects/geometry_ops.h"
#include "effects/pixel_format_rules.h"
#include "effects/surface_ops.h"
#include "effects/transition_kernels.h"

namespace tessaroy {

using namespace transition_detail;

namespace {

// trunc(v) limited to what a 32-bit step can hold, at least 1.
uint32_t StepOf(double v) {
    // Written as a negated test so that NaN also gives 1. The upper limit below avoids converting
    // a double that does not fit, which is undefined in C++.
    if (!(v >= 1)) return 1;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(v);
}

}  // namespace

// Splits the span into steps by giving either the interval or the increment a value above 1. A
// span of 1024 over t = 4000 gives interval 3 and increment 1, and a span of 4096 over t = 1000
// gives interval 1 and increment 4. Both are truncated, so the end can be reached before t.
bool ZoomTiming::Make(uint32_t t, double from, double to) {
    start = from;
    end = to;
    // Set before the early return, so the fields hold usable values even when there is nothing to
    // animate.
    interval = 1;
    increment = 1;
    if (!std::isfinite(from) || !std::isfinite(to) || from == to) return false;
    const double diff = std::fabs(to - from);
    t = std::max<uint32_t>(t, 1);
    interval = StepOf(std::trunc(double(t) / diff));
    increment = double(StepOf(std::trunc(diff / double(t))));
    return true;
}

// The result is clamped to exactly end. The callers depend on this, as they compare the zoom with
// end using == to detect the last step.
double ZoomTiming::At(uint32_t steps) const {
    const double moved = increment * double(steps);
    if (end > start) return std::min(start + moved, end);
    return std::max(start - moved, end);
}

// --- Zoom / ZoomR ---

int32_t CZoomRotateTransition::AngleOf(double zoom) {
    const double z = std::trunc(zoom);
    // The limit keeps the value well inside the 64-bit range, so the cast below is defined.
    if (!std::isfinite(z) || std::fabs(z) > 1e15) return 0;
    // AND rather than %, so shrinking below zero still gives 0..1023.
    return static_cast<int32_t>(static_cast<int64_t>(z) & 1023);
}

void CZoomTransition::Start(int32_t t, float startZoom, float endZoom, CDirectDrawSurface* dst,
                            CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    m_dst = dst;
    m_b = b;
    // m_animate also records how to end: FinalDraw shows plain B when it is false and the end zoom
    // when it is true. A missing surface therefore has to clear it even if the zooms are valid.
    m_animate = m_timing.Make(Duration(t), startZoom, endZoom);
    if (!dst || !b || !MakeOwnSurface(m_own, dst)) m_animate = false;
    // The zoomed picture grows over the frame that was on screen.
    if (m_animate) Blt(m_own, 0, 0, dst->Width(), dst->Height(), *dst, 0, 0, 0);
    if (!m_animate) FinishOnFirstStep();
    Launch(notify);
}

// Tries the combined rotate-and-copy first. If that refuses, it rotates into the own surface and
// copies the whole of it afterwards. Below kSmallestZoom it only copies the own surface.
void CZoomTransition::Draw(double zoom, int32_t angle) {
    if (!m_dst || !m_b || !m_own.HasSurface()) return;
    // Narrowing a double beyond the float range is undefined, so the value is capped first.
    const float m = static_cast<float>(std::min(zoom, double(std::numeric_limits<float>::max())));
    if (zoom >= kSmallestZoom && RotateThrough(m, angle)) return;
    if (zoom >= kSmallestZoom)
        RotateBlt(m_own, 0, 0, m_b->Width() / 2, m_b->Height() / 2, *m_b, angle, m);
    Blt(*m_dst, 0, 0, m_dst->Width(), m_dst->Height(), m_own, 0, 0, 0);
}

bool CZoomTransition::RotateThrough(float zoom, int32_t angle) {
    // B must not be the destination: the rotation reads it anywhere while rows are copied.
    if (m_dst == m_b || m_dst == &m_own || m_b == &m_own) return false;
    if (m_own.Width() != m_dst->Width() || m_own.Height() != m_dst->Height()) return false;
    LockedView own(&m_own), dst(m_dst), b(m_b);
    if (!own.Ok() || !dst.Ok() || !b.Ok()) return false;
    const PixelView &ov = own.View(), &dv = dst.View();
    if (ov.format != dv.format || !IsKnownPixelFormat(dv.format) || ov.width != dv.width ||
        ov.height != dv.height || ov.pixels == dv.pixels)
        return false;
    // From here the function no longer fails. The refusals above come before any pixel is written,
    // which lets Draw fall back to the two-step path.
    m_own.MarkDirty(0, 0, m_own.Width(), m_own.Height());
    // Counts pixel bytes only and not the stride, so row padding is left alone. Whole rows are
    // copied, which brings along the saved frame beside the zoomed picture.
    const size_t rowBytes = size_t(dv.width) * size_t(BytesPerPixel(dv.format));
    pixel_ops::RotateBltRows(ov, 0, 0, m_b->Width() / 2, m_b->Height() / 2, b.View(), angle, zoom,
                             nullptr, [&](int32_t y) { std::memcpy(dv.Row(y), ov.Row(y), rowBytes); });
    m_dst->MarkDirty(0, 0, m_dst->Width(), m_dst->Height());
    return true;
}

void CZoomTransition::StepFrame() {
    // The integer timing carries just the interval. The zoom's own increment is a double, and At
    // applies it.
    const uint32_t steps = Steps(Timing{m_timing.interval, 1});
    if (steps == 0) return;
    const double zoom = m_timing.At(steps);
    // The end zoom is not drawn here but left to FinalDraw, which uses angle 0 so that a spinning
    // zoom stops upright.
    if (zoom == m_timing.end) {
        Finish();
        return;
    }
    Draw(zoom, m_rotate ? CZoomRotateTransition::AngleOf(zoom) : 0);
}

void CZoomTransition::FinalDraw() {
    if (!m_animate) {
        if (m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
        return;
    }
    Draw(m_timing.end, 0);
}

// --- AlphaC ---

void CPatternAlphaTransition::Start(int32_t t, const std::string& pattern, float startZoom,
                                    float endZoom, CDirectDrawSurface* dst, CDirectDrawSurface* a,
                                    CDirectDrawSurface* b, int32_t rotate, int32_t notify) {
    BeginStart();
    m_dst = dst;
    m_a = a;
    m_b = b;
    m_rotate = rotate;
    m_pattern.Release();
    m_map.Release();
    // A pattern that cannot be read is an empty plane: A stays until the end shows B.
    m_pattern.Load(pattern, Pictures());
    // The blocks belong to the previous pattern. Clearing them makes BlendFromPattern rebuild them
    // from the new one at its first use.
    m_patternBlocks.clear();
    const bool animate = m_timing.Make(Duration(t), startZoom, endZoom);
    if (!animate || !dst || !a || !b || m_map.Create(dst->Width(), dst->Height()) != 0)
        FinishOnFirstStep();
    Launch(notify);
}

void CPatternAlphaTransition::StepFrame() {
    const uint32_t steps = Steps(Timing{m_timing.interval, 1});
    if (steps == 0) return;
    const double zoom = m_timing.At(steps);
    // Growing: B inside the pattern. Shrinking: B outside it.
    const bool grow = m_timing.end > m_timing.start;
    // The second argument is the picture outside the pattern and the third the one inside it. When
    // this returns false nothing has been drawn, and the map path below draws the frame.
    if (BlendFromPattern(zoom, grow ? m_a : m_b, grow ? m_b : m_a)) {
        if (zoom == m_timing.end) Finish();
        return;
    }
    // The map's weights are those the pattern writes; the rest of each row counts as 0 and is
    // neither cleared nor read.
    m_spans.assign(size_t(2 * m_map.Height()), 0);
    if (zoom >= kSmallestZoom && m_pattern.HoldsData()) {
        const int32_t pw = m_pattern.Width(), ph = m_pattern.Height();
        // The spin follows elapsed time, one turn per 1024 units of it, and not the zoom as in
        // CZoomRotateTransition.
        const int32_t angle = m_rotate ? int32_t(Elapsed() & 1023) : 0;
        // Parts of whole 32-pixel blocks keep the blend's vector steps whole (and its
        // eight-byte groups, in 888 and 8888).
        RotatePlaneCovered(
            m_map, m_map.Width() / 2 - pw / 2, m_map.Height() / 2 - ph / 2, pw / 2, ph / 2,
            m_pattern, angle,
            static_cast<float>(std::min(zoom, double(std::numeric_limits<float>::max()))), 32,
            m_spans.data());
    }
    if (grow)
        MapBlend(*m_dst, *m_a, *m_b, m_map, m_spans.data());
    else
        MapBlend(*m_dst, *m_b, *m_a, m_map, m_spans.data());
    if (zoom == m_timing.end) Finish();
}

bool CPatternAlphaTransition::BlendFromPattern(double zoom, CDirectDrawSurface* under,
                                               CDirectDrawSurface* over) {
    const TransitionKernels& k = ActiveTransitionKernels();
    // The row kernel is optional, and its results are wanted only on the packed blend path.
    if (!k.patternRowMmx32 || CurrentBlendPath() != BlendPath::kMmx) return false;
    // The destination is written row by row while both pictures are being read, so the three must
    // be different surfaces.
    if (m_dst == m_a || m_dst == m_b || m_a == m_b) return false;
    const int32_t w = m_map.Width(), h = m_map.Height();
    // Rows the rotation does not report keep n = 0 and so take no weight from the pattern.
    m_patternSpans.assign(size_t(std::max(h, 0)), PatternSpan{});
    PatternSource pattern{};
    if (zoom >= kSmallestZoom && m_pattern.HoldsData()) {
        // Built once per start and then reused, since only the zoom and angle change between
        // frames.
        if (m_patternBlocks.empty()) PatternBlocks(m_pattern.View(), m_patternBlocks);
        pattern = {m_pattern.View(), m_patternBlocks.data()};
        const int32_t pw = m_pattern.Width(), ph = m_pattern.Height();
        const int32_t angle = m_rotate ? int32_t(Elapsed() & 1023) : 0;
        const bool spans = pixel_ops::RotatePlaneSpans(
            w, h, w / 2 - pw / 2, h / 2 - ph / 2, pw / 2, ph / 2, pattern.plane, angle,
            static_cast<float>(std::min(zoom, double(std::numeric_limits<float>::max()))),
            [this](int32_t y, int32_t x, int32_t n, uint32_t u, uint32_t v, uint32_t du,
                   uint32_t dv) { m_patternSpans[size_t(y)] = {x, n, u, v, du, dv}; });
        if (!spans) return false;
    }
    {
        LockedView d(m_dst), a(under), b(over);
        if (!d.Ok() || !a.Ok() || !b.Ok()) return false;
        const PixelView &dv = d.View(), &av = a.View(), &bv = b.View();
        // This kernel is used for 4-byte pixels only, with the three surfaces in one format.
        if (!IsKnownPixelFormat(dv.format) || BytesPerPixel(dv.format) != 4 ||
            av.format != dv.format || bv.format != dv.format)
            return false;
        // The kernel gets a single width for the three rows, so each surface must match the map's
        // size exactly.
        if (dv.width != w || dv.height != h || av.width != w || av.height != h || bv.width != w ||
            bv.height != h)
            return false;
        for (int32_t y = 0; y < h; ++y) {
            const PatternSpan& s = m_patternSpans[size_t(y)];
            k.patternRowMmx32(dv.Row(y), av.Row(y), bv.Row(y), w, pattern, s.x, s.n, s.u, s.v, s.du,
                              s.dv);
        }
    }
    m_dst->MarkDirty(0, 0, m_dst->Width(), m_dst->Height());
    return true;
}

void CPatternAlphaTransition::FinalDraw() {
    if (m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

// --- Scroll ---

void CScrollTransition::Start(int32_t t, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              CDirectDrawSurface* dst, CDirectDrawSurface* source, int32_t notify) {
    BeginStart();
    m_dst = dst;
    m_source = source;
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    // The differences are taken between the 64-bit members, so coordinates far apart cannot
    // overflow.
    const double ax = double(std::llabs(m_x0 - m_x1)), ay = double(std::llabs(m_y0 - m_y1));
    m_distance = StepOf(std::trunc(std::sqrt(ax * ax + ay * ay)));
    // StepOf never returns less than 1, so a scroll that goes nowhere has to be set to 0
    // explicitly to finish on the first step.
    if (ax == 0 && ay == 0) m_distance = 0;
    m_timing = MakeTiming(Duration(t), std::max<uint32_t>(m_distance, 1));
    // x comes first, so the sine belongs to x and the cosine to y. Going from (0, 0) to (300, 400)
    // gives distance 500, sine 0.6 and cosine 0.8, so 100 pixels along the line is (60, 80). The
    // lengths are absolute, and the signs below restore the direction.
    const double theta = std::atan2(ax, ay);
    m_sin = std::sin(theta);
    m_cos = std::cos(theta);
    m_signX = x0 > x1 ? -1 : 1;
    m_signY = y0 > y1 ? -1 : 1;
    if (!dst || !source || m_distance == 0) FinishOnFirstStep();
    Launch(notify);
}

void CScrollTransition::DrawAt(int64_t x, int64_t y) {
    if (!m_dst || !m_source) return;
    // Half the 32-bit range makes the narrowing exact and leaves room to add a width or height to
    // the offset.
    constexpr int64_t lo = std::numeric_limits<int32_t>::min() / 2;
    constexpr int64_t hi = std::numeric_limits<int32_t>::max() / 2;
    Blt(*m_dst, 0, 0, m_dst->Width(), m_dst->Height(), *m_source, int32_t(std::clamp(x, lo, hi)),
        int32_t(std::clamp(y, lo, hi)), 0);
}

void CScrollTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    // Multiplied in 64 bits, because a late frame could push a 32-bit product past its limit and
    // send the window backwards.
    const uint64_t s = uint64_t(m_timing.increment) * steps;
    // The last position is left to FinalDraw, which uses the exact end point, so truncation in the
    // sine and cosine steps cannot leave the window a pixel off.
    if (s >= m_distance) {
        Finish();
        return;
    }
    const double ds = double(s);
    DrawAt(m_x0 + int64_t(std::trunc(m_sin * ds * m_signX)),
           m_y0 + int64_t(std::trunc(m_cos * ds * m_signY)));
}

void CScrollTransition::FinalDraw() {
    DrawAt(m_x1, m_y1);
}

}  // namespace tessaroy
