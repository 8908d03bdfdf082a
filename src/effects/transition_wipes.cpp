// Wipes, blinds, the radial sweep, the sliding gradient and the tiled pattern.
#include "effects/transition_wipes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/pixel_format_rules.h"
#include "effects/pixel_ops.h"
#include "effects/surface_ops.h"
#include "effects/transition_kernels.h"
#include "gfx/effect_tables.h"

namespace tessaroy {

using namespace transition_detail;

// --- Waip / Blind ---

void CWipeTransition::Start(int32_t t, int32_t sweep, int32_t blinds, CDirectDrawSurface* dst,
                            CDirectDrawSurface* a, CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    // Any value other than 1 counts as 0 here, so a sweep of 2 runs left to right and a blinds of
    // 2 gives the fading bands.
    m_sweep = sweep == 1 ? 1 : 0;
    m_blinds = blinds == 1 ? 1 : 0;
    m_dst = dst;
    m_a = a;
    m_b = b;
    m_drawn = -1;
    m_length = dst ? (m_sweep ? dst->Height() : dst->Width()) : 0;
    // The step count covers each 16-pixel band plus the sixteen stages it goes through. A length
    // of 600 gives 856 / 16 = 53. The last band starts at 592 (index 37) and reaches stage 15 at
    // step 37 + 15 = 52, so it is complete before the final step.
    m_steps = (m_length + 256) / 16;
    m_timing = MakeTiming(Duration(t), uint32_t(m_steps));
    // The null tests come first because MakeOwnSurface needs a real dst. On success the own
    // surface begins as a copy of A, which is what shows in bands that no step has reached yet.
    if (!dst || !a || !b || !MakeOwnSurface(m_own, dst))
        FinishOnFirstStep();
    else
        Blt(m_own, 0, 0, dst->Width(), dst->Height(), *a, 0, 0, 0);
    Launch(notify);
}

// Draws one step of the moving front. i is a stage, and the band at that stage starts at (j - i) *
// 16, so the band at j * 16 is just starting while those behind it are further on. At j = 20,
// stage 0 falls on pixel 320 and stage 15 on pixel 80. Bands before the start or past the end are
// skipped.
void CWipeTransition::DrawStep(int32_t j) {
    const int32_t w = m_own.Width(), h = m_own.Height();
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t p = (j - i) * 16;
        if (p < 0 || p >= m_length) continue;
        if (m_blinds) {
            // The band's growing part, clipped at the last line.
            const int32_t lines = std::min(i + 1, m_length - p);
            if (m_sweep)
                Blt(m_own, 0, p, w, lines, *m_b, 0, p, 0);
            else
                Blt(m_own, p, 0, lines, h, *m_b, p, 0, 0);
        } else {
            const int32_t band = std::min(16, m_length - p);
            // The rate climbs from 15 at stage 0 to 255 at stage 15. Each stage mixes afresh from
            // A and B instead of from the own surface, so rounding does not build up from stage to
            // stage.
            const int32_t rate = 15 + 16 * i;
            if (m_sweep)
                CrossBlt(m_own, *m_a, 0, p, w, band, *m_b, 0, p, rate);
            else
                CrossBlt(m_own, *m_a, p, 0, band, h, *m_b, p, 0, rate);
        }
    }
}

// Progress accumulates in the own surface, and the destination then receives a full copy of it.
// Whatever else was drawn on the destination between frames therefore does not disturb the wipe.
void CWipeTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t k = static_cast<int32_t>(Value(m_timing, steps, uint32_t(m_steps)));
    // Frames that came late draw the steps they missed, so every band passes every stage.
    for (int32_t j = m_drawn + 1; j <= k; ++j) DrawStep(j);
    m_drawn = std::max(m_drawn, k);
    Blt(*m_dst, 0, 0, m_dst->Width(), m_dst->Height(), m_own, 0, 0, 0);
    if (k == m_steps) Finish();
}

// Start launches even with a null dst, hence the test here.
void CWipeTransition::FinalDraw() {
    if (m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

// --- Circle ---

CAlphaPlane& CCircleTransition::WeightMap() {
    // Constructed on the first call and shared by each circle transition. StepFrame refills it
    // before blending, so its old contents do not matter, but its size does.
    static CAlphaPlane map;
    return map;
}

void CCircleTransition::Start(int32_t t, int32_t mode, CDirectDrawSurface* dst,
                              CDirectDrawSurface* a, CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    m_t = Duration(t);
    m_mode = mode == 0 ? 0 : 1;
    m_dst = dst;
    m_a = a;
    m_b = b;
    bool ok = dst && a && b;
    if (ok) {
        CAlphaPlane& map = WeightMap();
        // The map is remade only when the screen size differs from the last use. Create returns 0
        // on success, and a failure leads to the first-step finish below.
        if (map.Width() != dst->Width() || map.Height() != dst->Height()) {
            map.Release();
            ok = map.Create(dst->Width(), dst->Height()) == 0;
        }
    }
    if (!ok) FinishOnFirstStep();
    Launch(notify);
}

void CCircleTransition::StepFrame() {
    // The product is taken in 64 bits, since elapsed time times 1024 soon outgrows 32.
    const int64_t progress = int64_t((uint64_t(Elapsed()) * 1024) / m_t);
    // Mode 0 runs v from 0 to 1023, while mode 1 starts at -512 and so needs progress 1535 to
    // reach the end. With m_t = 1000, mode 0 gets there at an elapsed time of 1000 and mode 1 at
    // 1500.
    const int64_t v =
        m_mode == 0 ? std::min<int64_t>(progress, 1023) : std::min<int64_t>(progress - 512, 1023);
    CAlphaPlane& map = WeightMap();
    const int32_t w = map.Width(), h = map.Height();
    const EffectTables& tables = GetEffectTables();
    const std::vector<int16_t>& source = m_mode == 0 ? tables.RadialMap : tables.AngleMap;
    // Tables made for another screen size are read as 0.
    const bool haveTable = tables.width == w && tables.height == h &&
                           source.size() >= size_t(w) * size_t(h) &&
                           tables.RampTable.size() >= size_t(EffectTables::kRampRows) * 1024;
    // Without a matching table the source and ramp keep the defaults of CircleMapInput. The size
    // tests above must pass before the pointers are handed over, as the kernel receives no lengths
    // for them.
    CircleMapInput in;
    in.v = v;
    if (haveTable) {
        in.source = source.data();
        in.ramp = tables.RampTable.data();
        in.rampStride = 1024;
    }
    ActiveTransitionKernels().circleMap(map.View(), in);
    MapBlend(*m_dst, *m_a, *m_b, map);
    // Both modes clamp v at 1023, so this is reached exactly at the top value, after that last map
    // has been blended.
    if (v >= 1023) Finish();
}

void CCircleTransition::FinalDraw() {
    if (m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

// --- ImageCross2 ---

void CImageSlideTransition::Start(int32_t t, const std::string& gradient, CDirectDrawSurface* dst,
                                  CDirectDrawSurface* a, CDirectDrawSurface* b, int32_t direction,
                                  int32_t notify) {
    BeginStart();
    m_direction = direction >= 0 && direction <= 3 ? direction : 0;
    m_dst = dst;
    m_a = a;
    m_b = b;
    m_gradient.Release();
    m_map.Release();
    // A gradient that cannot be read acts as all 0: a hard edge slides across.
    m_gradient.Load(gradient, Pictures());
    const int32_t length =
        dst ? (m_direction == 0 || m_direction == 2 ? dst->Width() : dst->Height()) : 0;
    // Each step moves the gradient 8 pixels, so this is a travel of three spans. A length of 800
    // gives 300 steps. A length below 3 gives 0, which the test below turns into a first-step
    // finish, while the max keeps the timing's range at 1 or more.
    m_end = 3 * length / 8;
    m_timing = MakeTiming(Duration(t), uint32_t(std::max(m_end, 1)));
    // The order matters: Create dereferences dst and is reached only once the null tests have
    // passed.
    if (!dst || !a || !b || m_end <= 0 || m_map.Create(dst->Width(), dst->Height()) != 0)
        FinishOnFirstStep();
    Launch(notify);
}

void CImageSlideTransition::BuildMap(int32_t k) {
    const bool horizontal = m_direction == 0 || m_direction == 2;
    const int32_t span = horizontal ? m_map.Width() : m_map.Height();
    // The gradient covers [o, o + span) on the travel axis; forward is the way it moves.
    const bool forward = m_direction == 0 || m_direction == 1;
    // With a span of 800 moving forward, o is -800 at k = 0 (just before the screen), 800 at k =
    // 200 (just past it) and 1600 at k = 300. The backward directions mirror this, from 800 down
    // to -1600.
    const int32_t o = forward ? 8 * k - span : span - 8 * k;
    ActiveTransitionKernels().slideMap(m_map.View(), m_gradient.View(), o, horizontal, forward);
}

void CImageSlideTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t k = static_cast<int32_t>(Value(m_timing, steps, uint32_t(m_end)));
    BuildMap(k);
    MapBlend(*m_dst, *m_a, *m_b, m_map);
    if (k == m_end) Finish();
}

void CImageSlideTransition::FinalDraw() {
    if (m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

// --- Pattern ---

void CPatternTransition::Start(int32_t t, const std::string& sheet, int32_t frames,
                               int32_t tileWidth, int32_t tileHeight, CDirectDrawSurface* dst,
                               CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    // A negative count becomes 0, which finishes on the first step below. StepFrame relies on at
    // least one frame, because m_frames - 1 would otherwise wrap to a huge unsigned limit.
    m_frames = std::max(frames, 0);
    m_tileW = tileWidth;
    m_tileH = tileHeight;
    m_dst = dst;
    m_b = b;
    m_lastDrawn = -1;
    m_columns = m_rows = 0;
    m_sheet.Release();
    // A sheet that cannot be read draws nothing over B.
    m_sheet.Load(sheet, Pictures());
    const bool tiles = tileWidth >= 1 && tileHeight >= 1;
    if (dst && tiles) {
        // Rounded up, so the last column and row reach the screen's edge.
        m_columns = int32_t((int64_t(dst->Width()) + tileWidth - 1) / tileWidth);
        m_rows = int32_t((int64_t(dst->Height()) + tileHeight - 1) / tileHeight);
    }
    m_timing = MakeTiming(Duration(t), uint32_t(std::max(m_frames, 1)));
    if (!dst || !b || !tiles || m_frames == 0) FinishOnFirstStep();
    Launch(notify);
}

void CPatternTransition::DrawFrame(int32_t f) {
    // Frames lie side by side in the sheet, so frame f starts f tile widths in. The product is
    // 64-bit, and the test against the sheet's width makes the later narrowing exact. A frame
    // beyond the sheet's right edge leaves plain B.
    const int64_t srcX = int64_t(m_tileW) * f;
    const bool sheet = m_sheet.HasSurface() && srcX < m_sheet.Width();
    if (!sheet || !DrawTilesOverB(int32_t(srcX))) {
        // The tiles are disjoint and cover the screen, so B's tiles are one copy of B.
        ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
        if (sheet) {
            for (int32_t r = 0; r < m_rows; ++r) {
                for (int32_t c = 0; c < m_columns; ++c) {
                    const int32_t x = c * m_tileW, y = r * m_tileH;
                    const int32_t w = std::min(m_tileW, m_dst->Width() - x);
                    const int32_t h = std::min(m_tileH, m_dst->Height() - y);
                    Blt(*m_dst, x, y, w, h, m_sheet, int32_t(srcX), 0, 2);
                }
            }
        }
    }
    // Recorded whichever path drew the frame, so that FinalDraw can tell whether the last frame is
    // already on screen.
    m_lastDrawn = f;
}

bool CPatternTransition::DrawTilesOverB(int32_t srcX) {
    // B must cover the whole screen (as its copy then does) and be a picture of its own.
    if (!m_b || m_b == m_dst || m_b->Width() < m_dst->Width() || m_b->Height() < m_dst->Height())
        return false;
    // Without an alpha plane the one-pass blend has no weights, so DrawFrame takes its
    // copy-then-tiles path instead.
    const PlaneView alpha = m_sheet.GetAlphaView();
    if (alpha.Empty()) return false;
    {
        // The inner scope releases the three locks before the destination is marked dirty.
        LockedView d(m_dst), b(m_b), s(&m_sheet);
        if (!d.Ok() || !b.Ok() || !s.Ok()) return false;
        const PixelView &dv = d.View(), &bv = b.View(), &sv = s.View();
        const BlendPath path = CurrentBlendPath();
        // A false result may come after some rows were written. That does no harm, because the
        // loop below builds each tile again from B and the sheet and never reads the destination's
        // old pixels as a source.
        if (!BlendWholeRows(dv, bv, sv, alpha, srcX, path)) {
            for (int32_t r = 0; r < m_rows; ++r) {
                for (int32_t c = 0; c < m_columns; ++c) {
                    const int32_t x = c * m_tileW, y = r * m_tileH;
                    const int32_t w = std::min(m_tileW, dv.width - x);
                    const int32_t h = std::min(m_tileH, dv.height - y);
                    // Each tile is B's pixels with the sheet blended over them, in one pass. A
                    // tile the sheet does not cover whole is B, then the sheet's part over it.
                    if (pixel_ops::AlphaBltOver(dv, bv, x, y, w, h, sv, alpha, srcX, 0, path) ==
                        pixel_ops::kDone)
                        continue;
                    pixel_ops::Blt(dv, x, y, w, h, bv, PlaneView{}, x, y, pixel_ops::kBltOpaque,
                                   path, nullptr);
                    pixel_ops::Blt(dv, x, y, w, h, sv, alpha, srcX, 0, pixel_ops::kBltAlpha, path,
                                   nullptr);
                }
            }
        }
    }
    m_dst->MarkDirty(0, 0, m_dst->Width(), m_dst->Height());
    return true;
}

bool CPatternTransition::BlendWholeRows(const PixelView& dv, const PixelView& bv,
                                        const PixelView& sv, const PlaneView& alpha, int32_t srcX,
                                        BlendPath path) {
    // Every tile covered whole by the sheet's frame; on the packed path, whose eight-byte groups
    // start at each tile's first byte, tiles that are whole groups, so that a row's groups are the
    // tiles' groups.
    const int32_t bpp = BytesPerPixel(dv.format);
    const int32_t sw = std::min(sv.width, alpha.width), sh = std::min(sv.height, alpha.height);
    // The pixel sizes must match because the rows below are copied as raw bytes.
    if (int64_t(srcX) + m_tileW > sw || m_tileH > sh || BytesPerPixel(sv.format) != bpp)
        return false;
    // In a 3-byte format a tile 64 pixels wide is 192 bytes, or 24 whole groups, and passes. One
    // 100 pixels wide is 300 bytes, which leaves 4 over, and is refused.
    if (path == BlendPath::kMmx && !Is16Bit(dv.format) && (int64_t(m_tileW) * bpp) % 8 != 0)
        return false;
    // The frame's tile rows repeated across the screen, then one blend per screen row.
    const int32_t w = dv.width, rows = std::min(m_tileH, dv.height);
    // The buffers are members, so later frames of the same size reuse the memory. Rows are packed
    // without padding, which is why the views below use w * bpp and w as their strides.
    m_rowPixels.resize(size_t(rows) * size_t(w) * size_t(bpp));
    m_rowAlpha.resize(size_t(rows) * size_t(w));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t x = 0; x < w; x += m_tileW) {
            // The last tile in a row is cut at the screen's edge, which keeps both copies inside
            // the buffers.
            const size_t n = size_t(std::min(m_tileW, w - x));
            const size_t at = size_t(r) * size_t(w) + size_t(x);
            std::memcpy(m_rowPixels.data() + at * bpp, sv.Row(r) + size_t(srcX) * bpp, n * bpp);
            std::memcpy(m_rowAlpha.data() + at, alpha.Row(r) + srcX, n);
        }
    const PixelView tiles{m_rowPixels.data(), w, rows, w * bpp, sv.format};
    const PlaneView tileAlpha{m_rowAlpha.data(), w, rows, w};
    for (int32_t y = 0; y < dv.height; y += m_tileH) {
        const int32_t h = std::min(m_tileH, dv.height - y);
        // Each band of tiles reads the same prepared rows from row 0, and the last band uses only
        // the h rows that fit.
        if (pixel_ops::AlphaBltOver(dv, bv, 0, y, w, h, tiles, tileAlpha, 0, 0, path) !=
            pixel_ops::kDone)
            return false;
    }
    return true;
}

void CPatternTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t f = static_cast<int32_t>(Value(m_timing, steps, uint32_t(m_frames - 1)));
    DrawFrame(f);
    if (f == m_frames - 1) Finish();
}

void CPatternTransition::FinalDraw() {
    // Unlike the other transitions here, this one ends on the last sheet frame over B. Plain B is
    // shown only when there are no frames or no tiles to draw.
    if (!m_dst || !m_b) return;
    if (m_frames <= 0 || m_columns <= 0 || m_rows <= 0) {
        ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
        return;
    }
    // Skips a repeat when StepFrame has already drawn the last frame, and supplies that frame when
    // the transition is cut short.
    if (m_lastDrawn != m_frames - 1) DrawFrame(m_frames - 1);
}

}  // namespace tessaroy
