// Loading, splitting and classifying a 1 MB script, beside a plain line split of the same
// bytes (memchr over CR LF) as the floor any splitter pays for touching every byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "archive/archive.h"
#include "archive/archive_format.h"
#include "archive/archive_writer.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "script/entry_source.h"
#include "script/script_data.h"

using namespace tessaroy;

namespace {

// About 1 MB of a typical script: speaker lines, paragraphs, commands, comments and labels.
const std::string& Script() {
    // Built on the first call and kept for the whole process, so spans and pointers into it stay
    // valid.
    static const std::string text = [] {
        std::string utf8;
        int n = 0;
        // The limit applies to the UTF-8 text before the line ends and the code page change, so
        // the final size is only roughly 1 MB. Most Japanese characters shrink from three bytes to
        // two.
        while (utf8.size() < (1u << 20)) {
            utf8 += "[scene" + std::to_string(n) + "]\n";
            utf8 += "// scene " + std::to_string(n) + "\n";
            utf8 += "<BgSet bg" + std::to_string(n % 40) + ".bmp><UpDate Cross,500>\n";
            utf8 += "【太郎】\n「今日はいい天気だね。散歩にでも行こうか」<KW>\n";
            utf8 += "<Add count,1><If skip,(count>3),|,flag==1>\n";
            utf8 += "二人は並んで歩き出した。\n風が少し冷たい。<KW>\n";
            utf8 += "<SndPlay se01,step.ogg>/* footsteps */\n<WinClear>\n";
            ++n;
        }
        utf8 += "#\n";
        std::string crlf;
        for (char c : utf8) {
            // Working byte by byte is sound here, because no byte of a multi-byte UTF-8 character
            // can equal a line feed.
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        return Utf8ToCp932(crlf).value();
    }();
    return text;
}

std::span<const uint8_t> Bytes() {
    return {reinterpret_cast<const uint8_t*>(Script().data()), Script().size()};
}

void Quiet() {
    SetMessageBoxMode(MessageBoxMode::kHeadless);
}

// Counts carriage returns, so "a", CR, LF, "b", CR, LF gives 2, and text after the last CR is not
// counted. The search resumes one byte past each hit and ends when memchr finds nothing, also when
// no bytes are left.
size_t PeerLineSplit(const std::string& s) {
    size_t lines = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while (const void* hit = std::memchr(p, '\r', static_cast<size_t>(end - p))) {
        ++lines;
        p = static_cast<const char*>(hit) + 1;
    }
    return lines;
}

// Seconds the peer takes for one pass, measured once, for the ratios reported below.
double PeerSeconds() {
    static const double seconds = [] {
        auto start = std::chrono::steady_clock::now();
        // The mean of 50 passes. DoNotOptimize keeps the compiler from dropping calls whose result
        // is otherwise unused.
        for (int i = 0; i < 50; ++i) benchmark::DoNotOptimize(PeerLineSplit(Script()));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 50;
    }();
    return seconds;
}

// Our time per pass over the peer's, from the wall time of the benchmark's loop.
class RatioToPeer {
public:
    // The clock starts here, so the object must be created right before the benchmark loop, after
    // all set-up.
    explicit RatioToPeer(benchmark::State& state)
        : m_state(state), m_start(std::chrono::steady_clock::now()) {}
    ~RatioToPeer() {
        // Our time is taken before PeerSeconds is called, so a first measurement of the peer
        // cannot leak into it. The lower bound of 1 avoids a division by zero.
        double ours =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count() /
            static_cast<double>(std::max<benchmark::IterationCount>(1, m_state.iterations()));
        m_state.counters["x_peer"] = ours / PeerSeconds();
    }

private:
    benchmark::State& m_state;
    std::chrono::steady_clock::time_point m_start;
};

void BM_PeerLineSplit(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PeerLineSplit(Script()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Script().size()));
}
BENCHMARK(BM_PeerLineSplit);

void BM_Split(benchmark::State& state) {
    // Builds the script and times the peer before our clock starts. Without it, the first Script()
    // in the loop would pay for building the text when this benchmark runs alone.
    PeerSeconds();
    RatioToPeer ratio(state);
    for (auto _ : state) {
        // A new object for each pass, so its construction and destruction are part of the time.
        CScriptText text;
        text.Split(Script(), "bench.txt");
        benchmark::DoNotOptimize(text.StatementCount());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Script().size()));
}
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

void BM_LoadFromArchive(benchmark::State& state) {
    Quiet();
    auto path = std::filesystem::temp_directory_path() / "tessaroy_script_bench.arc";
    std::vector<uint8_t> arc =
        PackArchive({{"main.txt", std::vector<uint8_t>(Bytes().begin(), Bytes().end())}});
    // A fixture that could not be written fails the archive's open below.
    (void)WriteFileAtomic(path.string(), arc.data(), arc.size());
    CArchive archive;
    archive.SetKey(kArchiveKey);
    if (archive.Open(path.string()) != 1) {
        state.SkipWithError("archive did not open");
        return;
    }
    // The order of these locals matters: data keeps a pointer to source, and reverse destruction
    // removes data first, then source, then archive.
    CArchiveEntrySource source(archive);
    auto data = std::make_unique<CScriptData>();
    data->SetScriptSource(&source);
    PeerSeconds();
    {
        // The inner scope ends the ratio's clock right after the loop, so deleting the file is not
        // counted.
        RatioToPeer ratio(state);
        for (auto _ : state) benchmark::DoNotOptimize(data->LoadScript("main.txt"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Script().size()));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFromArchive)->Unit(benchmark::kMillisecond);

void BM_ClassifyAll(benchmark::State& state) {
    Quiet();
    auto data = std::make_unique<CScriptData>();
    // The script's commands use count and flag, so both are declared before it is loaded.
    data->Vars().Declare("count", 0, 0, 2);
    data->Vars().Declare("flag", 0, 0, 1);
    // The script is built here and always loads; the benchmark counts its statements.
    (void)data->LoadScriptFromMemory("main.txt", Bytes());
    size_t statements = data->Script().StatementCount();
    PeerSeconds();
    RatioToPeer ratio(state);
    for (auto _ : state) {
        // Each pass must rewind. Classifying runs on to kEnd, and without the reset later passes
        // would start where the first one stopped.
        data->State().position = 0;
        while (data->ClassifyStatement() != StepResult::kEnd) {
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(statements));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Script().size()));
}
BENCHMARK(BM_ClassifyAll)->Unit(benchmark::kMillisecond);

}  // namespace
