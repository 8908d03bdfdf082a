// The cost of one empty frame of the main loop (one message taken, both task phases, the end
// of the frame) without its 1 ms sleep, which the virtual clock makes free. Beside it, SDL's
// own event poll, the least any frame of a windowed program pays.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "app/kvt_app.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/window.h"

using namespace tessaroy;

namespace {

// Runs the benchmark loop in place of the program's loop, after the real Create.
class BenchApp : public CKVTApp {
public:
    explicit BenchApp(benchmark::State& state) : m_state(state) {}
    void Run() override {
        for (auto _ : m_state) RunFrame();
    }

private:
    benchmark::State& m_state;
};

struct Headless {
    Headless() {
        SetCurrentClock(&clock);
        InitPlatformVideo(true);
    }
    ~Headless() {
        ResetMessageQueue();
        ShutdownPlatformVideo();
        SetCurrentClock(nullptr);
    }
    VirtualClock clock;
};

// The loop alone: no window, an empty task list.
void BM_EmptyFrameNoWindow(benchmark::State& state) {
    Headless h;
    CKVTApp app;
    for (auto _ : state) app.RunFrame();
}
BENCHMARK(BM_EmptyFrameNoWindow);

// The program's frame: the window's event pump, and the drawing front end presenting an
// unchanged back buffer (no pacing, so nothing waits).
void BM_EmptyFrameWithWindowAndPresenter(benchmark::State& state) {
    Headless h;
    BenchApp app(state);
    struct Unpaced : IFrameHooks {
        CKVTApp* app;
        void BeforeFrame(uint64_t frame) override {
            if (frame == 1) {
                app->Draw()->SetFrameRate(0);
                app->TaskManager()->AddTask(app->Draw(), CDraw::kPriority);
            }
        }
        bool AfterFrame(uint64_t) override { return true; }
    } hooks;
    hooks.app = &app;
    app.SetFrameHooks(&hooks);
    app.Create(800, 600, 2048, 0);
}
BENCHMARK(BM_EmptyFrameWithWindowAndPresenter);

void BM_SdlPollEventPeer(benchmark::State& state) {
    Headless h;
    SDL_Window* w = SDL_CreateWindow("peer", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
    SDL_Event e;
    for (auto _ : state) benchmark::DoNotOptimize(SDL_PollEvent(&e));
    SDL_DestroyWindow(w);
}
BENCHMARK(BM_SdlPollEventPeer);

}  // namespace
