// One playable sound: a buffer of the mixer with what fills it. A static buffer holds a whole
// short sound decoded at creation (RIFF WAVE in PCM or a compressed format, MP3, Ogg Vorbis);
// a stream buffer holds one second of audio and is refilled every half second on the timer
// thread from its Ogg Vorbis or chunked reader.
//
// Locks: the buffer's lock is taken first, then a reader's, then the mixer's. No operation
// waits for the timer thread while it holds the buffer's lock, and no refill runs after the
// buffer is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio_mixer.h"
#include "sound/mm_timer.h"
#include "sound/mp3.h"
#include "sound/ogg_vorbis.h"

namespace tessaroy {

class CSoundManager;

class CSoundBuffer : public CMMTimer {
public:
    enum Kind : int32_t { kEmpty = 0, kStatic = 1, kStream = 2 };
    enum CreateResult : int32_t {
        kCreated = 0,
        kNoReader = 1,
        kOpenFailed = 2,
        kNoFmtChunk = 4,
        kNoDataChunk = 5,
        kUnsupportedFormat = 6,
        kCreateFailed = 7,
        kLockFailed = 8,
        kConvertFailed = 9,
        kUnlockFailed = 10,
    };
    enum PlayResult : int32_t { kPlayed = 0, kNoBuffer = 1, kAlreadyPlaying = 2 };
    enum ReadResult : int32_t {
        kReadEnd = 99,
        kReadPaused = 13,
        kReadNoBuffer = 15,
        kReadNotStarted = 16,
    };
    static constexpr uint32_t kRefillMs = 500;

    CSoundBuffer();
    ~CSoundBuffer() override;

    int32_t CreateStaticSoundBuffer(AudioMixer* device, const uint8_t* data, uint32_t size);
    int32_t CreateStreamSoundBuffer(AudioMixer* device, const uint8_t* data, uint32_t size);
    // A native path; kept so the buffer can be rebuilt after a device loss.
    int32_t CreateStaticFromFile(AudioMixer* device, const std::string& path);

    int32_t Play(int32_t loop);
    int32_t Pause();
    void Rewind();
    void Release();
    bool IsPlaying() const;
    int32_t SetVolume(int32_t v);
    void SetMute(int32_t on);
    int32_t SetPan(int32_t pan);
    int32_t ReadStream();
    void Restore();

    // Called on the timer thread, with the buffer locked, when a non-looping stream ran out.
    void SetEndHook(std::function<void(uint32_t)> hook, uint32_t value);

    int32_t Kind() const;
    int32_t Volume() const;
    int32_t Muted() const;
    int32_t Paused() const;
    uint32_t StartTime() const;
    uint32_t Size() const;
    WaveFormat Format() const;
    const std::string& Path() const { return m_path; }
    // The mixer's buffer, for tests and the benchmarks; null when released.
    AudioBuffer* DeviceBuffer() { return m_dsb.get(); }

private:
    friend class CSoundManager;
    using Lock = std::lock_guard<std::recursive_mutex>;

    int32_t CreateStaticLocked(AudioMixer* device, const uint8_t* data, uint32_t size);
    int32_t CreateDeviceBuffer(AudioMixer* device, const WaveFormat& format, uint32_t size,
                               uint32_t flags, uint32_t fallbackFlags);
    int32_t LockAll(uint8_t** part, uint32_t* size);
    int32_t ReadPcm(uint8_t* dest, uint32_t length, int32_t loop);
    int32_t ReadStreamLocked();
    int32_t PlayLocked(int32_t loop, bool* lost);
    // These return the id of a timer the caller must kill once it has let go of the lock.
    uint32_t RewindLocked();
    // Refills the whole ring from the start of the data.
    void RefillFromStartLocked(int32_t loop);
    uint32_t ReleaseLocked();
    uint32_t StopPumpLocked();
    void ArmPumpLocked();
    void Pump(uint32_t id);
    void UnregisterFromManager();

    mutable std::recursive_mutex m_lock;
    uint32_t m_writePosition = 0;
    std::function<void(uint32_t)> m_endHook;
    uint32_t m_endHookValue = 0;
    uint32_t m_startTime = 0;
    int32_t m_paused = 0;
    uint32_t m_size = 0;
    std::unique_ptr<AudioBuffer> m_dsb;
    int32_t m_muted = 0;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    int32_t m_endCount = 0;
    int32_t m_kind = kEmpty;
    CMp3 m_mp3;
    COggVorbis m_ogg;
    std::string m_path;
    int32_t m_loop = 0;
    uint32_t m_pauseTime = 0;
    // True while the refill timer belongs to a playing stream.
    bool m_pumping = false;
    // The ring was last filled without looping and met the end of the data.
    bool m_filledToEnd = false;
    uint64_t m_playedAtRefill = 0;
    // The manager this stream is registered with; it clears this when it goes first.
    std::atomic<CSoundManager*> m_manager{nullptr};
    AudioMixer* m_device = nullptr;  // what the buffer was made on, for a rebuild
};

}  // namespace tessaroy
