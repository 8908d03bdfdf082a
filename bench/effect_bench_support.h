// What the effect benchmarks share: random 8888 pictures to draw from, and (frame_copy.h) the
// peer they stand beside, copying a frame's bytes with memcpy, timed in the same run so the ratio
// holds on a loaded machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "frame_copy.h"
#include "gfx/direct_draw_surface.h"

using namespace tessaroy;

// Creates the surface at w x h and fills it with random pixels (masked, e.g. 0xFFFFFF).
inline void FillRandom(CDirectDrawSurface& s, int32_t w, int32_t h, uint32_t seed, uint32_t mask) {
    s.Create(w, h);
    std::mt19937 rng(seed);
    const PixelView v = s.GetPixelView();
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(v.Row(y));
        for (int32_t x = 0; x < w; ++x) row[x] = rng() & mask;
    }
}
