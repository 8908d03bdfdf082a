// The shared part of the movie players.
#include "movie/movie_task.h"

#include "core/app_text.h"
#include "core/error_log.h"
#include "gfx/draw.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "sound/decoder_log.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

namespace tessaroy {

CMovieTask::CMovieTask() = default;

CMovieTask::~CMovieTask() = default;

bool CMovieTask::ResolveHost() {
    return m_hostSet && m_host.tasks && m_host.draw;
}

void CMovieTask::ShowInitError(const char* caption, const std::string& why) {
    ErrorLog().Printf("%s: %s", ListenerName().c_str(), why.c_str());
    ShowMessageBox(m_host.window ? m_host.window->Handle() : nullptr,
                   Sjis("ムービー再生で初期化エラーが発生しました。"), caption, MB_ICONHAND);
}

void CMovieTask::ShowFileMissing(const std::string& what) {
    ResolveHost();
    ErrorLog().Printf("%s: %s", ListenerName().c_str(), what.c_str());
    ShowMessageBox(m_host.window ? m_host.window->Handle() : nullptr,
                   Sjis("ムービーファイルが見当たりません。"), MissingCaption(), MB_ICONHAND);
}

int32_t CMovieTask::OpenMovie(const std::string& path, const char* initCaption) {
    LogDecoderMessages();
    const bool hostReady = ResolveHost();
    const std::string native = NativePath(path);
    if (!FileExists(native)) {
        ShowFileMissing("movie file not found: " + native);
        return kFileMissing;
    }
    if (!hostReady) {
        ShowInitError(initCaption, "no window to play in");
        return kInitFailed;
    }
    if (m_decoder.Open(native) != MovieDecoder::kOk) {
        ShowInitError(initCaption, m_decoder.Error());
        return kInitFailed;
    }
    return kPlayed;
}

void CMovieTask::BeginPlaying(uint32_t ignoredMessage) {
    if (m_host.window) {
        m_host.window->Listeners().Register(this, 0);
        SetRemoved(0);
        m_host.window->SetIgnoredMessage(ignoredMessage);
    }
    if (!m_host.tasks->HasTask(this)) m_host.tasks->AddTask(this, CTaskManager::kPriorityOrdinary);
    // A movie stopped earlier in this frame is still linked, killed: the new one must not be
    // swept away with it, or its waiter would wait for ever.
    Revive();
    m_host.draw->SetNoPresent(1);
    m_decoder.SetMixer(m_host.mixer);
    m_decoder.SeekToStart();
    m_clockPending = true;
    m_skipRequested = 0;
    m_playing = true;
}

void CMovieTask::FinishPlaying() {
    m_host.draw->SetNoPresent(0);
    if (m_host.window) m_host.window->SetIgnoredMessage(0);
    SetRemoved(1);
    LogNotes();
    m_decoder.Close();
    m_playing = false;
    Kill();
    if (m_signal == 1) m_link.Notify();
}

bool CMovieTask::UpdateMovie() {
    if (m_clockPending) {
        // Time 0 is the first frame the movie draws in, however late in a frame it was started,
        // so its first picture is always shown.
        m_decoder.Start();
        m_clockPending = false;
    }
    return m_decoder.Update();
}

void CMovieTask::LogNotes() {
    for (const std::string& note : m_decoder.TakeNotes())
        ErrorLog().Printf("%s: %s", ListenerName().c_str(), note.c_str());
}

int32_t CMovieTask::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t) {
    if (m_link.Busy() == 1 || !m_playing || m_skippable != 1) return 0;
    if (msg == WM_LBUTTONUP || (msg == WM_KEYUP && wParam == VK_RETURN)) m_skipRequested = 1;
    return 0;
}

}  // namespace tessaroy
