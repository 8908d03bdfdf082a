// The script checker over a generated game of 10,000 statements, beside the engine's own
// splitting of the same script (the least any reader of it pays): the time per 1,000
// statements, and the ratio between the two.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/text_codec.h"
#include "script/entry_source.h"
#include "script/script_text.h"
#include "script_checker.h"

using namespace tessaroy;

namespace {

// About 10,000 statements: scenes with pictures, speakers, pages, conditions and sounds.
struct GeneratedGame {
    CMemoryEntrySource scripts, pictures, music, effects;
    std::string main;
    size_t statements = 0;
    GeneratedGame() {
        std::string utf8;
        for (int n = 0; n < 1000; ++n) {
            utf8 += "[scene" + std::to_string(n) + "]\n";
            utf8 += "<BgSet bg" + std::to_string(n % 40) + ".bmp><UpDate Cross,500>\n";
            utf8 += "【ミナ】\n「今日はいい天気だね。散歩にでも行こうか」<KW>\n";
            utf8 += "<Add count,1><If scene" + std::to_string((n + 1) % 1000) + ",(count>3)>\n";
            utf8 += "<SndPlay se01,step.ogg>二人は並んで歩き出した。<KW>\n<WinClear>\n";
        }
        utf8 += "#\n";
        std::string crlf;
        for (char c : utf8) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        main = *Utf8ToCp932(crlf);
        scripts.Add("main.txt", main);
        scripts.Add("num.csv", std::string("name,initial,minimum,maximum\r\ncount,0,0,99\r\n"));
        scripts.Add("name.csv", *Utf8ToCp932("255,255,255,ミナ\r\n"));
        for (int i = 0; i < 40; ++i)
            pictures.Add("bg" + std::to_string(i) + ".bmp", std::string("x"));
        effects.Add("step.ogg", std::string("x"));
        CScriptText text;
        text.Split(main, "main.txt");
        statements = text.StatementCount();
    }
};

GeneratedGame& Game() {
    static GeneratedGame game;
    return game;
}

void BM_CheckGame(benchmark::State& state) {
    GeneratedGame& g = Game();
    CheckInput in;
    in.scripts = &g.scripts;
    in.scriptNames = {"main.txt"};
    in.pictures = &g.pictures;
    in.music = &g.music;
    in.soundEffects = &g.effects;
    for (auto _ : state) benchmark::DoNotOptimize(CheckGame(in));
    state.counters["statements"] = static_cast<double>(g.statements);
    state.counters["per_1000_statements"] = benchmark::Counter(
        static_cast<double>(g.statements) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CheckGame)->Unit(benchmark::kMillisecond);

// The yardstick: the engine's splitter alone over the same script.
void BM_SplitOnly(benchmark::State& state) {
    GeneratedGame& g = Game();
    for (auto _ : state) {
        CScriptText text;
        text.Split(g.main, "main.txt");
        benchmark::DoNotOptimize(text.StatementCount());
    }
    state.counters["per_1000_statements"] = benchmark::Counter(
        static_cast<double>(g.statements) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SplitOnly)->Unit(benchmark::kMillisecond);

}  // namespace
