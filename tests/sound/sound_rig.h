// The test rig of the sound tests: a sound manager on a capture device, optionally on the
// virtual clock so that refills happen exactly when a test advances time.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/sound_manager.h"

using namespace tessaroy;

class VirtualTime {
public:
    VirtualTime() {
        SetCurrentClock(&m_clock);
        TimerService::ResetGlobal();
        TimerService::Global();
    }
    ~VirtualTime() {
        TimerService::ResetGlobal();
        SetCurrentClock(nullptr);
    }
    void Advance(uint32_t ms) { m_clock.Advance(ms); }
    VirtualClock& Clock() { return m_clock; }

private:
    VirtualClock m_clock{1000};
};

class CaptureRig {
public:
    CaptureRig() {
        auto capture = std::make_unique<CaptureAudioOutput>();
        m_capture = capture.get();
        m_manager.InitWith(std::move(capture));
    }
    CSoundManager& Manager() { return m_manager; }
    AudioMixer* Mixer() { return m_manager.Mixer(); }
    std::vector<int16_t> Capture(uint32_t frames) { return m_capture->Capture(frames); }

private:
    CSoundManager m_manager;
    CaptureAudioOutput* m_capture = nullptr;
};

// Root mean square of one channel (0 left, 1 right) of interleaved stereo.
inline double Rms(const std::vector<int16_t>& stereo, int channel, size_t from = 0,
                  size_t to = SIZE_MAX) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = from; i < std::min(to, stereo.size() / 2); ++i) {
        double s = stereo[2 * i + channel];
        sum += s * s;
        ++n;
    }
    return n ? std::sqrt(sum / n) : 0.0;
}
