// The clocks and the one-shot timer service.
#include "platform/clock.h"

#include <chrono>
#include <utility>

namespace tessaroy {

namespace {
SystemClock g_systemClock;
IClock* g_clock = &g_systemClock;
std::mutex g_globalTimersMutex;
std::unique_ptr<TimerService> g_globalTimers;
}  // namespace

uint32_t SystemClock::Now() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t VirtualClock::Now() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void VirtualClock::Set(uint32_t now) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = now;
    }
    if (TimerService* timers = m_timers.load()) timers->RunDue();
}

void VirtualClock::Step(uint32_t ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_now += ms;
    m_slept += ms;
}

void VirtualClock::PlanSleeps(std::vector<uint32_t> ends) {
    uint32_t carry = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_plan.empty()) {
            int32_t ahead = static_cast<int32_t>(m_plan.back() - m_now);
            carry = ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
        }
        m_plan.clear();
        m_planner = std::this_thread::get_id();
    }
    if (carry) Sleep(carry);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plan.assign(ends.begin(), ends.end());
}

uint32_t VirtualClock::Planned(uint32_t ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_plan.empty() || std::this_thread::get_id() != m_planner) return ms;
    int32_t until = static_cast<int32_t>(m_plan.front() - m_now);
    m_plan.pop_front();
    return until > 0 ? static_cast<uint32_t>(until) : 0;
}

void VirtualClock::Sleep(uint32_t ms) {
    ms = Planned(ms);
    TimerService* timers = m_timers.load();
    // From the timer thread's own callbacks nothing can run until they return.
    if (!timers || timers->OnTimerThread()) {
        Step(ms);
        return;
    }
    // Time passes in one step up to the next due timer, which then runs at exactly its due time
    // (a timer already due runs one millisecond on, as it would on the next tick); a callback
    // may start further timers, so the next one is looked up afresh after each run.
    while (ms > 0) {
        int32_t until = 0;
        if (!timers->UntilNextDue(Now(), &until) || until > static_cast<int32_t>(ms)) {
            Step(ms);
            return;
        }
        uint32_t step = until < 1 ? 1 : static_cast<uint32_t>(until);
        Step(step);
        ms -= step;
        timers->RunDue();
    }
}

RecordingClock::RecordingClock()
    : m_owner(std::this_thread::get_id()), m_start(m_system.Now()), m_latched(m_start) {}

uint32_t RecordingClock::Now() {
    return std::this_thread::get_id() == m_owner ? m_latched.load() : m_system.Now();
}

void RecordingClock::Sleep(uint32_t ms) {
    m_system.Sleep(ms);
    if (std::this_thread::get_id() != m_owner) return;
    m_latched = m_system.Now();
    m_ends.push_back(m_latched);
}

std::vector<uint32_t> RecordingClock::TakeSleepEnds() {
    return std::exchange(m_ends, {});
}

IClock& CurrentClock() {
    return *g_clock;
}

void SetCurrentClock(IClock* clock) {
    IClock* next = clock ? clock : &g_systemClock;
    if (next == g_clock) return;
    // The global timer service reads the clock it was made with from its own thread: retire it
    // before that clock can go away. The next user of Global() gets one for the new clock.
    TimerService::ResetGlobal();
    g_clock = next;
}

uint32_t GetTime() {
    return g_clock->Now();
}

void SleepMs(uint32_t ms) {
    g_clock->Sleep(ms);
}

TimerService::TimerService(IClock& clock) : m_clock(clock) {
    // Virtual time passes only inside a sleep, and the sleeper runs what fell due itself.
    if (clock.IsVirtual()) return;
    m_thread = std::thread([this] { Loop(); });
    std::unique_lock<std::mutex> lock(m_mutex);
    m_threadId = m_thread.get_id();
}

TimerService::~TimerService() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

uint32_t TimerService::Start(uint32_t delayMs, Callback callback, uintptr_t user) {
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        if (m_nextId == 0) m_nextId = 1;
        m_entries[id] = Entry{id, m_clock.Now() + delayMs, std::move(callback), user};
    }
    if (m_thread.joinable()) m_wake.notify_all();
    return id;
}

bool TimerService::OnTimerThread() const {
    std::thread::id self = std::this_thread::get_id();
    return self == m_threadId || self == m_runner.load();
}

void TimerService::Kill(uint32_t id) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_entries.erase(id);
    if (OnTimerThread()) return;
    m_done.wait(lock, [&] { return m_running != id; });
}

bool TimerService::Pending(uint32_t id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.count(id) != 0;
}

bool TimerService::Due(const Entry& e, uint32_t now) const {
    return static_cast<int32_t>(now - e.due) >= 0;
}

bool TimerService::UntilNextDue(uint32_t now, int32_t* until) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool any = false;
    for (auto& [id, e] : m_entries) {
        int32_t left = static_cast<int32_t>(e.due - now);
        if (!any || left < *until) *until = left;
        any = true;
    }
    return any;
}

bool TimerService::RunEarliestDue(std::unique_lock<std::mutex>& lock) {
    uint32_t now = m_clock.Now();
    const Entry* next = nullptr;
    for (auto& [id, e] : m_entries)
        if (Due(e, now) && (!next || static_cast<int32_t>(e.due - next->due) < 0)) next = &e;
    if (!next) return false;
    Entry e = std::move(m_entries.at(next->id));
    m_entries.erase(e.id);
    m_running = e.id;
    lock.unlock();
    e.callback(e.id, e.user);
    lock.lock();
    m_running = 0;
    m_done.notify_all();
    return true;
}

void TimerService::RunDue() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (OnTimerThread()) return;
    // One runner at a time, so callbacks never overlap and keep their order.
    m_done.wait(lock, [&] { return m_running == 0 && m_runner.load() == std::thread::id(); });
    m_runner.store(std::this_thread::get_id());
    while (!m_stop && RunEarliestDue(lock)) {
    }
    m_runner.store(std::thread::id());
    m_done.notify_all();
}

void TimerService::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (RunEarliestDue(lock)) continue;
        // Sleep until the earliest entry is due, or until a new one arrives.
        uint32_t now = m_clock.Now();
        uint32_t wait = 1000;
        for (auto& [id, e] : m_entries) {
            uint32_t left = e.due - now;
            if (left < wait) wait = left;
        }
        m_wake.wait_for(lock, std::chrono::milliseconds(wait ? wait : 1));
    }
    m_done.notify_all();
}

TimerService& TimerService::Global() {
    std::lock_guard<std::mutex> lock(g_globalTimersMutex);
    if (!g_globalTimers) {
        g_globalTimers = std::make_unique<TimerService>(CurrentClock());
        if (CurrentClock().IsVirtual())
            static_cast<VirtualClock&>(CurrentClock()).AttachTimers(g_globalTimers.get());
    }
    return *g_globalTimers;
}

void TimerService::ResetGlobal() {
    std::lock_guard<std::mutex> lock(g_globalTimersMutex);
    if (g_globalTimers && CurrentClock().IsVirtual())
        static_cast<VirtualClock&>(CurrentClock()).AttachTimers(nullptr);
    g_globalTimers.reset();
}

}  // namespace tessaroy
