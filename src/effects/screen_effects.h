// The screen effects that animate the picture already on screen (a shake, a full turn, a zooming
// feedback blur and a sliding ghost blur) on the transitions' machinery, the mapping from the
// script's effect arguments to their start operations, and the two scene switches (an overlay
// picture screen-blended over the composed scene, and its colour inversion).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "effects/transition.h"
#include "effects/transition_zooms.h"
#include "gfx/dib.h"
#include "gfx/direct_draw_surface.h"

namespace tessaroy {

class CTransitions;

// B shaken sideways, up and down or both, with black where the shift uncovers the screen; the
// shake dies down over 17 phases of 45 ms and ends on B unshifted.
class CShakeEffect : public CTransition {
public:
    static constexpr uint32_t kPhaseInterval = 45;
    static constexpr int32_t kLastPhase = 16;

    CShakeEffect() : CTransition("CShakeEffect") {}
    // mode 0 horizontal, 1 vertical, anything else both; cycles below 1 count as 1.
    void Start(int32_t mode, int32_t cycles, CDirectDrawSurface* dst, CDirectDrawSurface* b,
               int32_t notify);

    static int32_t Amplitude(int32_t phase);
    int32_t Phase() const { return m_phase; }
    int32_t Cycles() const { return m_cycles; }

protected:
    void StepFrame() override;
    void FinalDraw() override;

private:
    void Draw(int32_t amplitude);

    int32_t m_mode = 2;
    int32_t m_cycles = 1;
    int32_t m_phase = 0;
    uint32_t m_lastChange = 0;
    bool m_changed = false;  // false until the first phase change: the first frame is due
    int32_t m_sign = 1;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_b = nullptr;
};

// B turned once about its centre over the picture that was on screen, ending upright.
class CRotateEffect : public CTransition {
public:
    CRotateEffect() : CTransition("CRotateEffect") {}
    void Start(int32_t t, int32_t reverse, CDirectDrawSurface* dst, CDirectDrawSurface* b,
               int32_t notify);

protected:
    void StepFrame() override;
    void FinalDraw() override;
    void ReleaseOwn() override { m_own.Release(); }

private:
    Timing m_timing;
    int32_t m_reverse = 0;
    CDirectDrawSurface* m_dst = nullptr;
    CDirectDrawSurface* m_b = nullptr;
    CDirectDrawSurface m_own;
};

// B zoomed (and optionally spun) step by step, each zoomed picture mixed into the previous output
// at a constant rate, so the picture leaves fading trails. The last frame stays on screen.
class CBlurEffect : public CTransition {
public:
    CBlurEffect() : CTransition("CBlurEffect") {}
    void Start(int32_t t, float startZoom, float endZoom, CDirectDrawSurface* dst,
               CDirectDrawSurface* b, int32_t rate, int32_t rotate, int32_t notify);

    int32_t Rate() const { return m_rate; }

protected:
    void StepFrame() override;
    void ReleaseOwn() override;

private:
    ZoomTiming m_timing;
    int32_t m_direction = 0;  // 1 when the picture grows
    int32_t m_rate = 0;
    int32_t m_rotate = 0;
    int32_t m_state = 0;
    CDirectDrawSurface* m_dst = nullptr;
    CDIB m_source, m_rotated, m_feedback0, m_feedback1;
};

// B sliding away from itself by up to a tenth of the screen, each ghost mixed into the others
// through three rotating buffers. The last frame stays on screen.
class CShiftBlurEffect : public CTransition {
public:
    CShiftBlurEffect() : CTransition("CShiftBlurEffect") {}
    void Start(int32_t t, CDirectDrawSurface* dst, CDirectDrawSurface* b, int32_t vertical,
               int32_t rate, int32_t notify);

    int32_t Rate() const { return m_rate; }

protected:
    void StepFrame() override;
    void ReleaseOwn() override;

private:
    Timing m_timing;
    int32_t m_vertical = 1;
    int32_t m_rate = 0;
    int32_t m_state = 0;
    int32_t m_limit = 0;
    CDirectDrawSurface* m_dst = nullptr;
    CDIB m_p[3];
};

namespace screen_effect_detail {

// dst over the w x h area at (x, y) = X there mixed with Y at (srcX, srcY) at `rate` (clamped to
// 0..255). Rate 0 is X itself, so a still buffer never shows memory it was not given. The three
// bitmaps are of one size; the area is clipped to it.
void MixBitmaps(CDIB& dst, CDIB& x, int32_t left, int32_t top, int32_t w, int32_t h, CDIB& y,
                int32_t srcX, int32_t srcY, int32_t rate);

}  // namespace screen_effect_detail

// What an effect's script arguments start. `args` are the command's tokens after its name
// (option word first where the effect has one); missing numbers read 0.
enum class ScreenEffectStart : int32_t {
    kStarted = 0,
    kUnknownName = 1,  // nothing started; the caller shows the picture and goes on
};

// Starts the effect `name` (compared ignoring case) from B into the destination with notify 1,
// after copying B to the destination, sets its link's target to `waiter` and makes it
// skippable. Bringing B up to date, and starting nothing while skipping or with the effect-skip
// option on, are the caller's. `started` (when given) receives the
// effect that runs.
ScreenEffectStart StartScreenEffect(CTransitions& set, std::string_view name,
                                    std::span<const std::string_view> args, CDirectDrawSurface* dst,
                                    CDirectDrawSurface* b, CEffectLink* waiter,
                                    CTransition** started = nullptr);

// The scene switches, applied after every layer is drawn onto the composed picture: the overlay
// picture (loaded anew every time from `pictures`) screen-blended over the whole target, then the
// whole target negated. 0 done; 1 the overlay picture could not be loaded (logged; the rest is
// still applied).
int32_t ApplySceneSwitches(CDirectDrawSurface& target, int32_t overlayOn,
                           std::string_view overlayName, int32_t reversalOn, CArchive* pictures);

}  // namespace tessaroy
