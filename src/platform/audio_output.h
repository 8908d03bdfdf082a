// Output devices that pull the mixer's stream: the real sound card through SDL audio, a null
// device that consumes the stream at the pace of the current clock (real or virtual), and a
// capture device that tests drive frame by frame, and a recorder that writes what another
// device plays into a WAVE file.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wave_file_writer.h"

namespace tessaroy {

class AudioMixer;

class IAudioOutput {
public:
    virtual ~IAudioOutput() = default;
    // 0 on success; the device then pulls from the mixer until Close.
    virtual int32_t Open(AudioMixer* mixer) = 0;
    virtual void Close() = 0;
    virtual std::string Name() const = 0;
};

class SdlAudioOutput final : public IAudioOutput {
public:
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    int32_t Open(AudioMixer* mixer) override;
    void Close() override;
    std::string Name() const override;
    // The reason the last Open failed.
    const std::string& LastError() const { return m_error; }

private:
    static void Callback(void* user, uint8_t* stream, int len);
    AudioMixer* m_mixer = nullptr;
    uint32_t m_device = 0;
    bool m_subsystem = false;
    std::string m_error;
    std::string m_driver;
};

// Consumes 44.1 frames per millisecond of the current clock, in slices of 10 ms taken on the
// timer service's thread; on the virtual clock it therefore plays exactly as time is advanced.
class NullAudioOutput final : public IAudioOutput {
public:
    NullAudioOutput();
    ~NullAudioOutput() override;
    int32_t Open(AudioMixer* mixer) override;
    void Close() override;
    std::string Name() const override { return "null"; }
    uint64_t FramesConsumed() const;

    struct State;  // shared with the timer callbacks, which may outlive a Close

private:
    std::shared_ptr<State> m_state;
};

// Renders only when asked; keeps nothing between calls.
class CaptureAudioOutput final : public IAudioOutput {
public:
    int32_t Open(AudioMixer* mixer) override;
    void Close() override { m_mixer = nullptr; }
    std::string Name() const override { return "capture"; }
    // The next `frames` stereo frames, interleaved left, right.
    std::vector<int16_t> Capture(uint32_t frames);

private:
    AudioMixer* m_mixer = nullptr;
};

// Everything the mixer renders also goes into a WAVE file (16-bit PCM at the mixer's rate and
// channels), beside the device that paces the stream: the sound card, or the null device of a
// headless run. When the card cannot be opened the null device paces it instead, so a
// recording never depends on a sound card.
class WaveCaptureOutput final : public IAudioOutput {
public:
    // 4 from Open: the file cannot be created (nothing is opened then).
    static constexpr int32_t kFileError = 4;

    WaveCaptureOutput(std::unique_ptr<IAudioOutput> device, std::string nativePath);
    ~WaveCaptureOutput() override;
    int32_t Open(AudioMixer* mixer) override;
    // Stops the device first, so the file ends with the last block it played, then fills in
    // the file's sizes.
    void Close() override;
    std::string Name() const override;
    // False once a write to the file failed; the file then holds what came before.
    bool Ok() const;
    uint64_t FramesWritten() const;

private:
    std::unique_ptr<IAudioOutput> m_device;
    std::string m_path;
    AudioMixer* m_mixer = nullptr;
    mutable std::mutex m_mutex;  // the writer, between the rendering thread and the caller
    WaveFileWriter m_writer;
    bool m_ok = true;
};

}  // namespace tessaroy
