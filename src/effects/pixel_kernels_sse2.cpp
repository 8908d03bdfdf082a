// The row kernels built for SSE2, the baseline of every 64-bit x86 processor.
#define TS_VECTOR_BYTES 16
#define TS_KERNEL_TABLE kSse2Kernels
#include "effects/pixel_kernels_simd.inc"
