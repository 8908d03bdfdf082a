// The common part of every transition: launch, the listener, the per-frame prologue, the timing
// arithmetic and the finish.
#include "effects/transition.h"

#include <algorithm>

#include "effects/surface_ops.h"
#include "gfx/direct_draw_surface.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

namespace tessaroy {

CTransition::CTransition(const std::string& className) {
    SetName(className + "::Exec");
    SetListenerName(className);
    SetProc(0, &CTransition::Proc);
    // Idle: the listener ignores everything until a start clears this.
    m_link.SetBusy(1);
}

CTransition::~CTransition() = default;

CTransition::Timing CTransition::MakeTiming(uint32_t t, uint32_t n) {
    t = std::max<uint32_t>(t, 1);
    n = std::max<uint32_t>(n, 1);
    return Timing{std::max<uint32_t>(1, t / n), std::max<uint32_t>(1, n / t)};
}

uint32_t CTransition::Value(const Timing& timing, uint32_t steps, uint32_t end) {
    const uint64_t v = uint64_t(timing.increment) * steps;
    return v > end ? end : static_cast<uint32_t>(v);
}

uint32_t CTransition::Elapsed() const {
    return GetTime() - m_start;
}

void CTransition::RestartClock() {
    m_start = GetTime();
}

CArchive* CTransition::Pictures() const {
    return m_context.pictures ? m_context.pictures() : nullptr;
}

void CTransition::BeginStart() {
    if (m_running) Finish();
    m_finishNow = 0;
}

void CTransition::Launch(int32_t notify) {
    m_notify = notify;
    m_start = GetTime();
    if (m_context.listeners) m_context.listeners->Register(this, 0);
    SetRemoved(0);
    // A task ended and not yet swept is still linked where it belongs; either way the kill of
    // an earlier end (an owner's, or the finish of a run cut short by this start) is taken back,
    // or the list would drop the new run unseen and its waiter would wait for ever.
    if (m_context.tasks && !m_context.tasks->HasTask(this))
        m_context.tasks->AddTask(this, kPriority);
    Revive();
    m_link.SetBusy(0);
    m_skipRequest = 0;
    m_running = 1;
    if (m_context.setRunning) m_context.setRunning(1);
}

void CTransition::Finish() {
    FinalDraw();
    if (m_notify == 1) m_link.Notify();
    Kill();
    m_link.SetBusy(1);
    m_running = 0;
    m_skipRequest = 0;
    m_finishNow = 0;
    if (m_context.setRunning) m_context.setRunning(0);
    ReleaseOwn();
}

void CTransition::Proc() {
    if (m_link.Done() == 1) {
        m_link.SetBusy(0);
        m_link.SetDone(0);
    }
    if (m_link.Busy() == 1) return;
    if (m_finishNow || m_skipRequest) {
        Finish();
        return;
    }
    StepFrame();
}

int32_t CTransition::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t) {
    if (m_link.Busy() == 1 || !m_running) return 0;
    const bool enter = msg == WM_KEYUP && wParam == VK_RETURN;
    if ((enter || msg == WM_LBUTTONUP) && m_skippable == 1 && !m_skipRequest) {
        m_skipRequest = 1;
        OnSkipRequest();
    }
    return 0;
}

namespace transition_detail {

FrameRect SurfaceRect(const CDirectDrawSurface& s, const FrameRect* rect) {
    FrameRect whole{0, 0, s.Width(), s.Height()};
    if (!rect) return whole;
    FrameRect r{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, whole.right),
                std::min(rect->bottom, whole.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return FrameRect{};
    return r;
}

void ShowB(CDirectDrawSurface* dst, CDirectDrawSurface* b, const FrameRect& r) {
    if (!dst || !b || r.right <= r.left || r.bottom <= r.top) return;
    Blt(*dst, r.left, r.top, r.right - r.left, r.bottom - r.top, *b, r.left, r.top, 0);
}

bool MakeOwnSurface(CDirectDrawSurface& own, const CDirectDrawSurface* dst) {
    own.Release();
    if (!dst || dst->Width() <= 0 || dst->Height() <= 0) return false;
    return own.Create(dst->Width(), dst->Height(), kMemorySystem) == 0;
}

LockedView::LockedView(CDirectDrawSurface* s) {
    if (!s || !s->Lock()) return;
    m_surface = s;
    m_view = s->GetPixelView();
}

LockedView::~LockedView() {
    if (m_surface) m_surface->Unlock();
}

}  // namespace transition_detail

}  // namespace tessaroy
