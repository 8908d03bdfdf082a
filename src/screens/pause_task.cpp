// The opening's timed pause.
#include "screens/pause_task.h"

#include "platform/clock.h"
#include "platform/messages.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

namespace tessaroy {

CPauseTask::CPauseTask(CTaskManager* tasks, CListenerList* listeners)
    : m_tasks(tasks), m_listeners(listeners) {
    SetName("CPauseTask::Proc");
    SetProc(0, &CPauseTask::Proc);
    SetListenerName("CPauseTask");
}

CPauseTask::~CPauseTask() = default;

// Can be called again after each pause: it clears the busy mark that Finish leaves. The skippable
// setting is not touched here.
void CPauseTask::Start(uint32_t duration) {
    m_armed = 1;
    m_start = GetTime();
    m_duration = duration;
    if (m_listeners) m_listeners->Register(this, 0);
    SetRemoved(0);
    if (m_tasks && !m_tasks->HasTask(this)) m_tasks->AddTask(this, kPriority);
    Revive();
    m_link.SetBusy(0);
    m_skipRequest = 0;
    m_skipped = 0;
}

void CPauseTask::Proc() {
    if (m_link.Done() == 1) {
        m_link.SetBusy(0);
        m_link.SetDone(0);
    }
    if (m_link.Busy() == 1) return;
    // WndProc only records the skip; the pause ends here, in the task's own turn.
    if (m_skipRequest == 1) {
        m_skipRequest = 0;
        Finish();
        return;
    }
    // Unsigned difference: the pause survives the clock's wrap.
    if (GetTime() - m_start >= m_duration) Finish();
}

// The starter is woken at most once per Start, since m_armed is cleared. The link then stays busy,
// which keeps Proc and WndProc idle until the next Start.
void CPauseTask::Finish() {
    if (m_armed) m_link.Notify();
    m_armed = 0;
    Kill();
    SetRemoved(1);
    m_link.SetBusy(1);
}

int32_t CPauseTask::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t) {
    // Input during a pause that is not skippable is dropped, not remembered.
    if (m_link.Busy() == 1 || m_skippable != 1) return 0;
    if (msg == WM_LBUTTONUP || (msg == WM_KEYUP && wParam == VK_RETURN)) {
        m_skipped = 1;
        m_skipRequest = 1;
    }
    return 0;
}

}  // namespace tessaroy
