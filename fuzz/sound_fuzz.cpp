// Static sound buffer creation from arbitrary bytes: the RIFF WAVE chunk walk and its
// conversions, the MP3 header parse and decode, and the Ogg Vorbis reader. A buffer that is
// made is also played a little through the mixer; a stream buffer is made and refilled once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio_mixer.h"
#include "sound/acm.h"
#include "sound/sound_buffer.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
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
        if (stream.CreateStreamSoundBuffer(&mixer, p, n) == 0) stream.ReadStream();
    }
    return 0;
}
