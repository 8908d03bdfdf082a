// A full page of story text through the styled-string routine: 30 lines of 30 characters with
// a shadow, so 1,800 glyph renders, in each style, with the mask cache on and off. Counter
// vs_uncached = cached time / uncached time (the share of the work the cache leaves).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "gfx/direct_draw_manager.h"
#include "gfx/direct_draw_surface.h"
#include "platform/glyph_service.h"
#include "platform/text_codec.h"
#include "text/text_draw.h"

using namespace tessaroy;

namespace {

constexpr int kLines = 30;

struct Page {
    CDirectDrawSurface surface;
    CTextDraw text;
    std::vector<std::string> lines;
    Page() {
        // The screen format is chosen before Init, and both come before the surface is created, so
        // the page is drawn on an 8888 surface.
        DirectDrawManager().Reset();
        DirectDrawManager().SetScreenFormat(kPixelFormat8888);
        DirectDrawManager().Init(nullptr, 0);
        // Lines are drawn 26 pixels apart, so the thirtieth starts at 754 and its step ends at
        // 780, inside the 800 rows.
        surface.Create(800, 800);
        text.Init();
        // Thirty lines of thirty different characters, as a page of varied story text.
        const std::string source =
            "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめ"
            "し"
            "た所でニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見"
            "た"
            "。しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。この書生とい"
            "う"
            "のは時々我々を捕えて煮て食うという話である。しかしその当時は何という考もなかったから別"
            "段"
            "恐しいとも思わなかった。ただ彼の掌に載せられてスーと持ち上げられた時何だかフワフワした"
            "感"
            "じがあったばかりである。掌の上で少し落ちついて書生の顔を見たのがいわゆる人間というもの"
            "の"
            "見始であろう。この時妙なものだと思った感じが今でも残っている。第一毛をもって装飾されべ"
            "き"
            "はずの顔がつるつるしてまるで薬缶だ。その後猫にもだいぶ逢ったがこんな片輪には一度も出会"
            "わ"
            "した事がない。のみならず顔の真中があまりに突起している。そうしてその穴の中から時々ぷう"
            "ぷ";
        const std::string cp = *Utf8ToCp932(source);
        // Splitting by character keeps the two bytes of a CP932 character together; cutting the
        // string by byte count could halve one.
        const auto chars = SplitCharacters(cp, cp.size());
        for (size_t i = 0; i < kLines; ++i) {
            std::string line;
            for (size_t k = 0; k < 30; ++k) line += chars[(i * 30 + k) % chars.size()].bytes;
            lines.push_back(line);
        }
    }
};

Page& ThePage() {
    static Page page;
    return page;
}

// Returns the mean seconds per page. It keeps its own clock because the ratio needs the figure of
// another benchmark, which the library doesn't hand over.
double DrawPage(benchmark::State& state, bool cached) {
    Page& page = ThePage();
    TextSettings settings;
    settings.face = *Utf8ToCp932("ＭＳ ゴシック");
    settings.shadow = 1;
    // The argument 2 gives outline without anti-aliasing, and 3 gives both.
    settings.antiAlias = state.range(0) & 1;
    settings.outline = (state.range(0) >> 1) & 1;
    CGlyphService::Global().SetCacheEnabled(cached);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kLines; ++i)
            DrawStyledString(page.text, page.surface, page.lines[size_t(i)], 0, i * 26, 255, 255,
                             255, 0, settings, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::ClobberMemory();
    }
    // The switch is global, so it is turned back on for whatever runs next.
    CGlyphService::Global().SetCacheEnabled(true);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLines * 30 * 2);
    return seconds / double(state.iterations());
}

// One slot per style, written by the uncached runs and read by the cached ones.
double g_uncached[4] = {};

void BM_PageUncached(benchmark::State& state) {
    // The library may call this several times with growing iteration counts; the last call's
    // average is the one that stays.
    g_uncached[state.range(0)] = DrawPage(state, false);
}

void BM_PageCached(benchmark::State& state) {
    const double t = DrawPage(state, true);
    // The slot is still zero when a filter left out the uncached run; the counter is then omitted
    // instead of dividing by zero.
    if (g_uncached[state.range(0)] > 0)
        state.counters["vs_uncached"] = t / g_uncached[state.range(0)];
}

// Style argument: bit 0 anti-alias, bit 1 outline.
BENCHMARK(BM_PageUncached)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// Must stay registered after the uncached benchmark, since they run in this order and this one
// needs its results.
BENCHMARK(BM_PageCached)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
