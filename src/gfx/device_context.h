// A small stand-in for a GDI device context: a drawing target over a bitmap's or surface's
// pixels, carrying the state that text output uses (selected font, text colour, background
// mode and colour). Copies between contexts are plain pixel copies that convert between the
// pixel formats: 24-bit to 16-bit keeps the high bits of each channel (r >> 3 ...), 16-bit to
// 24-bit repeats the high bits in the low ones (so a 16 -> 24 -> 16 round trip is lossless),
// and a 32-bit destination gets 0 in its fourth byte.
#pragma once

#include <cstdint>

#include "platform/pixel_view.h"

namespace tessaroy {

// Colours as 0x00BBGGRR.
constexpr uint32_t MakeColorRef(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
           (static_cast<uint32_t>(b) << 16);
}
constexpr uint8_t ColorRefRed(uint32_t c) {
    return static_cast<uint8_t>(c);
}
constexpr uint8_t ColorRefGreen(uint32_t c) {
    return static_cast<uint8_t>(c >> 8);
}
constexpr uint8_t ColorRefBlue(uint32_t c) {
    return static_cast<uint8_t>(c >> 16);
}

// Background modes of text output.
constexpr int32_t TRANSPARENT = 1;
constexpr int32_t OPAQUE = 2;

class CDeviceContext {
public:
    CDeviceContext() = default;
    explicit CDeviceContext(const PixelView& target) : m_target(target) {}

    const PixelView& Target() const { return m_target; }
    void SetTarget(const PixelView& target) { m_target = target; }
    bool Valid() const { return !m_target.Empty(); }

    // The font is an opaque handle owned by the glyph renderer; 0 is the default font.
    // Each setter returns the previous value.
    uintptr_t SelectFont(uintptr_t font) {
        uintptr_t old = m_font;
        m_font = font;
        return old;
    }
    uintptr_t Font() const { return m_font; }
    uint32_t SetTextColor(uint32_t colorRef) {
        uint32_t old = m_textColor;
        m_textColor = colorRef;
        return old;
    }
    uint32_t TextColor() const { return m_textColor; }
    int32_t SetBkMode(int32_t mode) {
        int32_t old = m_bkMode;
        m_bkMode = mode;
        return old;
    }
    int32_t BkMode() const { return m_bkMode; }
    uint32_t SetBkColor(uint32_t colorRef) {
        uint32_t old = m_bkColor;
        m_bkColor = colorRef;
        return old;
    }
    uint32_t BkColor() const { return m_bkColor; }

private:
    PixelView m_target;
    uintptr_t m_font = 0;
    uint32_t m_textColor = 0x000000;
    uint32_t m_bkColor = 0xFFFFFF;
    int32_t m_bkMode = OPAQUE;
};

// Copies w x h pixels from (srcX, srcY) of src to (x, y) of dst, clipped to both, converting
// the pixel format. Returns 1 when anything could be attempted, 0 when a context is invalid or
// the sizes are not positive (as the platform's copy reports failure).
int32_t BitBlt(CDeviceContext& dst, int32_t x, int32_t y, int32_t w, int32_t h,
               const CDeviceContext& src, int32_t srcX, int32_t srcY);

// Nearest-pixel scaling of (srcX, srcY, srcW, srcH) onto (x, y, w, h), clipped to both.
int32_t StretchBlt(CDeviceContext& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                   const CDeviceContext& src, int32_t srcX, int32_t srcY, int32_t srcW,
                   int32_t srcH);

// The processor level of the 24-bit row copies into 555, 565 and 8888 (every loaded picture
// goes through them): the best the processor has, chosen on first use, or the plain pixel-at-a-
// time code with TESSAROY_PLAIN_KERNELS=1. Every level gives the same bits. Setting a level the
// processor lacks sets the best it has; the level set is returned.
enum class RowCopyLevel : int32_t { kPlain = 0, kSsse3 = 1, kAvx2 = 2 };
RowCopyLevel ActiveRowCopyLevel();
RowCopyLevel SetRowCopyLevel(RowCopyLevel level);

// The same copy on plain views (the kernel under BitBlt, also used by loaders).
void CopyPixels(const PixelView& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                const PixelView& src, int32_t srcX, int32_t srcY);

}  // namespace tessaroy
