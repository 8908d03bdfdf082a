// The wait at the end of a headless frame: the frame limiter sleeping one 30 fps frame on the
// virtual clock while the null sound output ticks every 10 ms, as in every headless run. Beside
// it the yardstick, one frame copy (memcpy of an 800 x 600 8888 picture); vs_frame_copy = our
// time / the copy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "core/frame_rate.h"
#include "frame_copy.h"
#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "platform/clock.h"

using namespace tessaroy;

namespace {

double BestSeconds(const std::function<void()>& f, int reps, int inner) {
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < inner; ++k) f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / inner);
    }
    return best;
}

void BM_HeadlessFrameWait(benchmark::State& state) {
    VirtualClock clock(1000);
    SetCurrentClock(&clock);
    {
        AudioMixer mixer;
        NullAudioOutput out;
        out.Open(&mixer);
        CFrameRate rate;
        rate.SetFrameRate(30);
        for (auto _ : state) rate.Wait();
        const double ours = BestSeconds([&] { rate.Wait(); }, 15, 30);
        state.counters["vs_frame_copy"] = ours / FrameCopySeconds();
        state.counters["us_per_frame"] = ours * 1e6;
        out.Close();
    }
    SetCurrentClock(nullptr);
}
BENCHMARK(BM_HeadlessFrameWait);

void BM_FrameCopy(benchmark::State& state) {
    std::vector<uint8_t> a(size_t(800) * 600 * 4), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy);

}  // namespace
