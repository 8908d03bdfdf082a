// The application framework object.
#include "app/kvt_app.h"

#include <cstdio>

#include "core/app_text.h"
#include "core/error_log.h"
#include "effects/blend_tables.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/effect_tables.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "task/mouse.h"

namespace tessaroy {

namespace {
// Not owned: Create sets it through SetApp once the window exists, and the destructor of the
// object it points to clears it.
CKVTApp* g_app = nullptr;
}  // namespace

CKVTApp* App() {
    return g_app;
}
void SetApp(CKVTApp* app) {
    g_app = app;
}

CKVTApp::CKVTApp() : CMsgListener("CKVTApp") {
    BuildBlendTables();
}

CKVTApp::~CKVTApp() {
    // Cleared only when it still points here, so destroying one instance leaves a pointer to
    // another intact.
    if (g_app == this) g_app = nullptr;
}

int32_t CKVTApp::WndProc(WindowHandle, uint32_t msg, uintptr_t, intptr_t) {
    // The posted WM_QUIT is what ends the loop: Run breaks on it and PumpOneMessage returns false.
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return 0;
}

void CKVTApp::Run() {
    Message m;
    for (;;) {
        if (!PeekMessage(&m, true)) {
            // An empty queue costs a 1 ms sleep per turn, so the wait for messages does not spin
            // the processor.
            SleepMs(1);
            continue;
        }
        if (m.message == WM_QUIT) break;
        DispatchMessage(m);
    }
}

// Both callbacks are in place before m_draw.Init runs. When Init fails, the function returns
// before the frame sink is set or a listener is registered, and Create then destroys the window.
bool CKVTApp::InitDrawing(uint32_t backBufferMemory, int32_t useDib) {
    ErrorLog().Write("CDraw Initializing");
    m_displayMode.Initialise(&m_window, m_width, m_height, 0);
    // The front end keeps the display-mode state; the window does the switching.
    m_draw.SetFullScreenSwitcher([this](int32_t on) {
        m_displayMode.SwitchScreen(on);
        // The resulting state is read back instead of passing `on` along, because a request for a
        // window can still end in full screen.
        m_draw.SetFullScreenState(m_displayMode.IsFullScreen());
    });
    m_displayMode.SetMenuHeightObserver(
        [this](int32_t height) { m_draw.SetShownMenuHeight(height); });
    // Zero counts as no choice and becomes kPixelFormat8888 before Init sees it.
    int32_t format = m_pixelFormat != 0 ? m_pixelFormat : kPixelFormat8888;
    if (!m_draw.Init(m_window.Handle(), static_cast<int32_t>(m_width),
                     static_cast<int32_t>(m_height), 0, static_cast<int32_t>(backBufferMemory),
                     useDib, format))
        return false;
    ErrorLog().Write("CDraw Initalized");
    m_draw.SetFrameSink(&m_window.Platform());
    CListenerList& listeners = m_window.Listeners();
    listeners.Register(&DirectDrawManager(), 1);
    listeners.Register(&m_displayMode, 1);
    listeners.Register(static_cast<CMsgListener*>(&m_draw), 1);
    listeners.Register(&m_draw.BackBuffer(), 1);
    return true;
}

void CKVTApp::OpenSound() {
    m_window.Listeners().Register(&m_sound, 1);
    if (!m_captureFile.empty()) {
        // The recording sits beside the device; without a card it still runs at the clock's
        // pace.
        std::unique_ptr<IAudioOutput> device;
        if (IsHeadless())
            device = std::make_unique<NullAudioOutput>();
        else
            device = std::make_unique<SdlAudioOutput>();
        auto capture = std::make_unique<WaveCaptureOutput>(std::move(device), m_captureFile);
        // The raw pointer is taken before the move, which leaves `capture` null. It is kept in
        // m_capture only when InitWith succeeds.
        WaveCaptureOutput* recorder = capture.get();
        if (m_sound.InitWith(std::move(capture)) == 0) {
            m_capture = recorder;
            ErrorLog().Printf("CKVTApp: sound device %s", recorder->Name().c_str());
            return;
        }
        // A failed recording falls through to the ordinary device below, so the run continues and
        // only AudioCaptureFailed tells of it.
        m_captureFailed = true;
        ErrorLog().Printf("CKVTApp: the sound cannot be recorded into %s", m_captureFile.c_str());
        std::fprintf(stderr, "tessaroy: cannot write the audio capture %s\n",
                     m_captureFile.c_str());
    }
    // Headless runs play into a device that consumes the stream at the clock's pace.
    int32_t result = IsHeadless() ? m_sound.InitWith(std::make_unique<NullAudioOutput>())
                                  : m_sound.Init(m_window.Handle());
    if (result != 0)
        ErrorLog().Printf("CKVTApp: no sound device (%d); the game runs silent", result);
}

void CKVTApp::FinishAudioCapture() {
    if (!m_capture) return;
    // Closing comes before the Ok check so that a failure while finishing the file is counted too.
    m_capture->Close();
    if (!m_capture->Ok()) {
        m_captureFailed = true;
        ErrorLog().Printf("CKVTApp: the audio capture %s is incomplete", m_captureFile.c_str());
        std::fprintf(stderr, "tessaroy: the audio capture %s could not be written whole\n",
                     m_captureFile.c_str());
    }
    // With the pointer cleared, a second call returns at once.
    m_capture = nullptr;
}

PixelView CKVTApp::ScreenshotFrame() {
    // While a movie plays the window shows its pictures, which the media-control player never
    // puts into the back buffer.
    if (m_draw.NoPresent() == 1) return m_window.Platform().LastFrame();
    PixelView back = m_draw.BackBuffer().GetPixelView();
    return back.Empty() ? m_window.Platform().LastFrame() : back;
}

void CKVTApp::Create(uint32_t width, uint32_t height, uint32_t backBufferMemory, int32_t useDib) {
    if (std::optional<std::string> cwd = CurrentFolder()) {
        std::string folder = Sjis(*cwd);
        // An empty folder also gets the separator, and the test on empty() must come first because
        // back() on an empty string is undefined.
        if (folder.empty() || folder.back() != '\\') folder += '\\';
        Globals().workingFolder = folder;
    }
    BuildEffectTablesOnFirstUse(static_cast<int32_t>(width), static_cast<int32_t>(height));
    m_width = width;
    m_height = height;

    ErrorLog().Write("CreateWindow");
    if (!m_window.CreateMainWindow()) {
        ShowMessageBox(nullptr, "Create Window error.", "err", MB_OK);
        m_startupFailed = 1;
        return;
    }
    ErrorLog().Write("CreateWindow done");
    // Set before the drawing and sound sides open, so App() already answers during the rest of
    // start-up.
    SetApp(this);
    m_window.SetAppSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    m_window.Listeners().Register(this, 1);

    if (!InitDrawing(backBufferMemory, useDib)) {
        m_startupFailed = 1;
        m_window.Destroy();
        return;
    }
    OpenSound();
    m_window.Listeners().Register(&Mouse(), 1);

    m_window.SetClientSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
    m_window.Centre();
    m_window.Show(true);

    Run();
    // Run returns only when the loop has ended, so the recording is completed after the last
    // frame.
    FinishAudioCapture();
    m_window.Destroy();
}

bool CKVTApp::PumpOneMessage() {
    Message m;
    // An empty queue is no reason to stop: the frame goes on without a message.
    if (!PeekMessage(&m, true)) return true;
    if (m.message == WM_QUIT) return false;
    // m_frames still counts finished frames here, so the first pass has 0 and reports frame 1, the
    // number BeforeFrame was given.
    if (m_hooks) m_hooks->MessageTaken(m_frames + 1, m);
    DispatchMessage(m);
    return true;
}

bool CKVTApp::RunFrame() {
    uint64_t frame = m_frames + 1;
    if (m_hooks) m_hooks->BeforeFrame(frame);
    // BeforeFrame has already run, so input it posts can be taken in this same frame. On WM_QUIT
    // the pass ends here: no task phase runs, AfterFrame is not called and the frame is not
    // counted.
    if (!PumpOneMessage()) return false;
    m_tasks.RunPhase(0);
    m_tasks.RunPhase(1);
    m_tasks.EndFrame();
    SleepMs(1);
    // Counted before AfterFrame is asked, so a hook that returns false after frame 3 leaves
    // FramesRun() at 3.
    m_frames = frame;
    return !m_hooks || m_hooks->AfterFrame(frame);
}

}  // namespace tessaroy
