// Rectangle clipping shared by the plane and surface copies: a rectangle against an area, and a
// copy between two areas so that both sides keep the same size and offset.
#pragma once

#include <cstdint>

namespace tessaroy {

struct ClipResult {
    int32_t x = 0, y = 0;        // clipped start
    int32_t cutX = 0, cutY = 0;  // amount cut off at the left and top
    int32_t w = 0, h = 0;        // clipped size
};

// False (and a 0 x 0 result) when nothing of (x, y, w, h) lies inside [0, areaW) x [0, areaH).
bool ClipSpan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t areaW, int32_t areaH,
              ClipResult* out);

struct BlitRect {
    int32_t dstX = 0, dstY = 0, srcX = 0, srcY = 0, w = 0, h = 0;
};

// Clips a copy of w x h pixels from (srcX, srcY) in a source area to (dstX, dstY) in a
// destination area. The result is exactly the destination pixels inside the requested rectangle
// and the destination whose source pixel lies inside the source. False when that set is empty.
bool ClipBlit(int32_t dstX, int32_t dstY, int32_t w, int32_t h, int32_t dstW, int32_t dstH,
              int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, BlitRect* out);

}  // namespace tessaroy
