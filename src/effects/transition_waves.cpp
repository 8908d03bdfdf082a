// Raster wave, whirlpool and ripple.
#include "effects/transition_waves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effects/blend_tables.h"
#include "effects/geometry_ops.h"
#include "effects/pixel_format_rules.h"
#include "effects/pixel_kernels.h"
#include "effects/surface_ops.h"
#include "effects/transition_kernels.h"

namespace tessaroy {

using namespace transition_detail;

namespace {

// Draws three transitions that displace pixels while one picture gives way to another.
// Constructors fill the sine and offset tables; the whirl and the water also keep per-pixel
// distance tables, remade when the destination's size changes. Each start stores its surfaces
// between BeginStart and Launch, and asks for a finish on the first step if a needed surface is
// absent or cannot be made. StepFrame turns elapsed time into a fade rate and a distortion and
// draws one frame into the destination. The whirl and the water's fade first try to do this in one
// pass, and otherwise go through m_own in two.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// trunc(sqrt(dx^2 + dy^2)) about the centre, for every pixel of a w x h screen (64-bit squares).
template <class F>
void DistanceMap(std::vector<int32_t>& out, int32_t w, int32_t h, F&& transform) {
    // The root reaches transform untruncated, because the water's transform halves it before
    // truncating. The centre is w / 2, h / 2 in whole pixels, so a width of 4 gives dx from -2 to
    // 1.
    out.assign(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int64_t dx = x - w / 2, dy = y - h / 2;
            out[size_t(y) * w + x] = transform(std::sqrt(double(dx * dx + dy * dy)));
        }
}

// The test is not symmetric: a is the source and may be larger, b is the destination whose every
// pixel must have a counterpart in a.
bool SameShape(const PixelView& a, const PixelView& b) {
    return a.format == b.format && a.width >= b.width && a.height >= b.height;
}

}  // namespace

// --- Raster ---

CRasterTransition::CRasterTransition() : CTransition("CRasterTransition"), m_wave(256 * 256) {
    // Truncation is toward zero, so both halves of the wave match: amplitude 100 gives 70 at phase
    // 32 and -70 at phase 160.
    for (int32_t a = 0; a < 256; ++a)
        for (int32_t p = 0; p < 256; ++p)
            m_wave[size_t(a) * 256 + p] = int16_t(std::trunc(std::sin(p * kTwoPi / 256) * a));
}

void CRasterTransition::Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a,
                              CDirectDrawSurface* b, int32_t /*mode*/, int32_t notify) {
    BeginStart();
    const uint32_t d = Duration(t);
    // Three phases share the duration, each running on this same timing: 900 gives 300 apiece. The
    // fallback of 1 keeps a very short duration from dividing down to 0.
    m_timing = MakeTiming(d > 3 ? d / 3 : 1, 256);
    m_phase = 1;
    m_dst = dst;
    m_a = a;
    m_b = b;
    // The null tests come first so that MakeOwnSurface is not reached without a destination.
    // StepFrame dereferences the surfaces untested, so a missing one has to be caught here; Launch
    // is called either way.
    if (!dst || !a || !b || !MakeOwnSurface(m_own, dst)) FinishOnFirstStep();
    Launch(notify);
}

void CRasterTransition::ApplyWave(CDirectDrawSurface& source, int32_t amplitude, uint32_t steps) {
    {
        // The inner block ends the life of both views before MarkDirty is called on the
        // destination.
        LockedView d(m_dst);
        LockedView s(&source);
        if (!d.Ok() || !s.Ok() || !SameShape(s.View(), d.View())) return;
        const PixelView& dv = d.View();
        const PixelView& sv = s.View();
        const int32_t w = dv.width;
        const size_t bpp = size_t(BytesPerPixel(dv.format));
        for (int32_t y = 0; y < dv.height; ++y) {
            // The row number is part of the phase, so neighbouring rows shift differently, and the
            // wave climbs one row per step: row y - 1 at steps + 1 has the phase row y had before.
            const int32_t shift = Wave(amplitude, int32_t((steps + uint32_t(y)) & 255));
            // Right by `shift`, cyclically: what leaves one side enters on the other.
            const int32_t r = ((shift % w) + w) % w;
            const uint8_t* in = sv.Row(y);
            uint8_t* out = dv.Row(y);
            // The two copies together fill the whole row. With w = 10 and a shift of -3, r is 7:
            // the first 3 pixels land at 7..9 and the last 7 at 0..6. The double remainder also
            // brings shifts larger than the width into 0..w - 1.
            std::memmove(out + size_t(r) * bpp, in, size_t(w - r) * bpp);
            std::memmove(out, in + size_t(w - r) * bpp, size_t(r) * bpp);
        }
    }
    m_dst->MarkDirty(0, 0, m_dst->Width(), m_dst->Height());
}

void CRasterTransition::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t rate = static_cast<int32_t>(Value(m_timing, steps, 255));
    // The amplitudes meet at the phase borders, so the picture does not jump: it climbs from 0 to
    // 255 over A, stays at 255 during the cross-fade, and falls from 255 to 0 over B. At rate 100
    // the three phases use 100, 255 and 155.
    if (m_phase == 1) {
        ApplyWave(*m_a, rate, steps);
    } else if (m_phase == 2) {
        CrossBlt(m_own, *m_a, 0, 0, m_own.Width(), m_own.Height(), *m_b, 0, 0, rate);
        ApplyWave(m_own, 255, steps);
    } else {
        ApplyWave(*m_b, 255 - rate, steps);
    }
    // The phase changes only after its frame at full rate has been drawn. Restarting the clock
    // then sets the next phase's rate going from the beginning; without it that phase would be
    // over at once.
    if (rate < 255) return;
    if (m_phase < 3) {
        ++m_phase;
        RestartClock();
    } else {
        Finish();
    }
}

void CRasterTransition::FinalDraw() {
    if (m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

// --- Whirl ---

CWhirlTransition::CWhirlTransition() : CTransition("CWhirlTransition"), m_sin(1024), m_cos(1024) {
    // Both tables are fixed point with 1024 standing for 1, and 1024 entries make a full turn;
    // entry 128, an eighth of a turn, is 724 in each.
    for (int32_t i = 0; i < 1024; ++i) {
        m_sin[size_t(i)] = int32_t(std::trunc(std::sin(i * kTwoPi / 1024) * 1024));
        m_cos[size_t(i)] = int32_t(std::trunc(std::cos(i * kTwoPi / 1024) * 1024));
    }
}

void CWhirlTransition::Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a,
                             CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    // StepFrame divides by this value, so it must not be 0.
    m_t = Duration(t);
    m_dst = dst;
    m_a = a;
    m_b = b;
    // The tables depend on nothing but the size, so a later start at the same size reuses them.
    if (dst && (dst->Width() != m_tableW || dst->Height() != m_tableH)) {
        m_tableW = dst->Width();
        m_tableH = dst->Height();
        DistanceMap(m_distance, m_tableW, m_tableH,
                    [](double r) { return int32_t(std::trunc(r)); });
        m_blocks = pixel_ops::WhirlBlockDistances(m_distance.data(), m_tableW, m_tableH);
    }
    if (!dst || !a || !b || !MakeOwnSurface(m_own, dst)) FinishOnFirstStep();
    Launch(notify);
}

void CWhirlTransition::Twist(uint64_t p) {
    LockedView o(&m_own);
    LockedView s(m_a);
    if (!o.Ok() || !s.Ok() || !SameShape(s.View(), o.View())) return;
    // The distance table is indexed by pixel at the size seen in Start; any other size would pair
    // pixels with the wrong distances or run past its end.
    if (o.View().width != m_tableW || o.View().height != m_tableH) return;
    pixel_ops::WhirlTwist(o.View(), s.View(), m_distance.data(), m_sin.data(), m_cos.data(), p,
                          m_blocks.empty() ? nullptr : m_blocks.data());
}

bool CWhirlTransition::TwistAndMix(uint64_t p, int32_t rate) {
    // Every refusal in this method comes before the first write to the destination, so StepFrame
    // can fall back to the two passes with nothing half drawn.
    if (ActiveKernelLevel() == KernelLevel::kReference || rate <= 0 || rate >= 255) return false;
    // A read at the twisted positions must not see rows already mixed.
    if (m_dst == m_a || m_dst == m_b || !m_own.HasSurface()) return false;
    const int32_t w = m_tableW, h = m_tableH;
    if (m_own.Width() != w || m_own.Height() != h || w < 4 || h < 4) return false;
    LockedView d(m_dst), a(m_a), b(m_b);
    if (!d.Ok() || !a.Ok() || !b.Ok()) return false;
    const PixelView &dv = d.View(), &av = a.View(), &bv = b.View();
    const int32_t format = dv.format;
    if (!IsKnownPixelFormat(format) || av.format != format || bv.format != format) return false;
    // The destination must match the tables exactly, whereas A and B need only cover it, since
    // nothing beyond w x h is wanted from them.
    if (dv.width != w || dv.height != h || av.width < w || av.height < h || bv.width < w ||
        bv.height < h)
        return false;
    const int32_t bpp = BytesPerPixel(format);
    const size_t rowBytes = size_t(w) * size_t(bpp);
    // The resize has to precede the view below, which keeps a pointer into the buffer. At 640
    // pixels of 4 bytes a row is 2560 bytes and the band 5120.
    m_band.resize(2 * rowBytes);
    const PixelView band{m_band.data(), w, 2, int32_t(rowBytes), format};
    const PixelKernels& k = ActiveKernels();
    const bool mmx = CurrentBlendPath() == BlendPath::kMmx;
    // The shifted rule is the MMX path's cross-fade, the exact one the plain path's.
    pixel_ops::WhirlTwistMix(
        dv, band, av, bv, m_distance.data(), m_sin.data(), m_cos.data(), p, rate, !mmx,
        [&](uint8_t* out, const uint8_t* twisted, const uint8_t* from, int32_t n) {
            // The 16-bit kernels take the format, because the colour fields lie differently in 565
            // and 555; the others need only the pixel size.
            if (Is16Bit(format))
                (mmx ? k.cross16Mmx : k.cross16Plain)(out, twisted, from, n, rate, format);
            else
                (mmx ? k.crossMmx : k.crossPlain)(out, twisted, from, n, rate, bpp);
        },
        m_blocks.empty() ? nullptr : m_blocks.data());
    return true;
}

void CWhirlTransition::StepFrame() {
    // The product is made in 64 bits, since 32 would wrap once the elapsed time reached 4194304.
    // Halfway p is 512 and the rate 128; p / 4 reaches 255 at p = 1020, and the minimum holds it
    // there for a late frame.
    const uint64_t p = (uint64_t(Elapsed()) * 1024) / m_t;
    const int32_t rate = int32_t(std::min<uint64_t>(p / 4, 255));
    if (TwistAndMix(p, rate)) {
        m_dst->MarkDirty(0, 0, m_dst->Width(), m_dst->Height());
    } else {
        // The order matters: the twisted A must be in m_own before it is mixed with B into the
        // destination.
        Twist(p);
        CrossBlt(*m_dst, m_own, 0, 0, m_dst->Width(), m_dst->Height(), *m_b, 0, 0, rate);
    }
    if (rate == 255) Finish();
}

void CWhirlTransition::FinalDraw() {
    if (m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

// --- Water ---

CWaterTransition::CWaterTransition()
    : CTransition("CWaterTransition"), m_s(1024), m_offset(256 * 256) {
    // The sine is lifted to 0..254 so that it can serve as a row number of the offset table: entry
    // 0 is 127, entry 256 is 254 and entry 768 is 0.
    for (int32_t i = 0; i < 1024; ++i)
        m_s[size_t(i)] = int32_t(std::trunc((std::sin(i * kTwoPi / 1024) + 1) * 127));
    // Row 128 is the rest position. At amplitude 255 the shift runs from -128 for s = 0 to 126 for
    // s = 254, and at amplitude 0 every shift is 0.
    for (int32_t s = 0; s < 256; ++s)
        for (int32_t a = 0; a < 256; ++a)
            m_offset[size_t(s) * 256 + a] = int16_t(a * (s - 128) / 255);
}

void CWaterTransition::MakeRings(const CDirectDrawSurface* dst) {
    if (dst && (dst->Width() != m_tableW || dst->Height() != m_tableH)) {
        m_tableW = dst->Width();
        m_tableH = dst->Height();
        // Rings are 2 pixels wide and 32 table entries apart, so a full sine spans 64 pixels of
        // distance. A distance of 10.9 gives 5 and so ring number 160.
        DistanceMap(m_rings, m_tableW, m_tableH,
                    [](double r) { return 32 * int32_t(std::trunc(r * 0.5)); });
        // The ripple reads only the blocks' top-left rings, and only modulo 1024.
        const int32_t bw = (m_tableW + 1) / 2, bh = (m_tableH + 1) / 2;
        // Rounding up keeps the block of an odd last column or row: a width of 5 has 3 blocks, the
        // last at column 4. Masking here changes no result, because the phase is added and masked
        // by 1023 again later.
        m_blockRings.resize(size_t(bw) * size_t(bh));
        for (int32_t by = 0; by < bh; ++by)
            for (int32_t bx = 0; bx < bw; ++bx)
                m_blockRings[size_t(by) * bw + bx] =
                    uint16_t(m_rings[size_t(2 * by) * m_tableW + 2 * bx] & 1023);
    }
}

void CWaterTransition::Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a,
                             CDirectDrawSurface* b, int32_t /*mode*/, int32_t notify) {
    BeginStart();
    m_mode = 3;
    m_timing = MakeTiming(Duration(t), 256);
    m_dst = dst;
    m_a = a;
    m_b = b;
    MakeRings(dst);
    if (!dst || !a || !b || !MakeOwnSurface(m_own, dst)) FinishOnFirstStep();
    Launch(notify);
}

void CWaterTransition::StartRipple(int32_t d, int32_t amplitude, CDirectDrawSurface* dst,
                                   CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    m_mode = 0;
    m_duration = Duration(d);
    // Scripts pass any number; the offset table has amplitudes 0..255 only.
    m_amplitude = std::clamp(amplitude, 0, 255);
    m_dst = dst;
    m_a = nullptr;
    m_b = b;
    MakeRings(dst);
    // B is rippled straight into the destination, so this mode needs neither A nor the own
    // surface.
    if (!dst || !b) FinishOnFirstStep();
    Launch(notify);
}

void CWaterTransition::Ripple(CDirectDrawSurface& source, int32_t amplitude, int32_t phi) {
    {
        LockedView d(m_dst);
        LockedView s(&source);
        if (!d.Ok() || !s.Ok() || !SameShape(s.View(), d.View())) return;
        const PixelView& dv = d.View();
        const PixelView& sv = s.View();
        const int32_t w = dv.width, h = dv.height;
        // The ripple clamps its source column to 0..w - 2, which is empty for a single column.
        if (w < 2) return;
        // The rings are those of the screen size at the start.
        if (w != m_tableW || h != m_tableH) return;
        RippleInput in;
        in.sine = m_s.data();
        in.offsets = m_offset.data();
        in.rings = m_rings.data();
        in.blocks = m_blockRings.data();
        in.amplitude = amplitude & 255;
        in.phase = phi;
        ActiveTransitionKernels().ripple(dv, sv, in);
    }
    m_dst->MarkDirty(0, 0, m_dst->Width(), m_dst->Height());
}

bool CWaterTransition::CrossRipple(int32_t rate, int32_t amplitude, int32_t phi) {
    // The reference level keeps the two passes; rates 0 and 255 are no mix.
    if (ActiveKernelLevel() == KernelLevel::kReference || rate <= 0 || rate >= 255) return false;
    if (m_dst == m_a || m_dst == m_b || m_a == m_b) return false;
    if (m_own.Width() != m_tableW || m_own.Height() != m_tableH) return false;
    LockedView d(m_dst), a(m_a), b(m_b);
    if (!d.Ok() || !a.Ok() || !b.Ok()) return false;
    const PixelView &dv = d.View(), &av = a.View(), &bv = b.View();
    const int32_t w = dv.width, h = dv.height, format = dv.format;
    if (!IsKnownPixelFormat(format) || av.format != format || bv.format != format) return false;
    // Unlike the whirl, this asks for A and B of exactly the destination's size.
    if (av.width != w || av.height != h || bv.width != w || bv.height != h) return false;
    if (w < 2 || w != m_tableW || h != m_tableH) return false;
    const int32_t bpp = BytesPerPixel(format);
    const bool mmx = CurrentBlendPath() == BlendPath::kMmx;
    const size_t rowBytes = size_t(w) * size_t(bpp);
    m_rows.resize(2 * rowBytes);
    RippleInput in;
    in.sine = m_s.data();
    in.offsets = m_offset.data();
    in.amplitude = amplitude & 255;
    in.phase = phi;
    int32_t shifts[1024];
    // The sine, offsets, amplitude and phase must be set before this call, which reads them. The
    // shifts depend only on ring number and phase, so one table serves every row pair of the
    // frame; it lives on the stack and in.shifts must not outlast this call.
    RippleShifts(in, shifts);
    in.shifts = shifts;
    const TransitionKernels& moves = ActiveTransitionKernels();
    if (moves.crossRippleMmx32 && mmx && bpp == 4) {
        in.blocks = m_blockRings.data();
        moves.crossRippleMmx32(dv, av, bv, rate, in);
        return true;
    }
    const PixelKernels& mixes = ActiveKernels();
    const size_t blocksPerRow = size_t(w + 1) / 2;
    // Pairs start on even rows because the blocks do; an odd height leaves a last pair of one row.
    for (int32_t y = 0; y < h; y += 2) {
        const int32_t rows = std::min(2, h - y);
        for (int32_t r = 0; r < rows; ++r) {
            uint8_t* mixed = m_rows.data() + size_t(r) * rowBytes;
            if (Is16Bit(format))
                (mmx ? mixes.cross16Mmx : mixes.cross16Plain)(mixed, av.Row(y + r), bv.Row(y + r),
                                                              w, rate, format);
            else
                (mmx ? mixes.crossMmx : mixes.crossPlain)(mixed, av.Row(y + r), bv.Row(y + r), w,
                                                          rate, bpp);
        }
        // The ripple kernel counts rows from the top of the view it gets, so both tables are moved
        // to this pair. At y = 6 and w = 640, rings start at entry 3840 and blocks at 3 * 320 =
        // 960.
        in.rings = m_rings.data() + size_t(y) * size_t(w);
        in.blocks = m_blockRings.data() + size_t(y / 2) * blocksPerRow;
        moves.ripple(PixelView{dv.Row(y), w, rows, dv.pitch, format},
                     PixelView{m_rows.data(), w, rows, int32_t(rowBytes), format}, in);
    }
    return true;
}

void CWaterTransition::StepFrame() {
    if (m_mode == 0) {
        const uint32_t elapsed = Elapsed();
        // The falling phase drives the rings outward, as a larger ring number is needed to reach
        // the same sine entry. After 1000 units it is -100, which the mask by 1023 turns into 924
        // for ring 0.
        Ripple(*m_b, m_amplitude, int32_t(std::trunc(-0.1 * double(elapsed))));
        if (elapsed > m_duration) Finish();
        return;
    }
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t rate = static_cast<int32_t>(Value(m_timing, steps, 255));
    // The waves rise and settle within the fade: rate 100 gives 200, rates 127 and 128 both give
    // 254, and rate 200 gives 110. At 255 the amplitude is 0, so the last frame is undistorted.
    const int32_t amplitude = std::min(255, rate < 128 ? 2 * rate : 2 * (255 - rate));
    const int32_t phi = int32_t(std::trunc(-0.1 * double(Elapsed())));
    if (CrossRipple(rate, amplitude, phi)) {
        m_dst->MarkDirty(0, 0, m_dst->Width(), m_dst->Height());
    } else {
        // CrossRipple has drawn nothing when it answers false, so the mix is made in m_own first
        // and then rippled from there.
        CrossBlt(m_own, *m_a, 0, 0, m_own.Width(), m_own.Height(), *m_b, 0, 0, rate);
        Ripple(m_own, amplitude, phi);
    }
    if (rate == 255) Finish();
}

void CWaterTransition::FinalDraw() {
    // The ripple leaves its last frame.
    if (m_mode != 0 && m_dst) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

}  // namespace tessaroy
