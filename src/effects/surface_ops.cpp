// The surface operations: locking, dirty marking and the hand-over to the pixel operations.
#include "effects/surface_ops.h"

#include <algorithm>
#include <optional>

#include "effects/blend_tables.h"
#include "effects/geometry_ops.h"
#include "effects/pixel_ops.h"
#include "gfx/alpha_plane.h"
#include "gfx/device_context.h"
#include "gfx/dib.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/direct_draw_surface.h"

namespace tessaroy {

namespace {

// Holds a surface's lock for one operation.
class SurfaceLock {
public:
    // Locks on construction and unlocks when the scope ends, so the early returns in the
    // operations below need no clean-up of their own.
    explicit SurfaceLock(CDirectDrawSurface& s) : m_surface(s), m_pixels(s.Lock()) {}
    ~SurfaceLock() {
        // A lock that failed must not be paired with an unlock.
        if (m_pixels) m_surface.Unlock();
    }
    // A copy would unlock the same surface a second time, so copying is ruled out.
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    bool Locked() const { return m_pixels != nullptr; }
    // A failed lock yields an empty view, which lets an operation test the view or pass it on
    // instead of handling a null pointer.
    PixelView View() const { return m_pixels ? m_surface.GetPixelView() : PixelView{}; }

private:
    CDirectDrawSurface& m_surface;
    uint8_t* m_pixels;
};

// Clips the rectangle to the surface before marking. An empty one, such as the zeroed rectangle an
// operation starts with, marks nothing.
void Mark(CDirectDrawSurface& s, const FrameRect& r) {
    const FrameRect c = pixel_ops::ClampRect(r, s.Width(), s.Height());
    if (c.right > c.left && c.bottom > c.top) s.MarkDirty(c.left, c.top, c.right, c.bottom);
}

}  // namespace

// The checks run in order: missing surface, same surface, failed lock. The same-surface test must
// precede the locks, or one surface would be locked twice.
int32_t Blt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
            CDirectDrawSurface& src, int32_t srcX, int32_t srcY, int32_t mode) {
    if (!dst.HasSurface() || !src.HasSurface()) return pixel_ops::kNoSurface;
    if (&dst == &src) return pixel_ops::kSameSurface;
    SurfaceLock d(dst), s(src);
    if (!d.Locked() || !s.Locked()) return pixel_ops::kFailed;
    FrameRect dirty{};
    const int32_t result = pixel_ops::Blt(d.View(), dstX, dstY, w, h, s.View(), src.GetAlphaView(),
                                          srcX, srcY, mode, CurrentBlendPath(), &dirty);
    // The rectangle comes back from the pixel operation, so the area marked follows what it
    // reports and not the size that was asked for.
    Mark(dst, dirty);
    return result;
}

// Makes the same checks as Blt in the same order, but collects no dirty rectangle and does no
// marking here.
int32_t InnerAlphaBlt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                      CDirectDrawSurface& src, int32_t srcX, int32_t srcY) {
    if (!dst.HasSurface() || !src.HasSurface()) return pixel_ops::kNoSurface;
    if (&dst == &src) return pixel_ops::kSameSurface;
    SurfaceLock d(dst), s(src);
    if (!d.Locked() || !s.Locked()) return pixel_ops::kFailed;
    return pixel_ops::InnerAlphaBlt(d.View(), dstX, dstY, w, h, s.View(), src.GetAlphaView(), srcX,
                                    srcY, CurrentBlendPath());
}

FrameRect CrossBlt(CDirectDrawSurface& dst, CDirectDrawSurface& a, int32_t x, int32_t y, int32_t w,
                   int32_t h, CDirectDrawSurface& b, int32_t srcX, int32_t srcY, int32_t rate) {
    // Both ends of the range are settled before the general mix. Rate 0 leaves dst as it is,
    // unlike MixBitmaps, which copies its first picture in that case.
    rate = pixel_ops::ClampRate(rate);
    if (rate == 0) return {};
    // At 255 the result is B alone, so A is not touched and a plain copy does the work, marking
    // the area itself. The returned rectangle is empty although pixels were drawn, so a caller
    // cannot take an empty result to mean that nothing changed.
    if (rate == 255) {
        Blt(dst, x, y, w, h, b, srcX, srcY, pixel_ops::kBltOpaque);
        return {};
    }
    // One surface may play two parts (A is often the destination itself): lock each once.
    SurfaceLock d(dst);
    std::optional<SurfaceLock> la, lb;
    if (&a != &dst) la.emplace(a);
    if (&b != &dst && &b != &a) lb.emplace(b);
    const PixelView dv = d.View();
    // A part without a lock of its own borrows the view of the surface it shares. If A is dst and
    // B is another surface, `la` stays empty, av is dv, and just two locks are held.
    const PixelView av = la ? la->View() : dv;
    const PixelView bv = lb ? lb->View() : &b == &a ? av : dv;
    // A failed lock shows up here as an empty view, and nothing is drawn or marked.
    if (dv.Empty() || av.Empty() || bv.Empty()) return {};
    FrameRect dirty{};
    const FrameRect r =
        pixel_ops::CrossBlt(dv, av, x, y, w, h, bv, srcX, srcY, rate, CurrentBlendPath(), &dirty);
    Mark(dst, dirty);
    return r;
}

// Shares the locks as CrossBlt does, so either picture may be dst itself. Lock failures are not
// tested here: the empty views go down to the pixel operation, whose result is returned.
int32_t MapBlend(CDirectDrawSurface& dst, CDirectDrawSurface& a, CDirectDrawSurface& b,
                 const CAlphaPlane& map, const int32_t* spans) {
    SurfaceLock d(dst);
    std::optional<SurfaceLock> la, lb;
    if (&a != &dst) la.emplace(a);
    if (&b != &dst && &b != &a) lb.emplace(b);
    const PixelView dv = d.View();
    const PixelView av = la ? la->View() : dv;
    const PixelView bv = lb ? lb->View() : &b == &a ? av : dv;
    FrameRect dirty{};
    const int32_t result =
        pixel_ops::MapBlend(dv, av, bv, map.View(), spans, CurrentBlendPath(), &dirty);
    Mark(dst, dirty);
    return result;
}

// The shake uses this for its black bars. A dst without a surface and one that cannot be locked
// get different codes.
int32_t Fill(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t red,
             uint8_t green, uint8_t blue) {
    if (!dst.HasSurface()) return pixel_ops::kNoSurface;
    SurfaceLock d(dst);
    if (!d.Locked()) return pixel_ops::kFailed;
    FrameRect dirty{};
    const int32_t result = pixel_ops::Fill(d.View(), x, y, w, h, red, green, blue, &dirty);
    Mark(dst, dirty);
    return result;
}

// Works on the whole surface in place. Like TintRect, Negate, AddBright, ScreenBlt and Noise, it
// does no dirty marking of its own.
int32_t Tint(CDirectDrawSurface& dst, int32_t rate, uint8_t red, uint8_t green, uint8_t blue) {
    SurfaceLock d(dst);
    if (!d.Locked()) return pixel_ops::kFailed;
    return pixel_ops::Tint(d.View(), rate, red, green, blue);
}

int32_t TintRect(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rate,
                 uint8_t red, uint8_t green, uint8_t blue) {
    SurfaceLock d(dst);
    if (!d.Locked()) return pixel_ops::kFailed;
    return pixel_ops::TintRect(d.View(), x, y, w, h, rate, red, green, blue);
}

int32_t Negate(CDirectDrawSurface& dst) {
    SurfaceLock d(dst);
    if (!d.Locked()) return pixel_ops::kFailed;
    return pixel_ops::Negate(d.View());
}

int32_t AddBright(CDirectDrawSurface& dst, CDirectDrawSurface& src, int32_t level) {
    SurfaceLock d(dst);
    std::optional<SurfaceLock> s;
    // Source and destination may be the same surface; it is then locked once and read through the
    // destination's view.
    if (&src != &dst) s.emplace(src);
    const PixelView dv = d.View();
    return pixel_ops::AddBright(dv, s ? s->View() : dv, level);
}

// The two failures are told apart: kFailed when dst cannot be locked, kSecond when the source
// gives no pixels. A source equal to dst is allowed and uses the one lock.
int32_t ScreenBlt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                  CDirectDrawSurface& src, int32_t srcX, int32_t srcY) {
    SurfaceLock d(dst);
    if (!d.Locked()) return pixel_ops::kFailed;
    std::optional<SurfaceLock> s;
    if (&src != &dst) s.emplace(src);
    const PixelView sv = s ? s->View() : d.View();
    if (sv.Empty()) return pixel_ops::kSecond;
    return pixel_ops::ScreenBlt(d.View(), dstX, dstY, w, h, sv, srcX, srcY);
}

int32_t Noise(CDirectDrawSurface& dst) {
    SurfaceLock d(dst);
    if (!d.Locked()) return pixel_ops::kFailed;
    return pixel_ops::Noise(d.View());
}

int32_t BltFromDIB(CDirectDrawSurface& dst, CDIB& bitmap) {
    // Nothing is scaled or clipped, so the sizes must match exactly; the blurs create their
    // bitmaps at the destination's size for this reason.
    if (bitmap.Width() != dst.Width() || bitmap.Height() != dst.Height()) return 1;
    CDeviceContext* dc = dst.GetDC();
    if (!dc) return 1;
    // Marking waits until the device context is there, so a failed GetDC leaves the dirty state
    // alone. The copy goes through GDI and not through a pixel lock, and the context has to be
    // handed back afterwards.
    dst.MarkDirty(0, 0, dst.Width(), dst.Height());
    BitBlt(*dc, 0, 0, dst.Width(), dst.Height(), bitmap.MemoryDC(), 0, 0);
    dst.ReleaseDC(dc);
    return 0;
}

int32_t RotateBlt(CDirectDrawSurface& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                  CDirectDrawSurface& src, int32_t angle, float m) {
    // No dirty rectangle is requested from the pixel operation below, so the whole surface is
    // marked, whatever part the turned picture covers.
    dst.MarkDirty(0, 0, dst.Width(), dst.Height());
    SurfaceLock d(dst);
    std::optional<SurfaceLock> s;
    if (&src != &dst) s.emplace(src);
    // Rotating a surface onto itself would read pixels it has already moved: it draws nothing.
    const PixelView sv = s ? s->View() : PixelView{};
    return pixel_ops::RotateBlt(d.View(), dx, dy, cx, cy, sv, angle, m, nullptr);
}

int32_t RotatePlane(CAlphaPlane& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                    const CAlphaPlane& src, int32_t angle, float m) {
    // Turning a plane onto itself draws nothing and still returns 0.
    if (&dst == &src) return 0;
    return pixel_ops::RotatePlane(dst.View(), dx, dy, cx, cy, src.View(), angle, m);
}

int32_t RotatePlaneCovered(CAlphaPlane& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                           const CAlphaPlane& src, int32_t angle, float m, int32_t grain,
                           int32_t* covered) {
    // `covered` holds two values per row, so it needs 2 * Height entries, 960 for a height of 480.
    // They are cleared before the same-plane test, so that the early return also leaves a defined,
    // empty result.
    for (int32_t y = 0; y < dst.Height(); ++y) covered[2 * y] = covered[2 * y + 1] = 0;
    if (&dst == &src) return 0;
    return pixel_ops::RotatePlaneCovered(dst.View(), dx, dy, cx, cy, src.View(), angle, m, grain,
                                         covered);
}

namespace {

int32_t RotateKey(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, CDirectDrawSurface& src,
                  int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t angle, float m,
                  const PlaneView* mask) {
    // Written as a negated comparison so that a NaN is refused together with values below 4.
    if (!(m >= 4.0f)) return 1;
    // The test must stand before the two locks, which would otherwise take the same surface twice.
    // Nothing is drawn and 0 is returned.
    if (&dst == &src) return 0;
    SurfaceLock d(dst), s(src);
    return pixel_ops::RotateKeyBlt(d.View(), dstX, dstY, s.View(), srcX, srcY, w, h, angle, m,
                                   mask);
}

}  // namespace

int32_t RotateKeyBlt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, CDirectDrawSurface& src,
                     int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t angle, float m) {
    return RotateKey(dst, dstX, dstY, src, srcX, srcY, w, h, angle, m, nullptr);
}

int32_t RotateKeyBltMasked(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY,
                           CDirectDrawSurface& src, int32_t srcX, int32_t srcY, int32_t w,
                           int32_t h, int32_t angle, float m, const CAlphaPlane& mask) {
    // The view is a local whose address is passed down, so it must outlive the call; a null
    // pointer in its place means no mask.
    const PlaneView mv = mask.View();
    return RotateKey(dst, dstX, dstY, src, srcX, srcY, w, h, angle, m, &mv);
}

int32_t ZoomAlphaBlt(CDirectDrawSurface& dst, int32_t x, int32_t y, CDirectDrawSurface& src,
                     int32_t m) {
    // m counts in 1024ths, and a size that shrinks to nothing is refused. A width of 100 with m =
    // 512 gives 50, while m = 10 gives 1000 / 1024 = 0 and returns 1. The product is taken in 64
    // bits so that it cannot overflow.
    if (int64_t{src.Width()} * m / 1024 <= 0) return 1;
    if (int64_t{src.Height()} * m / 1024 <= 0) return 2;
    // The codes are shared: 1 stands for a vanished width, identical surfaces or a failed dst
    // lock, and 2 for a vanished height or a failed source lock.
    if (&dst == &src) return 1;
    SurfaceLock d(dst);
    if (!d.Locked()) return 1;
    SurfaceLock s(src);
    if (!s.Locked()) return 2;
    return pixel_ops::ZoomAlphaBlt(d.View(), dst.GetAlphaView(), x, y, s.View(), src.GetAlphaView(),
                                   m);
}

namespace {

// Common body of the masked and unmasked forms, which differ in the mask pointer alone. Returns 2
// when the source is dst itself or cannot be locked, and 1 when dst cannot be locked.
int32_t StretchAdd(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                   CDirectDrawSurface& src, const PlaneView* mask) {
    if (&dst == &src) return 2;
    SurfaceLock d(dst);
    if (!d.Locked()) return 1;
    SurfaceLock s(src);
    if (!s.Locked()) return 2;
    return pixel_ops::StretchAddBlt(d.View(), x, y, w, h, s.View(), mask);
}

}  // namespace

int32_t StretchAddBlt(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                      CDirectDrawSurface& src) {
    return StretchAdd(dst, x, y, w, h, src, nullptr);
}

int32_t StretchAddBltMasked(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                            CDirectDrawSurface& src, const CAlphaPlane& mask) {
    const PlaneView mv = mask.View();
    return StretchAdd(dst, x, y, w, h, src, &mv);
}

int32_t DrawLightLine(CDirectDrawSurface& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t level) {
    SurfaceLock d(dst);
    if (!d.Locked()) return 1;
    // The destination's own alpha view goes in the place where the masked form passes the caller's
    // plane.
    return pixel_ops::DrawLightLine(d.View(), x1, y1, x2, y2, level, dst.GetAlphaView());
}

int32_t DrawLightLineMasked(CDirectDrawSurface& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t level, const CAlphaPlane& mask) {
    SurfaceLock d(dst);
    if (!d.Locked()) return 1;
    return pixel_ops::DrawLightLine(d.View(), x1, y1, x2, y2, level, mask.View());
}

int32_t HardwareStretchBlt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, int32_t dstW,
                           int32_t dstH, CDirectDrawSurface& src, int32_t srcX, int32_t srcY,
                           int32_t srcW, int32_t srcH) {
    // The far edges are added in 64 bits and capped: dstX = 2147483600 with dstW = 100 would
    // overflow 32 bits, and becomes INT32_MAX before Mark clips it. The marking is done first, so
    // it stands even if the stretch fails.
    Mark(dst, FrameRect{dstX, dstY,
                        static_cast<int32_t>(std::min<int64_t>(int64_t{dstX} + dstW, INT32_MAX)),
                        static_cast<int32_t>(std::min<int64_t>(int64_t{dstY} + dstH, INT32_MAX))});
    CDeviceContext* d = dst.GetDC();
    // When source and destination are one surface, its single device context serves both sides.
    CDeviceContext* s = &src == &dst ? d : src.GetDC();
    // This value stays if either context could not be had, which keeps that case apart from a
    // stretch that was tried and failed.
    int32_t result = DDERR_INVALIDOBJECT;
    if (d && s)
        result = StretchBlt(*d, dstX, dstY, dstW, dstH, *s, srcX, srcY, srcW, srcH)
                     ? DD_OK
                     : DDERR_INVALIDRECT;
    // A shared context must be released once, hence the comparison. Each one obtained is given
    // back even if the other was not.
    if (s && s != d) src.ReleaseDC(s);
    if (d) dst.ReleaseDC(d);
    return result;
}

}  // namespace tessaroy
