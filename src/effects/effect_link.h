// The completion link through which a task waits for a transition, effect, movie, fade or pause
// it started: the waiting task passes its own link as the target, and the work sets the target's
// done byte when it ends.
#pragma once

#include <cstdint>

namespace tessaroy {

class CEffectLink {
public:
    CEffectLink() = default;
    CEffectLink(const CEffectLink&) = delete;
    CEffectLink& operator=(const CEffectLink&) = delete;

    void SetTarget(CEffectLink* target) { m_target = target; }
    CEffectLink* Target() const { return m_target; }
    void SetBusy(uint8_t busy) { m_busy = busy; }
    uint8_t Busy() const { return m_busy; }
    void SetDone(uint8_t done) { m_done = done; }
    uint8_t Done() const { return m_done; }

    // Wakes the waiting link, if any, and forgets it, so a waiter is woken at most once.
    void Notify();

private:
    CEffectLink* m_target = nullptr;
    uint8_t m_busy = 0;
    uint8_t m_done = 0;
};

}  // namespace tessaroy
