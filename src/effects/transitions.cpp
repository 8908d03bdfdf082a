// The set of transition objects the application owns.
#include "effects/transitions.h"

namespace tessaroy {

// Binds every transition and screen effect to one context and answers for them as a group. Both go
// through All(), so an object left out of that list gets no context and is not seen by AnyRunning.
CTransitions::CTransitions(const TransitionContext& context) {
    for (CTransition* t : All()) t->SetContext(context);
}

std::vector<CTransition*> CTransitions::All() {
    return {&cross,   &whiteOut,     &wipe,   &circle, &zoom,     &zoomRotate, &raster,
            &whirl,   &patternAlpha, &water,  &noise,  &scroll,   &imageCross, &imageSlide,
            &pattern, &shake,        &rotate, &blur,   &shiftBlur};
}

int32_t CTransitions::AnyRunning() {
    for (CTransition* t : All())
        if (t->Running()) return 1;
    return 0;
}

}  // namespace tessaroy
