// The row kernels behind the pixel operations: a plain reference written straight from the
// formulas, and vector versions (SSE2, AVX2) chosen at run time from the processor. Every vector
// kernel gives the reference's bytes exactly; only the speed differs.
#pragma once

#include <cstdint>

namespace tessaroy {

// A row kernel works on one row segment of `w` pixels; 16-bit kernels take the format code (555
// or 565), byte kernels the bytes per pixel (3 or 4). Weights and rates are 0..255.
struct PixelKernels {
    // Source over destination with one alpha byte per pixel.
    void (*alpha16)(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t format);
    void (*alphaPlain)(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t bpp);
    void (*alphaMmx)(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t bpp);
    // alphaMmx over another row: d = under, then s blended over it (d may be under). The other
    // alpha blends over another row are map16 and mapPlain, whose rules are those of alpha16 and
    // alphaPlain.
    void (*alphaMmxOver)(uint8_t* d, const uint8_t* under, const uint8_t* s, const uint8_t* a,
                         int32_t w, int32_t bpp);
    // dst = mix of A and B at a constant rate 1..254.
    void (*cross16Plain)(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                         int32_t format);
    void (*cross16Mmx)(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                       int32_t format);
    void (*crossPlain)(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                       int32_t bpp);
    void (*crossMmx)(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                     int32_t bpp);
    // dst = mix of A and B with one weight byte per pixel.
    void (*map16)(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
                  int32_t format);
    void (*mapPlain)(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
                     int32_t bpp);
    void (*mapMmx)(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
                   int32_t bpp);
    // mapMmx's bytes where every weight is 0, over `bytes` bytes from the start of a group:
    // whole eight-byte groups are (a x 255) >> 8, a byte less but 0 kept; the last bytes % 8
    // are copied (the exact rule's tail). dst may be a.
    void (*mapMmxClear)(uint8_t* dst, const uint8_t* a, int32_t bytes);
    // Copies every source pixel that is not the colour key.
    void (*key16)(uint8_t* d, const uint8_t* s, int32_t w, int32_t format);
    void (*key24)(uint8_t* d, const uint8_t* s, int32_t w);
    void (*key32)(uint8_t* d, const uint8_t* s, int32_t w);
    // Blends every pixel toward a colour at rate 0..255.
    void (*tint16)(uint8_t* d, int32_t w, int32_t rate, uint8_t red, uint8_t green, uint8_t blue,
                   int32_t format);
    void (*tintBytes)(uint8_t* d, int32_t w, int32_t rate, uint8_t red, uint8_t green, uint8_t blue,
                      int32_t bpp);
    // d = s brightened by a level 0..255, saturating (d may be s): each field of a 16-bit pixel
    // gains the level's field of the grey Pack16(level, level, level) and bit 15 of 555 is
    // cleared; every byte of the other formats (the fourth of 8888 too) gains the level.
    void (*bright16)(uint8_t* d, const uint8_t* s, int32_t w, int32_t level, int32_t format);
    void (*brightBytes)(uint8_t* d, const uint8_t* s, int32_t bytes, int32_t level);
};

// kAvx512 is AVX-512 with its byte, word and vector-length extensions (F, BW, DQ, VL).
enum class KernelLevel : int32_t { kReference = 0, kSse2 = 1, kAvx2 = 2, kAvx512 = 3 };

// The kernels in use: the best level the processor supports, unless the plain ones are forced
// (ForcePlainKernels, or TESSAROY_PLAIN_KERNELS=1 in the environment at the first call).
const PixelKernels& ActiveKernels();
KernelLevel ActiveKernelLevel();
void ForcePlainKernels(bool on);
// The level the environment setting asks for: the reference kernels for "1", else the best.
KernelLevel LevelForSetting(const char* plainKernels);

// Chooses a level (clamped to what the processor supports); answers the level now in use.
KernelLevel SetKernelLevel(KernelLevel level);
bool KernelLevelSupported(KernelLevel level);
const PixelKernels& KernelsFor(KernelLevel level);

// The tables of each level, defined in their own files.
extern const PixelKernels kReferenceKernels;
extern const PixelKernels kSse2Kernels;
extern const PixelKernels kAvx2Kernels;
// Built on first use (its kernels hand the pixels after their last block to the AVX2 table).
const PixelKernels& Avx512Kernels();

}  // namespace tessaroy
