// Rectangles, the dirty-rectangle bookkeeping and the clipping rules shared by every drawing
// operation. All arithmetic is done in 64 bits, so no script-supplied size can overflow it.
#pragma once

#include <cstdint>

// left, top, right, bottom; right and bottom exclusive; all zero means empty.
struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const PixelRect&) const = default;
};

// The union of everything drawn into a surface since it was last cleared.
class DirtyRect {
public:
    // An empty rectangle takes the new one unchanged (even one with left 0); otherwise each
    // side widens.
    void MarkDirty(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void MarkDirty(const PixelRect& r) { MarkDirty(r.left, r.top, r.right, r.bottom); }
    void ClearDirty() { m_rect = {}; }
    bool IsDirty() const { return !m_rect.IsZero(); }
    PixelRect GetDirty() const { return m_rect; }

private:
    PixelRect m_rect;
};

struct SpanClip {
    int32_t x, y;        // clipped start
    int32_t cutX, cutY;  // what was cut off at the left and top
    int32_t w, h;        // clipped size
};

// Clips (x, y, w, h) against [0, areaW) x [0, areaH); false when nothing is left.
bool ClipSpan(int32_t x, int32_t y, int32_t w, int32_t h, int32_t areaW, int32_t areaH,
              SpanClip* out);

struct BlitClip {
    int32_t dstX, dstY, srcX, srcY, w, h;
    PixelRect DstRect() const { return {dstX, dstY, dstX + w, dstY + h}; }
};

// Clips a copy of w x h pixels from (srcX, srcY) in a srcW x srcH source to (dstX, dstY) in a
// dstW x dstH destination: the result is exactly the destination pixels of the requested
// rectangle that lie inside the destination and whose source pixel lies inside the source.
// False when that set is empty.
bool ClipBlit(int32_t dstX, int32_t dstY, int32_t w, int32_t h, int32_t dstW, int32_t dstH,
              int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, BlitClip* out);

// The part of r inside [0, w) x [0, h); zero when nothing is.
PixelRect ClampRect(const PixelRect& r, int32_t w, int32_t h);
