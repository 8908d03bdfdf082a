// The drawing operations of surfaces, called on the destination surface: each locks what it
// touches, clips, runs the pixel or geometric operation, marks the destination's dirty
// rectangle where the operation does so, and unlocks on every path. Results are the small codes
// of each operation (0 done); an operation that fails leaves the destination as it was. In GDI
// mode (format 0) the same code works on the surface's 24-bit bitmap with the 888 rules. The
// blends follow the arithmetic path of SetBlendPath (the MMX path by default).
#pragma once

#include <cstdint>

#include "platform/frame_sink.h"

namespace tessaroy {

class CDIB;
class CAlphaPlane;
class CDirectDrawSurface;

// mode 0 opaque, 1 colour-keyed, 2 alpha through the source's alpha plane. 0; 1 a lock failed or
// nothing left after clipping; 3 a surface has no pixels; 4 source and destination are one.
int32_t Blt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
            CDirectDrawSurface& src, int32_t srcX, int32_t srcY, int32_t mode);
int32_t InnerAlphaBlt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                      CDirectDrawSurface& src, int32_t srcX, int32_t srcY);
// Mix of A (at the destination's coordinates) and B (at srcX, srcY); answers the rectangle
// blended, empty for rates 0 and 255 (255 copies B) and on failure.
FrameRect CrossBlt(CDirectDrawSurface& dst, CDirectDrawSurface& a, int32_t x, int32_t y, int32_t w,
                   int32_t h, CDirectDrawSurface& b, int32_t srcX, int32_t srcY, int32_t rate);
// 0; 1 sizes differ or a lock failed.
int32_t MapBlend(CDirectDrawSurface& dst, CDirectDrawSurface& a, CDirectDrawSurface& b,
                 const CAlphaPlane& map, const int32_t* spans = nullptr);
// 0; 1 the lock failed; 2 nothing left after clipping; 3 no pixels.
int32_t Fill(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t red,
             uint8_t green, uint8_t blue);
int32_t Tint(CDirectDrawSurface& dst, int32_t rate, uint8_t red, uint8_t green, uint8_t blue);
int32_t TintRect(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rate,
                 uint8_t red, uint8_t green, uint8_t blue);
int32_t Negate(CDirectDrawSurface& dst);
// dst = src + level, saturating. 0; 1 sizes differ or a lock failed.
int32_t AddBright(CDirectDrawSurface& dst, CDirectDrawSurface& src, int32_t level);
// 0; 1 destination lock failed; 2 source lock failed; 3 nothing visible.
int32_t ScreenBlt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                  CDirectDrawSurface& src, int32_t srcX, int32_t srcY);
int32_t Noise(CDirectDrawSurface& dst);
// 0; 1 the bitmap's size is not the surface's or no device context.
int32_t BltFromDIB(CDirectDrawSurface& dst, CDIB& bitmap);

int32_t RotateBlt(CDirectDrawSurface& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                  CDirectDrawSurface& src, int32_t angle, float m);
int32_t RotatePlane(CAlphaPlane& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                    const CAlphaPlane& src, int32_t angle, float m);
// RotatePlane writing only part of each row (pixel_ops::RotatePlaneCovered).
int32_t RotatePlaneCovered(CAlphaPlane& dst, int32_t dx, int32_t dy, int32_t cx, int32_t cy,
                           const CAlphaPlane& src, int32_t angle, float m, int32_t grain,
                           int32_t* covered);
int32_t RotateKeyBlt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, CDirectDrawSurface& src,
                     int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t angle, float m);
int32_t RotateKeyBltMasked(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY,
                           CDirectDrawSurface& src, int32_t srcX, int32_t srcY, int32_t w,
                           int32_t h, int32_t angle, float m, const CAlphaPlane& mask);
// 0; 1 zoomed width 0 or destination lock failed; 2 zoomed height 0, source lock failed or no
// source alpha; 3 nothing visible.
int32_t ZoomAlphaBlt(CDirectDrawSurface& dst, int32_t x, int32_t y, CDirectDrawSurface& src,
                     int32_t m);
// 0; 1 destination lock failed; 2 source lock failed; 3 nothing visible.
int32_t StretchAddBlt(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                      CDirectDrawSurface& src);
int32_t StretchAddBltMasked(CDirectDrawSurface& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                            CDirectDrawSurface& src, const CAlphaPlane& mask);
// Pixels whose own alpha byte is non-zero are protected. 0; 1 the lock failed.
int32_t DrawLightLine(CDirectDrawSurface& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t level);
// The mask plane protects instead (where it has data).
int32_t DrawLightLineMasked(CDirectDrawSurface& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int32_t level, const CAlphaPlane& mask);
// Nearest-pixel stretch copy; marks the destination rectangle. DD_OK, or DDERR_INVALIDOBJECT
// when a surface has no device context, DDERR_INVALIDRECT when nothing could be copied.
int32_t HardwareStretchBlt(CDirectDrawSurface& dst, int32_t dstX, int32_t dstY, int32_t dstW,
                           int32_t dstH, CDirectDrawSurface& src, int32_t srcX, int32_t srcY,
                           int32_t srcW, int32_t srcH);

}  // namespace tessaroy
