// Opening and playing a movie from a file of arbitrary bytes: the demuxers the decoder allows,
// the picture and sound decoders, the timestamps, the resampler into a mixer buffer and the
// conversion of every picture into a 32-bit and a 16-bit surface, on the virtual clock.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/movie_decoder.h"

using namespace tessaroy;

namespace {
const std::string& InputPath() {
    static const std::string path =
        "/tmp/tessaroy_movie_fuzz_" + std::to_string(::getpid()) + ".mpg";
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static VirtualClock clock;
    SetCurrentClock(&clock);
    const std::string& path = InputPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    AudioMixer mixer;
    MovieDecoder movie;
    movie.SetMixer(&mixer);
    if (movie.Open(path) == MovieDecoder::kOk) {
        movie.Start();
        std::vector<uint8_t> wide(40 * 30 * 4), narrow(24 * 18 * 2 + 6 * 18);
        std::vector<int16_t> sound(2 * 1764);
        for (int i = 0; i < 300 && !movie.Ended(); ++i) {
            clock.Advance(40);
            mixer.Render(sound.data(), 1764);
            if (movie.Update()) {
                movie.ConvertFrame(PixelView{wide.data(), 40, 30, 160, kPixelFormat8888});
                movie.ConvertFrame(PixelView{narrow.data(), 24, 18, 54, kPixelFormat565});
            }
        }
        movie.TakeNotes();
        movie.SeekToStart();
    }
    std::remove(path.c_str());
    return 0;
}
