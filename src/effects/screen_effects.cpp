// Shake, rotation, the two blurs, the effect arguments and the scene switches.
#include "effects/screen_effects.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/error_log.h"
#include "core/random.h"
#include "effects/geometry_ops.h"
#include "effects/pixel_ops.h"
#include "effects/surface_ops.h"
#include "effects/transitions.h"
#include "platform/clock.h"

namespace tessaroy {

using namespace transition_detail;

namespace screen_effect_detail {

// The rate is clamped before it is compared, so a negative one from a script also takes the copy
// branch. No dirty rectangle is collected, as the targets are memory bitmaps; the blurs bring the
// result to the surface with BltFromDIB.
void MixBitmaps(CDIB& dst, CDIB& x, int32_t left, int32_t top, int32_t w, int32_t h, CDIB& y,
                int32_t srcX, int32_t srcY, int32_t rate) {
    const PixelView dv = dst.GetPixelView(), xv = x.GetPixelView(), yv = y.GetPixelView();
    rate = pixel_ops::ClampRate(rate);
    // At rate 0 the area of X is copied to the same place in dst and Y is not read at all. The
    // copy cannot be skipped: the blurs show dst straight afterwards and read it again on the next
    // frame.
    if (rate == 0) {
        pixel_ops::Blt(dv, left, top, w, h, xv, PlaneView{}, left, top, pixel_ops::kBltOpaque,
                       CurrentBlendPath(), nullptr);
        return;
    }
    pixel_ops::CrossBlt(dv, xv, left, top, w, h, yv, srcX, srcY, rate, CurrentBlendPath(), nullptr);
}

}  // namespace screen_effect_detail

using screen_effect_detail::MixBitmaps;

namespace {

// A 24-bit bitmap of the destination's size holding a copy of `from`.
bool MakeCopy(CDIB& bitmap, CDirectDrawSurface* dst, CDirectDrawSurface& from) {
    // The bitmap may still hold the picture of an earlier run, so it is freed before Create, which
    // reports success with 0.
    bitmap.Free();
    if (bitmap.Create(dst->Width(), dst->Height()) != 0) return false;
    // A B of another size leaves the copy black rather than failing the effect.
    bitmap.CopyFromSurface(from);
    return true;
}

// The null test comes first, so callers can pass a pointer they were given without checking it. A
// surface of zero width or height is refused too, which keeps the effects from working with empty
// pictures.
bool Usable(const CDirectDrawSurface* s) {
    return s && s->HasSurface() && s->Width() > 0 && s->Height() > 0;
}

}  // namespace

// --- Shake ---

int32_t CShakeEffect::Amplitude(int32_t phase) {
    // Sixteen entries serve phases 0 to 15; phase 16 falls outside the table and yields 0, which
    // makes the last phase draw B unshifted. The values come in equal pairs because even and odd
    // phases shift opposite ways: phases 2 and 3 both move by 15, one right and one left in mode
    // 0.
    static constexpr int32_t kAmplitude[kLastPhase] = {20, 20, 15, 15, 10, 10, 5, 5,
                                                       4,  4,  3,  3,  2,  2,  1, 1};
    return phase >= 0 && phase < kLastPhase ? kAmplitude[phase] : 0;
}

// Resets all state, since the same object is started again for each shake. Draw dereferences both
// surface pointers unchecked, so with an unusable one the effect is set to finish on its first
// step, and that has to happen between BeginStart and Launch.
void CShakeEffect::Start(int32_t mode, int32_t cycles, CDirectDrawSurface* dst,
                         CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    m_mode = mode == 0 || mode == 1 ? mode : 2;
    m_cycles = std::max(cycles, 1);
    m_phase = 0;
    m_lastChange = 0;
    m_changed = false;
    m_sign = 1;
    m_dst = dst;
    m_b = b;
    if (!Usable(dst) || !Usable(b)) FinishOnFirstStep();
    Launch(notify);
}

// Shifts B by `a` pixels and blackens the strip this uncovers. In mode 0 with a = 20 and a width
// of 640, an even phase puts columns 0 to 619 at x = 20 and fills 0 to 19; an odd phase puts
// columns 20 to 639 at x = 0 and fills 620 to 639.
void CShakeEffect::Draw(int32_t a) {
    CDirectDrawSurface& dst = *m_dst;
    CDirectDrawSurface& b = *m_b;
    const int32_t w = dst.Width(), h = dst.Height();
    const bool even = (m_phase & 1) == 0;
    if (m_mode == 0) {
        if (even) {
            Blt(dst, a, 0, w - a, h, b, 0, 0, 0);
            Fill(dst, 0, 0, a, h, 0, 0, 0);
        } else {
            Blt(dst, 0, 0, w - a, h, b, a, 0, 0);
            Fill(dst, w - a, 0, a, h, 0, 0, 0);
        }
        return;
    }
    if (m_mode == 1) {
        if (even) {
            Blt(dst, 0, a, w, h - a, b, 0, 0, 0);
            Fill(dst, 0, 0, w, a, 0, 0, 0);
        } else {
            Blt(dst, 0, 0, w, h - a, b, 0, a, 0);
            Fill(dst, 0, h - a, w, a, 0, 0, 0);
        }
        return;
    }
    // Both ways: a fresh side every frame, the vertical direction by the phase. The side comes
    // from the story's one sequence, which Rnd and the weather draw from too.
    m_sign = (Rand() & 1) ? -1 : 1;
    // hx may be negative, which makes the copy start left of the target (even phase) or left of B
    // (odd phase) with a width above w; the overhang is left to Blt's clipping. With hx = -20 an
    // even phase moves the picture left, and an odd one moves it right.
    const int32_t hx = m_sign * a;
    int32_t movedX;
    if (even) {
        Blt(dst, hx, a, w - hx, h - a, b, 0, 0, 0);
        Fill(dst, 0, 0, w, a, 0, 0, 0);
        movedX = hx;
    } else {
        Blt(dst, 0, 0, w - hx, h - a, b, hx, a, 0);
        Fill(dst, 0, h - a, w, a, 0, 0, 0);
        movedX = -hx;
    }
    // movedX is the direction the picture really went, so the black bar goes on the side it left.
    // With amplitude 0 it is 0 and no bar is drawn.
    if (movedX > 0)
        Fill(dst, 0, 0, a, h, 0, 0, 0);
    else if (movedX < 0)
        Fill(dst, w - a, 0, a, h, 0, 0, 0);
}

// The current phase is drawn on each call, and the clock afterwards decides whether the next call
// draws another. The very first call advances at once, because m_changed is still false; from then
// on a phase stays for at least kPhaseInterval.
void CShakeEffect::StepFrame() {
    Draw(Amplitude(m_phase));
    const uint32_t now = GetTime();
    // The difference survives the clock's wrap where "now >= last + 45" would not.
    if (m_changed && now - m_lastChange < kPhaseInterval) return;
    // A cycle is counted off when phase 16 has had its time, so the shake ends with the unshifted
    // picture already on screen. With two cycles, the first arrival here leaves 1 and restarts at
    // phase 0, the second leaves 0 and finishes.
    if (m_phase >= kLastPhase) {
        if (--m_cycles <= 0) {
            Finish();
            return;
        }
        m_phase = 0;
    } else {
        ++m_phase;
    }
    m_lastChange = now;
    m_changed = true;
}

void CShakeEffect::FinalDraw() {
    // A shake cut short would otherwise stay shifted, with black bars.
    if (Usable(m_dst) && Usable(m_b)) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

// --- Rotate ---

void CRotateEffect::Start(int32_t t, int32_t reverse, CDirectDrawSurface* dst,
                          CDirectDrawSurface* b, int32_t notify) {
    BeginStart();
    // A full turn is divided into 1024 units, the same scale StepFrame uses for its angle.
    m_timing = MakeTiming(Duration(t), 1024);
    m_reverse = reverse;
    m_dst = dst;
    m_b = b;
    // The private surface starts as a copy of what is on screen. Each step turns B on it and then
    // copies it whole to the destination, so the turning is not done on the destination itself.
    if (!Usable(dst) || !Usable(b) || !MakeOwnSurface(m_own, dst))
        FinishOnFirstStep();
    else
        Blt(m_own, 0, 0, dst->Width(), dst->Height(), *dst, 0, 0, 0);
    Launch(notify);
}

void CRotateEffect::StepFrame() {
    const uint32_t steps = Steps(m_timing);
    if (steps == 0) return;
    const int32_t a = static_cast<int32_t>(Value(m_timing, steps, 1023));
    // The reverse turn counts down from a full circle: at a = 256 the forward angle is 256, a
    // quarter turn, and the reverse angle is 768.
    const int32_t angle = m_reverse ? 1024 - a : a;
    RotateBlt(m_own, 0, 0, m_b->Width() / 2, m_b->Height() / 2, *m_b, angle, 1024.0f);
    Blt(*m_dst, 0, 0, m_dst->Width(), m_dst->Height(), m_own, 0, 0, 0);
    // The run is capped at 1023, one unit short of a full turn, so the last step drawn here is
    // still slightly tilted; FinalDraw is what puts up B unturned.
    if (a == 1023) Finish();
}

void CRotateEffect::FinalDraw() {
    if (Usable(m_dst) && Usable(m_b)) ShowB(m_dst, m_b, SurfaceRect(*m_dst, nullptr));
}

// --- Blur ---

void CBlurEffect::Start(int32_t t, float startZoom, float endZoom, CDirectDrawSurface* dst,
                        CDirectDrawSurface* b, int32_t rate, int32_t rotate, int32_t notify) {
    BeginStart();
    m_dst = dst;
    m_rate = pixel_ops::ClampRate(rate);
    m_rotate = rotate;
    m_state = 0;
    m_direction = startZoom < endZoom ? 1 : 0;
    bool animate = m_timing.Make(Duration(t), startZoom, endZoom);
    if (animate && Usable(dst) && Usable(b)) {
        // The chain stops at the first bitmap that cannot be made. The source and the first
        // feedback buffer begin as B, the latter being what the first frame mixes into; the other
        // two are created empty of any picture and written by the steps.
        animate = MakeCopy(m_source, dst, *b) && MakeCopy(m_feedback0, dst, *b) &&
                  (m_rotated.Free(), m_rotated.Create(dst->Width(), dst->Height()) == 0) &&
                  (m_feedback1.Free(), m_feedback1.Create(dst->Width(), dst->Height()) == 0);
    } else {
        animate = false;
    }
    // Some of the four bitmaps may exist already when a later one fails, so all are released
    // before the effect is set to finish.
    if (!animate) {
        ReleaseOwn();
        FinishOnFirstStep();
    }
    Launch(notify);
}

void CBlurEffect::StepFrame() {
    // The increment of 1 makes this a plain count of elapsed steps; ZoomTiming turns that count
    // into a zoom.
    const uint32_t steps = Steps(Timing{m_timing.interval, 1});
    if (steps == 0) return;
    const double zoom = m_timing.At(steps);
    // The end zoom itself is not drawn, so the previous frame stays up. The exact comparison needs
    // At to return the stored end value and not one merely close to it.
    if (zoom == m_timing.end) {
        Finish();
        return;
    }
    const int32_t angle = m_rotate ? CZoomRotateTransition::AngleOf(zoom) : 0;
    const PixelView source = m_source.GetPixelView();
    // Below the smallest zoom m_rotated keeps its earlier content, which is then mixed in again.
    // The cap at the largest float keeps the conversion from double in range.
    if (zoom >= kSmallestZoom)
        pixel_ops::RotateBlt(
            m_rotated.GetPixelView(), 0, 0, source.width / 2, source.height / 2, source, angle,
            static_cast<float>(std::min(zoom, double(std::numeric_limits<float>::max()))), nullptr);
    // The two feedback buffers swap parts by m_state: state 0 reads the first and writes the
    // second, state 1 the reverse. The frame just shown is thus the input of the next one, which
    // builds up the trails.
    CDIB& previous = m_state == 0 ? m_feedback0 : m_feedback1;
    CDIB& next = m_state == 0 ? m_feedback1 : m_feedback0;
    MixBitmaps(next, previous, 0, 0, next.Width(), next.Height(), m_rotated, 0, 0, m_rate);
    BltFromDIB(*m_dst, next);
    m_state ^= 1;
}

void CBlurEffect::ReleaseOwn() {
    m_source.Free();
    m_rotated.Free();
    m_feedback0.Free();
    m_feedback1.Free();
}

// --- Blur2 ---

void CShiftBlurEffect::Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* b,
                             int32_t vertical, int32_t rate, int32_t notify) {
    BeginStart();
    m_dst = dst;
    m_vertical = vertical;
    m_rate = pixel_ops::ClampRate(rate);
    m_state = 0;
    const int32_t length = Usable(dst) ? (vertical ? dst->Height() : dst->Width()) : 0;
    // A width of 640 gives a limit of 64. A length below 10 gives 0, and the first step that has
    // moved then finishes without drawing.
    m_limit = length / 10;
    // Ten times the duration in 64 bits, so a long one from a script cannot wrap.
    const uint64_t tenfold = uint64_t(Duration(t)) * 10;
    const uint64_t units = uint64_t(std::max(length, 1));
    // The offset must cover a tenth of the length in the duration. For 1000 and 640 the interval
    // is 10000 / 640 = 15 with increment 1; for a short 32 the interval would be 0, so it is
    // raised to 1 and the increment becomes 640 / 320 = 2.
    m_timing.interval =
        uint32_t(std::min<uint64_t>(std::max<uint64_t>(1, tenfold / units), UINT32_MAX));
    m_timing.increment = uint32_t(std::max<uint64_t>(1, units / tenfold));
    bool ok = Usable(dst) && Usable(b);
    for (CDIB& p : m_p) ok = ok && MakeCopy(p, dst, *b);
    if (!ok) {
        ReleaseOwn();
        FinishOnFirstStep();
    }
    Launch(notify);
}

void CShiftBlurEffect::StepFrame() {
    const uint32_t d0 = Value(m_timing, Steps(m_timing), UINT32_MAX);
    if (d0 == 0) return;
    // The minimum is taken unsigned, before the conversion, because a late step can give a value
    // above the signed range.
    const int32_t d = int32_t(std::min<uint32_t>(d0, uint32_t(m_limit)));
    // Reaching the limit ends the run undrawn, so with a limit of 64 the largest offset shown is
    // 63.
    if (d == m_limit) {
        Finish();
        return;
    }
    const int32_t dx = m_vertical ? 0 : d, dy = m_vertical ? d : 0;
    // Per state: the buffer read whole (a), the one written at the origin (b), and the one
    // written at the offset and shown (c).
    static constexpr int32_t kRoles[3][3] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}};
    // The roles rotate so that the buffer shown last is read whole next: state 0 shows buffer 2,
    // state 1 reads 2 and shows 1, state 2 reads 1 and shows 0, and state 0 reads 0 again.
    CDIB& a = m_p[kRoles[m_state][0]];
    CDIB& b = m_p[kRoles[m_state][1]];
    CDIB& c = m_p[kRoles[m_state][2]];
    const int32_t w = a.Width() - dx, h = a.Height() - dy;
    // This mix has to come first, as it reads the old content of c that the next one overwrites.
    // The area is smaller by the offset so that it stays inside the buffers; the strip of c before
    // the offset keeps its old pixels.
    MixBitmaps(b, a, 0, 0, w, h, c, dx, dy, m_rate);
    MixBitmaps(c, b, dx, dy, w, h, a, 0, 0, m_rate);
    BltFromDIB(*m_dst, c);
    m_state = (m_state + 1) % 3;
}

void CShiftBlurEffect::ReleaseOwn() {
    for (CDIB& p : m_p) p.Free();
}

// --- Effect arguments ---

namespace {

// The sizes are compared first because std::equal takes the second range's length on trust. The
// casts matter as well: std::tolower is undefined for a negative char other than EOF.
bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The token's integer value as the C runtime reads it (blanks, one sign, digits), saturating
// at 32 bits; missing or without digits: 0.
int32_t Number(std::span<const std::string_view> args, size_t i) {
    if (i >= args.size()) return 0;
    const std::string_view s = args[i];
    size_t p = 0;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    int64_t v = 0;
    // Capping at INT32_MAX + 1 after each digit keeps the product far inside 64 bits, and lets a
    // minus sign still reach INT32_MIN. Reading stops at the first other character, so "12ab"
    // gives 12, and "99999999999" gives 2147483647.
    for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p)
        v = std::min<int64_t>(v * 10 + (s[p] - '0'), int64_t(INT32_MAX) + 1);
    if (negative) v = -v;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A missing token becomes an empty word, which matches no option, so each effect falls back to its
// default: both directions for Shake, vertical for Blur2, no spin for Blur.
std::string_view Word(std::span<const std::string_view> args, size_t i) {
    return i < args.size() ? args[i] : std::string_view{};
}

}  // namespace

ScreenEffectStart StartScreenEffect(CTransitions& set, std::string_view name,
                                    std::span<const std::string_view> args, CDirectDrawSurface* dst,
                                    CDirectDrawSurface* b, CEffectLink* waiter,
                                    CTransition** started) {
    // The name is checked before anything is drawn, so an unknown one leaves the screen and
    // `started` untouched. This list and the branches below must agree, since `effect` is used
    // afterwards without a null test.
    const bool known = SameWord(name, "Water") || SameWord(name, "Rotate") ||
                       SameWord(name, "Shake") || SameWord(name, "Blur") || SameWord(name, "Blur2");
    if (!known) return ScreenEffectStart::kUnknownName;
    // Every effect starts from the scene itself on screen (the rotation keeps it behind the
    // turning picture, the blurs' trails begin on it).
    if (Usable(dst) && Usable(b) && dst != b) ShowB(dst, b, SurfaceRect(*dst, nullptr));
    CTransition* effect = nullptr;
    if (SameWord(name, "Water")) {
        set.water.StartRipple(Number(args, 1), Number(args, 0), dst, b, 1);
        effect = &set.water;
    } else if (SameWord(name, "Rotate")) {
        set.rotate.Start(Number(args, 1), SameWord(Word(args, 0), "WatchR") ? 1 : 0, dst, b, 1);
        effect = &set.rotate;
    } else if (SameWord(name, "Shake")) {
        const std::string_view option = Word(args, 0);
        const int32_t mode = SameWord(option, "X") ? 0 : SameWord(option, "Y") ? 1 : 2;
        set.shake.Start(mode, Number(args, 1), dst, b, 1);
        effect = &set.shake;
    } else if (SameWord(name, "Blur")) {
        // The tokens are option, start zoom, end zoom, rate, duration: "ON", "1024", "1100",
        // "200", "3000" spins from 1024 to 1100 at rate 200 with a duration of 3000.
        set.blur.Start(Number(args, 4), float(Number(args, 1)), float(Number(args, 2)), dst, b,
                       Number(args, 3), SameWord(Word(args, 0), "ON") ? 1 : 0, 1);
        effect = &set.blur;
    } else if (SameWord(name, "Blur2")) {
        set.shiftBlur.Start(Number(args, 2), dst, b, SameWord(Word(args, 0), "x") ? 0 : 1,
                            Number(args, 1), 1);
        effect = &set.shiftBlur;
    }
    effect->Link().SetTarget(waiter);
    effect->SetSkippable(1);
    if (started) *started = effect;
    return ScreenEffectStart::kStarted;
}

// --- Scene switches ---

int32_t ApplySceneSwitches(CDirectDrawSurface& target, int32_t overlayOn,
                           std::string_view overlayName, int32_t reversalOn, CArchive* pictures) {
    int32_t result = 0;
    if (overlayOn) {
        // The name comes from a fixed 32-byte field that need not hold a terminator.
        const std::string name(overlayName.substr(0, std::min(overlayName.find('\0'), size_t(32))));
        CDirectDrawSurface overlay;
        if (name.empty() || overlay.Load(name, pictures) != 0) {
            ErrorLog().Printf("ApplySceneSwitches: overlay picture %s cannot be loaded",
                              name.c_str());
            result = 1;
        } else {
            ScreenBlt(target, 0, 0, target.Width(), target.Height(), overlay, 0, 0);
        }
    }
    // Negating comes after the overlay, so the overlay's contribution is inverted along with the
    // scene. It also runs when the overlay failed to load, with result 1 kept.
    if (reversalOn) Negate(target);
    return result;
}

}  // namespace tessaroy
