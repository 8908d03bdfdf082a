// The peer most frame benchmarks stand beside: copying a frame's bytes with memcpy, timed in the
// same run so the ratio holds on a loaded machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

// Seconds one memcpy of `bytes` takes, averaged over a few copies.
inline double FrameCopySeconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 20;
}
