// The mouse state: the last cursor position over the main window in client pixels, readable by
// every screen at any time, and the capture that keeps a drag reporting when it leaves the
// window.
#pragma once

#include <cstdint>
#include <utility>

#include "task/msg_listener.h"

namespace tessaroy {

class CMouse : public CMsgListener {
public:
    CMouse() : CMsgListener("CMouse") {}
    // Records moves, captures on a button press and releases on a release; always 0, so the
    // message goes on to the others.
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
};

// The one mouse-state listener, registered with the main window by the application.
CMouse& Mouse();
// The last position: the coordinates as unsigned 16-bit numbers, so a captured drag left of or
// above the window reads as a large value.
std::pair<int32_t, int32_t> GetMousePos();
void SetMousePosForTest(int32_t x, int32_t y);

}  // namespace tessaroy
