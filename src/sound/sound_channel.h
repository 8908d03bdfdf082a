// A named sound slot: knows the archives its files come from, owns one sound buffer, remembers
// the file it plays and runs volume fades as a task of the task list (linked only while a fade
// runs). Volumes are hundredths of a decibel: 0 full, -10000 silent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sound/sound_buffer.h"
#include "task/task.h"

namespace tessaroy {

class CArchive;
class CSoundManager;
class CTaskManager;

class CSoundChannel : public CListenerTask {
public:
    enum CreateKind : int32_t { kStatic = 1, kStream = 2 };
    enum LoadResult : int32_t { kLoaded = 0, kNotFound = 1, kBufferFailed = -2 };
    enum PlayResult : int32_t {
        kPlayOk = 0,
        kPlayLoadedFailed = -1,
        kPlayNoBuffer = -2,
        kPlayFailed = -3
    };
    enum FadeMode : int32_t { kFadeIn = 0, kFadeOut = 1 };
    static constexpr int32_t kVolumePerStep = -70;
    static constexpr int32_t kFadeFloor = -5000;

    CSoundChannel();
    ~CSoundChannel() override;

    // Where buffers are made and where the fade task runs. Without a device the channel is
    // silent; without a task list a fade ends at once at its final volume.
    void SetDevice(CSoundManager* device, CTaskManager* tasks);
    void SetArchive(CArchive* archive, int32_t index);
    CArchive* Archive(int32_t index) const;

    int32_t Load(int32_t kind, const std::string& name);
    int32_t Play(int32_t kind, const std::string& name, int32_t loop);
    int32_t PlayLoaded(int32_t loop);
    void Stop();
    // The volume the options ask for; while a fade runs it is also the fade's target.
    void SetVolume(int32_t v);
    // The volume now: options, the running volume and the buffer.
    void ApplyVolume(int32_t v);
    void SetMute(int32_t on);
    int32_t FadeIn(int32_t kind, const std::string& name, int32_t loop, int32_t signal,
                   uint32_t duration);
    int32_t FadeOut(int32_t signal, uint32_t duration);

    // Called when a fade started with its signal flag set comes to an end (the waiting task's
    // completion link is notified through it).
    void SetFadeNotify(std::function<void()> notify) { m_fadeNotify = std::move(notify); }

    bool IsPlaying() const { return m_buffer.IsPlaying(); }
    bool Fading() const { return m_fading; }
    const char* FileName() const { return m_fileName; }
    int32_t CurrentVolume() const { return m_currentVolume; }
    int32_t ConfiguredVolume() const { return m_configuredVolume; }
    int32_t Muted() const { return m_muted; }
    int32_t LoopFlag() const { return m_loop; }
    int32_t CreateKindUsed() const { return m_createKind; }
    CSoundBuffer& Buffer() { return m_buffer; }

    // The volume of an option step: step x -70.
    static int32_t VolumeFromStep(int32_t step) { return step * kVolumePerStep; }

    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

private:
    void FadeProc();
    void StartFade(int32_t mode, int32_t signal, uint32_t duration);
    void EndFade();
    void SetName(const std::string& name);

    CSoundBuffer m_buffer;
    char m_fileName[260] = {};
    int32_t m_createKind = 0;
    int32_t m_loop = 0;
    CArchive* m_archives[2] = {nullptr, nullptr};
    int32_t m_fadeMode = kFadeIn;
    int32_t m_signal = 0;
    uint32_t m_fadeDuration = 1;
    uint32_t m_fadeStart = 0;
    uint32_t m_msPerStep = 1;
    uint32_t m_step = 1;
    int32_t m_currentVolume = 0;
    int32_t m_fadeRange = 0;
    int32_t m_depth = 100;
    int32_t m_configuredVolume = 0;
    int32_t m_muted = 0;
    bool m_fading = false;
    CSoundManager* m_device = nullptr;
    CTaskManager* m_tasks = nullptr;
    std::function<void()> m_fadeNotify;
};

}  // namespace tessaroy
