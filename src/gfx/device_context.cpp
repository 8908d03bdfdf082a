// Pixel copies between device contexts, converting between the pixel formats.
#include "gfx/device_context.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "gfx/clip.h"
#include "platform/environment.h"

namespace tessaroy {

namespace {

// Copies run in three steps: the rectangle is clipped to both views, the two formats select one
// instantiated row loop, and that loop passes each pixel through an 8-bit-per-channel value. Equal
// layouts skip the conversion and move raw rows, while 24-bit sources headed for a device layout
// use a row routine picked by a level that the whole process shares. The clipped rectangle is what
// keeps the loops inside both views, since they check nothing themselves. Scaling with differing
// sizes leaves this path: it tests bounds and picks the formats pixel by pixel.
struct Rgb {
    uint8_t r, g, b;
};

// v must be 0 to 31. Repeating its top bits below maps 31 to 255, where the shift alone would stop
// at 248; 16 becomes 128 | 4 = 132.
inline uint8_t Expand5(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
// The same for 0 to 63: 63 becomes 252 | 3 = 255, and 32 becomes 128 | 2 = 130.
inline uint8_t Expand6(uint32_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Reading and writing one pixel of each layout; 0 (the bitmap) is 888.
template <int32_t F>
struct Pixel;

template <>
struct Pixel<kPixelFormat555> {
    static constexpr int kBytes = 2;
    static Rgb Get(const uint8_t* p) {
        // Read through memcpy because p is a byte pointer with no promise of 16-bit alignment.
        uint16_t v;
        std::memcpy(&v, p, 2);
        return {Expand5((v >> 10) & 0x1F), Expand5((v >> 5) & 0x1F), Expand5(v & 0x1F)};
    }
    static void Put(uint8_t* p, Rgb c) {
        // The masks drop the low three bits, so each field lands next to the other without
        // overlap: red 255 gives 0x7C00, green 255 gives 0x3E0, blue 255 gives 0x1F. Bit 15 stays
        // 0.
        const uint16_t v =
            static_cast<uint16_t>(((c.r & 0xF8) << 7) | ((c.g & 0xF8) << 2) | (c.b >> 3));
        std::memcpy(p, &v, 2);
    }
};

template <>
struct Pixel<kPixelFormat565> {
    static constexpr int kBytes = 2;
    static Rgb Get(const uint8_t* p) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        // Red needs no mask, as shifting a 16-bit value down by 11 leaves just five bits. Green
        // has six bits here and so takes the other expansion.
        return {Expand5(v >> 11), Expand6((v >> 5) & 0x3F), Expand5(v & 0x1F)};
    }
    static void Put(uint8_t* p, Rgb c) {
        // Green keeps six bits: 255 gives 0xFC << 3 = 0x7E0, between red at 0xF800 and blue at
        // 0x1F.
        const uint16_t v =
            static_cast<uint16_t>(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3));
        std::memcpy(p, &v, 2);
    }
};

template <>
struct Pixel<kPixelFormat888> {
    static constexpr int kBytes = 3;
    static Rgb Get(const uint8_t* p) { return {p[2], p[1], p[0]}; }
    static void Put(uint8_t* p, Rgb c) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
};

template <>
struct Pixel<kPixelFormat8888> {
    static constexpr int kBytes = 4;
    // The fourth byte is ignored, so it does not survive a trip through Rgb.
    static Rgb Get(const uint8_t* p) { return {p[2], p[1], p[0]}; }
    static void Put(uint8_t* p, Rgb c) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = 0;
    }
};

// b must already be clipped. The 24-bit sources going to 555, 565 and 8888 have specialisations
// further down, so at run time this body serves the 16-bit and 32-bit sources.
template <int32_t S, int32_t D>
void ConvertRows(const PixelView& dst, const PixelView& src, const BlitRect& b) {
    for (int32_t r = 0; r < b.h; ++r) {
        const uint8_t* s = src.Row(b.srcY + r) + b.srcX * Pixel<S>::kBytes;
        uint8_t* d = dst.Row(b.dstY + r) + b.dstX * Pixel<D>::kBytes;
        for (int32_t x = 0; x < b.w; ++x)
            Pixel<D>::Put(d + x * Pixel<D>::kBytes, Pixel<S>::Get(s + x * Pixel<S>::kBytes));
    }
}

// 24-bit rows into each device layout, the pixel for pixel copies above on four pixels at once:
// every picture is loaded this way.
template <int32_t D>
void Row888(const uint8_t* s, uint8_t* d, int32_t w) {
    // Also finishes the tail of the vector routines, so w may be 0. Its output is the reference
    // that the vector code has to match bit for bit.
    for (int32_t x = 0; x < w; ++x)
        Pixel<D>::Put(d + x * Pixel<D>::kBytes, Pixel<kPixelFormat888>::Get(s + x * 3));
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels as 0RGB words (the top byte 0).
__attribute__((target("ssse3"))) inline __m128i Load4Rgb(const uint8_t* s) {
    // An index of -1 makes the shuffle write 0, which gives the same fourth byte as the plain
    // code. Bytes 12 to 15 of the load belong to later pixels and are dropped.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), spread);
}

// Eight pixels (24 bytes from two loads) as 16-bit pixels. Blue and green of each pixel, masked
// to the bits the format keeps, meet in one multiply-add as blue + green x 64 (565) or x 32
// (555), eight times the packed low field; red, masked, moves to the high byte.
template <int32_t D>
__attribute__((target("ssse3"))) inline __m128i Pack8To16(const uint8_t* s) {
    constexpr bool k565 = D == kPixelFormat565;
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // Pixels 4 to 7 start 12 bytes on, so this load ends at byte 28 although just 24 bytes are
    // used.
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
    const __m128i blueGreen =
        _mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i red = _mm_setr_epi8(-1, 2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i bg =
        _mm_unpacklo_epi64(_mm_shuffle_epi8(lo, blueGreen), _mm_shuffle_epi8(hi, blueGreen));
    const __m128i r = _mm_unpacklo_epi64(_mm_shuffle_epi8(lo, red), _mm_shuffle_epi8(hi, red));
    // The low byte of each 16-bit lane is blue and the high byte green, so 0xF8 masks blue, and
    // 0xFC or 0xF8 masks green.
    const __m128i kept = _mm_and_si128(bg, _mm_set1_epi16(k565 ? short(0xFCF8) : short(0xF8F8)));
    // The sum cannot saturate: in 565 the largest is 248 + 252 x 64 = 16376, below 32767, and
    // shifted by 3 it is 2047 = 0x7FF, full green and blue. In 555 it is 248 + 248 x 32 = 8184,
    // giving 1023 = 0x3FF.
    const __m128i low =
        _mm_srli_epi16(_mm_maddubs_epi16(kept, _mm_set1_epi16(k565 ? 0x4001 : 0x2001)), 3);
    __m128i high = _mm_and_si128(r, _mm_set1_epi16(short(0xF800)));
    // 555 has red one bit lower, so 0xF800 becomes 0x7C00 and the top bit stays clear.
    if constexpr (!k565) high = _mm_srli_epi16(high, 1);
    return _mm_or_si128(low, high);
}

// Compiled for SSSE3 whatever the build's own target, so it may run only on a processor that has
// it; the level check in Convert888Rows sees to that.
template <int32_t D>
__attribute__((target("ssse3"))) void Row888Ssse3(const uint8_t* s, uint8_t* d, int32_t w) {
    int32_t x = 0;
    // A load takes 16 bytes for the 12 it uses: it stays inside the row while 6 pixels remain.
    if constexpr (D == kPixelFormat8888) {
        for (; x + 6 <= w; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 4), Load4Rgb(s + x * 3));
    } else {
        // The second load ends at byte 28, so ten pixels (30 bytes) must remain even though a step
        // uses eight. The store writes 16 bytes, exactly those eight pixels.
        for (; x + 10 <= w; x += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x * 2), Pack8To16<D>(s + x * 3));
    }
    // x now counts the pixels done. With w = 13 in a 16-bit layout the loop runs once and leaves 5
    // for the plain code.
    Row888<D>(s + x * 3, d + x * Pixel<D>::kBytes, w - x);
}

// Two groups of four pixels, 12 bytes each from `a` and `b`, one in each half.
__attribute__((target("avx2"))) inline __m256i Load2x4Rgb(const uint8_t* a, const uint8_t* b) {
    // The 256-bit shuffle cannot move bytes between the two halves, so each half must start with
    // its own four pixels.
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// The same rules on twice the pixels a step: eight spread to 0RGB words, or sixteen packed to
// 16 bits (each half of the register works on four pixels; the halves of two such registers
// meet so that the sixteen results come out in order).
template <int32_t D>
__attribute__((target("avx2"))) void Row888Avx2(const uint8_t* s, uint8_t* d, int32_t w) {
    int32_t x = 0;
    if constexpr (D == kPixelFormat8888) {
        // Indices count within a half, hence the same sixteen entries twice.
        const __m256i spread =
            _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3,
                             4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        // The second load ends 28 bytes on: inside the row while 10 pixels remain.
        for (; x + 10 <= w; x += 8) {
            const uint8_t* p = s + x * 3;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x * 4),
                                _mm256_shuffle_epi8(Load2x4Rgb(p, p + 12), spread));
        }
    } else {
        constexpr bool k565 = D == kPixelFormat565;
        // Per half: blue and green of four pixels in the low 8 bytes, red in the high byte of
        // each 16-bit word of the high 8.
        const __m256i split =
            _mm256_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, -1, 2, -1, 5, -1, 8, -1, 11, 0, 1, 3, 4, 6, 7,
                             9, 10, -1, 2, -1, 5, -1, 8, -1, 11);
        const __m256i keep = _mm256_set1_epi16(k565 ? short(0xFCF8) : short(0xF8F8));
        const __m256i weights = _mm256_set1_epi16(k565 ? 0x4001 : 0x2001);
        const __m256i redBits = _mm256_set1_epi16(short(0xF800));
        // The last load ends 52 bytes on: inside the row while 18 pixels remain.
        for (; x + 18 <= w; x += 16) {
            const uint8_t* p = s + x * 3;
            const __m256i a = _mm256_shuffle_epi8(Load2x4Rgb(p, p + 24), split);       // 0-3, 8-11
            const __m256i b = _mm256_shuffle_epi8(Load2x4Rgb(p + 12, p + 36), split);  // 4-7, 12-15
            // Unpacking also stays within a half: the low one joins pixels 0-3 with 4-7, the high
            // one 8-11 with 12-15. This order holds only because a and b were loaded from
            // alternating groups; loading 0-3 with 4-7 would need a further permute.
            const __m256i bg = _mm256_unpacklo_epi64(a, b);
            const __m256i r = _mm256_unpackhi_epi64(a, b);
            const __m256i low =
                _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_and_si256(bg, keep), weights), 3);
            __m256i high = _mm256_and_si256(r, redBits);
            if constexpr (!k565) high = _mm256_srli_epi16(high, 1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x * 2), _mm256_or_si256(low, high));
        }
    }
    // The compiler leaves the upper halves dirty before a tail call: legacy SSE code after that
    // runs at a fraction of its speed on some processors (here, and everywhere after).
    _mm256_zeroupper();
    // The rest goes down the levels. With w = 45 in a 16-bit layout, two steps here do 32 pixels,
    // one SSSE3 step does 8, and the plain code does the last 5.
    Row888Ssse3<D>(s + x * 3, d + x * Pixel<D>::kBytes, w - x);
}
#endif

int32_t BestRowCopyLevel() {
#if defined(__x86_64__) || defined(__i386__)
    // Fills the data that the checks below read. It matters when this runs during static
    // initialisation, and repeating it does no harm.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return static_cast<int32_t>(RowCopyLevel::kAvx2);
    if (__builtin_cpu_supports("ssse3")) return static_cast<int32_t>(RowCopyLevel::kSsse3);
#endif
    return static_cast<int32_t>(RowCopyLevel::kPlain);
}

// Initialised once, on first use, which the language makes thread-safe. The environment is read
// just then, so later changes to the variable have no effect, and a value other than exactly "1"
// leaves the processor's best level.
std::atomic<int32_t>& RowLevel() {
    static std::atomic<int32_t> level{[] {
        const std::optional<std::string> plain = EnvironmentValue("TESSAROY_PLAIN_KERNELS");
        return plain && *plain == "1" ? static_cast<int32_t>(RowCopyLevel::kPlain)
                                      : BestRowCopyLevel();
    }()};
    return level;
}

template <int32_t D>
void Convert888Rows(const PixelView& dst, const PixelView& src, const BlitRect& b) {
    auto row = Row888<D>;
#if defined(__x86_64__) || defined(__i386__)
    // Read once per copy, so all rows use the same routine even if another thread sets the level
    // meanwhile. Relaxed order is enough because no other data depends on the value.
    switch (static_cast<RowCopyLevel>(RowLevel().load(std::memory_order_relaxed))) {
        case RowCopyLevel::kAvx2:
            row = Row888Avx2<D>;
            break;
        case RowCopyLevel::kSsse3:
            row = Row888Ssse3<D>;
            break;
        default:
            break;
    }
#endif
    for (int32_t r = 0; r < b.h; ++r)
        row(src.Row(b.srcY + r) + b.srcX * 3, dst.Row(b.dstY + r) + b.dstX * Pixel<D>::kBytes, b.w);
}

// These specialisations must be declared before CopyClipped causes ConvertTo to be instantiated
// for a 24-bit source, which would otherwise need the general loop first.
template <>
void ConvertRows<kPixelFormat888, kPixelFormat8888>(const PixelView& dst, const PixelView& src,
                                                    const BlitRect& b) {
    Convert888Rows<kPixelFormat8888>(dst, src, b);
}
template <>
void ConvertRows<kPixelFormat888, kPixelFormat565>(const PixelView& dst, const PixelView& src,
                                                   const BlitRect& b) {
    Convert888Rows<kPixelFormat565>(dst, src, b);
}
template <>
void ConvertRows<kPixelFormat888, kPixelFormat555>(const PixelView& dst, const PixelView& src,
                                                   const BlitRect& b) {
    Convert888Rows<kPixelFormat555>(dst, src, b);
}

// Both 24-bit formats have the same bytes, so folding them together lets a copy between a bitmap
// and an 888 view take the raw row path.
int32_t Layout(int32_t format) {
    return format == kPixelFormatDib ? kPixelFormat888 : format;
}

// Second half of the format choice: S is fixed by CopyClipped, and D is found here once per copy
// so that the pixel loops contain no format tests.
template <int32_t S>
void ConvertTo(const PixelView& dst, const PixelView& src, const BlitRect& b) {
    switch (Layout(dst.format)) {
        case kPixelFormat555:
            ConvertRows<S, kPixelFormat555>(dst, src, b);
            break;
        case kPixelFormat565:
            ConvertRows<S, kPixelFormat565>(dst, src, b);
            break;
        case kPixelFormat8888:
            ConvertRows<S, kPixelFormat8888>(dst, src, b);
            break;
        default:
            ConvertRows<S, kPixelFormat888>(dst, src, b);
            break;
    }
}

void CopyClipped(const PixelView& dst, const PixelView& src, const BlitRect& b) {
    const int32_t sf = Layout(src.format), df = Layout(dst.format);
    // No pixel is decoded on this path, so between two 32-bit views the fourth byte is carried
    // over as it is, not set to 0.
    if (sf == df) {
        // Same layout: raw rows (memmove, the two views may be the same memory).
        const size_t bytes = static_cast<size_t>(b.w) * BytesPerPixel(sf);
        for (int32_t r = 0; r < b.h; ++r)
            std::memmove(dst.Row(b.dstY + r) + b.dstX * BytesPerPixel(df),
                         src.Row(b.srcY + r) + b.srcX * BytesPerPixel(sf), bytes);
        return;
    }
    switch (sf) {
        case kPixelFormat555:
            ConvertTo<kPixelFormat555>(dst, src, b);
            break;
        case kPixelFormat565:
            ConvertTo<kPixelFormat565>(dst, src, b);
            break;
        case kPixelFormat8888:
            ConvertTo<kPixelFormat8888>(dst, src, b);
            break;
        default:
            ConvertTo<kPixelFormat888>(dst, src, b);
            break;
    }
}

// Chooses the format anew for each pixel. StretchBlt uses it because its source columns can repeat
// or skip, which the row loops cannot follow.
Rgb GetAny(const uint8_t* p, int32_t format) {
    switch (Layout(format)) {
        case kPixelFormat555:
            return Pixel<kPixelFormat555>::Get(p);
        case kPixelFormat565:
            return Pixel<kPixelFormat565>::Get(p);
        case kPixelFormat8888:
            return Pixel<kPixelFormat8888>::Get(p);
        default:
            return Pixel<kPixelFormat888>::Get(p);
    }
}

void PutAny(uint8_t* p, int32_t format, Rgb c) {
    switch (Layout(format)) {
        case kPixelFormat555:
            Pixel<kPixelFormat555>::Put(p, c);
            break;
        case kPixelFormat565:
            Pixel<kPixelFormat565>::Put(p, c);
            break;
        case kPixelFormat8888:
            Pixel<kPixelFormat8888>::Put(p, c);
            break;
        default:
            Pixel<kPixelFormat888>::Put(p, c);
            break;
    }
}

}  // namespace

RowCopyLevel ActiveRowCopyLevel() {
    return static_cast<RowCopyLevel>(RowLevel().load());
}

RowCopyLevel SetRowCopyLevel(RowCopyLevel level) {
    const int32_t best = BestRowCopyLevel();
    // Relies on the enum values rising with capability: asking for kAvx2 (2) where the best is
    // kSsse3 (1) stores 1. The result also replaces a level chosen through the environment.
    const int32_t chosen = std::min(static_cast<int32_t>(level), best);
    RowLevel().store(chosen);
    return static_cast<RowCopyLevel>(chosen);
}

void CopyPixels(const PixelView& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                const PixelView& src, int32_t srcX, int32_t srcY) {
    // Unknown formats must stop here, since the switches further on treat whatever they do not
    // list as 24-bit.
    if (dst.Empty() || src.Empty() || !IsKnownPixelFormat(dst.format) ||
        !IsKnownPixelFormat(src.format))
        return;
    BlitRect b;
    // From here on b lies inside both views and is not empty.
    if (!ClipBlit(x, y, w, h, dst.width, dst.height, srcX, srcY, src.width, src.height, &b)) return;
    CopyClipped(dst, src, b);
}

int32_t BitBlt(CDeviceContext& dst, int32_t x, int32_t y, int32_t w, int32_t h,
               const CDeviceContext& src, int32_t srcX, int32_t srcY) {
    if (!dst.Valid() || !src.Valid() || w <= 0 || h <= 0) return 0;
    // CopyPixels reports nothing back, so a rectangle clipped away entirely still answers 1.
    CopyPixels(dst.Target(), x, y, w, h, src.Target(), srcX, srcY);
    return 1;
}

int32_t StretchBlt(CDeviceContext& dst, int32_t x, int32_t y, int32_t w, int32_t h,
                   const CDeviceContext& src, int32_t srcX, int32_t srcY, int32_t srcW,
                   int32_t srcH) {
    if (!dst.Valid() || !src.Valid() || w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return 0;
    // With equal sizes each pixel maps to itself, so the row copies can do the work.
    if (w == srcW && h == srcH) return BitBlt(dst, x, y, w, h, src, srcX, srcY);
    const PixelView& d = dst.Target();
    const PixelView& s = src.Target();
    const int dbpp = BytesPerPixel(d.format), sbpp = BytesPerPixel(s.format);
    for (int32_t row = 0; row < h; ++row) {
        // 64-bit, because y + row can pass the 32-bit range when the rectangle lies far outside
        // the target.
        const int64_t dy = int64_t{y} + row;
        if (dy < 0 || dy >= d.height) continue;
        // Rounds down: 2 source rows onto 4 give rows 0, 0, 1, 1, and 6 onto 2 give rows 0 and 3.
        // The position comes from the unclipped rectangle, so cutting off an edge does not shift
        // the scaling.
        const int64_t sy = srcY + (int64_t{row} * srcH) / h;
        if (sy < 0 || sy >= s.height) continue;
        uint8_t* drow = d.Row(static_cast<int32_t>(dy));
        const uint8_t* srow = s.Row(static_cast<int32_t>(sy));
        for (int32_t col = 0; col < w; ++col) {
            const int64_t dx = int64_t{x} + col;
            if (dx < 0 || dx >= d.width) continue;
            const int64_t sx = srcX + (int64_t{col} * srcW) / w;
            if (sx < 0 || sx >= s.width) continue;
            PutAny(drow + dx * dbpp, d.format, GetAny(srow + sx * sbpp, s.format));
        }
    }
    return 1;
}

}  // namespace tessaroy
