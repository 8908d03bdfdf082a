// The debug tools of a build that has them: the debug settings read at start-up, and the task
// viewer and the script viewer, opened from the debug menu and drawn over the game.
#pragma once

#include <cstdint>
#include <memory>

#include "debug/debug_settings.h"
#include "debug/script_viewer.h"
#include "debug/task_viewer.h"

namespace tessaroy {

class CScriptData;
class PlatformWindow;

class CDebugTools {
public:
    explicit CDebugTools(DebugSettings settings) : m_settings(std::move(settings)) {}

    const DebugSettings& Settings() const { return m_settings; }
    // The viewers, once the story's objects exist.
    void Attach(const TaskViewerSources& sources, const CScriptData* data);
    CTaskViewer* TaskViewer() { return m_taskViewer.get(); }
    CScriptViewer* ScriptViewer() { return m_scriptViewer.get(); }

    // The debug menu's commands, with the cursor in window pixels: true when the id is one.
    bool Command(uint32_t id, int32_t cursorX, int32_t cursorY);
    // The statement loop ran the statement at index.
    void StatementRun(uint32_t index);
    // One UI frame of the open viewers.
    void Draw(PlatformWindow& window);
    bool AnyOpen() const;

private:
    DebugSettings m_settings;
    std::unique_ptr<CTaskViewer> m_taskViewer;
    std::unique_ptr<CScriptViewer> m_scriptViewer;
};

}  // namespace tessaroy
