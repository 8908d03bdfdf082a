// The whirl kernels built for AVX-512 (F, BW, DQ, VL); chosen only when the processor reports it.
//
// The block corners are worked out sixteen blocks at a time with both coordinates of a block in
// one 32-bit lane (column in the low half, row in the high half), so that one set of 16-bit
// operations turns, wraps and scales both, and one paired product gives the byte offset. A block,
// its mirror image about the centre column, about the centre row and about both share one angle
// look-up and its four products where their distances agree (tested per vector).

// GCC 12's AVX-512 intrinsics fill unused operands from a self-initialised value, which its own
// uninitialised-use warnings then report inside the intrinsics' header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/geometry_kernels.h"

namespace tessaroy {

namespace {

constexpr int32_t kLanes = 16;  // blocks per vector of offsets

#define TS_INLINE inline __attribute__((always_inline))

inline __m512i Pair16(int32_t low, int32_t high) {
    return _mm512_set1_epi32(int32_t((uint32_t(low) & 0xFFFF) | (uint32_t(high) << 16)));
}

// The corners of distances at blocks i .. i + 15 (the even pixels of 32 distances from 2i on),
// and the same in reverse lane order.
inline __m512i Even(const int32_t* distance, int32_t i) {
    const __m512i a = _mm512_loadu_si512(distance + 2 * i);
    const __m512i b = _mm512_loadu_si512(distance + 2 * i + kLanes);
    return _mm512_permutex2var_epi32(
        a, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), b);
}
inline __m512i EvenReversed(const int32_t* distance, int32_t i) {
    const __m512i a = _mm512_loadu_si512(distance + 2 * i);
    const __m512i b = _mm512_loadu_si512(distance + 2 * i + kLanes);
    return _mm512_permutex2var_epi32(
        a, _mm512_setr_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0), b);
}
inline __m512i Reversed(__m512i v) {
    return _mm512_permutexvar_epi32(
        _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), v);
}
// The same from a row of block distances (16-bit), when the frame has them.
TS_INLINE __m512i Even(const int32_t* distance, const uint16_t* blocks, int32_t i) {
    if (blocks) return _mm512_cvtepu16_epi32(_mm256_loadu_si256((const __m256i*)(blocks + i)));
    return Even(distance, i);
}
TS_INLINE __m512i EvenReversed(const int32_t* distance, const uint16_t* blocks, int32_t i) {
    if (blocks) return Reversed(Even(distance, blocks, i));
    return EvenReversed(distance, i);
}
inline bool Same(__m512i a, __m512i b) {
    return _mm512_cmpneq_epi32_mask(a, b) == 0;
}

// table[index] of each lane, by scalar reads (the gather is slower on the processors at hand).
inline __m512i Lookup(const int32_t* table, __m512i index) {
    alignas(64) int32_t at[kLanes];
    _mm512_store_si512(at, index);
    return _mm512_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]], table[at[4]],
                             table[at[5]], table[at[6]], table[at[7]], table[at[8]], table[at[9]],
                             table[at[10]], table[at[11]], table[at[12]], table[at[13]],
                             table[at[14]], table[at[15]]);
}

// trunc(p / 1024) of each 16-bit lane's product p = a b / 64, as C++ divides: the high product
// floors, and a negative quotient with a remainder (low product not 0) is raised by one.
inline __m512i TruncQuotients(__m512i a, __m512i b) {
    const __m512i high = _mm512_mulhi_epi16(a, b);
    const __m512i low = _mm512_mullo_epi16(a, b);
    // 1 where the low product is not 0, kept where the quotient is negative.
    const __m512i raise =
        _mm512_and_si512(_mm512_min_epu16(low, _mm512_set1_epi16(1)), _mm512_srai_epi16(high, 15));
    return _mm512_add_epi16(high, raise);
}

// One block row's corners (and, with a bottom row, its mirror row's). The sine and cosine are
// read x 16 and the distances from the centre x 4, so that each high product is the quotient
// by 1024. Every value fits 16 bits: the frame's sizes and the table's largest value are checked
// before (see Fits), and one wrap lands inside.
class Corners {
public:
    Corners(int32_t* top, int32_t* bottom, const int32_t* distanceTop,
            const int32_t* distanceBottom, int32_t y, const WhirlFrame& f)
        : m_top(top),
          m_bottom(bottom),
          m_distanceTop(distanceTop),
          m_distanceBottom(distanceBottom),
          m_f(f) {
        if (f.blockDistances) {
            const int32_t blocks = (f.width + 1) / 2;
            m_blocksTop = f.blockDistances + size_t(y / 2) * size_t(blocks);
            if (bottom)
                m_blocksBottom = f.blockDistances + size_t((f.height - y) / 2) * size_t(blocks);
        }
        const int32_t dy = y - f.height / 2;
        m_dyTop = Pair16(4 * dy, 4 * dy);
        m_dyBottom = Pair16(-4 * dy, -4 * dy);
        m_centre = Pair16(f.width / 2, f.height / 2);
        m_one = _mm512_set1_epi16(1);
        m_span = Pair16(f.width - 2, f.height - 2);
        m_scale = Pair16(f.bpp, f.pitch);
        m_progress = _mm512_set1_epi32(int32_t(f.progress));
        // Lane k: dx = 2k - w / 2 as (4 dx, -4 dx).
        const __m512i dx = _mm512_slli_epi32(
            _mm512_add_epi32(
                _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30),
                _mm512_set1_epi32(-(f.width / 2))),
            2);
        m_dx = _mm512_mask_blend_epi16(
            0xAAAAAAAA, dx, _mm512_slli_epi32(_mm512_sub_epi32(_mm512_setzero_si512(), dx), 16));
    }

    // Blocks i .. i + 15 of both rows and, with `mirrors`, their mirrors w / 2 - i - 15 ..
    // w / 2 - i about the centre column; the caller keeps every distance read inside the row.
    TS_INLINE void Column(int32_t i, bool mirrors) {
        const __m512i even = Even(m_distanceTop, m_blocksTop, i);
        __m512i x, yTerms;
        Terms(even, i, m_dyTop, x, yTerms);
        const __m512i down = _mm512_add_epi16(m_centre, yTerms);
        const __m512i up = _mm512_sub_epi16(m_centre, yTerms);
        Store(m_top + i, _mm512_add_epi16(down, x));
        if (m_bottom) {
            if (Same(Even(m_distanceBottom, m_blocksBottom, i), even))
                Store(m_bottom + i, _mm512_add_epi16(up, x));
            else
                Direct(m_bottom, m_distanceBottom, m_blocksBottom, m_dyBottom, i);
        }
        if (!mirrors) return;
        const int32_t mirror = m_f.width / 2 - i - (kLanes - 1);
        if (Same(EvenReversed(m_distanceTop, m_blocksTop, mirror), even))
            Store(m_top + mirror, Reversed(_mm512_sub_epi16(down, x)));
        else
            Direct(m_top, m_distanceTop, m_blocksTop, m_dyTop, mirror);
        if (!m_bottom) return;
        if (Same(EvenReversed(m_distanceBottom, m_blocksBottom, mirror), even))
            Store(m_bottom + mirror, Reversed(_mm512_sub_epi16(up, x)));
        else
            Direct(m_bottom, m_distanceBottom, m_blocksBottom, m_dyBottom, mirror);
    }

private:
    TS_INLINE void Direct(int32_t* out, const int32_t* distance, const uint16_t* blocks, __m512i dy,
                          int32_t i) {
        __m512i x, yTerms;
        Terms(Even(distance, blocks, i), i, dy, x, yTerms);
        Store(out + i, _mm512_add_epi16(_mm512_add_epi16(m_centre, yTerms), x));
    }

    // x = (dx cos, -dx sin) and y = (dy sin, dy cos), each term / 1024.
    TS_INLINE void Terms(__m512i distances, int32_t i, __m512i dy, __m512i& x, __m512i& y) const {
        // (sine, cosine) x 16 and (cosine, sine) x 16.
        __m512i sc, cs;
        if (!ByDistance(distances, sc, cs)) {
            const __m512i angle =
                _mm512_and_si512(_mm512_srli_epi32(_mm512_mullo_epi32(distances, m_progress), 8),
                                 _mm512_set1_epi32(1023));
            sc = _mm512_slli_epi16(Lookup(m_f.sinCos, angle), 4);
            cs = _mm512_rol_epi32(sc, 16);
        }
        x = TruncQuotients(cs, _mm512_add_epi16(m_dx, Pair16(8 * i, -8 * i)));
        y = TruncQuotients(sc, dy);
    }

    // The sines and cosines from the frame's tables by distance, as two 64-entry windows held in
    // registers: the distances of sixteen neighbouring blocks of a distance map lie within 31 of
    // the first one's. False (nothing read) where some distance lies outside the window.
    TS_INLINE bool ByDistance(__m512i distances, __m512i& sc, __m512i& cs) const {
        const int32_t first = _mm_cvtsi128_si32(_mm512_castsi512_si128(distances));
        if (uint32_t(first) >= uint32_t(m_f.distances)) return false;
        const int32_t base = first - 31;
        const __m512i index = _mm512_sub_epi32(distances, _mm512_set1_epi32(base));
        const __mmask16 inside =
            _mm512_mask_cmplt_epu32_mask(_mm512_cmplt_epu32_mask(index, _mm512_set1_epi32(64)),
                                         distances, _mm512_set1_epi32(m_f.distances));
        if (inside != 0xFFFF) return false;
        const __m512i words = _mm512_or_si512(index, _mm512_slli_epi32(index, 16));
        const int16_t* sn = m_f.sinByDistance + base;
        const int16_t* cn = m_f.cosByDistance + base;
        const __m512i s =
            _mm512_permutex2var_epi16(_mm512_loadu_si512(sn), words, _mm512_loadu_si512(sn + 32));
        const __m512i c =
            _mm512_permutex2var_epi16(_mm512_loadu_si512(cn), words, _mm512_loadu_si512(cn + 32));
        sc = _mm512_slli_epi16(_mm512_mask_blend_epi16(0xAAAAAAAA, s, c), 4);
        cs = _mm512_slli_epi16(_mm512_mask_blend_epi16(0xAAAAAAAA, c, s), 4);
        return true;
    }

    // One wrap of each coordinate, then the byte offset row pitch + column bpp.
    TS_INLINE void Store(int32_t* out, __m512i corner) const {
        const __mmask32 under = _mm512_cmplt_epi16_mask(corner, m_one);
        const __mmask32 over = _mm512_cmpge_epi16_mask(corner, m_span);
        corner = _mm512_mask_add_epi16(corner, under, corner, m_span);
        corner = _mm512_mask_sub_epi16(corner, over, corner, m_span);
        _mm512_storeu_si512(out, _mm512_madd_epi16(corner, m_scale));
    }

    int32_t* m_top;
    int32_t* m_bottom;
    const int32_t* m_distanceTop;
    const int32_t* m_distanceBottom;
    const uint16_t* m_blocksTop = nullptr;  // the rows' block distances, when the frame has them
    const uint16_t* m_blocksBottom = nullptr;
    const WhirlFrame& m_f;
    __m512i m_dyTop, m_dyBottom, m_centre, m_one, m_span, m_scale, m_progress, m_dx;
};

// Whether the 16-bit form holds every value of the frame: 4 dx, 4 dy and 16 x the table's values
// fit 16 bits, as do the row pitch and the corners before their one wrap (which lie within twice
// the size).
bool Fits(const WhirlFrame& f) {
    return f.wrapOnce && f.width <= 8190 && f.height <= 8190 && f.largest <= 2047 &&
           f.pitch >= -32768 && f.pitch <= 32767;
}

// Both rows of the blocks first .. end - 1 of n (bottom null: the top row only), whole vectors
// while their distances lie inside the row, the rest by the plain kernel.
void Range(Corners& corners, int32_t* top, int32_t* bottom, const int32_t* distanceTop,
           const int32_t* distanceBottom, int32_t y, int32_t first, int32_t end, int32_t n,
           const WhirlFrame& f) {
    int32_t i = first;
    for (; i + kLanes <= end && 2 * (i + kLanes) <= f.width; i += kLanes) corners.Column(i, false);
    // A short rest as one vector reaching over its neighbours (which get their own values again):
    // the plain kernel costs more than a vector for even one block.
    const int32_t last = std::min(n, f.width / 2) - kLanes;
    if (i < end && last >= 0) {
        const int32_t at = std::min(i, last);
        if (at + kLanes >= end) return corners.Column(at, false);
    }
    geometry_plain::WhirlOffsetsFrom(top, distanceTop, y, i, end, f);
    if (bottom) geometry_plain::WhirlOffsetsFrom(bottom, distanceBottom, f.height - y, i, end, f);
}

void Rows(int32_t* top, int32_t* bottom, const int32_t* distanceTop, const int32_t* distanceBottom,
          int32_t y, int32_t n, const WhirlFrame& f) {
    Corners corners(top, bottom, distanceTop, distanceBottom, y, f);
    const int32_t half = f.width / 2;
    if (f.width % 2 != 0 || n != half)
        return Range(corners, top, bottom, distanceTop, distanceBottom, y, 0, n, n, f);
    // Blocks from `right` on (dx > 0) with their mirrors 1 .. half - right, the rest alone.
    const int32_t right = (half + 2) / 2;
    int32_t end = right;
    for (; end + kLanes <= half; end += kLanes) corners.Column(end, true);
    // A last vector ending on the last block overlaps the one before (the same values again).
    if (end < half && half - kLanes >= right) corners.Column(half - kLanes, true), end = half;
    Range(corners, top, bottom, distanceTop, distanceBottom, y, 0, half - end + 1, n, f);
    Range(corners, top, bottom, distanceTop, distanceBottom, y, half - right + 1, right, n, f);
    Range(corners, top, bottom, distanceTop, distanceBottom, y, end, half, n, f);
}

void WhirlOffsets(int32_t* offset, const int32_t* distance, int32_t y, int32_t n,
                  const WhirlFrame& f) {
    if (!Fits(f)) return kAvx2GeometryKernels.whirlOffsets(offset, distance, y, n, f);
    Rows(offset, nullptr, distance, nullptr, y, n, f);
}

void WhirlOffsetsMirrored(int32_t* top, int32_t* bottom, const int32_t* distanceTop,
                          const int32_t* distanceBottom, int32_t y, int32_t n,
                          const WhirlFrame& f) {
    if (!Fits(f)) {
        kAvx2GeometryKernels.whirlOffsets(top, distanceTop, y, n, f);
        kAvx2GeometryKernels.whirlOffsets(bottom, distanceBottom, f.height - y, n, f);
        return;
    }
    Rows(top, bottom, distanceTop, distanceBottom, y, n, f);
}

// --- The twist cross-faded with B ---

constexpr int32_t kMixBlocks = 8;  // blocks (two 4-byte pixels each) per vector

// The two pixels of each of eight blocks, each pair an 8-byte read at base + offset[i], merged
// into place as broadcast reads (which take no shuffle), four to a half.
TS_INLINE __m512i GatherBlocks(const uint8_t* base, const int32_t* offset) {
    auto at = [&](int32_t i) {
        long long v;
        std::memcpy(&v, base + offset[i], 8);
        return v;
    };
    __m256i a = _mm256_maskz_set1_epi64(0x1, at(0));
    __m256i b = _mm256_maskz_set1_epi64(0x1, at(4));
    a = _mm256_mask_set1_epi64(a, 0x2, at(1));
    b = _mm256_mask_set1_epi64(b, 0x2, at(5));
    a = _mm256_mask_set1_epi64(a, 0x4, at(2));
    b = _mm256_mask_set1_epi64(b, 0x4, at(6));
    a = _mm256_mask_set1_epi64(a, 0x8, at(3));
    b = _mm256_mask_set1_epi64(b, 0x8, at(7));
    return _mm512_inserti64x4(_mm512_zextsi256_si512(a), b, 1);
}

// The cross-fade of the twisted bytes x with B's bytes y at a constant rate 1..254. The even and
// odd bytes of each 16-bit lane are worked apart, by shifts and masks rather than shuffles.
struct MixRule {
    __m512i c;        // exact rule: ceil(r 65536 / 255)
    __m512i weights;  // shifted rule: the signed byte weights of x and y (see Mix)
};

// kFromB: for the shifted rule from rate 128 on, the result is y, not x, plus the quotient.
template <bool kExact, bool kFromB>
TS_INLINE __m512i Mix(__m512i x, __m512i y, const MixRule& rule) {
    if constexpr (kExact) {
        // x - floor(x r / 255) + floor(y r / 255), each quotient one high product.
        const __m512i low = _mm512_set1_epi16(0x00FF);
        const __m512i xe = _mm512_and_si512(x, low), xo = _mm512_srli_epi16(x, 8);
        const __m512i ye = _mm512_and_si512(y, low), yo = _mm512_srli_epi16(y, 8);
        const __m512i e = _mm512_add_epi16(_mm512_sub_epi16(xe, _mm512_mulhi_epu16(xe, rule.c)),
                                           _mm512_mulhi_epu16(ye, rule.c));
        const __m512i o = _mm512_add_epi16(_mm512_sub_epi16(xo, _mm512_mulhi_epu16(xo, rule.c)),
                                           _mm512_mulhi_epu16(yo, rule.c));
        return _mm512_or_si512(e, _mm512_slli_epi16(o, 8));
    } else {
        // (x (255 - r) + y r) >> 8 is x + floor(t / 256) with t = y r - x (r + 1) for r < 128,
        // and y + floor(t / 256) with t = x (255 - r) - y (256 - r) above: one paired product of
        // the unsigned bytes (x, y) with signed weights, in -32640 .. 32385, so nothing
        // saturates, and the quotient's byte added to x or y wraps to the result.
        const __mmask64 odd = 0xAAAAAAAAAAAAAAAAull;
        const __m512i even = _mm512_mask_blend_epi8(odd, x, _mm512_slli_epi16(y, 8));
        const __m512i odds = _mm512_mask_blend_epi8(odd, _mm512_srli_epi16(x, 8), y);
        const __m512i te = _mm512_maddubs_epi16(even, rule.weights);
        const __m512i to = _mm512_maddubs_epi16(odds, rule.weights);
        const __m512i quotients = _mm512_ternarylogic_epi32(_mm512_srli_epi16(te, 8), to,
                                                            _mm512_set1_epi16(short(0xFF00)), 0xF8);
        return _mm512_add_epi8(kFromB ? y : x, quotients);
    }
}

template <bool kExact, bool kFromB>
int32_t MixBlocks(uint8_t* d0, uint8_t* d1, const uint8_t* b0, const uint8_t* b1,
                  const uint8_t* src, intptr_t pitch, const int32_t* offset, int32_t pairs,
                  int32_t rate) {
    MixRule rule;
    rule.c = _mm512_set1_epi16(short((uint32_t(rate) * 65536 + 254) / 255));
    const int32_t wx = kFromB ? 255 - rate : -(rate + 1);
    const int32_t wy = kFromB ? -(256 - rate) : rate;
    rule.weights = _mm512_set1_epi16(short((uint32_t(wx) & 255) | ((uint32_t(wy) & 255) << 8)));
    const uint8_t* below = src + pitch;
    int32_t i = 0;
    for (; i + kMixBlocks <= pairs; i += kMixBlocks) {
        const intptr_t at = intptr_t(8) * i;
        // The offsets are read once for both rows (the stores could otherwise alias them).
        int32_t o[kMixBlocks];
        std::memcpy(o, offset + i, sizeof o);
        const __m512i x0 = GatherBlocks(src, o);
        if (d1) {
            const __m512i x1 = GatherBlocks(below, o);
            _mm512_storeu_si512(d0 + at,
                                Mix<kExact, kFromB>(x0, _mm512_loadu_si512(b0 + at), rule));
            _mm512_storeu_si512(d1 + at,
                                Mix<kExact, kFromB>(x1, _mm512_loadu_si512(b1 + at), rule));
        } else {
            _mm512_storeu_si512(d0 + at,
                                Mix<kExact, kFromB>(x0, _mm512_loadu_si512(b0 + at), rule));
        }
    }
    return i;
}

int32_t WhirlMix(uint8_t* d0, uint8_t* d1, const uint8_t* b0, const uint8_t* b1, const uint8_t* src,
                 intptr_t pitch, const int32_t* offset, int32_t pairs, int32_t rate, bool exact) {
    if (rate <= 0 || rate >= 255) return 0;
    if (exact) return MixBlocks<true, false>(d0, d1, b0, b1, src, pitch, offset, pairs, rate);
    return rate >= 128 ? MixBlocks<false, true>(d0, d1, b0, b1, src, pitch, offset, pairs, rate)
                       : MixBlocks<false, false>(d0, d1, b0, b1, src, pitch, offset, pairs, rate);
}

}  // namespace

void UseAvx512WhirlKernels(GeometryKernels& k) {
    k.whirlOffsets = WhirlOffsets;
    k.whirlOffsetsMirrored = WhirlOffsetsMirrored;
    k.whirlMix = WhirlMix;
}

}  // namespace tessaroy
