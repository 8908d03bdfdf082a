// The application framework object: it owns the main window, the task list and the display
// mode, opens the window in Create and runs the program's loop. The game's application class
// derives from it; one instance lives on the stack of the program entry for the whole run and
// is reachable everywhere through App().
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "app/display_mode.h"
#include "gfx/draw.h"
#include "sound/sound_manager.h"
#include "task/kvt_window.h"
#include "task/msg_listener.h"
#include "task/task_manager.h"

namespace tessaroy {

// Hooks around each pass of the main loop, for runs driven without a player (scripted input,
// frame dumps, a frame limit). Frames are numbered from 1.
class IFrameHooks {
public:
    virtual ~IFrameHooks() = default;
    virtual void BeforeFrame(uint64_t frame) = 0;
    // False ends the loop after this frame, as WM_QUIT would.
    virtual bool AfterFrame(uint64_t frame) = 0;
    // The message the frame takes from the queue, before it is dispatched.
    virtual void MessageTaken(uint64_t frame, const Message& message) {
        (void)frame;  // most hooks only look at whole frames
        (void)message;
    }
};

class CKVTApp : public CMsgListener {
public:
    CKVTApp();
    ~CKVTApp() override;
    CKVTApp(const CKVTApp&) = delete;
    CKVTApp& operator=(const CKVTApp&) = delete;

    // Posts the quit message on WM_DESTROY; never consumes a message.
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    // A plain message loop without frames.
    virtual void Run();
    // Opens the window and the drawing side, then calls Run; returns when the loop has ended.
    virtual void Create(uint32_t width, uint32_t height, uint32_t backBufferMemory, int32_t useDib);

    CDraw* Draw() { return &m_draw; }
    CTaskManager* TaskManager() { return &m_tasks; }
    CSoundManager* SoundManager() { return &m_sound; }
    std::pair<uint32_t, uint32_t> Size() const { return {m_width, m_height}; }
    CKVTWindow& Window() { return m_window; }
    CDisplayMode& DisplayMode() { return m_displayMode; }

    // Non-zero when start-up failed (the program then ends with a failure status).
    int32_t StartupFailed() const { return m_startupFailed; }
    void SetFrameHooks(IFrameHooks* hooks) { m_hooks = hooks; }
    uint64_t FramesRun() const { return m_frames; }
    // The back buffer's pixel format (0 lets the drawing side choose the screen's).
    void SetPixelFormat(int32_t format) { m_pixelFormat = format; }
    // Records everything the sound device plays into a WAVE file; set before Create.
    void SetAudioCaptureFile(std::string nativePath) { m_captureFile = std::move(nativePath); }
    // True when the recording could not be made or a write to it failed.
    bool AudioCaptureFailed() const { return m_captureFailed; }
    // What a frame dump shows: the back buffer, or the window's last frame without one and while
    // a movie plays.
    PixelView ScreenshotFrame();

    // One pass of the main loop: at most one message, both task phases, the end of the frame
    // and the 1 ms sleep. False when the loop is to end (WM_QUIT or the hooks say so).
    bool RunFrame();

protected:
    // The message pump of one frame: false on WM_QUIT.
    bool PumpOneMessage();
    // Opens the drawing side on the window; false when that fails.
    virtual bool InitDrawing(uint32_t backBufferMemory, int32_t useDib);
    // Registers the sound device with the window and opens it; without a device the game runs
    // silent.
    void OpenSound();
    // Stops the sound device and completes the recording of it, if one is made.
    void FinishAudioCapture();

    CDraw m_draw;
    CDisplayMode m_displayMode;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    CTaskManager m_tasks;
    CSoundManager m_sound;
    CKVTWindow m_window;
    int32_t m_startupFailed = 0;
    IFrameHooks* m_hooks = nullptr;
    uint64_t m_frames = 0;
    int32_t m_pixelFormat = 0;
    std::string m_captureFile;
    WaveCaptureOutput* m_capture = nullptr;  // owned by m_sound
    bool m_captureFailed = false;
};

// The application pointer, set once the main window exists; null before.
CKVTApp* App();
void SetApp(CKVTApp* app);

}  // namespace tessaroy
