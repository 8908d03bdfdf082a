// The inner loops of the geometric copies (rotation, the bilinear zoomed alpha blit, the
// whirlpool): a plain version and vector versions (SSE2, AVX2), chosen with the level of the
// pixel kernels. The callers work out everything that is the same along a row (the part of a row
// that lands inside the source, the sample columns, the filtered source rows), so the kernels do
// no clipping; every level gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/pixel_kernels.h"

namespace tessaroy {

// The pixels a rotated span reads: rows of `bpp` bytes per pixel (1 for a plane) `pitch` bytes
// apart (pitch > 0); `readable` bytes from `pixels` on may be read.
struct SpanSource {
    const uint8_t* pixels;
    int32_t pitch;
    int32_t bpp;
    int32_t readable;
};

// The whirl's arguments that are the same for a whole frame.
struct WhirlFrame {
    const int32_t* sinTable;  // 1024 entries, sine x 1024
    const int32_t* cosTable;
    const int32_t* sinCos;  // per angle the sine in the low 16 bits, the cosine in the high 16
    uint32_t progress;      // only its low 32 bits matter: the angle takes bits 8..17 of a product
    int32_t width, height;
    // The source's rows and pixels, for the byte offsets of the blocks (which must fit 32 bits).
    int32_t pitch, bpp;
    // Whether one wrap always lands inside the picture (the table's values are small enough
    // against the picture's size), so that the corners need no clamping after it.
    bool wrapOnce;
    int32_t largest;  // the largest magnitude in the sine and cosine tables
    // The sine and cosine of each distance's angle in this frame, for distances 0 .. distances - 1
    // (distances 0: none); both tables may be read from 32 entries before their start to 64
    // after their end.
    const int16_t* sinByDistance;
    const int16_t* cosByDistance;
    int32_t distances;
    // Null, or the distances of the blocks alone: block row y / 2 holds (width + 1) / 2 values
    // from blockDistances + (y / 2) (width + 1) / 2 on, the distance map's at the even pixels of
    // its even rows (read in place of the distance rows by the levels that use it).
    const uint16_t* blockDistances = nullptr;
};

struct GeometryKernels {
    // n pixels to d from the 16.16 source positions (u + i du, v + i dv), every one of them inside
    // the source.
    void (*rotateSpan)(uint8_t* d, const SpanSource& s, uint32_t u, uint32_t v, uint32_t du,
                       uint32_t dv, int32_t n);
    // One source row of 3- or 4-byte pixels with its alpha bytes as sw + 1 values of blue, green,
    // red and alpha (low byte first); the last is the edge pixel again, so that the right
    // neighbour of every column can be read.
    void (*zoomExpand)(uint32_t* row, const uint8_t* pixels, const uint8_t* alphas, int32_t sw,
                       int32_t bpp);
    // The horizontal half of the bilinear filter: per column four 16-bit values (blue, green,
    // red, alpha), each floor(p (255 - fx) / 255) + floor(q fx / 255) of the expanded row's
    // values p at iu and q at iu + 1; the high byte of the fourth holds the alpha byte at iu.
    // fx4 holds each column's fx four times; iu does not fall along the row. The AVX-512 level
    // orders the values its own way (its zoomBlend reads them) and uses all
    // ZoomFilteredValues(n) of out.
    void (*zoomFilter)(uint16_t* out, const uint32_t* row, const int32_t* iu, const uint16_t* fx4,
                       int32_t n);
    // The vertical half with fy and the blend of n destination pixels of 3 or 4 bytes (n as in
    // the filter of both rows); pixels whose top-left alpha byte is 0 are kept. The first nAlpha
    // bytes of dAlpha gain the blended weight, saturating.
    void (*zoomBlend)(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const uint16_t* top,
                      const uint16_t* bottom, uint32_t fy, int32_t n, int32_t bpp);
    // The same for 16-bit pixels (format 555 or 565), from a row expanded as pixel | alpha << 16
    // (zoomExpand with bpp 2). The fields stay in place (masked, not shifted down) and each value
    // is lerp(p, q, fx) = ((q - p) fx + 255 (p + 1)) >> 8; out holds five runs of `stride`
    // values: red, green, blue, alpha, and whether either alpha byte of the pair is not 0.
    void (*zoomFilter16)(int32_t* out, int32_t stride, const uint32_t* row, const int32_t* iu,
                         const uint16_t* fx4, int32_t n, int32_t format);
    // The vertical lerp with fy and the blend of n 16-bit pixels: each field becomes
    // lerp(d, v, alpha) masked; pixels with all four alpha bytes 0 are kept.
    void (*zoomBlend16)(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const int32_t* top,
                        const int32_t* bottom, int32_t stride, uint32_t fy, int32_t n,
                        int32_t format);
    // The byte offset sy pitch + sx bpp of the source corner (sx, sy) of each of n 2 x 2 blocks
    // of block row y (blocks at x = 2i), with `distance` the whirl's distance row y (every
    // pixel): one number per block, so that the copy reads from one index.
    void (*whirlOffsets)(int32_t* offset, const int32_t* distance, int32_t y, int32_t n,
                         const WhirlFrame& f);
    // The blocks of one block row of 4-byte pixels twisted and cross-faded with B in one step:
    // pixels 2i, 2i + 1 of destination rows d0 and d1 (d1 null at an odd last row) become the
    // mix at `rate` (1..254) of the source's two pixels at src + offset[i] (d1: + pitch) with
    // B's (rows b0, b1), by the shifted rule (a (255 - r) + b r) >> 8 of each byte, or with
    // `exact` a - floor(a r / 255) + floor(b r / 255). Returns how many blocks from the first it
    // did (the plain level none); the caller does the rest.
    int32_t (*whirlMix)(uint8_t* d0, uint8_t* d1, const uint8_t* b0, const uint8_t* b1,
                        const uint8_t* src, intptr_t pitch, const int32_t* offset, int32_t pairs,
                        int32_t rate, bool exact);
    // Null, or what the level's zoomFilter (3- and 4-byte pixels) wants of the columns' weights
    // in place of fx4: it rewrites the 4 n values of fx4 once per copy, before the rows.
    void (*zoomColumns)(uint16_t* fx4, int32_t n) = nullptr;
    // whirlOffsets of block row y (distances `distanceTop`) and at once of block row h - y
    // (`distanceBottom`), its mirror image about the centre row (h even, 2 <= y < h / 2); null
    // at the levels that have no such kernel.
    void (*whirlOffsetsMirrored)(int32_t* top, int32_t* bottom, const int32_t* distanceTop,
                                 const int32_t* distanceBottom, int32_t y, int32_t n,
                                 const WhirlFrame& f) = nullptr;
};

// The 16-bit values a filtered row of n columns of 3- or 4-byte pixels takes (zoomFilter).
constexpr size_t ZoomFilteredValues(int32_t n) {
    return size_t(n) * 4 + size_t(n + 15) / 16;
}

// The kernels of the level the pixel kernels use.
const GeometryKernels& ActiveGeometryKernels();
const GeometryKernels& GeometryKernelsFor(KernelLevel level);

extern const GeometryKernels kPlainGeometryKernels;
extern const GeometryKernels kSse2GeometryKernels;
extern const GeometryKernels kAvx2GeometryKernels;
// The AVX-512 table: the AVX2 one with the kernels that have 64-byte forms replaced, each group
// by its own file (built on first use).
const GeometryKernels& Avx512GeometryKernels();
void UseAvx512WhirlKernels(GeometryKernels& k);
void UseAvx512ZoomKernels(GeometryKernels& k);

namespace geometry_plain {
// The plain kernels, which the vector ones call for the pixels that do not fill a vector.
void RotateSpan(uint8_t* d, const SpanSource& s, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                int32_t n);
void ZoomExpand(uint32_t* row, const uint8_t* pixels, const uint8_t* alphas, int32_t sw,
                int32_t bpp);
void ZoomFilter(uint16_t* out, const uint32_t* row, const int32_t* iu, const uint16_t* fx4,
                int32_t n);
void ZoomBlend(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const uint16_t* top,
               const uint16_t* bottom, uint32_t fy, int32_t n, int32_t bpp);
void ZoomFilter16(int32_t* out, int32_t stride, const uint32_t* row, const int32_t* iu,
                  const uint16_t* fx4, int32_t n, int32_t format);
void ZoomBlend16(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const int32_t* top,
                 const int32_t* bottom, int32_t stride, uint32_t fy, int32_t n, int32_t format);
void WhirlSources(int32_t* sx, int32_t* sy, const int32_t* distance, int32_t y, int32_t n,
                  const WhirlFrame& f);
// Blocks first .. n - 1 only.
void WhirlSourcesFrom(int32_t* sx, int32_t* sy, const int32_t* distance, int32_t y, int32_t first,
                      int32_t n, const WhirlFrame& f);
void WhirlOffsets(int32_t* offset, const int32_t* distance, int32_t y, int32_t n,
                  const WhirlFrame& f);
void WhirlOffsetsFrom(int32_t* offset, const int32_t* distance, int32_t y, int32_t first,
                      int32_t n, const WhirlFrame& f);
int32_t WhirlMix(uint8_t* d0, uint8_t* d1, const uint8_t* b0, const uint8_t* b1,
                 const uint8_t* src, intptr_t pitch, const int32_t* offset, int32_t pairs,
                 int32_t rate, bool exact);
}  // namespace geometry_plain

}  // namespace tessaroy
