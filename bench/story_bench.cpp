// The story runner's own costs, beside one frame copy (memcpy of an 800 x 600 8888 picture) in
// the same run: an UpDate that recomposes a background, five characters with alpha and three
// message windows, shown as the next frame draws it; and skipping a generated story of 1,000
// pages headless (pages per second). vs_frame_copy = our time / the copy's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame_copy.h"
#include "story_rig.h"

using namespace tessaroy;

namespace {

double BestSeconds(const std::function<void()>& f, int reps, int inner) {
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < inner; ++k) f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count() / inner);
    }
    return best;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

void BM_UpDateRecompose(benchmark::State& state) {
    std::string script = "<WinSetDsp ON><BgSet bg.bmp>\n";
    for (int i = 0; i < 5; ++i)
        script += "<ChrSet " + std::to_string(i) + ",ch.bmp><ChrSetXY " + std::to_string(i) + "," +
                  std::to_string(40 + 140 * i) + ",100>\n";
    for (int w : {2, 1, 0})
        script += "<WinCurrent " + std::to_string(w) + "><WinFrame ON><MesPos def,def>\n";
    script += "<UpDate Normal>text<KW>\n";
    StoryRig rig(Bytes(script));
    for (int i = 0; i < 10; ++i) rig.Frame();
    const std::string update = "<UpDate Normal>";
    auto once = [&] {
        (void)rig.data.ParseCommand(update.data(), update.size());  // the id is what counts
        (void)rig.game->Composer().ExecuteCommand(rig.data);
        rig.Frame();  // the redraw: scene, window parts, back buffer
    };
    for (auto _ : state) once();
    const double ours = BestSeconds(once, 10, 5);
    state.counters["vs_frame_copy"] = ours / FrameCopySeconds();
    state.counters["ms"] = ours * 1e3;
}
BENCHMARK(BM_UpDateRecompose)->Unit(benchmark::kMillisecond);

void BM_SkipThousandPages(benchmark::State& state) {
    std::string script = "<WinSetDsp ON><WinFrame ON><BgSet bg.bmp><UpDate Normal>\n";
    for (int i = 0; i < 1000; ++i)
        script += "【ミナ】\nページ" + std::to_string(i) +
                  "の文。少し長めに書いておく。<KW>\n<WinClear>\n";
    script += "<TitleReturn>\n";
    double seconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        StoryRig rig(Bytes(script));
        rig.data.System().unreadSkip = 1;  // the pages were never read: skip all the same
        rig.Frame();
        rig.KeyUp(VK_CONTROL);
        const auto t0 = std::chrono::steady_clock::now();
        int64_t n = 0;
        while (!rig.ended && n < 100000) {
            rig.Frame();
            ++n;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames = n;
        if (!rig.ended) state.SkipWithError("the skip did not reach the end");
    }
    state.counters["pages_per_s"] = 1000.0 / seconds;
    state.counters["frames_per_page"] = double(frames) / 1000.0;
    state.counters["page_vs_frame_copy"] = seconds / 1000.0 / FrameCopySeconds();
}
BENCHMARK(BM_SkipThousandPages)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
