// The platform window: an SDL window whose client area shows the game picture, with the menu
// bar drawn by Dear ImGui above the client area (or slid in over the top of the screen in full
// screen), and the translation of SDL input into the program's window messages. Full screen
// covers the desktop without changing its resolution: the picture is scaled with its aspect
// kept and mouse positions are mapped back to the client area. Headless, the window exists on
// SDL's dummy driver, draws nothing and only keeps the last frame presented.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/frame_sink.h"
#include "platform/message_queue.h"

namespace tessaroy {

class CMenu;

// Where the picture lies inside the window, in window pixels.
struct Viewport {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// The largest rectangle of the picture's aspect inside the area (x, y, w, h), centred.
Viewport FitPicture(int32_t areaX, int32_t areaY, int32_t areaW, int32_t areaH, int32_t picW,
                    int32_t picH);
// Window pixel to client pixel through a viewport; false when the point is outside the picture
// (the client coordinates are still computed, for a captured mouse).
bool WindowToClient(const Viewport& vp, int32_t picW, int32_t picH, int32_t wx, int32_t wy,
                    int32_t* cx, int32_t* cy);
void ClientToWindow(const Viewport& vp, int32_t picW, int32_t picH, int32_t cx, int32_t cy,
                    int32_t* wx, int32_t* wy);

// Which renderer draws the window: SDL's GL renderer, or SDL's software renderer straight into
// the window's own pixels (no GL driver loaded). Auto takes the software one where GL could only
// be drawn in software anyway: no graphics device, or software GL forced; there the GL driver
// (with its compiler) costs start-up time and memory and draws no faster.
enum class RendererChoice { kAuto, kGl, kSoftware };
void SetRendererChoice(RendererChoice choice);
// What a choice comes to, given whether the machine has a graphics device and whether GL is
// forced to software (LIBGL_ALWAYS_SOFTWARE).
bool UsesSoftwareRenderer(RendererChoice choice, bool graphicsDevice, bool softwareGlForced);
// A DRM or NVIDIA device node exists (under /dev).
bool HaveGraphicsDevice(const std::string& devFolder = "/dev");

// Starts SDL's video (headless: on the dummy driver, with the dummy audio driver chosen for
// whoever opens sound). False when SDL cannot start.
bool InitPlatformVideo(bool headless);
bool IsHeadless();
void ShutdownPlatformVideo();

// Mouse capture by window handle, as the mouse-state listener uses it: while a window holds
// the capture, its mouse moves and releases reach it wherever the pointer is.
void SetCapture(WindowHandle wnd);
void ReleaseCapture();
WindowHandle GetCapture();
// Moves the pointer to a client position of the window (in full screen through the scaling).
void SetCursorPosClient(WindowHandle wnd, int32_t x, int32_t y);
// The menu bar's height in window pixels.
int32_t MenuBarHeight();

class PlatformWindow final : public IFrameSink {
public:
    PlatformWindow();
    ~PlatformWindow() override;
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Creates the window hidden, binds proc to it and sends it WM_NCCREATE and WM_CREATE with
    // lParam = createParam. Null on failure.
    WindowHandle Create(const std::string& titleCp932, int32_t x, int32_t y, int32_t width,
                        int32_t height, WindowProc proc, void* createParam);
    // Sends WM_DESTROY and closes the window (nothing happens without one).
    void Destroy();
    WindowHandle Handle() const { return m_handle; }

    void Show(bool visible);
    void Move(int32_t x, int32_t y);
    void SetOuterSize(int32_t width, int32_t height);
    // Makes the client area width x height; a menu bar is added above it in window mode.
    void SetClientSize(int32_t width, int32_t height);
    void ClientSize(int32_t* width, int32_t* height) const;
    void OuterSize(int32_t* width, int32_t* height) const;
    void Centre();
    void SetTitle(const std::string& titleCp932);

    // The menu bar (owned by the caller; null removes it). Returns the previous one.
    CMenu* SetMenu(CMenu* menu);
    CMenu* Menu() const { return m_menu; }
    // The height of the menu bar in window pixels.
    int32_t MenuHeight() const;

    // Full screen on the current display at the desktop's resolution.
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return m_fullScreen; }
    // In full screen: the menu bar slid in at the top edge (the picture moves down by its height).
    void SetFullScreenMenuShown(bool shown);
    bool FullScreenMenuShown() const { return m_fsMenuShown; }
    static void DesktopSize(int32_t* width, int32_t* height);

    bool Captured() const { return m_handle && GetCapture() == m_handle; }
    void WarpCursor(int32_t clientX, int32_t clientY);
    void SetArrowCursor();

    // Shows the menu as a popup at a client position and waits for the choice. The command is
    // returned when returnCommand is set, otherwise posted as WM_COMMAND; 0 when nothing was
    // chosen (always 0 headless: scripted input gives commands directly).
    uint32_t TrackPopupMenu(CMenu& menu, int32_t clientX, int32_t clientY, bool returnCommand);

    // A modal dialog of the UI layer over the frozen picture: draw runs inside every UI frame
    // (the menu bar is not shown meanwhile), then afterFrame outside it; the dialog ends when
    // afterFrame returns false or the window is closed (the close then waits in the queue).
    // False at once when there is no UI (headless).
    bool RunModal(const std::function<void()>& draw, const std::function<bool()>& afterFrame);
    // Text the UI is about to show (UTF-8): its characters are added to the UI font.
    void NoteUiText(const std::string& utf8);
    // Modeless tool windows of the UI layer over the running game: draw runs inside every UI
    // frame while open() answers true, and the game goes on meanwhile. Empty functions remove
    // them.
    void SetToolWindows(std::function<void()> draw, std::function<bool()> open);
    // A picture for the UI to show this frame (ImGui's texture id), made from the view and kept
    // under the key; null without a UI or for an empty view.
    void* UiPicture(int32_t key, const PixelView& picture);

    // IFrameSink: copies the dirty rectangle and shows the frame.
    void Present(const PixelView& frame, const FrameRect& dirty) override;
    // The last frame presented, as 0x00RRGGBB pixels (black before the first one).
    PixelView LastFrame() const;

    // Turns waiting SDL events into messages; also redraws the menu and picture when nobody
    // presented since the last pump. Installed as the message queue's pump by Create.
    void PumpEvents();
    void Redraw();
    Viewport CurrentViewport() const;
    // How many times the window has been drawn (a render of picture and UI and a present).
    uint64_t RenderCount() const { return m_renders; }
    // The window draws with SDL's software renderer (false headless or without a renderer).
    bool SoftwareRenderer() const;

private:
    struct Impl;
    void Render();
    // The UI needs drawing every frame: a menu open or hovered, a popup or dialog, recent input.
    bool UiActive() const;
    void TranslateEvent(const void* sdlEvent);
    std::unique_ptr<Impl> m_impl;
    WindowHandle m_handle = nullptr;
    CMenu* m_menu = nullptr;
    int32_t m_clientW = 0, m_clientH = 0;
    bool m_fullScreen = false;
    bool m_fsMenuShown = false;
    bool m_presentedSincePump = false;
    uint64_t m_renders = 0;
    std::vector<uint32_t> m_frame;
    int32_t m_frameW = 0, m_frameH = 0;
};

}  // namespace tessaroy
