// The mouse state.
#include "task/mouse.h"

#include "platform/window.h"

namespace tessaroy {

namespace {
// Window messages keep one cursor position for the whole program, which GetMousePos reads, and
// button messages switch the capture. Only moves update the position, so it is 0, 0 until the
// first one.
int32_t g_x = 0;
int32_t g_y = 0;
}  // namespace

CMouse& Mouse() {
    static CMouse mouse;
    return mouse;
}

std::pair<int32_t, int32_t> GetMousePos() {
    return {g_x, g_y};
}

void SetMousePosForTest(int32_t x, int32_t y) {
    g_x = x;
    g_y = y;
}

int32_t CMouse::WndProc(WindowHandle wnd, uint32_t msg, uintptr_t, intptr_t lParam) {
    switch (msg) {
        case WM_MOUSEMOVE:
            g_x = static_cast<int32_t>(LowWord(static_cast<uintptr_t>(lParam)));
            g_y = static_cast<int32_t>(HighWord(static_cast<uintptr_t>(lParam)));
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            SetCapture(wnd);
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            // Both buttons share one capture, so letting go of either ends it.
            ReleaseCapture();
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace tessaroy
