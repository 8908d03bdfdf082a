// Pixel memory for bitmaps, surfaces and planes, from malloc and calloc: a zeroed block comes
// as fresh pages from the system when it is large, which take no memory until drawn on, so a
// picture never drawn costs nothing; a block the caller fills at once is left as it comes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tessaroy {

struct PixelBlockFree {
    void operator()(uint8_t* p) const { std::free(p); }
};
using PixelBlock = std::unique_ptr<uint8_t[], PixelBlockFree>;

// Null when the memory cannot be had.
inline PixelBlock AllocatePixelBlock(size_t bytes, bool zeroed) {
    if (bytes == 0) bytes = 1;
    return PixelBlock(static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes)));
}

}  // namespace tessaroy
