// The row kernels built for SSE2, the baseline of every 64-bit x86 processor.
#define TS_VECTOR_BYTES 16
#define TS_KERNEL_TABLE kSse2Generic
#include "effects/pixel_kernels_simd.inc"

#include <emmintrin.h>

namespace tessaroy {

namespace {

// The vector operations of the byte blends in SSE2.
struct Isa {
    using V = __m128i;
    static constexpr int32_t kBytes = 16;
    // The pixels after the last whole block.
    static const PixelKernels& Rest() { return kReferenceKernels; }
    static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Set8(int v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static V Lo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V Hi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V Mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Mulhi(V a, V b) { return _mm_mulhi_epu16(a, b); }
    template <int N>
    static V Srl(V a) {
        return _mm_srli_epi16(a, N);
    }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Pack(V a, V b) { return _mm_packus_epi16(a, b); }
    // mask ? b : a, per byte.
    static V Select(V mask, V a, V b) {
        return _mm_or_si128(_mm_andnot_si128(mask, a), _mm_and_si128(mask, b));
    }
    static V Eq64(V a, V b) {
        const V eq = _mm_cmpeq_epi32(a, b);
        return _mm_and_si128(eq, _mm_shuffle_epi32(eq, _MM_SHUFFLE(2, 3, 0, 1)));
    }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Eq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    // ~a & b.
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    template <int N>
    static V Sll(V a) {
        return _mm_slli_epi16(a, N);
    }
    static uint32_t EqBits8(V a, V b) {
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    }
    // Byte j of the result is all ones where bit j of `bits` is set.
    static V BitsToBytes(uint32_t bits) {
        const V x = _mm_cvtsi32_si128(static_cast<int>(bits));
        const V pairs = _mm_unpacklo_epi8(x, x);           // b0 b0 b1 b1
        const V quads = _mm_unpacklo_epi16(pairs, pairs);  // b0 x4, b1 x4
        const V bytes = _mm_unpacklo_epi32(quads, quads);  // b0 x8, b1 x8
        const V bit = _mm_set1_epi64x(static_cast<int64_t>(0x8040201008040201));
        return _mm_cmpeq_epi8(_mm_and_si128(bytes, bit), bit);
    }
    static bool AllZero(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, Zero())) == 0xFFFF; }
    static bool AllOnes(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, Set8(-1))) == 0xFFFF; }
    static bool AnyFull(V v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, Set8(-1))) != 0; }
    static bool AnyZeroOrFull(V v) {
        return _mm_movemask_epi8(
                   _mm_or_si128(_mm_cmpeq_epi8(v, Set8(-1)), _mm_cmpeq_epi8(v, Zero()))) != 0;
    }
    // Sixteen weights widened to 16-bit lanes, alone or doubled (w * 257).
    template <bool kDoubled>
    [[gnu::always_inline]] static void Widen(const uint8_t* a, V& lo, V& hi) {
        const V v = Load(a);
        const V with = kDoubled ? v : Zero();
        lo = _mm_unpacklo_epi8(v, with);
        hi = _mm_unpackhi_epi8(v, with);
    }
    // The weights of a block of 16 pixels of 32 bits, one per 16-bit lane (even and odd bytes of
    // a lane belong to the same pixel): four vectors of four pixels.
    template <bool kDoubled>
    [[gnu::always_inline]] static void WideWeights4(const uint8_t* a, V (&w)[4]) {
        V lo, hi;
        Widen<kDoubled>(a, lo, hi);
        w[0] = _mm_unpacklo_epi16(lo, lo);
        w[1] = _mm_unpackhi_epi16(lo, lo);
        w[2] = _mm_unpacklo_epi16(hi, hi);
        w[3] = _mm_unpackhi_epi16(hi, hi);
    }
    // The weights of a block of 16 pixels of 24 bits: three vectors, each with the weights of
    // its even bytes (e) and of its odd bytes (o). Byte b belongs to pixel b / 3; each half of a
    // result is a word shuffle of four neighbouring weights.
    template <bool kDoubled>
    [[gnu::always_inline]] static void WideWeights3(const uint8_t* a, V (&e)[3], V (&o)[3]) {
        V lo, hi;
        Widen<kDoubled>(a, lo, hi);  // pixels 0..7, 8..15
        const V mid = _mm_castpd_si128(
            _mm_shuffle_pd(_mm_castsi128_pd(lo), _mm_castsi128_pd(hi), 1));  // pixels 4..11
        const V first = _mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 1, 1, 0));      // 0..3 | 2..5
        const V last = _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 2, 2, 1));       // 10..13 | 12..15
        // Even bytes 0..14: pixels 0 0 1 2 | 2 3 4 4; odd bytes 1..15: 0 1 1 2 | 3 3 4 5.
        e[0] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(first, _MM_SHUFFLE(2, 1, 0, 0)),
                                   _MM_SHUFFLE(2, 2, 1, 0));
        o[0] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(first, _MM_SHUFFLE(2, 1, 1, 0)),
                                   _MM_SHUFFLE(3, 2, 1, 1));
        // Even bytes 16..30: pixels 5 6 6 7 | 8 8 9 10; odd: 5 6 7 7 | 8 9 9 10.
        e[1] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mid, _MM_SHUFFLE(3, 2, 2, 1)),
                                   _MM_SHUFFLE(2, 1, 0, 0));
        o[1] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mid, _MM_SHUFFLE(3, 3, 2, 1)),
                                   _MM_SHUFFLE(2, 1, 1, 0));
        // Even bytes 32..46: pixels 10 11 12 12 | 13 14 14 15; odd: 11 11 12 13 | 13 14 15 15.
        e[2] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(last, _MM_SHUFFLE(2, 2, 1, 0)),
                                   _MM_SHUFFLE(3, 2, 2, 1));
        o[2] = _mm_shufflehi_epi16(_mm_shufflelo_epi16(last, _MM_SHUFFLE(3, 2, 1, 1)),
                                   _MM_SHUFFLE(3, 3, 2, 1));
    }
    // Four pixels' weights, each repeated over its four bytes.
    static V Weights4(const uint8_t* a) {
        int32_t four;
        std::memcpy(&four, a, 4);
        const V x = _mm_cvtsi32_si128(four);
        const V pairs = _mm_unpacklo_epi8(x, x);
        return _mm_unpacklo_epi16(pairs, pairs);
    }
};

}  // namespace

#include "effects/pixel_kernels_bytes.inc"

const PixelKernels kSse2Kernels = bytes::WithByteBlends(kSse2Generic);

}  // namespace tessaroy
