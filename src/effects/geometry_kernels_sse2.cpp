// The kernels of the geometric copies built for SSE2. SSE2 has no gathers: the rotation's spans
// keep the plain loop, whose clipping is already done per row.
#define TS_VECTOR_BYTES 16
#include "effects/geometry_kernels_simd.inc"

namespace tessaroy {

const GeometryKernels kSse2GeometryKernels = {geometry_plain::RotateSpan,
                                              ZoomExpand,
                                              ZoomFilter,
                                              ZoomBlend,
                                              ZoomFilter16,
                                              ZoomBlend16,
                                              WhirlOffsets,
                                              WhirlMix};

}  // namespace tessaroy
