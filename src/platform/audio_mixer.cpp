// The software mixer behind every sound buffer. All buffer state lives under the mixer's one
// mutex; a lock hands out a private copy of the region, written back at unlock, so the output
// thread never reads bytes that a writer is changing. A buffer at another rate than the output's
// is resampled by libswresample (a windowed-sinc filter), one converter per buffer that keeps
// its state from one mix to the next.
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ffmpeg_library.h"
#include "platform/library_log.h"

namespace tessaroy {

namespace audio_detail {

// The converter of one buffer from its rate to the output's, and what it gave that has not
// been mixed yet (float samples in the buffer's own channels, full scale 1.0).
struct Resampler {
    SwrContext* swr = nullptr;
    uint32_t rate = 0;  // the source rate it was made for
    std::vector<float> out;
    size_t outStart = 0;
    // The buffer reached its end: the converter's last samples still play after it stopped.
    bool tail = false;

    ~Resampler() { ff::swr_free(&swr); }
    size_t Queued(int channels) const { return (out.size() - outStart) / channels; }
    void Clear() {
        ff::swr_free(&swr);
        rate = 0;
        out.clear();
        outStart = 0;
        tail = false;
    }
};

struct BufferState {
    WaveFormat format;
    std::vector<uint8_t> ring;
    uint32_t frames = 0;    // ring size in frames
    uint64_t position = 0;  // 32.32 fixed point, in frames
    uint32_t rate = 0;
    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint64_t played = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    // The open lock, if any.
    bool locked = false;
    uint32_t lockOffset = 0;
    uint32_t lockBytes = 0;
    std::vector<uint8_t> staging;
    Resampler resampler;

    void UpdateGains() {
        float g = AudioGainFromLevel(volume);
        gainLeft = g * (pan > 0 ? AudioGainFromLevel(-pan) : 1.0f);
        gainRight = g * (pan < 0 ? AudioGainFromLevel(pan) : 1.0f);
    }
    uint32_t Frame() const { return static_cast<uint32_t>(position >> 32); }
};

struct MixerCore {
    mutable std::mutex mutex;
    std::vector<BufferState*> buffers;
    std::vector<float> scratch;
    uint32_t writeLead = 441;
    int32_t failCreate = 0;
    uint64_t rendered = 0;
    AudioMixer::Tap tap;
};

}  // namespace audio_detail

using audio_detail::BufferState;
using audio_detail::MixerCore;
using audio_detail::Resampler;

namespace {
// The resampler's library is opened by the thread that makes or retunes a buffer, never by the
// output thread in the middle of a mix.
void OpenResamplerLibrary() {
    if (ff::Load()) RouteLibraryLog();
}
}  // namespace

float AudioGainFromLevel(int32_t hundredthsDb) {
    if (hundredthsDb <= kAudioVolumeMin) return 0.0f;
    if (hundredthsDb >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

AudioBuffer::AudioBuffer(std::shared_ptr<MixerCore> core, std::unique_ptr<BufferState> state)
    : m_core(std::move(core)), m_state(std::move(state)) {}

AudioBuffer::~AudioBuffer() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    auto& list = m_core->buffers;
    list.erase(std::remove(list.begin(), list.end(), m_state.get()), list.end());
}

int32_t AudioBuffer::Lock(uint32_t offset, uint32_t bytes, uint8_t** part1, uint32_t* size1,
                          uint8_t** part2, uint32_t* size2, uint32_t flags) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    BufferState& s = *m_state;
    uint32_t size = static_cast<uint32_t>(s.ring.size());
    if (!part1 || !size1) return kAudioErrInvalidParam;
    if (s.lost) return kAudioErrBufferLost;
    if (s.locked) return kAudioErrInvalidParam;
    if (flags & kAudioLockEntireBuffer) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) return kAudioErrInvalidParam;
    uint32_t first = std::min(bytes, size - offset);
    uint32_t second = bytes - first;
    if (second && (!part2 || !size2)) return kAudioErrInvalidParam;
    s.staging.assign(s.ring.begin() + offset, s.ring.begin() + offset + first);
    s.staging.insert(s.staging.end(), s.ring.begin(), s.ring.begin() + second);
    s.locked = true;
    s.lockOffset = offset;
    s.lockBytes = bytes;
    *part1 = s.staging.data();
    *size1 = first;
    if (part2) *part2 = second ? s.staging.data() + first : nullptr;
    if (size2) *size2 = second;
    return kAudioOk;
}

int32_t AudioBuffer::Unlock(uint8_t* part1, uint32_t size1, uint8_t* part2, uint32_t size2) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    BufferState& s = *m_state;
    if (!s.locked) return kAudioErrNotLocked;
    if (part1 != s.staging.data() || size1 + size2 > s.lockBytes ||
        (size2 && part2 != s.staging.data() + size1))
        return kAudioErrInvalidParam;
    s.locked = false;
    if (s.lost) return kAudioOk;  // the memory went while locked; nothing to write back
    uint32_t size = static_cast<uint32_t>(s.ring.size());
    uint32_t first = std::min(s.lockBytes, size - s.lockOffset);
    uint32_t written = size1 + size2;
    uint32_t a = std::min(written, first);
    std::memcpy(s.ring.data() + s.lockOffset, s.staging.data(), a);
    if (written > a) std::memcpy(s.ring.data(), s.staging.data() + a, written - a);
    return kAudioOk;
}

int32_t AudioBuffer::Play(uint32_t flags) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    BufferState& s = *m_state;
    if (s.lost) return kAudioErrBufferLost;
    // The end of the last play is not heard before the next.
    if (s.resampler.tail) s.resampler.Clear();
    s.looping = (flags & kAudioPlayLooping) != 0;
    s.playing = true;
    return kAudioOk;
}

int32_t AudioBuffer::Stop() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_state->playing = false;
    return kAudioOk;
}

int32_t AudioBuffer::SetCurrentPosition(uint32_t offset) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    BufferState& s = *m_state;
    if (offset >= s.ring.size()) return kAudioErrInvalidParam;
    s.position = static_cast<uint64_t>(offset / s.format.blockAlign) << 32;
    s.resampler.Clear();
    return kAudioOk;
}

int32_t AudioBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    const BufferState& s = *m_state;
    uint32_t frame = s.Frame();
    if (play) *play = frame * s.format.blockAlign;
    if (write) {
        uint32_t w = frame;
        if (s.playing) {
            uint64_t lead =
                static_cast<uint64_t>(m_core->writeLead) * s.rate / AudioMixer::kOutputRate;
            w = static_cast<uint32_t>((frame + std::min<uint64_t>(lead, s.frames - 1)) % s.frames);
        }
        *write = w * s.format.blockAlign;
    }
    return kAudioOk;
}

int32_t AudioBuffer::GetStatus(uint32_t* status) const {
    if (!status) return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_core->mutex);
    const BufferState& s = *m_state;
    *status = (s.playing ? kAudioStatusPlaying : 0) |
              (s.playing && s.looping ? kAudioStatusLooping : 0) |
              (s.lost ? kAudioStatusBufferLost : 0);
    return kAudioOk;
}

int32_t AudioBuffer::Restore() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    BufferState& s = *m_state;
    if (s.lost) {
        std::fill(s.ring.begin(), s.ring.end(), s.format.bitsPerSample == 8 ? 0x80 : 0);
        s.lost = false;
        s.position = 0;
        s.resampler.Clear();
    }
    return kAudioOk;
}

int32_t AudioBuffer::SetVolume(int32_t v) {
    if (v < kAudioVolumeMin || v > kAudioVolumeMax) return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_state->volume = v;
    m_state->UpdateGains();
    return kAudioOk;
}

int32_t AudioBuffer::GetVolume(int32_t* v) const {
    if (!v) return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_core->mutex);
    *v = m_state->volume;
    return kAudioOk;
}

int32_t AudioBuffer::SetPan(int32_t pan) {
    if (pan < kAudioPanLeft || pan > kAudioPanRight) return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_state->pan = pan;
    m_state->UpdateGains();
    return kAudioOk;
}

int32_t AudioBuffer::GetPan(int32_t* pan) const {
    if (!pan) return kAudioErrInvalidParam;
    std::lock_guard<std::mutex> lock(m_core->mutex);
    *pan = m_state->pan;
    return kAudioOk;
}

int32_t AudioBuffer::SetFrequency(uint32_t hz) {
    if (hz != 0 && (hz < 100 || hz > 384000)) return kAudioErrInvalidParam;
    if (hz && hz != AudioMixer::kOutputRate) OpenResamplerLibrary();
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_state->rate = hz ? hz : m_state->format.samplesPerSec;
    return kAudioOk;
}

uint32_t AudioBuffer::Size() const {
    return static_cast<uint32_t>(m_state->ring.size());
}

const WaveFormat& AudioBuffer::Format() const {
    return m_state->format;
}

uint64_t AudioBuffer::PlayedFrames() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_state->played;
}

AudioMixer::AudioMixer() : m_core(std::make_shared<MixerCore>()) {}

// Buffers still alive keep the core; they simply play nowhere from now on.
AudioMixer::~AudioMixer() = default;

int32_t AudioMixer::CreateBuffer(const WaveFormat& format, uint32_t bytes, uint32_t /*flags*/,
                                 std::unique_ptr<AudioBuffer>* out) {
    if (!out) return kAudioErrInvalidParam;
    out->reset();
    if (!format.IsPlayablePcm()) return kAudioErrBadFormat;
    if (format.samplesPerSec != kOutputRate) OpenResamplerLibrary();
    uint32_t frames = bytes / format.blockAlign;
    // A ring is capped at ten minutes of audio: larger requests come from lying headers.
    if (frames == 0 || frames > format.samplesPerSec * 600u) return kAudioErrInvalidParam;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        if (m_core->failCreate > 0) {
            --m_core->failCreate;
            return kAudioErrOutOfMemory;
        }
    }
    auto state = std::make_unique<BufferState>();
    state->format = format;
    state->format.extra.clear();
    state->frames = frames;
    state->rate = format.samplesPerSec;
    state->ring.assign(static_cast<size_t>(frames) * format.blockAlign,
                       format.bitsPerSample == 8 ? 0x80 : 0);
    BufferState* raw = state.get();
    out->reset(new AudioBuffer(m_core, std::move(state)));
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->buffers.push_back(raw);
    return kAudioOk;
}

namespace {

inline float SampleAt(const BufferState& s, uint32_t frame, int channel) {
    const uint8_t* p = s.ring.data() + static_cast<size_t>(frame) * s.format.blockAlign;
    int ch = s.format.channels == 2 ? channel : 0;
    if (s.format.bitsPerSample == 16) {
        int16_t v;
        std::memcpy(&v, p + ch * 2, 2);
        return static_cast<float>(v);
    }
    return static_cast<float>((static_cast<int>(p[ch]) - 128) * 256);
}

// Moves a buffer's position on by `run` frames (at most to the end of its ring); false when
// a one-shot buffer reached its end and stopped.
bool Advance(BufferState& s, uint32_t run) {
    uint32_t f = s.Frame() + run;
    s.played += run;
    if (f >= s.frames) {
        if (!s.looping) {
            s.position = 0;
            s.playing = false;
            return false;
        }
        f = 0;
    }
    s.position = static_cast<uint64_t>(f) << 32;
    return true;
}

// A buffer at the output's rate: whole frames, no filter, so a source at unity comes out bit
// for bit.
void MixDirect(BufferState& s, float* mix, uint32_t frames) {
    const bool silent = s.gainLeft == 0.0f && s.gainRight == 0.0f;
    const bool stereo16 = s.format.bitsPerSample == 16 && s.format.channels == 2;
    for (uint32_t i = 0; i < frames;) {
        const uint32_t f = s.Frame();
        const uint32_t run = std::min(frames - i, s.frames - f);
        if (!silent && stereo16) {
            const uint8_t* ring = s.ring.data() + static_cast<size_t>(f) * 4;
            for (uint32_t k = 0; k < run; ++k) {
                int16_t lr[2];
                std::memcpy(lr, ring + static_cast<size_t>(k) * 4, 4);
                mix[2 * (i + k)] += static_cast<float>(lr[0]) * s.gainLeft;
                mix[2 * (i + k) + 1] += static_cast<float>(lr[1]) * s.gainRight;
            }
        } else if (!silent) {
            for (uint32_t k = 0; k < run; ++k) {
                mix[2 * (i + k)] += SampleAt(s, f + k, 0) * s.gainLeft;
                mix[2 * (i + k) + 1] += SampleAt(s, f + k, 1) * s.gainRight;
            }
        }
        i += run;
        if (!Advance(s, run)) return;
    }
}

// Taps of the filter at the source rate: with 64 a 22,050 Hz source keeps its sound to 10 kHz
// within 60 dB; the library's 32 would lose that from 9 kHz on.
constexpr int kFilterTaps = 64;

bool MakeResampler(BufferState& s) {
    Resampler& r = s.resampler;
    r.Clear();
    // The libraries were opened when the buffer got its rate, on the caller's thread.
    if (!ff::Loaded()) return false;
    AVChannelLayout layout;
    ff::av_channel_layout_default(&layout, s.format.channels);
    const AVSampleFormat in = s.format.bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    if (ff::swr_alloc_set_opts2(&r.swr, &layout, AV_SAMPLE_FMT_FLT, AudioMixer::kOutputRate,
                                &layout, in, static_cast<int>(s.rate), 0, nullptr) < 0 ||
        ff::av_opt_set_int(r.swr, "filter_size", kFilterTaps, 0) < 0 || ff::swr_init(r.swr) < 0) {
        ff::swr_free(&r.swr);
        return false;
    }
    r.rate = s.rate;
    return true;
}

// Converts `run` source frames from `in` (null: the converter's last samples) onto the queue;
// false when the converter failed.
bool Convert(Resampler& r, int channels, const uint8_t* in, uint32_t run) {
    const int room = ff::swr_get_out_samples(r.swr, static_cast<int>(run));
    if (room < 0) return false;
    if (r.outStart == r.out.size()) {
        r.out.clear();
        r.outStart = 0;
    }
    const size_t at = r.out.size();
    r.out.resize(at + static_cast<size_t>(room) * channels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(r.out.data() + at)};
    const uint8_t* src[1] = {in};
    const int got =
        ff::swr_convert(r.swr, out, room, in ? src : nullptr, in ? static_cast<int>(run) : 0);
    r.out.resize(at + static_cast<size_t>(std::max(got, 0)) * channels);
    return got >= 0;
}

// A buffer at another rate: the converter is fed what the output needs, and what it gives
// is mixed. The position counts the source frames fed in.
void MixResampled(BufferState& s, float* mix, uint32_t frames) {
    Resampler& r = s.resampler;
    const int channels = s.format.channels;
    if (s.playing && r.rate != s.rate && !MakeResampler(s)) {
        // No converter: the buffer plays silent but keeps its time.
        Advance(s, std::min<uint32_t>(static_cast<uint32_t>(static_cast<uint64_t>(frames) * s.rate /
                                                            AudioMixer::kOutputRate),
                                      s.frames - s.Frame()));
        return;
    }
    const float left = s.gainLeft * 32768.0f, right = s.gainRight * 32768.0f;
    for (uint32_t i = 0; i < frames;) {
        const size_t queued = r.Queued(channels);
        if (queued > 0) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(queued, frames - i));
            const float* q = r.out.data() + r.outStart;
            if (left != 0.0f || right != 0.0f) {
                if (channels == 2)
                    for (uint32_t k = 0; k < n; ++k) {
                        mix[2 * (i + k)] += q[2 * k] * left;
                        mix[2 * (i + k) + 1] += q[2 * k + 1] * right;
                    }
                else
                    for (uint32_t k = 0; k < n; ++k) {
                        mix[2 * (i + k)] += q[k] * left;
                        mix[2 * (i + k) + 1] += q[k] * right;
                    }
            }
            r.outStart += static_cast<size_t>(n) * channels;
            i += n;
            continue;
        }
        if (!s.playing) {
            r.tail = false;
            return;
        }
        // Enough source for what is still wanted, and a little more for the filter.
        const uint32_t f = s.Frame();
        const uint64_t want = static_cast<uint64_t>(frames - i) * s.rate / AudioMixer::kOutputRate;
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(want + 16, s.frames - f));
        if (!Convert(r, channels, s.ring.data() + static_cast<size_t>(f) * s.format.blockAlign,
                     run)) {
            r.Clear();
            return;
        }
        if (!Advance(s, run)) {
            Convert(r, channels, nullptr, 0);
            r.tail = true;
        }
    }
}

void MixOne(BufferState& s, float* mix, uint32_t frames) {
    if (s.rate == AudioMixer::kOutputRate && !s.resampler.tail) {
        // Back at the output's rate: what the converter held is not needed any more.
        if (s.resampler.rate) s.resampler.Clear();
        MixDirect(s, mix, frames);
    } else {
        MixResampled(s, mix, frames);
    }
}

}  // namespace

void AudioMixer::Render(int16_t* out, uint32_t frames) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    auto& mix = m_core->scratch;
    mix.assign(static_cast<size_t>(frames) * 2, 0.0f);
    for (BufferState* s : m_core->buffers)
        if ((s->playing || s->resampler.tail) && !s->lost) MixOne(*s, mix.data(), frames);
    for (size_t i = 0; i < mix.size(); ++i) {
        float v = std::clamp(mix[i], -32768.0f, 32767.0f);
        // Rounds half away from zero; whole values (a single source at unity) pass unchanged.
        out[i] = static_cast<int16_t>(v + (v < 0.0f ? -0.5f : 0.5f));
    }
    m_core->rendered += frames;
    if (m_core->tap) m_core->tap(out, frames);
}

void AudioMixer::SetTap(Tap tap) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->tap = std::move(tap);
}

void AudioMixer::SetWriteLead(uint32_t frames) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->writeLead = frames;
}

int32_t AudioMixer::SetPrimaryFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f = WaveFormat::Pcm(channels, rate, bits);
    return f.IsPlayablePcm() ? kAudioOk : kAudioErrBadFormat;
}

void AudioMixer::LoseAllBuffers() {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    for (BufferState* s : m_core->buffers) {
        s->lost = true;
        s->playing = false;
    }
}

void AudioMixer::SetFailCreate(int32_t count) {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->failCreate = count;
}

size_t AudioMixer::BufferCount() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->buffers.size();
}

size_t AudioMixer::PlayingCount() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    size_t n = 0;
    for (BufferState* s : m_core->buffers) n += s->playing ? 1 : 0;
    return n;
}

uint64_t AudioMixer::FramesRendered() const {
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->rendered;
}

}  // namespace tessaroy
