// The one-shot timer service: a kill waits for a callback that is running, and the virtual
// clock fires timers in order as it sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"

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

}  // namespace
