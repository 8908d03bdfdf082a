// The row kernels built for AVX2; chosen only when the processor reports it.
#define TS_VECTOR_BYTES 32
#define TS_KERNEL_TABLE kAvx2Kernels
#include "effects/pixel_kernels_simd.inc"
