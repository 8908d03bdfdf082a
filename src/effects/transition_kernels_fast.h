// The transition kernels shared by the vector levels (transition_kernels.cpp), for the tables
// of transition_kernels_sse2.cpp, transition_kernels_avx2.cpp and transition_kernels_avx512.cpp.
#pragma once

#include "effects/transition_kernels.h"

namespace tessaroy {

namespace fast {

void CircleMap(const PlaneView& map, const CircleMapInput& in);
void SlideMap(const PlaneView& map, const PlaneView& gradient, int32_t o, bool horizontal,
              bool forward);
void Ripple(const PixelView& dst, const PixelView& src, const RippleInput& in);

}  // namespace fast

}  // namespace tessaroy
