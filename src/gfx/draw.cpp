// The drawing front end: start-up of the screen surfaces and the per-frame presentation.
#include "gfx/draw.h"

#include <cstring>
#include <string>

#include "core/error_log.h"
#include "gfx/direct_draw_manager.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace tessaroy {

namespace {
void ShowCreationFailure(int32_t code) {
    ErrorLog().Write("SecondarySurfaceの作成に失敗");
    const std::string text = "SecondarySurfaceの作成に失敗" + std::to_string(code);
    ShowMessageBox(nullptr, Utf8ToCp932(text).value_or(text), std::string_view(), MB_OK);
}

FrameRect ClipToFrame(const FrameRect& r, int32_t width, int32_t height) {
    FrameRect c = r;
    if (c.left < 0) c.left = 0;
    if (c.top < 0) c.top = 0;
    if (c.right > width) c.right = width;
    if (c.bottom > height) c.bottom = height;
    if (c.Empty()) return FrameRect{};
    return c;
}
}  // namespace

CDraw::CDraw() {
    SetName("CDraw::Flip");
    SetListenerName("CDraw");
    SetProc(0, &CDraw::Flip);
}

CDraw::~CDraw() = default;

int32_t CDraw::Init(WindowHandle window, int32_t width, int32_t height, int32_t fullScreen,
                    int32_t backBufferMemory, int32_t useDib, int32_t pixelFormat) {
    m_window = window;
    CDirectDrawManager& manager = DirectDrawManager();
    manager.SetScreenFormat(pixelFormat);
    if (manager.Init(window, useDib) != 0) ErrorLog().Write("DirectDrawManagerの初期化に失敗");
    if (manager.CreatePrimary(m_primary) != 0) ErrorLog().Write("PrimarySurfaceの作成に失敗");

    int32_t result = manager.CreateSurface(m_backBuffer, width, height, backBufferMemory);
    if (result != 0 && manager.GetPixelFormat() != kPixelFormatDib) {
        // The device refused it: the rest of the run draws on 24-bit bitmaps.
        ShowCreationFailure(result);
        manager.SetPixelFormat(kPixelFormatDib);
        m_primary.SetPixelFormat(kPixelFormatDib);
        result = manager.CreateSurface(m_backBuffer, width, height, backBufferMemory);
    }
    if (result != 0) {
        // Without a back buffer nothing can be drawn: start-up ends here.
        ShowCreationFailure(result);
        return 0;
    }
    m_backBuffer.SetPresentOnPaint(1);
    m_backBuffer.SetPaintHandler([this] { Flip(); });
    m_backBufferDesc = m_backBuffer.Description();
    FillBlack(m_backBuffer);

    m_frameRate.SetFrameRate(kFramesPerSecond);
    if (fullScreen) SwitchFullScreen(1);
    // Only display changes need it; without it the last frame is simply not kept.
    if (m_saveBitmap.Create(width, height, 1, 24) != 0 || !m_saveBitmap.Valid())
        ErrorLog().Write("CDraw::Init: save bitmap could not be made");
    return 1;
}

void CDraw::FillBlack(CDirectDrawSurface& surface) {
    const PixelView view = surface.GetPixelView();
    if (view.Empty()) return;
    const size_t rowBytes = static_cast<size_t>(view.width) * BytesPerPixel(view.format);
    for (int32_t y = 0; y < view.height; ++y) std::memset(view.Row(y), 0, rowBytes);
    surface.MarkDirty(0, 0, view.width, view.height);
}

void CDraw::Flip() {
    if (m_noPresent == 0)
        Present();
    else
        m_frameRate.Nothing();
    m_frameRate.Wait();
}

void CDraw::Present() {
    const PixelView frame = m_backBuffer.GetPixelView();
    const int32_t width = m_backBuffer.Width(), height = m_backBuffer.Height();
    const FrameRect whole{0, 0, width, height};

    if (m_primary.GetPixelFormat() == kPixelFormatDib) {
        // GDI mode copies the whole frame every time.
        if (m_sink && !frame.Empty()) m_sink->Present(frame, whole);
        m_backBuffer.ClearDirty();
        return;
    }

    FrameRect rect{};
    if (IsFullScreen() && ShownMenuHeight() > 0)
        // The menu bar covers the top rows: the rest is shown whatever changed.
        rect = ClipToFrame(FrameRect{0, ShownMenuHeight(), width, height}, width, height);
    else if (m_backBuffer.IsDirty())
        rect = ClipToFrame(m_backBuffer.GetDirty(), width, height);

    int32_t error = DD_OK;
    if (!rect.Empty()) {
        if (!m_primary.HasSurface() || frame.Empty())
            error = DDERR_INVALIDOBJECT;
        else if (m_primary.IsLost() || m_backBuffer.IsLost())
            error = DDERR_SURFACELOST;
    }
    // An unchanged frame hands the sink an empty rectangle: nothing is copied, but the sink
    // may still show what it draws over the game.
    if (error == DD_OK && m_sink && !frame.Empty()) m_sink->Present(frame, rect);
    m_backBuffer.ClearDirty();
    if (error == DD_OK) return;

    if (const char* name = DirectDrawErrorName(error)) ErrorLog().Printf("flip %s", name);
    if (error == DDERR_SURFACELOST) {
        m_primary.Restore();
        m_backBuffer.Restore();
    }
    ErrorLog().Printf("Flip %x", static_cast<uint32_t>(error));
    // The screen missed this frame's changes (and a restored screen holds nothing): the next
    // frame shows the whole picture.
    m_backBuffer.SetDirty(whole);
}

int32_t CDraw::IsFullScreen() const {
    return m_displayMode ? m_displayMode->IsFullScreen() : m_fullScreen;
}
int32_t CDraw::ShownMenuHeight() const {
    return m_displayMode ? m_displayMode->ShownMenuHeight() : m_menuHeight;
}
int32_t CDraw::Switching() const {
    return m_displayMode ? m_displayMode->Switching() : m_switching;
}

void CDraw::SwitchFullScreen(int32_t on) {
    if (m_displayMode) {
        m_displayMode->SwitchScreen(on);
        return;
    }
    m_fullScreen = on;
    m_switching = 1;
    if (m_switcher) m_switcher(on);
    if (!on) m_menuHeight = 0;
    m_switching = 0;
}

int32_t CDraw::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t) {
    const int32_t width = m_backBuffer.Width(), height = m_backBuffer.Height();
    const char* name = nullptr;
    switch (msg) {
        case WM_DESTROY:
            if (IsFullScreen()) SwitchFullScreen(0);
            DirectDrawManager().ClearRegistry();
            return 0;
        case WM_ACTIVATEAPP:
            if (wParam == 0) {
                // Keep the last frame for the repaint after the display comes back.
                if (CDeviceContext* dc = m_backBuffer.GetDC()) {
                    if (m_saveBitmap.Valid())
                        BitBlt(m_saveBitmap.MemoryDC(), 0, 0, m_saveBitmap.Width(),
                               m_saveBitmap.Height(), *dc, 0, 0);
                    m_backBuffer.ReleaseDC(dc);
                }
                if (IsFullScreen()) SwitchFullScreen(0);
            }
            return 0;
        case WM_SYSCOLORCHANGE:
            name = "WM_SYSCOLORCHANGE";
            break;
        case WM_DEVMODECHANGE:
            name = "WM_DEVMODECHANGE";
            break;
        case WM_DISPLAYCHANGE:
            name = "WM_DISPLAYCHANGE";
            break;
        case WM_QUERYNEWPALETTE:
            name = "WM_QUERYNEWPALETTE";
            break;
        case WM_PALETTEISCHANGING:
            name = "WM_PALETTEISCHANGING";
            break;
        case WM_PALETTECHANGED:
            name = "WM_PALETTECHANGED";
            break;
        default:
            return 0;
    }
    ErrorLog().Write("CDraw::WndProcに");
    ErrorLog().Write(name);
    ErrorLog().Write("が来たよ");
    if (Switching()) return 0;
    DirectDrawManager().Reload();
    if (CDeviceContext* dc = m_backBuffer.GetDC()) {
        if (m_saveBitmap.Valid())
            BitBlt(*dc, 0, 0, m_saveBitmap.Width(), m_saveBitmap.Height(), m_saveBitmap.MemoryDC(),
                   0, 0);
        m_backBuffer.ReleaseDC(dc);
    }
    // The rebuilt screen shows nothing yet: present the restored frame whole.
    m_backBuffer.SetDirty(FrameRect{0, 0, width, height});
    return 0;
}

}  // namespace tessaroy
