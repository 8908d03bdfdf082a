// Rectangle clipping for plane and surface copies.
#include "gfx/clip.h"

#include <algorithm>

namespace tessaroy {

// Reduces rectangles to the part that really exists. ClipSpan trims one rectangle against one
// area; ClipBlit runs it on the source and on the destination, then intersects the two results in
// destination coordinates. Both reset their output first, so a false return leaves zeros.
bool ClipSpan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t areaW, int32_t areaH,
              ClipResult* out) {
    *out = ClipResult{};
    // 64-bit so that rectangles near the limits of int32 cannot wrap around.
    const int64_t right = int64_t{x} + w, bottom = int64_t{y} + h;
    if (w <= 0 || h <= 0 || areaW <= 0 || areaH <= 0 || x >= areaW || y >= areaH || right - 1 < 0 ||
        bottom - 1 < 0)
        return false;
    out->x = std::max(x, 0);
    out->y = std::max(y, 0);
    // Negating x cannot overflow: a negative x gets this far only when x + w is at least 1, which
    // rules out INT32_MIN.
    out->cutX = x < 0 ? -x : 0;
    out->cutY = y < 0 ? -y : 0;
    out->w = static_cast<int32_t>(std::min<int64_t>(right, areaW) - out->x);
    out->h = static_cast<int32_t>(std::min<int64_t>(bottom, areaH) - out->y);
    return true;
}

bool ClipBlit(int32_t dstX, int32_t dstY, int32_t w, int32_t h, int32_t dstW, int32_t dstH,
              int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, BlitRect* out) {
    *out = BlitRect{};
    ClipResult src, dst;
    if (!ClipSpan(srcX, srcY, w, h, srcW, srcH, &src)) return false;
    if (!ClipSpan(dstX, dstY, w, h, dstW, dstH, &dst)) return false;
    // The source's clipped rectangle in destination coordinates, against the destination's.
    const int64_t sx0 = int64_t{src.x} - srcX + dstX, sy0 = int64_t{src.y} - srcY + dstY;
    const int64_t x0 = std::max<int64_t>(sx0, dst.x), y0 = std::max<int64_t>(sy0, dst.y);
    const int64_t x1 = std::min<int64_t>(sx0 + src.w, int64_t{dst.x} + dst.w);
    const int64_t y1 = std::min<int64_t>(sy0 + src.h, int64_t{dst.y} + dst.h);
    if (x1 <= x0 || y1 <= y0) return false;
    out->dstX = static_cast<int32_t>(x0);
    out->dstY = static_cast<int32_t>(y0);
    // Undoes the shift. With dstX = -3, srcX = -5, w = 10 and areas 100 wide, source columns 0..4
    // land on 2..6 and the destination keeps 0..6, so x0 = 2, srcX = 0 and w = 5.
    out->srcX = static_cast<int32_t>(x0 - dstX + srcX);
    out->srcY = static_cast<int32_t>(y0 - dstY + srcY);
    out->w = static_cast<int32_t>(x1 - x0);
    out->h = static_cast<int32_t>(y1 - y0);
    return true;
}

}  // namespace tessaroy
