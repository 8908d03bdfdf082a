// Archive speed: LZSS decoding beside zlib's inflate and memcpy on the same content (script text
// and picture bytes, generated), the LZSS encoder's size beside zlib level 9 (gzip -9's
// compressor) on the same data, and the time to open an archive of 10,000 entries.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "archive/lzss.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

using namespace tessaroy;

namespace {

// Script-like text: commands, Japanese lines and names in CP932 with CR LF.
const std::vector<uint8_t>& ScriptText() {
    // The lambda runs once, on the first call, and each later call returns the same buffer, so the
    // benchmarks compare on identical bytes. The fixed seed keeps the text the same from run to
    // run.
    static const std::vector<uint8_t> data = [] {
        const char* parts[] = {"【春香】",
                               "「おはようございます。今日もいい天気ですね」",
                               "<KW>",
                               "<BG bg01.bmp 0>",
                               "<CHAR 1 ch01_a.bmp 400>",
                               "<SE se003.ogg>",
                               "<TW 500>",
                               "彼女はそう言って、窓の外を見た。",
                               "……",
                               "<BGM bgm02.ogg>",
                               "<SELECT 帰る 残る>",
                               "<NUM 12 = 3>"};
        std::mt19937 rng(11);
        std::string utf8;
        // The limit counts UTF-8 bytes. Kana and kanji shrink from three bytes to two in CP932, so
        // the finished text is shorter than 1 MiB; use its size(), not this constant.
        while (utf8.size() < (1u << 20)) {
            utf8 += parts[rng() % std::size(parts)];
            utf8 += "\r\n";
        }
        std::string s = Utf8ToCp932(utf8).value();
        return std::vector<uint8_t>(s.begin(), s.end());
    }();
    return data;
}

// Picture-like bytes: an 800 x 600 24-bit image of gradients, flat shapes and a little noise.
const std::vector<uint8_t>& PictureBytes() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> p(800 * 600 * 3);
        std::mt19937 rng(12);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                uint8_t* px = &p[(y * 800 + x) * 3];
                const bool shape = (x - 400) * (x - 400) + (y - 300) * (y - 300) < 150 * 150;
                // The remainder is made signed before 2 is taken off, giving -2 to 2; in unsigned
                // arithmetic 0 - 2 would wrap. A number is drawn inside the circle too, so
                // changing the shape leaves the noise elsewhere as it was.
                const int noise = static_cast<int>(rng() % 5) - 2;
                px[0] = static_cast<uint8_t>(shape ? 40 : y * 255 / 600);
                // Without the clamp the cast would wrap at the edges: at x = 0 a noise of -2 would
                // become 254, and at x = 799 the sum 254 + 2 would become 0. The third channel
                // stays within 126 to 130 and needs none.
                px[1] =
                    static_cast<uint8_t>(shape ? 200 : std::clamp(x * 255 / 800 + noise, 0, 255));
                px[2] = static_cast<uint8_t>(shape ? 90 : 128 + noise);
            }
        return p;
    }();
    return data;
}

// Zero picks the text and any other value the picture. The result refers to static storage, so
// callers may hold it for a whole run.
const std::vector<uint8_t>& Content(int which) {
    return which == 0 ? ScriptText() : PictureBytes();
}

std::vector<uint8_t> Deflate9(const std::vector<uint8_t>& in) {
    // compressBound gives the worst-case size, so incompressible input still fits. compress2 reads
    // `size` as the room available and overwrites it with the bytes used, which the resize then
    // trims to.
    uLongf size = compressBound(in.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, in.data(), in.size(), 9);
    out.resize(size);
    return out;
}

void LzssDecodeBench(benchmark::State& state) {
    const auto& in = Content(static_cast<int>(state.range(0)));
    // Packing and allocating the output happen before the loop, so the timing covers decoding
    // alone.
    const std::vector<uint8_t> packed = LzssEncode(in.data(), in.size());
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        LzssDecode(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    // The rate counts unpacked bytes, not packed ones, which lets it be compared directly with the
    // zlib and memcpy rates.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.SetLabel(state.range(0) == 0 ? "script text" : "picture");
}
BENCHMARK(LzssDecodeBench)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void ZlibInflateBench(benchmark::State& state) {
    const auto& in = Content(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> packed = Deflate9(in);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        // uncompress replaces `size` with the number of bytes it wrote, so the capacity has to be
        // set again on each pass.
        uLongf size = out.size();
        uncompress(out.data(), &size, packed.data(), packed.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.SetLabel(state.range(0) == 0 ? "script text" : "picture");
}
BENCHMARK(ZlibInflateBench)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void MemcpyBench(benchmark::State& state) {
    const auto& in = Content(static_cast<int>(state.range(0)));
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.SetLabel(state.range(0) == 0 ? "script text" : "picture");
}
BENCHMARK(MemcpyBench)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Encoding time, with the sizes as counters: compressed / original for each parse and for zlib
// level 9, and our optimal parse's size over zlib's.
void LzssEncodeBench(benchmark::State& state) {
    const auto& in = Content(static_cast<int>(state.range(0)));
    // The second argument is the enum's own number, passed through the registration below.
    const auto parse = static_cast<LzssParse>(state.range(1));
    size_t packed = 0;
    for (auto _ : state) {
        // Only the size is kept. The encoded buffer is created and freed on each pass, so that
        // cost is part of the time.
        packed = LzssEncode(in.data(), in.size(), parse).size();
        benchmark::DoNotOptimize(packed);
    }
    // zlib runs once, after the loop, so it adds nothing to the measured encoding time.
    const double zlib = static_cast<double>(Deflate9(in).size());
    state.counters["ratio"] = static_cast<double>(packed) / in.size();
    state.counters["zlib9_ratio"] = zlib / in.size();
    // Above 1 means our output is larger: 300,000 bytes against zlib's 250,000 gives 1.2.
    state.counters["vs_zlib9"] = packed / zlib;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    // Indexed by the parse's enum value, so the order here must match the values 0, 1 and 2 of
    // LzssParse.
    static const char* names[] = {"greedy", "lazy", "optimal"};
    state.SetLabel(std::string(state.range(0) == 0 ? "script text, " : "picture, ") +
                   names[state.range(1)]);
}
BENCHMARK(LzssEncodeBench)
    ->ArgsProduct({{0, 1},
                   {int(LzssParse::kGreedy), int(LzssParse::kLazy), int(LzssParse::kOptimal)}})
    ->Unit(benchmark::kMillisecond);

void OpenTenThousandEntriesBench(benchmark::State& state) {
    SetMessageBoxMode(MessageBoxMode::kHeadless);
    CArchiveWriter writer;
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        // Names alternate in letter case, such as ev00000_B.bmp and ev00001_a.bmp, and each is
        // unique through its number.
        std::snprintf(name, sizeof name, "ev%05d_%s.bmp", i, i % 2 ? "a" : "B");
        // Contents run from 1 to 7 bytes, about 40 KB over all the entries, which keeps the weight
        // on the entry table.
        writer.Add(name, std::string(1 + i % 7, 'x'));
    }
    // The process id keeps two runs at the same time from writing over each other's archive.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tessaroy_bench_" + std::to_string(::getpid()) + ".arc"))
                                 .string();
    writer.Write(path);
    for (auto _ : state) {
        // A new object on each pass makes every open start from nothing, so the key has to be set
        // again before Open. Destroying the object is timed as well.
        CArchive arc;
        arc.SetKey(kArchiveKey);
        benchmark::DoNotOptimize(arc.Open(path));
    }
    std::filesystem::remove(path);
    // Counting entries rather than opens makes the reported rate entries per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(OpenTenThousandEntriesBench)->Unit(benchmark::kMillisecond);

}  // namespace
