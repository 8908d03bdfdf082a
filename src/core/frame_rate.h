// The frame limiter: keeps frames a fixed period apart using a 16.16 fixed-point period, so
// 30 frames per second averages 33.33 ms with frames of 33 and 34 ms, without floating point.
#pragma once

#include <cstdint>

namespace tessaroy {

class CFrameRate {
public:
    CFrameRate();
    virtual ~CFrameRate() = default;
    // Called in place of presenting when presenting is suppressed.
    virtual void Nothing() {}

    void SetFrameRate(uint32_t framesPerSecond);
    // Called once per frame right after presenting: sleeps until the frame is due.
    void Wait();

    uint32_t FramesPerSecond() const { return m_fps; }
    uint32_t Period() const { return m_period; }
    uint32_t LastFrameTime() const { return m_last; }

private:
    uint32_t m_fps = 60;
    uint32_t m_period = 65536000u / 60u;
    uint32_t m_last = 0;
    uint32_t m_accumulator = 0;
};

}  // namespace tessaroy
