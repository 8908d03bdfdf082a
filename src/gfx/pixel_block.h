// Pixel memory for bitmaps, surfaces and planes, from malloc and calloc: a zeroed block comes
// as fresh pages from the system when it is large, which take no memory until drawn on, so a
// picture never drawn costs nothing; a block the caller fills at once is left as it comes.
// Blocks start on a 64-byte line (a large block from malloc starts 16 bytes into its page), so
// that rows whose pitch is a multiple of 64 never split a vector of the widest kernels between
// two cache lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tessaroy {

constexpr size_t kPixelBlockAlignment = 64;

// The byte before a block holds how far it lies from what malloc gave (1..64).
struct PixelBlockFree {
    void operator()(uint8_t* p) const { std::free(p - p[-1]); }
};
using PixelBlock = std::unique_ptr<uint8_t[], PixelBlockFree>;

// Null when the memory cannot be had.
inline PixelBlock AllocatePixelBlock(size_t bytes, bool zeroed) {
    if (bytes == 0) bytes = 1;
    if (bytes > SIZE_MAX - kPixelBlockAlignment) return nullptr;
    const size_t total = bytes + kPixelBlockAlignment;
    auto* base = static_cast<uint8_t*>(zeroed ? std::calloc(total, 1) : std::malloc(total));
    if (!base) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    const size_t gap = kPixelBlockAlignment - start % kPixelBlockAlignment;  // 1..64
    base[gap - 1] = static_cast<uint8_t>(gap);
    return PixelBlock(base + gap);
}

}  // namespace tessaroy
