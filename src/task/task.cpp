// The task base.
#include "task/task.h"

#include "task/msg_listener.h"

namespace tessaroy {

CTask::CTask() {
    for (auto& p : m_procs) p = &CTask::Nothing;
}

CTask::~CTask() {
    if (m_prev && m_next) {
        m_prev->m_next = m_next;
        m_next->m_prev = m_prev;
    }
}

// GCC's bounds sanitizer instruments the virtual branch of a member-procedure call even when
// the pointer is not virtual, and reports a false index; the slot index itself is checked here.
__attribute__((no_sanitize("bounds"))) void CTask::Run(uint32_t phase) {
    if (m_kill == 0 && m_suspend == 0 && phase < kPhaseCount) (this->*m_procs[phase])();
}

void CTask::Kill() {
    m_kill = 1;
    if (CMsgListener* l = ListenerPart()) l->SetRemoved(1);
}

}  // namespace tessaroy
