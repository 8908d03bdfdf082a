// The row kernels built for AVX2; chosen only when the processor reports it. The byte blends of
// 24- and 32-bit pixels, where the time goes, are written with intrinsics: lanes widen in place
// (unpack with zero, pack back, no cross-lane moves) and floor(x / 255) is one high multiply.
// The other kernels come from the shared vector code.
#define TS_VECTOR_BYTES 32
#define TS_KERNEL_TABLE kAvx2Generic
#include "effects/pixel_kernels_simd.inc"

#include <immintrin.h>

#include <array>

namespace {
namespace intrinsics {

// floor(x / 255) for 0 <= x <= 65025: (x * 0x8081) >> 23.
inline __m256i Div255(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))),
                             7);
}

// x + floor(y w / 255) - floor(x w / 255) on 16-bit lanes.
inline __m256i Exact16(__m256i x, __m256i y, __m256i w) {
    return _mm256_sub_epi16(_mm256_add_epi16(x, Div255(_mm256_mullo_epi16(y, w))),
                            Div255(_mm256_mullo_epi16(x, w)));
}
// (x (255 - w) + y w) >> 8 on 16-bit lanes.
inline __m256i Shift16(__m256i x, __m256i y, __m256i w) {
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(255), w);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, inv), _mm256_mullo_epi16(y, w)),
                             8);
}

template <bool kExact>
inline __m256i Blend8(__m256i x, __m256i y, __m256i w) {
    const __m256i z = _mm256_setzero_si256();
    auto f = [](__m256i a, __m256i b, __m256i c) {
        return kExact ? Exact16(a, b, c) : Shift16(a, b, c);
    };
    const __m256i lo =
        f(_mm256_unpacklo_epi8(x, z), _mm256_unpacklo_epi8(y, z), _mm256_unpacklo_epi8(w, z));
    const __m256i hi =
        f(_mm256_unpackhi_epi8(x, z), _mm256_unpackhi_epi8(y, z), _mm256_unpackhi_epi8(w, z));
    return _mm256_packus_epi16(lo, hi);
}

// Eight-byte groups whose weights are all 0 keep x, all 255 take y.
inline __m256i GroupSelect(__m256i mixed, __m256i x, __m256i y, __m256i w) {
    const __m256i none = _mm256_cmpeq_epi64(w, _mm256_setzero_si256());
    const __m256i full = _mm256_cmpeq_epi64(w, _mm256_set1_epi8(-1));
    return _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, x, none), y, full);
}

inline __m256i Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Shuffle indices that spread pixel weights over their bytes: for 32-bit pixels one vector of
// eight pixels; for 24-bit pixels three vectors of 32 pixels, each 128-bit lane reading either
// the low or the high sixteen weights.
struct Spread {
    alignas(32) std::array<uint8_t, 32> four;
    alignas(32) std::array<std::array<uint8_t, 32>, 3> three;
};
constexpr Spread MakeSpread() {
    Spread s{};
    for (int k = 0; k < 32; ++k) s.four[k] = static_cast<uint8_t>((k / 4) % 4);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 32; ++k) {
            const int pixel = (32 * j + k) / 3;
            s.three[j][k] = static_cast<uint8_t>(pixel % 16);
        }
    return s;
}
constexpr Spread kSpread = MakeSpread();

// Weights of 8 pixels of 32 bits: lane 0 takes pixels 0..3, lane 1 pixels 4..7.
inline __m256i Weights4(const uint8_t* a) {
    const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    const __m256i both = _mm256_set_m128i(_mm_srli_si128(a8, 4), a8);
    return _mm256_shuffle_epi8(both, Load(kSpread.four.data()));
}

// Weights of vector j of 32 pixels of 24 bits; lanes of vector 0 read the low sixteen weights,
// vector 1 low then high, vector 2 high.
inline __m256i Weights3(__m256i a, int j) {
    const __m256i lowBoth = _mm256_permute2x128_si256(a, a, 0x00);
    const __m256i highBoth = _mm256_permute2x128_si256(a, a, 0x11);
    const __m256i src = j == 0 ? lowBoth : j == 1 ? a : highBoth;
    return _mm256_shuffle_epi8(src, Load(kSpread.three[j].data()));
}

enum class Rule { kExact, kShift, kGroupShift };

template <Rule kRule, bool kSkipUniform>
inline void Step(uint8_t* dst, const uint8_t* x, const uint8_t* y, __m256i w) {
    if (kSkipUniform) {
        // A vector of clear weights leaves x, of opaque weights takes y, in every rule that
        // has the shortcuts (and exactly so in the exact rule).
        if (_mm256_testz_si256(w, w)) {
            if (dst != x) Store(dst, Load(x));
            return;
        }
        if (_mm256_testc_si256(w, _mm256_set1_epi8(-1))) {
            Store(dst, Load(y));
            return;
        }
    }
    const __m256i xv = Load(x), yv = Load(y);
    __m256i out = Blend8<kRule == Rule::kExact>(xv, yv, w);
    if (kRule == Rule::kGroupShift) out = GroupSelect(out, xv, yv, w);
    Store(dst, out);
}

template <Rule kRule, bool kSkip>
int32_t ByWeights(uint8_t* dst, const uint8_t* x, const uint8_t* y, const uint8_t* a, int32_t w,
                  int32_t bpp) {
    int32_t i = 0;
    if (bpp == 4) {
        for (; i + 8 <= w; i += 8)
            Step<kRule, kSkip>(dst + 4 * i, x + 4 * i, y + 4 * i, Weights4(a + i));
    } else {
        for (; i + 32 <= w; i += 32) {
            const __m256i av = Load(a + i);
            for (int j = 0; j < 3; ++j) {
                const int32_t o = 3 * i + 32 * j;
                Step<kRule, kSkip>(dst + o, x + o, y + o, Weights3(av, j));
            }
        }
    }
    return i;
}

void AlphaPlain(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t bpp) {
    const int32_t i = ByWeights<Rule::kExact, true>(d, d, s, a, w, bpp);
    ref::AlphaPlain(d + i * bpp, s + i * bpp, a + i, w - i, bpp);
}

void AlphaMmx(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t bpp) {
    const int32_t i = ByWeights<Rule::kGroupShift, true>(d, d, s, a, w, bpp);
    ref::AlphaMmx(d + i * bpp, s + i * bpp, a + i, w - i, bpp);
}

void MapPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
              int32_t bpp) {
    const int32_t i = ByWeights<Rule::kExact, true>(dst, a, b, m, w, bpp);
    ref::MapPlain(dst + i * bpp, a + i * bpp, b + i * bpp, m + i, w - i, bpp);
}

// The weight-map blend of the MMX path has no shortcuts: 255 gives (255 x 255) >> 8.
void MapMmx(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
            int32_t bpp) {
    const int32_t i = ByWeights<Rule::kShift, false>(dst, a, b, m, w, bpp);
    ref::MapMmx(dst + i * bpp, a + i * bpp, b + i * bpp, m + i, w - i, bpp);
}

template <bool kExact>
int32_t Constant(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t bytes, int32_t rate) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i r = _mm256_set1_epi16(static_cast<short>(rate));
    const __m256i inv = _mm256_set1_epi16(static_cast<short>(255 - rate));
    int32_t j = 0;
    for (; j + 32 <= bytes; j += 32) {
        const __m256i x = Load(a + j), y = Load(b + j);
        const __m256i xl = _mm256_unpacklo_epi8(x, z), xh = _mm256_unpackhi_epi8(x, z);
        const __m256i yl = _mm256_unpacklo_epi8(y, z), yh = _mm256_unpackhi_epi8(y, z);
        __m256i lo, hi;
        if (kExact) {
            lo = Exact16(xl, yl, r);
            hi = Exact16(xh, yh, r);
        } else {
            lo = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(xl, inv), _mm256_mullo_epi16(yl, r)), 8);
            hi = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(xh, inv), _mm256_mullo_epi16(yh, r)), 8);
        }
        Store(dst + j, _mm256_packus_epi16(lo, hi));
    }
    return j;
}

void CrossPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                int32_t bpp) {
    const int32_t j = Constant<true>(dst, a, b, w * bpp, rate);
    ref::CrossPlain(dst + j, a + j, b + j, w * bpp - j, rate, 1);
}

// Rates 1..254 never make a group uniformly 0 or 255, so the plain shifted blend is the group
// kernel here.
void CrossMmx(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
              int32_t bpp) {
    if (rate <= 0 || rate >= 255) return ref::CrossMmx(dst, a, b, w, rate, bpp);
    const int32_t j = Constant<false>(dst, a, b, w * bpp, rate);
    ref::CrossMmx(dst + j, a + j, b + j, w * bpp - j, rate, 1);
}

}  // namespace intrinsics

PixelKernels MakeAvx2() {
    PixelKernels k = kAvx2Generic;
    k.alphaPlain = intrinsics::AlphaPlain;
    k.alphaMmx = intrinsics::AlphaMmx;
    k.mapPlain = intrinsics::MapPlain;
    k.mapMmx = intrinsics::MapMmx;
    k.crossPlain = intrinsics::CrossPlain;
    k.crossMmx = intrinsics::CrossMmx;
    return k;
}

}  // namespace

const PixelKernels kAvx2Kernels = MakeAvx2();
