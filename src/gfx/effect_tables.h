// The start-up lookup tables of the effects: integer sine and cosine for the 2-D rotations, the
// per-pixel angle and ring maps with the ramp of the circular transition, and the float sine
// table behind the 3-D rotations. Angles of the 2-D effects are indices 0..1023 (1024 per turn).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaroy {

struct EffectTables {
    static constexpr int32_t kAngles = 1024;
    static constexpr int32_t kFloatSinSize = 5120;
    static constexpr int32_t kRampRows = 1024;

    EffectTables();

    // Fills every table for a width x height screen, from `cachePath` when that file is complete
    // and every map value lies in 0..1023, else by computing them. Result 0; 1 for a size the
    // maps cannot have (not positive, or too large to hold).
    int32_t Build(int32_t width, int32_t height, const std::string& cachePath = "cr.dat");
    void Free();

    int32_t width = 0, height = 0;
    bool fromCache = false;

    std::vector<int16_t> AngleMap;   // width x height, row-major, 0..1023
    std::vector<int16_t> RadialMap;  // width x height, row-major, 0..1023
    std::array<int16_t, kAngles> SinTable{};
    std::array<int16_t, kAngles> CosTable{};
    std::vector<uint8_t> RampTable;  // 1024 rows of 1024 bytes, row-major
    std::vector<float> FloatSinTable;

    // The size of a cache file for a width x height screen.
    static uint64_t CacheFileSize(int32_t width, int32_t height);

private:
    bool LoadCache(const std::string& path);
    void Compute();
    void ComputeSineCosine();
};

// The one global set of tables. The sine tables are ready from the first call; the maps and the
// ramp after Build.
EffectTables& GetEffectTables();
// The global tables are built for a width x height screen by the next GetEffectTables call:
// the maps cost some 50 ms of processor time, which start-up and a run that shows no effect
// needing them do without.
void BuildEffectTablesOnFirstUse(int32_t width, int32_t height);

// Sine and cosine of a radian angle through the float table: index = trunc(angle x 4096 /
// 6.283184), wrapped to 0..4095 (computed in 64 bits; a non-finite angle counts as 0).
int32_t FloatSinIndex(double radians);
float TableSin(double radians);
float TableCos(double radians);

// The 2-D tables by an angle index of any value (masked to 0..1023).
inline int32_t SinAt(int32_t angle) {
    return GetEffectTables().SinTable[static_cast<uint32_t>(angle) & 1023];
}
inline int32_t CosAt(int32_t angle) {
    return GetEffectTables().CosTable[static_cast<uint32_t>(angle) & 1023];
}

}  // namespace tessaroy
