// Movies at the screen's size: decoding and converting 800 x 600 pictures into each surface
// format (in pictures per second, against the 30 a movie needs), the conversion alone, and
// beside them a plain copy of one such picture, the least any presentation costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/movie_decoder.h"
#include "platform/pixel_view.h"
#include "support/movie_fixture.h"

using namespace tessaroy;

namespace {

// At the 30 pictures per second set below, the movie lasts one second.
constexpr int kW = 800, kH = 600, kFrames = 30;

const std::string& MoviePath() {
    static const std::string path = [] {
        std::string p = "/tmp/tessaroy_movie_bench_" + std::to_string(::getpid()) + ".mpg";
        fixtures::MovieSpec spec;
        spec.width = kW, spec.height = kH, spec.frames = kFrames, spec.fps = 30;
        fixtures::WriteMovie(p, spec);
        return p;
    }();
    return path;
}

// `view` points into `memory`, so `memory` has to be declared first, and a copied Target would
// still point at the original's pixels.
struct Target {
    explicit Target(int32_t format)
        : memory(static_cast<size_t>(kW) * kH * BytesPerPixel(format)),
          view{memory.data(), kW, kH, kW * BytesPerPixel(format), format} {}
    std::vector<uint8_t> memory;
    PixelView view;
};

void BM_MovieDecodeAndConvert(benchmark::State& state) {
    const auto format = static_cast<int32_t>(state.range(0));
    const std::string& path = MoviePath();  // made before the timing starts
    Target target(format);
    VirtualClock clock;
    // Movie time now moves only through Advance, so decoding runs as fast as it can instead of
    // waiting for real time.
    SetCurrentClock(&clock);
    int64_t pictures = 0;
    for (auto _ : state) {
        MovieDecoder movie;
        if (movie.Open(path) != MovieDecoder::kOk) {
            // SkipWithError doesn't leave the loop by itself, hence the break.
            state.SkipWithError("the movie fixture cannot be opened");
            break;
        }
        movie.Start();
        while (!movie.Ended()) {
            // A picture lasts 33.3 ms, so 34 ms always reaches the next one. Thirty steps run
            // ahead by only 20 ms, less than one picture, so none is passed over.
            clock.Advance(34);
            // Only pictures that were both decoded and converted are counted.
            if (movie.Update() && movie.ConvertFrame(target.view)) ++pictures;
        }
    }
    // The clock is a local variable, so the global pointer must be cleared before it goes out of
    // scope.
    SetCurrentClock(nullptr);
    state.SetItemsProcessed(pictures);
    // Seconds of movie handled per second: 300 pictures in half a second are 10 seconds of movie,
    // so 20.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(pictures) / 30.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieDecodeAndConvert)->Arg(555)->Arg(565)->Arg(888)->Arg(8888);

void BM_MovieConvert(benchmark::State& state) {
    const auto format = static_cast<int32_t>(state.range(0));
    Target target(format);
    VirtualClock clock;
    SetCurrentClock(&clock);
    MovieDecoder movie;
    movie.Open(MoviePath());
    movie.Start();
    // Enough time for a first picture, which is then converted again and again with no decoding in
    // the loop.
    clock.Advance(40);
    movie.Update();
    // After this call the loop below runs no iterations, so a missing picture is reported and not
    // timed.
    if (!movie.HasFrame()) state.SkipWithError("no picture decoded");
    for (auto _ : state) benchmark::DoNotOptimize(movie.ConvertFrame(target.view));
    SetCurrentClock(nullptr);
    state.SetItemsProcessed(state.iterations());
    // Bytes written depend on the format: a 16-bit target counts 960,000 per picture, an 8888 one
    // twice that.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(target.memory.size()));
}
BENCHMARK(BM_MovieConvert)->Arg(555)->Arg(565)->Arg(888)->Arg(8888);

// The peer: one 32-bit picture of the screen copied with memcpy.
void BM_PictureMemcpy(benchmark::State& state) {
    Target from(kPixelFormat8888), to(kPixelFormat8888);
    for (auto _ : state) {
        std::memcpy(to.memory.data(), from.memory.data(), from.memory.size());
        // Makes the compiler treat the copied bytes as read; otherwise it could drop the copy,
        // whose result is not used.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.memory.size()));
}
BENCHMARK(BM_PictureMemcpy);

}  // namespace
