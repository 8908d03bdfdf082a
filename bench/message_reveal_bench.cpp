// One frame of a page being revealed: the message-window drawer's frame while a page of five
// lines (120 characters, anti-aliased with a shadow, a reading over one word) appears one
// character a frame, on an 8888 screen, with the wait icon animating once it is done. Beside it
// the yardstick, one frame copy (memcpy of an 800 x 600 8888 picture): vs_frame_copy = the
// average reveal frame / the copy. Showing the page (drawing it whole into the text layer, once
// a page) is reported as show_vs_frame_copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/surface_ops.h"
#include "frame_copy.h"
#include "gfx/direct_draw_manager.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "script/scene_composer.h"
#include "script/script_state.h"
#include "script/system_data.h"
#include "text/mes_win_draw.h"
#include "text/message_page.h"

using namespace tessaroy;

namespace {

std::string Cp932(const char* utf8) {
    return Utf8ToCp932(utf8).value_or(std::string());
}

void BM_RevealFrame(benchmark::State& state) {
    DirectDrawManager().Reset();
    DirectDrawManager().SetScreenFormat(kPixelFormat8888);
    DirectDrawManager().Init(nullptr, 0);
    VirtualClock clock(1000);
    SetCurrentClock(&clock);
    {
        CTextDraw renderer;
        renderer.Init();
        auto story = std::make_unique<ScriptState>();
        ResetScriptState(*story);
        story->windowDisplay = 1;
        story->waitIcon = 1;
        SystemData system{};
        SetSystemDefaults(system, 0);
        system.antiAlias = 1;
        system.shadow = 1;
        system.textSpeed = 2;  // 10 ms: one character a frame
        CSceneComposer composer;
        CreateWindowLayers(*story, composer, &system);
        CDirectDrawSurface screen, systemPicture;
        screen.Create(800, 600);
        Fill(screen, 0, 0, 800, 600, 40, 80, 120);
        systemPicture.Create(72, 185);
        MessagePage& page = story->pages[0];
        RubyRecord& ruby = page.rubies[page.rubyCount++];
        ruby.firstCell = 0;
        std::strcpy(ruby.text, Cp932("ものがたり").c_str());
        ruby.baseLength = 4;
        const std::string line = Cp932("物語の一頁目、文字が一つずつ現れて窓の中に並んでいく。");
        for (int i = 0; i < 5; ++i) AppendText(page, story->fonts[0], line);
        CMesWinDraw draw;
        CMesWinDraw::Wiring w;
        w.state = story.get();
        w.system = &system;
        w.renderer = &renderer;
        w.pool = &composer.Pool();
        w.screen = &screen;
        w.systemPicture = &systemPicture;
        draw.SetWiring(w);
        draw.AttachWindow(0);

        double showSeconds = 0, frameSeconds = 0;
        int64_t pages = 0, frames = 0;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            draw.ShowPage(0, 0, 0, false, false);
            const auto t1 = std::chrono::steady_clock::now();
            int64_t n = 0;
            // Every cell, then a few frames of the waiting icon.
            for (int extra = 0; extra < 5; n++) {
                if (draw.Waiting(0)) ++extra;
                draw.Run(0);
                clock.Advance(33);
            }
            const auto t2 = std::chrono::steady_clock::now();
            const double show = std::chrono::duration<double>(t1 - t0).count();
            const double reveal = std::chrono::duration<double>(t2 - t1).count();
            state.SetIterationTime(reveal / double(n));
            showSeconds += show;
            frameSeconds += reveal;
            ++pages;
            frames += n;
        }
        const double copy = FrameCopySeconds();
        state.counters["vs_frame_copy"] = frameSeconds / double(frames) / copy;
        state.counters["show_vs_frame_copy"] = showSeconds / double(pages) / copy;
        state.counters["frames_per_page"] = double(frames) / double(pages);
    }
    SetCurrentClock(nullptr);
    DirectDrawManager().Reset();
}
BENCHMARK(BM_RevealFrame)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

void BM_FrameCopy(benchmark::State& state) {
    std::vector<uint8_t> a(size_t(800) * 600 * 4), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
