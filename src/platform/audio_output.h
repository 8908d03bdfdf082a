// Output devices that pull the mixer's stream: the real sound card through SDL audio, a null
// device that consumes the stream at the pace of the current clock (real or virtual), and a
// capture device that tests drive frame by frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

}  // namespace tessaroy
