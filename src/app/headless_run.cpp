// Runs driven without a player.
#include "app/headless_run.h"

#include <cstdio>

#include "core/error_log.h"
#include "platform/dialog_script.h"
#include "platform/file_system.h"
#include "platform/message_queue.h"

namespace tessaroy {

// Drives the application from a prepared list of input and writes screenshots on the way.
// LoadInput parses the list, StartClock takes the start-up clock lines out of it, and the
// constructor then takes it over. BeforeFrame hands out the entries that are due, and AfterFrame
// writes the frame's pictures and decides whether the run goes on.
CHeadlessRun::CHeadlessRun(CKVTApp& app, std::vector<ScriptedMessage> input,
                           std::vector<std::pair<uint64_t, std::string>> screenshots,
                           uint64_t frameLimit)
    : m_app(app), m_input(std::move(input)), m_shots(std::move(screenshots)), m_limit(frameLimit) {}

// On failure *out is left as it was; error must not be null.
bool CHeadlessRun::LoadInput(const std::string& path, std::vector<ScriptedMessage>* out,
                             std::string* error) {
    auto bytes = ReadWholeFile(path);
    if (!bytes) {
        *error = "cannot read " + path;
        return false;
    }
    std::string why;
    auto parsed = ParseInputScript(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &why);
    if (!parsed) {
        *error = path + ": " + why;
        return false;
    }
    *out = std::move(*parsed);
    return true;
}

void CHeadlessRun::BeforeFrame(uint64_t frame) {
    WindowHandle wnd = m_app.Window().Handle();
    // m_next only moves forward, so entries must be in frame order: one for frame 9 placed before
    // one for frame 5 holds the latter back until 9.
    while (m_next < m_input.size() && m_input[m_next].frame <= frame) {
        const ScriptedMessage& m = m_input[m_next++];
        if (!m.clock.empty()) {
            // The cast below is valid only for a virtual clock; with another clock the entry is
            // used up without effect.
            if (CurrentClock().IsVirtual())
                static_cast<VirtualClock&>(CurrentClock()).PlanSleeps(m.clock);
        } else if (m.message == 0)
            QueueDialogLine(m.dialog);
        else if (wnd)
            PostMessage(wnd, m.message, m.wParam, m.lParam);
    }
}

void CHeadlessRun::StartClock(std::vector<ScriptedMessage>& input, VirtualClock& clock) {
    std::vector<ScriptedMessage> rest;
    for (ScriptedMessage& m : input) {
        // A start entry must carry at least one clock value. Sleep entries for later frames stay
        // in the list for BeforeFrame.
        if (m.clockStart)
            clock.Set(m.clock[0]);
        else if (!m.clock.empty() && m.frame == 0)
            clock.PlanSleeps(m.clock);
        else
            rest.push_back(std::move(m));
    }
    input = std::move(rest);
}

bool CHeadlessRun::AfterFrame(uint64_t frame) {
    // The whole list is searched, so its order is free and one frame may have several files.
    for (const auto& [n, file] : m_shots) {
        if (n != frame) continue;
        if (!WriteFramePng(m_app.ScreenshotFrame(), file.c_str())) {
            ++m_failedShots;
            ErrorLog().Printf("screenshot %s failed", file.c_str());
            std::fprintf(stderr, "tessaroy: cannot write the screenshot %s\n", file.c_str());
        }
    }
    // With a limit of 3, frame 2 returns true and frame 3 ends the run, after its screenshots are
    // written.
    return m_limit == 0 || frame < m_limit;
}

}  // namespace tessaroy
