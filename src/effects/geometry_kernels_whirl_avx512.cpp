// The whirl kernels built for AVX-512; chosen only when the processor reports it.
#include "effects/geometry_kernels.h"

namespace tessaroy {

// The AVX2 forms stay until 64-byte ones are written here.
void UseAvx512WhirlKernels(GeometryKernels&) {}

}  // namespace tessaroy
