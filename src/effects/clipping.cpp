// Dirty rectangles and clipping.
#include "effects/clipping.h"

#include <algorithm>

// Widens a surface's dirty area and cuts drawing requests down to the pixels that really exist.
// The clipping functions share no state and write through no pointer but their out argument, so
// callers may run them in any order. Both functions that return a bool zero the result before
// testing anything, which leaves a refused request with zero sizes.
void DirtyRect::MarkDirty(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (m_rect.IsZero()) {
        m_rect = {left, top, right, bottom};
        return;
    }
    m_rect.left = std::min(m_rect.left, left);
    m_rect.top = std::min(m_rect.top, top);
    m_rect.right = std::max(m_rect.right, right);
    m_rect.bottom = std::max(m_rect.bottom, bottom);
}

bool ClipSpan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t areaW, int32_t areaH,
              SpanClip* out) {
    *out = {};
    const int64_t x0 = x, y0 = y, x1 = x0 + w, y1 = y0 + h;
    // The far edges are exclusive, so x1 - 1 is the last requested column, and the request misses
    // when that column is negative. With x = -3, w = 5 and areaW = 10 the result is x = 0, cutX =
    // 3 and w = 2.
    if (w <= 0 || h <= 0 || areaW <= 0 || areaH <= 0 || x0 >= areaW || y0 >= areaH || x1 - 1 < 0 ||
        y1 - 1 < 0)
        return false;
    out->x = static_cast<int32_t>(std::max<int64_t>(x0, 0));
    out->y = static_cast<int32_t>(std::max<int64_t>(y0, 0));
    out->cutX = static_cast<int32_t>(std::max<int64_t>(-x0, 0));
    out->cutY = static_cast<int32_t>(std::max<int64_t>(-y0, 0));
    out->w = static_cast<int32_t>(std::min<int64_t>(x1, areaW) - out->x);
    out->h = static_cast<int32_t>(std::min<int64_t>(y1, areaH) - out->y);
    return true;
}

bool ClipBlit(int32_t dstX, int32_t dstY, int32_t w, int32_t h, int32_t dstW, int32_t dstH,
              int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, BlitClip* out) {
    *out = {};
    if (w <= 0 || h <= 0 || dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0) return false;
    // Destination X is kept when X lies in the request, in the destination, and X - dstX + srcX
    // lies in the source.
    const int64_t shiftX = int64_t{srcX} - dstX, shiftY = int64_t{srcY} - dstY;
    // The third bound keeps the source coordinate from going negative. With dstX = 2 and srcX =
    // -5, shiftX is -7, so left becomes 7 and the matching source column is 0.
    const int64_t left = std::max<int64_t>({dstX, 0, -shiftX});
    const int64_t top = std::max<int64_t>({dstY, 0, -shiftY});
    const int64_t right = std::min<int64_t>({int64_t{dstX} + w, dstW, srcW - shiftX});
    const int64_t bottom = std::min<int64_t>({int64_t{dstY} + h, dstH, srcH - shiftY});
    if (left >= right || top >= bottom) return false;
    out->dstX = static_cast<int32_t>(left);
    out->dstY = static_cast<int32_t>(top);
    out->srcX = static_cast<int32_t>(left + shiftX);
    out->srcY = static_cast<int32_t>(top + shiftY);
    out->w = static_cast<int32_t>(right - left);
    out->h = static_cast<int32_t>(bottom - top);
    return true;
}

PixelRect ClampRect(const PixelRect& r, int32_t w, int32_t h) {
    const int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
    const int32_t right = std::min(r.right, w), bottom = std::min(r.bottom, h);
    if (left >= right || top >= bottom) return {};
    return {left, top, right, bottom};
}
