// The transitions that uncover B region by region: the band wipe and blinds, the radial sweep,
// the sliding gradient and the tiled animated pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/blend_tables.h"
#include "effects/transition.h"
#include "gfx/alpha_plane.h"
#include "gfx/direct_draw_surface.h"

namespace tessaroy {

// "Waip" (blinds = 1: bands of B grow line by line) and "Blind" (blinds = 0: bands fade from A
// to B in sixteen stages). sweep 1 runs top to bottom, 0 left to right.
class CWipeTransition : public CTransition {
public:
    CWipeTransition() : CTransition("CWipeTransition") {}
    void Start(int32_t t, int32_t sweep, int32_t blinds, CDirectDrawSurface* dst,
               CDirectDrawSurface* a, CDirectDrawSurface* b, int32_t notify);

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override { m_own.Release(); }

private:
    void DrawStep(int32_t j);

    Timing m_timing;
    int32_t m_sweep = 1;
    int32_t m_blinds = 1;
    int32_t m_length = 0;  // rows (vertical sweep) or columns
    int32_t m_steps = 0;   // n
    int32_t m_drawn = -1;  // the last step drawn onto the own surface
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CDirectDrawSurface m_own;
};

// "Circle": mode 1 sweeps round the centre, mode 0 ("Inside") grows from the centre outwards.
class CCircleTransition : public CTransition {
public:
    CCircleTransition() : CTransition("CCircleTransition") {}
    void Start(int32_t t, int32_t mode, CDirectDrawSurface* dst, CDirectDrawSurface* a,
               CDirectDrawSurface* b, int32_t notify);

    // The weight map, kept for the program's lifetime once made.
    static CAlphaPlane& WeightMap();

protected:
    void StepFrame() override;
    void FinalDraw() override;

private:
    uint32_t m_t = 1;
    int32_t m_mode = 1;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
};

// "ImageCross2": a gradient picture slides across the screen; behind it B, ahead of it A.
// direction 0 moves right, 1 down, 2 left, 3 up.
class CImageSlideTransition : public CTransition {
public:
    CImageSlideTransition() : CTransition("CImageSlideTransition") {}
    void Start(int32_t t, const std::string& gradient, CDirectDrawSurface* dst,
               CDirectDrawSurface* a, CDirectDrawSurface* b, int32_t direction, int32_t notify);

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override {
        m_gradient.Release();
        m_map.Release();
    }

private:
    void BuildMap(int32_t k);

    Timing m_timing;
    int32_t m_direction = 0;
    int32_t m_end = 0;  // E
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CAlphaPlane m_gradient;
    CAlphaPlane m_map;
};

// "Pattern": every tile of the screen shows B under one frame of an animated sheet.
class CPatternTransition : public CTransition {
public:
    CPatternTransition() : CTransition("CPatternTransition") {}
    void Start(int32_t t, const std::string& sheet, int32_t frames, int32_t tileWidth,
               int32_t tileHeight, CDirectDrawSurface* dst, CDirectDrawSurface* b, int32_t notify);

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override {
        m_sheet.Release();
        m_rowPixels = {};
        m_rowAlpha = {};
    }

private:
    void DrawFrame(int32_t f);
    // The frame drawn in one pass per tile; false (nothing drawn) where the surfaces do not allow
    // it, and the frame is drawn as B's copy and the tiles over it.
    bool DrawTilesOverB(int32_t srcX);
    // The tiles drawn a screen row at a time; false where a tile's blend would differ (or the
    // blend fails), and the tiles are drawn one by one.
    bool BlendWholeRows(const PixelView& dv, const PixelView& bv, const PixelView& sv,
                        const PlaneView& alpha, int32_t srcX, BlendPath path);

    Timing m_timing;
    int32_t m_frames = 0;
    int32_t m_tileW = 0, m_tileH = 0;
    int32_t m_columns = 0, m_rows = 0;
    int32_t m_lastDrawn = -1;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CDirectDrawSurface m_sheet;
    // The frame's tile rows repeated across the screen, and their alpha.
    std::vector<uint8_t> m_rowPixels, m_rowAlpha;
};

}  // namespace tessaroy
