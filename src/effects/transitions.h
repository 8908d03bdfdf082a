// The application's one object of each transition and screen-effect class, made once and started
// again for every use, all bound to the same task list, listener list, running flag and picture
// archive.
#pragma once

#include <vector>

#include "effects/screen_effects.h"
#include "effects/transition.h"
#include "effects/transition_fades.h"
#include "effects/transition_waves.h"
#include "effects/transition_wipes.h"
#include "effects/transition_zooms.h"

namespace tessaroy {

class CTransitions {
public:
    explicit CTransitions(const TransitionContext& context);
    CTransitions(const CTransitions&) = delete;
    CTransitions& operator=(const CTransitions&) = delete;

    // Every object, in a fixed order.
    std::vector<CTransition*> All();
    // 1 while any of them runs.
    int32_t AnyRunning();

    CCrossTransition cross;                // "Cross"
    CWhiteOutTransition whiteOut;          // "Cross2"
    CWipeTransition wipe;                  // "Waip", "Blind"
    CCircleTransition circle;              // "Circle"
    CZoomTransition zoom;                  // "Zoom"
    CZoomRotateTransition zoomRotate;      // "ZoomR"
    CRasterTransition raster;              // "Raster"
    CWhirlTransition whirl;                // "Whirl"
    CPatternAlphaTransition patternAlpha;  // "AlphaC"
    CWaterTransition water;                // "Water", and the "Water" effect (StartRipple)
    CNoiseTransition noise;                // "NoiseC"
    CScrollTransition scroll;              // "Scroll"
    CImageCrossTransition imageCross;      // "ImageCross"
    CImageSlideTransition imageSlide;      // "ImageCross2"
    CPatternTransition pattern;            // "Pattern"

    // The screen effects.
    CShakeEffect shake;          // "Shake"
    CRotateEffect rotate;        // "Rotate"
    CBlurEffect blur;            // "Blur"
    CShiftBlurEffect shiftBlur;  // "Blur2"
};

}  // namespace tessaroy
