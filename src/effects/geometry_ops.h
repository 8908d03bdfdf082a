// The operations that move pixels: rotation with zoom (whole picture, planes and keyed sprites),
// the bilinear zoomed alpha blit, the stretched additive blit and lightening lines, as free
// functions over pixel views. Angles are indices into the sine tables (any value,
// taken modulo 1024); zooms are in 1/1024 units. Source positions run in 16.16 fixed point held
// in 64 bits, every sample is checked against its source, and a zoom of 0 or less draws nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/frame_sink.h"
#include "platform/pixel_view.h"

namespace tessaroy {

namespace pixel_ops {

// Rotates the source about its point (cx, cy), zooms it by m / 1024 and places (cx, cy) on
// (dx + cx, dy + cy); destination pixels that map outside the source keep their value. Always 0;
// writes its trace line; `dirty` receives the whole destination.
int32_t RotateBlt(const PixelView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                  const PixelView& src, int32_t angle, float m, FrameRect* dirty);

// RotateBlt handing each destination row to rowDone(y) once the row has its final bytes, from
// the top down (every row, drawn on or not), so that a caller can copy it on while it is still
// in the cache.
int32_t RotateBltRows(const PixelView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                      const PixelView& src, int32_t angle, float m, FrameRect* dirty,
                      const std::function<void(int32_t y)>& rowDone);

// The same mapping on 8-bit planes, without trace or dirty marking.
int32_t RotatePlane(const PlaneView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                    const PlaneView& src, int32_t angle, float m);
// RotatePlane writing only part of each destination row: covered[2y] and covered[2y + 1] (two
// entries per row) receive the first and end column of row y's part, equal when it is empty. A
// part starts on a multiple of `grain` (1 or more) columns and ends on one or at the row's end.
// Every byte of the part is written, 0 where its pixel maps outside the source; the rest of the
// row keeps its value.
int32_t RotatePlaneCovered(const PlaneView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                           const PlaneView& src, int32_t angle, float m, int32_t grain,
                           int32_t* covered);
// The spans RotatePlane would write into a width x height plane, handed to span(y, x, n, u, v,
// du, dv) instead of drawn: n pixels of row y from column x, whose 16.16 source positions
// (u + i du, v + i dv) all lie inside the source. Rows without a span are not handed over.
// False, and no spans, where the source is too large for spans (RotatePlane then draws with
// the one-pixel loop).
bool RotatePlaneSpans(int32_t width, int32_t height, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                      const PlaneView& src, int32_t angle, float m,
                      const std::function<void(int32_t y, int32_t x, int32_t n, uint32_t u,
                                               uint32_t v, uint32_t du, uint32_t dv)>& span);

// The w x h window at (srcX, srcY) rotated about its centre, which lands on (dstX + w / 2,
// dstY + h / 2); colour-keyed. With a mask, destination pixels whose mask byte is 255 are kept.
// 1 when m < 4, else 0.
int32_t RotateKeyBlt(const PixelView& dst, int32_t dstX, int32_t dstY, const PixelView& src,
                     int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t angle, float m,
                     const PlaneView* mask = nullptr);

// The source zoomed by m / 1024 with bilinear filtering, blended through its alpha plane; the
// destination's alpha plane (when it has one) gains the blended weight. 0; 1 zoomed width 0 or
// less; 2 zoomed height 0 or less, or no source alpha plane; 3 nothing visible.
int32_t ZoomAlphaBlt(const PixelView& dst, const PlaneView& dstAlpha, int32_t x, int32_t y,
                     const PixelView& src, const PlaneView& srcAlpha, int32_t m);

// The whirlpool's twist: each 2 x 2 block of `out` at even (x, y) receives the block of `src`
// that the block's distance from the centre (`distance`, one value per pixel of out) and the
// progress turn onto it, wrapped to stay inside. out must share no memory with src (the block
// rows are not drawn top down). Needs out at least 4 x 4 and src at least out's size in the same
// format; otherwise nothing is drawn.
// `blocks` is null or WhirlBlockDistances of the same distance map, which spares the vector
// levels most of the map's reads.
void WhirlTwist(const PixelView& out, const PixelView& src, const int32_t* distance,
                const int32_t* sinTable, const int32_t* cosTable, uint64_t progress,
                const uint16_t* blocks = nullptr);
// The distance map's values at the blocks' corners (even pixels of even rows), (h + 1) / 2 rows
// of (w + 1) / 2; empty when one of them lies outside 0..65535 (the twist then reads the map).
std::vector<uint16_t> WhirlBlockDistances(const int32_t* distance, int32_t w, int32_t h);
// The same twist of a `band.width` x `height` picture made one block row at a time in the two
// rows of `band`: after each block row (rows y and y + 1, or y alone at an odd last row),
// done(y, rows) can use them before the next overwrites them.
void WhirlTwistBands(const PixelView& band, int32_t height, const PixelView& src,
                     const int32_t* distance, const int32_t* sinTable, const int32_t* cosTable,
                     uint64_t progress, const std::function<void(int32_t y, int32_t rows)>& done);

// The twist of `src` cross-faded with `b` at `rate` (1..254) into `out`, block row by block row
// through the two rows of `band`: the bytes of WhirlTwist into a picture followed by a
// cross-fade of it with B. cross(d, twisted, b, n) mixes n pixels of a row as the caller's
// cross-fade does, and `exact` names its rule (see GeometryKernels::whirlMix): the vector levels
// mix most blocks of 4-byte pixels as they read them. out must share no memory with src or b.
// Needs the sizes of WhirlTwist, with b and band as wide as out; otherwise nothing is drawn.
void WhirlTwistMix(const PixelView& out, const PixelView& band, const PixelView& src,
                   const PixelView& b, const int32_t* distance, const int32_t* sinTable,
                   const int32_t* cosTable, uint64_t progress, int32_t rate, bool exact,
                   const std::function<void(uint8_t* d, const uint8_t* twisted, const uint8_t* b,
                                            int32_t n)>& cross,
                   const uint16_t* blocks = nullptr);

// The whole source stretched onto w x h at (x, y), added with saturation. 0; 1 no destination;
// 2 no source; 3 nothing visible. With a mask, pixels whose mask byte is 255 are kept.
int32_t StretchAddBlt(const PixelView& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                      const PixelView& src, const PlaneView* mask = nullptr);

// A one-pixel line lightened by `level`; pixels whose byte in `protect` is non-zero are kept (an
// empty plane protects nothing). 0; 1 no destination.
int32_t DrawLightLine(const PixelView& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t level, const PlaneView& protect);

// Clips a segment to [0, w) x [0, h) (Cohen-Sutherland, repeated until both ends are inside, in
// 64 bits). False when nothing of it is inside.
bool ClipLine(int64_t* x1, int64_t* y1, int64_t* x2, int64_t* y2, int32_t w, int32_t h);

// The trace of the last RotateBlt: the box around the written pixels (-20000 when none).
struct RotateTrace {
    int32_t angle, width, height, m;
};
RotateTrace LastRotateTrace();

}  // namespace pixel_ops

}  // namespace tessaroy
