// The reference row kernels, straight from the formulas. The vector kernels call them for the
// pixels that do not fill a whole vector.
#pragma once

#include <cstdint>

namespace tessaroy {

namespace ref {

void Alpha16(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t format);
void AlphaPlain(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t bpp);
// The MMX path groups a row's bytes in eights from the first byte given, which must therefore be
// the row's first byte or lie a multiple of 8 bytes after it.
void AlphaMmx(uint8_t* d, const uint8_t* s, const uint8_t* a, int32_t w, int32_t bpp);
void AlphaMmxOver(uint8_t* d, const uint8_t* under, const uint8_t* s, const uint8_t* a, int32_t w,
                  int32_t bpp);
void Cross16Plain(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                  int32_t format);
void Cross16Mmx(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                int32_t format);
void CrossPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
                int32_t bpp);
void CrossMmx(uint8_t* dst, const uint8_t* a, const uint8_t* b, int32_t w, int32_t rate,
              int32_t bpp);
void Map16(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
           int32_t format);
void MapPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
              int32_t bpp);
void MapMmx(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* m, int32_t w,
            int32_t bpp);
void MapMmxClear(uint8_t* dst, const uint8_t* a, int32_t bytes);
void Key16(uint8_t* d, const uint8_t* s, int32_t w, int32_t format);
void Key24(uint8_t* d, const uint8_t* s, int32_t w);
void Key32(uint8_t* d, const uint8_t* s, int32_t w);
void Tint16(uint8_t* d, int32_t w, int32_t rate, uint8_t red, uint8_t green, uint8_t blue,
            int32_t format);
void TintBytes(uint8_t* d, int32_t w, int32_t rate, uint8_t red, uint8_t green, uint8_t blue,
               int32_t bpp);
void Bright16(uint8_t* d, const uint8_t* s, int32_t w, int32_t level, int32_t format);
void BrightBytes(uint8_t* d, const uint8_t* s, int32_t bytes, int32_t level);

}  // namespace ref

}  // namespace tessaroy
