// The whole-frame kernels of the transitions that redraw the screen on every frame (the radial
// sweep's and the sliding gradient's weight maps, the ripple, the grey noise), at the same
// levels as the row kernels (pixel_kernels.h): the plain reference one pixel or block at a time,
// and faster versions that give its bytes exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/pixel_kernels.h"
#include "platform/pixel_view.h"

namespace tessaroy {

// What the radial sweep's map is made from: `source` holds one entry per pixel of the map
// (width x height, row-major) or is null, read as 0; `ramp` the weight of d = 0..1023 at
// ramp[d * rampStride], or null for the plain ramp (0 below 512, (d - 512) >> 1 above).
struct CircleMapInput {
    const int16_t* source = nullptr;
    const uint8_t* ramp = nullptr;
    int32_t rampStride = 0;
    int64_t v = 0;  // added to every entry, the sum clamped to 0..1023
};

// The ripple's tables: sine[i] for i in 0..1023, offsets[s * 256 + a] for s, a in 0..255, and
// rings: the ring number of every pixel of the destination (its width x height, row-major).
// blocks, when given, holds the same numbers AND 1023 for the top-left pixels of the 2 x 2
// blocks only, (width + 1) / 2 to a row: a twelfth of the memory to read.
struct RippleInput {
    const int32_t* sine = nullptr;
    const int16_t* offsets = nullptr;
    const int32_t* rings = nullptr;
    const uint16_t* blocks = nullptr;
    // When given, the shift of each ring number 0..1023 at this phase and amplitude
    // (RippleShifts), which the fast levels then need not make again.
    const int32_t* shifts = nullptr;
    int32_t amplitude = 0;  // 0..255
    int32_t phase = 0;
};

// The pattern fade's pattern, and optionally the same as 2 x 2 blocks (PatternBlocks).
struct PatternSource {
    PlaneView plane;
    const uint16_t* blocks = nullptr;
};

struct TransitionKernels {
    // Every 4 x 4 block of the map takes the weight of its top-left pixel's entry (blocks at the
    // right and bottom edges are clipped).
    void (*circleMap)(const PlaneView& map, const CircleMapInput& in);
    // The gradient placed at offset o along the travel axis (x when horizontal, else y): where
    // it covers the map its bytes (0 where the picture does not reach), behind it 255 and ahead
    // of it 0 when it moves forward (toward larger x or y), the other way round when not.
    void (*slideMap)(const PlaneView& map, const PlaneView& gradient, int32_t o, bool horizontal,
                     bool forward);
    // Every 2 x 2 block at even (x, y) of dst is copied from src at (x', y), x' = x +
    // offsets[sine[(rings[y][x] + phase) & 1023] * 256 + amplitude] clamped to 0..w - 2; the
    // blocks of an odd last column or row are cut to one pixel. dst is at least 2 pixels wide,
    // src at least as large as dst and in the same format.
    void (*ripple)(const PixelView& dst, const PixelView& src, const RippleInput& in);
    // Grey noise, two equal pixels per value of the generator state = state * 1103515245 +
    // 12345 (the grey is bits 16..23), row by row; an odd last column is left. The format is a
    // known one. Answers the state after the last value.
    uint32_t (*noise)(const PixelView& dst, uint32_t state);
    // Every byte of the map the weight of the guide's byte at the same place at value v
    // (GuideWeight); where the guide does not reach (or is empty) the weight of 0.
    void (*guideMap)(const PlaneView& map, const PlaneView& guide, uint32_t v, bool mmx);
    // One row of the pattern fade of 4-byte pixels on the MMX path, its weights read straight
    // from the turned pattern: the bytes of `mapMmx` (pixel_kernels.h) from a toward b, where
    // pixel i's weight is the pattern's byte at the 16.16 position (u + (i - x) du,
    // v + (i - x) dv) for i in [x, x + n), every one inside the pattern, and 0 elsewhere. Null
    // where the level has none (the map is then drawn, then blended).
    void (*patternRowMmx32)(uint8_t* d, const uint8_t* a, const uint8_t* b, int32_t w,
                            const PatternSource& pattern, int32_t x, int32_t n, uint32_t u,
                            uint32_t v, uint32_t du, uint32_t dv);
    // The water's frame of 4-byte pixels on the MMX path in one pass: dst the ripple (`ripple`,
    // with in.blocks given) of a cross-faded toward b at rate 1..254 (`crossMmx`'s bytes). a
    // and b are at least dst's size, and none of the three overlaps another. Null where the
    // level has none.
    void (*crossRippleMmx32)(const PixelView& dst, const PixelView& a, const PixelView& b,
                             int32_t rate, const RippleInput& in);
};

// The guide fade's weight of guide byte g at value v (0..511): up to 255 the guide scaled by v,
// then rising from there to 255 as v - 256 does; `mmx` the packed path's shifts by 256, else
// the plain path's exact divisions by 255.
uint8_t GuideWeight(uint8_t g, uint32_t v, bool mmx);

// The pattern's rows in pairs: entry r * width + c holds the bytes at (r, c) and (r + 1, c), low
// byte first, 0 past the bottom edge, and one entry more ends it; so the four bytes from entry
// (r, c) on are the 2 x 2 block at (r, c).
void PatternBlocks(const PlaneView& pattern, std::vector<uint16_t>& blocks);

// offsets[sine[(k + phase) & 1023] * 256 + amplitude] for every ring number k.
void RippleShifts(const RippleInput& in, int32_t (&shift)[1024]);

// The kernels of the level the row kernels use now (ActiveKernelLevel).
const TransitionKernels& ActiveTransitionKernels();
const TransitionKernels& TransitionKernelsFor(KernelLevel level);

extern const TransitionKernels kReferenceTransitionKernels;
extern const TransitionKernels kSse2TransitionKernels;
extern const TransitionKernels kAvx2TransitionKernels;
extern const TransitionKernels kAvx512TransitionKernels;

}  // namespace tessaroy
