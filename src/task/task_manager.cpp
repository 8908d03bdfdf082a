// The ordered task list.
#include "task/task_manager.h"

namespace tessaroy {

CTaskManager::CTaskManager() {
    m_head.SetName("HeadTask");
    m_tail.SetName("TailTask");
    m_head.m_priority = 0;
    m_tail.m_priority = 0xFFFFFFFFu;
    m_head.m_next = &m_tail;
    m_tail.m_prev = &m_head;
}

CTaskManager::~CTaskManager() {
    FlushPending();
    // Tasks still linked belong to their owners (a destroyed task unlinks itself, so every
    // task found here is alive); cut them loose so they do not point at dead sentinels.
    CTask* t = m_head.m_next;
    while (t && t != &m_tail) {
        CTask* next = t->m_next;
        t->m_next = t->m_prev = nullptr;
        t = next;
    }
}

int32_t CTaskManager::AddTask(CTask* task, uint32_t priority) {
    if (priority == 0xFFFFFFFFu) return kBadPriority;
    if (HasTask(task)) return kAlreadyLinked;
    CTask* after = &m_head;
    for (CTask* t = &m_head; t; t = t->m_next)
        if (t->m_priority < priority) after = t;
    task->m_priority = priority;
    task->m_prev = after;
    task->m_next = after->m_next;
    after->m_next->m_prev = task;
    after->m_next = task;
    return kAdded;
}

int32_t CTaskManager::AddTask(CTask* task, uint32_t priority, int32_t autoDelete) {
    int32_t r = AddTask(task, priority);
    if (r == kAdded) task->m_autoDelete = autoDelete;
    return r;
}

int32_t CTaskManager::HasTask(const CTask* task) const {
    for (const CTask* t = &m_head; t; t = t->m_next)
        if (t == task) return 1;
    return 0;
}

void CTaskManager::RunPhase(uint32_t phase) {
    m_queuedInPhase = 0;
    // The next link is read after the call, so a task linked behind the current one runs now.
    for (CTask* t = &m_head; t; t = t->m_next) t->Run(phase);
    Sweep();
}

void CTaskManager::Sweep() {
    CTask* t = m_head.m_next;
    while (t && t != &m_tail) {
        CTask* next = t->m_next;
        if (t->m_kill) {
            t->m_kill = 0;
            t->m_suspend = 0;
            Unlink(t);
        }
        t = next;
    }
}

int32_t CTaskManager::Unlink(CTask* task) {
    if (!task->m_next) return 2;
    if (!task->m_prev) return 1;
    task->m_prev->m_next = task->m_next;
    task->m_next->m_prev = task->m_prev;
    // An unlinked task is idle: no stale links into the list survive.
    task->m_next = task->m_prev = nullptr;
    if (task->m_autoDelete) {
        task->m_autoDelete = 0;
        m_pending.push_back(task);
        m_queuedInPhase = 1;
        return 3;
    }
    return 0;
}

void CTaskManager::KillAll() {
    CTask* t = m_head.m_next;
    while (t && t != &m_tail) {
        CTask* next = t->m_next;
        t->m_kill = 0;
        Unlink(t);
        t = next;
    }
    FlushPending();
}

void CTaskManager::EndFrame() {
    if (!m_queuedInPhase) FlushPending();
}

void CTaskManager::FlushPending() {
    std::vector<CTask*> pending;
    pending.swap(m_pending);
    for (CTask* t : pending) delete t;
}

}  // namespace tessaroy
