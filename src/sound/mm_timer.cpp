// The owned one-shot timer over the process's timer service.
#include "sound/mm_timer.h"

#include "platform/clock.h"

namespace tessaroy {

// Keeps the id of one event armed on the process-wide timer service; detaching leaves 0 behind and
// killing 0 does nothing, so StopTimer may run twice or with nothing armed.
CMMTimer::~CMMTimer() {
    StopTimer();
}

uint32_t CMMTimer::StartTimer(uint32_t delayMs, std::function<void(uint32_t id)> callback) {
    m_timerId = TimerService::Global().Start(
        delayMs, [cb = std::move(callback)](uint32_t id, uintptr_t) { cb(id); }, 0);
    return m_timerId;
}

uint32_t CMMTimer::DetachTimer() {
    uint32_t id = m_timerId;
    m_timerId = 0;
    return id;
}

void CMMTimer::KillTimer(uint32_t id) {
    if (id) TimerService::Global().Kill(id);
}

}  // namespace tessaroy
