// The geometric copies one pixel at a time, every sample checked against its source: what the
// row kernels must equal byte for byte, and the path of sources too large for them (a side of
// 32768 pixels or more). Same arguments and results as in geometry_ops.h, except that the
// rotation neither logs nor marks and hands its trace back.
#pragma once

#include <cstdint>

#include "effects/geometry_ops.h"

namespace tessaroy {

namespace pixel_ops {
namespace ref {

int32_t RotateBlt(const PixelView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                  const PixelView& src, int32_t angle, float m, RotateTrace* trace);
int32_t RotatePlane(const PlaneView& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                    const PlaneView& src, int32_t angle, float m);
int32_t ZoomAlphaBlt(const PixelView& dst, const PlaneView& dstAlpha, int32_t x, int32_t y,
                     const PixelView& src, const PlaneView& srcAlpha, int32_t m);
// See pixel_ops::WhirlTwist.
void WhirlTwist(const PixelView& out, const PixelView& src, const int32_t* distance,
                const int32_t* sinTable, const int32_t* cosTable, uint64_t progress);

}  // namespace ref
}  // namespace pixel_ops

}  // namespace tessaroy
