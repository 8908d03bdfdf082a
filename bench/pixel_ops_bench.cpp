// The pixel operations on an 800 x 600 picture in each pixel format, beside memcpy of the same
// bytes, pixman's OVER and SDL's blitter doing the same work in the same run. Counters:
// vs_memcpy = our time / memcpy's; vs_pixman, vs_sdl = our time / theirs (below 1: we are
// faster).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <new>
#include <vector>

#include "effects/blend_tables.h"
#include "effects/geometry_ops.h"
#include "effects/geometry_ops_ref.h"
#include "effects/pixel_kernels.h"
#include "effects/pixel_ops.h"
#include "frame_copy.h"
#include "gfx/effect_tables.h"

#ifdef TESSAROY_HAVE_PIXMAN
#include <pixman.h>
#endif

using namespace tessaroy;

namespace {

// Times each pixel operation as a benchmark of its own, one for every combination of format,
// operation, blend path and kernel level worth telling apart. The combinations are registered
// while the program's statics are initialised, so they stand in the library's list before main
// runs it. Each one later enters Run, which sets the process-wide kernel level and blend path,
// builds fresh pictures, and wraps the operation in one closure. The library's loop times that
// closure first; a second, shorter timing of it then gives the ratios. The peers come last because
// they draw into the same destination.
constexpr int32_t kW = 800, kH = 600;

// Pixel bytes on 64-byte lines, as the engine's surfaces and planes are (gfx/pixel_block.h).
template <typename T>
struct LineAligned {
    using value_type = T;
    LineAligned() = default;
    // Containers rebind their allocator to other element types, which needs this conversion; there
    // is no state to carry over.
    template <typename U>
    LineAligned(const LineAligned<U>&) {}
    T* allocate(size_t n) {
        // The alignment passed here must match the one in deallocate, since aligned new and delete
        // have to be paired.
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64)));
    }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
    // Without state, any instance may free what another allocated, so a vector can hand its buffer
    // over when moved.
    bool operator==(const LineAligned&) const { return true; }
};
using Bytes = std::vector<uint8_t, LineAligned<uint8_t>>;

struct Picture {
    int32_t format;
    // Must stay declared before bytes, whose size is computed from it. Rows have no padding: 800
    // pixels of 888 give 2400 bytes, so every second row starts in the middle of a 64-byte line,
    // while the 1600 and 3200 byte rows of the other formats all start on one.
    int32_t pitch;
    Bytes bytes;
    Picture(int32_t f) : format(f), pitch(kW * BytesPerPixel(f)), bytes(size_t(pitch) * (kH + 2)) {}
    // The view points into bytes and is valid only while the picture lives and its buffer is not
    // replaced.
    PixelView View() { return {bytes.data(), kW, kH, pitch, format}; }
    // Leaves out the two spare rows at the end of the buffer, so that memcpy is measured on the
    // picture's 600 rows only.
    size_t PictureBytes() const { return size_t(pitch) * kH; }
};

struct Plane {
    Bytes bytes = Bytes(size_t(kW) * kH);
    PlaneView View() { return {bytes.data(), kW, kH, kW}; }
};

// A translucent gradient: no eight-byte group is uniformly clear or opaque, the worst case.
void FillAlpha(Plane& p) {
    // Values run from 1 to 254 and wrap: x + y = 253 gives 254, and 254 gives 1 again. Neither 0
    // nor 255 occurs.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p.bytes[size_t(y) * kW + x] = uint8_t(1 + (x + y) % 254);
}

// A picture's usual alpha: an opaque disc with a soft 16-pixel edge on a clear ground.
void FillSpriteAlpha(Plane& p) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double r = std::hypot(x - kW / 2.0, y - kH / 2.0);
            // The clamp makes the disc: 250 pixels from the centre gives 16 * 16 = 256, cut to
            // 255; 258 gives 128; from 266 on it is 0. The clamp also keeps the value in range for
            // the conversion to a byte.
            p.bytes[size_t(y) * kW + x] = uint8_t(std::clamp((266.0 - r) * 16.0, 0.0, 255.0));
        }
}

// A fixed seed gives the same bytes on every run. A positive keyShare then lays pure green over
// one 16 x 16 tile in three, in diagonal bands; the amount itself does not alter the pattern.
void FillRandom(Picture& p, uint32_t seed, double keyShare = 0.0) {
    std::mt19937 rng(seed);
    for (auto& b : p.bytes) b = uint8_t(rng());
    if (keyShare > 0) {
        // Only the low bpp bytes of the key are copied into a pixel, which relies on a
        // little-endian machine. The last case serves both the 24-bit and the 32-bit formats.
        const uint32_t key = p.format == kPixelFormat555   ? 0x03E0
                             : p.format == kPixelFormat565 ? 0x07E0
                                                           : 0x00FF00;
        const int bpp = BytesPerPixel(p.format);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if ((x / 16 + y / 16) % 3 == 0)
                    std::memcpy(&p.bytes[size_t(y) * p.pitch + x * bpp], &key, bpp);
    }
}

// Takes the fastest of the single calls, since other work on the machine can only add time. The
// calls are not independent: f runs again on whatever the call before it left in the destination.
double BestSeconds(const std::function<void()>& f, int reps = 15) {
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

uint32_t SdlFormat(int32_t f) {
    switch (f) {
        case kPixelFormat555:
            return SDL_PIXELFORMAT_RGB555;
        case kPixelFormat565:
            return SDL_PIXELFORMAT_RGB565;
        case kPixelFormat888:
            // BGR24 names the order of bytes in memory, blue first, while the other three names
            // describe a packed integer from its high bits down.
            return SDL_PIXELFORMAT_BGR24;
        default:
            return SDL_PIXELFORMAT_RGB888;
    }
}

// A 32-bit ARGB source with the alpha plane in its top byte, as the peers take it.
std::vector<uint32_t> ArgbSource(Plane& alpha) {
    std::vector<uint32_t> out(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kW + x;
            // The colour depends on the pixel's index alone, so it is the same on every run. Pixel
            // 0 over the gradient has alpha 1 and colour 0, giving 0x01000000.
            out[i] = (uint32_t(alpha.bytes[i]) << 24) | (uint32_t(i * 2654435761u) & 0xFFFFFF);
        }
    return out;
}

enum class Peer { kPixmanOver, kSdlBlend };

// The peer's time for the same work: alpha (per-pixel) or a constant rate over the picture.
double PeerSeconds(Peer peer, int32_t format, bool constantRate, std::vector<uint32_t>& argb,
                   Picture& dst) {
    if (peer == Peer::kSdlBlend) {
        // Both surfaces borrow their pixels: SDL makes no copy, and freeing them leaves argb and
        // dst alone. For a constant rate the source format has no alpha, so its top byte is
        // ignored and the modulation below is the only weight.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
            argb.data(), kW, kH, 32, kW * 4,
            constantRate ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* d = SDL_CreateRGBSurfaceWithFormatFrom(
            dst.bytes.data(), kW, kH, BytesPerPixel(format) * 8, dst.pitch, SdlFormat(format));
        // A result of 0 means there is no figure, and Run then leaves the counter out.
        if (!s || !d) return 0;
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
        if (constantRate) SDL_SetSurfaceAlphaMod(s, 100);
        const double t = BestSeconds([&] { SDL_BlitSurface(s, nullptr, d, nullptr); });
        SDL_FreeSurface(s);
        SDL_FreeSurface(d);
        return t;
    }
#ifdef TESSAROY_HAVE_PIXMAN
    const pixman_format_code_t pf = format == kPixelFormat555   ? PIXMAN_x1r5g5b5
                                    : format == kPixelFormat565 ? PIXMAN_r5g6b5
                                    : format == kPixelFormat888 ? PIXMAN_r8g8b8
                                                                : PIXMAN_x8r8g8b8;
    pixman_image_t* s = pixman_image_create_bits(constantRate ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8,
                                                 kW, kH, argb.data(), kW * 4);
    // Pixman takes a uint32_t pointer at every depth, with the stride in bytes and a multiple of
    // 4; 1600, 2400 and 3200 all are.
    pixman_image_t* d = pixman_image_create_bits(
        pf, kW, kH, reinterpret_cast<uint32_t*>(dst.bytes.data()), dst.pitch);
    // Pixman's colour channels have 16 bits. Multiplying by 257 widens an 8-bit value exactly: 100
    // becomes 25700, and 25700 / 65535 equals 100 / 255, the same weight as SDL's modulation.
    pixman_color_t rate{0, 0, 0, uint16_t(100 * 257)};
    pixman_image_t* mask = constantRate ? pixman_image_create_solid_fill(&rate) : nullptr;
    const double t = BestSeconds(
        [&] { pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, 0, 0, 0, 0, 0, 0, kW, kH); });
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return t;
#else
    (void)format, (void)constantRate, (void)argb, (void)dst;
    return 0;
#endif
}

// The buffers of one run. Only b carries key tiles, and dstAlpha stays zero until a zoom receives
// it. Run's views and closure point in here, so the scene must outlive them.
struct Scene {
    Picture a, b, dst;
    Plane alpha, dstAlpha;
    explicit Scene(int32_t f) : a(f), b(f), dst(f) {
        FillRandom(a, 1);
        FillRandom(b, 2, 0.33);
        FillRandom(dst, 3);
        FillAlpha(alpha);
    }
};

// The geometric copies also as the one-pixel loops they replaced (kRotateRef, kZoomRef).
enum class Op {
    kCopy,
    kKeyed,
    kAlpha,
    kSprite,
    kCross,
    kMap,
    kFill,
    kTint,
    kRotate,
    kZoom,
    kRotateRef,
    kZoomRef
};

void Run(benchmark::State& state, int32_t format, Op op, BlendPath path, KernelLevel level) {
    // Level and path outlast a benchmark, so each run sets its own instead of inheriting those of
    // the one before. The table calls stand ahead of the loop to keep any building out of the
    // timing.
    SetKernelLevel(level);
    BuildBlendTables();
    GetEffectTables();
    SetBlendPath(path);
    Scene sc(format);
    const PixelView dst = sc.dst.View(), a = sc.a.View(), b = sc.b.View();
    std::function<void()> work;
    switch (op) {
        case Op::kCopy:
            work = [&] {
                pixel_ops::Blt(dst, 0, 0, kW, kH, b, {}, 0, 0, pixel_ops::kBltOpaque, path,
                               nullptr);
            };
            break;
        case Op::kKeyed:
            work = [&] {
                pixel_ops::Blt(dst, 0, 0, kW, kH, b, {}, 0, 0, pixel_ops::kBltKeyed, path, nullptr);
            };
            break;
        case Op::kAlpha:
            work = [&] {
                pixel_ops::Blt(dst, 0, 0, kW, kH, b, sc.alpha.View(), 0, 0, pixel_ops::kBltAlpha,
                               path, nullptr);
            };
            break;
        case Op::kSprite:
            // Replaces the gradient before anything is timed; ArgbSource later reads the same
            // plane, so the peers blend the same disc.
            FillSpriteAlpha(sc.alpha);
            work = [&] {
                pixel_ops::Blt(dst, 0, 0, kW, kH, b, sc.alpha.View(), 0, 0, pixel_ops::kBltAlpha,
                               path, nullptr);
            };
            break;
        case Op::kCross:
            work = [&] { pixel_ops::CrossBlt(dst, a, 0, 0, kW, kH, b, 0, 0, 100, path, nullptr); };
            break;
        case Op::kMap:
            work = [&] { pixel_ops::MapBlend(dst, a, b, sc.alpha.View(), path, nullptr); };
            break;
        case Op::kFill:
            work = [&] { pixel_ops::Fill(dst, 0, 0, kW, kH, 10, 20, 30, nullptr); };
            break;
        case Op::kTint:
            work = [&] { pixel_ops::Tint(dst, 100, 200, 100, 50); };
            break;
        case Op::kRotate:
            work = [&] {
                pixel_ops::RotateBlt(dst, 0, 0, kW / 2, kH / 2, b, 100, 1000.0f, nullptr);
            };
            break;
        case Op::kZoom:
            work = [&] {
                pixel_ops::ZoomAlphaBlt(dst, sc.dstAlpha.View(), 0, 0, b, sc.alpha.View(), 1300);
            };
            break;
        case Op::kRotateRef:
            work = [&] {
                pixel_ops::RotateTrace trace;
                pixel_ops::ref::RotateBlt(dst, 0, 0, kW / 2, kH / 2, b, 100, 1000.0f, &trace);
            };
            break;
        case Op::kZoomRef:
            work = [&] {
                pixel_ops::ref::ZoomAlphaBlt(dst, sc.dstAlpha.View(), 0, 0, b, sc.alpha.View(),
                                             1300);
            };
            break;
    }
    for (auto _ : state) {
        work();
        benchmark::ClobberMemory();
    }
    // Measured apart from the loop above, so the ratios rest on the best of 15 calls and not on
    // the library's average.
    const double ours = BestSeconds(work);
    state.counters["vs_memcpy"] = ours / FrameCopySeconds(sc.dst.PictureBytes());
    // Only these operations have a counterpart in the peers: the first two with per-pixel alpha,
    // the cross-fade with the constant rate.
    if (op == Op::kAlpha || op == Op::kSprite || op == Op::kCross) {
        auto argb = ArgbSource(sc.alpha);
        const double pix = PeerSeconds(Peer::kPixmanOver, format, op == Op::kCross, argb, sc.dst);
        const double sdl = PeerSeconds(Peer::kSdlBlend, format, op == Op::kCross, argb, sc.dst);
        if (pix > 0) state.counters["vs_pixman"] = ours / pix;
        if (sdl > 0) state.counters["vs_sdl"] = ours / sdl;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sc.dst.PictureBytes()));
    // Read back from the level in force, not from the argument. It also tells which kernels stand
    // behind a name that has no level suffix.
    state.SetLabel(ActiveKernelLevel() == KernelLevel::kAvx512 ? "avx512"
                   : ActiveKernelLevel() == KernelLevel::kAvx2 ? "avx2"
                   : ActiveKernelLevel() == KernelLevel::kSse2 ? "sse2"
                                                               : "reference");
}

void BM_Memcpy(benchmark::State& state) {
    // The argument is the bytes per pixel: 2 for 555 and 565 (960,000 bytes), 3 for 888, 4 for
    // 8888.
    const size_t bytes = size_t(state.range(0)) * kW * kH;
    std::vector<uint8_t> a(bytes), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_Memcpy)->Arg(2)->Arg(3)->Arg(4);

int Register() {
    const std::pair<const char*, Op> ops[] = {{"Copy", Op::kCopy},
                                              {"KeyedCopy", Op::kKeyed},
                                              {"AlphaBlend", Op::kAlpha},
                                              {"AlphaBlendSprite", Op::kSprite},
                                              {"CrossFade", Op::kCross},
                                              {"MapBlend", Op::kMap},
                                              {"Fill", Op::kFill},
                                              {"Tint", Op::kTint},
                                              {"Rotate", Op::kRotate},
                                              {"ZoomAlpha", Op::kZoom},
                                              {"RotateOnePixel", Op::kRotateRef},
                                              {"ZoomAlphaOnePixel", Op::kZoomRef}};
    // Asks for the highest level and takes the returned one as the best to be had here.
    const KernelLevel best = SetKernelLevel(KernelLevel::kAvx512);
    // The best level first, then each level below it.
    std::vector<KernelLevel> levelsToRun{best};
    // The comparison needs the enum's values to rise with the level. With AVX2 as the best, the
    // list becomes AVX2, SSE2, reference.
    for (KernelLevel l : {KernelLevel::kAvx2, KernelLevel::kSse2, KernelLevel::kReference})
        if (static_cast<int32_t>(l) < static_cast<int32_t>(best)) levelsToRun.push_back(l);
    for (int32_t f : {kPixelFormat555, kPixelFormat565, kPixelFormat888, kPixelFormat8888})
        for (auto [name, op] : ops)
            for (BlendPath p : {BlendPath::kMmx, BlendPath::kPlain})
                for (KernelLevel level : levelsToRun) {
                    // Operations outside this group run once, under kMmx, and have no path in
                    // their name. With AVX-512 as the best and all lower levels supported, each
                    // format gets 34 benchmarks: 5 for each of the 4 blends, 4 each for Rotate and
                    // ZoomAlpha, and 1 for each of the other 6.
                    const bool twoPaths =
                        op == Op::kAlpha || op == Op::kSprite || op == Op::kCross || op == Op::kMap;
                    if (!twoPaths && p == BlendPath::kPlain) continue;
                    // The slower kernel levels only for the blends (on the default path) and
                    // the geometric copies.
                    const bool levels =
                        op == Op::kRotate || op == Op::kZoom || (twoPaths && p == BlendPath::kMmx);
                    if (level != best && !levels) continue;
                    if (level != best && !KernelLevelSupported(level)) continue;
                    std::string n = std::string("BM_") + name + "/" + std::to_string(f);
                    if (twoPaths) n += p == BlendPath::kMmx ? "/mmx" : "/plain";
                    // The best level gets no suffix, so the plain name exists on every machine,
                    // though the kernels behind it may differ.
                    if (level != best)
                        n += level == KernelLevel::kAvx2   ? "/avx2"
                             : level == KernelLevel::kSse2 ? "/sse2"
                                                           : "/reference";
                    // Captured by value, because the benchmark runs long after these loop
                    // variables are gone.
                    benchmark::RegisterBenchmark(n.c_str(), [=](benchmark::State& s) {
                        Run(s, f, op, p, level);
                    })->Unit(benchmark::kMicrosecond);
                }
    // The 24-bit bitmap of GDI mode (code 0) follows the 888 rules; its keyed copy as well.
    benchmark::RegisterBenchmark("BM_KeyedCopy/0", [=](benchmark::State& s) {
        Run(s, kPixelFormatDib, Op::kKeyed, BlendPath::kMmx, best);
    })->Unit(benchmark::kMicrosecond);
    return 0;
}
// Exists for its initialiser, which does the registering; the value itself means nothing.
const int kRegistered = Register();

}  // namespace
