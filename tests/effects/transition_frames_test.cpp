// Every transition frame by frame on the virtual clock: first, middle and last frames against
// models written from the transitions' arithmetic, the finish on the final picture, the waiter
// woken exactly once, the running flag, the dirty rectangle, and skipping with Enter or a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/geometry_ops.h"
#include "effects/pixel_ops.h"
#include "transition_fixture.h"

using namespace tessaroy;

namespace {

// Recomputes what each transition should have drawn and compares it with the real destination
// after chosen frames. Cases() ties a start call to a list of elapsed times and a model, a closure
// that builds the expected image from the fixture's source images and the times so far. Some
// models need only the latest time; others replay the whole list, because earlier frames leave
// pixels behind or decide when a phase begins. The first test walks through every listed frame,
// and the second interrupts the run after its first frame and expects the same final picture.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Milliseconds per step (iv) and units gained per step (inc).
struct Tm {
    uint32_t iv, inc;
};
// Spreads n units over t ms in whole numbers, so one of the two fields is always 1. With n = 256,
// t = 1000 gives iv 3 and inc 1, while t = 100 gives iv 1 and inc 2. The rounding means a run can
// end before or after t. Neither argument may be 0.
Tm TimingOf(uint32_t t, uint32_t n) {
    return {std::max<uint32_t>(1, t / n), std::max<uint32_t>(1, n / t)};
}

using Frames = std::vector<uint32_t>;
using Model = std::function<Img(TransitionTest&, const Frames&)>;

// The tests call prepare before start, since a start may need the pictures it adds. The times must
// rise, and the first must be late enough for a step to be due, because every listed frame is
// expected to draw.
struct FrameCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(TransitionTest&)> prepare;  // pictures, big source
    std::function<CTransition&(TransitionTest&)> start;
    Frames frames;  // elapsed times; the last one finishes
    Model model;    // the destination after the last of the given frames
};

Img White() {
    Img w;
    std::fill(w.p.begin(), w.p.end(), 0xFFFFFFu);
    return w;
}

// --- models ---

Model CrossModel(uint32_t t) {
    // At 400 ms of a 1000 ms run, 400 / 3 = 133 steps give rate 133. Rate 255 returns B itself, so
    // the finish does not hang on how Mix rounds.
    return [t](TransitionTest& f, const Frames& fr) {
        const Tm tm = TimingOf(t, 256);
        const uint32_t rate = std::min<uint32_t>(tm.inc * (fr.back() / tm.iv), 255);
        return rate == 255 ? f.m_imgB : Mix(f.m_imgA, f.m_imgB, rate);
    };
}

Model WhiteOutModel(uint32_t t) {
    return [t](TransitionTest& f, const Frames& fr) {
        const Tm tm = TimingOf(t, 256);
        const uint32_t rate = std::min<uint32_t>(tm.inc * (fr.back() / tm.iv), 255);
        Img out = f.m_imgB;
        for (uint32_t& v : out.p) {
            uint32_t o = 0;
            // Each channel is capped before it is shifted into place; otherwise 200 + 100 would
            // carry into the next channel.
            for (int c = 0; c < 3; ++c)
                o |= std::min<uint32_t>(Channel(v, c) + rate, 255) << (8 * c);
            v = o;
        }
        return out;
    };
}

// A front 16 strips deep crosses the screen one strip per step, each strip being 16 lines. Strip m
// is first touched at step m and gets its last change at step m + 15, so the L / 16 strips plus 16
// steps of run-out make up n. A non-zero sweep moves down the rows, zero moves across the columns.
Model WipeModel(uint32_t t, int32_t sweep, int32_t blinds) {
    return [=](TransitionTest& f, const Frames& fr) {
        const int32_t L = sweep ? kH : kW;
        const int32_t n = (L + 256) / 16;
        const Tm tm = TimingOf(t, uint32_t(n));
        Img own = f.m_imgA;
        // Last step already drawn; -1 lets the first due frame include step 0.
        int32_t drawn = -1;
        auto line = [&](int32_t l, auto&& pixel) {
            for (int32_t q = 0; q < (sweep ? kW : kH); ++q) {
                const int32_t x = sweep ? q : l, y = sweep ? l : q;
                own.At(x, y) = pixel(x, y);
            }
        };
        for (uint32_t e : fr) {
            const uint32_t steps = e / tm.iv;
            if (steps == 0) continue;
            // Multiplied in 64 bits so a late frame cannot overflow before the cap at n.
            const int32_t k = int32_t(std::min<uint64_t>(uint64_t(tm.inc) * steps, uint32_t(n)));
            // A late frame draws every step it missed, as the strips it jumped over would
            // otherwise keep an old stage.
            for (int32_t j = drawn + 1; j <= k; ++j)
                for (int32_t i = 0; i < 16; ++i) {
                    const int32_t p = (j - i) * 16;
                    if (p < 0 || p >= L) continue;
                    // With blinds set, stage i uncovers i + 1 whole lines of B, from 1 up to 16.
                    // Without it all 16 lines are mixed. L - p trims a strip cut off by the screen
                    // edge.
                    const int32_t lines = blinds ? std::min(i + 1, L - p) : std::min(16, L - p);
                    for (int32_t l = p; l < p + lines; ++l) {
                        if (blinds)
                            line(l, [&](int32_t x, int32_t y) { return f.m_imgB.At(x, y); });
                        else
                            line(l, [&](int32_t x, int32_t y) {
                                // The weight runs from 15 at stage 0 to 255 at stage 15. It mixes
                                // A and B rather than the current pixel, so repeated passes do not
                                // add up.
                                return MixPixel(f.m_imgA.At(x, y), f.m_imgB.At(x, y), 15 + 16 * i);
                            });
                    }
                }
            drawn = std::max(drawn, k);
            if (k == n) return f.m_imgB;
        }
        return own;
    };
}

Model CircleModel(uint32_t t, int32_t mode) {
    return [=](TransitionTest& f, const Frames& fr) {
        const int64_t progress = int64_t(uint64_t(fr.back()) * 1024 / t);
        // Mode 0 ends when progress reaches 1023. The other mode starts at -512 and needs 1535,
        // about one and a half times t: with t = 1000, 1499 ms gives 1534 - 512 = 1022 and 1500 ms
        // gives the finish.
        const int64_t v =
            mode == 0 ? std::min<int64_t>(progress, 1023) : std::min<int64_t>(progress - 512, 1023);
        if (v >= 1023) return f.m_imgB;
        const EffectTables& tables = GetEffectTables();
        const auto& source = mode == 0 ? tables.RadialMap : tables.AngleMap;
        std::vector<uint8_t> map(size_t(kW) * kH);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                // Reads the table at the top left corner of each 4 x 4 block, so the whole block
                // shares one mask value.
                const int64_t s = source[size_t(y / 4 * 4) * kW + x / 4 * 4];
                const int64_t d = std::clamp<int64_t>(s + v, 0, 1023);
                // Sums below 512 still show A, and the upper half maps onto 0..255. For s = 600
                // and v = 100 the sum 700 gives (700 - 512) >> 1 = 94.
                map[size_t(y) * kW + x] = uint8_t(d < 512 ? 0 : (d - 512) >> 1);
            }
        return MapMix(f.m_imgA, f.m_imgB, map);
    };
}

// Replays all frames on one image, because a draw that does not cover the screen leaves earlier
// pixels standing. The pixels come from RotateBlt itself, so this model works out only the zoom,
// the angle and the order of draws. z0 and z1 must differ, as their distance is a divisor.
Model ZoomModel(uint32_t t, double z0, double z1, bool rotate) {
    return [=](TransitionTest& f, const Frames& fr) {
        const double diff = std::fabs(z1 - z0);
        const uint32_t iv = std::max<uint32_t>(1, uint32_t(std::trunc(t / diff)));
        const double inc = std::max(1.0, std::trunc(diff / t));
        Img own = f.m_imgA;
        for (uint32_t e : fr) {
            const uint32_t steps = e / iv;
            if (steps == 0) continue;
            const double zoom =
                z1 > z0 ? std::min(z0 + inc * steps, z1) : std::max(z0 - inc * steps, z1);
            // Exact comparison works because min and max hand back z1 itself once it is reached.
            const bool last = zoom == z1;
            // The angle follows the zoom, 1024 units to a turn: zoom 1548 gives 1548 & 1023 = 524.
            // The last frame is forced upright so that the run ends on a level picture.
            const int32_t angle = rotate && !last ? int32_t(int64_t(std::trunc(zoom)) & 1023) : 0;
            if (zoom >= 1)
                pixel_ops::RotateBlt(own.View(), 0, 0, kW / 2, kH / 2, f.m_imgB.View(), angle,
                                     float(zoom), nullptr);
            own.Mask();
        }
        return own;
    };
}

// Shifts each row sideways by a sine of its number plus steps, wrapping at the edges. A positive
// shift moves the row right; with a = 100 and steps = 64, row 0 moves by the full 100. With a = 0
// the result is a plain copy.
Img WaveOf(const Img& src, int32_t a, uint32_t steps) {
    Img out(src.w, src.h);
    for (int32_t y = 0; y < src.h; ++y) {
        const int32_t s =
            int32_t(std::trunc(std::sin(double((steps + uint32_t(y)) & 255) * kTwoPi / 256) * a));
        for (int32_t x = 0; x < src.w; ++x)
            out.At(x, y) = src.At(((x - s) % src.w + src.w) % src.w, y);
    }
    return out;
}

// Three phases of t / 3 each: the wave grows on A, A fades into B at full amplitude, then the wave
// dies down on B.
Model RasterModel(uint32_t t) {
    return [=](TransitionTest& f, const Frames& fr) {
        const Tm tm = TimingOf(t > 3 ? t / 3 : 1, 256);
        uint32_t phaseStart = 0;
        int phase = 1;
        Img out = f.m_imgA;
        for (uint32_t e : fr) {
            const uint32_t steps = (e - phaseStart) / tm.iv;
            if (steps == 0) continue;
            const int32_t rate = int32_t(std::min<uint64_t>(uint64_t(tm.inc) * steps, 255));
            if (phase == 1) out = WaveOf(f.m_imgA, rate, steps);
            if (phase == 2) out = WaveOf(Mix(f.m_imgA, f.m_imgB, uint32_t(rate)), 255, steps);
            if (phase == 3) out = WaveOf(f.m_imgB, 255 - rate, steps);
            // A phase ends only on a frame that sees rate 255, and the next one counts from that
            // frame's time. A late frame therefore delays all that follows, which is why the whole
            // list is replayed.
            if (rate == 255) {
                if (phase == 3) return f.m_imgB;
                ++phase;
                phaseStart = e;
            }
        }
        return out;
    };
}

Model WhirlModel(uint32_t t) {
    return [=](TransitionTest& f, const Frames& fr) {
        const uint64_t p = uint64_t(fr.back()) * 1024 / t;
        // The rate gains 1 for every 4 units of progress, so it is full at 1020 of 1024.
        const uint32_t rate = uint32_t(std::min<uint64_t>(p / 4, 255));
        if (rate == 255) return f.m_imgB;
        Img own;
        // Folds a coordinate once into 0..size - 2, leaving room for the second pixel of a 2 x 2
        // block. One fold serves only coordinates less than about one picture size outside.
        auto wrap = [](int32_t v, int32_t size) {
            if (v < 1) return v + size - 2;
            if (v >= size - 2) return v - (size - 2);
            return v;
        };
        // Works in 2 x 2 blocks and writes x + 1 and y + 1, so kW and kH must be even.
        for (int32_t y = 0; y < kH; y += 2)
            for (int32_t x = 0; x < kW; x += 2) {
                const int64_t dx = x - kW / 2, dy = y - kH / 2;
                const int64_t rd = int64_t(std::trunc(std::sqrt(double(dx * dx + dy * dy))));
                // The twist grows with distance from the centre: at progress 512 a block 20 pixels
                // out turns by 20 * 512 / 256 = 40 units.
                const int32_t angle = int32_t((uint64_t(rd) * p / 256) & 1023);
                // Sine and cosine are cut to whole 1/1024ths, and the products below are divided
                // in integers; working in floating point would pick other source pixels.
                const int64_t sn = int64_t(std::trunc(std::sin(angle * kTwoPi / 1024) * 1024));
                const int64_t cs = int64_t(std::trunc(std::cos(angle * kTwoPi / 1024) * 1024));
                const int32_t sx = wrap(int32_t(dx * cs / 1024 + dy * sn / 1024 + kW / 2), kW);
                const int32_t sy = wrap(int32_t(dy * cs / 1024 - dx * sn / 1024 + kH / 2), kH);
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < 2; ++c) own.At(x + c, y + r) = f.m_imgA.At(sx + c, sy + r);
            }
        // Only A is whirled; B fades in unmoved.
        return Mix(own, f.m_imgB, rate);
    };
}

// The pattern of "AlphaC": a plane with a bright core.
uint8_t PatternValue(int32_t x, int32_t y) {
    // The cap matters: the far corner gives 40 * 7 + 30 * 5 + 20 = 450, which would wrap in a
    // byte.
    return uint8_t(std::min(255, 40 * x + 30 * y + 20));
}
constexpr int32_t kPatW = 8, kPatH = 6;

// Uses the scaled pattern as a mask that starts at 0 outside it, built afresh from the latest time
// alone. z0 and z1 must differ.
Model PatternAlphaModel(uint32_t t, double z0, double z1, bool rotate) {
    return [=](TransitionTest& f, const Frames& fr) {
        const double diff = std::fabs(z1 - z0);
        const uint32_t iv = std::max<uint32_t>(1, uint32_t(std::trunc(t / diff)));
        const double inc = std::max(1.0, std::trunc(diff / t));
        const uint32_t e = fr.back();
        const uint32_t steps = e / iv;
        const double zoom =
            z1 > z0 ? std::min(z0 + inc * steps, z1) : std::max(z0 - inc * steps, z1);
        if (zoom == z1) return f.m_imgB;
        std::vector<uint8_t> pattern(size_t(kPatW) * kPatH), map(size_t(kW) * kH, 0);
        for (int32_t y = 0; y < kPatH; ++y)
            for (int32_t x = 0; x < kPatW; ++x) pattern[size_t(y) * kPatW + x] = PatternValue(x, y);
        // Below zoom 1 nothing is drawn, so the mask stays 0 everywhere.
        if (zoom >= 1)
            pixel_ops::RotatePlane(PlaneView{map.data(), kW, kH, kW}, kW / 2 - kPatW / 2,
                                   kH / 2 - kPatH / 2, kPatW / 2, kPatH / 2,
                                   PlaneView{pattern.data(), kPatW, kPatH, kPatW},
                                   rotate ? int32_t(e & 1023) : 0, float(zoom));
        // A growing pattern opens onto B. A shrinking one swaps the pictures, so A is what remains
        // inside it and B closes in from outside.
        return z1 > z0 ? MapMix(f.m_imgA, f.m_imgB, map) : MapMix(f.m_imgB, f.m_imgA, map);
    };
}

Model WaterModel(uint32_t t) {
    return [=](TransitionTest& f, const Frames& fr) {
        const Tm tm = TimingOf(t, 256);
        const uint32_t e = fr.back();
        const int32_t rate = int32_t(std::min<uint64_t>(uint64_t(tm.inc) * (e / tm.iv), 255));
        if (rate == 255) return f.m_imgB;
        const Img own = Mix(f.m_imgA, f.m_imgB, uint32_t(rate));
        // Ripple strength climbs to 254 at mid-run and is back to 0 at the end, so the last frames
        // settle on the still picture.
        const int32_t a = std::min(255, rate < 128 ? 2 * rate : 2 * (255 - rate));
        // Moves the rings with time: at 100 ms the phase is -10, which the & 1023 below turns into
        // 1014 when ring is 0.
        const int32_t phi = int32_t(std::trunc(-0.1 * e));
        Img out;
        for (int32_t y = 0; y < kH; y += 2)
            for (int32_t x = 0; x < kW; x += 2) {
                const int64_t dx = x - kW / 2, dy = y - kH / 2;
                // Each 2 pixels of distance add 32 units of phase, so a full wave of 1024 units
                // spans 64 pixels.
                const int32_t ring =
                    32 * int32_t(std::trunc(std::sqrt(double(dx * dx + dy * dy)) * 0.5));
                const int32_t s = int32_t(
                    std::trunc((std::sin(((ring + phi) & 1023) * kTwoPi / 1024) + 1) * 127));
                // s lies in 0..254, so blocks move left or right of their place, never up or down.
                // The clamp ends at kW - 2 because two columns are copied.
                const int32_t xp = std::clamp(x + a * (s - 128) / 255, 0, kW - 2);
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < 2; ++c) out.At(x + c, y + r) = own.At(xp + c, y + r);
            }
        return out;
    };
}

constexpr uint32_t kNoiseSeed = 12345;

Model NoiseModel(uint32_t t) {
    return [=](TransitionTest& f, const Frames& fr) {
        const Tm tm = TimingOf(std::max<uint32_t>(1, t / 2), 256);
        // The noise state is shared with the transition under test. Reseeding and replaying every
        // frame so far leaves it where the transition left it, so the transition's next frame
        // carries on in the same sequence.
        pixel_ops::SetNoiseState(kNoiseSeed);
        Img noise, out = f.m_imgA;
        uint32_t phaseStart = 0;
        int phase = 1;
        for (uint32_t e : fr) {
            const uint32_t steps = (e - phaseStart) / tm.iv;
            // A frame with no step due must draw no noise, or the two sequences would part.
            if (steps == 0) continue;
            const uint32_t rate = uint32_t(std::min<uint64_t>(uint64_t(tm.inc) * steps, 255));
            pixel_ops::Noise(noise.View());
            noise.Mask();
            out = phase == 1 ? Mix(f.m_imgA, noise, rate) : Mix(noise, f.m_imgB, rate);
            // The first half fades A into noise, the second noise into B. The second is timed from
            // the frame that completed the first, 255 ms in the case below.
            if (rate == 255) {
                if (phase == 2) return f.m_imgB;
                phase = 2;
                phaseStart = e;
            }
        }
        return out;
    };
}

constexpr int32_t kX0 = 0, kY0 = 0, kX1 = 30, kY1 = 20;

Model ScrollModel(uint32_t t) {
    return [=](TransitionTest& f, const Frames& fr) {
        const double ax = std::abs(kX0 - kX1), ay = std::abs(kY0 - kY1);
        // The path length in whole pixels: sqrt(30 * 30 + 20 * 20) = 36.06, so 36 steps. It must
        // not be 0, as TimingOf divides by it.
        const uint32_t d = uint32_t(std::trunc(std::sqrt(ax * ax + ay * ay)));
        const Tm tm = TimingOf(t, d);
        const uint64_t s = uint64_t(tm.inc) * (fr.back() / tm.iv);
        // ax comes first, so the sine goes with x and the cosine with y.
        const double theta = std::atan2(ax, ay);
        int32_t x = kX1, y = kY1;
        // The end point is set outright, as truncation at 36 steps would give (29, 19) instead of
        // (30, 20). Halfway, 18 steps give (14, 9).
        if (s < d) {
            x = kX0 + int32_t(std::trunc(std::sin(theta) * double(s) * (kX0 > kX1 ? -1 : 1)));
            y = kY0 + int32_t(std::trunc(std::cos(theta) * double(s) * (kY0 > kY1 ? -1 : 1)));
        }
        Img out;
        for (int32_t yy = 0; yy < kH; ++yy)
            for (int32_t xx = 0; xx < kW; ++xx) out.At(xx, yy) = f.m_imgBig.At(x + xx, y + yy);
        return out;
    };
}

constexpr int32_t kGuideW = 20, kGuideH = 16;  // smaller than the screen: read as 0 beyond
uint8_t GuideValue(int32_t x, int32_t y) {
    return uint8_t((x * 13 + y * 29) & 255);
}

Model ImageCrossModel(uint32_t t) {
    return [=](TransitionTest& f, const Frames& fr) {
        // The run has 512 levels, so both fields are worked out against 512 instead of 256.
        const uint32_t iv = std::max<uint32_t>(1, t >> 9), inc = std::max<uint32_t>(1, 512 / t);
        const uint32_t v = std::min<uint32_t>(inc * (fr.back() / iv), 511);
        if (v == 511) return f.m_imgB;
        std::vector<uint8_t> map(size_t(kW) * kH);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint32_t g = x < kGuideW && y < kGuideH ? GuideValue(x, y) : 0;
                // Wraps around for v below 256, but is used only in the other branch.
                const uint32_t u = v - 256;
                // The first half brings the mask up from 0 to the guide value, the second lifts it
                // from there to 255. For g = 100, v = 200 gives 78 and v = 300 gives 100 - 17 + 44
                // = 127.
                map[size_t(y) * kW + x] = uint8_t(v < 256 ? g * v / 255 : g - g * u / 255 + u);
            }
        return MapMix(f.m_imgA, f.m_imgB, map);
    };
}

uint8_t GradientValue(int32_t x, int32_t y) {
    return uint8_t((x * 7 + y * 11) & 255);
}

// A band as wide as the screen, filled from the gradient, slides across in steps of 8 pixels.
// Behind it the mask is 255 and ahead of it 0.
Model ImageSlideModel(uint32_t t, int32_t direction, int32_t gw, int32_t gh) {
    return [=](TransitionTest& f, const Frames& fr) {
        const bool horizontal = direction == 0 || direction == 2;
        const int32_t span = horizontal ? kW : kH;
        // Steps of 8 pixels over three screen lengths.
        const int32_t end = 3 * span / 8;
        const Tm tm = TimingOf(t, uint32_t(end));
        const int32_t k = int32_t(std::min<uint64_t>(uint64_t(tm.inc) * (fr.back() / tm.iv), end));
        if (k == end) return f.m_imgB;
        // Where the band begins. At k = 0 it lies just off screen; directions 0 and 1 bring it in
        // towards higher coordinates, 2 and 3 towards lower ones.
        int32_t o = 0;
        if (direction == 0) o = 8 * k - kW;
        if (direction == 2) o = kW - 8 * k;
        if (direction == 1) o = 8 * k - kH;
        if (direction == 3) o = kH - 8 * k;
        const bool forward = direction == 0 || direction == 1;
        std::vector<uint8_t> map(size_t(kW) * kH);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const int32_t rel = (horizontal ? x : y) - o;
                uint8_t v;
                if (rel < 0)
                    v = forward ? 255 : 0;
                else if (rel >= span)
                    v = forward ? 0 : 255;
                else {
                    const int32_t gx = horizontal ? rel : x, gy = horizontal ? y : rel;
                    // The band keeps the screen's length even if the gradient is smaller; the
                    // uncovered part reads as 0.
                    v = gx < gw && gy < gh ? GradientValue(gx, gy) : 0;
                }
                map[size_t(y) * kW + x] = v;
            }
        return MapMix(f.m_imgA, f.m_imgB, map);
    };
}

constexpr int32_t kTile = 10, kSheetFrames = 4;
// Four frames side by side. The opacity varies from pixel to pixel and just fits a byte: at x =
// 29, y = 9 it is 174 + 81 = 255.
BmpPicture SheetPicture() {
    BmpPicture p(kTile * kSheetFrames, kTile, true);
    for (int32_t y = 0; y < kTile; ++y)
        for (int32_t x = 0; x < kTile * kSheetFrames; ++x) {
            p.SetPixel(x, y, uint8_t(x * 5), uint8_t(y * 20), uint8_t(200 - x));
            // The last frame is clear, so the finish shows B.
            p.SetAlpha(x, y, x / kTile == kSheetFrames - 1 ? 0 : uint8_t(x * 6 + y * 9));
        }
    return p;
}

Model PatternModel(uint32_t t) {
    return [=](TransitionTest& f, const Frames& fr) {
        const Tm tm = TimingOf(t, kSheetFrames);
        // A 40 ms run has 10 ms steps, so 10, 20 and 30 ms show frames 1, 2 and 3, and reaching
        // the last frame is the finish.
        const int32_t frame =
            int32_t(std::min<uint64_t>(uint64_t(tm.inc) * (fr.back() / tm.iv), kSheetFrames - 1));
        const BmpPicture sheet = SheetPicture();
        Img out = f.m_imgB;
        // Tiles cover the whole screen, the partial last column and row included.
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const int32_t sx = kTile * frame + x % kTile, sy = y % kTile;
                const uint8_t* bgr = sheet.Pixel(sx, sy);
                const uint32_t colour = (uint32_t(bgr[2]) << 16) | (uint32_t(bgr[1]) << 8) | bgr[0];
                // Each frame is laid over B itself, not over the frame before.
                out.At(x, y) =
                    MixPixel(out.At(x, y), colour, sheet.alpha[size_t(sy) * sheet.width + sx]);
            }
        return out;
    };
}

std::vector<FrameCase> Cases() {
    auto none = [](TransitionTest&) {};
    auto pictures = [](TransitionTest& f) {
        // The skip test prepares the same fixture twice; the pictures are added only once.
        if (f.m_archive) return;
        f.AddPictures({{"pat.bmp", GreyPicture(kPatW, kPatH, PatternValue)},
                       {"guide.bmp", GreyPicture(kGuideW, kGuideH, GuideValue)},
                       {"grad.bmp", GreyPicture(kW, kH, GradientValue)},
                       {"small.bmp", GreyPicture(kW - 8, kH - 4, GradientValue)},
                       {"sheet.bmp", SheetPicture()}});
    };
    // The scroll reads up to kX1 + kW across and kY1 + kH down, so the big picture must be at
    // least that large.
    auto big = [](TransitionTest& f) {
        f.m_imgBig = RandomImg(3, 64, 48);
        f.Make(f.m_big, f.m_imgBig);
    };
    return {
        {"Cross1000",
         none,
         [](TransitionTest& f) -> CTransition& {
             // Steps come every 3 ms: 764 ms is step 254, still mixed, and 765 ms is step 255, the
             // finish.
             f.m_set->cross.Start(1000, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->cross;
         },
         {3, 400, 764, 765},
         CrossModel(1000)},
        {"Cross100",
         none,
         [](TransitionTest& f) -> CTransition& {
             // Gains 2 per ms, so level 255 is first reached at 128 ms, after the 100 ms asked
             // for.
             f.m_set->cross.Start(100, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->cross;
         },
         {1, 50, 128},
         CrossModel(100)},
        {"Cross2",
         none,
         [](TransitionTest& f) -> CTransition& {
             // This one ends on plain white rather than on B.
             f.m_set->whiteOut.Start(256, &f.m_dst, &f.m_b, 1);
             return f.m_set->whiteOut;
         },
         {1, 100, 255},
         [](TransitionTest& f, const Frames& fr) {
             return fr.back() >= 255 ? White() : WhiteOutModel(256)(f, fr);
         }},
        {"WaipDown",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->wipe.Start(170, 1, 1, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->wipe;
         },
         {10, 50, 120, 170},
         WipeModel(170, 1, 1)},
        {"WaipAcrossLateFrames",
         none,
         [](TransitionTest& f) -> CTransition& {
             // There are at least 16 steps, so none is longer than 112 ms, and the jump from 100
             // to 1000 ms must catch up several at once.
             f.m_set->wipe.Start(1800, 0, 1, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->wipe;
         },
         {100, 1000, 1700, 1800},
         WipeModel(1800, 0, 1)},
        {"BlindDown",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->wipe.Start(170, 1, 0, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->wipe;
         },
         {10, 60, 170},
         WipeModel(170, 1, 0)},
        {"CircleSweep",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->circle.Start(1000, 1, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->circle;
         },
         {1, 1000, 1499, 1500},
         CircleModel(1000, 1)},
        {"CircleInside",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->circle.Start(1000, 0, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->circle;
         },
         {1, 500, 1000},
         CircleModel(1000, 0)},
        {"ZoomIn",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->zoom.Start(512, 512.0f, 1024.0f, &f.m_dst, &f.m_b, 1);
             return f.m_set->zoom;
         },
         {1, 256, 512},
         ZoomModel(512, 512, 1024, false)},
        {"ZoomRotate",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->zoomRotate.Start(1024, 2048.0f, 1024.0f, &f.m_dst, &f.m_b, 1);
             return f.m_set->zoomRotate;
         },
         {1, 500, 1024},
         ZoomModel(1024, 2048, 1024, true)},
        {"Raster",
         none,
         [](TransitionTest& f) -> CTransition& {
             // Phases end at 255, 510 and 765 ms, with a listed frame on each boundary.
             f.m_set->raster.Start(768, &f.m_dst, &f.m_a, &f.m_b, 2, 1);
             return f.m_set->raster;
         },
         {1, 128, 255, 300, 510, 600, 765},
         RasterModel(768)},
        {"Whirl",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->whirl.Start(1024, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->whirl;
         },
         {4, 512, 1020},
         WhirlModel(1024)},
        {"AlphaCGrowing",
         pictures,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->patternAlpha.Start(1024, "pat.bmp", 0.0f, 2048.0f, &f.m_dst, &f.m_a, &f.m_b,
                                         1, 1);
             return f.m_set->patternAlpha;
         },
         {1, 300, 1024},
         PatternAlphaModel(1024, 0, 2048, true)},
        {"AlphaCShrinking",
         pictures,
         [](TransitionTest& f) -> CTransition& {
             // Shrinks by 8 per ms, so 4096 takes 512 ms and the run outlasts its 500.
             f.m_set->patternAlpha.Start(500, "pat.bmp", 4096.0f, 0.0f, &f.m_dst, &f.m_a, &f.m_b, 0,
                                         1);
             return f.m_set->patternAlpha;
         },
         {1, 250, 512},
         PatternAlphaModel(500, 4096, 0, false)},
        {"Water",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->water.Start(256, &f.m_dst, &f.m_a, &f.m_b, 3, 1);
             return f.m_set->water;
         },
         {1, 100, 200, 255},
         WaterModel(256)},
        {"NoiseC",
         none,
         [](TransitionTest& f) -> CTransition& {
             // Seeded before the start so that the transition's first noise matches the model's.
             pixel_ops::SetNoiseState(kNoiseSeed);
             f.m_set->noise.Start(512, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->noise;
         },
         {1, 100, 255, 256, 400, 510},
         NoiseModel(512)},
        {"Scroll",
         big,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->scroll.Start(360, kX0, kY0, kX1, kY1, &f.m_dst, &f.m_big, 1);
             return f.m_set->scroll;
         },
         {10, 180, 360},
         ScrollModel(360)},
        {"ImageCross",
         pictures,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->imageCross.Start(512, "guide.bmp", &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->imageCross;
         },
         {1, 200, 300, 511},
         ImageCrossModel(512)},
        {"ImageCross2Bottom",
         pictures,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->imageSlide.Start(90, "grad.bmp", &f.m_dst, &f.m_a, &f.m_b, 3, 1);
             return f.m_set->imageSlide;
         },
         {10, 40, 90},
         ImageSlideModel(90, 3, kW, kH)},
        {"ImageCross2RightSmallGradient",
         pictures,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->imageSlide.Start(120, "small.bmp", &f.m_dst, &f.m_a, &f.m_b, 0, 1);
             return f.m_set->imageSlide;
         },
         {10, 50, 120},
         ImageSlideModel(120, 0, kW - 8, kH - 4)},
        {"Pattern",
         pictures,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->pattern.Start(40, "sheet.bmp", kSheetFrames, kTile, kTile, &f.m_dst, &f.m_b,
                                    1);
             return f.m_set->pattern;
         },
         {10, 20, 30},
         PatternModel(40)},
    };
}

class TransitionFrames : public TransitionTest, public ::testing::WithParamInterface<size_t> {
protected:
    // The list is built once and outlives the tests, so the returned reference stays valid.
    const FrameCase& Case() {
        static const std::vector<FrameCase> cases = Cases();
        return cases[GetParam()];
    }
};

TEST_P(TransitionFrames, FramesFollowTheArithmeticAndTheFinishWakesTheWaiterOnce) {
    const FrameCase& c = Case();
    c.prepare(*this);
    CTransition& t = c.start(*this);
    Wait(t);
    EXPECT_EQ(m_running, 1);
    EXPECT_TRUE(m_tasks.HasTask(&t));
    EXPECT_TRUE(m_listeners.Contains(&t));
    Frames so_far;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        // Added before the model runs, since its last entry is the frame being checked.
        so_far.push_back(c.frames[i]);
        // Cleared before each frame, so a dirty mark can only come from this frame's own drawing.
        m_dst.ClearDirty();
        FrameAt(c.frames[i]);
        EXPECT_EQ(Read(m_dst), c.model(*this, so_far)) << "frame at " << c.frames[i] << " ms";
        EXPECT_TRUE(m_dst.IsDirty()) << "frame at " << c.frames[i] << " ms";
        const bool last = i + 1 == c.frames.size();
        EXPECT_EQ(t.Running(), last ? 0 : 1) << "frame at " << c.frames[i] << " ms";
        EXPECT_EQ(m_waiter.Done(), last ? 1 : 0) << "frame at " << c.frames[i] << " ms";
    }
    EXPECT_EQ(m_running, 0);
    EXPECT_EQ(t.Link().Target(), nullptr);
    EXPECT_FALSE(m_tasks.HasTask(&t));
    // Nothing more happens later: the waiter is not woken again, the picture stays.
    const Img final = Read(m_dst);
    m_waiter.SetDone(0);
    FrameAt(c.frames.back() + 5000);
    EXPECT_EQ(m_waiter.Done(), 0);
    EXPECT_EQ(Read(m_dst), final);
}

TEST_P(TransitionFrames, EnterOrAClickEndsItOnTheNextFrameWithTheFinalPicture) {
    const FrameCase& c = Case();
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "click" : "Enter");
        // The first round leaves the final picture here; starting from A again keeps it from
        // passing for the second.
        Make(m_dst, m_imgA);
        m_waiter.SetDone(0);
        c.prepare(*this);
        CTransition& t = c.start(*this);
        Wait(t);
        FrameAt(c.frames[0]);
        if (click)
            Send(WM_LBUTTONUP);
        else
            Send(WM_KEYUP, VK_RETURN);
        // The message is only recorded here; the frame after it does the finishing.
        EXPECT_EQ(t.SkipRequested(), 1);
        FrameAt(c.frames[0] + 1);
        EXPECT_EQ(t.Running(), 0);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_EQ(m_running, 0);
        // The expected picture comes from the full list of times, so a skipped run must look just
        // like one that ran its course.
        EXPECT_EQ(Read(m_dst), c.model(*this, c.frames));
    }
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
    // A list of its own, but from the same function and in the same order as the one Case() holds,
    // so an index names the case it runs.
    static const std::vector<FrameCase> cases = Cases();
    return cases[info.param].name;
}

// The range follows the size of the list, so a case added to Cases() runs without a count to
// update.
INSTANTIATE_TEST_SUITE_P(All, TransitionFrames, ::testing::Range<size_t>(0, Cases().size()),
                         CaseName);

}  // namespace
