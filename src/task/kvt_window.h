// The main window object and its listener list. Every part of the program that wants window
// messages registers a listener here; the window procedure offers each message to them in
// registration order until one answers non-zero.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/window.h"
#include "task/msg_listener.h"

namespace tessaroy {

class CMenu;

class CListenerList : public IListenerHolder {
public:
    static constexpr int32_t kMaxListeners = 256;

    CListenerList() { AddListenerHolder(this); }
    ~CListenerList() override { RemoveListenerHolder(this); }
    CListenerList(const CListenerList&) = delete;
    CListenerList& operator=(const CListenerList&) = delete;

    // 1 registered (or re-enabled in place when already there), 0 the list is full.
    int32_t Register(CMsgListener* listener, int32_t persistent);
    // Offers the message to the listeners; the first non-zero result is the answer. When all
    // answer 0, a dialog answers 0 and a window the default handling's result.
    intptr_t Dispatch(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                      bool dialog);

    int32_t Count() const { return static_cast<int32_t>(m_list.size()); }
    bool Contains(const CMsgListener* listener) const;
    const std::vector<CMsgListener*>& Listeners() const { return m_list; }
    // A listener being destroyed: out of the list now, or emptied in place during a dispatch.
    void Forget(CMsgListener* listener) override;

private:
    void DropRemoved();

    // Re-entrant and held for a whole dispatch, so a listener may open a modal loop that
    // dispatches further messages to this list.
    std::recursive_mutex m_lock;
    std::vector<CMsgListener*> m_list;
    int32_t m_depth = 0;
};

class CKVTWindow : public CMsgListener {
public:
    CKVTWindow();
    ~CKVTWindow() override;

    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // 1 on success, 0 on failure.
    [[nodiscard]] int32_t CreateMainWindow();
    void Destroy();
    void Show(bool visible);
    void Move(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
    void Centre();
    void SetClientSize(int32_t width, int32_t height);
    // The application's size, which the client area keeps when the menu bar changes (until
    // it is set, the client area's own size).
    void SetAppSize(int32_t width, int32_t height) {
        m_appWidth = width;
        m_appHeight = height;
    }
    // Puts the menu bar on the window (null removes it) and sizes the client area again to
    // the application's size; returns the previous menu.
    CMenu* SetMenu(CMenu* menu);
    CMenu* Menu() const;
    void SetIgnoredMessage(uint32_t msg) { m_ignoredMessage = msg; }
    uint32_t IgnoredMessage() const { return m_ignoredMessage; }

    CListenerList& Listeners() { return m_listeners; }
    WindowHandle Handle() const { return m_platform.Handle(); }
    // The window as the place finished frames go.
    PlatformWindow& Platform() { return m_platform; }
    bool IsDialog() const { return m_dialog != 0; }

    // The one procedure of every window of this class.
    static intptr_t SharedWindowProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam,
                                     intptr_t lParam);
    static constexpr const char* kPropertyName = "KVT_CLASS";

private:
    uint32_t m_ignoredMessage = 0;
    int32_t m_appWidth = 0;
    int32_t m_appHeight = 0;
    CListenerList m_listeners;
    int32_t m_dialog = 0;
    PlatformWindow m_platform;
};

}  // namespace tessaroy
