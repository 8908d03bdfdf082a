// The distorting transitions: the row wave, the whirlpool and the ripple. Their trigonometry is
// held in tables made once per object (the distance maps once per screen size).
#pragma once

#include <cstdint>
#include <vector>

#include "effects/transition.h"
#include "gfx/direct_draw_surface.h"

namespace tessaroy {

// "Raster": A waves ever harder, the wave carries a cross-fade to B, then B calms down.
class CRasterTransition : public CTransition {
public:
    CRasterTransition();
    void Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a, CDirectDrawSurface* b,
               int32_t mode, int32_t notify);

    // trunc(sin(p x 2 pi / 256) x a).
    int16_t Wave(int32_t amplitude, int32_t phase) const {
        return m_wave[size_t(amplitude & 255) * 256 + size_t(phase & 255)];
    }

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override { m_own.Release(); }

private:
    void ApplyWave(CDirectDrawSurface& source, int32_t amplitude, uint32_t steps);

    std::vector<int16_t> m_wave;
    Timing m_timing;
    int32_t m_phase = 1;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CDirectDrawSurface m_own;
};

// "Whirl": A twisted about the centre ever more while it fades into B.
class CWhirlTransition : public CTransition {
public:
    CWhirlTransition();
    void Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a, CDirectDrawSurface* b,
               int32_t notify);

    int32_t Sin(int32_t i) const { return m_sin[size_t(i & 1023)]; }
    int32_t Cos(int32_t i) const { return m_cos[size_t(i & 1023)]; }

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override { m_own.Release(); }

private:
    void Twist(uint64_t progress);
    // Twists and mixes two rows at a time straight into the destination; false when this frame
    // needs the two whole passes (the plain kernels, rates 0 and 255, shared or odd surfaces).
    bool TwistAndMix(uint64_t progress, int32_t rate);

    std::vector<int32_t> m_sin, m_cos;
    std::vector<int32_t> m_distance;  // Rd, per pixel of the screen size below
    std::vector<uint16_t> m_blocks;   // m_distance at the blocks' corners (empty: none)
    int32_t m_tableW = 0, m_tableH = 0;
    uint32_t m_t = 1;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    std::vector<uint8_t> m_band;  // two twisted rows
    CDirectDrawSurface m_own;
};

// "Water": a cross-fade seen through rings of ripples that rise and settle again. Started as a
// ripple instead, it runs the rings over B at a constant amplitude for a time and leaves the last
// rippled frame on screen.
class CWaterTransition : public CTransition {
public:
    CWaterTransition();
    void Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* a, CDirectDrawSurface* b,
               int32_t mode, int32_t notify);
    // The amplitude is taken into the table's range 0..255.
    void StartRipple(int32_t d, int32_t amplitude, CDirectDrawSurface* dst, CDirectDrawSurface* b,
                     int32_t notify);
    int32_t Mode() const { return m_mode; }
    int32_t RippleAmplitude() const { return m_amplitude; }

    int32_t SineAt(int32_t i) const { return m_s[size_t(i & 1023)]; }
    int32_t Offset(int32_t s, int32_t a) const {
        return m_offset[size_t(s & 255) * 256 + (a & 255)];
    }

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override { m_own.Release(); }

private:
    void Ripple(CDirectDrawSurface& source, int32_t amplitude, int32_t phi);
    // The cross-fade and the ripple in one pass, two rows at a time: each pair of rows of A and
    // B is mixed into a small buffer and rippled from there into the destination, so the own
    // surface is neither written nor read. A pair's ripple reads only its own two rows, so every
    // byte is that of the two passes. False where it does not apply (nothing drawn).
    bool CrossRipple(int32_t rate, int32_t amplitude, int32_t phi);
    void MakeRings(const CDirectDrawSurface* dst);

    std::vector<int32_t> m_s;
    std::vector<int16_t> m_offset;       // Td
    std::vector<int32_t> m_rings;        // Rw
    std::vector<uint8_t> m_rows;         // the moved rows of A and B in one pass
    std::vector<uint16_t> m_blockRings;  // Rw AND 1023 at each 2 x 2 block's top-left pixel
    int32_t m_tableW = 0, m_tableH = 0;
    Timing m_timing;
    int32_t m_mode = 3;  // 3 the transition, 0 the ripple
    int32_t m_amplitude = 0;
    uint32_t m_duration = 1;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_a = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CDirectDrawSurface m_own;
};

}  // namespace tessaroy
