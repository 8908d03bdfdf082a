// Sound channels and their fades.
#include "sound/sound_channel.h"

#include <algorithm>
#include <cstring>

#include "archive/archive.h"
#include "core/error_log.h"
#include "platform/clock.h"
#include "sound/sound_manager.h"
#include "task/task_manager.h"

namespace tessaroy {

CSoundChannel::CSoundChannel() {
    SetName("CSoundChannel::FadeProc");
    SetListenerName("CSoundChannel");
    SetProc(0, &CSoundChannel::FadeProc);
}

// The task part takes itself out of the list.
CSoundChannel::~CSoundChannel() {
    m_buffer.Release();
}

void CSoundChannel::SetDevice(CSoundManager* device, CTaskManager* tasks) {
    m_device = device;
    m_tasks = tasks;
}

void CSoundChannel::SetArchive(CArchive* archive, int32_t index) {
    if (index == 0 || index == 1) m_archives[index] = archive;
}

CArchive* CSoundChannel::Archive(int32_t index) const {
    return index == 0 || index == 1 ? m_archives[index] : nullptr;
}

// Cuts the name to 259 bytes to leave room for the terminating zero.
void CSoundChannel::SetName(const std::string& name) {
    size_t n = std::min(name.size(), sizeof m_fileName - 1);
    std::memcpy(m_fileName, name.data(), n);
    m_fileName[n] = 0;
}

int32_t CSoundChannel::Load(int32_t kind, const std::string& name) {
    SetName(name);
    m_createKind = kind;
    // The old sound goes whatever happens: a name that is not found leaves the channel empty.
    m_buffer.Release();
    std::optional<std::vector<uint8_t>> bytes;
    // Archive 0 is asked before archive 1, and one that has the name but cannot be read passes the
    // search on.
    for (CArchive* archive : m_archives) {
        uint32_t size = 0;
        if (!archive || !archive->GetSize(name, &size)) continue;
        bytes = archive->ReadAll(name);
        if (bytes) break;
    }
    if (!bytes) {
        ErrorLog().Printf("CSoundChannel::Load %s が見つからない", name.c_str());
        return kNotFound;
    }
    int32_t r = m_device ? m_device->CreateBuffer(&m_buffer, bytes->data(),
                                                  static_cast<uint32_t>(bytes->size()), kind)
                         : 1;
    m_buffer.SetMute(m_muted);
    m_buffer.SetVolume(m_currentVolume);
    if (r != 0) {
        ErrorLog().Printf("CSoundChannel::Load %s のバッファが作れない %d", name.c_str(),
                          static_cast<int>(r));
        return kBufferFailed;
    }
    return kLoaded;
}

int32_t CSoundChannel::Play(int32_t kind, const std::string& name, int32_t loop) {
    int32_t r = Load(kind, name);
    // A name no archive has counts as kPlayOk, so the caller goes on with a silent channel; FadeIn
    // answers the same way.
    if (r == kNotFound) return kPlayOk;
    if (r != kLoaded) return kPlayNoBuffer;
    m_loop = loop;
    return m_buffer.Play(loop) == CSoundBuffer::kPlayed ? kPlayOk : kPlayFailed;
}

int32_t CSoundChannel::PlayLoaded(int32_t loop) {
    m_loop = loop;
    return m_buffer.Play(loop) == CSoundBuffer::kPlayed ? kPlayOk : kPlayLoadedFailed;
}

// The buffer is paused, not released, so PlayLoaded continues from the point of the stop. A fade
// may have left the buffer at a lower level, so the volume is put back, after the pause so that
// the jump is not heard.
void CSoundChannel::Stop() {
    if (m_fading) EndFade();
    if (m_buffer.Kind() != CSoundBuffer::kEmpty) {
        m_buffer.Pause();
        m_fileName[0] = 0;
    }
    m_buffer.SetVolume(m_currentVolume);
}

// Without a fade the value waits in m_configuredVolume until FadeIn or FadeOut copies it to
// m_currentVolume.
void CSoundChannel::SetVolume(int32_t v) {
    m_configuredVolume = v;
    if (m_fading) m_currentVolume = v;
}

void CSoundChannel::ApplyVolume(int32_t v) {
    m_configuredVolume = v;
    m_currentVolume = v;
    // During a fade the buffer is left to FadeProc, which works from the new m_currentVolume on
    // its next frame.
    if (!m_fading) m_buffer.SetVolume(v);
}

void CSoundChannel::SetMute(int32_t on) {
    m_muted = on;
    m_buffer.SetMute(on);
}

int32_t CSoundChannel::FadeIn(int32_t kind, const std::string& name, int32_t loop, int32_t signal,
                              uint32_t duration) {
    if (m_fading) EndFade();
    m_currentVolume = m_configuredVolume;
    const int32_t v = m_currentVolume;
    // For the ways out that start no fade: the notification is sent here, or the waiter would not
    // hear of an end.
    auto finish = [&](int32_t result) {
        if (signal && m_fadeNotify) m_fadeNotify();
        return result;
    };
    // At -5000 or below there is no distance to rise, so the sound starts at once. A muted channel
    // still runs the fade.
    if (v < kFadeFloor + 1 && !m_muted)
        return finish(name.empty() ? PlayLoaded(loop) : Play(kind, name, loop));
    if (!name.empty()) {
        int32_t r = Load(kind, name);
        if (r == kNotFound) return finish(kPlayOk);
        if (r != kLoaded) return finish(kPlayNoBuffer);
    }
    // Quiet before it starts: the new buffer came up at the full volume.
    m_buffer.SetVolume(kFadeFloor);
    m_loop = loop;
    if (m_buffer.Play(loop) != CSoundBuffer::kPlayed) {
        m_buffer.SetVolume(v);
        return finish(name.empty() ? kPlayLoadedFailed : kPlayFailed);
    }
    StartFade(kFadeIn, signal, duration);
    return kPlayOk;
}

int32_t CSoundChannel::FadeOut(int32_t signal, uint32_t duration) {
    if (m_fading) EndFade();
    m_currentVolume = m_configuredVolume;
    if ((m_currentVolume < kFadeFloor + 1 && !m_muted) || !m_buffer.IsPlaying()) {
        // Nothing audible to fade: stop now and let a waiter go on.
        Stop();
        if (signal && m_fadeNotify) m_fadeNotify();
        return 0;
    }
    StartFade(kFadeOut, signal, duration);
    return 0;
}

void CSoundChannel::StartFade(int32_t mode, int32_t signal, uint32_t duration) {
    m_fadeMode = mode;
    m_signal = signal;
    m_fadeStart = GetTime();
    // FadeProc divides by the duration, so 0 becomes 1.
    m_fadeDuration = duration ? duration : 1;
    m_fading = true;
    if (!m_tasks) {
        // No frames to run on: the fade jumps to its end.
        m_fadeStart -= m_fadeDuration * 2 + 10000;
        FadeProc();
        return;
    }
    // HasTask can still find a killed task until it is swept, and then the new fade would not be
    // added and would go away with the old one. A live task is kept and takes the new values.
    if (m_tasks->HasTask(this) && Killed()) m_tasks->Sweep();  // let a finished fade go first
    if (!m_tasks->HasTask(this)) m_tasks->AddTask(this, CTaskManager::kPriorityOrdinary);
}

// Leaves the volume to its callers. m_fading goes first, so the notified code sees Fading() as
// false.
void CSoundChannel::EndFade() {
    m_fading = false;
    // The task unlinks itself on its next frame.
    if (m_signal && m_fadeNotify) m_fadeNotify();
    m_signal = 0;
}

// Works out the level from the time since m_fadeStart, so skipped frames do not change the length
// of a fade.
void CSoundChannel::FadeProc() {
    if (!m_fading) {
        if (m_tasks) Kill();
        return;
    }
    if (m_buffer.Kind() == CSoundBuffer::kEmpty) {
        EndFade();
        return;
    }
    const int32_t v = m_currentVolume;
    // The span from the volume down to silence, as the option depth gives it.
    m_fadeRange = (100 - m_depth) * ((v + 5000) / 100) - v + 5000;
    if (m_fadeRange < 1) m_fadeRange = 1;
    // Both values are held at 1 or more. For volume 0 and m_depth 100 the range is 5000: 1000 ms
    // gives m_msPerStep 1 and m_step 5, so after 500 ms the amount is 2500 and a fade in stands at
    // -2500; 10000 ms gives 2 and 1.
    m_msPerStep = std::max<uint32_t>(1, m_fadeDuration / static_cast<uint32_t>(m_fadeRange));
    m_step = std::max<uint32_t>(1, static_cast<uint32_t>(m_fadeRange) / m_fadeDuration);
    int64_t steps = (GetTime() - m_fadeStart) / m_msPerStep;
    int64_t amount = static_cast<int64_t>(m_step) * steps;
    if (m_fadeMode == kFadeIn) {
        int64_t level = amount < m_fadeRange ? amount - 5000 : v;
        level = std::clamp<int64_t>(level, kAudioVolumeMin, v);
        m_buffer.SetVolume(static_cast<int32_t>(level));
        if (level >= v) EndFade();
    } else {
        int64_t drop = std::max<int64_t>(-amount, -5000);
        m_buffer.SetVolume(static_cast<int32_t>(std::max<int64_t>(v + drop, kAudioVolumeMin)));
        if (drop <= -5000) {
            // Paused before the volume goes back, or the sound would be heard at its full level
            // again. EndFade comes last so that the waiter finds the channel stopped.
            m_buffer.Pause();
            m_fileName[0] = 0;
            m_buffer.SetVolume(v);
            EndFade();
        }
    }
}

int32_t CSoundChannel::WndProc(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

}  // namespace tessaroy
