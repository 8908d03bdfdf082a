// The debug menu's commands and the viewers' drawing.
#include "debug/debug_tools.h"

#include <cstdio>

#include "platform/window.h"
#include "resources/menus.h"

namespace tessaroy {

// Creates the two viewers and passes menu commands, statement reports and frame drawing on to
// them. Until Attach has run both pointers are null, which the other methods check before use.
// Attaching again destroys the earlier viewers, so pointers fetched before that dangle.
void CDebugTools::Attach(const TaskViewerSources& sources, const CScriptData* data) {
    m_taskViewer = std::make_unique<CTaskViewer>(sources);
    m_scriptViewer = std::make_unique<CScriptViewer>(data);
}

bool CDebugTools::Command(uint32_t id, int32_t x, int32_t y) {
    const char* shown = nullptr;
    if (id == ID_TASK_VIEWER && m_taskViewer) {
        m_taskViewer->MoveTo(x, y);
        m_taskViewer->Show(1);
        shown = "task viewer";
    } else if (id == ID_SCRIPT_VIEWER && m_scriptViewer) {
        m_scriptViewer->MoveTo(x, y);
        m_scriptViewer->Show(1);
        shown = "script viewer";
    } else {
        // A viewer's id counts as handled even before Attach, though nothing opens then.
        return id == ID_TASK_VIEWER || id == ID_SCRIPT_VIEWER;
    }
    // Without a screen nothing is drawn: say what opened, as the dialogs do.
    if (IsHeadless()) std::fprintf(stderr, "viewer: %s\n", shown);
    return true;
}

void CDebugTools::StatementRun(uint32_t index) {
    if (m_scriptViewer) m_scriptViewer->StatementRun(index);
}

void CDebugTools::Draw(PlatformWindow& window) {
    if (m_taskViewer) m_taskViewer->Draw(window);
    if (m_scriptViewer) m_scriptViewer->Draw(window);
}

// The preview counts separately because it can stay open after the task viewer's own window is
// closed.
bool CDebugTools::AnyOpen() const {
    return (m_taskViewer && (m_taskViewer->Shown() || m_taskViewer->PreviewShown())) ||
           (m_scriptViewer && m_scriptViewer->Shown());
}

}  // namespace tessaroy
