// The whole-frame transition kernels built for AVX-512; chosen only when the processor reports it.
#define TS_VECTOR_BYTES 64
#define TS_TRANSITION_TABLE kAvx512TransitionKernels
#include "effects/transition_kernels_simd.inc"
