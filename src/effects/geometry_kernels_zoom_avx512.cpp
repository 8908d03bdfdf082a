// The zoom kernels built for AVX-512 (F, BW, DQ, VL); chosen only when the processor reports it.
// Sixteen columns are one step. The two pixels a column reads are picked out of one or two
// registers holding the source window under the step (a zoom above one half reads at most 32
// pixels for 16 columns), so no per-column loads stand in the filter. A filtered row is laid out
// for the blend: per step the blue and red values of its columns as 16-bit lanes (blue low), then
// green and alpha, both runs as wide as the step; after the 4 n values one 16-bit word per step
// whose bit i says that column's top-left alpha byte is 0. The blend reads what this filter wrote.
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "effects/geometry_kernels.h"
#include "platform/pixel_view.h"

// GCC 12 takes the undefined first operand of some masked intrinsics for an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace tessaroy {

namespace {

constexpr int32_t kStep = 16;

inline __mmask16 FirstLanes(int32_t m) {
    return m >= 16 ? __mmask16(0xFFFF) : m <= 0 ? __mmask16(0) : __mmask16((1u << m) - 1);
}
inline __mmask64 FirstBytes(int32_t m) {
    return m >= 64 ? ~__mmask64{0} : (__mmask64{1} << m) - 1;
}

// 16 pixels of 3 bytes (48 bytes from p, nothing read past the m-th pixel) as 32-bit lanes with
// a 0 fourth byte, and back.
inline __m512i LoadThree(const uint8_t* p, int32_t m) {
    const __m512i bytes = _mm512_maskz_loadu_epi8(FirstBytes(3 * m), p);
    const __m512i lanes = _mm512_permutexvar_epi32(
        _mm512_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12), bytes);
    return _mm512_shuffle_epi8(lanes, _mm512_set4_epi32(int(0xFF0B0A09), int(0xFF080706),
                                                        int(0xFF050403), int(0xFF020100)));
}
inline void StoreThree(uint8_t* p, __m512i v, int32_t m) {
    const __m512i packed = _mm512_shuffle_epi8(
        v, _mm512_set4_epi32(int(0xFFFFFFFF), 0x0E0D0C0A, 0x09080605, 0x04020100));
    const __m512i run = _mm512_permutexvar_epi32(
        _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15), packed);
    if (m < 16) return _mm512_mask_storeu_epi8(p, FirstBytes(3 * m), run);
    // A masked store counts as 64 bytes: the next step's read would wait for it.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(run));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(run, 2));
}

// Each source pixel with its alpha byte on top: bits 24..31 for 3- and 4-byte pixels, 16..23
// for 16-bit ones; one more pixel repeats the last.
template <int32_t kBpp>
void Expand(uint32_t* row, const uint8_t* pixels, const uint8_t* alphas, int32_t sw) {
    for (int32_t j = 0; j < sw; j += kStep) {
        const int32_t m = std::min(kStep, sw - j);
        const __mmask16 k = FirstLanes(m);
        __m512i p;
        if constexpr (kBpp == 4)
            p = _mm512_and_si512(_mm512_maskz_loadu_epi32(k, pixels + 4 * j),
                                 _mm512_set1_epi32(0x00FFFFFF));
        else if constexpr (kBpp == 3)
            p = LoadThree(pixels + 3 * j, m);
        else
            p = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(k, pixels + 2 * j));
        const __m512i a = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(k, alphas + j));
        const __m512i v = _mm512_or_si512(p, _mm512_slli_epi32(a, kBpp == 2 ? 16 : 24));
        if (m == kStep)
            _mm512_storeu_si512(row + j, v);
        else
            _mm512_mask_storeu_epi32(row + j, k, v);
    }
    row[sw] = row[sw - 1];
}

void ZoomExpand(uint32_t* row, const uint8_t* pixels, const uint8_t* alphas, int32_t sw,
                int32_t bpp) {
    if (bpp == 4) return Expand<4>(row, pixels, alphas, sw);
    if (bpp == 3) return Expand<3>(row, pixels, alphas, sw);
    if (bpp == 2) return Expand<2>(row, pixels, alphas, sw);
    geometry_plain::ZoomExpand(row, pixels, alphas, sw, bpp);
}

// The columns' weights as the filter reads them, per step of m columns at 34 values a step:
// m 32-bit lanes holding twice ceil(fx 65536 / 255) = 257 fx + (fx > 0) (right-hand weight;
// the left-hand one is 1 minus it, 16-bit), then the bits of the columns whose fx is 0 (the
// left pixel itself) and of those whose fx is 255 (the right one): a weight of 255 has no
// 16-bit multiplier. A step is read before it is written over, and written at or below it.
void ZoomColumns(uint16_t* fx4, int32_t n) {
    const __m512i everyOther = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24,
                                                 26, 28, 30);
    const __m512i one = _mm512_set1_epi16(1), by257 = _mm512_set1_epi16(257);
    for (int32_t c = 0, s = 0; c < n; c += kStep, ++s) {
        const int32_t m = std::min(kStep, n - c);
        // The 32-bit lane 2 i of fx4 holds column i's fx twice.
        const __m512i f0 = _mm512_maskz_loadu_epi16(
            m >= 8 ? ~__mmask32{0} : __mmask32((1u << (4 * m)) - 1), fx4 + 4 * c);
        const __m512i f1 =
            m > 8 ? _mm512_maskz_loadu_epi16(
                        m >= 16 ? ~__mmask32{0} : __mmask32((1u << (4 * (m - 8))) - 1),
                        fx4 + 4 * c + 32)
                  : _mm512_setzero_si512();
        const __m512i h = _mm512_permutex2var_epi32(f0, everyOther, f1);
        const __m512i kh = _mm512_add_epi16(_mm512_mullo_epi16(h, by257), _mm512_min_epu16(h, one));
        const __mmask16 left = _mm512_cmpeq_epi32_mask(h, _mm512_setzero_si512());
        const __mmask16 right = _mm512_cmpeq_epi32_mask(h, _mm512_set1_epi32(0x00FF00FF));
        uint16_t* o = fx4 + 34 * size_t(s);
        _mm512_mask_storeu_epi32(o, FirstLanes(m), kh);
        o[2 * m] = uint16_t(left & FirstLanes(m));
        o[2 * m + 1] = uint16_t(right & FirstLanes(m));
    }
}

// The expanded row's values at iu and iu + 1 of the m (1..16) columns from c: picked out of
// the window under the step when it spans at most 64 pixels (the columns rise along the row),
// else gathered (gathers are slower here than the four-register window). Out of line, its
// results went through memory: the 8888 copy took 205 us in place of 173.
__attribute__((always_inline)) inline void Pairs(const uint32_t* row, const int32_t* iu, int32_t c,
                                                 int32_t m, __m512i& p, __m512i& q) {
    const __mmask16 k = FirstLanes(m);
    const __m512i cols = _mm512_maskz_loadu_epi32(k, iu + c);
    const int32_t base = iu[c], span = iu[c + m - 1] + 2 - base;
    const __m512i at = _mm512_maskz_sub_epi32(k, cols, _mm512_set1_epi32(base));
    const __m512i next = _mm512_add_epi32(at, _mm512_set1_epi32(1));
    if (span <= kStep) {
        const __m512i w = _mm512_maskz_loadu_epi32(FirstLanes(span), row + base);
        p = _mm512_permutexvar_epi32(at, w);
        q = _mm512_permutexvar_epi32(next, w);
    } else if (span <= 2 * kStep) {
        const __m512i w0 = _mm512_loadu_si512(row + base);
        const __m512i w1 = _mm512_maskz_loadu_epi32(FirstLanes(span - kStep), row + base + kStep);
        p = _mm512_permutex2var_epi32(w0, at, w1);
        q = _mm512_permutex2var_epi32(w0, next, w1);
    } else if (span <= 4 * kStep) {
        const __m512i w0 = _mm512_loadu_si512(row + base);
        const __m512i w1 = _mm512_loadu_si512(row + base + kStep);
        const __m512i w2 =
            _mm512_maskz_loadu_epi32(FirstLanes(span - 2 * kStep), row + base + 2 * kStep);
        const __m512i w3 =
            _mm512_maskz_loadu_epi32(FirstLanes(span - 3 * kStep), row + base + 3 * kStep);
        // Each pair of registers by the low five bits of the index, then the right pair.
        const __m512i far = _mm512_set1_epi32(2 * kStep);
        p = _mm512_mask_mov_epi32(_mm512_permutex2var_epi32(w0, at, w1),
                                  _mm512_cmpge_epi32_mask(at, far),
                                  _mm512_permutex2var_epi32(w2, at, w3));
        q = _mm512_mask_mov_epi32(_mm512_permutex2var_epi32(w0, next, w1),
                                  _mm512_cmpge_epi32_mask(next, far),
                                  _mm512_permutex2var_epi32(w2, next, w3));
    } else {
        p = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), k, cols, row, 4);
        q = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), k, cols, row + 1, 4);
    }
}

void ZoomFilter(uint16_t* out, const uint32_t* row, const int32_t* iu, const uint16_t* weights,
                int32_t n) {
    uint16_t* skipWords = out + 4 * size_t(n);
    const __m512i low = _mm512_set1_epi32(0x00FF00FF);
    const __m512i one = _mm512_set1_epi16(1);
    for (int32_t c = 0, s = 0; c < n; c += kStep, ++s) {
        const int32_t m = std::min(kStep, n - c);
        const __mmask16 k = FirstLanes(m);
        __m512i p, q;
        Pairs(row, iu, c, m, p, q);
        const uint16_t* wt = weights + 34 * size_t(s);
        const __m512i kh = _mm512_maskz_loadu_epi32(k, wt);
        const __m512i kg = _mm512_sub_epi16(one, kh);
        const __mmask16 left = wt[2 * m], right = wt[2 * m + 1];
        const __m512i pl = _mm512_and_si512(p, low), ph = _mm512_srli_epi16(p, 8);
        const __m512i ql = _mm512_and_si512(q, low), qh = _mm512_srli_epi16(q, 8);
        __m512i fl = _mm512_add_epi16(_mm512_mulhi_epu16(pl, kg), _mm512_mulhi_epu16(ql, kh));
        __m512i fh = _mm512_add_epi16(_mm512_mulhi_epu16(ph, kg), _mm512_mulhi_epu16(qh, kh));
        fl = _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(fl, left, pl), right, ql);
        fh = _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(fh, left, ph), right, qh);
        uint16_t* o = out + 4 * size_t(c);
        if (m == kStep) {
            _mm512_storeu_si512(o, fl);
            _mm512_storeu_si512(o + 2 * kStep, fh);
        } else {
            _mm512_mask_storeu_epi32(o, k, fl);
            _mm512_mask_storeu_epi32(o + 2 * m, k, fh);
        }
        skipWords[s] = _mm512_mask_testn_epi32_mask(k, p, _mm512_set1_epi32(int(0xFF000000)));
    }
}

// kMode: 0 for fy 0 (the top row itself), 1 for fy 255 (the bottom row), 2 for the others, where
// floor(v w / 255) is one high product by a per-row constant.
template <int32_t kBpp, int kMode>
void BlendRow(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const uint16_t* top,
              const uint16_t* bottom, uint32_t fy, int32_t n) {
    const uint16_t* skipWords = top + 4 * size_t(n);
    const __m512i cg = _mm512_set1_epi16(short((uint32_t(255 - fy) * 65536 + 254) / 255));
    const __m512i ch = _mm512_set1_epi16(short((uint32_t(fy) * 65536 + 254) / 255));
    const __m512i low = _mm512_set1_epi32(0x00FF00FF);
    const __m512i one = _mm512_set1_epi16(1), ones = _mm512_set1_epi16(-1);
    // Byte 2 of each 32-bit lane of the green-alpha run (the alpha) four times: alpha x 257 in
    // each 16-bit lane.
    const __m512i alphaTwice =
        _mm512_set4_epi32(0x0E0E0E0E, 0x0A0A0A0A, 0x06060606, 0x02020202);
    for (int32_t c = 0, s = 0; c < n; c += kStep, ++s) {
        const int32_t m = std::min(kStep, n - c);
        const __mmask16 k = FirstLanes(m);
        // The fourth byte stays, and so does every pixel whose top-left alpha byte is 0: a step
        // of such pixels (a clear part of a sprite) is not read at all.
        const __mmask16 drawn = __mmask16(k & ~skipWords[s]);
        if (drawn == 0) continue;
        const uint16_t* t = top + 4 * size_t(c);
        const uint16_t* b = bottom + 4 * size_t(c);
        __m512i fl, fh;
        if constexpr (kMode == 0) {
            fl = _mm512_maskz_loadu_epi32(k, t), fh = _mm512_maskz_loadu_epi32(k, t + 2 * m);
        } else if constexpr (kMode == 1) {
            fl = _mm512_maskz_loadu_epi32(k, b), fh = _mm512_maskz_loadu_epi32(k, b + 2 * m);
        } else {
            const __m512i tl = _mm512_maskz_loadu_epi32(k, t), th = _mm512_maskz_loadu_epi32(k, t + 2 * m);
            const __m512i bl = _mm512_maskz_loadu_epi32(k, b), bh = _mm512_maskz_loadu_epi32(k, b + 2 * m);
            fl = _mm512_add_epi16(_mm512_mulhi_epu16(tl, cg), _mm512_mulhi_epu16(bl, ch));
            fh = _mm512_add_epi16(_mm512_mulhi_epu16(th, cg), _mm512_mulhi_epu16(bh, ch));
        }
        const __m512i a257 = _mm512_shuffle_epi8(fh, alphaTwice);
        // Alpha 255 takes the filtered value itself; below, w = ceil(alpha 65536 / 255).
        const __mmask32 opaque = _mm512_cmpeq_epi16_mask(a257, ones);
        const __m512i w = _mm512_add_epi16(a257, one);
        const __m512i dest = kBpp == 4 ? _mm512_maskz_loadu_epi32(k, d + 4 * c)
                                       : LoadThree(d + 3 * c, m);
        const __m512i dl = _mm512_and_si512(dest, low), dh = _mm512_srli_epi16(dest, 8);
        __m512i ml = _mm512_add_epi16(_mm512_sub_epi16(dl, _mm512_mulhi_epu16(dl, w)),
                                      _mm512_mulhi_epu16(fl, w));
        __m512i mh = _mm512_add_epi16(_mm512_sub_epi16(dh, _mm512_mulhi_epu16(dh, w)),
                                      _mm512_mulhi_epu16(fh, w));
        ml = _mm512_mask_mov_epi16(ml, opaque, fl);
        mh = _mm512_mask_mov_epi16(mh, opaque, fh);
        __m512i mixed = _mm512_or_si512(ml, _mm512_slli_epi16(mh, 8));
        if constexpr (kBpp == 4) {
            mixed = _mm512_mask_mov_epi8(dest, 0x7777777777777777, mixed);
            _mm512_mask_storeu_epi32(d + 4 * c, drawn, mixed);
        } else {
            StoreThree(d + 3 * c, _mm512_mask_mov_epi32(dest, drawn, mixed), m);
        }
        if (c < nAlpha) {
            const int32_t na = std::min(kStep, nAlpha - c);
            const __m128i added =
                _mm512_maskz_cvtepi32_epi8(drawn, a257);
            __m128i* at = reinterpret_cast<__m128i*>(dAlpha + c);
            if (na == kStep) {
                _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), added));
            } else {
                const __mmask16 ka = FirstLanes(na);
                _mm_mask_storeu_epi8(at, ka, _mm_adds_epu8(_mm_maskz_loadu_epi8(ka, at), added));
            }
        }
    }
}

template <int32_t kBpp>
void Blend(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const uint16_t* top, const uint16_t* bottom,
           uint32_t fy, int32_t n) {
    if (fy == 0)
        BlendRow<kBpp, 0>(d, dAlpha, nAlpha, top, bottom, fy, n);
    else if (fy == 255)
        BlendRow<kBpp, 1>(d, dAlpha, nAlpha, top, bottom, fy, n);
    else
        BlendRow<kBpp, 2>(d, dAlpha, nAlpha, top, bottom, fy, n);
}

void ZoomBlend(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const uint16_t* top,
               const uint16_t* bottom, uint32_t fy, int32_t n, int32_t bpp) {
    if (bpp == 4) return Blend<4>(d, dAlpha, nAlpha, top, bottom, fy, n);
    Blend<3>(d, dAlpha, nAlpha, top, bottom, fy, n);
}

// --- 16-bit pixels: one 32-bit lane per pixel, the fields in place ---

typedef int32_t S32 __attribute__((vector_size(64)));

inline S32 Lerp(S32 p, S32 q, S32 t) {
    return ((q - p) * t + 255 * (p + 1)) >> 8;
}
inline S32 AsS32(__m512i v) {
    return reinterpret_cast<S32>(v);
}
inline __m512i AsM(S32 v) {
    return reinterpret_cast<__m512i>(v);
}

template <int32_t kFormat>
constexpr int32_t kFieldMask[3] = {kFormat == kPixelFormat565 ? 0xF800 : 0x7C00,
                                   kFormat == kPixelFormat565 ? 0x07E0 : 0x03E0, 0x001F};

template <int32_t kFormat>
void Filter16(int32_t* out, int32_t stride, const uint32_t* row, const int32_t* iu,
              const uint16_t* fx4, int32_t n) {
    const __m512i everyOther = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24,
                                                 26, 28, 30);
    for (int32_t c = 0; c < n; c += kStep) {
        const int32_t m = std::min(kStep, n - c);
        const __mmask16 k = FirstLanes(m);
        __m512i pv, qv;
        Pairs(row, iu, c, m, pv, qv);
        const __m512i f0 = _mm512_maskz_loadu_epi16(
            m >= 8 ? ~__mmask32{0} : __mmask32((1u << (4 * m)) - 1), fx4 + 4 * c);
        const __m512i f1 =
            m > 8 ? _mm512_maskz_loadu_epi16(
                        m >= 16 ? ~__mmask32{0} : __mmask32((1u << (4 * (m - 8))) - 1),
                        fx4 + 4 * c + 32)
                  : _mm512_setzero_si512();
        const S32 t = AsS32(_mm512_permutex2var_epi32(f0, everyOther, f1)) & 0xFFFF;
        const S32 p = AsS32(pv), q = AsS32(qv);
        auto put = [&](int32_t run, S32 v) {
            _mm512_mask_storeu_epi32(out + size_t(run) * stride + c, k, AsM(v));
        };
        for (int f = 0; f < 3; ++f)
            put(f, Lerp(p & kFieldMask<kFormat>[f], q & kFieldMask<kFormat>[f], t));
        put(3, Lerp(p >> 16, q >> 16, t));
        put(4, (p | q) >> 16);
    }
}

void ZoomFilter16(int32_t* out, int32_t stride, const uint32_t* row, const int32_t* iu,
                  const uint16_t* fx4, int32_t n, int32_t format) {
    if (format == kPixelFormat565)
        Filter16<kPixelFormat565>(out, stride, row, iu, fx4, n);
    else
        Filter16<kPixelFormat555>(out, stride, row, iu, fx4, n);
}

template <int32_t kFormat>
void Blend16(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const int32_t* top,
             const int32_t* bottom, int32_t stride, uint32_t fy, int32_t n) {
    const S32 t = S32{} + int32_t(fy);
    for (int32_t c = 0; c < n; c += kStep) {
        const int32_t m = std::min(kStep, n - c);
        const __mmask16 k = FirstLanes(m);
        auto get = [&](const int32_t* from, int32_t run) {
            return AsS32(_mm512_maskz_loadu_epi32(k, from + size_t(run) * stride + c));
        };
        // Pixels whose four alpha bytes are all 0 stay.
        const __m512i either = AsM(get(top, 4) | get(bottom, 4));
        const __mmask16 drawn = _mm512_mask_test_epi32_mask(k, either, either);
        const S32 a = Lerp(get(top, 3), get(bottom, 3), t);
        const S32 pd = AsS32(_mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(k, d + 2 * c)));
        S32 result{};
        for (int f = 0; f < 3; ++f) {
            const int32_t mask = kFieldMask<kFormat>[f];
            result |= Lerp(pd & mask, Lerp(get(top, f), get(bottom, f), t), a) & mask;
        }
        _mm256_mask_storeu_epi16(d + 2 * c, drawn, _mm512_cvtepi32_epi16(AsM(result)));
        if (c < nAlpha) {
            const __mmask16 ka = FirstLanes(std::min(kStep, nAlpha - c));
            const __m128i added = _mm512_maskz_cvtepi32_epi8(drawn, AsM(a));
            _mm_mask_storeu_epi8(dAlpha + c, ka,
                                 _mm_adds_epu8(_mm_maskz_loadu_epi8(ka, dAlpha + c), added));
        }
    }
}

void ZoomBlend16(uint8_t* d, uint8_t* dAlpha, int32_t nAlpha, const int32_t* top,
                 const int32_t* bottom, int32_t stride, uint32_t fy, int32_t n, int32_t format) {
    if (format == kPixelFormat565)
        Blend16<kPixelFormat565>(d, dAlpha, nAlpha, top, bottom, stride, fy, n);
    else
        Blend16<kPixelFormat555>(d, dAlpha, nAlpha, top, bottom, stride, fy, n);
}

}  // namespace

void UseAvx512ZoomKernels(GeometryKernels& k) {
    // The three go together: the blend reads the filter's layout.
    k.zoomExpand = ZoomExpand;
    k.zoomFilter = ZoomFilter;
    k.zoomBlend = ZoomBlend;
    k.zoomColumns = ZoomColumns;
    k.zoomFilter16 = ZoomFilter16;
    k.zoomBlend16 = ZoomBlend16;
}

}  // namespace tessaroy
