// The one-shot timer service: a kill waits for a callback that is running, and the virtual
// clock fires timers in order as it sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/clock.h"

using namespace tessaroy;

namespace {

TEST(TimerService, KillWaitsForARunningCallback) {
    SystemClock clock;
    TimerService timers(clock);
    std::atomic<bool> started{false}, finished{false};
    uint32_t id = timers.Start(
        0,
        [&](uint32_t, uintptr_t) {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished = true;
        },
        0);
    while (!started) std::this_thread::yield();
    timers.Kill(id);
    EXPECT_TRUE(finished) << "Kill returned while the callback still ran";
}

TEST(TimerService, KillBeforeTheDueTimeCancelsAndAKillFromTheCallbackDoesNotDeadlock) {
    VirtualClock clock;
    TimerService timers(clock);
    clock.AttachTimers(&timers);
    std::vector<uintptr_t> fired;
    uint32_t cancelled = timers.Start(
        10, [&](uint32_t, uintptr_t u) { fired.push_back(u); }, 1);
    timers.Start(
        20, [&](uint32_t, uintptr_t u) { fired.push_back(u); }, 2);
    uint32_t self = 0;
    self = timers.Start(
        5,
        [&](uint32_t id, uintptr_t u) {
            fired.push_back(u);
            timers.Kill(id);
        },
        3);
    timers.Kill(cancelled);
    EXPECT_TRUE(timers.Pending(self));
    clock.Sleep(30);
    EXPECT_EQ(fired, (std::vector<uintptr_t>{3, 2}));
    clock.AttachTimers(nullptr);
}

// Each callback sees the clock at its own due time, however long the sleep that passes it, and
// timers started by a callback run within the same sleep; one due already runs a tick later.
TEST(TimerService, AVirtualSleepRunsEveryTimerAtItsDueTime) {
    VirtualClock clock(100);
    TimerService timers(clock);
    clock.AttachTimers(&timers);
    std::vector<std::pair<uintptr_t, uint32_t>> fired;
    auto record = [&](uint32_t, uintptr_t u) { fired.push_back({u, clock.Now()}); };
    timers.Start(0, record, 1);
    timers.Start(250, record, 2);
    timers.Start(
        40,
        [&](uint32_t, uintptr_t u) {
            fired.push_back({u, clock.Now()});
            timers.Start(0, record, 4);
            timers.Start(7, record, 5);
        },
        3);
    timers.Start(1000, record, 6);
    clock.Sleep(300);
    EXPECT_EQ(clock.Now(), 400u);
    EXPECT_EQ(clock.TotalSlept(), 300u);
    EXPECT_EQ(fired, (std::vector<std::pair<uintptr_t, uint32_t>>{
                         {1, 101}, {3, 140}, {4, 140}, {5, 147}, {2, 350}}));
    fired.clear();
    clock.Sleep(700);
    EXPECT_EQ(fired, (std::vector<std::pair<uintptr_t, uint32_t>>{{6, 1100}}));
    clock.AttachTimers(nullptr);
}

}  // namespace

// The global service is bound to the clock it was made with: changing the process clock retires
// it, so a test's virtual clock can be destroyed while the timer thread lives on.
TEST(TimerService, ChangingTheClockRetiresTheGlobalService) {
    auto clock = std::make_unique<VirtualClock>(1000);
    SetCurrentClock(clock.get());
    std::atomic<int> fired{0};
    TimerService::Global().Start(
        10, [&](uint32_t, uintptr_t) { ++fired; }, 0);
    clock->Sleep(10);
    EXPECT_EQ(fired.load(), 1);
    TimerService::Global().Start(
        10, [&](uint32_t, uintptr_t) { ++fired; }, 0);
    SetCurrentClock(nullptr);
    clock.reset();
    // A pending timer of the old clock was dropped with its service; the new one runs on the
    // system clock.
    std::atomic<bool> done{false};
    TimerService::Global().Start(
        1, [&](uint32_t, uintptr_t) { done = true; }, 0);
    for (int i = 0; i < 2000 && !done; ++i) SleepMs(1);
    EXPECT_TRUE(done.load());
    EXPECT_EQ(fired.load(), 1);
}

namespace {

// A replayed frame's sleeps end where the recorded ones did, whatever their own lengths; a plan
// not used up is carried out first, so the next frame starts where the recorded one did.
TEST(VirtualClockPlan, SleepsEndAtThePlannedTimes) {
    VirtualClock clock(1000);
    clock.PlanSleeps({1030, 1031});
    clock.Sleep(5);
    EXPECT_EQ(clock.Now(), 1030u);
    clock.Sleep(5);
    EXPECT_EQ(clock.Now(), 1031u);
    clock.Sleep(5);  // past the plan: its own length
    EXPECT_EQ(clock.Now(), 1036u);
    clock.PlanSleeps({1040, 1070, 1071});
    clock.Sleep(1);
    EXPECT_EQ(clock.Now(), 1040u);
    clock.PlanSleeps({1100});  // the rest of the last plan first: 1071
    EXPECT_EQ(clock.Now(), 1071u);
    clock.Sleep(1);
    EXPECT_EQ(clock.Now(), 1100u);
    clock.PlanSleeps({1050});  // never backwards
    clock.Sleep(1);
    EXPECT_EQ(clock.Now(), 1100u);
}

// The recording clock stands still for its own thread between sleeps and keeps each sleep's end.
TEST(RecordingClockTimes, StillBetweenSleepsAndEachEndKept) {
    RecordingClock clock;
    uint32_t start = clock.Now();
    EXPECT_EQ(start, clock.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(clock.Now(), start);
    clock.Sleep(3);
    uint32_t after = clock.Now();
    EXPECT_GE(after - start, 3u);
    EXPECT_EQ(clock.TakeSleepEnds(), std::vector<uint32_t>{after});
    EXPECT_TRUE(clock.TakeSleepEnds().empty());
    uint32_t other = 0;
    std::thread([&] { other = clock.Now(); }).join();
    EXPECT_GE(other - start, 8u);  // another thread sees the system clock
}

}  // namespace
