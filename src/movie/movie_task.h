// What the two movie players share: the decoder, the task and its input listener, the skip
// request, the end notification, and the switch of the game's own drawing while a movie shows.
// A player lives for the whole run and is in the task list only while a movie plays.
#pragma once

#include <cstdint>
#include <string>

#include "effects/effect_link.h"
#include "platform/movie_decoder.h"
#include "task/task.h"

namespace tessaroy {

class AudioMixer;
class CDraw;
class CKVTWindow;
class CTaskManager;

// Where a player plays: the task list, the main window (its listeners and ignored message), the
// drawing front end (no-present flag, back buffer, frame sink) and the sound mixer (null plays
// silent). The application gives it once its window, drawing and sound are open.
struct MovieHost {
    CTaskManager* tasks = nullptr;
    CKVTWindow* window = nullptr;
    CDraw* draw = nullptr;
    AudioMixer* mixer = nullptr;
};

class CMovieTask : public CListenerTask {
public:
    enum PlayResult : int32_t { kPlayed = 0, kFileMissing = 1, kInitFailed = 2 };

    CMovieTask();
    ~CMovieTask() override;

    void SetHost(const MovieHost& host) {
        m_host = host;
        m_hostSet = true;
    }

    // Plays an engine path (CP932, backslashes). kPlayed, or a failure after its message box.
    virtual int32_t Play(const std::string& path) = 0;
    // Ends the movie at once: the game draws again and the waiter is told.
    virtual void Stop() = 0;

    void SetSkippable(int32_t flag) { m_skippable = flag; }
    int32_t Skippable() const { return m_skippable; }
    // 1 (the default): the end notifies the link.
    void SetSignal(int32_t flag) { m_signal = flag; }
    // The starter sets its own link as this link's target and is woken once when the movie
    // ends; while this link's busy byte is 1, input is ignored.
    CEffectLink& Link() { return m_link; }

    // The missing-file message of this player (also for names refused before any file is
    // looked for), with a line in the error log.
    void ShowFileMissing(const std::string& what);

    bool Playing() const { return m_playing; }
    const std::string& Path() const { return m_path; }
    MovieDecoder& Decoder() { return m_decoder; }

    // Skip input: while skippable, a left-button release or Enter requests the end.
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

protected:
    // False until a host with a task list and a drawing front end was given.
    bool ResolveHost();
    // Opens the movie; on failure shows the message and logs the reason.
    int32_t OpenMovie(const std::string& path, const char* initCaption);
    // "ERROR" or "ERROR.Mci".
    virtual const char* MissingCaption() const = 0;
    // Into the task list (taking back a stop of this same frame) and the window's listeners,
    // the game's drawing off, the clock running.
    void BeginPlaying(uint32_t ignoredMessage);
    // Back to the game's drawing, out of the listeners, the decoder closed, the waiter told and
    // the task ended.
    void FinishPlaying();
    // Starts the movie's clock on the first call; then the decoder's Update.
    bool UpdateMovie();
    // The decoder's notes of damage go to the error log.
    void LogNotes();
    void ShowInitError(const char* caption, const std::string& why);

    MovieHost m_host;
    bool m_hostSet = false;
    MovieDecoder m_decoder;
    std::string m_path;
    int32_t m_skippable = 0;
    int32_t m_skipRequested = 0;
    int32_t m_signal = 1;
    bool m_playing = false;
    bool m_clockPending = false;
    CEffectLink m_link;
};

}  // namespace tessaroy
