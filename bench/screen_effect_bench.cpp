// One frame of each screen effect at 800 x 600 in 8888, part-way through its run, beside a plain
// memcpy of the frame's bytes in the same run. Counter vs_memcpy = our frame time / memcpy's.
#include <benchmark/benchmark.h>

#include "effect_bench_support.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "effects/transitions.h"
#include "gfx/direct_draw_manager.h"
#include "platform/clock.h"
#include "task/kvt_window.h"
#include "task/task_manager.h"

using namespace tessaroy;

namespace {

constexpr int32_t kW = 800, kH = 600;

// The surface manager and the current clock are shared by the whole process, so only one Scene may
// exist at a time.
struct Scene {
    VirtualClock clock{1000};
    CTaskManager tasks;
    CListenerList listeners;
    CDirectDrawSurface primary, dst, b;
    std::unique_ptr<CTransitions> set;

    Scene() {
        CDirectDrawManager& dd = DirectDrawManager();
        dd.Reset();
        dd.SetScreenFormat(kPixelFormat8888);
        dd.Init(nullptr, 0);
        dd.CreatePrimary(primary);
        Fill(dst, 1);
        Fill(b, 2);
        // The clock belongs to this Scene, so the destructor must clear the pointer before the
        // member goes away.
        SetCurrentClock(&clock);
        TransitionContext context;
        context.tasks = &tasks;
        context.listeners = &listeners;
        set = std::make_unique<CTransitions>(context);
    }
    // Tasks are killed while the effects still exist, and the effects go before the task manager
    // and listener list that their context points to.
    ~Scene() {
        tasks.KillAll();
        set.reset();
        SetCurrentClock(nullptr);
        DirectDrawManager().Reset();
    }
    static void Fill(CDirectDrawSurface& s, uint32_t seed) {
        FillRandom(s, kW, kH, seed, 0xFFFFFF);
    }
};

struct Case {
    const char* name;
    uint32_t at;  // the frame's time after the start
    std::function<void(Scene&)> start;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"ShakeBoth", 100, [](Scene& s) { s.set->shake.Start(2, 5, &s.dst, &s.b, 1); }},
        {"Rotate", 500, [](Scene& s) { s.set->rotate.Start(1000, 0, &s.dst, &s.b, 1); }},
        {"Blur", 500,
         [](Scene& s) { s.set->blur.Start(1000, 1024.0f, 512.0f, &s.dst, &s.b, 128, 0, 1); }},
        {"BlurSpin", 500,
         [](Scene& s) { s.set->blur.Start(1000, 1024.0f, 2048.0f, &s.dst, &s.b, 128, 1, 1); }},
        {"Blur2", 500, [](Scene& s) { s.set->shiftBlur.Start(1000, &s.dst, &s.b, 1, 128, 1); }},
        {"Ripple", 500, [](Scene& s) { s.set->water.StartRipple(1000, 64, &s.dst, &s.b, 1); }},
    };
    return cases;
}

void BM_ScreenEffectFrame(benchmark::State& state) {
    const Case& c = Cases()[size_t(state.range(0))];
    state.SetLabel(c.name);
    Scene scene;
    const uint32_t start = scene.clock.Now();
    c.start(scene);
    // The clock moves once and then stands still, so every iteration draws the same moment. With a
    // start of 1000 and at = 500, each frame is drawn at 1500.
    scene.clock.Set(start + c.at);
    double ours = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene.tasks.RunPhase(0);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Mean seconds per frame over the time to copy 1,920,000 bytes. Only RunPhase lies between the
    // two clock readings.
    state.counters["vs_memcpy"] =
        ours / double(state.iterations()) / FrameCopySeconds(size_t(kW) * kH * 4);
}
// The range indexes Cases(), so its upper bound must stay one below the number of entries. A
// seventh case needs 6 here.
BENCHMARK(BM_ScreenEffectFrame)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
