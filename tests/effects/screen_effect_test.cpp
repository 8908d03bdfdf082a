// The screen effects frame by frame on the virtual clock: first, middle and last frames against
// models written from the effects' arithmetic, skipping, the waiter woken once, the clock's wrap,
// the script's effect arguments (also malformed ones) and the two scene switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/adv_system_app.h"
#include "core/error_log.h"
#include "core/random.h"
#include "effects/geometry_ops.h"
#include "transition_fixture.h"

using namespace tessaroy;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Frames = std::vector<uint32_t>;
using Model = std::function<Img(TransitionTest&, const Frames&)>;

// One row of the table the parameterised tests run on. prepare goes first because it may replace
// the pictures, then start launches the effect. model is handed the frames seen so far and replays
// them from the beginning, so a row needs no state of its own between frames.
struct EffectCase {
    const char* name;
    std::function<void(TransitionTest&)> prepare;  // pictures of another size
    std::function<CTransition&(TransitionTest&)> start;
    Frames frames;    // elapsed times; the last one finishes
    Model model;      // the destination after the last of the given frames
    bool skipShowsB;  // a skip ends on B upright; otherwise the last frame stays
};

// --- models ---

// The picture moved by (ox, oy), black where nothing of it lands.
Img Shifted(const Img& b, int32_t ox, int32_t oy) {
    Img out(b.w, b.h);
    for (int32_t y = 0; y < b.h; ++y)
        for (int32_t x = 0; x < b.w; ++x) {
            // Works backwards from the destination pixel to its source, so each destination pixel
            // is written once. With ox = 20, column 20 takes source column 0, and columns 0 to 19
            // fall outside and turn black.
            const int32_t sx = x - ox, sy = y - oy;
            out.At(x, y) = sx >= 0 && sx < b.w && sy >= 0 && sy < b.h ? b.At(sx, sy) : 0;
        }
    return out;
}

// Indexed by phase, 0 to 16. Neighbouring entries come in pairs because the sign alternates by
// phase: +20, -20, +15, -15 and so on. The closing 0 makes the last phase show B unshifted.
constexpr int32_t kShakeAmplitude[17] = {20, 20, 15, 15, 10, 10, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0};

// Frames at 0 and 20 ms, then every 45 ms: the first frame draws phase 0 and moves on at once,
// then each phase lasts 45 ms, so the frame at 45 k draws phase k and the one at 720 the last.
Frames ShakeFrames() {
    Frames f{0, 20};
    for (uint32_t k = 1; k <= 16; ++k) f.push_back(45 * k);
    return f;
}
// The phase drawn by the frame at e ms of a single cycle, for the times in ShakeFrames: 0 gives 0,
// 20 and 45 give 1, 90 gives 2, 720 gives 16. From 765 on the result would run past the end of
// kShakeAmplitude.
int32_t ShakePhaseAt(uint32_t e) {
    return e == 0 ? 0 : e < 45 ? 1 : int32_t(e / 45);
}

// The values the story's sequence will give the effect, one per frame of the both-ways shake.
std::vector<int> g_rand;
constexpr unsigned kRandSeed = 4242;
// Draws the expected numbers from a separate generator, then puts the story's generator at the
// start of the same sequence. It has to run right before the effect starts, since a draw in
// between would put the two out of step. The 64 values cover the 18 frames of ShakeFrames.
void SeedRand() {
    CRandom next(kRandSeed);
    g_rand.clear();
    for (int i = 0; i < 64; ++i) g_rand.push_back(next.Next());
    StoryRandom().Seed(kRandSeed);
}

// The expected picture depends on the newest frame alone: B is moved afresh from its own pixels
// each time, so shifts do not add up. Mode 0 is sideways, 1 is up and down, and other values are
// both.
Model ShakeModel(int32_t mode) {
    return [=](TransitionTest& f, const Frames& fr) {
        const int32_t phase = ShakePhaseAt(fr.back());
        const int32_t a = kShakeAmplitude[phase];
        const int32_t sign = phase % 2 == 0 ? 1 : -1;
        if (mode == 0) return Shifted(f.m_imgB, sign * a, 0);
        if (mode == 1) return Shifted(f.m_imgB, 0, sign * a);
        // One number is used per frame, not per phase, so frame n reads g_rand[n - 1] and an odd
        // number turns the sideways move round. The frames at 20 and 45 ms are both phase 1 and
        // may still go to different sides.
        const int32_t h = (g_rand[fr.size() - 1] & 1) ? -a : a;
        return Shifted(f.m_imgB, sign * h, sign * a);
    };
}

// Replays the turn of B about the screen's centre. For t = 2048 a step lasts 2 ms and adds 1, so 1
// ms draws nothing, 300 ms gives 150 and 2046 ms reaches 1023, the end. t must not be 0 here
// because it divides; the effect started with 0 is modelled with 1.
Model RotateModel(uint32_t t, bool reverse) {
    return [=](TransitionTest& f, const Frames& fr) {
        const uint32_t iv = std::max<uint32_t>(1, t >> 10), inc = std::max<uint32_t>(1, 1024 / t);
        // Starts as A and is carried from frame to frame, so whatever a turn leaves unwritten
        // keeps what the earlier frames put there.
        Img own = f.m_imgA;
        for (uint32_t e : fr) {
            if (e / iv == 0) continue;
            // The product is taken in 64 bits and capped before it is narrowed. For t = 1 the
            // increment is 1024, so the first millisecond already lands on 1023.
            const int32_t a = int32_t(std::min<uint64_t>(uint64_t(inc) * (e / iv), 1023));
            // The final step is B itself, not B turned by 1023, which is why the last frame can be
            // compared with B pixel by pixel.
            if (a == 1023) return f.m_imgB;
            pixel_ops::RotateBlt(own.View(), 0, 0, kW / 2, kH / 2, f.m_imgB.View(),
                                 reverse ? 1024 - a : a, 1024.0f, nullptr);
            own.Mask();
        }
        return own;
    };
}

// Replays the zooming blur, in which each drawn frame is mixed into the result of the one before.
// Shrinking from 1024 to 512 in 512 ms moves the zoom by 1 each ms: 824 at 200 ms. Growing from
// 1024 to 2048 in 256 ms moves it by 4: 1224 at 50 ms. z0 and z1 must differ, because their
// distance divides t.
Model BlurModel(uint32_t t, double z0, double z1, int32_t rate, bool rotate) {
    return [=](TransitionTest& f, const Frames& fr) {
        const double diff = std::fabs(z1 - z0);
        const uint32_t iv = std::max<uint32_t>(1, uint32_t(std::trunc(t / diff)));
        const double inc = std::max(1.0, std::trunc(diff / t));
        const uint32_t w = uint32_t(std::clamp(rate, 0, 255));
        // f0 and f1 take turns as the previous result and the new one. f0 begins as B, so the
        // first drawn frame blends B with its zoomed copy.
        Img rotated(kW, kH), f0 = f.m_imgB, f1(kW, kH);
        Img shown = f.m_imgA;  // the command put B on screen before; the fixture starts on A
        int state = 0;
        for (uint32_t e : fr) {
            const uint32_t steps = e / iv;
            if (steps == 0) continue;
            const double zoom =
                z1 > z0 ? std::min(z0 + inc * steps, z1) : std::max(z0 - inc * steps, z1);
            // Reaching the target zoom ends the run without drawing, so the frame before it stays
            // on screen.
            if (zoom == z1) break;
            // The spin is taken from the zoom itself, its whole part modulo 1024: zoom 1224 gives
            // angle 200, and zoom 2044 gives 1020.
            const int32_t angle = rotate ? int32_t(int64_t(std::trunc(zoom)) & 1023) : 0;
            pixel_ops::RotateBlt(rotated.View(), 0, 0, kW / 2, kH / 2, f.m_imgB.View(), angle,
                                 float(zoom), nullptr);
            rotated.Mask();
            // Writes into the buffer that does not hold the previous result. Flipping state
            // afterwards makes this frame the input of the next.
            Img& next = state == 0 ? f1 : f0;
            next = Mix(state == 0 ? f0 : f1, rotated, w);
            shown = next;
            state ^= 1;
        }
        return shown;
    };
}

// The sliding blur on a 100 x 40 screen.
constexpr int32_t kSW = 100, kSH = 40;

// Replaces the fixture's pictures and surfaces together, so that the models, which read m_imgA and
// m_imgB, match what the effect draws. On this size the shift ends at 10 pixels sideways and at 4
// downwards, a tenth of each side.
void ShiftScreen(TransitionTest& f) {
    f.m_imgA = RandomImg(11, kSW, kSH);
    f.m_imgB = RandomImg(12, kSW, kSH);
    f.Make(f.m_dst, f.m_imgA);
    f.Make(f.m_b, f.m_imgB);
}

// dst over the area = X there mixed with Y at (x + ox, y + oy), for x < w, y < h from (l, t).
void MixArea(Img& dst, const Img& x, int32_t l, int32_t t, int32_t w, int32_t h, const Img& y,
             int32_t ox, int32_t oy, uint32_t rate) {
    // The callers pass three different pictures as dst, x and y, so writing dst cannot change a
    // pixel that is still to be read. Pixels outside the area keep their old contents.
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
            dst.At(l + i, t + j) = MixPixel(x.At(l + i, t + j), y.At(ox + i, oy + j), rate);
}

// Replays the sliding blur, whose shift grows to a tenth of the side L within t. For t = 50 and L
// = 100 a step is 500 / 100 = 5 ms: 25 ms shifts by 5, 49 ms by 9, and 50 ms reaches 10 and ends.
Model ShiftBlurModel(uint32_t t, bool vertical, int32_t rate) {
    return [=](TransitionTest& f, const Frames& fr) {
        // The time is multiplied by ten because the shift covers a tenth of the side; 64 bits keep
        // the product of a long time from wrapping. A time of 0 counts as 1 ms.
        const uint64_t tt = uint64_t(std::max<uint32_t>(t, 1)) * 10;
        const uint32_t L = vertical ? kSH : kSW;
        const uint64_t iv = std::max<uint64_t>(1, tt / L), inc = std::max<uint64_t>(1, L / tt);
        const uint32_t w = uint32_t(std::clamp(rate, 0, 255));
        // Three pictures rotate through the roles, all starting as B. Every drawn frame does two
        // mixes, the second using the result of the first, and the picture it shows is the base of
        // the next state's first mix: p2, then p1, then p0.
        Img p0 = f.m_imgB, p1 = f.m_imgB, p2 = f.m_imgB;
        Img shown = f.m_imgA;
        int state = 0;
        for (uint32_t e : fr) {
            int64_t d = int64_t(inc * (e / iv));
            if (d == 0) continue;
            d = std::min<int64_t>(d, L / 10);
            // The frame that reaches the limit draws nothing, so the previous frame's picture
            // remains.
            if (d == L / 10) break;
            const int32_t dx = vertical ? 0 : int32_t(d), dy = vertical ? int32_t(d) : 0;
            // The area shrinks by the shift, so reading or writing at x + dx and y + dy stays
            // inside the picture.
            const int32_t aw = kSW - dx, ah = kSH - dy;
            if (state == 0) {
                MixArea(p1, p0, 0, 0, aw, ah, p2, dx, dy, w);
                MixArea(p2, p1, dx, dy, aw, ah, p0, 0, 0, w);
                shown = p2;
            } else if (state == 1) {
                MixArea(p0, p2, 0, 0, aw, ah, p1, dx, dy, w);
                MixArea(p1, p0, dx, dy, aw, ah, p2, 0, 0, w);
                shown = p1;
            } else {
                MixArea(p2, p1, 0, 0, aw, ah, p0, dx, dy, w);
                MixArea(p0, p2, dx, dy, aw, ah, p1, 0, 0, w);
                shown = p0;
            }
            state = (state + 1) % 3;
        }
        return shown;
    };
}

// The rings over B at amplitude a (already in 0..255), phase from the elapsed time.
Img Rippled(const Img& b, int32_t a, uint32_t e) {
    // The phase runs backwards by one unit per 10 ms and is cut towards zero: 0 at 1 ms, -2 at 20
    // ms, -10 at 100 ms and still -10 at 101 ms.
    const int32_t phi = int32_t(std::trunc(-0.1 * e));
    Img out(b.w, b.h);
    // Works in blocks of 2 x 2 pixels that share one shift, so width and height must be even or
    // the last block would write outside.
    for (int32_t y = 0; y < b.h; y += 2)
        for (int32_t x = 0; x < b.w; x += 2) {
            // Distance from the centre picks the ring: at distance 10 it is 32 * 5 = 160. A full
            // wave of 1024 units therefore spans 64 pixels.
            const int64_t dx = x - b.w / 2, dy = y - b.h / 2;
            const int32_t ring =
                32 * int32_t(std::trunc(std::sqrt(double(dx * dx + dy * dy)) * 0.5));
            // The mask brings a negative sum back into the table of one turn, for example 0 - 2
            // becomes 1022. s runs from 0 to 254.
            const int32_t s =
                int32_t(std::trunc((std::sin(((ring + phi) & 1023) * kTwoPi / 1024) + 1) * 127));
            // Around the middle value 128 the block moves left or right: at a = 40 by at most 20
            // pixels one way and 19 the other. The clamp stops at b.w - 2 because the block reads
            // two columns, so blocks near the edges repeat the border.
            const int32_t xp = std::clamp(x + a * (s - 128) / 255, 0, b.w - 2);
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c) out.At(x + c, y + r) = b.At(xp + c, y + r);
        }
    return out;
}

// The rings are always computed from B, not from the frame before, so the newest elapsed time is
// enough.
Model RippleModel(int32_t a) {
    return [=](TransitionTest& f, const Frames& fr) { return Rippled(f.m_imgB, a, fr.back()); };
}

// Builds the table anew on each call. Where an effect is started with an out-of-range value, its
// model gets the value it should count as, so the row also checks the clamping.
std::vector<EffectCase> Cases() {
    auto none = [](TransitionTest&) {};
    return {
        {"ShakeX", none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->shake.Start(0, 1, &f.m_dst, &f.m_b, 1);
             return f.m_set->shake;
         },
         ShakeFrames(), ShakeModel(0), true},
        {"ShakeY", none,
         [](TransitionTest& f) -> CTransition& {
             // A cycle count of 0 runs one cycle: the frames and the finish at 720 ms are the same
             // as for a count of 1.
             f.m_set->shake.Start(1, 0, &f.m_dst, &f.m_b, 1);
             return f.m_set->shake;
         },
         ShakeFrames(), ShakeModel(1), true},
        {"ShakeBoth", none,
         [](TransitionTest& f) -> CTransition& {
             SeedRand();
             // Mode 7 is neither 0 nor 1 and so shakes both ways. The seeding belongs here because
             // the skip test starts the effect twice and each start needs the sequence from its
             // beginning.
             f.m_set->shake.Start(7, 1, &f.m_dst, &f.m_b, 1);
             return f.m_set->shake;
         },
         ShakeFrames(), ShakeModel(2), true},
        {"Rotate",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->rotate.Start(2048, 0, &f.m_dst, &f.m_b, 1);
             return f.m_set->rotate;
         },
         {1, 2, 300, 1000, 2046},
         RotateModel(2048, false),
         true},
        {"RotateWatchR",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->rotate.Start(2048, 1, &f.m_dst, &f.m_b, 1);
             return f.m_set->rotate;
         },
         {2, 300, 1000, 2046},
         RotateModel(2048, true),
         true},
        {"RotateInNoTime",
         none,
         [](TransitionTest& f) -> CTransition& {
             // A time of 0 is taken as 1 ms, so the frame at 1 ms already finishes on B.
             f.m_set->rotate.Start(0, 0, &f.m_dst, &f.m_b, 1);
             return f.m_set->rotate;
         },
         {1},
         RotateModel(1, false),
         true},
        {"BlurShrinking",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->blur.Start(512, 1024.0f, 512.0f, &f.m_dst, &f.m_b, 128, 0, 1);
             return f.m_set->blur;
         },
         {1, 2, 200, 511, 512},
         BlurModel(512, 1024, 512, 128, false),
         false},
        {"BlurGrowingWithSpin",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->blur.Start(256, 1024.0f, 2048.0f, &f.m_dst, &f.m_b, 100, 1, 1);
             return f.m_set->blur;
         },
         {1, 2, 50, 255, 256},
         BlurModel(256, 1024, 2048, 100, true),
         false},
        {"BlurRateAbove255",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->blur.Start(512, 1024.0f, 512.0f, &f.m_dst, &f.m_b, 300, 0, 1);
             return f.m_set->blur;
         },
         {1, 100, 512},
         BlurModel(512, 1024, 512, 255, false),
         false},
        {"BlurRateBelow0",
         none,
         [](TransitionTest& f) -> CTransition& {
             // Rate -7 counts as 0. Three drawn frames use both buffers in turn, so a buffer that
             // had not taken over B would show.
             f.m_set->blur.Start(512, 1024.0f, 512.0f, &f.m_dst, &f.m_b, -7, 0, 1);
             return f.m_set->blur;
         },
         {1, 2, 3, 512},
         BlurModel(512, 1024, 512, 0, false),
         false},
        {"Blur2Horizontal",
         ShiftScreen,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->shiftBlur.Start(50, &f.m_dst, &f.m_b, 0, 160, 1);
             return f.m_set->shiftBlur;
         },
         {5, 10, 25, 40, 49, 50},
         ShiftBlurModel(50, false, 160),
         false},
        {"Blur2Vertical",
         ShiftScreen,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->shiftBlur.Start(20, &f.m_dst, &f.m_b, 1, 999, 1);
             return f.m_set->shiftBlur;
         },
         {5, 10, 15, 20},
         ShiftBlurModel(20, true, 255),
         false},
        {"Ripple",
         none,
         [](TransitionTest& f) -> CTransition& {
             // The ripple still runs at exactly 100 ms and ends on the frame after. At 101 ms the
             // phase is the same as at 100, so the model needs no separate rule for the finishing
             // frame.
             f.m_set->water.StartRipple(100, 40, &f.m_dst, &f.m_b, 1);
             return f.m_set->water;
         },
         {1, 50, 100, 101},
         RippleModel(40),
         false},
        {"RippleAmplitudeAbove255",
         none,
         [](TransitionTest& f) -> CTransition& {
             // Time 0 is 1 ms, so the frame at 1 ms still draws and the one at 2 ms finishes.
             // Amplitude 300 is cut to 255.
             f.m_set->water.StartRipple(0, 300, &f.m_dst, &f.m_b, 1);
             return f.m_set->water;
         },
         {1, 2},
         RippleModel(255),
         false},
        {"RippleAmplitudeBelow0",
         none,
         [](TransitionTest& f) -> CTransition& {
             f.m_set->water.StartRipple(30, -5, &f.m_dst, &f.m_b, 1);
             return f.m_set->water;
         },
         {1, 31},
         RippleModel(0),
         false},
    };
}

// The parameter is an index into the table, not the row itself.
class EffectFrames : public TransitionTest, public ::testing::WithParamInterface<size_t> {
protected:
    const EffectCase& Case() {
        // Built on first use and kept for the whole run, so the returned reference stays valid
        // throughout a test.
        static const std::vector<EffectCase> cases = Cases();
        return cases[GetParam()];
    }
};

// Walks through a row's frames and compares the whole destination after each. Until the last one
// the effect must count as running and the waiter must stay asleep; the last one has to end both,
// clear the link and take the task off the list.
TEST_P(EffectFrames, FramesFollowTheArithmeticAndTheFinishWakesTheWaiterOnce) {
    const EffectCase& c = Case();
    c.prepare(*this);
    CTransition& t = c.start(*this);
    Wait(t);
    EXPECT_EQ(m_running, 1);
    EXPECT_TRUE(m_tasks.HasTask(&t));
    EXPECT_TRUE(m_listeners.Contains(&t));
    Frames so_far;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        so_far.push_back(c.frames[i]);
        FrameAt(c.frames[i]);
        EXPECT_EQ(Read(m_dst), c.model(*this, so_far)) << "frame at " << c.frames[i] << " ms";
        const bool last = i + 1 == c.frames.size();
        EXPECT_EQ(t.Running(), last ? 0 : 1) << "frame at " << c.frames[i] << " ms";
        EXPECT_EQ(m_waiter.Done(), last ? 1 : 0) << "frame at " << c.frames[i] << " ms";
    }
    EXPECT_EQ(m_running, 0);
    EXPECT_EQ(t.Link().Target(), nullptr);
    EXPECT_FALSE(m_tasks.HasTask(&t));
    const Img final = Read(m_dst);
    // Clearing the flag by hand makes a second wake-up visible: a frame 5 s later must neither set
    // it again nor touch the picture.
    m_waiter.SetDone(0);
    FrameAt(c.frames.back() + 5000);
    EXPECT_EQ(m_waiter.Done(), 0);
    EXPECT_EQ(Read(m_dst), final);
}

// Runs each row twice, once per kind of input. The destination, the waiter and the pictures are
// set up again for the second pass, because the first leaves its final frame and a set flag
// behind.
TEST_P(EffectFrames, EnterOrAClickEndsItOnTheNextFrame) {
    const EffectCase& c = Case();
    // With a single frame the effect is over before an input could arrive.
    if (c.frames.size() < 2) GTEST_SKIP() << "ends on its first frame";
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "click" : "Enter");
        Make(m_dst, m_imgA);
        m_waiter.SetDone(0);
        c.prepare(*this);
        CTransition& t = c.start(*this);
        Wait(t);
        FrameAt(c.frames[0]);
        // Kept for the effects that do not end on B: the skipping frame must leave exactly this
        // picture, although 1 ms later the zoom blurs would otherwise have drawn another step.
        const Img first = Read(m_dst);
        if (click)
            Send(WM_LBUTTONUP);
        else
            Send(WM_KEYUP, VK_RETURN);
        // The input takes effect on the next frame, so one more has to run before the end is
        // checked.
        FrameAt(c.frames[0] + 1);
        EXPECT_EQ(t.Running(), 0);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_EQ(m_running, 0);
        EXPECT_EQ(Read(m_dst), c.skipShowsB ? m_imgB : first);
    }
}

// Supplies the readable part of each test's name from the same index the test uses.
std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
    static const std::vector<EffectCase> cases = Cases();
    return cases[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(All, EffectFrames, ::testing::Range<size_t>(0, Cases().size()), CaseName);

using ScreenEffectTest = TransitionTest;

TEST_F(ScreenEffectTest, ShakePhasesKeepTheirPaceAcrossTheClockWrap) {
    // Set before the start, so the effect's own start time lies just below the wrap: 30 ms later
    // the clock shows its highest value, and at 31 ms it shows 0.
    m_clock.Set(0xFFFFFFFFu - 30);
    m_set->shake.Start(0, 1, &m_dst, &m_b, 1);
    Wait(m_set->shake);
    FrameAt(0);
    EXPECT_EQ(Read(m_dst), Shifted(m_imgB, 20, 0));
    // The clock wraps 31 ms in; phase 1 still lasts its 45 ms.
    for (uint32_t e : {10u, 30u, 31u, 40u, 45u}) {
        FrameAt(e);
        // Phase() gives the phase the next frame will draw. At 45 ms the picture is still that of
        // phase 1, while the counter has already moved to 2.
        EXPECT_EQ(m_set->shake.Phase(), e < 45 ? 1 : 2) << e;
        EXPECT_EQ(Read(m_dst), Shifted(m_imgB, -20, 0)) << e;
    }
    FrameAt(50);
    EXPECT_EQ(Read(m_dst), Shifted(m_imgB, 15, 0));
}

// The second cycle is longer than the first. Phase 0 of the first is left at once, so that cycle
// takes 16 * 45 = 720 ms, while the second gives all 17 phases 45 ms and ends at 720 + 765 = 1485
// = 45 * 33.
TEST_F(ScreenEffectTest, ShakeCyclesRepeatThePhasesAndEndUnshifted) {
    m_set->shake.Start(0, 2, &m_dst, &m_b, 1);
    Wait(m_set->shake);
    // First cycle: 0 ms to 720 ms; the second starts at phase 0 and lasts 17 phases.
    for (uint32_t k = 0; k <= 16; ++k) FrameAt(45 * k);
    EXPECT_EQ(m_set->shake.Phase(), 0);
    EXPECT_EQ(m_set->shake.Cycles(), 1);
    // Phase 0 comes round again with its full amplitude of 20 to the right.
    FrameAt(730);
    EXPECT_EQ(Read(m_dst), Shifted(m_imgB, 20, 0));
    for (uint32_t k = 17; k < 33; ++k) FrameAt(45 * k);
    EXPECT_EQ(m_set->shake.Running(), 1);
    EXPECT_EQ(m_waiter.Done(), 0);
    FrameAt(45 * 33);
    EXPECT_EQ(m_set->shake.Running(), 0);
    EXPECT_EQ(m_waiter.Done(), 1);
    EXPECT_EQ(Read(m_dst), m_imgB);
}

// The water transition and the ripple share one object: either start ends the other first, each
// with its own final picture, and wakes its waiter.
TEST_F(ScreenEffectTest, RippleAndWaterTransitionEndEachOtherCleanly) {
    m_set->water.Start(256, &m_dst, &m_a, &m_b, 3, 1);
    Wait(m_set->water);
    FrameAt(100);
    CEffectLink second;
    // The checks right after this call run before another frame, so the start itself must have
    // finished the transition: B is on screen and the waiter is woken.
    m_set->water.StartRipple(50, 30, &m_dst, &m_b, 1);
    EXPECT_EQ(m_waiter.Done(), 1);
    EXPECT_EQ(Read(m_dst), m_imgB);
    // A second link tells the ripple's wake-up from the transition's. The start time is reset as
    // well, so that FrameAt counts from the ripple's start.
    m_set->water.Link().SetTarget(&second);
    m_startTime = m_clock.Now();
    FrameAt(20);
    const Img rippled = Rippled(m_imgB, 30, 20);
    EXPECT_EQ(Read(m_dst), rippled);
    // Now the transition again: the ripple leaves its frame, and the transition runs whole.
    CEffectLink third;
    // Starting over the ripple wakes its waiter but draws nothing, since a ripple that is cut
    // short keeps its last frame.
    m_set->water.Start(256, &m_dst, &m_a, &m_b, 3, 1);
    EXPECT_EQ(second.Done(), 1);
    EXPECT_EQ(Read(m_dst), rippled);
    m_set->water.Link().SetTarget(&third);
    m_startTime = m_clock.Now();
    for (uint32_t e = 10; e <= 260; e += 10) FrameAt(e);
    EXPECT_EQ(third.Done(), 1);
    EXPECT_EQ(Read(m_dst), m_imgB);
}

// Ten times a long duration must not wrap into a short one.
TEST_F(ScreenEffectTest, ShiftBlurOfAVeryLongTimeStaysStill) {
    // 429496730 * 10 is 4294967300, which in 32 bits would wrap to 4 and end the effect at once.
    // Unwrapped, a single step lasts far longer than the 1000 ms tried here, so nothing is drawn.
    m_set->shiftBlur.Start(429496730, &m_dst, &m_b, 0, 128, 1);
    Wait(m_set->shiftBlur);
    FrameAt(1000);
    EXPECT_EQ(m_set->shiftBlur.Running(), 1);
    EXPECT_EQ(Read(m_dst), m_imgA);
}

// Covers a missing picture, one without pixels, a missing destination and a blur with no distance
// to travel. All must still run through the normal finish on their first frame, so that a waiting
// script goes on, and must leave A untouched.
TEST_F(ScreenEffectTest, WithoutPicturesEveryEffectEndsOnItsFirstFrame) {
    CDirectDrawSurface empty;
    const std::vector<std::pair<const char*, std::function<CTransition&()>>> starts = {
        {"shake without B",
         [&]() -> CTransition& {
             m_set->shake.Start(2, 3, &m_dst, nullptr, 1);
             return m_set->shake;
         }},
        {"rotate of an empty B",
         [&]() -> CTransition& {
             m_set->rotate.Start(100, 0, &m_dst, &empty, 1);
             return m_set->rotate;
         }},
        {"blur without destination",
         [&]() -> CTransition& {
             m_set->blur.Start(100, 1024.0f, 2048.0f, nullptr, &m_b, 10, 1, 1);
             return m_set->blur;
         }},
        {"blur2 without B",
         [&]() -> CTransition& {
             m_set->shiftBlur.Start(100, &m_dst, nullptr, 1, 10, 1);
             return m_set->shiftBlur;
         }},
        {"ripple without destination",
         [&]() -> CTransition& {
             m_set->water.StartRipple(100, 10, nullptr, &m_b, 1);
             return m_set->water;
         }},
        {"blur of one zoom",
         [&]() -> CTransition& {
             m_set->blur.Start(100, 700.0f, 700.0f, &m_dst, &m_b, 10, 1, 1);
             return m_set->blur;
         }},
    };
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        m_waiter.SetDone(0);
        CTransition& t = start();
        Wait(t);
        FrameAt(1);
        EXPECT_EQ(t.Running(), 0);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_EQ(m_running, 0);
        EXPECT_EQ(Read(m_dst), m_imgA);
    }
}

// Every format and GDI mode: the effects that end on B, or draw only B at their arguments, show
// B exactly, so the bitmaps' round trip and the shifts keep whole pixels.
class EffectFormats : public TransitionTest, public ::testing::WithParamInterface<int32_t> {
public:
    // The surfaces made by the base set-up are released before the device is started in the format
    // under test. B is then made again; the destination follows in each case, and m_a is not
    // needed because these effects take no second picture.
    void SetUp() override {
        TransitionTest::SetUp();
        m_a.Release();
        m_b.Release();
        m_dst.Release();
        StartDevice(GetParam());
        Raw(m_b, 12);
    }
};

// Rate 0 and amplitude 0 turn the mixing and the shifting into plain copies of B, so those effects
// can be held to the same exact result as the shake and the rotation.
TEST_P(EffectFormats, RunsEndShowingB) {
    const std::vector<std::pair<const char*, std::function<CTransition&()>>> cases = {
        {"Shake",
         [this]() -> CTransition& {
             m_set->shake.Start(2, 1, &m_dst, &m_b, 1);
             return m_set->shake;
         }},
        {"Rotate",
         [this]() -> CTransition& {
             m_set->rotate.Start(300, 1, &m_dst, &m_b, 1);
             return m_set->rotate;
         }},
        {"Blur at rate 0",
         [this]() -> CTransition& {
             m_set->blur.Start(300, 1024.0f, 600.0f, &m_dst, &m_b, 0, 1, 1);
             return m_set->blur;
         }},
        {"Blur2 at rate 0",
         [this]() -> CTransition& {
             m_set->shiftBlur.Start(30, &m_dst, &m_b, 0, 0, 1);
             return m_set->shiftBlur;
         }},
        {"Ripple of amplitude 0",
         [this]() -> CTransition& {
             m_set->water.StartRipple(300, 0, &m_dst, &m_b, 1);
             return m_set->water;
         }},
    };
    const std::vector<uint32_t> b = Shown(m_b);
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        // The destination gets other pixels before each case, so a B left by the case before
        // cannot pass for this one's result.
        Raw(m_dst, 11);
        m_waiter.SetDone(0);
        CTransition& t = start();
        Wait(t);
        uint32_t frames = 0;
        // The bound of 3000 ms is far beyond the longest run, the shake's 720 ms, so an effect
        // that never ends fails the check below instead of hanging the test.
        for (uint32_t e = 7; e < 3000 && t.Running(); e += 7, ++frames) FrameAt(e);
        EXPECT_GT(frames, 1u);
        EXPECT_EQ(t.Running(), 0);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_TRUE(Shown(m_dst) == b);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EffectFormats, ::testing::ValuesIn(kAllFormats));

// --- the script's arguments ---

struct ArgumentCase {
    const char* name;
    std::vector<std::string_view> args;
    bool runsAfterFirstFrame;
    std::function<Img(TransitionTest&)> firstFrame;  // the destination after the frame at 1 ms
};

// Starts each effect by name, as the script does, and judges the parsed arguments by the first
// frame. The spellings Shake, SHAKE and shake must all be found, and missing or unreadable words
// must fall back to usable values.
TEST_F(ScreenEffectTest, ScriptArgumentsPickTheEffectAndItsStartValues) {
    const std::vector<ArgumentCase> cases = {
        {"Shake", {"X", "1"}, true, [](TransitionTest& f) { return Shifted(f.m_imgB, 20, 0); }},
        {"SHAKE", {"y", "0"}, true, [](TransitionTest& f) { return Shifted(f.m_imgB, 0, 20); }},
        // No option word: both ways, whose first frame moves B down and to a random side.
        {"shake",
         {},
         true,
         [](TransitionTest& f) { return Shifted(f.m_imgB, (g_rand[0] & 1) ? -20 : 20, 20); }},
        // The time is the third token whatever the option; 0 is 1 ms: upright at once.
        {"Rotate", {"WatchR", "0"}, false, [](TransitionTest& f) { return f.m_imgB; }},
        // Equal zooms end at once on the scene the command put on screen.
        {"Blur",
         {"ON", "1024", "1024", "128", "100"},
         false,
         [](TransitionTest& f) { return f.m_imgB; }},
        // Amplitude 300 is 255; the missing time is 1 ms, so the frame at 1 ms still runs.
        {"Water", {"300"}, true, [](TransitionTest& f) { return Rippled(f.m_imgB, 255, 1); }},
        // Rate "abc" reads 0 and the time -5 is 1 ms: a shift of 3 is the limit at once.
        {"Blur2", {"x", "abc", "-5"}, false, [](TransitionTest& f) { return f.m_imgB; }},
        {"Blur2",
         {"y", "99999999999999", "1000"},
         true,
         [](TransitionTest& f) { return f.m_imgB; }},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make(m_dst, m_imgA);
        m_waiter.SetDone(0);
        CTransition* started = nullptr;
        // Reseeded for each case so that g_rand[0] is the number the two-way shake draws on its
        // first frame.
        SeedRand();
        ASSERT_EQ(StartScreenEffect(*m_set, c.name, c.args, &m_dst, &m_b, &m_waiter, &started),
                  ScreenEffectStart::kStarted);
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->Link().Target(), &m_waiter);
        EXPECT_EQ(started->Skippable(), 1);
        m_startTime = m_clock.Now();
        FrameAt(1);
        EXPECT_EQ(Read(m_dst), c.firstFrame(*this));
        EXPECT_EQ(started->Running(), c.runsAfterFirstFrame ? 1 : 0);
        EXPECT_EQ(m_waiter.Done(), c.runsAfterFirstFrame ? 0 : 1);
        // What still runs is cut short before the next case.
        Send(WM_LBUTTONUP);
        FrameAt(2);
        EXPECT_EQ(started->Running(), 0);
    }
    // This reads what the last case left behind: its rate of 99999999999999 must end at 255 and
    // not wrap. The order of the cases therefore matters.
    EXPECT_EQ(m_set->shiftBlur.Rate(), 255);
    // An unknown name starts nothing and leaves the screen alone.
    Make(m_dst, m_imgA);
    CTransition* started = nullptr;
    EXPECT_EQ(StartScreenEffect(*m_set, "Fade", {}, &m_dst, &m_b, &m_waiter, &started),
              ScreenEffectStart::kUnknownName);
    EXPECT_EQ(started, nullptr);
    EXPECT_EQ(m_set->AnyRunning(), 0);
    EXPECT_EQ(Read(m_dst), m_imgA);
}

// --- scene switches ---

TEST_F(ScreenEffectTest, OverlayIsScreenBlendedThenEverythingIsInverted) {
    BmpPicture overlay(kW, kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            overlay.SetPixel(x, y, uint8_t(x * 8), uint8_t(y * 10), uint8_t(x * y));
    overlay.SetPixel(3, 4, 0, 255, 0);  // the colour key: left alone
    AddPictures({{"over.bmp", overlay}});
    // The expected screen blend, channel by channel: 100 under 200 gives 100 + 200 * 155 / 256 =
    // 221. Dividing by 256 rounds down, so 255 over 0 gives 254 and not 255.
    auto screen = [&](int32_t x, int32_t y, uint32_t d) {
        const uint8_t* s = overlay.Pixel(x, y);  // blue, green, red
        if (s[0] == 0 && s[1] == 255 && s[2] == 0) return d;
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t dc = Channel(d, c);
            out |= (dc + s[c] * (255 - dc) / 256) << (8 * c);
        }
        return out;
    };
    Img blended = m_imgA, inverted = m_imgA;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            blended.At(x, y) = screen(x, y, m_imgA.At(x, y));
            // Built from the blended pixel, which fixes the order: inverting first and blending
            // afterwards would give another picture. The mask keeps the unused top byte at zero.
            inverted.At(x, y) = ~blended.At(x, y) & 0xFFFFFF;
        }
    // The explicit length keeps the padding zeros in the string, as in a fixed field of 32 bytes.
    // The name must be read up to the first zero; the next call passes it without padding.
    const std::string field("over.bmp\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32);
    EXPECT_EQ(ApplySceneSwitches(m_dst, 1, field, 0, m_archive->get()), 0);
    EXPECT_EQ(Read(m_dst), blended);
    Make(m_dst, m_imgA);
    EXPECT_EQ(ApplySceneSwitches(m_dst, 1, "over.bmp", 1, m_archive->get()), 0);
    EXPECT_EQ(Read(m_dst), inverted);
    // Switched off, nothing changes; twice inverted is the picture itself.
    Make(m_dst, m_imgA);
    EXPECT_EQ(ApplySceneSwitches(m_dst, 0, "over.bmp", 0, m_archive->get()), 0);
    EXPECT_EQ(Read(m_dst), m_imgA);
    // With the overlay switched off no archive is needed, so a null one must do.
    EXPECT_EQ(ApplySceneSwitches(m_dst, 0, "", 1, nullptr), 0);
    EXPECT_EQ(ApplySceneSwitches(m_dst, 0, "", 1, nullptr), 0);
    EXPECT_EQ(Read(m_dst), m_imgA);
}

// A missing overlay gives the result 1 and an error message with its name, but must not stop the
// second switch from working.
TEST_F(ScreenEffectTest, MissingOverlayIsReportedAndTheInversionStillApplies) {
    AddPictures({});
    EXPECT_EQ(ApplySceneSwitches(m_dst, 1, "gone.bmp", 1, m_archive->get()), 1);
    EXPECT_NE(ErrorLog().LastMessage().find("gone.bmp"), std::string::npos);
    Img inverted = m_imgA;
    for (uint32_t& v : inverted.p) v = ~v & 0xFFFFFF;
    EXPECT_EQ(Read(m_dst), inverted);
    // A full field without a terminator is cut at its 32 bytes.
    const std::string unterminated(40, 'a');
    // The message must hold 32 letters in a row but not 33, which shows that the name was cut at
    // the field's size and not read on to 40.
    EXPECT_EQ(ApplySceneSwitches(m_dst, 1, unterminated, 0, m_archive->get()), 1);
    EXPECT_NE(ErrorLog().LastMessage().find(std::string(32, 'a')), std::string::npos);
    EXPECT_EQ(ErrorLog().LastMessage().find(std::string(33, 'a')), std::string::npos);
}

// The application's set holds the effects beside the transitions, on its loop and flag.
TEST_F(ScreenEffectTest, TheApplicationRunsTheEffectsInItsLoop) {
    CAdvSystemApp app{CommandLine{}};
    CShakeEffect& shake = app.Transitions()->shake;
    shake.Start(0, 1, &m_dst, &m_b, 1);
    Wait(shake);
    EXPECT_EQ(app.TransitionRunning(), 1);
    EXPECT_EQ(app.Transitions()->AnyRunning(), 1);
    EXPECT_TRUE(app.Window().Listeners().Contains(&shake));
    // The clock is set by hand and the application's own task manager is run, because the effect
    // is a task of that loop here.
    m_clock.Set(m_startTime + 1);
    app.TaskManager()->RunPhase(0);
    EXPECT_EQ(Read(m_dst), Shifted(m_imgB, 20, 0));
    // The key goes through the window's listeners, and the shake sees it on its next turn of the
    // loop, where it ends on B.
    app.Window().Listeners().Dispatch(nullptr, WM_KEYUP, VK_RETURN, 0, true);
    m_clock.Set(m_startTime + 2);
    app.TaskManager()->RunPhase(0);
    EXPECT_EQ(app.TransitionRunning(), 0);
    EXPECT_EQ(m_waiter.Done(), 1);
    EXPECT_EQ(Read(m_dst), m_imgB);
}

}  // namespace
