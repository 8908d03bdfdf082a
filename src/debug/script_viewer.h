// The script viewer: a modeless tool window over the game with the story's current script
// file, the line and position of the next statement, the statements around it, the commands
// run most recently and every variable with its value. It follows the story as it runs: the
// statement loop tells it each statement it has run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/debug_viewers_ui.h"

namespace tessaroy {

class CScriptData;
class PlatformWindow;

class CScriptViewer {
public:
    // Statements shown before and after the next one; commands kept in the recent list.
    static constexpr int32_t kContext = 12;
    static constexpr size_t kRecentMax = 32;

    explicit CScriptViewer(const CScriptData* data) : m_data(data) {}

    void Show(int32_t on) { m_shown = on == 1; }
    bool Shown() const { return m_shown; }
    void MoveTo(int32_t x, int32_t y);
    // The statement at index (of the current script) has been run.
    void StatementRun(uint32_t index);
    // What the window shows now.
    ScriptViewerUiState Snapshot() const;
    void Draw(PlatformWindow& window);

private:
    const CScriptData* m_data;
    bool m_shown = false;
    bool m_place = false;
    int32_t m_x = 0, m_y = 0;
    std::deque<std::string> m_recent;
};

}  // namespace tessaroy
