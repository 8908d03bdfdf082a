// The message queue and window procedures.
#include "platform/message_queue.h"

#include <deque>
#include <map>
#include <mutex>

namespace tessaroy {

namespace {

// Keeps one process-wide state behind a mutex: the posted messages, the quit request, and the
// procedures and named values of windows. Messages come in through PostMessage, for instance from
// the pump that PeekMessage runs first, and leave through PeekMessage in posting order;
// DispatchMessage then passes them to SendMessage, which calls the window's procedure. Callbacks
// are copied under the lock and called after it is released, so other threads can go on posting
// while one runs.
struct QueueState {
    std::recursive_mutex mutex;
    std::deque<Message> queue;
    bool quit = false;
    int32_t exitCode = 0;
    std::map<WindowHandle, WindowProc> procs;
    std::map<std::pair<WindowHandle, std::string>, void*> props;
    std::function<void()> pump;
    std::function<void(WindowHandle)> destroyer;
    bool pumping = false;
};

QueueState& State() {
    static QueueState s;
    return s;
}

}  // namespace

void RegisterWindowProc(WindowHandle wnd, WindowProc proc) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.procs[wnd] = proc;
}

void UnregisterWindowProc(WindowHandle wnd) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.procs.erase(wnd);
}

bool IsWindow(WindowHandle wnd) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // A handle counts as a window for as long as a procedure is registered for it; null never
    // does.
    return wnd && s.procs.count(wnd) != 0;
}

void SetWindowProp(WindowHandle wnd, const std::string& name, void* value) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.props[{wnd, name}] = value;
}

void* GetWindowProp(WindowHandle wnd, const std::string& name) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.props.find({wnd, name});
    return it == s.props.end() ? nullptr : it->second;
}

void* RemoveWindowProp(WindowHandle wnd, const std::string& name) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    auto it = s.props.find({wnd, name});
    if (it == s.props.end()) return nullptr;
    // The map does not own what the pointer refers to, so the value is handed back to the caller.
    void* v = it->second;
    s.props.erase(it);
    return v;
}

namespace {
// A depth rather than a flag, so the end of an inner scope does not unmark the outer one; per
// thread, so another thread's posts are not marked by this one's scope.
thread_local int t_playerInput = 0;
}  // namespace

PlayerInputScope::PlayerInputScope() {
    ++t_playerInput;
}
PlayerInputScope::~PlayerInputScope() {
    --t_playerInput;
}

void PostMessage(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    const bool input = t_playerInput > 0;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (msg == WM_MOUSEMOVE && !s.queue.empty()) {
        Message& last = s.queue.back();
        // Only the newest entry is considered, which keeps the order: moves to (10,10) and (12,15)
        // leave one entry with (12,15), but a button press between them keeps both.
        if (last.message == WM_MOUSEMOVE && last.window == wnd && last.wParam == wParam &&
            last.input == input) {
            last.lParam = lParam;
            return;
        }
    }
    if (msg == WM_PAINT)
        for (const Message& m : s.queue)
            if (m.message == WM_PAINT && m.window == wnd) return;
    s.queue.push_back(Message{wnd, msg, wParam, lParam, input});
}

void PostQuitMessage(int32_t exitCode) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // A flag instead of a queued message, so even messages posted after this call are handed out
    // before WM_QUIT.
    s.quit = true;
    s.exitCode = exitCode;
}

bool PeekMessage(Message* out, bool remove) {
    auto& s = State();
    std::function<void()> pump;
    {
        std::lock_guard lock(s.mutex);
        // A pump that shows a modal loop may look at the queue itself; it must not recurse.
        if (!s.pumping) pump = s.pump;
    }
    if (pump) {
        {
            std::lock_guard lock(s.mutex);
            s.pumping = true;
        }
        pump();
        std::lock_guard lock(s.mutex);
        s.pumping = false;
    }
    std::lock_guard lock(s.mutex);
    if (!s.queue.empty()) {
        *out = s.queue.front();
        if (remove) s.queue.pop_front();
        return true;
    }
    if (s.quit) {
        *out = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(s.exitCode), 0};
        // Taking WM_QUIT uses up the request, so the loop sees it once; looking with remove false
        // leaves it in place.
        if (remove) s.quit = false;
        return true;
    }
    return false;
}

intptr_t SendMessage(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    WindowProc proc = nullptr;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.procs.find(wnd);
        if (it != s.procs.end()) proc = it->second;
    }
    return proc ? proc(wnd, msg, wParam, lParam) : 0;
}

intptr_t DispatchMessage(const Message& msg) {
    if (!msg.window) return 0;
    return SendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

intptr_t DefWindowProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (msg) {
        case WM_SYSCOMMAND:
            // The mask drops the low four bits, so 0xF063 still counts as SC_CLOSE, 0xF060.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(wnd, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            DestroyWindow(wnd);
            return 0;
        case WM_SYSKEYDOWN:
            // Sent to the window's own procedure, so the window can take the command itself; if it
            // comes back here, it goes on to WM_CLOSE and DestroyWindow.
            if (wParam == VK_F4) SendMessage(wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        default:
            return 0;
    }
}

void SetMessagePump(std::function<void()> pump) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.pump = std::move(pump);
}

void SetWindowDestroyer(std::function<void(WindowHandle)> destroyer) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.destroyer = std::move(destroyer);
}

bool DestroyWindow(WindowHandle wnd) {
    if (!IsWindow(wnd)) return false;
    // Comes first, while the procedure and the named values are still there for the handler to
    // use.
    SendMessage(wnd, WM_DESTROY, 0, 0);
    auto& s = State();
    std::function<void(WindowHandle)> destroyer;
    {
        std::lock_guard lock(s.mutex);
        destroyer = s.destroyer;
    }
    if (destroyer) destroyer(wnd);
    std::lock_guard lock(s.mutex);
    // From here on IsWindow is false for the handle, and SendMessage to it returns 0.
    s.procs.erase(wnd);
    for (auto it = s.props.begin(); it != s.props.end();)
        it = it->first.first == wnd ? s.props.erase(it) : std::next(it);
    // Nothing addressed to a window that is gone may reach a procedure later.
    for (auto it = s.queue.begin(); it != s.queue.end();)
        it = it->window == wnd ? s.queue.erase(it) : std::next(it);
    return true;
}

void ResetMessageQueue() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Procedures, named values and the pump stay registered.
    s.queue.clear();
    s.quit = false;
    s.exitCode = 0;
}

size_t QueuedMessageCount() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.queue.size();
}

}  // namespace tessaroy
