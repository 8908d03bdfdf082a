// The product and complement tables through which the alpha blends of 24- and 32-bit pixels are
// computed without dividing by 255, and the setting that picks the blends' arithmetic path.
#pragma once

#include <cstdint>

namespace tessaroy {

struct BlendTables {
    // product[a * 256 + b] = floor(a * b / 255); it is symmetric, so one copy serves both orders.
    uint8_t product[65536];
    // complement[v * 256 + a] = v - floor(v * a / 255).
    uint8_t complement[65536];
};

// Builds the tables (once; later calls do nothing). Call it at start-up before any drawing; the
// tables are also built on first use, so a forgotten call costs time, not correctness.
void BuildBlendTables();
const BlendTables& GetBlendTables();

inline uint8_t BlendProduct(uint32_t a, uint32_t b) {
    return GetBlendTables().product[(a << 8) | b];
}
inline uint8_t BlendComplement(uint32_t v, uint32_t a) {
    return GetBlendTables().complement[(v << 8) | a];
}

// floor(x / 255) for 0 <= x <= 65025, the form the vector kernels use.
constexpr uint32_t DivideBy255(uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// The two arithmetic paths of the blends. They give slightly different results (the packed path
// shifts by 8 where the plain path divides by 255, and treats eight-byte groups as units), and
// both are kept exactly because pictures were tuned on them. The MMX path is the default.
enum class BlendPath : int32_t { kPlain = 0, kMmx = 1 };

void SetBlendPath(BlendPath path);
inline void SetMmxSwitch(bool on) {
    SetBlendPath(on ? BlendPath::kMmx : BlendPath::kPlain);
}
BlendPath CurrentBlendPath();

}  // namespace tessaroy
