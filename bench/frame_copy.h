// The yardstick the benchmarks stand beside: one memcpy of a frame's bytes, timed in the same
// run so that a ratio to it holds on a loaded machine.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

// Seconds one memcpy of `bytes` takes: the median of 15 rounds of 4 copies, after a copy that
// is not counted. The buffers live for the process and are written when made, so no round
// pays for fresh pages or a cold cache, and the median leaves out a round cut by other work.
inline double FrameCopySeconds(size_t bytes) {
    static std::vector<uint8_t> from, to;
    if (from.size() < bytes) {
        from.assign(bytes, 1);
        to.assign(bytes, 0);
    }
    auto copy = [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    };
    copy();
    double rounds[15];
    for (double& r : rounds) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 4; ++i) copy();
        r = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 4;
    }
    std::sort(std::begin(rounds), std::end(rounds));
    return rounds[7];
}

// The frame of the benchmarks: 800 x 600 in 8888.
inline double FrameCopySeconds() {
    return FrameCopySeconds(size_t(800) * 600 * 4);
}
