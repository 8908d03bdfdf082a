// The sound device.
#include "sound/sound_manager.h"

#include <algorithm>

#include "core/error_log.h"
#include "sound/sound_buffer.h"

namespace tessaroy {

// Owns the mixer and the output that plays it, and lists the stream buffers to restore when the
// application is activated. Init or InitWith must succeed before CreateBuffer accepts anything.
// The list holds plain pointers it does not own; m_listLock guards it and is released before any
// buffer's Restore runs.
CSoundManager::CSoundManager() : CMsgListener("CSoundManager") {}

CSoundManager::~CSoundManager() {
    std::vector<CSoundBuffer*> left;
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        left.swap(m_buffers);
    }
    // Buffers that outlive the device stop pointing at it; their mixer buffers play nowhere.
    for (CSoundBuffer* b : left) b->m_manager.store(nullptr);
    // Closed here while m_mixer, on which the output was opened, still exists.
    if (m_output) m_output->Close();
}

int32_t CSoundManager::Init(WindowHandle /*window*/) {
    if (m_initialised) return kAlreadyInitialised;
    auto sdl = std::make_unique<SdlAudioOutput>();
    // The output stays local until it opens, so a failed attempt leaves m_output untouched and
    // Init can be called again.
    if (sdl->Open(&m_mixer) != 0) {
        ErrorLog().Printf("CSoundManager::Init サウンドデバイスが開けない %s",
                          sdl->LastError().c_str());
        return kNoDevice;
    }
    m_output = std::move(sdl);
    if (SetPrimaryFormat(2, 44100, 16) != kAudioOk) return kNoDevice;
    m_initialised = true;
    return kInitOk;
}

int32_t CSoundManager::InitWith(std::unique_ptr<IAudioOutput> output) {
    if (m_initialised) return kAlreadyInitialised;
    // A null output counts as no device. Unlike Init, this path leaves the mixer's primary format
    // as it is.
    if (!output || output->Open(&m_mixer) != 0) return kNoDevice;
    m_output = std::move(output);
    m_initialised = true;
    return kInitOk;
}

int32_t CSoundManager::SetPrimaryFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    return m_mixer.SetPrimaryFormat(channels, rate, bits);
}

int32_t CSoundManager::CreateBuffer(CSoundBuffer* buffer, const uint8_t* data, uint32_t size,
                                    int32_t kind) {
    if (!m_initialised || !buffer) return 1;
    // The static bit is tested first, so a kind of 3 makes a static buffer and registers nothing.
    if (kind & kKindStatic) return buffer->CreateStaticSoundBuffer(&m_mixer, data, size);
    if (kind & kKindStream) {
        int32_t r = buffer->CreateStreamSoundBuffer(&m_mixer, data, size);
        if (r == 0) Register(buffer);
        return r;
    }
    return 1;
}

void CSoundManager::Register(CSoundBuffer* buffer) {
    std::lock_guard<std::mutex> lock(m_listLock);
    // A buffer is listed once however often it registers, so RestoreAll restores it once.
    if (std::find(m_buffers.begin(), m_buffers.end(), buffer) == m_buffers.end())
        m_buffers.push_back(buffer);
    buffer->m_manager.store(this);
}

void CSoundManager::Unregister(CSoundBuffer* buffer) {
    std::lock_guard<std::mutex> lock(m_listLock);
    m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
}

size_t CSoundManager::RegisteredCount() const {
    std::lock_guard<std::mutex> lock(m_listLock);
    return m_buffers.size();
}

void CSoundManager::RestoreAll() {
    // A copy of the list: a buffer's restore may rebuild it, which unregisters it.
    std::vector<CSoundBuffer*> buffers;
    {
        std::lock_guard<std::mutex> lock(m_listLock);
        buffers = m_buffers;
    }
    // Runs unlocked because Unregister takes the same non-recursive mutex and would deadlock. The
    // copied pointers must stay valid until the loop ends.
    for (CSoundBuffer* b : buffers) b->Restore();
}

int32_t CSoundManager::OnActivateApp(uint32_t message, uintptr_t activating) {
    if (message == WM_ACTIVATEAPP && activating) RestoreAll();
    // Zero lets the message go on to the other listeners.
    return 0;
}

int32_t CSoundManager::WndProc(WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t) {
    return OnActivateApp(msg, wParam);
}

}  // namespace tessaroy
