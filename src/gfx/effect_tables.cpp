// Building the effect tables, or reading them from their cache file.
#include "gfx/effect_tables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <vector>

#include "core/error_log.h"
#include "platform/file_system.h"

namespace tessaroy {

namespace {

constexpr double kSinStep = 0.006135923151542565;    // 2 pi / 1024
constexpr double kFloatSinStep = 0.00153398046875;   // 6.283184 / 4096
constexpr double kFloatSinScale = 651.898782528094;  // 4096 / 6.283184
constexpr int32_t kMaxWorkers = 8;

double Wrap(double v) {
    return v < 0 ? v + 1024 : std::fmod(v, 1024);
}

}  // namespace

EffectTables::EffectTables() : FloatSinTable(kFloatSinSize) {
    for (int32_t i = 0; i < kFloatSinSize; ++i)
        FloatSinTable[i] = static_cast<float>(std::sin(i * kFloatSinStep));
    ComputeSineCosine();
}

// Cheap enough to have from the start, so that a rotation drawn before Build still turns.
void EffectTables::ComputeSineCosine() {
    for (int32_t i = 0; i < kAngles; ++i) {
        SinTable[i] = static_cast<int16_t>(std::trunc(1024 * std::sin(i * kSinStep)));
        CosTable[i] = static_cast<int16_t>(std::trunc(1024 * std::cos(i * kSinStep)));
    }
}

uint64_t EffectTables::CacheFileSize(int32_t width, int32_t height) {
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    return pixels + uint64_t(kRampRows) * 1024 + pixels * 2 * 6 + 2 * 2 * kAngles;
}

int32_t EffectTables::Build(int32_t w, int32_t h, const std::string& cachePath) {
    if (w <= 0 || h <= 0 || int64_t{w} * h > (int64_t{1} << 28)) return 1;
    width = w;
    height = h;
    const size_t pixels = size_t(w) * size_t(h);
    AngleMap.assign(pixels, 0);
    RadialMap.assign(pixels, 0);
    RampTable.assign(size_t(kRampRows) * 1024, 0);
    fromCache = !cachePath.empty() && LoadCache(cachePath);
    if (!fromCache) Compute();
    return 0;
}

void EffectTables::Free() {
    AngleMap = {};
    RadialMap = {};
    RampTable = {};
    ComputeSineCosine();
    width = height = 0;
    fromCache = false;
}

bool EffectTables::LoadCache(const std::string& path) {
    const auto file = ReadWholeFile(NativePath(path));
    if (!file) return false;  // no cache: the normal case
    const uint64_t want = CacheFileSize(width, height);
    if (file->size() < want) {
        ErrorLog().Printf("%s is %zu bytes, not %llu: tables computed", path.c_str(), file->size(),
                          static_cast<unsigned long long>(want));
        return false;
    }
    const size_t pixels = size_t(width) * size_t(height);
    const uint8_t* p = file->data() + pixels;  // the first block is not used
    std::memcpy(RampTable.data(), p, RampTable.size());
    p += RampTable.size();
    auto read16 = [&](int16_t* out, size_t n) {
        for (size_t i = 0; i < n; ++i, p += 2)
            out[i] = static_cast<int16_t>(p[0] | (p[1] << 8));  // little-endian on any host
    };
    read16(AngleMap.data(), pixels);
    p += pixels * 2;
    read16(RadialMap.data(), pixels);
    p += pixels * 2 * 3;
    read16(SinTable.data(), kAngles);
    read16(CosTable.data(), kAngles);
    // The maps index the ramp table: a value outside it means the file is not ours.
    for (size_t i = 0; i < pixels; ++i) {
        if (AngleMap[i] < 0 || AngleMap[i] > 1023 || RadialMap[i] < 0 || RadialMap[i] > 1023) {
            ErrorLog().Printf("%s holds a map value outside 0..1023 at %zu: tables computed",
                              path.c_str(), i);
            return false;
        }
    }
    return true;
}

void EffectTables::Compute() {
    std::fill(RampTable.begin(), RampTable.end(), 0);
    for (int32_t k = 0; k < 256; ++k) {
        std::memset(&RampTable[size_t(512 + 2 * k) * 1024], k, 1024);
        std::memset(&RampTable[size_t(513 + 2 * k) * 1024], k, 1024);
    }
    const double pi = std::numbers::pi;
    const int32_t cx = width / 2, cy = height / 2;
    auto rows = [this, pi, cx, cy](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const double dx = x - cx, dy = y - cy;
                const size_t i = size_t(y) * width + x;
                AngleMap[i] = static_cast<int16_t>(
                    std::trunc(Wrap(1024 * std::sin(std::atan2(dy, dx) / pi))));
                const double ring = std::max(std::hypot(dx, dy) * 2 / pi, 2 * pi);
                RadialMap[i] =
                    static_cast<int16_t>(std::trunc(Wrap(1024 * std::sin(2 * pi / ring))));
            }
    };
    // The maps cost libm some 40 ms at 800 x 600, in the way of the first frame: the rows are
    // shared out among the cores (each pixel is computed alone, so the result is the same).
    const int32_t parts =
        std::clamp<int32_t>(static_cast<int32_t>(std::thread::hardware_concurrency()), 1,
                            std::clamp<int32_t>(height / 32, 1, kMaxWorkers));
    std::vector<std::thread> workers;
    int32_t done = parts;  // rows from height * done / parts on are left to this thread
    for (int32_t k = 1; k < parts; ++k) {
        try {
            workers.emplace_back(rows, int32_t(int64_t{height} * k / parts),
                                 int32_t(int64_t{height} * (k + 1) / parts));
        } catch (const std::system_error&) {
            done = k;  // no more threads: this one takes the rest
            break;
        }
    }
    rows(0, int32_t(int64_t{height} / parts));
    if (done < parts) rows(int32_t(int64_t{height} * done / parts), height);
    for (auto& t : workers) t.join();
    ComputeSineCosine();
}

namespace {
// The size the global maps are to be built for, until their first use builds them.
std::atomic<bool> g_buildPending{false};
std::mutex g_buildMutex;
int32_t g_buildWidth = 0, g_buildHeight = 0;
}  // namespace

void BuildEffectTablesOnFirstUse(int32_t width, int32_t height) {
    std::lock_guard<std::mutex> lock(g_buildMutex);
    g_buildWidth = width;
    g_buildHeight = height;
    g_buildPending.store(true, std::memory_order_release);
}

EffectTables& GetEffectTables() {
    static EffectTables tables;
    if (g_buildPending.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_buildMutex);
        if (g_buildPending.load(std::memory_order_relaxed)) {
            (void)tables.Build(g_buildWidth, g_buildHeight);
            g_buildPending.store(false, std::memory_order_release);
        }
    }
    return tables;
}

int32_t FloatSinIndex(double radians) {
    const double scaled = std::trunc(radians * kFloatSinScale);
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e18) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(scaled) & 4095);
}

float TableSin(double radians) {
    return GetEffectTables().FloatSinTable[FloatSinIndex(radians)];
}
float TableCos(double radians) {
    return GetEffectTables().FloatSinTable[FloatSinIndex(radians) + 1024];
}

}  // namespace tessaroy
