// The ordered task list: an intrusive doubly linked list between two sentinels, sorted by
// priority (smaller runs first), with deferred deletion of auto-delete tasks.
#pragma once

#include <cstdint>
#include <vector>

#include "task/task.h"

namespace tessaroy {

class CTaskManager {
public:
    static constexpr uint32_t kPriorityOrdinary = 0x80000000u;
    static constexpr uint32_t kPriorityMessageWindow = 0x85000000u;
    static constexpr uint32_t kPriorityWeather = 0x90000000u;
    static constexpr uint32_t kPriorityDraw = 0xFFFFFFFEu;

    enum AddResult : int32_t { kAdded = 0, kBadPriority = 1, kAlreadyLinked = 2 };

    CTaskManager();
    virtual ~CTaskManager();
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;

    int32_t AddTask(CTask* task, uint32_t priority);
    int32_t AddTask(CTask* task, uint32_t priority, int32_t autoDelete);
    int32_t HasTask(const CTask* task) const;
    void RunPhase(uint32_t phase);
    void Sweep();
    void KillAll();
    void EndFrame();
    void FlushPending();

    CTask* Head() { return &m_head; }
    CTask* Tail() { return &m_tail; }
    size_t PendingCount() const { return m_pending.size(); }

private:
    int32_t Unlink(CTask* task);

    CTask m_head;
    CTask m_tail;
    std::vector<CTask*> m_pending;
    int32_t m_queuedInPhase = 0;
};

}  // namespace tessaroy
