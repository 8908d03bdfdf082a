// The task base.
#include "task/task.h"

#include "task/msg_listener.h"

CTask::CTask() {
    for (auto& p : m_procs) p = &CTask::Nothing;
}

void CTask::Run(uint32_t phase) {
    if (m_kill == 0 && m_suspend == 0 && phase < kPhaseCount) (this->*m_procs[phase])();
}

void CTask::Kill() {
    m_kill = 1;
    if (CMsgListener* l = ListenerPart()) l->SetRemoved(1);
}
