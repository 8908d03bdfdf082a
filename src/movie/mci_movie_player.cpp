// The media-control movie player.
#include "movie/mci_movie_player.h"

#include "core/error_log.h"
#include "gfx/draw.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

namespace tessaroy {

namespace {
constexpr uint32_t kDeviceId = 1;  // the one device this player opens
}

CMciMoviePlayer::CMciMoviePlayer() {
    SetName("CMciMoviePlayer::MovieProc");
    SetListenerName("CMciMoviePlayer");
    SetProc(0, &CMciMoviePlayer::MovieProc);
}

CMciMoviePlayer::~CMciMoviePlayer() {
    // The game's drawing must not stay switched off by a player that is gone; whoever waited
    // is going too, so nobody is told.
    m_signal = 0;
    Stop();
}

int32_t CMciMoviePlayer::Play(const std::string& path) {
    if (m_playing) Stop();
    int32_t r = OpenMovie(path, "ERROR.Mci.0x00");
    if (r != kPlayed) return r;
    m_deviceId = kDeviceId;
    CDirectDrawSurface& back = m_host.draw->BackBuffer();
    int32_t width = back.Width(), height = back.Height();
    if (width <= 0 || height <= 0) {
        Close();
        ShowInitError("ERROR.Mci.0x03", "no screen to play on");
        return kInitFailed;
    }
    m_destination = FrameRect{0, 0, width, height};
    m_frame.assign(static_cast<size_t>(width) * 3 * height, 0);
    m_done = 0;
    BeginPlaying(0);
    m_path = path;
    Repaint();
    return kPlayed;
}

void CMciMoviePlayer::Repaint() {
    if (!m_playing || m_frame.empty()) return;
    IFrameSink* sink = m_host.draw->FrameSink();
    if (!sink) return;
    PixelView view{m_frame.data(), m_destination.right, m_destination.bottom,
                   m_destination.right * 3, kPixelFormatDib};
    sink->Present(view, m_destination);
}

void CMciMoviePlayer::MovieProc() {
    if (!m_playing) return;
    if (!m_done) {
        PixelView view{m_frame.data(), m_destination.right, m_destination.bottom,
                       m_destination.right * 3, kPixelFormatDib};
        if (UpdateMovie()) m_decoder.ConvertFrame(view);
        Repaint();
        if (m_decoder.Ended() || m_skipRequested) m_done = 1;
        if (!m_done) return;
    }
    Stop();
}

void CMciMoviePlayer::Close() {
    // Activation changes must not reach the listeners while the device closes.
    if (m_host.window) m_host.window->SetIgnoredMessage(WM_NCACTIVATE);
    m_decoder.Close();
    if (m_host.window) m_host.window->SetIgnoredMessage(0);
    m_deviceId = 0;
}

void CMciMoviePlayer::Stop() {
    if (!m_playing) return;
    // The window showed the movie, not the back buffer: the last picture goes there, so that
    // the next present shows it and a following transition starts from it.
    CDirectDrawSurface& back = m_host.draw->BackBuffer();
    const PixelView dst = back.GetPixelView();
    if (!dst.Empty() && m_decoder.ConvertFrame(dst)) back.MarkDirty(0, 0, dst.width, dst.height);
    LogNotes();
    Close();
    m_frame.clear();
    m_done = 0;
    FinishPlaying();
}

int32_t CMciMoviePlayer::WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam,
                                 intptr_t lParam) {
    if (msg == WM_ACTIVATE && LowWord(wParam) != 0) {
        Repaint();
        return 0;
    }
    return CMovieTask::WndProc(wnd, msg, wParam, lParam);
}

}  // namespace tessaroy
