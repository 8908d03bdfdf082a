// The output devices.
#include "platform/audio_output.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

#include "platform/audio_mixer.h"
#include "platform/clock.h"

namespace tessaroy {

// Each device here decides when AudioMixer::Render runs and where its samples go: SDL's callback,
// a chain of one-shot timers, or a direct call to Capture. WaveCaptureOutput wraps one of these
// devices and copies what the mixer renders to a file through the mixer's tap. The devices keep a
// plain pointer to the mixer, so it must stay alive until Close. A nonzero result from Open means
// nothing is playing.
SdlAudioOutput::SdlAudioOutput() = default;

SdlAudioOutput::~SdlAudioOutput() {
    Close();
}

// Runs on SDL's audio thread. len is in bytes and a frame is two 16-bit samples, so 4096 bytes ask
// for 1024 frames. m_mixer is read without a lock, which relies on Close stopping the device
// before clearing it.
void SdlAudioOutput::Callback(void* user, uint8_t* stream, int len) {
    auto* self = static_cast<SdlAudioOutput*>(user);
    uint32_t frames = static_cast<uint32_t>(len) / 4;
    self->m_mixer->Render(reinterpret_cast<int16_t*>(stream), frames);
}

int32_t SdlAudioOutput::Open(AudioMixer* mixer) {
    Close();
    if (!mixer) return 1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_error = SDL_GetError();
        return 2;
    }
    // Set before the device is opened, so that the Close on the failure path below also undoes
    // SDL_InitSubSystem.
    m_subsystem = true;
    m_mixer = mixer;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = static_cast<int>(AudioMixer::kOutputRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    // SDL converts to whatever the card wants; the mixer always speaks 44.1 kHz stereo.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        // Copied before Close, whose own SDL calls could replace the message.
        m_error = SDL_GetError();
        Close();
        return 3;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    m_driver = driver ? driver : "";
    mixer->SetWriteLead(have.samples);
    // SDL opens a device paused. Starting it last means the mixer pointer and write lead are in
    // place before the first callback.
    SDL_PauseAudioDevice(m_device, 0);
    return 0;
}

void SdlAudioOutput::Close() {
    if (m_device) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    m_mixer = nullptr;
}

std::string SdlAudioOutput::Name() const {
    return "sdl:" + m_driver;
}

struct NullAudioOutput::State {
    std::mutex mutex;
    AudioMixer* mixer = nullptr;
    // Id of the timer armed last, 0 after Close; written only with the mutex held.
    uint32_t timer = 0;
    uint32_t last = 0;
    uint64_t consumedMs = 0;  // time accounted for, in milliseconds
    // Like consumedMs, not reset by Open, so the count runs on across reopenings.
    uint64_t frames = 0;
    std::vector<int16_t> sink;
};

namespace {
constexpr uint32_t kNullSliceMs = 10;

void NullTick(const std::shared_ptr<NullAudioOutput::State>& state);

// The caller must hold the state's mutex, since the new id is stored here. The weak pointer keeps
// a pending timer from prolonging the state's life.
void ArmNull(const std::shared_ptr<NullAudioOutput::State>& state) {
    std::weak_ptr<NullAudioOutput::State> weak = state;
    state->timer = TimerService::Global().Start(
        kNullSliceMs,
        [weak](uint32_t, uintptr_t) {
            if (auto s = weak.lock()) NullTick(s);
        },
        0);
}
}  // namespace

namespace {
void NullTick(const std::shared_ptr<NullAudioOutput::State>& s) {
    std::lock_guard<std::mutex> lock(s->mutex);
    // Close clears the mixer, so a tick that gets the lock afterwards ends the chain by not arming
    // another timer.
    if (!s->mixer) return;
    uint32_t now = GetTime();
    uint32_t elapsed = now - s->last;
    s->last = now;
    // Frames owed so far: 44.1 per millisecond, without drift.
    uint64_t before = s->consumedMs * 441 / 10;
    // Subtracting running totals keeps the fractions: two ticks of 5 ms owe 220 and then 221
    // frames, 441 together.
    s->consumedMs += elapsed;
    uint64_t owed = s->consumedMs * 441 / 10 - before;
    // A long stall (a debugger, a suspended machine) is not caught up.
    owed = std::min<uint64_t>(owed, AudioMixer::kOutputRate / 2);
    s->sink.resize(static_cast<size_t>(owed) * 2);
    if (owed) s->mixer->Render(s->sink.data(), static_cast<uint32_t>(owed));
    s->frames += owed;
    // Still under the lock, so Close either finds this new id to kill or has already cleared the
    // mixer.
    ArmNull(s);
}
}  // namespace

NullAudioOutput::NullAudioOutput() : m_state(std::make_shared<State>()) {}

NullAudioOutput::~NullAudioOutput() {
    Close();
}

int32_t NullAudioOutput::Open(AudioMixer* mixer) {
    Close();
    if (!mixer) return 1;
    mixer->SetWriteLead(AudioMixer::kOutputRate * kNullSliceMs / 1000);
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->mixer = mixer;
    // Time that passed before Open is not owed as frames.
    m_state->last = GetTime();
    ArmNull(m_state);
    return 0;
}

void NullAudioOutput::Close() {
    uint32_t timer;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->mixer = nullptr;
        timer = m_state->timer;
        m_state->timer = 0;
    }
    // Outside the lock: a running tick may be waiting for it.
    if (timer) TimerService::Global().Kill(timer);
}

uint64_t NullAudioOutput::FramesConsumed() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->frames;
}

int32_t CaptureAudioOutput::Open(AudioMixer* mixer) {
    m_mixer = mixer;
    // As a sound card would, keep the write cursor a little ahead of the play cursor.
    if (mixer) mixer->SetWriteLead(64);
    return mixer ? 0 : 1;
}

// The buffer starts zeroed, so without a mixer the caller still gets the requested length, as
// silence.
std::vector<int16_t> CaptureAudioOutput::Capture(uint32_t frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
    if (m_mixer && frames) m_mixer->Render(out.data(), frames);
    return out;
}

WaveCaptureOutput::WaveCaptureOutput(std::unique_ptr<IAudioOutput> device, std::string nativePath)
    : m_device(std::move(device)), m_path(std::move(nativePath)) {}

WaveCaptureOutput::~WaveCaptureOutput() {
    Close();
}

int32_t WaveCaptureOutput::Open(AudioMixer* mixer) {
    Close();
    if (!mixer) return 1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_writer.Open(m_path, AudioMixer::kOutputChannels, AudioMixer::kOutputRate))
            return kFileError;
        m_ok = true;
    }
    m_mixer = mixer;
    // The tap runs on the rendering thread and captures this, so Close must remove it before the
    // object goes. It is set before the device starts, so the first block is recorded too.
    mixer->SetTap([this](const int16_t* frames, uint32_t count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writer.Append(frames, static_cast<size_t>(count) * AudioMixer::kOutputChannels);
    });
    if (!m_device || m_device->Open(mixer) != 0) {
        // The replacement stays: a later Open uses the null device again.
        m_device = std::make_unique<NullAudioOutput>();
        if (m_device->Open(mixer) != 0) {
            Close();
            return 2;
        }
    }
    return 0;
}

void WaveCaptureOutput::Close() {
    if (m_device) m_device->Close();
    // The mixer takes its own lock to change the tap: no block is being written after this.
    if (m_mixer) m_mixer->SetTap(nullptr);
    m_mixer = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second Close finds the writer no longer open and leaves m_ok alone.
    if (m_writer.IsOpen() && !m_writer.Finish()) m_ok = false;
}

std::string WaveCaptureOutput::Name() const {
    return "wave:" + m_path + " beside " + (m_device ? m_device->Name() : std::string("nothing"));
}

bool WaveCaptureOutput::Ok() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ok && !m_writer.Failed();
}

uint64_t WaveCaptureOutput::FramesWritten() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writer.FramesWritten();
}

}  // namespace tessaroy
