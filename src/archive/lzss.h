// LZSS as the archives store it: a 4,096-byte ring that starts zero-filled with its write
// position at 0xFEE; groups of one flag byte (least significant bit first, 1 = literal) and up to
// eight items; a reference is two bytes giving a 12-bit ring position and a length of 3 to 18.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaroy {

// Decodes until exactly outSize bytes are produced; a last reference that would run past the
// end is cut there. Bytes of `in` after that are ignored. Returns false when the input ends
// first (the output then holds what was decoded). Never reads or writes outside the buffers.
// produced, when given, receives the number of output bytes written.
bool LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                size_t* produced = nullptr);

// The most bytes a stream of storedSize bytes can decode to (every item a reference of 18).
uint64_t LzssMaxDecodedSize(uint64_t storedSize);

enum class LzssParse {
    kGreedy,   // always the longest match
    kLazy,     // a literal first when the next position has a longer match
    kOptimal,  // the cheapest parse of the found matches, in bits
};

// Encodes data so that LzssDecode(result, ..., size) gives it back. Matches are found through
// hash chains over the last 4,096 bytes (and the zero-filled ring before the start).
std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size,
                                LzssParse parse = LzssParse::kOptimal);

}  // namespace tessaroy
