// The life of a transition object beyond one clean run: restarts (after an owner's Kill that the
// list has not swept yet, and while still running), the clock's wrap, pauses on a busy link,
// input that must be ignored, and start arguments from scripts that leave nothing to animate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/adv_system_app.h"
#include "transition_fixture.h"

using namespace tessaroy;

namespace {

using LifecycleTest = TransitionTest;

// Both ends are included, so 30 to 130 at the default step draws eleven frames. The last one falls
// on the end time only when the step lands on it, and a step of 0 would never leave the loop.
void RunFrames(TransitionTest& f, uint32_t from, uint32_t to, uint32_t step = 10) {
    for (uint32_t e = from; e <= to; e += step) f.FrameAt(e);
}

// Between Kill and the next sweep the list still holds the task. Start must not lose the first
// run's wake-up, nor leave a kill flag that would let a later sweep drop the second run.
TEST_F(LifecycleTest, RestartAfterAnUnsweptKillRunsAndWakesBothWaiters) {
    CCrossTransition& cross = m_set->cross;
    cross.Start(100, &m_dst, &m_a, &m_b, 1);
    Wait(cross);
    FrameAt(10);
    // The owner ends it; before any sweep the script starts the same transition again.
    cross.Kill();
    CEffectLink second;
    cross.Start(100, &m_dst, &m_a, &m_b, 1);
    EXPECT_EQ(m_waiter.Done(), 1);  // the first run ended on B and woke its waiter
    EXPECT_EQ(Read(m_dst), m_imgB);
    // Attached after Start, so that ending the first run can only reach m_waiter and this link
    // hears of the second run alone.
    cross.Link().SetTarget(&second);
    Make(m_dst, m_imgA);
    // Wait is not called for the second run, so the time that frames are counted from is moved to
    // the restart by hand.
    m_startTime = m_clock.Now();
    EXPECT_TRUE(m_tasks.HasTask(&cross));
    EXPECT_EQ(cross.Killed(), 0);
    FrameAt(25);
    // 100 ms over 256 steps gives an interval of 1 ms and an increment of 2, so 25 ms comes to
    // level 50.
    EXPECT_EQ(Read(m_dst), Mix(m_imgA, m_imgB, 50));
    RunFrames(*this, 30, 130);
    EXPECT_EQ(second.Done(), 1);
    EXPECT_EQ(m_running, 0);
    EXPECT_EQ(Read(m_dst), m_imgB);
}

TEST_F(LifecycleTest, RestartAfterTheSweepAddsItAgain) {
    CWipeTransition& wipe = m_set->wipe;
    wipe.Start(100, 1, 1, &m_dst, &m_a, &m_b, 1);
    Wait(wipe);
    FrameAt(10);
    wipe.Kill();
    // The list lets go of the wipe before the restart, so Start has to add it again, whereas in
    // the test above it was still listed.
    m_tasks.Sweep();
    ASSERT_FALSE(m_tasks.HasTask(&wipe));
    CEffectLink second;
    wipe.Start(100, 1, 1, &m_dst, &m_a, &m_b, 1);
    wipe.Link().SetTarget(&second);
    m_startTime = m_clock.Now();
    EXPECT_EQ(m_waiter.Done(), 1);
    EXPECT_TRUE(m_tasks.HasTask(&wipe));
    RunFrames(*this, 10, 200);
    EXPECT_EQ(second.Done(), 1);
}

TEST_F(LifecycleTest, ClockWrapDoesNotStallOrEndEarly) {
    // The clock stands 256 ms before its 32-bit wrap. Elapsed time must come from unsigned
    // subtraction: 44 - 0xFFFFFF00 is 300 modulo 2^32, while comparing the two times directly
    // would put the start in the future.
    m_clock.Set(0xFFFFFF00u);
    CCrossTransition& cross = m_set->cross;
    cross.Start(1000, &m_dst, &m_a, &m_b, 1);
    Wait(cross);
    FrameAt(300);  // the clock has wrapped to 44
    ASSERT_LT(m_clock.Now(), 0x1000u);
    // 1000 ms over 256 steps gives 3 ms a level, so 300 ms is level 100.
    EXPECT_EQ(Read(m_dst), Mix(m_imgA, m_imgB, 100));
    EXPECT_EQ(cross.Running(), 1);
    // 764 / 3 is 254, one level short of the end. One millisecond later 765 / 3 reaches 255 and
    // the run is over.
    FrameAt(764);
    EXPECT_EQ(cross.Running(), 1);
    FrameAt(765);
    EXPECT_EQ(cross.Running(), 0);
    EXPECT_EQ(m_waiter.Done(), 1);
}

// A transition's link works both ways: its target is woken at the end, and its own busy and done
// flags hold the transition back while it waits for something else.
TEST_F(LifecycleTest, BusyLinkPausesAndIgnoresSkips) {
    CCrossTransition& cross = m_set->cross;
    cross.Start(1000, &m_dst, &m_a, &m_b, 1);
    Wait(cross);
    FrameAt(30);
    const Img before = Read(m_dst);
    cross.Link().SetBusy(1);
    Send(WM_LBUTTONUP);
    Send(WM_KEYUP, VK_RETURN);
    EXPECT_EQ(cross.SkipRequested(), 0);
    FrameAt(300);
    EXPECT_EQ(Read(m_dst), before);  // paused
    // What it waited for is done: it goes on from the clock.
    cross.Link().SetDone(1);
    // The pause does not move the start time: 301 / 3 is level 100, so the picture jumps there
    // from level 10, where it stood since 30 ms.
    FrameAt(301);
    EXPECT_EQ(cross.Link().Busy(), 0);
    EXPECT_EQ(Read(m_dst), Mix(m_imgA, m_imgB, 100));
    // The click and the key sent during the pause were dropped, not stored. Had they been kept,
    // the run would be skipped on resuming.
    EXPECT_EQ(cross.Skipped(), 0);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(cross.Skipped(), 1);
}

TEST_F(LifecycleTest, OnlyEnterAndTheLeftButtonSkipAndOnlyWhenSkippable) {
    CCrossTransition& cross = m_set->cross;
    cross.Start(1000, &m_dst, &m_a, &m_b, 1);
    Wait(cross);
    cross.SetSkippable(0);
    Send(WM_LBUTTONUP);
    Send(WM_KEYUP, VK_RETURN);
    EXPECT_EQ(cross.SkipRequested(), 0);
    cross.SetSkippable(1);
    // Only releases count, so pressing Enter or the left button does nothing, and neither does
    // releasing another key or the right button.
    Send(WM_KEYDOWN, VK_RETURN);
    Send(WM_KEYUP, VK_SPACE);
    Send(WM_RBUTTONUP);
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(cross.SkipRequested(), 0);
    EXPECT_EQ(cross.Skipped(), 0);
    // Not one of them was taken from the other listeners.
    EXPECT_EQ(cross.WndProc(nullptr, WM_LBUTTONUP, 0, 0), 0);
    // The direct WndProc call above is itself a valid skip: it returns 0, leaving the message to
    // others, and still registers the request.
    EXPECT_EQ(cross.SkipRequested(), 1);
    EXPECT_EQ(cross.Skipped(), 1);
}

TEST_F(LifecycleTest, WithoutNotifyTheWaiterIsLeftAlone) {
    CCrossTransition& cross = m_set->cross;
    cross.Start(10, &m_dst, &m_a, &m_b, 0);
    Wait(cross);
    RunFrames(*this, 10, 100);
    EXPECT_EQ(cross.Running(), 0);
    EXPECT_EQ(m_waiter.Done(), 0);
    // Notify clears the target when it fires, as the next test shows, so a target still in place
    // proves that it was not called.
    EXPECT_EQ(cross.Link().Target(), &m_waiter);
}

TEST_F(LifecycleTest, EffectLinkNotifiesOnce) {
    CEffectLink link, waiter;
    link.Notify();  // no target: nothing
    link.SetTarget(&waiter);
    link.Notify();
    EXPECT_EQ(waiter.Done(), 1);
    EXPECT_EQ(link.Target(), nullptr);
    // Cleared by hand so that a second wake-up would show. The target is gone after the first
    // Notify, so none arrives.
    waiter.SetDone(0);
    link.Notify();
    EXPECT_EQ(waiter.Done(), 0);
}

// Start arguments that leave nothing to animate: the first frame ends on B and wakes the script.
struct Degenerate {
    const char* name;
    // Starts one transition and returns it as the base class, so that a single loop can wait for
    // and check different kinds.
    std::function<CTransition&(TransitionTest&)> start;
};

TEST_F(LifecycleTest, ArgumentsWithNothingToAnimateEndOnBAtTheFirstFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Degenerate> cases = {
        {"equal zooms",
         [](TransitionTest& f) -> CTransition& {
             f.m_set->zoom.Start(500, 300.0f, 300.0f, &f.m_dst, &f.m_b, 1);
             return f.m_set->zoom;
         }},
        {"NaN zoom",
         [nan](TransitionTest& f) -> CTransition& {
             // NaN compares unequal even to itself, so a check for equal zooms alone would let
             // this one through.
             f.m_set->zoomRotate.Start(500, nan, 1024.0f, &f.m_dst, &f.m_b, 1);
             return f.m_set->zoomRotate;
         }},
        {"infinite zoom",
         [inf](TransitionTest& f) -> CTransition& {
             // The missing picture is not what ends this run: the next test starts the same
             // transition without its picture and sees it still running after the first frame. The
             // zoom range decides.
             f.m_set->patternAlpha.Start(500, "none.bmp", 0.0f, inf, &f.m_dst, &f.m_a, &f.m_b, 1,
                                         1);
             return f.m_set->patternAlpha;
         }},
        {"equal pattern zooms",
         [](TransitionTest& f) -> CTransition& {
             f.m_set->patternAlpha.Start(500, "none.bmp", 64.0f, 64.0f, &f.m_dst, &f.m_a, &f.m_b, 0,
                                         1);
             return f.m_set->patternAlpha;
         }},
        {"zero scroll",
         [](TransitionTest& f) -> CTransition& {
             f.m_set->scroll.Start(500, 0, 0, 0, 0, &f.m_dst, &f.m_b, 1);
             return f.m_set->scroll;
         }},
        {"no pattern frames",
         [](TransitionTest& f) -> CTransition& {
             f.m_set->pattern.Start(500, "none.bmp", 0, 8, 8, &f.m_dst, &f.m_b, 1);
             return f.m_set->pattern;
         }},
        {"negative pattern frames",
         [](TransitionTest& f) -> CTransition& {
             // Kept apart from the zero case, since a check for zero alone would miss it.
             f.m_set->pattern.Start(500, "none.bmp", -3, 8, 8, &f.m_dst, &f.m_b, 1);
             return f.m_set->pattern;
         }},
        {"zero tile width",
         [](TransitionTest& f) -> CTransition& {
             f.m_set->pattern.Start(500, "none.bmp", 4, 0, 8, &f.m_dst, &f.m_b, 1);
             return f.m_set->pattern;
         }},
        {"negative tile height",
         [](TransitionTest& f) -> CTransition& {
             f.m_set->pattern.Start(500, "none.bmp", 4, 8, -8, &f.m_dst, &f.m_b, 1);
             return f.m_set->pattern;
         }},
        {"zero duration",
         [](TransitionTest& f) -> CTransition& {
             // For 0 ms the timing rule gives interval 1 and increment 256, so a single
             // millisecond already covers the whole range.
             f.m_set->cross.Start(0, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->cross;
         }},
        {"negative duration",
         [](TransitionTest& f) -> CTransition& {
             // Read as unsigned, -5 would be 4294967291 ms, a run of about 49 days.
             f.m_set->whirl.Start(-5, &f.m_dst, &f.m_a, &f.m_b, 1);
             return f.m_set->whirl;
         }},
        {"missing picture A",
         [](TransitionTest& f) -> CTransition& {
             f.m_set->water.Start(500, &f.m_dst, nullptr, &f.m_b, 3, 1);
             return f.m_set->water;
         }},
    };
    for (const Degenerate& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture and the flag are reset for each case; B or a wake-up left by the case before
        // would otherwise satisfy the checks below.
        Make(m_dst, m_imgA);
        m_waiter.SetDone(0);
        CTransition& t = c.start(*this);
        // The waiter is attached after Start has returned. A wake-up sent from inside Start would
        // miss it, so the end has to come with the frame.
        Wait(t);
        FrameAt(1);
        EXPECT_EQ(t.Running(), 0);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_EQ(m_running, 0);
        EXPECT_EQ(Read(m_dst), m_imgB);
    }
}

TEST_F(LifecycleTest, MissingPicturesStillRunAndEndOnB) {
    // Guide, gradient, pattern and sheet that cannot be read: the transitions run their course.
    std::vector<std::pair<const char*, std::function<CTransition&()>>> cases = {
        {"guide",
         [this]() -> CTransition& {
             m_set->imageCross.Start(100, "none.bmp", &m_dst, &m_a, &m_b, 1);
             return m_set->imageCross;
         }},
        {"gradient",
         [this]() -> CTransition& {
             m_set->imageSlide.Start(100, "none.bmp", &m_dst, &m_a, &m_b, 2, 1);
             return m_set->imageSlide;
         }},
        {"pattern",
         [this]() -> CTransition& {
             m_set->patternAlpha.Start(100, "none.bmp", 0.0f, 1024.0f, &m_dst, &m_a, &m_b, 1, 1);
             return m_set->patternAlpha;
         }},
        {"sheet",
         [this]() -> CTransition& {
             // Five frames of 7 x 7 are valid arguments, so only the sheet is at fault here and
             // the run must not end early.
             m_set->pattern.Start(100, "none.bmp", 5, 7, 7, &m_dst, &m_b, 1);
             return m_set->pattern;
         }},
    };
    for (auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        Make(m_dst, m_imgA);
        m_waiter.SetDone(0);
        CTransition& t = start();
        Wait(t);
        FrameAt(1);
        // This separates a missing picture from arguments with nothing to animate, which are over
        // by this same frame.
        EXPECT_EQ(t.Running(), 1);
        RunFrames(*this, 10, 2000);
        EXPECT_EQ(t.Running(), 0);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_EQ(Read(m_dst), m_imgB);
    }
}

TEST_F(LifecycleTest, ZoomsTooSmallToSeeDrawNothingOfB) {
    CZoomTransition& zoom = m_set->zoom;
    zoom.Start(1000, 0.0f, 0.5f, &m_dst, &m_b, 1);
    Wait(zoom);
    FrameAt(1);
    FrameAt(500);
    // The zoom is given no picture A, so A is seen here only because the destination held it and
    // nothing was drawn over it.
    EXPECT_EQ(Read(m_dst), m_imgA);
    // Shrinking through zero towards a negative zoom: no picture, no spin outside the table.
    zoom.Start(100, 2.0f, -300.0f, &m_dst, &m_b, 1);
    // The first zoom was halfway through its 1000 ms when the second Start came, so this also
    // restarts a running transition.
    Wait(zoom);
    RunFrames(*this, 1, 200, 1);
    EXPECT_EQ(zoom.Running(), 0);
    EXPECT_EQ(m_waiter.Done(), 1);
}

// 100000 pixels: the squared distance needs more than 32 bits. One pixel per millisecond.
TEST_F(LifecycleTest, ScrollOverALongDistanceKeepsItsPace) {
    m_imgBig = RandomImg(3, 64, 48);
    Make(m_big, m_imgBig);
    CScrollTransition& scroll = m_set->scroll;
    scroll.Start(100000, -99990, 0, 10, 0, &m_dst, &m_big, 1);
    Wait(scroll);
    auto window = [this](int32_t x) {
        Img out;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t i = 0; i < kW; ++i) out.At(i, y) = m_imgBig.At(x + i, y);
        return out;
    };
    FrameAt(99995);
    EXPECT_EQ(scroll.Running(), 1);
    EXPECT_EQ(Read(m_dst), window(5));
    FrameAt(99999);
    EXPECT_EQ(Read(m_dst), window(9));
    FrameAt(100000);
    EXPECT_EQ(scroll.Running(), 0);
    EXPECT_EQ(m_waiter.Done(), 1);
    EXPECT_EQ(Read(m_dst), window(10));
}

TEST_F(LifecycleTest, SpinAngleStaysInTheTableForAnyZoom) {
    // The angle is the whole part of the zoom modulo 1024: 1500 - 1024 is 476, and negative values
    // wrap upwards, so -1 gives 1023 and -1500 + 2048 gives 548. 1e30 and NaN fit no integer, and
    // converting them is undefined in C++, so they must be caught first and give 0.
    struct {
        double zoom;
        int32_t angle;
    } cases[] = {{0, 0},       {1500.7, 476}, {-1, 1023},       {-1024.5, 0},
                 {-1500, 548}, {1e30, 0},     {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CZoomRotateTransition::AngleOf(c.zoom), c.angle) << c.zoom;
}

TEST_F(LifecycleTest, GuideWeightsOnBothPaths) {
    // The two blend paths round differently: in these rows the MMX weight equals the plain one or
    // is one lower. A change that makes them agree would alter the pictures of one path.
    struct {
        uint8_t g;
        uint32_t v;
        uint8_t plain, mmx;
    } cases[] = {{255, 255, 255, 254},
                 {128, 100, 50, 50},
                 {0, 511, 255, 254},
                 {200, 300, 210, 209},
                 {255, 511, 255, 255}};
    for (const auto& c : cases) {
        SetBlendPath(BlendPath::kPlain);
        EXPECT_EQ(CImageCrossTransition::Weight(c.g, c.v), c.plain) << int(c.g) << " " << c.v;
        SetBlendPath(BlendPath::kMmx);
        EXPECT_EQ(CImageCrossTransition::Weight(c.g, c.v), c.mmx) << int(c.g) << " " << c.v;
    }
}

TEST_F(LifecycleTest, TimingFollowsTheIntegerRule) {
    // The rows follow integer division with a floor of 1: interval t / n and increment n / t. 1000
    // / 256 gives 3, 256 / 100 gives 2, and 0 ms counts as 1. The largest duration shows that the
    // time stays unsigned.
    struct {
        uint32_t t, n, interval, increment;
    } cases[] = {{1000, 256, 3, 1}, {100, 256, 1, 2}, {1, 256, 1, 256},
                 {0, 256, 1, 256},  {256, 256, 1, 1}, {0xFFFFFFFFu, 53, 81037118, 1}};
    for (const auto& c : cases) {
        const CTransition::Timing t = CTransition::MakeTiming(c.t, c.n);
        EXPECT_EQ(t.interval, c.interval) << c.t;
        EXPECT_EQ(t.increment, c.increment) << c.t;
    }
}

TEST_F(LifecycleTest, RunningFlagFollowsAnyTransition) {
    m_set->circle.Start(100, 0, &m_dst, &m_a, &m_b, 1);
    Wait(m_set->circle);
    EXPECT_EQ(m_running, 1);
    EXPECT_EQ(m_set->AnyRunning(), 1);
    RunFrames(*this, 10, 200);
    EXPECT_EQ(m_running, 0);
    EXPECT_EQ(m_set->AnyRunning(), 0);
    EXPECT_EQ(m_set->All().size(), 19u);  // fifteen transitions, four screen effects
}

}  // namespace

namespace {

// The application's own set: bound to its task list, its window's listeners and its flag.
TEST_F(LifecycleTest, TheApplicationOwnsOneOfEachBoundToItsLoop) {
    // This set belongs to the application and not to the fixture, so its frames are driven through
    // the application's own task list below.
    CAdvSystemApp app{CommandLine{}};
    ASSERT_NE(app.Transitions(), nullptr);
    CCrossTransition& cross = app.Transitions()->cross;
    cross.Start(20, &m_dst, &m_a, &m_b, 1);
    Wait(cross);
    EXPECT_EQ(app.TransitionRunning(), 1);
    EXPECT_TRUE(app.TaskManager()->HasTask(&cross));
    EXPECT_TRUE(app.Window().Listeners().Contains(&cross));
    app.Window().Listeners().Dispatch(nullptr, WM_LBUTTONUP, 0, 0, true);
    // One millisecond into a 20 ms run is far from the end, so it is the click dispatched above
    // that finishes it in this phase.
    m_clock.Set(m_startTime + 1);
    app.TaskManager()->RunPhase(0);
    EXPECT_EQ(app.TransitionRunning(), 0);
    EXPECT_EQ(m_waiter.Done(), 1);
    EXPECT_EQ(Read(m_dst), m_imgB);
    EXPECT_FALSE(app.TaskManager()->HasTask(&cross));
}

}  // namespace
