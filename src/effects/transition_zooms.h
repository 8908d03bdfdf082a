// The transitions that move or scale a picture: the zoom of B (with or without a spin), the
// zooming pattern mask, and the scroll across a picture larger than the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/transition.h"
#include "gfx/alpha_plane.h"
#include "gfx/direct_draw_surface.h"

namespace tessaroy {

// Zooms run over a float span; the timing follows the integer rule on its size.
struct ZoomTiming {
    double start = 0, end = 0, increment = 1;
    uint32_t interval = 1;
    // False when there is nothing to animate (equal or non-finite zooms).
    bool Make(uint32_t t, double from, double to);
    double At(uint32_t steps) const;
};

// Below this a zoom (in 1/1024 units) makes B smaller than one pixel of the screen: nothing of
// it is drawn.
constexpr double kSmallestZoom = 1.0;

// "Zoom": B zoomed from the start to the end factor over the frame that was on screen.
class CZoomTransition : public CTransition {
public:
    CZoomTransition() : CZoomTransition("CZoomTransition", false) {}
    void Start(int32_t t, float startZoom, float endZoom, CDirectDrawSurface* dst,
               CDirectDrawSurface* b, int32_t notify);

protected:
    CZoomTransition(const std::string& name, bool rotate) : CTransition(name), m_rotate(rotate) {}
    void StepFrame() override;
    void FinalDraw() override;
    void OnSkipRequest() override { FinalDraw(); }
    void ReleaseOwn() override { m_own.Release(); }

private:
    void Draw(double zoom, int32_t angle);
    // Rotates B into the own surface and copies each row on to the destination while it is
    // still in the cache; false where the two steps must stay apart (shared surfaces or shapes
    // that differ), with nothing drawn.
    bool RotateThrough(float zoom, int32_t angle);

    bool m_rotate;
    bool m_animate = false;
    ZoomTiming m_timing;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CDirectDrawSurface m_own;
};

// "ZoomR": as "Zoom", spinning one turn per 1024 zoom units; it ends upright.
class CZoomRotateTransition : public CZoomTransition {
public:
    CZoomRotateTransition() : CZoomTransition("CZoomRotateTransition", true) {}
    // The spin angle at a zoom.
    static int32_t AngleOf(double zoom);
};

// "AlphaC": a pattern plane zoomed (and optionally spun) about the screen centre selects B
// inside it while it grows, or A inside it while it shrinks.
class CPatternAlphaTransition : public CTransition {
public:
    CPatternAlphaTransition() : CTransition("CPatternAlphaTransition") {}
    void Start(int32_t t, const std::string& pattern, float startZoom, float endZoom,
               CDirectDrawSurface* dst, CDirectDrawSurface* a, CDirectDrawSurface* b,
               int32_t rotate, int32_t notify);

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override {
        m_pattern.Release();
        m_map.Release();
        m_patternBlocks = {};
    }
    // The frame's blend with the weights read from the turned pattern row by row, where the
    // kernels have that (no map drawn); false where not.
    bool BlendFromPattern(double zoom, CDirectDrawSurface* under, CDirectDrawSurface* over);

private:
    ZoomTiming m_timing;
    int32_t m_rotate = 0;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CAlphaPlane m_pattern;
    CAlphaPlane m_map;
    std::vector<int32_t> m_spans;  // the part of each map row the pattern wrote
    struct PatternSpan {
        int32_t x = 0, n = 0;
        uint32_t u = 0, v = 0, du = 0, dv = 0;
    };
    std::vector<PatternSpan> m_patternSpans;  // per screen row
    std::vector<uint16_t> m_patternBlocks;    // the pattern's rows in pairs, once per start
};

// "Scroll": a screen-sized window moving in a straight line across a larger picture.
class CScrollTransition : public CTransition {
public:
    CScrollTransition() : CTransition("CScrollTransition") {}
    void Start(int32_t t, int32_t x0, int32_t y0, int32_t x1, int32_t y1, CDirectDrawSurface* dst,
               CDirectDrawSurface* source, int32_t notify);

protected:
    void StepFrame() override;
    void FinalDraw() override;

private:
    void DrawAt(int64_t x, int64_t y);

    Timing m_timing;
    int64_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    uint32_t m_distance = 0;
    double m_sin = 0, m_cos = 0;
    int32_t m_signX = 1, m_signY = 1;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_source = nullptr;
};

}  // namespace tessaroy
