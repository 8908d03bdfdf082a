// The colour arithmetic of the surfaces over pixel views.
#include "effects/pixel_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/error_log.h"
#include "effects/pixel_format_rules.h"
#include "effects/pixel_kernels.h"
#include "effects/transition_kernels.h"

namespace tessaroy {

namespace pixel_ops {
namespace {

// The operations do not convert between formats: both views must follow the same rules.
bool SameRules(int32_t a, int32_t b) {
    // Two 24-bit formats with different numbers pass here, because they are handled alike. Two
    // equal numbers also pass when neither is a known format, so callers test Known as well before
    // they touch pixels.
    if (Is24Bit(a) && Is24Bit(b)) return true;
    return a == b;
}

bool Known(int32_t format) {
    return IsKnownPixelFormat(format);
}

// The generator state that one Noise call hands to the next, shared by all surfaces. It is a plain
// variable without a lock, so calls that draw noise or set the state must not run at the same
// time.
uint32_t g_noiseState = 1;

}  // namespace

// Starts from a copy of v, so the format and the distance between rows stay those of the whole
// surface and Row works on the part unchanged. Nothing is checked against v's size. At x = 10 in a
// 24-bit view the new start lies 30 bytes into row y.
PixelView SubView(const PixelView& v, int32_t x, int32_t y, int32_t w, int32_t h) {
    PixelView s = v;
    s.pixels = v.Row(y) + static_cast<intptr_t>(x) * BytesPerPixel(v.format);
    s.width = w;
    s.height = h;
    return s;
}

// The counterpart of SubView for a plane with one byte per pixel, so x is added without scaling.
// Pairing it with a SubView of the same x and y keeps each weight beside its pixel.
PlaneView SubPlane(const PlaneView& p, int32_t x, int32_t y, int32_t w, int32_t h) {
    PlaneView s = p;
    s.bytes = p.Row(y) + x;
    s.width = w;
    s.height = h;
    return s;
}

FrameRect ClampRect(const FrameRect& r, int32_t w, int32_t h) {
    const int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
    const int32_t right = std::min(r.right, w), bottom = std::min(r.bottom, h);
    // Covers a rectangle wholly outside as well as one given reversed. For w = 100, left 120 and
    // right 150 become 120 and 100, which is empty, so the answer is all zero rather than a
    // rectangle of negative width.
    if (left >= right || top >= bottom) return {};
    return {left, top, right, bottom};
}

// The value for the formats other than 16-bit has the form 0x00RRGGBB: red 0x12, green 0x34 and
// blue 0x56 give 0x123456.
uint32_t ColourToPixel(int32_t format, uint8_t red, uint8_t green, uint8_t blue) {
    if (Is16Bit(format)) return Pack16(format, red, green, blue);
    return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
}

int32_t Blt(const PixelView& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
            const PixelView& src, const PlaneView& srcAlpha, int32_t srcX, int32_t srcY,
            int32_t mode, BlendPath path, FrameRect* dirty) {
    if (dst.Empty() || src.Empty()) return kNoSurface;
    // Only the address of the first pixel is compared. The rows are copied with memcpy, which does
    // not allow source and destination to overlap.
    if (dst.pixels == src.pixels) return kSameSurface;
    BlitRect c;
    if (!ClipBlit(dstX, dstY, w, h, dst.width, dst.height, srcX, srcY, src.width, src.height, &c))
        return kFailed;
    // Needed before any row is touched: the row width in bytes is taken from dst's format alone
    // and then used for the source rows too.
    if (!SameRules(dst.format, src.format)) {
        ErrorLog().Printf("Blt: pixel formats differ (%d onto %d)", src.format, dst.format);
        return kFailed;
    }
    // The clipped rectangle is handed on, and InnerAlphaBlt clips it once more because the alpha
    // plane can be smaller than the source picture. The path matters in this mode alone; copies
    // and keyed blits ignore it.
    if (mode == kBltAlpha) {
        if (dirty) *dirty = DstRect(c);
        return InnerAlphaBlt(dst, c.dstX, c.dstY, c.w, c.h, src, srcAlpha, c.srcX, c.srcY, path);
    }
    if (dirty) *dirty = DstRect(c);
    if (!Known(dst.format)) return kDone;
    // Both parts have the same size after clipping, so one row index and one width serve source
    // and destination in the loop.
    const PixelView d = SubView(dst, c.dstX, c.dstY, c.w, c.h);
    const PixelView s = SubView(src, c.srcX, c.srcY, c.w, c.h);
    const PixelKernels& k = ActiveKernels();
    const int32_t bpp = BytesPerPixel(dst.format);
    for (int32_t y = 0; y < c.h; ++y) {
        uint8_t* dr = d.Row(y);
        const uint8_t* sr = s.Row(y);
        // Alpha has already returned, so every mode value except kBltKeyed is an opaque copy,
        // unknown values included.
        if (mode != kBltKeyed)
            std::memcpy(dr, sr, static_cast<size_t>(c.w) * bpp);
        else if (Is16Bit(dst.format))
            k.key16(dr, sr, c.w, dst.format);
        else if (bpp == 4)
            k.key32(dr, sr, c.w);
        else
            k.key24(dr, sr, c.w);
    }
    return kDone;
}

namespace {

// The rows of a clipped alpha blend; with `under`, each destination row is under's row at the
// same place with src blended over it, read straight from under.
void AlphaRows(const PixelView& dst, const PixelView* under, const BlitRect& c,
               const PixelView& src, const PlaneView& srcAlpha, BlendPath path) {
    const PixelView d = SubView(dst, c.dstX, c.dstY, c.w, c.h);
    // Without under this is only a placeholder, and the in-place branch below does not read it.
    // With under it starts at the destination's coordinates, not at the source's.
    const PixelView u = under ? SubView(*under, c.dstX, c.dstY, c.w, c.h) : d;
    const PixelView s = SubView(src, c.srcX, c.srcY, c.w, c.h);
    const PlaneView a = SubPlane(srcAlpha, c.srcX, c.srcY, c.w, c.h);
    const PixelKernels& k = ActiveKernels();
    const int32_t bpp = BytesPerPixel(dst.format);
    for (int32_t y = 0; y < c.h; ++y) {
        // 16-bit formats use one kernel for both paths here, unlike in CrossBlt. Only the byte
        // formats choose between the MMX rule and the exact one.
        if (!under) {
            // In place: the alpha blends themselves.
            if (Is16Bit(dst.format))
                k.alpha16(d.Row(y), s.Row(y), a.Row(y), c.w, dst.format);
            else if (path == BlendPath::kMmx)
                k.alphaMmx(d.Row(y), s.Row(y), a.Row(y), c.w, bpp);
            else
                k.alphaPlain(d.Row(y), s.Row(y), a.Row(y), c.w, bpp);
            continue;
        }
        // The blends of a map have the alpha blends' rules, with the picture under apart.
        if (Is16Bit(dst.format))
            k.map16(d.Row(y), u.Row(y), s.Row(y), a.Row(y), c.w, dst.format);
        else if (path == BlendPath::kMmx)
            k.alphaMmxOver(d.Row(y), u.Row(y), s.Row(y), a.Row(y), c.w, bpp);
        else
            k.mapPlain(d.Row(y), u.Row(y), s.Row(y), a.Row(y), c.w, bpp);
    }
}

}  // namespace

// Can be called directly as well as through Blt, so it repeats the checks for memory, same surface
// and format. It reports no dirty rectangle; a direct caller has to know what was drawn.
int32_t InnerAlphaBlt(const PixelView& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                      const PixelView& src, const PlaneView& srcAlpha, int32_t srcX, int32_t srcY,
                      BlendPath path) {
    if (dst.Empty() || src.Empty()) return kNoSurface;
    if (dst.pixels == src.pixels) return kSameSurface;
    if (srcAlpha.Empty()) {
        ErrorLog().Write("CDirectDrawSurface::InnerAlphaBlt: the source has no alpha plane");
        return kFailed;
    }
    // Only source pixels that have an alpha byte can be blended.
    const int32_t sw = std::min(src.width, srcAlpha.width);
    // With a 100x80 source and a 60x90 plane, the blit is clipped as if the source were 60x80, so
    // no weight is read past the plane's edge.
    const int32_t sh = std::min(src.height, srcAlpha.height);
    BlitRect c;
    if (!ClipBlit(dstX, dstY, w, h, dst.width, dst.height, srcX, srcY, sw, sh, &c)) return kFailed;
    if (!SameRules(dst.format, src.format)) return kFailed;
    // SameRules lets two equal unknown formats through, and the row kernels have no case for them.
    // The message depends on the path, and the call still answers kDone with the pixels untouched.
    if (!Known(dst.format)) {
        ErrorLog().Write(
            path == BlendPath::kMmx
                ? "CDirectDrawSurface::InnerAlphaBlt(MMX on)で謎のピクセルフォーマットが…"
                : "CDirectDrawSurface::InnerAlphaBlt(MMX off)で謎のピクセルフォーマットが…");
        return kDone;
    }
    AlphaRows(dst, nullptr, c, src, srcAlpha, path);
    return kDone;
}

int32_t AlphaBltOver(const PixelView& dst, const PixelView& under, int32_t dstX, int32_t dstY,
                     int32_t w, int32_t h, const PixelView& src, const PlaneView& srcAlpha,
                     int32_t srcX, int32_t srcY, BlendPath path) {
    // Each refusal below answers kFailed without logging and before the first write, so dst still
    // holds its old pixels when the caller gets 1.
    if (dst.Empty() || under.Empty() || src.Empty() || srcAlpha.Empty()) return kFailed;
    if (dst.pixels == src.pixels || under.pixels == src.pixels) return kFailed;
    if (!SameRules(dst.format, under.format) || !SameRules(dst.format, src.format) ||
        !Known(dst.format))
        return kFailed;
    const int32_t sw = std::min(src.width, srcAlpha.width);
    const int32_t sh = std::min(src.height, srcAlpha.height);
    BlitRect c;
    // under is read at the destination's own coordinates, so the rectangle is limited by the
    // smaller of the two pictures in each direction.
    if (!ClipBlit(dstX, dstY, w, h, std::min(dst.width, under.width),
                  std::min(dst.height, under.height), srcX, srcY, sw, sh, &c))
        return kFailed;
    // Any trimming by the clip counts as a refusal. A blend 100 pixels wide at dstX -10 is not
    // drawn as 90 pixels; the whole call fails, since the trimmed part would otherwise lack its
    // row of under.
    if (c.dstX != dstX || c.dstY != dstY || c.w != w || c.h != h || c.srcX != srcX ||
        c.srcY != srcY)
        return kFailed;
    AlphaRows(dst, &under, c, src, srcAlpha, path);
    return kDone;
}

FrameRect CrossBlt(const PixelView& dst, const PixelView& a, int32_t x, int32_t y, int32_t w,
                   int32_t h, const PixelView& b, int32_t srcX, int32_t srcY, int32_t rate,
                   BlendPath path, FrameRect* dirty) {
    rate = ClampRate(rate);
    // Rate 0 stands for A alone, but A is not copied: dst keeps what it held and dirty is not set.
    // A caller that wants A in dst must have put it there.
    if (rate == 0) return {};
    if (rate == 255) {
        // The empty plane is not read by an opaque copy. Blt's result is dropped and the answer is
        // an empty rectangle, so dirty is the only sign of what was copied. A takes no part here,
        // so its size does not limit the rectangle.
        Blt(dst, x, y, w, h, b, PlaneView{}, srcX, srcY, kBltOpaque, path, dirty);
        return {};
    }
    if (dst.Empty() || a.Empty() || b.Empty()) return {};
    if (!SameRules(dst.format, a.format) || !SameRules(dst.format, b.format)) return {};
    // A is read at the destination's own coordinates, so the rectangle must lie in A as well.
    BlitRect c;
    if (!ClipBlit(x, y, w, h, std::min(dst.width, a.width), std::min(dst.height, a.height), srcX,
                  srcY, b.width, b.height, &c))
        return {};
    const FrameRect drawn = DstRect(c);
    if (dirty) *dirty = drawn;
    if (!Known(dst.format)) return drawn;
    const PixelView d = SubView(dst, c.dstX, c.dstY, c.w, c.h);
    // A uses the destination's origin and B its own source origin. Swapping them would go
    // unnoticed whenever the two origins are equal.
    const PixelView av = SubView(a, c.dstX, c.dstY, c.w, c.h);
    const PixelView bv = SubView(b, c.srcX, c.srcY, c.w, c.h);
    const PixelKernels& k = ActiveKernels();
    const int32_t bpp = BytesPerPixel(dst.format);
    const bool mmx = path == BlendPath::kMmx;
    for (int32_t row = 0; row < c.h; ++row) {
        // Here the path picks the kernel for 16-bit formats too. The rate is already between 1 and
        // 254, as both ends returned above.
        if (Is16Bit(dst.format))
            (mmx ? k.cross16Mmx : k.cross16Plain)(d.Row(row), av.Row(row), bv.Row(row), c.w, rate,
                                                  dst.format);
        else
            (mmx ? k.crossMmx : k.crossPlain)(d.Row(row), av.Row(row), bv.Row(row), c.w, rate, bpp);
    }
    return drawn;
}

int32_t MapBlend(const PixelView& dst, const PixelView& a, const PixelView& b, const PlaneView& map,
                 BlendPath path, FrameRect* dirty) {
    return MapBlend(dst, a, b, map, nullptr, path, dirty);
}

int32_t MapBlend(const PixelView& dst, const PixelView& a, const PixelView& b, const PlaneView& map,
                 const int32_t* spans, BlendPath path, FrameRect* dirty) {
    if (dst.Empty() || a.Empty() || b.Empty() || map.Empty()) return kFailed;
    const int32_t w = a.width, h = a.height;
    // The pictures must match exactly because one pair of loop bounds serves all of them. The map
    // only has to cover them; a larger one is read from its top left corner.
    if (dst.width != w || dst.height != h || b.width != w || b.height != h || map.width < w ||
        map.height < h || !SameRules(dst.format, a.format) || !SameRules(dst.format, b.format)) {
        ErrorLog().Printf("MapBlend: sizes differ (%dx%d, %dx%d, %dx%d, map %dx%d)", dst.width,
                          dst.height, a.width, a.height, b.width, b.height, map.width, map.height);
        return kFailed;
    }
    if (dirty) *dirty = {0, 0, w, h};
    if (!Known(dst.format)) return kDone;
    const PixelKernels& k = ActiveKernels();
    const int32_t bpp = BytesPerPixel(dst.format);
    if (Is16Bit(dst.format)) {
        // 555's weight 0 clears bit 15 of A: the 16-bit rows are blended whole, with weights of
        // 0 outside the parts.
        std::vector<uint8_t> zeros(spans ? size_t(w) : 0);
        // With spans, each row is made of three neighbouring pieces: zero weights before x0, the
        // map from x0 to x1, zero weights after. One row of zeros is enough, as neither outer
        // piece can be wider than w.
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* d = dst.Row(y);
            const uint8_t* ra = a.Row(y);
            const uint8_t* rb = b.Row(y);
            if (!spans) {
                k.map16(d, ra, rb, map.Row(y), w, dst.format);
                continue;
            }
            // The end is clamped against the start just found, so a reversed span turns empty
            // instead of giving a negative width. For w = 100, a span of 120 to 90 gives x0 = x1 =
            // 100 and the whole row takes weight 0. Pieces may therefore be 0 pixels wide, which
            // map16 has to accept.
            const int32_t x0 = std::clamp(spans[2 * y], 0, w);
            const int32_t x1 = std::clamp(spans[2 * y + 1], x0, w);
            k.map16(d, ra, rb, zeros.data(), x0, dst.format);
            k.map16(d + 2 * x0, ra + 2 * x0, rb + 2 * x0, map.Row(y) + x0, x1 - x0, dst.format);
            k.map16(d + 2 * x1, ra + 2 * x1, rb + 2 * x1, zeros.data(), w - x1, dst.format);
        }
        return kDone;
    }
    const bool mmx = path == BlendPath::kMmx;
    const auto blend = mmx ? k.mapMmx : k.mapPlain;
    // Whole rows begin at their first byte, so the grouping rule of the MMX kernel is met without
    // any alignment.
    if (!spans) {
        for (int32_t y = 0; y < h; ++y) blend(dst.Row(y), a.Row(y), b.Row(y), map.Row(y), w, bpp);
        return kDone;
    }
    // The MMX rule works in eight-byte groups from the row's start, so the blended part starts
    // on a group (g pixels) and ends on one or at the row's end; its edge groups take their
    // weights outside the span as 0. Weight 0 is A on the exact rule and mapMmxClear's bytes on
    // the MMX rule.
    const int32_t g = mmx ? (bpp == 4 ? 2 : 8) : 1;
    // Two 32-bit pixels fill one group of 8 bytes. For 24-bit pixels the smallest whole number of
    // pixels that ends on a group is 8, which is 24 bytes or three groups. The exact rule has no
    // groups, so g = 1 and the rounding below changes nothing.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = dst.Row(y);
        const uint8_t* ra = a.Row(y);
        const uint8_t* rb = b.Row(y);
        const uint8_t* rm = map.Row(y);
        const int32_t x0 = std::clamp(spans[2 * y], 0, w);
        const int32_t x1 = std::clamp(spans[2 * y + 1], x0, w);
        // The start is rounded down and the end up to a multiple of g. In 24-bit MMX with w = 100,
        // a span of 13 to 42 gives from = 8 and to = 48. An empty span sets both to w, so the
        // first call of outside covers the whole row and all pieces are empty.
        const int32_t from = x0 < x1 ? x0 - x0 % g : w;
        const int32_t to = x0 < x1 ? std::min(w, x1 + (g - x1 % g) % g) : w;
        // Writes the bytes of weight 0 for pixels p to q without reading B or the map. The exact
        // rule can skip the work when dst is A itself, since the bytes are already there; the MMX
        // rule cannot, because its weight 0 is not a plain copy.
        auto outside = [&](int32_t p, int32_t q) {
            if (p >= q) return;
            if (mmx)
                k.mapMmxClear(d + p * bpp, ra + p * bpp, (q - p) * bpp);
            else if (d != ra)
                std::memmove(d + p * bpp, ra + p * bpp, size_t(q - p) * bpp);
        };
        // Blends pixels p to q. A piece inside the span reads the map directly; one that crosses
        // an edge gets a small weight row of its own, because the map must not be read outside the
        // span. p is a multiple of g here, which keeps the MMX groups in step with the row.
        auto piece = [&](int32_t p, int32_t q) {
            if (p >= q) return;
            if (p >= x0 && q <= x1) {
                blend(d + p * bpp, ra + p * bpp, rb + p * bpp, rm + p, q - p, bpp);
                return;
            }
            uint8_t weights[8] = {};  // an edge group: at most g pixels
            // Copies just the weights inside the span, and the rest stay 0. For the group 8 to 16
            // with a span from 13, entries 5, 6 and 7 are filled.
            for (int32_t x = std::max(p, x0); x < std::min(q, x1); ++x) weights[x - p] = rm[x];
            blend(d + p * bpp, ra + p * bpp, rb + p * bpp, weights, q - p, bpp);
        };
        // The five calls cover the row from left to right without gap or overlap. For the span 13
        // to 42 above they are 0 to 8, 8 to 16, 16 to 40, 40 to 48 and 48 to 100.
        outside(0, from);
        const int32_t left = from < x0 ? std::min(from + g, to) : from;
        // The max matters when the span lies within one group. With g = 8 and a span of 9 to 11,
        // left is 16 while x1 rounds down to 8; without it the last piece would start at 8 and
        // blend the same group twice, a second time over its own result if dst is A.
        const int32_t right = to > x1 ? std::max(left, x1 - x1 % g) : to;
        piece(from, left);
        piece(left, right);
        piece(right, to);
        outside(to, w);
    }
    return kDone;
}

int32_t Fill(const PixelView& dst, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t red,
             uint8_t green, uint8_t blue, FrameRect* dirty) {
    if (dst.Empty()) return kNoSurface;
    BlitRect c;
    // There is no source picture, so the destination stands in for it with the same origin and
    // size. Both sides are then trimmed alike and only dst's bounds count.
    if (!ClipBlit(x, y, w, h, dst.width, dst.height, x, y, dst.width, dst.height, &c))
        return kSecond;
    if (dirty) *dirty = DstRect(c);
    if (!Known(dst.format)) return kDone;
    // One row is built, then copied into every row of the rectangle.
    const uint32_t value = ColourToPixel(dst.format, red, green, blue);
    const int32_t bpp = BytesPerPixel(dst.format);
    const PixelView d = SubView(dst, c.dstX, c.dstY, c.w, c.h);
    uint8_t* first = d.Row(0);
    // 24-bit pixels are stored byte by byte as blue, green, red. The other formats copy the first
    // bpp bytes of value, which for 16-bit pixels are its low half on a little-endian processor.
    for (int32_t i = 0; i < c.w; ++i) {
        if (bpp == 3)
            first[3 * i] = blue, first[3 * i + 1] = green, first[3 * i + 2] = red;
        else
            std::memcpy(first + i * bpp, &value, static_cast<size_t>(bpp));
    }
    // Row 0 is the pattern itself, so copying starts at row 1.
    for (int32_t row = 1; row < c.h; ++row)
        std::memcpy(d.Row(row), first, static_cast<size_t>(c.w) * bpp);
    return kDone;
}

int32_t TintRect(const PixelView& dst, int32_t x, int32_t y, int32_t w, int32_t h, int32_t rate,
                 uint8_t red, uint8_t green, uint8_t blue) {
    ClipResult c;
    // A missing surface or a rectangle wholly outside counts as done, not as an error. Unlike
    // Fill, there is no dirty rectangle, so the caller marks the area itself.
    if (dst.Empty() || !ClipSpan(x, y, w, h, dst.width, dst.height, &c)) return kDone;
    if (!Known(dst.format)) return kDone;
    rate = ClampRate(rate);
    const PixelView d = SubView(dst, c.x, c.y, c.w, c.h);
    const PixelKernels& k = ActiveKernels();
    for (int32_t row = 0; row < c.h; ++row) {
        if (Is16Bit(dst.format))
            k.tint16(d.Row(row), c.w, rate, red, green, blue, dst.format);
        else
            k.tintBytes(d.Row(row), c.w, rate, red, green, blue, BytesPerPixel(dst.format));
    }
    return kDone;
}

int32_t Tint(const PixelView& dst, int32_t rate, uint8_t red, uint8_t green, uint8_t blue) {
    return TintRect(dst, 0, 0, dst.width, dst.height, rate, red, green, blue);
}

int32_t Negate(const PixelView& dst) {
    if (dst.Empty() || !Known(dst.format)) return kDone;
    for (int32_t y = 0; y < dst.height; ++y) {
        uint8_t* p = dst.Row(y);
        if (Is16Bit(dst.format)) {
            // Inverting all bits turns each colour field v into its maximum minus v. The mask
            // keeps the unused bit 15 of 555 at 0: 0x1234 becomes 0x6DCB, where the plain inverse
            // would be 0xEDCB.
            const uint16_t keep = dst.format == kPixelFormat555 ? 0x7FFF : 0xFFFF;
            for (int32_t i = 0; i < dst.width; ++i)
                Store16(p + 2 * i, static_cast<uint16_t>(~Load16(p + 2 * i) & keep));
        } else if (dst.format == kPixelFormat8888) {
            // The top byte is cleared, not inverted: 0x00102030 becomes 0x00EFDFCF. Negating twice
            // restores the colours but not a top byte that was in use.
            for (int32_t i = 0; i < dst.width; ++i)
                Store32(p + 4 * i, ~Load32(p + 4 * i) & 0xFFFFFF);
        } else {
            // All three channels are treated alike, so their order does not matter. The loop stops
            // at width * 3 and leaves any padding at the row's end alone.
            for (int32_t i = 0; i < dst.width * 3; ++i) p[i] = static_cast<uint8_t>(~p[i]);
        }
    }
    return kDone;
}

int32_t AddBright(const PixelView& dst, const PixelView& src, int32_t level) {
    if (dst.Empty() || src.Empty()) return kFailed;
    if (dst.width != src.width || dst.height != src.height || !SameRules(dst.format, src.format)) {
        ErrorLog().Printf("AddBright: sizes differ (%dx%d from %dx%d)", dst.width, dst.height,
                          src.width, src.height);
        return kFailed;
    }
    if (!Known(dst.format)) return kDone;
    // A negative level becomes 0, so this can brighten but not darken.
    const int32_t g = ClampRate(level);
    const PixelKernels& k = ActiveKernels();
    for (int32_t y = 0; y < dst.height; ++y) {
        // The two kernels count differently: bright16 takes pixels, brightBytes takes bytes. A
        // 24-bit row of 100 pixels is passed as 300.
        if (Is16Bit(dst.format))
            k.bright16(dst.Row(y), src.Row(y), dst.width, g, dst.format);
        else
            k.brightBytes(dst.Row(y), src.Row(y), dst.width * BytesPerPixel(dst.format), g);
    }
    return kDone;
}

int32_t ScreenBlt(const PixelView& dst, int32_t dstX, int32_t dstY, int32_t w, int32_t h,
                  const PixelView& src, int32_t srcX, int32_t srcY) {
    // The codes have their own meaning here: 1 for no destination, 2 for no source and 3 when
    // clipping leaves nothing. Differing or unknown formats answer 0 without drawing.
    if (dst.Empty()) return kFailed;
    if (src.Empty()) return kSecond;
    BlitRect c;
    if (!ClipBlit(dstX, dstY, w, h, dst.width, dst.height, srcX, srcY, src.width, src.height, &c))
        return kNoSurface;
    if (!SameRules(dst.format, src.format) || !Known(dst.format)) return kDone;
    const PixelView d = SubView(dst, c.dstX, c.dstY, c.w, c.h);
    const PixelView s = SubView(src, c.srcX, c.srcY, c.w, c.h);
    const int32_t bpp = BytesPerPixel(dst.format);
    for (int32_t y = 0; y < c.h; ++y) {
        uint8_t* dr = d.Row(y);
        const uint8_t* sr = s.Row(y);
        // Both pointers advance in the loop header, so the continue for a key pixel still moves on
        // to the next one.
        for (int32_t i = 0; i < c.w; ++i, dr += bpp, sr += bpp) {
            if (Is16Bit(dst.format)) {
                const Layout16& l = LayoutOf(dst.format);
                const uint32_t sp = Load16(sr);
                // Key pixels are compared as stored, before any field is taken out, and leave the
                // destination as it is.
                if (sp == l.key) continue;
                const uint32_t dp = Load16(dr);
                uint32_t out = 0;
                // Each field becomes d + s * (max - d) >> bits. In a 5-bit field, d = 10 and s =
                // 20 give 10 + (420 >> 5) = 23. The added part cannot exceed max - d, so no field
                // spills into its neighbour. Bits outside the three fields come out 0.
                for (const Field16& f : {l.red, l.green, l.blue}) {
                    const uint32_t dv = f.Get(dp);
                    out |= (dv + ((f.Get(sp) * (f.Max() - dv)) >> f.bits)) << f.shift;
                }
                Store16(dr, static_cast<uint16_t>(out));
            } else {
                if (bpp == 4 ? IsKey32(sr) : IsKey24(sr)) continue;
                // The same formula on bytes: 100 under 200 gives 100 + (31000 >> 8) = 221. The
                // shift divides by 256, not 255, so white over black ends at 254. In 32-bit pixels
                // the fourth byte is mixed as well.
                for (int32_t c2 = 0; c2 < bpp; ++c2)
                    dr[c2] = static_cast<uint8_t>(dr[c2] + ((sr[c2] * (255 - dr[c2])) >> 8));
            }
        }
    }
    return kDone;
}

uint32_t NoiseState() {
    return g_noiseState;
}
// The next Noise call starts from this value. Putting back one read earlier with NoiseState makes
// the generator go on from that point again.
void SetNoiseState(uint32_t state) {
    g_noiseState = state;
}

int32_t Noise(const PixelView& dst) {
    if (dst.Empty()) return kDone;
    if (!Known(dst.format)) {
        ErrorLog().Printf("DCDirectDrawSurface::Noiseで謎のピクセルフォーマットが… %d", dst.format);
        return kDone;
    }
    // The kernel starts from the stored state and answers the one to go on with. Without storing
    // it, every call would start from the same state.
    g_noiseState = ActiveTransitionKernels().noise(dst, g_noiseState);
    return kDone;
}

}  // namespace pixel_ops

}  // namespace tessaroy
