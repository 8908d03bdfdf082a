// The fading transitions: the cross-fade, the fade through white, the fade through noise and the
// guide-image fade in which bright guide pixels change first.
#pragma once

#include <cstdint>
#include <string>

#include "effects/transition.h"
#include "gfx/alpha_plane.h"
#include "gfx/direct_draw_surface.h"

namespace tessaroy {

// "Cross": A to B at a rising rate over the rectangle (none: the whole destination).
class CCrossTransition : public CTransition {
public:
    CCrossTransition() : CTransition("CCrossTransition") {}
    void Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a, CDirectDrawSurface* b,
               int32_t notify, const FrameRect* rect = nullptr);
    // 1 when the last run was cut short by Enter or a click (the title screen jumps ahead then).
    int32_t Skipped() const { return m_skipped; }

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void OnSkipRequest() override { m_skipped = 1; }

private:
    Timing m_timing;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    FrameRect m_rect{};
    int32_t m_skipped = 0;
};

// "Cross2": B brightened by a rising level until the screen is white.
class CWhiteOutTransition : public CTransition {
public:
    CWhiteOutTransition() : CTransition("CWhiteOutTransition") {}
    void Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* b, int32_t notify,
               const FrameRect* rect = nullptr);

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void OnSkipRequest() override;

private:
    void Draw(int32_t rate);

    Timing m_timing;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    FrameRect m_rect{};
};

// "NoiseC": A into grey noise over the first half, the noise into B over the second.
class CNoiseTransition : public CTransition {
public:
    CNoiseTransition() : CTransition("CNoiseTransition") {}
    void Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a, CDirectDrawSurface* b,
               int32_t notify, const FrameRect* rect = nullptr);

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override { m_noise.Release(); }

private:
    Timing m_timing;
    int32_t m_phase = 1;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    FrameRect m_rect{};
    CDirectDrawSurface m_noise;
};

// "ImageCross": a weight map grown from a guide image; bright guide pixels reach B first.
class CImageCrossTransition : public CTransition {
public:
    CImageCrossTransition() : CTransition("CImageCrossTransition") {}
    void Start(int32_t t, const std::string& guide, CDirectDrawSurface* dst, CDirectDrawSurface* a,
               CDirectDrawSurface* b, int32_t notify);

    // The weight of guide byte g at value v (0..511) on the current arithmetic path.
    static uint8_t Weight(uint8_t g, uint32_t v);

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override {
        m_guide.Release();
        m_map.Release();
    }

private:
    Timing m_timing;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CAlphaPlane m_guide;
    CAlphaPlane m_map;
};

}  // namespace tessaroy
