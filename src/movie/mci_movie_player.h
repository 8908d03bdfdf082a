// The media-control movie player of the bitmap display: the movie is drawn straight onto the
// window, scaled to the whole client area, while the game's drawing is off. It ends by itself
// when the movie has played, and its last picture is left on the back buffer so that what
// follows starts from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "movie/movie_task.h"
#include "platform/frame_sink.h"

namespace tessaroy {

class CMciMoviePlayer : public CMovieTask {
public:
    CMciMoviePlayer();
    ~CMciMoviePlayer() override;

    // Missing file: "ムービーファイルが見当たりません。" with the caption "ERROR.Mci"; a movie
    // that cannot be opened: "ムービー再生で初期化エラーが発生しました。" with
    // "ERROR.Mci.0x00", and with "ERROR.Mci.0x03" when it cannot start playing.
    int32_t Play(const std::string& path) override;
    // Ends the movie at once (as its own end does at the next frame).
    void Stop() override;

    // The frame procedure (phase 0).
    void MovieProc();
    // Shows the whole picture again (after the window came back to the front, or the screen
    // mode changed).
    void Repaint();

    // Skip input and activation.
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    // Non-zero while the device is open.
    uint32_t DeviceId() const { return m_deviceId; }
    int32_t Done() const { return m_done; }
    // The destination rectangle: the whole client area.
    FrameRect Destination() const { return m_destination; }

private:
    const char* MissingCaption() const override { return "ERROR.Mci"; }
    void Close();

    uint32_t m_deviceId = 0;
    int32_t m_done = 0;
    FrameRect m_destination;
    // The picture as the window shows it: a 24-bit bitmap of the destination's size.
    std::vector<uint8_t> m_frame;
};

}  // namespace tessaroy
