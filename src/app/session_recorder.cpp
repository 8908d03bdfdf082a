// The session recorder.
#include "app/session_recorder.h"

#include "core/error_log.h"
#include "platform/file_system.h"

namespace tessaroy {

namespace {

// A readable name for the recorded line's comment.
const char* MessageName(uint32_t m) {
    // The recorded line carries the message number itself, so a message without a case here is
    // still recorded in full and merely gets the general word.
    switch (m) {
        case WM_MOUSEMOVE:
            return "mouse move";
        case WM_LBUTTONDOWN:
            return "left button down";
        case WM_LBUTTONUP:
            return "left button up";
        case WM_RBUTTONDOWN:
            return "right button down";
        case WM_RBUTTONUP:
            return "right button up";
        case WM_MOUSEWHEEL:
            return "wheel";
        case WM_KEYDOWN:
            return "key down";
        case WM_KEYUP:
            return "key up";
        case WM_SYSKEYDOWN:
            return "system key down";
        case WM_SYSKEYUP:
            return "system key up";
        case WM_COMMAND:
            return "menu command";
        case WM_SYSCOMMAND:
            return "window command";
        case WM_PAINT:
            return "paint";
        case WM_ACTIVATE:
            return "activate";
        case WM_ACTIVATEAPP:
            return "activate application";
        default:
            return "message";
    }
}

}  // namespace

CSessionRecorder::CSessionRecorder(std::string path, RecordingClock& clock, IFrameHooks* inner)
    : m_path(std::move(path)), m_clock(clock), m_inner(inner) {
    std::string head =
        "# A recorded session: replay it with --headless --input on the same game.\n"
        "0 start " +
        std::to_string(m_clock.Start()) + "\n";
    // This write starts the file anew, and later blocks are appended to it. If it fails, m_ok
    // stays false and Flush attempts no further writes.
    m_ok = WriteFileAtomic(m_path, head.data(), head.size());
    if (!m_ok) ErrorLog().Printf("CSessionRecorder: cannot write %s", m_path.c_str());
}

CSessionRecorder::~CSessionRecorder() {
    // Writes the lines gathered since the last periodic flush, which would otherwise be lost at
    // the end of a session.
    Flush();
}

void CSessionRecorder::Times(uint64_t frame) {
    std::vector<uint32_t> ends = m_clock.TakeSleepEnds();
    if (ends.empty()) return;
    // Sleeps ending at 1016 and 1033 in frame 5 give the line "5 clock 1016 1033". A frame without
    // sleeps gets no line.
    m_pending += std::to_string(frame) + " clock";
    for (uint32_t t : ends) m_pending += " " + std::to_string(t);
    m_pending += "\n";
}

void CSessionRecorder::Flush() {
    if (m_pending.empty() || !m_ok) return;
    m_ok = AppendToFile(m_path, m_pending);
    if (!m_ok) ErrorLog().Printf("CSessionRecorder: cannot write %s", m_path.c_str());
    m_pending.clear();
}

void CSessionRecorder::BeforeFrame(uint64_t frame) {
    // Taking these times now files them under frame 0; otherwise they would be counted among the
    // sleeps of frame 1.
    if (frame == 1) Times(0);  // the start-up's sleeps
    if (m_inner) m_inner->BeforeFrame(frame);
}

void CSessionRecorder::MessageTaken(uint64_t frame, const Message& m) {
    // The inner hooks see each message passed in, while only those marked as input are recorded.
    if (m_inner) m_inner->MessageTaken(frame, m);
    if (!m.input) return;
    // A mouse move to (100, 100) in frame 12 with no buttons held becomes "12 msg 512 0 6553700",
    // followed by the comment. wParam is cut to its low 32 bits and written unsigned; lParam keeps
    // its sign.
    m_pending += std::to_string(frame) + " msg " + std::to_string(m.message) + " " +
                 std::to_string(static_cast<uint64_t>(m.wParam) & 0xFFFFFFFFu) + " " +
                 std::to_string(static_cast<int64_t>(m.lParam)) + "  # " + MessageName(m.message) +
                 "\n";
}

bool CSessionRecorder::AfterFrame(uint64_t frame) {
    // The answer is held back until the times are stored, so the frame that ends the loop is
    // recorded too.
    bool go = !m_inner || m_inner->AfterFrame(frame);
    Times(frame);
    if (frame % 300 == 0) Flush();
    return go;
}

}  // namespace tessaroy
