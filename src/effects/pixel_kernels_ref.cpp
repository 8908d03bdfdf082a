// The reference row kernels: one pixel (or one byte) at a time, exactly as the formulas read.
#include "effects/pixel_kernels_ref.h"

#include <algorithm>

#include "effects/blend_tables.h"
#include "effects/pixel_format_rules.h"
#include "effects/pixel_kernels.h"

namespace tessaroy {

namespace ref {
namespace {

// The 16-bit weight: 1..255 become 2..256, so that 255 copies the source exactly.
inline uint32_t Widen(uint32_t a) {
    // Zero stays apart so that it keeps the destination exactly. Were it widened to 1, a field of
    // 10 under a source of 0 would become (10 * 255) >> 8 = 9.
    return a ? a + 1 : 0;
}

// Each channel as its own small number: (s * w + d * (256 - w)) >> 8, w in 0..256.
inline uint16_t Mix16(const Layout16& l, uint32_t d, uint32_t s, uint32_t w) {
    uint32_t out = 0;
    // The two weights add up to 256, so a result cannot outgrow its field. With d = 10, s = 20 and
    // w = 129 (alpha 128), (2580 + 1270) >> 8 = 15.
    for (const Field16& f : {l.red, l.green, l.blue})
        out |= ((f.Get(s) * w + f.Get(d) * (256 - w)) >> 8) << f.shift;
    // Bit 15 of 555 is not a channel: it is cleared, as a packed field blend leaves it.
    return static_cast<uint16_t>(out);
}

// The eight-byte group kernel of the MMX path: bytes of a group whose weights are all 0 stay,
// all 255 are copied, otherwise (d * (255 - w) + s * w) >> 8; the last bytes % 8 use the
// exact plain formula. `weight(j)` gives the weight of byte j.
template <bool kShortcuts, typename Weight>
void GroupBlend(uint8_t* d, const uint8_t* s, int32_t bytes, Weight weight) {
    const BlendTables& t = GetBlendTables();
    // Groups are counted in bytes from the start of the segment, whatever the pixel size: 21 bytes
    // make two groups and a tail of 5. Starting a segment elsewhere moves the groups and can
    // change the result.
    const int32_t whole = bytes & ~7;
    for (int32_t g = 0; g < whole; g += 8) {
        // Without the shortcuts, a group of weight 0 or 255 goes through the blend below and its
        // nonzero bytes come out one lower.
        if (kShortcuts) {
            bool allZero = true, allFull = true;
            for (int32_t j = g; j < g + 8; ++j) {
                allZero &= weight(j) == 0;
                allFull &= weight(j) == 255;
            }
            if (allZero) continue;
            if (allFull) {
                for (int32_t j = g; j < g + 8; ++j) d[j] = s[j];
                continue;
            }
        }
        for (int32_t j = g; j < g + 8; ++j) {
            const uint32_t w = weight(j);
            // The weights add up to 255 but the sum is divided by 256, so 255 over 255 gives 254.
            // A byte of weight 0 also drops by one when another weight in its group is not 0.
            d[j] = static_cast<uint8_t>((d[j] * (255 - w) + s[j] * w) >> 8);
        }
    }
    for (int32_t j = whole; j < bytes; ++j) {
        const uint32_t w = weight(j);
        // Both tables are indexed by the value in the high byte and the weight in the low byte.
        d[j] = static_cast<uint8_t>(t.product[(s[j] << 8) | w] + t.complement[(d[j] << 8) | w]);
    }
}

}  // namespace

void Alpha16(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t format) {
    const Layout16& l = LayoutOf(format);
    for (int32_t i = 0; i < w; ++i)
        Store16(d + 2 * i, Mix16(l, Load16(d + 2 * i), Load16(s + 2 * i), Widen(a[i])));
}

void AlphaPlain(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t bpp) {
    const BlendTables& t = GetBlendTables();
    for (int32_t i = 0; i < w; ++i)
        for (int32_t c = 0; c < bpp; ++c) {
            uint8_t& out = d[i * bpp + c];
            out = static_cast<uint8_t>(t.product[(s[i * bpp + c] << 8) | a[i]] +
                                       t.complement[(out << 8) | a[i]]);
        }
}

void AlphaMmx(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t bpp) {
    // With three bytes per pixel a group straddles pixels: bytes 0..7 take the weights of pixels
    // 0, 0, 0, 1, 1, 1, 2, 2, so a shortcut needs all three weights to agree.
    GroupBlend<true>(d, s, w * bpp, [&](int32_t j) -> uint32_t { return a[j / bpp]; });
}

void AlphaMmxOver(uint8_t* d, const uint8_t* under, const uint8_t* s, const uint8_t* a, int32_t w,
                  int32_t bpp) {
    // AlphaMmx reads its destination from d, so the under row must be there first. When this copy
    // runs, s must not overlap d, or it is overwritten before it is blended.
    if (d != under)
        for (int32_t j = 0; j < w * bpp; ++j) d[j] = under[j];
    AlphaMmx(d, s, a, w, bpp);
}

void Cross16Plain(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                  int32_t format) {
    const Layout16& l = LayoutOf(format);
    const uint32_t r = static_cast<uint32_t>(rate);
    for (int32_t i = 0; i < w; ++i) {
        // Both pixels are read before the store, so dst may be either row.
        const uint32_t pa = Load16(a + 2 * i), pb = Load16(b + 2 * i);
        uint32_t out = 0;
        // The fields stay in place: the product is shifted down by 8 and masked to the field.
        for (const Field16& f : {l.red, l.green, l.blue})
            out |= (((pb & f.Mask()) * r + (pa & f.Mask()) * (255 - r)) >> 8) & f.Mask();
        Store16(dst + 2 * i, static_cast<uint16_t>(out));
    }
}

void Cross16Mmx(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                int32_t format) {
    const Layout16& l = LayoutOf(format);
    // The rate is not widened as alpha is: the weights are rate and 256 - rate. Equal fields
    // therefore stay as they are, unlike in Cross16Plain.
    for (int32_t i = 0; i < w; ++i)
        Store16(dst + 2 * i,
                Mix16(l, Load16(a + 2 * i), Load16(b + 2 * i), static_cast<uint32_t>(rate)));
}

void CrossPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                int32_t bpp) {
    const BlendTables& t = GetBlendTables();
    const uint32_t r = static_cast<uint32_t>(rate);
    // One rate serves the whole row, so pixel boundaries do not matter and bpp only sets the
    // length.
    for (int32_t j = 0; j < w * bpp; ++j)
        dst[j] = static_cast<uint8_t>(t.complement[(a[j] << 8) | r] + t.product[(b[j] << 8) | r]);
}

void CrossMmx(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
              int32_t bpp) {
    // The group kernel blends in place; the destination starts as A.
    if (dst != a)
        for (int32_t j = 0; j < w * bpp; ++j) dst[j] = a[j];
    // At rates 1..254 neither shortcut applies. Rate 128 with A = 100 and B = 200 gives (12700 +
    // 25600) >> 8 = 149 in whole groups.
    GroupBlend<true>(dst, b, w * bpp, [&](int32_t) -> uint32_t { return rate; });
}

void Map16(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
           int32_t format) {
    const Layout16& l = LayoutOf(format);
    for (int32_t i = 0; i < w; ++i)
        Store16(dst + 2 * i, Mix16(l, Load16(a + 2 * i), Load16(b + 2 * i), Widen(m[i])));
}

void MapPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
              int32_t bpp) {
    const BlendTables& t = GetBlendTables();
    for (int32_t i = 0; i < w; ++i)
        for (int32_t c = 0; c < bpp; ++c) {
            const int32_t j = i * bpp + c;
            dst[j] = static_cast<uint8_t>(t.product[(b[j] << 8) | m[i]] +
                                          t.complement[(a[j] << 8) | m[i]]);
        }
}

void MapMmx(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
            int32_t bpp) {
    if (dst != a)
        for (int32_t j = 0; j < w * bpp; ++j) dst[j] = a[j];
    // The shortcuts are off, so even a group of weight 0 is recomputed: 200 in A becomes 199.
    // MapMmxClear depends on this rule.
    GroupBlend<false>(dst, b, w * bpp, [&](int32_t j) -> uint32_t { return m[j / bpp]; });
}

void MapMmxClear(uint8_t* dst, const uint8_t* a, int32_t bytes) {
    const int32_t whole = bytes & ~7;
    // This is the group blend at weight 0, where B's term vanishes, so B is not needed: 200 gives
    // 199, 1 gives 0.
    for (int32_t j = 0; j < whole; ++j) dst[j] = static_cast<uint8_t>((a[j] * 255) >> 8);
    if (whole == bytes) return;
    const BlendTables& t = GetBlendTables();
    // The low byte of the index is left 0, which is the weight.
    for (int32_t j = whole; j < bytes; ++j) dst[j] = t.complement[a[j] << 8];
}

void Key16(uint8_t* d, const uint8_t* s, int32_t w, int32_t format) {
    const uint16_t key = LayoutOf(format).key;
    for (int32_t i = 0; i < w; ++i) {
        const uint16_t p = Load16(s + 2 * i);
        // All 16 bits are compared, so a 555 pixel that differs from the key in bit 15 alone is
        // copied. The copy keeps that bit, where the blends clear it.
        if (p != key) Store16(d + 2 * i, p);
    }
}

void Key24(uint8_t* d, const uint8_t* s, int32_t w) {
    for (int32_t i = 0; i < w; ++i, d += 3, s += 3)
        if (!IsKey24(s)) d[0] = s[0], d[1] = s[1], d[2] = s[2];
}

void Key32(uint8_t* d, const uint8_t* s, int32_t w) {
    for (int32_t i = 0; i < w; ++i)
        if (!IsKey32(s + 4 * i)) Store32(d + 4 * i, Load32(s + 4 * i));
}

void Tint16(uint8_t* d, int32_t w, int32_t rate, uint8_t red, uint8_t green, uint8_t blue,
            int32_t format) {
    const Layout16& l = LayoutOf(format);
    const uint32_t t = static_cast<uint32_t>(rate);
    const uint32_t k = Pack16(format, red, green, blue);
    for (int32_t i = 0; i < w; ++i) {
        const uint32_t p = Load16(d + 2 * i);
        uint32_t out = 0;
        // The weights add up to 256, so rate 0 keeps the fields, but rate 255 stops short of the
        // colour: from 0 toward 31 gives 30.
        for (const Field16& f : {l.red, l.green, l.blue})
            out |= (((p & f.Mask()) * (256 - t) + t * (k & f.Mask())) >> 8) & f.Mask();
        Store16(d + 2 * i, static_cast<uint16_t>(out));
    }
}

void TintBytes(uint8_t* d, int32_t w, int32_t rate, uint8_t red, uint8_t green, uint8_t blue,
               int32_t bpp) {
    const BlendTables& t = GetBlendTables();
    const uint32_t r = static_cast<uint32_t>(rate);
    // The fourth byte of 8888 is blended toward the rate itself.
    const uint8_t add[4] = {t.product[(blue << 8) | r], t.product[(green << 8) | r],
                            t.product[(red << 8) | r], t.product[(r << 8) | r]};
    for (int32_t i = 0; i < w; ++i, d += bpp)
        for (int32_t c = 0; c < bpp; ++c)
            d[c] = static_cast<uint8_t>(t.complement[(d[c] << 8) | r] + add[c]);
}

void Bright16(uint8_t* d, const uint8_t* s, int32_t w, int32_t level, int32_t format) {
    const Layout16& l = LayoutOf(format);
    const uint32_t g = static_cast<uint32_t>(level);
    const uint32_t grey = Pack16(format, g, g, g);
    for (int32_t i = 0; i < w; ++i) {
        const uint32_t p = Load16(s + 2 * i);
        uint32_t out = 0;
        for (const Field16& f : {l.red, l.green, l.blue})
            out |= std::min(f.Get(p) + f.Get(grey), f.Max()) << f.shift;
        Store16(d + 2 * i, static_cast<uint16_t>(out));
    }
}

void BrightBytes(uint8_t* d, const uint8_t* s, int32_t bytes, int32_t level) {
    const uint32_t g = static_cast<uint32_t>(level);
    for (int32_t i = 0; i < bytes; ++i)
        d[i] = static_cast<uint8_t>(std::min<uint32_t>(s[i] + g, 255));
}

}  // namespace ref

// The entries are matched by position, so they must follow the member order of PixelKernels.
// Neighbours such as AlphaPlain and AlphaMmx share a signature, and the compiler would accept them
// swapped. The AVX2 blends also take this table for the pixels after their last whole block.
const PixelKernels kReferenceKernels = {
    ref::Alpha16,    ref::AlphaPlain,  ref::AlphaMmx, ref::AlphaMmxOver, ref::Cross16Plain,
    ref::Cross16Mmx, ref::CrossPlain,  ref::CrossMmx, ref::Map16,        ref::MapPlain,
    ref::MapMmx,     ref::MapMmxClear, ref::Key16,    ref::Key24,        ref::Key32,
    ref::Tint16,     ref::TintBytes,   ref::Bright16, ref::BrightBytes,
};

}  // namespace tessaroy
