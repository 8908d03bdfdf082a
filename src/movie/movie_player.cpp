// The streaming movie player.
#include "movie/movie_player.h"

#include <algorithm>

#include "core/error_log.h"
#include "gfx/device_context.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/draw.h"
#include "task/task_manager.h"

namespace tessaroy {

CMoviePlayer::CMoviePlayer() {
    SetName("CMoviePlayer::MovieProc");
    SetListenerName("CMoviePlayer");
    SetProc(0, &CMoviePlayer::MovieProc);
}

CMoviePlayer::~CMoviePlayer() {
    // The game's drawing must not stay switched off by a player that is gone; whoever waited
    // is going too, so nobody is told.
    m_signal = 0;
    Stop();
}

int32_t CMoviePlayer::Play(const std::string& path) {
    if (m_playing) Stop();
    int32_t r = OpenMovie(path, "ERROR.DxShow");
    if (r != kPlayed) return r;
    m_movieWidth = m_decoder.Width();
    m_movieHeight = m_decoder.Height();
    if (!CreateMovieSurface()) {
        m_decoder.Close();
        ShowInitError("ERROR.DxShow", "the movie surface cannot be made");
        return kInitFailed;
    }
    BeginPlaying(WM_MOUSEMOVE);
    m_path = path;
    return kPlayed;
}

bool CMoviePlayer::CreateMovieSurface() {
    m_movieSurface.Release();
    return DirectDrawManager().CreateSurface(m_movieSurface, m_movieWidth, m_movieHeight,
                                             kMemorySystem) == 0 &&
           m_movieSurface.HasSurface();
}

bool CMoviePlayer::SurfaceStale() const {
    return !m_movieSurface.HasSurface() ||
           m_movieSurface.GetPixelFormat() != DirectDrawManager().GetPixelFormat();
}

void CMoviePlayer::ShowPicture() {
    CDirectDrawSurface& back = m_host.draw->BackBuffer();
    const PixelView dst = back.GetPixelView();
    const PixelView src = m_movieSurface.GetPixelView();
    if (dst.Empty() || src.Empty() || back.IsLost()) return;
    const int32_t w = std::min(src.width, dst.width), h = std::min(src.height, dst.height);
    // Copied every frame: whatever drew on the back buffer since must not show through.
    CopyPixels(dst, 0, 0, w, h, src, 0, 0);
    back.MarkDirty(0, 0, w, h);
    if (IFrameSink* sink = m_host.draw->FrameSink()) sink->Present(dst, FrameRect{0, 0, w, h});
}

void CMoviePlayer::MovieProc() {
    if (!m_playing) return;
    if (!m_host.draw->BackBuffer().IsLost()) {
        // A display change may have left the movie surface in another format, or blank.
        if (SurfaceStale()) {
            if (!CreateMovieSurface()) {
                ErrorLog().Printf("%s: the movie surface cannot be made again",
                                  ListenerName().c_str());
                Stop();
                return;
            }
            m_decoder.ConvertFrame(m_movieSurface.GetPixelView());
        }
        if (UpdateMovie()) m_decoder.ConvertFrame(m_movieSurface.GetPixelView());
    }
    ShowPicture();
    if (m_decoder.Ended() || m_skipRequested) Stop();
}

void CMoviePlayer::FollowScreenMode() {
    if (!m_playing) return;
    // Rebuilt surfaces come back blank: the current picture is drawn again in any case.
    if (SurfaceStale() && !CreateMovieSurface()) return;  // the next frame tries again
    m_decoder.ConvertFrame(m_movieSurface.GetPixelView());
    ShowPicture();
}

void CMoviePlayer::Stop() {
    if (!m_playing) return;
    // The back buffer already holds the last picture; the next present shows it.
    m_movieSurface.Release();
    FinishPlaying();
}

int32_t CMoviePlayer::WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
        case WM_SYSCOLORCHANGE:
        case WM_DEVMODECHANGE:
        case WM_DISPLAYCHANGE:
        case WM_QUERYNEWPALETTE:
        case WM_PALETTEISCHANGING:
        case WM_PALETTECHANGED:
            FollowScreenMode();
            return 0;
        default:
            return CMovieTask::WndProc(wnd, msg, wParam, lParam);
    }
}

}  // namespace tessaroy
