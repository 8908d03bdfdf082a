// A timed pause of the title's opening: a task that wakes its starter's link after a duration,
// or earlier when the player clicks or releases Enter while it is skippable.
#pragma once

#include <cstdint>

#include "effects/effect_link.h"
#include "task/task.h"

namespace tessaroy {

class CTaskManager;
class CListenerList;

class CPauseTask : public CListenerTask {
public:
    static constexpr uint32_t kPriority = 0x80000000u;

    CPauseTask(CTaskManager* tasks, CListenerList* listeners);
    ~CPauseTask() override;

    void Start(uint32_t duration);
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    CEffectLink& Link() { return m_link; }
    void SetSkippable(int32_t skippable) { m_skippable = skippable; }
    int32_t Skipped() const { return m_skipped; }

private:
    void Proc();
    void Finish();

    CTaskManager* m_tasks;
    CListenerList* m_listeners;
    CEffectLink m_link;
    int32_t m_skipRequest = 0;
    int32_t m_skippable = 0;
    int32_t m_armed = 0;
    uint32_t m_duration = 0;
    uint32_t m_start = 0;
    int32_t m_skipped = 0;
};

}  // namespace tessaroy
