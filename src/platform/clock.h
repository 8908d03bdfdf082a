// The millisecond clock, sleeping, and the one-shot timer service. The clock is injectable:
// the real one reads the monotonic system clock; the virtual one (headless runs and tests)
// stands still until someone sleeps, and then advances at once, so every frame is reproducible.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaroy {

class TimerService;

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds, 32-bit and wrapping (about 49.7 days per turn).
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    virtual bool IsVirtual() const { return false; }
};

class SystemClock final : public IClock {
public:
    uint32_t Now() override;
    void Sleep(uint32_t ms) override;
};

class VirtualClock final : public IClock {
public:
    explicit VirtualClock(uint32_t start = 0) : m_now(start) {}
    uint32_t Now() override;
    // Advances time by ms and lets the timer service run every event that fell due on the way,
    // in order and each at its own due time, before returning. Time jumps from one due timer to
    // the next, so a sleep with nothing due costs no wake-up of the timer thread.
    void Sleep(uint32_t ms) override;
    bool IsVirtual() const override { return true; }
    void Advance(uint32_t ms) { Sleep(ms); }
    void Set(uint32_t now);
    // Total milliseconds slept through this clock (for frame-schedule checks).
    uint64_t TotalSlept() const { return m_slept; }
    void AttachTimers(TimerService* timers) { m_timers.store(timers); }
    // Replaying a recorded session: the next sleeps of the calling thread end at these times
    // (never before now) instead of after their own length. A plan not used up is first
    // carried out to its last time, so each frame starts where the recorded one did.
    void PlanSleeps(std::vector<uint32_t> ends);

private:
    void Step(uint32_t ms);
    // The length of a sleep of ms on this thread under the plan.
    uint32_t Planned(uint32_t ms);

    std::mutex m_mutex;
    uint32_t m_now;
    uint64_t m_slept = 0;
    std::atomic<TimerService*> m_timers{nullptr};
    std::deque<uint32_t> m_plan;
    std::thread::id m_planner;
};

// A session being recorded: the system clock as the recording thread sees it changes only when
// that thread sleeps (as the virtual clock does), and each sleep's end is kept, so a replay on
// the virtual clock gives every frame the same times. Other threads see the system clock.
class RecordingClock final : public IClock {
public:
    RecordingClock();
    uint32_t Now() override;
    void Sleep(uint32_t ms) override;
    uint32_t Start() const { return m_start; }
    // The times the recording thread's sleeps ended at since the last call.
    std::vector<uint32_t> TakeSleepEnds();

private:
    SystemClock m_system;
    std::thread::id m_owner;
    uint32_t m_start;
    std::atomic<uint32_t> m_latched;
    std::vector<uint32_t> m_ends;
};

// The process-wide clock used by GetTime and SleepMs. Defaults to the system clock.
IClock& CurrentClock();
// nullptr restores the system clock. Pending timers of the global service are dropped: the
// service is remade for the new clock.
void SetCurrentClock(IClock* clock);

uint32_t GetTime();
void SleepMs(uint32_t ms);

// One-shot timers: a callback runs once after its delay, on the service's own thread; on a
// virtual clock, on the thread whose sleep made it due (the clock waits for it anyway).
class TimerService {
public:
    using Callback = std::function<void(uint32_t id, uintptr_t user)>;

    explicit TimerService(IClock& clock);
    ~TimerService();
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Returns the timer's identifier (never 0).
    uint32_t Start(uint32_t delayMs, Callback callback, uintptr_t user);
    // Cancels a pending timer. If its callback is running on the timer thread, waits for it to
    // return first (unless called from that callback), so no callback outlives its owner.
    void Kill(uint32_t id);
    bool Pending(uint32_t id);

    // For the virtual clock: run every timer due at or before the clock's time, then return.
    void RunDue();
    // The milliseconds from now until the earliest pending timer is due (0 or less when one is
    // already due); false when none is pending.
    bool UntilNextDue(uint32_t now, int32_t* until);
    // True on the thread that runs callbacks now (the service's own, or a virtual clock's
    // sleeper inside RunDue).
    bool OnTimerThread() const;

    // The service for the current clock, created on first use.
    static TimerService& Global();
    static void ResetGlobal();

private:
    struct Entry {
        uint32_t id;
        uint32_t due;
        Callback callback;
        uintptr_t user;
    };
    void Loop();
    // Runs the earliest entry that is due, unlocking around its callback; false when none is.
    bool RunEarliestDue(std::unique_lock<std::mutex>& lock);
    bool Due(const Entry& e, uint32_t now) const;

    IClock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::map<uint32_t, Entry> m_entries;
    uint32_t m_nextId = 1;
    uint32_t m_running = 0;                   // id of the callback now running, 0 when none
    std::atomic<std::thread::id> m_runner{};  // the thread inside RunDue, if any
    bool m_stop = false;
    std::thread::id m_threadId;
    std::thread m_thread;
};

}  // namespace tessaroy
