// The cooperative task base: a task does one frame's worth of work per phase and returns.
// Tasks are linked into a CTaskManager, which runs them in priority order twice per frame.
#pragma once

#include <cstdint>
#include <string>

#include "task/msg_listener.h"

namespace tessaroy {

class CTaskManager;

class CTask {
public:
    using Procedure = void (CTask::*)();
    static constexpr int kPhaseCount = 16;

    CTask();
    // A task destroyed while linked takes itself out of its list first.
    virtual ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // Calls the procedure of the phase unless the task is killed or suspended.
    void Run(uint32_t phase);

    // Ends the task: it is skipped from now on and unlinked by the next sweep. A task with a
    // listener part also marks that part removed.
    void Kill();

    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Name() const { return m_name; }
    uint32_t Priority() const { return m_priority; }

    void SetSuspend(int32_t s) { m_suspend = s; }
    int32_t Suspended() const { return m_suspend; }
    int32_t Killed() const { return m_kill; }
    int32_t AutoDelete() const { return m_autoDelete; }

    // The listener part of a task that takes window messages; null for plain tasks.
    virtual CMsgListener* ListenerPart() { return nullptr; }

    CTask* Next() const { return m_next; }
    CTask* Prev() const { return m_prev; }

protected:
    // Takes back a Kill that the list has not swept yet, so a task ended and started again in
    // the same frame keeps its place instead of being refused as already linked.
    void Revive() { m_kill = 0; }

    // Fills a phase slot with a member procedure of the derived class.
    template <class T>
    void SetProc(uint32_t phase, void (T::*proc)()) {
        if (phase < kPhaseCount) m_procs[phase] = static_cast<Procedure>(proc);
    }

private:
    friend class CTaskManager;
    void Nothing() {}

    int32_t m_suspend = 0;
    int32_t m_kill = 0;
    int32_t m_autoDelete = 0;
    std::string m_name = "DefaultName";
    Procedure m_procs[kPhaseCount];
    uint32_t m_priority = 0;
    CTask* m_next = nullptr;
    CTask* m_prev = nullptr;
};

// A task that also listens to window messages: the task part first, the listener part second.
class CListenerTask : public CTask, public CMsgListener {
public:
    CMsgListener* ListenerPart() override { return this; }
};

}  // namespace tessaroy
