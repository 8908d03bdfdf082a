// Static sound buffer creation from arbitrary bytes: the RIFF WAVE chunk walk and its
// conversions, the MP3 header parse and decode, and the Ogg Vorbis reader. A buffer that is
// made is also played a little through the mixer. The same bytes as a stream buffer on a
// capture device and the virtual clock: played looping for four seconds of refills (a short
// sound wraps its one-second ring and its loop seam several times), paused and resumed, then
// played once to its end, so the refill, loop and end paths all run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/acm.h"
#include "sound/sound_buffer.h"
#include "sound/sound_manager.h"

using namespace tessaroy;

namespace {

struct StreamRig {
    VirtualClock clock{1000};
    CSoundManager manager;
    CaptureAudioOutput* capture = nullptr;
    StreamRig() {
        SetCurrentClock(&clock);
        TimerService::ResetGlobal();
        TimerService::Global();
        auto output = std::make_unique<CaptureAudioOutput>();
        capture = output.get();
        manager.InitWith(std::move(output));
    }
    // Half a second heard, then the refill that falls due.
    void Period() {
        capture->Capture(22050);
        clock.Advance(500);
    }
};

}  // namespace

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18)) return 0;
    static StreamRig* rig = new StreamRig;
    // A private copy: the readers must not depend on bytes past the end.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    const auto n = static_cast<uint32_t>(bytes.size());
    AudioMixer mixer;
    Mp3Stream mp3;
    ParseMp3(p, n, &mp3);
    {
        CSoundBuffer buffer;
        if (buffer.CreateStaticSoundBuffer(&mixer, p, n) == 0) {
            buffer.SetVolume(-300);
            buffer.Play(1);
            std::vector<int16_t> out(2 * 1024);
            mixer.Render(out.data(), 1024);
        }
    }
    {
        CSoundBuffer stream;
        if (rig->manager.CreateBuffer(&stream, p, n, 2) == 0) {
            stream.Play(1);
            for (int i = 0; i < 8; ++i) rig->Period();
            stream.Pause();
            rig->Period();
            stream.Play(1);
            rig->Period();
            stream.Rewind();
            stream.Play(0);
            for (int i = 0; i < 6 && stream.IsPlaying(); ++i) rig->Period();
            stream.Release();
        }
    }
    return 0;
}
