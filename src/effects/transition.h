// The common machinery of the scene transitions and screen effects: a task of the task list whose
// phase-0 procedure draws one frame, a window-message listener that lets Enter or a click cut the
// transition short, the integer timing that turns a duration into per-frame steps, and the
// completion link through which the task that started it is woken when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "effects/effect_link.h"
#include "platform/frame_sink.h"
#include "platform/pixel_view.h"
#include "task/task.h"

namespace tessaroy {

class CArchive;
class CDirectDrawSurface;
class CListenerList;
class CTaskManager;

// Where a transition lives: the task list it joins, the listener list that hands it the window's
// messages, the application's transition-running flag and the picture archive its images come
// from. Any part may be absent (tools and tests); an absent archive reads loose files.
struct TransitionContext {
    CTaskManager* tasks = nullptr;
    CListenerList* listeners = nullptr;
    std::function<void(int32_t running)> setRunning;
    std::function<CArchive*()> pictures;
};

class CTransition : public CListenerTask {
public:
    static constexpr uint32_t kPriority = 0x80000000u;

    explicit CTransition(const std::string& className);
    ~CTransition() override;

    void SetContext(TransitionContext context) { m_context = std::move(context); }
    const TransitionContext& Context() const { return m_context; }

    // Enter released or the left button released asks for the end, when skippable and not busy.
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    CEffectLink& Link() { return m_link; }
    void SetSkippable(int32_t skippable) { m_skippable = skippable; }
    int32_t Skippable() const { return m_skippable; }
    int32_t SkipRequested() const { return m_skipRequest; }
    // 1 from the start operation until the finish.
    int32_t Running() const { return m_running; }

    // Integer timing of a value that runs over n units in t milliseconds.
    struct Timing {
        uint32_t interval = 1;
        uint32_t increment = 1;
    };
    static Timing MakeTiming(uint32_t t, uint32_t n);
    // Durations of 0 (and negative ones from scripts) become 1 ms.
    static uint32_t Duration(int32_t t) { return t <= 0 ? 1u : static_cast<uint32_t>(t); }

protected:
    // Every start operation begins with this: a transition still running is finished first (its
    // final picture drawn, its waiter woken), so a restart never leaves a script waiting.
    void BeginStart();
    // After the arguments and the timing are stored: listener, task, link and running flag.
    void Launch(int32_t notify);
    // Final picture, wake the waiter, leave the task list, release the own surfaces.
    void Finish();
    // The next frame finishes without drawing a step (arguments that leave nothing to animate).
    void FinishOnFirstStep() { m_finishNow = 1; }

    // Milliseconds since the start (or the last restart); wraps with the clock.
    uint32_t Elapsed() const;
    void RestartClock();
    uint32_t Steps(const Timing& timing) const { return Elapsed() / timing.interval; }
    // increment x steps, at most `end`.
    static uint32_t Value(const Timing& timing, uint32_t steps, uint32_t end);

    // One frame of the transition (after the common prologue).
    virtual void StepFrame() = 0;
    // The picture the transition ends on; drawn by every finish, also a skipped one.
    virtual void FinalDraw() {}
    // Extra work of the listener when it accepts a skip.
    virtual void OnSkipRequest() {}
    // Frees the own surfaces and planes.
    virtual void ReleaseOwn() {}

    CArchive* Pictures() const;

private:
    void Proc();

    TransitionContext m_context;
    CEffectLink m_link;
    int32_t m_notify = 0;
    int32_t m_skippable = 0;
    int32_t m_skipRequest = 0;
    int32_t m_running = 0;
    int32_t m_finishNow = 0;
    uint32_t m_start = 0;
};

// Helpers shared by the transition families.
namespace transition_detail {

// The whole of a surface as a rectangle; `rect` (when given) clipped to it.
FrameRect SurfaceRect(const CDirectDrawSurface& s, const FrameRect* rect);
// Opaque copy of B over the rectangle of the destination.
void ShowB(CDirectDrawSurface* dst, CDirectDrawSurface* b, const FrameRect& r);
// A system-memory surface of the destination's size holding nothing yet (false when the
// destination is missing or the surface cannot be made).
bool MakeOwnSurface(CDirectDrawSurface& own, const CDirectDrawSurface* dst);

// A surface locked for direct pixel work; an empty view when it is missing or cannot be locked.
class LockedView {
public:
    explicit LockedView(CDirectDrawSurface* s);
    ~LockedView();
    LockedView(const LockedView&) = delete;
    LockedView& operator=(const LockedView&) = delete;
    const PixelView& View() const { return m_view; }
    bool Ok() const { return !m_view.Empty(); }

private:
    CDirectDrawSurface* m_surface = nullptr;
    PixelView m_view{};
};

}  // namespace transition_detail

}  // namespace tessaroy
