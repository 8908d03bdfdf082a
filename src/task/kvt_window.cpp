// The main window object and its listener list.
#include "task/kvt_window.h"

#include <algorithm>

#include "core/app_text.h"

namespace tessaroy {

bool CListenerList::Contains(const CMsgListener* listener) const {
    return std::find(m_list.begin(), m_list.end(), listener) != m_list.end();
}

int32_t CListenerList::Register(CMsgListener* listener, int32_t persistent) {
    std::lock_guard lock(m_lock);
    // A listener already registered keeps its place; re-registering only re-enables it. This
    // is checked first so that a full list still re-enables its own members.
    if (Contains(listener)) {
        listener->SetRemoved(0);
        return 1;
    }
    if (Count() >= kMaxListeners) return 0;
    listener->SetPersistent(persistent);
    m_list.push_back(listener);
    return 1;
}

intptr_t CListenerList::Dispatch(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                 bool dialog) {
    std::lock_guard lock(m_lock);
    ++m_depth;
    intptr_t result = 0;
    // Indexed, because a listener may register others while the walk goes on.
    for (size_t i = 0; i < m_list.size(); ++i) {
        CMsgListener* l = m_list[i];
        if (!l || l->Removed() || l->Mute()) continue;
        result = l->WndProc(wnd, msg, wParam, lParam);
        if (result != 0) break;
    }
    --m_depth;
    // Entries are dropped only when the outermost dispatch ends: an enclosing walk of a
    // nested dispatch must never see its list change under it.
    if (m_depth == 0) DropRemoved();
    if (result != 0) return result;
    return dialog ? 0 : DefWindowProc(wnd, msg, wParam, lParam);
}

void CListenerList::Forget(CMsgListener* listener) {
    std::lock_guard lock(m_lock);
    if (m_depth > 0) {
        std::replace(m_list.begin(), m_list.end(), listener, static_cast<CMsgListener*>(nullptr));
        return;
    }
    m_list.erase(std::remove(m_list.begin(), m_list.end(), listener), m_list.end());
}

void CListenerList::DropRemoved() {
    for (auto it = m_list.begin(); it != m_list.end();) {
        CMsgListener* l = *it;
        if (!l) {
            it = m_list.erase(it);
            continue;
        }
        if (!l->Removed()) {
            ++it;
            continue;
        }
        l->SetRemoved(0);
        if (!l->Persistent()) l->SetMute(0);
        it = m_list.erase(it);
    }
}

CKVTWindow::CKVTWindow() : CMsgListener("CKVTWindow") {}

CKVTWindow::~CKVTWindow() {
    Destroy();
}

int32_t CKVTWindow::WndProc(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

int32_t CKVTWindow::CreateMainWindow() {
    if (Handle()) return 0;
    Globals().className = kWindowClassName;
    std::string title = Globals().title.empty() ? WindowTitle() : Globals().title;
    // The first size is a placeholder: the client size and the position are set afterwards.
    if (!m_platform.Create(title, 0, 0, 400, 400, &CKVTWindow::SharedWindowProc, this)) return 0;
    m_listeners.Register(this, 1);
    SetWindowProp(Handle(), kPropertyName, this);
    return 1;
}

void CKVTWindow::Destroy() {
    if (!Handle()) return;
    RemoveWindowProp(Handle(), kPropertyName);
    m_platform.Destroy();
}

void CKVTWindow::Show(bool visible) {
    m_platform.Show(visible);
}

void CKVTWindow::Move(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    if (!Handle()) return;
    m_platform.Move(x, y);
    m_platform.SetOuterSize(width, height);
    if (repaint) m_platform.Redraw();
}

void CKVTWindow::Centre() {
    m_platform.Centre();
}

void CKVTWindow::SetClientSize(int32_t width, int32_t height) {
    m_platform.SetClientSize(width, height);
}

CMenu* CKVTWindow::SetMenu(CMenu* menu) {
    CMenu* old = m_platform.SetMenu(menu);
    if (m_appWidth > 0 && m_appHeight > 0) {
        SetClientSize(m_appWidth, m_appHeight);
    } else {
        int32_t w, h;
        m_platform.ClientSize(&w, &h);
        SetClientSize(w, h);
    }
    return old;
}

CMenu* CKVTWindow::Menu() const {
    return m_platform.Menu();
}

intptr_t CKVTWindow::SharedWindowProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam,
                                      intptr_t lParam) {
    auto* self = static_cast<CKVTWindow*>(GetWindowProp(wnd, kPropertyName));
    if (!self) {
        if (msg == WM_NCCREATE || msg == WM_CREATE || msg == WM_INITDIALOG)
            self = reinterpret_cast<CKVTWindow*>(lParam);
        if (!self) return DefWindowProc(wnd, msg, wParam, lParam);
    }
    if (msg == self->m_ignoredMessage) return 0;
    intptr_t result = self->m_listeners.Dispatch(wnd, msg, wParam, lParam, self->IsDialog());
    if (msg == WM_DESTROY) RemoveWindowProp(wnd, kPropertyName);
    return self->IsDialog() ? 0 : result;
}

}  // namespace tessaroy
