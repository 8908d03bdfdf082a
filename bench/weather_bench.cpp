// One moving frame of each weather layer at full power on an 800 x 600 8888 back buffer (the
// background copy, every particle moved, projected and drawn), beside a plain memcpy of the
// frame's bytes in the same run. Counter vs_memcpy = our frame time / memcpy's.
#include <benchmark/benchmark.h>

#include "effect_bench_support.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "effects/weather_effects.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/effect_tables.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "task/task_manager.h"

using namespace tessaroy;

namespace {

constexpr int32_t kW = 800, kH = 600;

// A 24-bit picture file (bottom-up rows padded to 4 bytes) of one colour with a keyed border.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint8_t grey) {
    const uint32_t row = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t pixels = row * uint32_t(h);
    const uint32_t size = 54 + pixels;
    std::vector<uint8_t> out(size, 0);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixels, 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &out[54 + size_t(y) * row + size_t(x) * 3];
            const bool border = x % 48 < 2 || y < 2;
            p[0] = border ? 0 : grey;
            p[1] = border ? 255 : grey;
            p[2] = border ? 0 : grey;
        }
    return out;
}

struct Scene {
    VirtualClock clock{1000};
    CTaskManager tasks;
    CDirectDrawSurface primary, back, background;
    CAlphaPlane mask;
    std::unique_ptr<CWeatherLayers> layers;

    Scene() {
        CDirectDrawManager& dd = DirectDrawManager();
        dd.Reset();
        dd.SetScreenFormat(kPixelFormat8888);
        dd.Init(nullptr, 0);
        dd.CreatePrimary(primary);
        Fill(back, 1);
        Fill(background, 2);
        // Scenery over the lower half hides the far particles.
        mask.Create(kW, kH);
        mask.FillRect(0, kH / 2, kW, kH / 2, 255);
        SetCurrentClock(&clock);
        // The pictures are loose files of the working folder.
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("tessaroy_weather_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        auto write = [&](const std::string& name, std::vector<uint8_t> bytes) {
            // A picture that could not be written fails its load in the benchmark.
            (void)WriteFileAtomic((dir / name).string(), bytes.data(), bytes.size());
        };
        write("yuki.bmp", Bmp(16, 16, 0x60));
        for (int32_t i = 0; i < CFallingObject::kSprites; ++i) {
            const auto& info = CFallingObject::kSpriteTable[i];
            write(CLeafEffect::kSpriteNames[i], Bmp(info.width * info.frames, info.height, 0xA0));
        }
        std::filesystem::current_path(dir);
        WeatherContext context;
        context.tasks = &tasks;
        context.backBuffer = [this] { return &back; };
        layers = std::make_unique<CWeatherLayers>(context);
    }
    ~Scene() {
        layers.reset();
        tasks.KillAll();
        SetCurrentClock(nullptr);
        DirectDrawManager().Reset();
    }
    static void Fill(CDirectDrawSurface& s, uint32_t seed) {
        FillRandom(s, kW, kH, seed, 0x7F7F7F);
    }
};

struct Case {
    const char* name;
    std::function<void(Scene&)> start;
};

const std::vector<Case>& Cases() {
    constexpr int32_t n = CWeatherEffect::kMaxPower;
    static const std::vector<Case> cases = {
        {"Rain", [](Scene& s) { s.layers->rain.Start(n, &s.background, &s.mask, 0.0f); }},
        {"Snow",
         [](Scene& s) {
             s.layers->snow.Start(n, &s.background, "yuki.bmp", &s.mask, 0.0f);
             s.layers->snow.SetWind(0.01f, 1.0f, 0.0f);
         }},
        {"Leaf",
         [](Scene& s) {
             s.layers->leaf.Start(n, &s.background, 0, &s.mask, 0.0f);
             s.layers->leaf.SetWind(0.01f, 1.0f, 0.0f);
         }},
    };
    return cases;
}

void BM_WeatherFrame(benchmark::State& state) {
    const Case& c = Cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    Scene scene;
    c.start(scene);
    // Let the particles fall into view first.
    for (int i = 0; i < 200; ++i) {
        scene.clock.Advance(64);
        scene.tasks.RunPhase(0);
    }
    double ours = 0;
    for (auto _ : state) {
        scene.clock.Advance(64);  // every frame is a moving one
        const auto t0 = std::chrono::steady_clock::now();
        scene.tasks.RunPhase(0);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["vs_memcpy"] =
        ours / double(state.iterations()) / FrameCopySeconds(size_t(kW) * kH * 4);
}
BENCHMARK(BM_WeatherFrame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
