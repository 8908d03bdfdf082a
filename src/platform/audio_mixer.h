// Our sound-buffer service: secondary buffers (rings of PCM with a play and a write cursor,
// volume and pan in hundredths of a decibel, looping or one-shot play, loss and restore) mixed
// into one 44,100 Hz 16-bit stereo stream that an output device pulls. One source at 44,100 Hz
// and 16 bits, at full volume and centre pan, comes out bit for bit; other rates go through a
// windowed-sinc resampler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio_format.h"

namespace tessaroy {

// Results. 0 is success; failures are negative, as the buffer service reports them.
enum AudioResult : int32_t {
    kAudioOk = 0,
    kAudioErrInvalidParam = -1,
    kAudioErrBufferLost = -2,
    kAudioErrBadFormat = -3,
    kAudioErrOutOfMemory = -4,
    kAudioErrNotLocked = -5,
};

// GetStatus bits.
constexpr uint32_t kAudioStatusPlaying = 0x1;
constexpr uint32_t kAudioStatusBufferLost = 0x2;
constexpr uint32_t kAudioStatusLooping = 0x4;
// Play flags.
constexpr uint32_t kAudioPlayLooping = 0x1;
// Lock flags.
constexpr uint32_t kAudioLockEntireBuffer = 0x2;
// Creation flags (capabilities a caller asks for; all are always available).
constexpr uint32_t kAudioCapsCtrlFrequency = 0x20;
constexpr uint32_t kAudioCapsCtrlPan = 0x40;
constexpr uint32_t kAudioCapsCtrlVolume = 0x80;
constexpr uint32_t kAudioCapsCtrlPositionNotify = 0x100;
constexpr uint32_t kAudioCapsGlobalFocus = 0x8000;
constexpr uint32_t kAudioCapsGetCurrentPosition2 = 0x10000;

constexpr int32_t kAudioVolumeMin = -10000;
constexpr int32_t kAudioVolumeMax = 0;
constexpr int32_t kAudioPanLeft = -10000;
constexpr int32_t kAudioPanRight = 10000;

// Linear gain of a level in hundredths of a decibel: 10^(v/2000); -10000 and below is silence.
float AudioGainFromLevel(int32_t hundredthsDb);

namespace audio_detail {
struct MixerCore;
struct BufferState;
}  // namespace audio_detail

class AudioBuffer {
public:
    ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    // Locks `bytes` from `offset` (wrapping at the end of the ring) as one or two parts. Writes
    // to the parts reach the ring at Unlock. One lock at a time.
    int32_t Lock(uint32_t offset, uint32_t bytes, uint8_t** part1, uint32_t* size1, uint8_t** part2,
                 uint32_t* size2, uint32_t flags);
    int32_t Unlock(uint8_t* part1, uint32_t size1, uint8_t* part2, uint32_t size2);

    int32_t Play(uint32_t flags);
    // Stops and keeps the position.
    int32_t Stop();
    int32_t SetCurrentPosition(uint32_t offset);
    // The play cursor is the next byte the mixer reads; the write cursor is ahead of it by what
    // the output has already taken (equal to it while stopped).
    int32_t GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    int32_t GetStatus(uint32_t* status) const;
    // Gives a lost buffer its memory back (silence); its contents must be written again.
    int32_t Restore();
    int32_t SetVolume(int32_t hundredthsDb);
    int32_t GetVolume(int32_t* hundredthsDb) const;
    int32_t SetPan(int32_t pan);
    int32_t GetPan(int32_t* pan) const;
    // Playback rate in Hz; 0 returns to the format's rate.
    int32_t SetFrequency(uint32_t hz);

    uint32_t Size() const;
    const WaveFormat& Format() const;
    // Source frames the mixer has consumed from this buffer since it was created: tells a
    // writer whether a play cursor back at its write position went round the ring or stood.
    uint64_t PlayedFrames() const;

private:
    friend class AudioMixer;
    AudioBuffer(std::shared_ptr<audio_detail::MixerCore> core,
                std::unique_ptr<audio_detail::BufferState> state);
    std::shared_ptr<audio_detail::MixerCore> m_core;
    std::unique_ptr<audio_detail::BufferState> m_state;
};

class AudioMixer {
public:
    static constexpr uint32_t kOutputRate = 44100;
    static constexpr uint32_t kOutputChannels = 2;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // A buffer of `bytes` (rounded down to whole blocks, at least one block) in a playable PCM
    // format. Buffers may outlive the mixer; they then play nowhere.
    int32_t CreateBuffer(const WaveFormat& format, uint32_t bytes, uint32_t flags,
                         std::unique_ptr<AudioBuffer>* out);

    // Mixes `frames` stereo frames (interleaved, signed 16-bit) and moves every playing buffer on.
    void Render(int16_t* out, uint32_t frames);

    // How far ahead of the play cursor a buffer's write cursor stands, in output frames (the
    // output device's own latency).
    void SetWriteLead(uint32_t frames);

    // Sees every block Render makes (interleaved stereo frames), on the rendering thread
    // before Render returns: a recording of what the output plays. An empty one removes it.
    using Tap = std::function<void(const int16_t* frames, uint32_t count)>;
    void SetTap(Tap tap);

    // The primary format asked for at start-up; the output stays 44,100 Hz 16-bit stereo and
    // this only records the request.
    int32_t SetPrimaryFormat(uint16_t channels, uint32_t rate, uint16_t bits);

    // Fault injection: every buffer loses its memory and stops, as on a device loss; with
    // `failCreate` set, CreateBuffer fails until cleared.
    void LoseAllBuffers();
    void SetFailCreate(int32_t count);

    size_t BufferCount() const;
    size_t PlayingCount() const;
    uint64_t FramesRendered() const;

private:
    std::shared_ptr<audio_detail::MixerCore> m_core;
};

}  // namespace tessaroy
