// The drawing front end: owns the screen (primary), the 800 x 600 back buffer every frame is
// composed on, the save bitmap that keeps the last frame across display changes, and the frame
// limiter. As the last task of phase 0 it presents what changed on the back buffer to the
// frame sink (the window's texture, or the headless runner) and waits for the next frame time.
#pragma once

#include <cstdint>
#include <functional>

#include "core/frame_rate.h"
#include "gfx/dib.h"
#include "gfx/direct_draw_surface.h"
#include "gfx/screen_mode.h"
#include "platform/frame_sink.h"
#include "task/task.h"

namespace tessaroy {

class CDraw : public CListenerTask {
public:
    static constexpr uint32_t kPriority = 0xFFFFFFFEu;
    static constexpr uint32_t kFramesPerSecond = 30;

    CDraw();
    ~CDraw() override;

    // Creates the primary, the back buffer in the given pixel format (555, 565, 888, 8888;
    // useDib selects GDI mode, code 0) and the save bitmap, and sets 30 frames per second.
    // A back buffer the device refuses is made again as a 24-bit bitmap after a message box;
    // 1 ready, 0 when no back buffer could be made at all (after a message box): start-up
    // must end then. The caller registers the listeners (DirectDrawManager(), this, the back
    // buffer) with the main window and adds this task with kPriority.
    [[nodiscard]] int32_t Init(WindowHandle window, int32_t width, int32_t height, int32_t fullScreen,
                 int32_t backBufferMemory, int32_t useDib, int32_t pixelFormat = kPixelFormat8888);

    // Where frames go. Without a sink frames are paced but shown nowhere.
    void SetFrameSink(IFrameSink* sink) { m_sink = sink; }
    IFrameSink* FrameSink() const { return m_sink; }

    // The frame procedure (phase 0): present unless suppressed, then wait for the frame time.
    void Flip();
    // Hands the back buffer's changed part to the sink and clears the dirty rectangle.
    void Present();

    void SetNoPresent(int32_t flag) { m_noPresent = flag; }
    int32_t NoPresent() const { return m_noPresent; }
    void SetFrameRate(uint32_t framesPerSecond) { m_frameRate.SetFrameRate(framesPerSecond); }
    CFrameRate& FrameRate() { return m_frameRate; }

    CDirectDrawSurface& BackBuffer() { return m_backBuffer; }
    CDirectDrawSurface& Primary() { return m_primary; }
    CDIB& SaveBitmap() { return m_saveBitmap; }

    // The window's display mode. Once linked, full screen, the shown menu height and the
    // switching flag are read from it and SwitchFullScreen asks it to switch. Without it (tests,
    // tools) the front end keeps that state itself through the setters below.
    void SetDisplayMode(IScreenMode* displayMode) { m_displayMode = displayMode; }
    int32_t IsFullScreen() const;
    int32_t ShownMenuHeight() const;
    int32_t Switching() const;
    void SetFullScreenState(int32_t fullScreen) { m_fullScreen = fullScreen; }
    void SetShownMenuHeight(int32_t height) { m_menuHeight = height; }
    void SetSwitching(int32_t flag) { m_switching = flag; }
    // Without a display mode, the switch between window (0) and full screen (1) is this
    // function's (if any) while the switching flag is set.
    void SetFullScreenSwitcher(std::function<void(int32_t on)> switcher) {
        m_switcher = std::move(switcher);
    }
    void SwitchFullScreen(int32_t on);

    // Destroy, activation and display-change messages.
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    void FillBlack(CDirectDrawSurface& surface);

    int32_t m_noPresent = 0;
    int32_t m_switching = 0;
    CFrameRate m_frameRate;
    SurfaceDesc m_backBufferDesc;
    CDirectDrawSurface m_primary;
    CDirectDrawSurface m_backBuffer;
    CDIB m_saveBitmap;

    IFrameSink* m_sink = nullptr;
    WindowHandle m_window = nullptr;
    int32_t m_fullScreen = 0;
    int32_t m_menuHeight = 0;
    std::function<void(int32_t)> m_switcher;
    IScreenMode* m_displayMode = nullptr;
};

}  // namespace tessaroy
