// The colour arithmetic of the surfaces as free functions over pixel views: copies (opaque,
// colour-keyed, alpha), cross-fade, weight-map blend, fill, tint, negation, brightening, the
// keyed screen composite and grey noise. The surface operations (surface_ops.h) lock, call
// these and mark what they report in `dirty`. Every rectangle is clipped, rates are clamped
// to 0..255, and an operation that cannot run leaves its destination unchanged.
#pragma once

#include <cstdint>

#include "effects/blend_tables.h"
#include "gfx/clip.h"
#include "platform/frame_sink.h"
#include "platform/pixel_view.h"

namespace tessaroy {

namespace pixel_ops {

// Result codes of the operations (0 done).
enum Result : int32_t {
    kDone = 0,
    kFailed = 1,     // nothing left after clipping (Blt), size mismatch, no alpha plane
    kSecond = 2,     // nothing left after clipping (Fill)
    kNoSurface = 3,  // a view has no memory; nothing visible (ScreenBlt)
    kSameSurface = 4,
};

enum BltMode : int32_t { kBltOpaque = 0, kBltKeyed = 1, kBltAlpha = 2 };

inline int32_t ClampRate(int32_t rate) {
    return rate < 0 ? 0 : rate > 255 ? 255 : rate;
}

// Copies w x h pixels from (srcX, srcY). Mode 2 blends through `srcAlpha`, the source's alpha
// plane. `dirty` receives the clipped destination rectangle when something is drawn.
int32_t Blt(const PixelView& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
            const PixelView& src, const PlaneView& srcAlpha, int32_t srcX, int32_t srcY,
            int32_t mode, BlendPath path, FrameRect* dirty);

// The alpha blend behind mode 2. A source without an alpha plane (or a plane smaller than the
// source area) blends only where the plane has bytes; no plane at all draws nothing (result 1).
int32_t InnerAlphaBlt(const PixelView& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                      const PixelView& src, const PlaneView& srcAlpha, int32_t srcX, int32_t srcY,
                      BlendPath path);

// The alpha blend of src over `under` into dst: each destination row of the rectangle is first
// under's row at the same place, then src is blended over it as InnerAlphaBlt does (the same
// bytes as a copy of under followed by InnerAlphaBlt, without a pass over the whole picture in
// between). Only a rectangle that lies whole in dst, under and src's alpha plane is drawn;
// otherwise nothing is, and 1 is answered.
int32_t AlphaBltOver(const PixelView& dst, const PixelView& under, int32_t dstX, int32_t dstY,
                     int32_t w, int32_t h, const PixelView& src, const PlaneView& srcAlpha,
                     int32_t srcX, int32_t srcY, BlendPath path);

// dst(x, y) = A(x, y) mixed with B(srcX, srcY) at `rate`; answers the rectangle blended (empty
// for rates 0 and 255 and on failure). Rate 255 copies B opaquely.
FrameRect CrossBlt(const PixelView& dst, const PixelView& a, int32_t x, int32_t y, int32_t w,
                   int32_t h, const PixelView& b, int32_t srcX, int32_t srcY, int32_t rate,
                   BlendPath path, FrameRect* dirty);

// Whole-surface mix of A and B, one weight byte per pixel (0 shows A, 255 B). A, B and the
// destination must have the same size and format and the map must cover them (else 1).
int32_t MapBlend(const PixelView& dst, const PixelView& a, const PixelView& b, const PlaneView& map,
                 BlendPath path, FrameRect* dirty);
// The same bytes where the map holds weights only in part of each row: row y's weights are
// those of the map in [spans[2y], spans[2y + 1]) and 0 elsewhere, where the map is not read.
// spans may be null (the whole map).
int32_t MapBlend(const PixelView& dst, const PixelView& a, const PixelView& b, const PlaneView& map,
                 const int32_t* spans, BlendPath path, FrameRect* dirty);

int32_t Fill(const PixelView& dst, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t red,
             uint8_t green, uint8_t blue, FrameRect* dirty);

int32_t Tint(const PixelView& dst, int32_t rate, uint8_t red, uint8_t green, uint8_t blue);
int32_t TintRect(const PixelView& dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rate,
                 uint8_t red, uint8_t green, uint8_t blue);
int32_t Negate(const PixelView& dst);

// dst = src + level (saturating); both the same size and format (else 1).
int32_t AddBright(const PixelView& dst, const PixelView& src, int32_t level);

int32_t ScreenBlt(const PixelView& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                  const PixelView& src, int32_t srcX, int32_t srcY);

// Grey noise from the one generator, two pixels per value; an odd last column is left.
int32_t Noise(const PixelView& dst);
uint32_t NoiseState();
void SetNoiseState(uint32_t state);

// One pixel of the destination format from a colour.
uint32_t ColourToPixel(int32_t format, uint8_t red, uint8_t green, uint8_t blue);

// The destination rectangle of a clipped copy.
inline FrameRect DstRect(const BlitRect& c) {
    return {c.dstX, c.dstY, c.dstX + c.w, c.dstY + c.h};
}
// The part of r inside [0, w) x [0, h); all zero when nothing is.
FrameRect ClampRect(const FrameRect& r, int32_t w, int32_t h);

// The part of a view from (x, y), w x h pixels (the caller has clipped).
PixelView SubView(const PixelView& v, int32_t x, int32_t y, int32_t w, int32_t h);
PlaneView SubPlane(const PlaneView& p, int32_t x, int32_t y, int32_t w, int32_t h);

}  // namespace pixel_ops

}  // namespace tessaroy
