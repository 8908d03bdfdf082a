// The script viewer's snapshot of the story.
#include "debug/script_viewer.h"

#include <algorithm>
#include <string_view>

#include "platform/text_codec.h"
#include "platform/window.h"
#include "script/script_data.h"

namespace tessaroy {

namespace {

// A statement as one line of the viewer: its line number and its text, line ends as spaces.
std::string Row(uint32_t line, std::string_view cp932) {
    // Replacing single bytes after the conversion is harmless, since UTF-8 uses no byte below 0x80
    // inside a longer character. A CR LF pair becomes two spaces.
    std::string text = Cp932ToUtf8(cp932);
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return std::to_string(line) + ": " + text;
}

}  // namespace

// Only stores the position; the next Draw of the shown window hands it over once.
void CScriptViewer::MoveTo(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
    m_place = true;
}

void CScriptViewer::StatementRun(uint32_t index) {
    std::string_view text;
    uint32_t line = 0;
    // An index the script does not know leaves the recent list unchanged.
    if (!m_data || !m_data->Script().GetStatement(index, &text, &line)) return;
    m_recent.push_back(Row(line, text));
    while (m_recent.size() > kRecentMax) m_recent.pop_front();
}

// Without script data only the window state and the recent list are filled.
ScriptViewerUiState CScriptViewer::Snapshot() const {
    ScriptViewerUiState s;
    s.open = m_shown;
    s.place = m_place;
    s.x = m_x;
    s.y = m_y;
    s.recent.assign(m_recent.begin(), m_recent.end());
    if (!m_data) return s;
    s.file = Cp932ToUtf8(m_data->ScriptName());
    s.position = m_data->State().position;
    const CScriptText& script = m_data->Script();
    // Signed 64-bit values let the range below start under zero without wrapping.
    const int64_t count = static_cast<int64_t>(script.StatementCount());
    const int64_t pos = s.position;
    // Past the last statement (the story at its end) the line is the last one's.
    if (count > 0) s.line = script.Line(static_cast<size_t>(std::min(pos, count - 1)));
    // At position 3 the loop runs from -9 to 15 and keeps 0 to 15, so current is row 3. At the end
    // of the script no row matches and current is left unset.
    for (int64_t i = pos - kContext; i <= pos + kContext; ++i) {
        if (i < 0 || i >= count) continue;
        if (i == pos) s.current = static_cast<int32_t>(s.statements.size());
        s.statements.push_back(
            Row(script.Line(static_cast<size_t>(i)), script.Statement(static_cast<size_t>(i))));
    }
    const VariableStore& vars = m_data->Vars();
    s.variables.reserve(static_cast<size_t>(vars.Count()));
    for (int32_t i = 0; i < vars.Count(); ++i) {
        const VariableRecord& r = vars.Record(i);
        // The name may fill its whole field with no terminator, so the scan stops at the field's
        // size.
        size_t n = 0;
        while (n < sizeof r.name && r.name[n] != '\0') ++n;
        s.variables.push_back(Cp932ToUtf8(std::string_view(r.name, n)) + " = " +
                              std::to_string(r.value));
    }
    return s;
}

void CScriptViewer::Draw(PlatformWindow& window) {
    if (!m_shown) return;
    const ScriptViewerUiState s = Snapshot();
    // Cleared after the snapshot took it, so the position is passed for one frame only.
    m_place = false;
    if (DrawScriptViewerUi(window, s).close) m_shown = false;
}

}  // namespace tessaroy
