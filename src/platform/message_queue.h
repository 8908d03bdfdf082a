// The program's message queue and window procedures: posted messages wait in one queue, the
// main loop takes at most one per frame, and dispatching hands a message to the procedure of
// the window it is addressed to. The window layer feeds input into the queue through a pump
// that runs whenever the queue is looked at.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/messages.h"

namespace tessaroy {

// A window procedure, as every window made by the platform has one.
using WindowProc = intptr_t (*)(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Binds a procedure to a window handle (the window layer does this when it creates a window).
void RegisterWindowProc(WindowHandle wnd, WindowProc proc);
void UnregisterWindowProc(WindowHandle wnd);
bool IsWindow(WindowHandle wnd);

// Named values attached to a window.
void SetWindowProp(WindowHandle wnd, const std::string& name, void* value);
void* GetWindowProp(WindowHandle wnd, const std::string& name);
void* RemoveWindowProp(WindowHandle wnd, const std::string& name);

// Posting. A mouse move posted while the newest queued message is a mouse move of the same
// window with the same key state replaces it, and a paint already queued for the window is
// not queued twice: input arrives faster than the loop takes one message per frame, and only
// the latest position matters.
void PostMessage(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// While one lives on a thread, what that thread posts is marked as the player's input (the window
// layer turning the window system's events and menu choices into messages).
class PlayerInputScope {
public:
    PlayerInputScope();
    ~PlayerInputScope();
    PlayerInputScope(const PlayerInputScope&) = delete;
    PlayerInputScope& operator=(const PlayerInputScope&) = delete;
};
// Requests the end of the loop: WM_QUIT is handed out once the posted messages are gone.
void PostQuitMessage(int32_t exitCode);

// Takes (remove true) or looks at the next message without waiting; false when there is none.
bool PeekMessage(Message* out, bool remove = true);
// Calls the procedure of the message's window with it; 0 for a window without one.
intptr_t DispatchMessage(const Message& msg);
// Calls a window's procedure at once, bypassing the queue.
intptr_t SendMessage(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// The default handling of what no listener took: the close command becomes WM_CLOSE, WM_CLOSE
// destroys the window, Alt+F4 becomes the close command.
intptr_t DefWindowProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// The window layer's input pump, run at the start of every PeekMessage. Null removes it.
void SetMessagePump(std::function<void()> pump);
// How DefWindowProc destroys a window on WM_CLOSE (set by the window layer).
void SetWindowDestroyer(std::function<void(WindowHandle)> destroyer);
bool DestroyWindow(WindowHandle wnd);

// Drops every queued message and the quit request (tests and a new run of the program).
void ResetMessageQueue();
size_t QueuedMessageCount();

}  // namespace tessaroy
