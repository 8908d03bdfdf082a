// The whole-frame transition kernels built for SSE2, the baseline of every 64-bit x86 processor.
#define TS_VECTOR_BYTES 16
#define TS_TRANSITION_TABLE kSse2TransitionKernels
#include "effects/transition_kernels_simd.inc"
