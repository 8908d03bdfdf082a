// The display mode: window or full screen, and the menu bar that slides in at the top edge
// while in full screen. Full screen covers the desktop without changing its resolution.
#pragma once

#include <cstdint>
#include <functional>

#include "gfx/screen_mode.h"
#include "task/msg_listener.h"

namespace tessaroy {

class CKVTWindow;

// Whether the menu bar is hidden in full screen.
extern int32_t g_menuHiddenInFullScreen;

class CDisplayMode : public CMsgListener, public IScreenMode {
public:
    static constexpr int32_t kMaxTrackSize = 1024;

    CDisplayMode() : CMsgListener("CDisplayMode") {}

    // Records the desktop size to come back to.
    void Initialise(CKVTWindow* window, uint32_t width, uint32_t height, int32_t fullScreen);
    int32_t IsFullScreen() const override { return m_fullScreen; }
    int32_t Switching() const override { return m_switching; }
    // Switches between window and full screen; with a desktop no wider than the game, asking
    // for a window ends in full screen again.
    void SwitchScreen(int32_t fullScreen) override;
    void CentreInWindowMode();

    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    int32_t ShownMenuHeight() const override { return m_shownMenuHeight; }
    // Told the shown menu height whenever it changes (the drawing side keeps a copy).
    void SetMenuHeightObserver(std::function<void(int32_t)> observer) {
        m_menuObserver = std::move(observer);
    }
    uint32_t DesktopWidth() const { return m_desktopWidth; }
    uint32_t DesktopHeight() const { return m_desktopHeight; }

protected:
    // The slide of the menu bar for a mouse move at client y.
    void MenuSlide(int32_t y);

    int32_t m_shownMenuHeight = 0;
    uint32_t m_desktopWidth = 0, m_desktopHeight = 0;
    uint32_t m_width = 0, m_height = 0;
    CKVTWindow* m_window = nullptr;
    int32_t m_fullScreen = 0;
    int32_t m_switching = 0;
    std::function<void(int32_t)> m_menuObserver;
};

}  // namespace tessaroy
