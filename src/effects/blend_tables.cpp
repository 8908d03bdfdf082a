// The blend tables and the arithmetic-path setting.
#include "effects/blend_tables.h"

#include <atomic>

namespace tessaroy {

namespace {

BlendTables MakeTables() {
    BlendTables t{};
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t b = 0; b < 256; ++b) {
            t.product[a * 256 + b] = static_cast<uint8_t>(a * b / 255);
            // floor(v * (255 - a) / 255) falls one short of v - floor(v * a / 255) wherever the
            // two fractional parts add up to one; the table holds the exact complement.
            uint32_t c = b * (255 - a) / 255;
            if (c + b * a / 255 < b) ++c;
            t.complement[b * 256 + a] = static_cast<uint8_t>(c);
        }
    }
    return t;
}

std::atomic<int32_t> g_path{static_cast<int32_t>(BlendPath::kMmx)};

}  // namespace

const BlendTables& GetBlendTables() {
    static const BlendTables tables = MakeTables();
    return tables;
}

void BuildBlendTables() {
    (void)GetBlendTables();
}

void SetBlendPath(BlendPath path) {
    g_path.store(static_cast<int32_t>(path));
}
BlendPath CurrentBlendPath() {
    return static_cast<BlendPath>(g_path.load());
}

}  // namespace tessaroy
