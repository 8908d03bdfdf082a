// The row kernels built for AVX-512; chosen only when the processor reports it. The 16-bit
// kernels, the keyed copies and the byte brightening are the generic ones at 64 bytes; the byte
// blends are those of AVX2 until they have 64-byte forms of their own.
#define TS_VECTOR_BYTES 64
#define TS_KERNEL_TABLE kAvx512Generic
#include "effects/pixel_kernels_simd.inc"

namespace tessaroy {

const PixelKernels& Avx512Kernels() {
    static const PixelKernels kernels = [] {
        PixelKernels k = kAvx2Kernels;
        const PixelKernels& g = kAvx512Generic;
        k.alpha16 = g.alpha16;
        k.cross16Plain = g.cross16Plain;
        k.cross16Mmx = g.cross16Mmx;
        k.map16 = g.map16;
        k.mapMmxClear = g.mapMmxClear;
        k.key16 = g.key16;
        k.key32 = g.key32;
        k.tint16 = g.tint16;
        k.bright16 = g.bright16;
        k.brightBytes = g.brightBytes;
        return k;
    }();
    return kernels;
}

}  // namespace tessaroy
