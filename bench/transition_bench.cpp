// One frame of each transition at 800 x 600 in 8888, half-way through its run, beside a plain
// memcpy of the frame's bytes in the same run. Counter vs_memcpy = our frame time / memcpy's.
// BM_TransitionFrame/avx2/N runs the same frames with every kernel at the AVX2 level, for a
// before/after of the AVX-512 kernels in one sitting.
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

#include "effects/pixel_kernels.h"
#include "effects/transitions.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/effect_tables.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

using namespace tessaroy;

namespace {

// These sizes feed the surfaces, the effect tables, the guide picture and the memcpy baseline, so
// all of them describe the same frame.
constexpr int32_t kW = 800, kH = 600;

// A 24-bit picture file (bottom-up rows padded to 4 bytes), with an alpha plane when asked.
std::vector<uint8_t> Bmp(int32_t w, int32_t h, bool alpha, uint32_t seed) {
    // Rounds the row up to a multiple of 4: a width of 5 gives 15 bytes of colour and a row of 16.
    const uint32_t row = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t pixels = row * uint32_t(h);
    // The 54 bytes are the two headers, 14 and 40. The alpha plane adds one byte per pixel with no
    // row padding, so the 512 x 32 sheet takes 54 + 49152 + 16384 = 65590 bytes.
    const uint32_t size = 54 + pixels + (alpha ? uint32_t(w * h) : 0);
    std::vector<uint8_t> out(size, 0);
    // Writes the low byte first whatever the host's byte order; put(10, 54, 4) stores 54, 0, 0, 0.
    // Header fields that are not put stay zero from the vector's fill.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, size, 4);
    if (alpha) put(6, 1, 2);  // the alpha marker in the first reserved word
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, pixels, 4);
    // A fixed seed yields the same bytes in every run, so timings are taken on identical pictures.
    std::mt19937 rng(seed);
    // Covers only the colour bytes of each row; any padding keeps its zeros.
    for (uint32_t y = 0; y < uint32_t(h); ++y)
        for (uint32_t x = 0; x < uint32_t(w) * 3; ++x) out[54 + y * row + x] = uint8_t(rng());
    for (size_t i = 54 + pixels; i < out.size(); ++i) out[i] = uint8_t(rng());
    return out;
}

// Everything one benchmark run needs, rebuilt for each run. The transitions get raw pointers to
// tasks and listeners, and the global clock points at the clock member, so the destructor must
// undo both before the members go.
struct Scene {
    VirtualClock clock{1000};
    CTaskManager tasks;
    CListenerList listeners;
    CDirectDrawSurface primary, dst, a, b, big;
    std::unique_ptr<CTransitions> set;

    Scene() {
        CDirectDrawManager& dd = DirectDrawManager();
        dd.Reset();
        dd.SetScreenFormat(kPixelFormat8888);
        dd.Init(nullptr, 0);
        dd.CreatePrimary(primary);
        GetEffectTables().Build(kW, kH, "");
        Fill(dst, kW, kH, 1);
        Fill(a, kW, kH, 2);
        Fill(b, kW, kH, 3);
        Fill(big, 1600, 1200, 4);
        SetCurrentClock(&clock);
        // The pictures are loose files of the working folder.
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("tessaroy_transition_bench_" + std::to_string(getpid()));
        // An existing folder is accepted, which matters because the name depends only on the
        // process id and each Scene of the process writes its pictures there again.
        std::filesystem::create_directories(dir);
        auto write = [&](const char* name, std::vector<uint8_t> bytes) {
            // A picture that could not be written fails its load in the benchmark.
            (void)WriteFileAtomic((dir / name).string(), bytes.data(), bytes.size());
        };
        write("guide.bmp", Bmp(kW, kH, false, 5));
        write("pattern.bmp", Bmp(256, 256, false, 6));
        // 512 x 32 holds 16 cells of 32 x 32, matching the 16, 32, 32 passed by the Pattern case.
        write("sheet.bmp", Bmp(32 * 16, 32, true, 7));
        // The working folder belongs to the whole process; changing it lets the cases name their
        // pictures without a path.
        std::filesystem::current_path(dir);
        TransitionContext context;
        context.tasks = &tasks;
        context.listeners = &listeners;
        set = std::make_unique<CTransitions>(context);
    }
    ~Scene() {
        // Tasks are killed while the transitions still exist, and the transitions are freed while
        // the task manager and listener list they point to are still alive.
        tasks.KillAll();
        set.reset();
        SetCurrentClock(nullptr);
        DirectDrawManager().Reset();
    }
    static void Fill(CDirectDrawSurface& s, int32_t w, int32_t h, uint32_t seed) {
        FillRandom(s, w, h, seed, 0xFFFFFF);
    }
};

// One row of the benchmark table; its index is the benchmark's argument and its name becomes the
// label.
struct Case {
    const char* name;
    uint32_t at;  // the frame's time after the start
    std::function<void(Scene&)> start;
};

// Built on the first call and kept for the process, so references to its rows stay valid. Adding a
// row also means widening both DenseRange calls below.
const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"Cross", 500, [](Scene& s) { s.set->cross.Start(1000, &s.dst, &s.a, &s.b, 1); }},
        {"Cross2", 500, [](Scene& s) { s.set->whiteOut.Start(1000, &s.dst, &s.b, 1); }},
        {"Waip", 500, [](Scene& s) { s.set->wipe.Start(1000, 1, 1, &s.dst, &s.a, &s.b, 1); }},
        {"Blind", 500, [](Scene& s) { s.set->wipe.Start(1000, 0, 0, &s.dst, &s.a, &s.b, 1); }},
        {"Circle", 800, [](Scene& s) { s.set->circle.Start(1000, 1, &s.dst, &s.a, &s.b, 1); }},
        {"Zoom", 500, [](Scene& s) { s.set->zoom.Start(1000, 256.0f, 1024.0f, &s.dst, &s.b, 1); }},
        {"ZoomR", 500,
         [](Scene& s) { s.set->zoomRotate.Start(1000, 256.0f, 1024.0f, &s.dst, &s.b, 1); }},
        {"Raster", 200, [](Scene& s) { s.set->raster.Start(1500, &s.dst, &s.a, &s.b, 2, 1); }},
        {"Whirl", 500, [](Scene& s) { s.set->whirl.Start(1000, &s.dst, &s.a, &s.b, 1); }},
        {"AlphaC", 500,
         [](Scene& s) {
             s.set->patternAlpha.Start(1000, "pattern.bmp", 0.0f, 4096.0f, &s.dst, &s.a, &s.b, 1,
                                       1);
         }},
        {"Water", 500, [](Scene& s) { s.set->water.Start(1000, &s.dst, &s.a, &s.b, 3, 1); }},
        {"NoiseC", 200, [](Scene& s) { s.set->noise.Start(1000, &s.dst, &s.a, &s.b, 1); }},
        {"Scroll", 500,
         [](Scene& s) { s.set->scroll.Start(1000, 0, 0, 800, 600, &s.dst, &s.big, 1); }},
        {"ImageCross", 500,
         [](Scene& s) { s.set->imageCross.Start(1000, "guide.bmp", &s.dst, &s.a, &s.b, 1); }},
        {"ImageCross2", 500,
         [](Scene& s) { s.set->imageSlide.Start(1000, "guide.bmp", &s.dst, &s.a, &s.b, 3, 1); }},
        {"Pattern", 500,
         [](Scene& s) { s.set->pattern.Start(1000, "sheet.bmp", 16, 32, 32, &s.dst, &s.b, 1); }},
    };
    return cases;
}

// Sets the kernel level before the scene is built and puts the old one back at the end, so a
// forced AVX2 run does not leak into benchmarks that use the active level.
void RunFrames(benchmark::State& state, KernelLevel level) {
    const KernelLevel was = ActiveKernelLevel();
    SetKernelLevel(level);
    const Case& c = Cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    Scene scene;
    const uint32_t start = scene.clock.Now();
    c.start(scene);
    // The clock jumps once and then stands still, so each iteration draws the same moment: with a
    // start of 1000, Cross is timed at 1500.
    scene.clock.Set(start + c.at);
    double ours = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.tasks.RunPhase(0);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Mean seconds per frame over the time to copy 800 * 600 * 4 = 1,920,000 bytes; a 1 ms frame
    // against a 0.25 ms copy gives 4.
    state.counters["vs_memcpy"] =
        ours / double(state.iterations()) / FrameCopySeconds(size_t(kW) * kH * 4);
    SetKernelLevel(was);
}

void BM_TransitionFrame(benchmark::State& state) {
    RunFrames(state, ActiveKernelLevel());
}
// Both ends are included, so 0 to 15 reaches all 16 cases.
BENCHMARK(BM_TransitionFrame)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond);

// The initialiser runs for its side effect, registering the extra benchmark during static
// initialisation. It is skipped where AVX-512 is not supported, as there would be no AVX-512
// result to compare with.
const int kAvx2Registered = [] {
    if (KernelLevelSupported(KernelLevel::kAvx512))
        benchmark::RegisterBenchmark("BM_TransitionFrame/avx2",
                                     [](benchmark::State& s) { RunFrames(s, KernelLevel::kAvx2); })
            ->DenseRange(0, 15)
            ->Unit(benchmark::kMicrosecond);
    return 0;
}();

}  // namespace
