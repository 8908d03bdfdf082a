// The sound device: the mixer and its output, the factory of sound buffers, and the list of
// live stream buffers that are restored when the application comes back to the foreground.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "task/msg_listener.h"

namespace tessaroy {

class CSoundBuffer;

class CSoundManager : public CMsgListener {
public:
    enum BufferKind : int32_t { kKindStatic = 1, kKindStream = 2 };
    enum InitResult : int32_t { kInitOk = 0, kAlreadyInitialised = 1, kNoDevice = 2 };

    CSoundManager();
    ~CSoundManager() override;

    // Opens the sound card. Once only; without a device every operation does nothing and
    // reports failure.
    int32_t Init(WindowHandle window);
    // Opens the given output instead (the null device of headless runs, a capture device).
    int32_t InitWith(std::unique_ptr<IAudioOutput> output);
    bool Initialised() const { return m_initialised; }
    int32_t SetPrimaryFormat(uint16_t channels, uint32_t rate, uint16_t bits);

    // kind bit 1: static buffer, bit 2: stream buffer (then registered). 0 on success.
    int32_t CreateBuffer(CSoundBuffer* buffer, const uint8_t* data, uint32_t size, int32_t kind);
    void Register(CSoundBuffer* buffer);
    void Unregister(CSoundBuffer* buffer);
    size_t RegisteredCount() const;
    void RestoreAll();
    int32_t OnActivateApp(uint32_t message, uintptr_t activating);
    int32_t WndProc(WindowHandle wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

    AudioMixer* Mixer() { return m_initialised ? &m_mixer : nullptr; }
    IAudioOutput* Output() { return m_output.get(); }

private:
    AudioMixer m_mixer;
    std::unique_ptr<IAudioOutput> m_output;
    bool m_initialised = false;
    mutable std::mutex m_listLock;
    std::vector<CSoundBuffer*> m_buffers;
};

}  // namespace tessaroy
