// A one-shot timer owned by an object: one pending event at a time on the timer service's
// thread. Killing waits for a running callback (unless called from it), so callers must not
// hold a lock that the callback takes while they kill.
#pragma once

#include <cstdint>
#include <functional>

namespace tessaroy {

class CMMTimer {
public:
    CMMTimer() = default;
    virtual ~CMMTimer();
    CMMTimer(const CMMTimer&) = delete;
    CMMTimer& operator=(const CMMTimer&) = delete;

    // Arms the timer; the id of the new event is kept (0 is never an id).
    uint32_t StartTimer(uint32_t delayMs, std::function<void(uint32_t id)> callback);
    // Forgets the pending event and returns its id, for the caller to kill outside its locks.
    uint32_t DetachTimer();
    static void KillTimer(uint32_t id);
    // Detach and kill.
    void StopTimer() { KillTimer(DetachTimer()); }
    uint32_t TimerId() const { return m_timerId; }

private:
    uint32_t m_timerId = 0;
};

}  // namespace tessaroy
