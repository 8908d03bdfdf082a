// The kernels of the geometric copies built for AVX2, whose gathers read the rotation's source
// pixels eight at a time; chosen only when the processor reports it.
#define TS_VECTOR_BYTES 32
#include "effects/geometry_kernels_simd.inc"

#include <immintrin.h>

#include <algorithm>

namespace tessaroy {

namespace {

// Four bytes are read at each source offset. Where that would pass the readable end, the read
// starts earlier and is shifted down, so the wanted bytes still come first.
template <int32_t kBpp, bool kNearEnd>
inline __m256i Gather(const uint8_t* pixels, __m256i offset, __m256i last) {
    // A 4-byte pixel is exactly what one lane reads, so it never passes the end; for smaller
    // pixels the caller has ruled that out when kNearEnd is false.
    if constexpr (kBpp == 4 || !kNearEnd) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels), offset, 1);
    } else {
        // With 100 readable bytes last is 96. A pixel at offset 97 is read from 96 and shifted
        // right by 8 bits, which drops the unwanted first byte. Lanes at or before last shift by
        // 0.
        const __m256i safe = _mm256_min_epi32(offset, last);
        const __m256i got = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixels), safe, 1);
        return _mm256_srlv_epi32(got, _mm256_slli_epi32(_mm256_sub_epi32(offset, safe), 3));
    }
}

// Eight gathered pixels (one per 32-bit lane) written as eight pixels of kBpp bytes.
template <int32_t kBpp>
inline void StorePixels(uint8_t* d, __m256i v) {
    if constexpr (kBpp == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    } else if constexpr (kBpp == 3) {
        // A byte shuffle cannot cross the 128-bit halves, so each half first packs its four pixels
        // into 12 bytes; the permute then closes the gap between them.
        const __m256i bytes = _mm256_shuffle_epi8(
            v, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
        const __m256i packed =
            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        // 16 and 8 bytes make exactly the 24 of eight pixels, so nothing after the block is
        // overwritten.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(packed, 1));
    } else if constexpr (kBpp == 2) {
        const __m256i words = _mm256_shuffle_epi8(
            v, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4,
                                5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
        // Places the upper half's four pixels directly behind the lower half's, giving 16 bytes in
        // order.
        const __m256i packed = _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    } else {
        const __m256i bytes = _mm256_shuffle_epi8(
            v, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4,
                                8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        // Each half holds four packed bytes in its first 32-bit lane; lanes 0 and 4 are joined
        // into the 8 bytes to store.
        const __m256i packed =
            _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    }
}

// Copies whole groups of eight and returns how many pixels that was, a multiple of 8; the caller
// finishes the rest.
template <int32_t kBpp, bool kNearEnd>
int32_t SpanBlocks(uint8_t* d, const SpanSource& s, uint32_t u, uint32_t v, uint32_t du,
                   uint32_t dv, int32_t n) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane k starts at u + k du. The products wrap at 32 bits like the plain loop's additions, so
    // negative steps work unchanged.
    __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(int(u)),
                                  _mm256_mullo_epi32(lane, _mm256_set1_epi32(int(du))));
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(int(v)),
                                  _mm256_mullo_epi32(lane, _mm256_set1_epi32(int(dv))));
    const __m256i stepU = _mm256_set1_epi32(int(du * 8)), stepV = _mm256_set1_epi32(int(dv * 8));
    const __m256i pitch = _mm256_set1_epi32(s.pitch);
    // The last offset at which four bytes can be read; RotateSpan ensures that readable is at
    // least 4, so it is not negative.
    const __m256i last = _mm256_set1_epi32(s.readable - 4);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The gather takes signed 32-bit offsets, so row times pitch plus the column's bytes must
        // stay below 2^31.
        const __m256i row = _mm256_mullo_epi32(_mm256_srli_epi32(vv, 16), pitch);
        const __m256i col = _mm256_srli_epi32(uu, 16);
        __m256i offset;
        if constexpr (kBpp == 4)
            offset = _mm256_add_epi32(row, _mm256_slli_epi32(col, 2));
        else if constexpr (kBpp == 3)
            offset = _mm256_add_epi32(row, _mm256_add_epi32(col, _mm256_slli_epi32(col, 1)));
        else if constexpr (kBpp == 2)
            offset = _mm256_add_epi32(row, _mm256_slli_epi32(col, 1));
        else
            offset = _mm256_add_epi32(row, col);
        StorePixels<kBpp>(d + i * kBpp, Gather<kBpp, kNearEnd>(s.pixels, offset, last));
        uu = _mm256_add_epi32(uu, stepU);
        vv = _mm256_add_epi32(vv, stepV);
    }
    return i;
}

// Whether some read of the span may come within four bytes of the end: the row and the column
// each move one way along a span, so their largest values are at its ends.
bool NearEnd(const SpanSource& s, uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int32_t n) {
    // Measured over all n pixels, including the tail that the plain loop copies.
    const uint32_t lastU = u + uint32_t(n - 1) * du, lastV = v + uint32_t(n - 1) * dv;
    const int64_t row = std::max(v, lastV) >> 16, col = std::max(u, lastU) >> 16;
    // The largest row and column may belong to different pixels, so this can answer true
    // needlessly, which costs only the slower gather. With pitch 300, 3-byte pixels and 3000
    // readable bytes, row 9 and column 99 give 2700 + 297 + 4 = 3001: near the end.
    return row * s.pitch + col * s.bpp + 4 > s.readable;
}

template <int32_t kBpp>
int32_t Blocks(uint8_t* d, const SpanSource& s, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
               int32_t n) {
    // Decided once per span, so the usual loop carries no clamping.
    if (kBpp != 4 && NearEnd(s, u, v, du, dv, n))
        return SpanBlocks<kBpp, true>(d, s, u, v, du, dv, n);
    return SpanBlocks<kBpp, false>(d, s, u, v, du, dv, n);
}

void RotateSpan(uint8_t* d, const SpanSource& s, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                int32_t n) {
    int32_t done = 0;
    // NearEnd relies on a positive pitch for its upper bound and on n >= 1 for its last position;
    // fewer than eight pixels would fill no group anyway.
    if (s.pitch > 0 && s.readable >= 4 && n >= 8) {
        switch (s.bpp) {
            case 1:
                done = Blocks<1>(d, s, u, v, du, dv, n);
                break;
            case 2:
                done = Blocks<2>(d, s, u, v, du, dv, n);
                break;
            case 3:
                done = Blocks<3>(d, s, u, v, du, dv, n);
                break;
            default:
                done = Blocks<4>(d, s, u, v, du, dv, n);
                break;
        }
    }
    // The plain loop resumes where the groups stopped, with destination and position advanced
    // alike: of 21 pixels, 16 are done above and 5 here. When no group ran, it copies the whole
    // span.
    geometry_plain::RotateSpan(d + done * s.bpp, s, u + uint32_t(done) * du,
                               v + uint32_t(done) * dv, du, dv, n - done);
}

}  // namespace

// RotateSpan is the gathering version above; the other kernels come from the included file, built
// for 32-byte vectors. The order must match the members of GeometryKernels.
const GeometryKernels kAvx2GeometryKernels = {RotateSpan,   ZoomExpand,  ZoomFilter,  ZoomBlend,
                                              ZoomFilter16, ZoomBlend16, WhirlOffsets, WhirlMix};

}  // namespace tessaroy
