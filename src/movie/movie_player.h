// The streaming movie player of the surface display: each frame the picture due now is
// converted onto an off-screen surface of the movie's size in the screen's pixel format and
// copied to the screen, over the game's back buffer, which therefore holds the movie's last
// picture when it ends, so what follows starts from it.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/direct_draw_surface.h"
#include "movie/movie_task.h"

namespace tessaroy {

class CMoviePlayer : public CMovieTask {
public:
    CMoviePlayer();
    ~CMoviePlayer() override;

    // Missing file: "ムービーファイルが見当たりません。" with the caption "ERROR"; a movie that
    // cannot be opened: "ムービー再生で初期化エラーが発生しました。" with "ERROR.DxShow".
    int32_t Play(const std::string& path) override;
    void Stop() override;

    // The frame procedure (phase 0).
    void MovieProc();
    // After the screen changed (full screen, colour depth, display settings): the movie surface
    // follows the screen's pixel format and the whole picture is shown again. The application's
    // SetFullScreen calls it while a movie plays.
    void FollowScreenMode();

    // Skip input, and the display-change messages that call FollowScreenMode.
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    CDirectDrawSurface& MovieSurface() { return m_movieSurface; }
    int32_t MovieWidth() const { return m_movieWidth; }
    int32_t MovieHeight() const { return m_movieHeight; }

private:
    const char* MissingCaption() const override { return "ERROR"; }
    // Makes the movie surface in the screen's format; false when the device refuses.
    bool CreateMovieSurface();
    bool SurfaceStale() const;
    // The movie surface onto the back buffer, and that part of the back buffer to the screen.
    void ShowPicture();

    CDirectDrawSurface m_movieSurface;
    int32_t m_movieWidth = 0;
    int32_t m_movieHeight = 0;
};

}  // namespace tessaroy
