// The fading transitions: cross-fade, white-out, noise and the guide-image fade.
#include "effects/transition_fades.h"

#include <algorithm>

#include "effects/blend_tables.h"
#include "effects/pixel_ops.h"
#include "effects/surface_ops.h"
#include "effects/transition_kernels.h"

namespace tessaroy {

using namespace transition_detail;

// --- Cross ---

void CCrossTransition::Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a,
                             CDirectDrawSurface* b, int32_t notify, const FrameRect* rect) {
    // This must come before any member is overwritten: if a run is still active, BeginStart
    // finishes it, and that final draw needs the old surfaces and rectangle. It also clears the
    // early-finish flag, so FinishOnFirstStep has to come later.
    BeginStart();
    // For 1000 ms this gives an interval of 3 and an increment of 1, so rate 255 comes at step
    // 255, after 765 ms; 100 ms gives 1 and 2, so it comes at step 128.
    m_timing = MakeTiming(Duration(t), 256);
    m_dst = dst;
    m_a = a;
    m_b = b;
    m_rect = dst ? SurfaceRect(*dst, rect) : FrameRect{};
    m_skipped = 0;
    // The first frame then goes to Finish instead of StepFrame, which dereferences all three
    // pointers unchecked.
    if (!dst || !a || !b) FinishOnFirstStep();
    Launch(notify);
}

void CCrossTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t rate = static_cast<int32_t>(Value(m_timing, steps, 255));
    const FrameRect& r = m_rect;
    // An empty rectangle skips only the drawing; the clock still runs, so the finish comes at its
    // usual time.
    if (r.right > r.left && r.bottom > r.top)
        CrossBlt(*m_dst, *m_a, r.left, r.top, r.right - r.left, r.bottom - r.top, *m_b, r.left,
                 r.top, rate);
    if (rate == 255) Finish();
}

void CCrossTransition::FinalDraw() {
    ShowB(m_dst, m_b, m_rect);
}

// --- Cross2 ---

void CWhiteOutTransition::Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* b,
                                int32_t notify, const FrameRect* rect) {
    BeginStart();
    m_timing = MakeTiming(Duration(t), 256);
    m_dst = dst;
    m_b = b;
    m_rect = dst ? SurfaceRect(*dst, rect) : FrameRect{};
    if (!dst || !b) FinishOnFirstStep();
    Launch(notify);
}

void CWhiteOutTransition::Draw(int32_t rate) {
    const FrameRect& r = m_rect;
    if (!m_dst || !m_b || r.right <= r.left || r.bottom <= r.top) return;
    // The rectangle was clipped to the destination only, so B may be too small for it; nothing is
    // drawn then.
    if (m_b->Width() < r.right || m_b->Height() < r.bottom) return;
    {
        LockedView d(m_dst);
        if (!d.Ok()) return;
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        const PixelView dv = pixel_ops::SubView(d.View(), r.left, r.top, w, h);
        // When B is the destination, one lock serves both and each frame brightens the previous
        // result: an 8-bit channel of 10 at rates 1 and then 2 becomes 13. A separate B is read
        // unchanged, so its levels do not add up.
        if (m_b == m_dst) {
            pixel_ops::AddBright(dv, dv, rate);
        } else {
            LockedView s(m_b);
            if (!s.Ok()) return;
            if (s.View().format != d.View().format) return;
            pixel_ops::AddBright(dv, pixel_ops::SubView(s.View(), r.left, r.top, w, h), rate);
        }
    }
    // The brightening itself marks nothing; the presenter must still see the change.
    m_dst->MarkDirty(r.left, r.top, r.right, r.bottom);
}

void CWhiteOutTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t rate = static_cast<int32_t>(Value(m_timing, steps, 255));
    Draw(rate);
    if (rate == 255) Finish();
}

// White appears as soon as the skip is accepted; the finish waits for the next Proc and draws it
// again.
void CWhiteOutTransition::OnSkipRequest() {
    Draw(255);
}

void CWhiteOutTransition::FinalDraw() {
    Draw(255);
}

// --- NoiseC ---

void CNoiseTransition::Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a,
                             CDirectDrawSurface* b, int32_t notify, const FrameRect* rect) {
    BeginStart();
    // Each phase gets half the time, at least 1 ms: 2000 ms gives two phases of 1000, each
    // reaching 255 after 765 ms.
    const uint32_t half = std::max<uint32_t>(1, Duration(t) / 2);
    m_timing = MakeTiming(half, 256);
    m_phase = 1;
    m_dst = dst;
    m_a = a;
    m_b = b;
    m_rect = dst ? SurfaceRect(*dst, rect) : FrameRect{};
    if (!dst || !a || !b || !MakeOwnSurface(m_noise, dst)) FinishOnFirstStep();
    Launch(notify);
}

void CNoiseTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t rate = static_cast<int32_t>(Value(m_timing, steps, 255));
    Noise(m_noise);
    const FrameRect& r = m_rect;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (w > 0 && h > 0) {
        if (m_phase == 1)
            CrossBlt(*m_dst, *m_a, r.left, r.top, w, h, m_noise, r.left, r.top, rate);
        else
            CrossBlt(*m_dst, m_noise, r.left, r.top, w, h, *m_b, r.left, r.top, rate);
    }
    if (rate < 255) return;
    // Restarting the clock makes the steps count from 0 again, so B rises out of the noise from a
    // low rate instead of appearing at 255 at once.
    if (m_phase == 1) {
        m_phase = 2;
        RestartClock();
    } else {
        Finish();
    }
}

void CNoiseTransition::FinalDraw() {
    ShowB(m_dst, m_b, m_rect);
}

// --- ImageCross ---

uint8_t CImageCrossTransition::Weight(uint8_t g, uint32_t v) {
    return GuideWeight(g, v, CurrentBlendPath() == BlendPath::kMmx);
}

void CImageCrossTransition::Start(int32_t t, const std::string& guide, CDirectDrawSurface* dst,
                                  CDirectDrawSurface* a, CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    const uint32_t d = Duration(t);
    // 2048 ms gives 4 ms per step, so 511 comes at 2044 ms; 100 ms gives increments of 5 and gets
    // there at step 103.
    m_timing = Timing{std::max<uint32_t>(1, d >> 9), std::max<uint32_t>(1, 512 / d)};
    m_dst = dst;
    m_a = a;
    m_b = b;
    m_guide.Release();
    m_map.Release();
    // A guide that cannot be read acts as all 0: the picture changes evenly.
    m_guide.Load(guide, Pictures());
    if (!dst || !a || !b || m_map.Create(dst->Width(), dst->Height()) != 0) FinishOnFirstStep();
    Launch(notify);
}

void CImageCrossTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const uint32_t v = Value(m_timing, steps, 511);
    // The guide is read as 0 where it does not reach (a picture of another size).
    ActiveTransitionKernels().guideMap(m_map.View(), m_guide.View(), v,
                                       CurrentBlendPath() == BlendPath::kMmx);
    MapBlend(*m_dst, *m_a, *m_b, m_map);
    if (v == 511) Finish();
}

void CImageCrossTransition::FinalDraw() {
    // No rectangle is kept here, so B is shown over the whole destination; SurfaceRect
    // dereferences the surface, hence the test.
    if (m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

}  // namespace tessaroy
