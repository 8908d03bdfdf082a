// The window-message listener base: every object that takes the main window's messages
// (the window, the application, surfaces, the sound device, and most tasks) derives from it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/messages.h"

namespace tessaroy {

class CMsgListener;

// A list that holds listeners registers itself here, so that a listener being destroyed is
// taken out of every list at once instead of leaving a dangling pointer behind.
class IListenerHolder {
public:
    virtual ~IListenerHolder() = default;
    virtual void Forget(CMsgListener* listener) = 0;
};
void AddListenerHolder(IListenerHolder* holder);
void RemoveListenerHolder(IListenerHolder* holder);

class CMsgListener {
public:
    CMsgListener() = default;
    explicit CMsgListener(std::string name) : m_name(std::move(name)) {}
    virtual ~CMsgListener();

    // Non-zero means the message was handled: the dispatch stops there.
    virtual int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;

    void SetListenerName(std::string name) { m_name = std::move(name); }
    const std::string& ListenerName() const { return m_name; }

    void SetRemoved(int32_t removed) { m_removed = removed; }
    int32_t Removed() const { return m_removed; }
    void SetMute(int32_t mute) { m_mute = mute; }
    int32_t Mute() const { return m_mute; }
    void SetPersistent(int32_t persistent) { m_persistent = persistent; }
    int32_t Persistent() const { return m_persistent; }

private:
    std::string m_name = "Default Name";
    int32_t m_removed = 0;
    int32_t m_mute = 0;
    int32_t m_persistent = 0;
};

}  // namespace tessaroy
