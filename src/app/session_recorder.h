// Recording what a player does in a window as an input file that a headless run replays to the
// same screens: every message of the player's input with the frame that took it, and where each
// of the frame's sleeps ended on the recording clock.
#pragma once

#include <cstdint>
#include <string>

#include "app/kvt_app.h"
#include "platform/clock.h"

namespace tessaroy {

class CSessionRecorder : public IFrameHooks {
public:
    // inner (screenshots, a frame limit) sees every frame as well; it may be null.
    CSessionRecorder(std::string path, RecordingClock& clock, IFrameHooks* inner);
    ~CSessionRecorder() override;
    CSessionRecorder(const CSessionRecorder&) = delete;
    CSessionRecorder& operator=(const CSessionRecorder&) = delete;

    void BeforeFrame(uint64_t frame) override;
    bool AfterFrame(uint64_t frame) override;
    void MessageTaken(uint64_t frame, const Message& message) override;

    // False when the file could not be written.
    bool Ok() const { return m_ok; }

private:
    void Times(uint64_t frame);
    void Flush();

    std::string m_path;
    RecordingClock& m_clock;
    IFrameHooks* m_inner;
    std::string m_pending;
    bool m_ok = true;
};

}  // namespace tessaroy
