// The row kernels built for AVX2; chosen only when the processor reports it.
#define TS_VECTOR_BYTES 32
#define TS_KERNEL_TABLE kAvx2Generic
#include "effects/pixel_kernels_simd.inc"

#include <immintrin.h>

#include <array>

namespace {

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
        for (int k = 0; k < 32; ++k) s.three[j][k] = static_cast<uint8_t>(((32 * j + k) / 3) % 16);
    return s;
}
constexpr Spread kSpread = MakeSpread();

// The vector operations of the byte blends in AVX2.
struct Isa {
    using V = __m256i;
    static constexpr int32_t kBytes = 32;
    static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V Set8(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static V Lo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V Hi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V Mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V Mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    template <int N>
    static V Srl(V a) {
        return _mm256_srli_epi16(a, N);
    }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Pack(V a, V b) { return _mm256_packus_epi16(a, b); }
    // mask ? b : a, per byte.
    static V Select(V mask, V a, V b) { return _mm256_blendv_epi8(a, b, mask); }
    static V Eq64(V a, V b) { return _mm256_cmpeq_epi64(a, b); }
    static bool AllZero(V v) { return _mm256_testz_si256(v, v); }
    static bool AllOnes(V v) { return _mm256_testc_si256(v, Set8(-1)); }
    // Eight pixels' weights, each repeated over its four bytes: lane 0 pixels 0..3, lane 1 4..7.
    static V Weights4(const uint8_t* a) {
        const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
        const V both = _mm256_set_m128i(_mm_srli_si128(a8, 4), a8);
        return _mm256_shuffle_epi8(both, Load(kSpread.four.data()));
    }
    // Vector j of 32 pixels of 24 bits: the lanes of vector 0 read the low sixteen weights,
    // vector 1 low then high, vector 2 high.
    template <int J>
    static V Weights3(const uint8_t* weights) {
        const V a = Load(weights);
        const V src = J == 0   ? _mm256_permute2x128_si256(a, a, 0x00)
                      : J == 1 ? a
                               : _mm256_permute2x128_si256(a, a, 0x11);
        return _mm256_shuffle_epi8(src, Load(kSpread.three[J].data()));
    }
};

}  // namespace

#include "effects/pixel_kernels_bytes.inc"

const PixelKernels kAvx2Kernels = bytes::WithByteBlends(kAvx2Generic);
