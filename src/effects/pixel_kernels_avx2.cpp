// The row kernels built for AVX2; chosen only when the processor reports it.
#define TS_VECTOR_BYTES 32
#define TS_KERNEL_TABLE kAvx2Generic
#include "effects/pixel_kernels_simd.inc"

#include <immintrin.h>

#include <array>
#include <cstring>

namespace tessaroy {

namespace {

// Shuffle indices that spread pixel weights over their bytes: for 32-bit pixels one vector of
// eight pixels. The wide tables put one weight in each 16-bit lane, the weight of the lane's even
// byte (e) or odd byte (o), either alone (high byte zero) or doubled (w * 257).
struct Spread {
    alignas(32) std::array<uint8_t, 32> four;
    alignas(32) std::array<std::array<uint8_t, 32>, 2> fourWide;  // [doubled]
    alignas(32) std::array<std::array<std::array<std::array<uint8_t, 32>, 3>, 2>,
                           2> threeWide;  // [doubled][odd][vector]
};
constexpr Spread MakeSpread() {
    Spread s{};
    for (int k = 0; k < 32; ++k) s.four[k] = static_cast<uint8_t>((k / 4) % 4);
    for (int dup = 0; dup < 2; ++dup)
        for (int lane = 0; lane < 16; ++lane) {
            s.fourWide[dup][2 * lane] = static_cast<uint8_t>(lane / 2);
            s.fourWide[dup][2 * lane + 1] = dup ? static_cast<uint8_t>(lane / 2) : 0x80;
            for (int odd = 0; odd < 2; ++odd)
                for (int j = 0; j < 3; ++j) {
                    const auto pixel = static_cast<uint8_t>(((32 * j + 2 * lane + odd) / 3) % 16);
                    s.threeWide[dup][odd][j][2 * lane] = pixel;
                    s.threeWide[dup][odd][j][2 * lane + 1] = dup ? pixel : 0x80;
                }
        }
    return s;
}
constexpr Spread kSpread = MakeSpread();

// The vector operations of the byte blends in AVX2.
struct Isa {
    using V = __m256i;
    static constexpr int32_t kBytes = 32;
    // The pixels after the last whole block.
    static const PixelKernels& Rest() { return kReferenceKernels; }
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
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Eq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    // ~a & b.
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    template <int N>
    static V Sll(V a) {
        return _mm256_slli_epi16(a, N);
    }
    static V Eq64(V a, V b) { return _mm256_cmpeq_epi64(a, b); }
    static uint32_t EqBits8(V a, V b) {
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
    }
    // Byte j of the result is all ones where bit j of `bits` is set.
    static V BitsToBytes(uint32_t bits) {
        const V bytes = _mm256_shuffle_epi8(
            _mm256_set1_epi32(static_cast<int>(bits)),
            _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
        const V bit = _mm256_set1_epi64x(static_cast<int64_t>(0x8040201008040201));
        return _mm256_cmpeq_epi8(_mm256_and_si256(bytes, bit), bit);
    }
    static bool AllZero(V v) { return _mm256_testz_si256(v, v); }
    static bool AllOnes(V v) { return _mm256_testc_si256(v, Set8(-1)); }
    static bool AnyFull(V v) {
        const V full = _mm256_cmpeq_epi8(v, Set8(-1));
        return !_mm256_testz_si256(full, full);
    }
    static bool AnyZeroOrFull(V v) {
        const V m = _mm256_or_si256(_mm256_cmpeq_epi8(v, Set8(-1)), _mm256_cmpeq_epi8(v, Zero()));
        return !_mm256_testz_si256(m, m);
    }
    // The weights of a block of 32 pixels of 32 bits, one per 16-bit lane (even and odd bytes of
    // a lane belong to the same pixel): four vectors of eight pixels.
    template <bool kDoubled>
    [[gnu::always_inline]] static void WideWeights4(const uint8_t* a, V (&w)[4]) {
        const V idx = Load(kSpread.fourWide[kDoubled].data());
        w[0] = _mm256_shuffle_epi8(Broadcast8(a), idx);
        w[1] = _mm256_shuffle_epi8(Broadcast8(a + 8), idx);
        w[2] = _mm256_shuffle_epi8(Broadcast8(a + 16), idx);
        w[3] = _mm256_shuffle_epi8(Broadcast8(a + 24), idx);
    }
    static V Broadcast8(const uint8_t* a) {
        int64_t eight;
        std::memcpy(&eight, a, 8);
        return _mm256_set1_epi64x(eight);
    }
    // The weights of a block of 32 pixels of 24 bits: three vectors, each with the weights of
    // its even bytes (e) and of its odd bytes (o).
    template <bool kDoubled>
    [[gnu::always_inline]] static void WideWeights3(const uint8_t* weights, V (&e)[3], V (&o)[3]) {
        const V a = Load(weights);
        const V first = _mm256_permute2x128_si256(a, a, 0x00);
        const V last = _mm256_permute2x128_si256(a, a, 0x11);
        const auto& t = kSpread.threeWide[kDoubled];
        e[0] = _mm256_shuffle_epi8(first, Load(t[0][0].data()));
        o[0] = _mm256_shuffle_epi8(first, Load(t[1][0].data()));
        e[1] = _mm256_shuffle_epi8(a, Load(t[0][1].data()));
        o[1] = _mm256_shuffle_epi8(a, Load(t[1][1].data()));
        e[2] = _mm256_shuffle_epi8(last, Load(t[0][2].data()));
        o[2] = _mm256_shuffle_epi8(last, Load(t[1][2].data()));
    }
    // Eight pixels' weights, each repeated over its four bytes: lane 0 pixels 0..3, lane 1 4..7.
    static V Weights4(const uint8_t* a) {
        const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
        const V both = _mm256_set_m128i(_mm_srli_si128(a8, 4), a8);
        return _mm256_shuffle_epi8(both, Load(kSpread.four.data()));
    }
};

}  // namespace

#include "effects/pixel_kernels_bytes.inc"

const PixelKernels kAvx2Kernels = bytes::WithByteBlends(kAvx2Generic);

}  // namespace tessaroy
