// The display mode.
#include "app/display_mode.h"

#include "core/error_log.h"
#include "task/kvt_window.h"

namespace tessaroy {

// Switches the game between window and full screen and slides the menu bar in for the mouse.
// Initialise stores the window and sizes and has to come first, since SwitchScreen and MenuSlide
// do nothing without a window. Mouse moves arrive through WndProc and go on to MenuSlide, which
// shares the hidden flag below with SwitchScreen.
int32_t g_menuHiddenInFullScreen = 0;

void CDisplayMode::Initialise(CKVTWindow* window, uint32_t width, uint32_t height,
                              int32_t fullScreen) {
    m_window = window;
    m_width = width;
    m_height = height;
    m_fullScreen = fullScreen;
    int32_t dw, dh;
    // Negative sizes become 0 before the conversion; -1 would otherwise turn into 4294967295.
    PlatformWindow::DesktopSize(&dw, &dh);
    m_desktopWidth = static_cast<uint32_t>(dw > 0 ? dw : 0);
    m_desktopHeight = static_cast<uint32_t>(dh > 0 ? dh : 0);
}

void CDisplayMode::CentreInWindowMode() {
    if (!m_window) return;
    // The size is set before centring, so that the position suits the new size.
    m_window->SetClientSize(static_cast<int32_t>(m_width), static_cast<int32_t>(m_height));
    m_window->Centre();
    m_window->Platform().Redraw();
}

void CDisplayMode::SwitchScreen(int32_t fullScreen) {
    if (!m_window) return;
    m_fullScreen = fullScreen ? 1 : 0;
    // Stays 1 until the end of the switch, so code called meanwhile can ask Switching().
    m_switching = 1;
    PlatformWindow& w = m_window->Platform();
    if (m_fullScreen) {
        w.SetFullScreen(true);
        // Entering full screen places the menu bar off the screen.
        g_menuHiddenInFullScreen = 1;
        m_shownMenuHeight = 0;
        if (m_menuObserver) m_menuObserver(0);
    } else {
        w.SetFullScreen(false);
        m_shownMenuHeight = 0;
        CentreInWindowMode();
        // A desktop exactly as wide as the game cannot hold the window with its frame.
        if (m_desktopWidth == m_width) {
            m_fullScreen = 1;
            w.SetFullScreen(true);
            g_menuHiddenInFullScreen = 1;
        }
    }
    m_switching = 0;
}

void CDisplayMode::MenuSlide(int32_t y) {
    if (!m_window || !m_fullScreen) return;
    PlatformWindow& w = m_window->Platform();
    // With a bar 20 high, y 19 brings it in and y 20 does not.
    if (g_menuHiddenInFullScreen && y < MenuBarHeight()) {
        ErrorLog().Write("menu on");
        m_shownMenuHeight = MenuBarHeight();
        g_menuHiddenInFullScreen = 0;
        w.SetFullScreenMenuShown(true);
        if (m_menuObserver) m_menuObserver(m_shownMenuHeight);
    } else if (!g_menuHiddenInFullScreen) {
        ErrorLog().Write("menu off");
        m_shownMenuHeight = 0;
        g_menuHiddenInFullScreen = 1;
        w.SetFullScreenMenuShown(false);
        if (m_menuObserver) m_menuObserver(0);
    }
}

int32_t CDisplayMode::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
        case WM_GETMINMAXINFO:
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                info->maxSize = POINT{kMaxTrackSize, kMaxTrackSize};
                info->maxTrackSize = POINT{kMaxTrackSize, kMaxTrackSize};
            }
            return 0;
        case WM_MOUSEMOVE:
            // wParam carries the held buttons and the Shift and Ctrl keys, so the bar stays as it
            // is during a drag.
            if (wParam == 0)
                MenuSlide(static_cast<int32_t>(HighWord(static_cast<uintptr_t>(lParam))));
            return 0;
        default:
            return 0;
    }
}

}  // namespace tessaroy
