// The row kernels built for AVX-512; chosen only when the processor reports it. The 16-bit
// kernels, the keyed copies and the byte brightening are the generic ones at 64 bytes; the byte
// blends take 64 pixels a block through their own operations below, and leave the pixels after
// the last block to the AVX2 kernels.
#define TS_VECTOR_BYTES 64
#define TS_KERNEL_TABLE kAvx512Generic
#include "effects/pixel_kernels_simd.inc"

#include <immintrin.h>

#include <array>
#include <cstring>

namespace tessaroy {

namespace {

// Shuffle indices that spread pixel weights over their bytes; vpshufb picks within each 128-bit
// lane, so every lane is given the sixteen weights its pixels are among. The wide tables put one
// weight in each 16-bit lane, the weight of the lane's even byte (e) or odd byte (o), either alone
// (high byte zero) or doubled (w * 257).
struct Spread {
    alignas(64) std::array<uint8_t, 64> four;                     // 16 pixels, 4 bytes each
    alignas(64) std::array<std::array<uint8_t, 64>, 3> channel3;  // byte (64 v + k) % 3
    alignas(64) std::array<std::array<uint8_t, 64>, 2> fourWide;  // [doubled]
    alignas(64) std::array<std::array<std::array<std::array<uint8_t, 64>, 3>, 2>,
                           2> threeWide;  // [doubled][odd][vector]
};

// The 24-bit block's vector j takes, in its 128-bit lane L, the weights 16 kWindow[j][L] on:
// its bytes 64 j + 16 L .. + 15 belong to pixels within those sixteen.
constexpr int kWindow[3][4] = {{0, 0, 0, 1}, {1, 1, 2, 2}, {2, 3, 3, 3}};

constexpr Spread MakeSpread() {
    Spread s{};
    for (int k = 0; k < 64; ++k) {
        s.four[k] = static_cast<uint8_t>(k / 4);
        for (int v = 0; v < 3; ++v) s.channel3[v][k] = static_cast<uint8_t>((64 * v + k) % 3);
    }
    for (int dup = 0; dup < 2; ++dup)
        for (int lane = 0; lane < 32; ++lane) {
            // Every lane of a vector of sixteen 32-bit pixels is given all their weights.
            const auto pixel = static_cast<uint8_t>(lane / 2);
            s.fourWide[dup][2 * lane] = pixel;
            s.fourWide[dup][2 * lane + 1] = dup ? pixel : 0x80;
            for (int odd = 0; odd < 2; ++odd)
                for (int j = 0; j < 3; ++j) {
                    const int byte = 64 * j + 2 * lane + odd;
                    const auto index = static_cast<uint8_t>(byte / 3 - 16 * kWindow[j][lane / 8]);
                    s.threeWide[dup][odd][j][2 * lane] = index;
                    s.threeWide[dup][odd][j][2 * lane + 1] = dup ? index : 0x80;
                }
        }
    return s;
}
constexpr Spread kSpread = MakeSpread();

constexpr bool SpreadInWindows() {
    for (const auto& byOdd : kSpread.threeWide)
        for (const auto& byVector : byOdd)
            for (const auto& v : byVector)
                for (uint8_t b : v)
                    if (b != 0x80 && b > 15) return false;
    return true;
}
static_assert(SpreadInWindows(), "every 24-bit pixel's weight is in its lane's window");

// The vector operations of the byte blends in AVX-512 (F, BW, DQ, VL).
struct Isa {
    using V = __m512i;
    static constexpr int32_t kBytes = 64;
    // The pixels after the last whole block.
    static const PixelKernels& Rest() { return kAvx2Kernels; }
    // One load into a register: folded into each operation that reads it, a load across a
    // cache line would take two load slots each time.
    static V Load(const uint8_t* p) {
        V v = _mm512_loadu_si512(p);
        __asm__("" : "+v"(v));
        return v;
    }
    static void Store(uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    // The first n bytes (1..64) of a vector; the others are neither read nor written.
    static __mmask64 FirstBytes(int32_t n) { return _cvtu64_mask64(~uint64_t{0} >> (64 - n)); }
    static V LoadPart(const uint8_t* p, int32_t n) {
        return _mm512_maskz_loadu_epi8(FirstBytes(n), p);
    }
    static void StorePart(uint8_t* p, V v, int32_t n) {
        _mm512_mask_storeu_epi8(p, FirstBytes(n), v);
    }
    static V Zero() { return _mm512_setzero_si512(); }
    static V Set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
    static V Set8(int v) { return _mm512_set1_epi8(static_cast<char>(v)); }
    static V Lo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V Hi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V Mullo(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V Mulhi(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    template <int N>
    static V Srl(V a) {
        return _mm512_srli_epi16(a, N);
    }
    static V Add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Sub(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V Pack(V a, V b) { return _mm512_packus_epi16(a, b); }
    // mask ? b : a, per bit (the masks are whole bytes): one ternary logic operation.
    static V Select(V mask, V a, V b) { return _mm512_ternarylogic_epi64(mask, b, a, 0xCA); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Eq16(V a, V b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
    // ~a & b.
    static V AndNot(V a, V b) { return _mm512_ternarylogic_epi64(a, b, b, 0x0C); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    template <int N>
    static V Sll(V a) {
        return _mm512_slli_epi16(a, N);
    }
    static V Eq64(V a, V b) { return _mm512_movm_epi64(_mm512_cmpeq_epi64_mask(a, b)); }
    static uint64_t EqBits8(V a, V b) { return _mm512_cmpeq_epi8_mask(a, b); }
    // Stores the bytes of v whose bits are set in `bits`.
    static void StoreWhere(uint8_t* p, V v, uint64_t bits) { _mm512_mask_storeu_epi8(p, bits, v); }
    static bool AllZero(V v) { return _mm512_test_epi64_mask(v, v) == 0; }
    static bool AllOnes(V v) { return _mm512_cmpneq_epi64_mask(v, Set8(-1)) == 0; }
    static bool AnyFull(V v) { return _mm512_cmpeq_epi8_mask(v, Set8(-1)) != 0; }
    static bool AnyZeroOrFull(V v) {
        return (_mm512_cmpeq_epi8_mask(v, Set8(-1)) | _mm512_testn_epi8_mask(v, v)) != 0;
    }
    // Sixteen bytes in every 128-bit lane. (The zero-masking forms of the lane moves here give
    // the same bytes; GCC 12 warns of the plain ones' undefined source.)
    static V Broadcast16(const uint8_t* a) {
        return _mm512_maskz_broadcast_i32x4(0xFFFF,
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)));
    }
    // The weights of a block of 64 pixels of 32 bits, one per 16-bit lane (even and odd bytes of
    // a lane belong to the same pixel): four vectors of sixteen pixels.
    template <bool kDoubled>
    [[gnu::always_inline]] static void WideWeights4(const uint8_t* a, V (&w)[4]) {
        const V idx = Load(kSpread.fourWide[kDoubled].data());
        w[0] = _mm512_shuffle_epi8(Broadcast16(a), idx);
        w[1] = _mm512_shuffle_epi8(Broadcast16(a + 16), idx);
        w[2] = _mm512_shuffle_epi8(Broadcast16(a + 32), idx);
        w[3] = _mm512_shuffle_epi8(Broadcast16(a + 48), idx);
    }
    // The weights of a block of 64 pixels of 24 bits: three vectors, each with the weights of
    // its even bytes (e) and of its odd bytes (o).
    template <bool kDoubled>
    [[gnu::always_inline]] static void WideWeights3(const uint8_t* weights, V (&e)[3], V (&o)[3]) {
        const V a = Load(weights);
        const V first = _mm512_maskz_shuffle_i64x2(0xFF, a, a, 0x40);
        const V middle = _mm512_maskz_shuffle_i64x2(0xFF, a, a, 0xA5);
        const V last = _mm512_maskz_shuffle_i64x2(0xFF, a, a, 0xFE);
        const auto& t = kSpread.threeWide[kDoubled];
        e[0] = _mm512_shuffle_epi8(first, Load(t[0][0].data()));
        o[0] = _mm512_shuffle_epi8(first, Load(t[1][0].data()));
        e[1] = _mm512_shuffle_epi8(middle, Load(t[0][1].data()));
        o[1] = _mm512_shuffle_epi8(middle, Load(t[1][1].data()));
        e[2] = _mm512_shuffle_epi8(last, Load(t[0][2].data()));
        o[2] = _mm512_shuffle_epi8(last, Load(t[1][2].data()));
    }
    // Vector v of a run of pixels whose byte k has channel k % bpp, from the channels' bytes
    // in `packed` (bpp 3 or 4).
    static V ChannelPattern(uint32_t packed, int32_t bpp, int32_t v) {
        const V all = _mm512_set1_epi32(static_cast<int>(packed));
        if (bpp == 4) return all;
        return _mm512_shuffle_epi8(all, Load(kSpread.channel3[v].data()));
    }
    // Sixteen pixels' weights, each repeated over its four bytes.
    static V Weights4(const uint8_t* a) {
        return _mm512_shuffle_epi8(Broadcast16(a), Load(kSpread.four.data()));
    }
};

}  // namespace

#include "effects/pixel_kernels_bytes.inc"

// Built on first use: the byte blends hand their last pixels to the AVX2 table, which is
// initialised with the program's other globals.
const PixelKernels& Avx512Kernels() {
    static const PixelKernels kernels = bytes::WithByteBlends(kAvx512Generic);
    return kernels;
}

}  // namespace tessaroy
