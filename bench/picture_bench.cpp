// Picture decoding and frame presenting: an 800 x 600 picture with alpha decoded into a surface
// of each pixel format, and a full frame of each format converted for the window's texture.
// The peers in the same run: memcpy of the same bytes, and SDL's own pixel conversion.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "gfx/device_context.h"
#include "gfx/dib.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/direct_draw_surface.h"
#include "platform/file_system.h"
#include "platform/frame_sink.h"

using namespace tessaroy;

namespace {

constexpr int32_t kW = 800, kH = 600;

// Builds a BMP in memory: 54 header bytes, 1,440,000 of 24-bit pixels, then one alpha byte per
// pixel, 1,920,054 in all.
std::vector<uint8_t> MakePicture() {
    // BMP rows are padded to a multiple of four bytes; 2,400 already is one, so a different width
    // would need padding here.
    const int32_t stride = kW * 3;
    std::vector<uint8_t> f(54 + size_t{stride} * kH + size_t{kW} * kH, 0);
    // Writes the low n bytes of v, lowest first, as BMP headers require: the width 800 becomes 20
    // 03 00 00 in hex.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put(2, static_cast<uint32_t>(f.size()), 4);
    put(6, 1, 2);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kW, 4);
    // A positive height means the rows are stored bottom-up.
    put(22, kH, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // The product is taken before the shift, so each byte is bits 24 to 31 of it: varied content
    // that is the same on each run.
    for (size_t i = 54; i < f.size(); ++i) f[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    return f;
}

// The picture as a loose file that surfaces load.
const std::string& PictureFolder() {
    // Written on the first call only, under a fixed folder name, so a later run replaces the file
    // instead of leaving another.
    static const std::string folder = [] {
        auto dir = std::filesystem::temp_directory_path() / "tessaroy_picture_bench";
        std::filesystem::create_directories(dir);
        const std::vector<uint8_t> bytes = MakePicture();
        // A fixture that could not be written fails the read the benchmark makes.
        (void)WriteFileAtomic((dir / "bench.bmp").string(), bytes.data(), bytes.size());
        // Load is given a bare file name, so the folder carries the separator.
        return dir.string() + "/";
    }();
    return folder;
}

// Brings the drawing device up in one format. The old primary is released before the Reset, and
// the format is set before Init, so keep this order.
void StartDevice(int32_t format, CDirectDrawSurface& primary) {
    CDirectDrawManager& dd = DirectDrawManager();
    primary.Release();
    dd.Reset();
    if (format == kPixelFormatDib) {
        dd.Init(nullptr, 1);
        // This mode has no primary, so the caller's surface stays empty.
        return;
    }
    dd.SetScreenFormat(format);
    dd.Init(nullptr, 0);
    dd.CreatePrimary(primary);
}

// Seconds of one call of f: the median of `rounds` batches of `batch` calls.
double MedianSeconds(const std::function<void()>& f, int rounds, int batch) {
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i) f();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                    batch);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The bitmap decode of the picture's bytes, the yardstick of loading.
void DecodeOnce(const std::vector<uint8_t>& file) {
    CDIB dib;
    benchmark::DoNotOptimize(dib.CreateFromMemory(file.data(), file.size()));
}

void BM_DecodePicture(benchmark::State& state) {
    const std::vector<uint8_t> file = MakePicture();
    for (auto _ : state) DecodeOnce(file);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_DecodePicture)->MinWarmUpTime(0.2)->Unit(benchmark::kMicrosecond);

void BM_PeerMemcpyPicture(benchmark::State& state) {
    const std::vector<uint8_t> file = MakePicture();
    std::vector<uint8_t> out(file.size());
    for (auto _ : state) {
        std::memcpy(out.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_PeerMemcpyPicture)->Unit(benchmark::kMicrosecond);

// Read, decode, convert into the format, copy the alpha plane. vs_decode is a load's time over
// the bitmap decode of the same bytes (BM_DecodePicture's work), the two timed in alternating
// batches after the main loop so that the machine's other work weighs on both alike.
void BM_LoadSurface(benchmark::State& state) {
    const int32_t format = static_cast<int32_t>(state.range(0));
    const auto level = static_cast<RowCopyLevel>(state.range(1));
    const RowCopyLevel best = ActiveRowCopyLevel();
    if (SetRowCopyLevel(level) != level) {
        SetRowCopyLevel(best);
        state.SkipWithError("the processor lacks this level");
        return;
    }
    CDIB::SetWorkingFolder(PictureFolder());
    CDirectDrawSurface primary;
    StartDevice(format, primary);
    bool failed = false;
    auto load = [&] {
        CDirectDrawSurface s;
        failed |= s.Load("bench.bmp", nullptr) != 0;
    };
    for (auto _ : state) load();
    if (failed) state.SkipWithError("load failed");
    const std::vector<uint8_t> file = MakePicture();
    std::vector<double> loads, decodes;
    for (int r = 0; r < 7; ++r) {
        loads.push_back(MedianSeconds(load, 1, 50));
        decodes.push_back(MedianSeconds([&] { DecodeOnce(file); }, 1, 50));
    }
    std::sort(loads.begin(), loads.end());
    std::sort(decodes.begin(), decodes.end());
    state.counters["vs_decode"] = loads[3] / decodes[3];
    state.SetLabel(std::to_string(format) + (level == RowCopyLevel::kAvx2    ? " avx2"
                                             : level == RowCopyLevel::kSsse3 ? " ssse3"
                                                                             : " plain"));
    SetRowCopyLevel(best);
    primary.Release();
    DirectDrawManager().Reset();
}
// The second argument is the row copies' level: 2 AVX2, 1 SSSE3, 0 the plain code (888 and the
// bitmap copy rows as they are at every level).
BENCHMARK(BM_LoadSurface)
    ->ArgsProduct({{555, 565, 888, 8888, 0}, {2, 1, 0}})
    ->MinWarmUpTime(0.2)
    ->Unit(benchmark::kMicrosecond);

void BM_PresentFullFrame(benchmark::State& state) {
    const int32_t format = static_cast<int32_t>(state.range(0));
    const int32_t pitch = kW * BytesPerPixel(format);
    // Braces reject a conversion from a signed variable to size_t as narrowing, so the pitch goes
    // through uint32_t first; kW needs no cast because it is a constant.
    std::vector<uint8_t> frame(size_t{static_cast<uint32_t>(pitch)} * kH);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint32_t> texture(size_t{kW} * kH);
    const PixelView view{frame.data(), kW, kH, pitch, format};
    for (auto _ : state) {
        // The last argument is the texture's row length in pixels, whereas SDL's call below takes
        // bytes, kW * 4.
        ConvertToXrgb8888(view, FrameRect{0, 0, kW, kH}, texture.data(), kW);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(format));
    // Counts the output, 1,920,000 bytes for any input format, so the formats can be compared by
    // rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texture.size()) * 4);
}
BENCHMARK(BM_PresentFullFrame)->ArgsProduct({{555, 565, 888, 8888}})->Unit(benchmark::kMicrosecond);

// SDL's conversion of the same frames to the same texture format.
void BM_PeerSdlConvert(benchmark::State& state) {
    const int32_t format = static_cast<int32_t>(state.range(0));
    // The last case, 8888, maps to the same format as the destination, so there SDL has no
    // channels to rearrange.
    const uint32_t sdlFormat = format == kPixelFormat555   ? SDL_PIXELFORMAT_RGB555
                               : format == kPixelFormat565 ? SDL_PIXELFORMAT_RGB565
                               : format == kPixelFormat888 ? SDL_PIXELFORMAT_BGR24
                                                           : SDL_PIXELFORMAT_RGB888;
    const int32_t pitch = kW * BytesPerPixel(format);
    std::vector<uint8_t> frame(size_t{static_cast<uint32_t>(pitch)} * kH);
    // The same pattern as in our own benchmark, so both convert identical frames.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint32_t> texture(size_t{kW} * kH);
    for (auto _ : state) {
        SDL_ConvertPixels(kW, kH, sdlFormat, frame.data(), pitch, SDL_PIXELFORMAT_RGB888,
                          texture.data(), kW * 4);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(format));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texture.size()) * 4);
}
BENCHMARK(BM_PeerSdlConvert)->ArgsProduct({{555, 565, 888, 8888}})->Unit(benchmark::kMicrosecond);

}  // namespace
