// The whole-frame transition kernels built for AVX2; chosen only when the processor reports it.
#define TS_VECTOR_BYTES 32
#define TS_TRANSITION_TABLE kAvx2TransitionKernels
#include "effects/transition_kernels_simd.inc"
