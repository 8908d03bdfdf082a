// The frame limiter.
#include "core/frame_rate.h"

#include "platform/clock.h"

namespace tessaroy {

namespace {
// A late frame of this many milliseconds or more restarts the schedule instead of catching up.
constexpr uint32_t kStallMs = 250;
}  // namespace

CFrameRate::CFrameRate() : m_last(GetTime()) {}

void CFrameRate::SetFrameRate(uint32_t framesPerSecond) {
    m_last = GetTime();
    m_accumulator = 0;
    m_fps = framesPerSecond;
    if (framesPerSecond != 0) m_period = 65536000u / framesPerSecond;
}

void CFrameRate::Wait() {
    uint32_t now = GetTime();
    if (m_fps == 0) return;
    m_accumulator = (m_accumulator & 0xFFFF) + m_period;
    uint32_t target = m_accumulator >> 16;
    uint32_t elapsed = now - m_last;
    if (elapsed < target) {
        SleepMs(target - elapsed);
        m_last += target;
        return;
    }
    uint32_t over = elapsed - target;
    if (over >= kStallMs) over = 0;
    m_last = now - over;
}

}  // namespace tessaroy
