// A run driven without a player: scripted input posted before the frames it names, frame
// dumps after given frames, and an end after a number of frames.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/kvt_app.h"
#include "platform/clock.h"
#include "platform/input_script.h"

namespace tessaroy {

class CHeadlessRun : public IFrameHooks {
public:
    CHeadlessRun(CKVTApp& app, std::vector<ScriptedMessage> input,
                 std::vector<std::pair<uint64_t, std::string>> screenshots, uint64_t frameLimit);

    void BeforeFrame(uint64_t frame) override;
    bool AfterFrame(uint64_t frame) override;

    // Reads and parses an input file; false with *error set when it cannot.
    static bool LoadInput(const std::string& path, std::vector<ScriptedMessage>* out,
                          std::string* error);
    int32_t FailedScreenshots() const { return m_failedShots; }
    // A recorded session's clock: the virtual clock starts where the recording's did and its
    // start-up sleeps end where they ended; those lines are taken out of the input.
    static void StartClock(std::vector<ScriptedMessage>& input, VirtualClock& clock);

private:
    CKVTApp& m_app;
    std::vector<ScriptedMessage> m_input;
    size_t m_next = 0;
    std::vector<std::pair<uint64_t, std::string>> m_shots;
    uint64_t m_limit;
    int32_t m_failedShots = 0;
};

}  // namespace tessaroy
