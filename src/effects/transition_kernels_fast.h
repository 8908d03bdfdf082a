// The transition kernels shared by the vector levels (transition_kernels.cpp), for the tables
// of transition_kernels_sse2.cpp and transition_kernels_avx2.cpp.
#pragma once

#include "effects/transition_kernels.h"

namespace tessaroy {

namespace fast {

void CircleMap(const PlaneView& map, const CircleMapInput& in);
void SlideMap(const PlaneView& map, const PlaneView& gradient, int32_t o, bool horizontal,
              bool forward);
void Ripple(const PixelView& dst, const PixelView& src, const RippleInput& in);
// The shift of each ring number (0..1023) at the input's phase and amplitude.
void RippleShifts(const RippleInput& in, int32_t (&shift)[1024]);

}  // namespace fast

}  // namespace tessaroy
