// The frame limiter on the virtual clock: the 33/34 ms schedule, late frames, the stall rule,
// rate 0 and the clock's wrap.
#include "core/frame_rate.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

using namespace tessaroy;

namespace {

class FrameRateTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentClock(&clock); }
    void TearDown() override { SetCurrentClock(nullptr); }
    // The sleep of one Wait.
    uint32_t WaitSlept(CFrameRate& fr) {
        uint64_t before = clock.TotalSlept();
        fr.Wait();
        return static_cast<uint32_t>(clock.TotalSlept() - before);
    }
    VirtualClock clock{1000};
};

TEST_F(FrameRateTest, ThirtyAndSixtyFramesFollowTheFixedPointSchedule) {
    struct Case {
        uint32_t fps;
        std::vector<uint32_t> targets;
    };
    const Case cases[] = {
        {30, {33, 33, 33, 34, 33, 33, 34, 33, 33, 34}},
        {60, {16, 17, 16, 17, 17, 16, 17, 17, 16, 17}},
    };
    for (const Case& c : cases) {
        CFrameRate fr;
        fr.SetFrameRate(c.fps);
        EXPECT_EQ(fr.Period(), 65536000u / c.fps);
        std::vector<uint32_t> slept;
        for (size_t i = 0; i < c.targets.size(); ++i) slept.push_back(WaitSlept(fr));
        EXPECT_EQ(slept, c.targets) << c.fps << " frames per second";
    }
}

TEST_F(FrameRateTest, ThirtyFramesAverageExactlyOverASecond) {
    CFrameRate fr;
    fr.SetFrameRate(30);
    uint32_t start = GetTime();
    for (int i = 0; i < 300; ++i) fr.Wait();
    // 300 periods of 65,536,000 / 30 (truncated) in 16.16: 9,999 whole milliseconds.
    EXPECT_EQ(GetTime() - start, uint32_t(uint64_t(300) * 2184533 / 65536));
}

TEST_F(FrameRateTest, ALateFrameIsNotFollowedByASleepAndStaysOnSchedule) {
    CFrameRate fr;
    fr.SetFrameRate(30);
    uint32_t t0 = GetTime();
    clock.Advance(40);  // the frame took 40 ms of a 33 ms slot
    EXPECT_EQ(WaitSlept(fr), 0u);
    EXPECT_EQ(fr.LastFrameTime(), t0 + 33) << "the late frame was due at 33 ms";
    // The next one is due 33 ms after that: 26 ms from now.
    EXPECT_EQ(WaitSlept(fr), 26u);
    EXPECT_EQ(GetTime(), t0 + 66);
}

TEST_F(FrameRateTest, AStallOfAQuarterSecondOrMoreRestartsTheSchedule) {
    struct Case {
        uint32_t work;
        uint32_t nextSleep;
    };
    // 33 + 249 late: caught up (next due 33 after the planned time, already past: no sleep);
    // 33 + 250 late: the schedule restarts now, the next frame sleeps a full 33.
    const Case cases[] = {{33 + 249, 0}, {33 + 250, 33}, {1000, 33}};
    for (const Case& c : cases) {
        CFrameRate fr;
        fr.SetFrameRate(30);
        clock.Advance(c.work);
        EXPECT_EQ(WaitSlept(fr), 0u);
        EXPECT_EQ(WaitSlept(fr), c.nextSleep) << "late by " << c.work - 33;
    }
}

TEST_F(FrameRateTest, RateZeroNeverWaits) {
    CFrameRate fr;
    fr.SetFrameRate(0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(WaitSlept(fr), 0u);
}

TEST_F(FrameRateTest, TheScheduleCrossesTheClockWrap) {
    clock.Set(0xFFFFFFF0u);  // 16 ms before the wrap
    CFrameRate fr;
    fr.SetFrameRate(30);
    EXPECT_EQ(WaitSlept(fr), 33u);
    EXPECT_EQ(GetTime(), 17u);
    clock.Advance(5);
    EXPECT_EQ(WaitSlept(fr), 28u);
    EXPECT_EQ(fr.LastFrameTime(), 0xFFFFFFF0u + 66u);
}

}  // namespace
