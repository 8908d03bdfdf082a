// The rotation, the rotated plane, the zoomed alpha blit and the whirl's twist give the bytes of
// the one-pixel reference loops at every kernel level, in every pixel format, at odd sizes, with
// the picture cut at every edge, and with pictures whose memory ends at their last pixel, right
// before an unreadable page (so that a vector read past it stops the test), or runs bottom-up.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "effects/geometry_ops.h"
#include "effects/geometry_ops_ref.h"
#include "effects/pixel_format_rules.h"
#include "effects/pixel_kernels.h"
#include "effects/pixel_kernels_ref.h"
#include "gfx/effect_tables.h"

using namespace tessaroy;

namespace {

constexpr int32_t kFormats[] = {kPixelFormat555, kPixelFormat565, kPixelFormat888, kPixelFormatDib,
                                kPixelFormat8888};

enum class Rows { kTight, kPadded, kBottomUp };

// Bytes that end where an unreadable page begins, so that a read past them (a vector read or a
// gather, which the address checker does not see) stops the test.
class PageEndBytes {
public:
    explicit PageEndBytes(size_t size) : m_size(size) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_mapped = (size + page - 1) / page * page + page;
        void* base =
            mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::bad_alloc();
        m_base = static_cast<uint8_t*>(base);
        mprotect(m_base + m_mapped - page, page, PROT_NONE);
        m_data = m_base + m_mapped - page - size;
    }
    PageEndBytes(const PageEndBytes& o) : PageEndBytes(o.m_size) {
        std::memcpy(m_data, o.m_data, m_size);
    }
    PageEndBytes& operator=(const PageEndBytes&) = delete;
    ~PageEndBytes() { munmap(m_base, m_mapped); }
    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    uint8_t& operator[](size_t i) { return m_data[i]; }
    std::vector<uint8_t> Vector() const { return {m_data, m_data + m_size}; }

private:
    size_t m_size, m_mapped;
    uint8_t* m_base;
    uint8_t* m_data;
};

// A picture (or, with bpp 1, a plane) of random bytes in memory of exactly its size.
struct Picture {
    int32_t w, h, bpp, pitch;
    PageEndBytes mem;
    uint8_t* first;

    Picture(int32_t width, int32_t height, int32_t bytes, Rows rows, std::mt19937& rng)
        : w(width),
          h(height),
          bpp(bytes),
          pitch(rows == Rows::kBottomUp ? -RowBytes(width, bytes, rows)
                                        : RowBytes(width, bytes, rows)),
          mem(size_t(h - 1) * RowBytes(width, bytes, rows) + size_t(w) * bpp) {
        for (size_t i = 0; i < mem.size(); ++i) mem[i] = uint8_t(rng());
        first = pitch < 0 ? mem.data() + size_t(h - 1) * size_t(-pitch) : mem.data();
    }
    Picture(const Picture& o)
        : w(o.w),
          h(o.h),
          bpp(o.bpp),
          pitch(o.pitch),
          mem(o.mem),
          first(mem.data() + (o.first - o.mem.data())) {}
    static int32_t RowBytes(int32_t w, int32_t bpp, Rows rows) {
        return w * bpp + (rows == Rows::kPadded ? 3 : 0);
    }
    PixelView View(int32_t format) const { return {first, w, h, pitch, format}; }
    PlaneView Plane() const { return {first, w, h, pitch}; }
};

class GeometryAgreement : public ::testing::TestWithParam<KernelLevel> {
protected:
    void SetUp() override {
        if (!KernelLevelSupported(GetParam())) GTEST_SKIP() << "processor lacks this level";
        SetKernelLevel(GetParam());
    }
    void TearDown() override { ForcePlainKernels(false); }
};

TEST_P(GeometryAgreement, RotationAndRotatedPlane) {
    std::mt19937 rng(31);
    const float zooms[] = {1024.0f, 333.3f, 1700.0f, 5000.0f, 0.7f, 64.0f};
    const int32_t angles[] = {0, 1, 100, 256, 511, 700, 1023};
    const int32_t sizes[][2] = {{1, 1}, {3, 2}, {17, 9}, {40, 33}};
    const int32_t places[][2] = {{0, 0}, {-7, 5}, {20, -11}, {30, 18}};
    for (int32_t f : kFormats)
        for (const auto& size : sizes)
            for (Rows rows : {Rows::kTight, Rows::kPadded, Rows::kBottomUp}) {
                const int32_t bpp = BytesPerPixel(f);
                const Picture src(size[0], size[1], bpp, rows, rng);
                const Picture plane(size[0], size[1], 1, rows, rng);
                for (float m : zooms)
                    for (int32_t angle : angles)
                        for (const auto& at : places) {
                            const int32_t cx = size[0] / 2, cy = size[1] / 2;
                            const std::string where =
                                std::to_string(f) + " " + std::to_string(size[0]) + "x" +
                                std::to_string(size[1]) + " m " + std::to_string(m) + " angle " +
                                std::to_string(angle) + " at " + std::to_string(at[0]);
                            Picture want(37, 23, bpp, Rows::kPadded, rng);
                            Picture got = want;
                            pixel_ops::RotateTrace trace;
                            pixel_ops::ref::RotateBlt(want.View(f), at[0], at[1], cx, cy,
                                                      src.View(f), angle, m, &trace);
                            pixel_ops::RotateBlt(got.View(f), at[0], at[1], cx, cy, src.View(f),
                                                 angle, m, nullptr);
                            ASSERT_EQ(got.mem.Vector(), want.mem.Vector()) << where;
                            const pixel_ops::RotateTrace t = pixel_ops::LastRotateTrace();
                            ASSERT_EQ(t.width, trace.width) << where;
                            ASSERT_EQ(t.height, trace.height) << where;
                            if (f != kPixelFormat8888) continue;
                            Picture wantPlane(37, 23, 1, Rows::kTight, rng);
                            Picture gotPlane = wantPlane;
                            pixel_ops::ref::RotatePlane(wantPlane.Plane(), at[0], at[1], cx, cy,
                                                        plane.Plane(), angle, m);
                            pixel_ops::RotatePlane(gotPlane.Plane(), at[0], at[1], cx, cy,
                                                   plane.Plane(), angle, m);
                            ASSERT_EQ(gotPlane.mem.Vector(), wantPlane.mem.Vector())
                                << "plane " << where;
                        }
            }
}

TEST_P(GeometryAgreement, ZoomedAlphaBlit) {
    std::mt19937 rng(32);
    const int32_t zooms[] = {100, 700, 1024, 1500, 2900, 5000};
    const int32_t sizes[][2] = {{1, 1}, {5, 3}, {19, 13}, {33, 4}};
    for (int32_t f : kFormats)
        for (const auto& size : sizes)
            for (Rows rows : {Rows::kTight, Rows::kBottomUp}) {
                const int32_t bpp = BytesPerPixel(f);
                const Picture src(size[0], size[1], bpp, rows, rng);
                // Runs of clear, opaque and mixed alpha bytes.
                Picture alpha(size[0], size[1], 1, rows, rng);
                for (size_t i = 0; i < alpha.mem.size(); ++i)
                    if (i % 11 < 4) alpha.mem[i] = i % 11 < 2 ? 0 : 255;
                for (int32_t m : zooms)
                    for (const int32_t at : {0, -3, 30})
                        for (const int32_t planeWidth : {41, 36, 0}) {
                            const std::string where =
                                std::to_string(f) + " " + std::to_string(size[0]) + "x" +
                                std::to_string(size[1]) + " m " + std::to_string(m) + " at " +
                                std::to_string(at) + " plane " + std::to_string(planeWidth);
                            // Padding shows writes past a row; a tight end reads past it.
                            Picture want(41, 27, bpp, at == -3 ? Rows::kTight : Rows::kPadded, rng);
                            Picture wantAlpha(planeWidth ? planeWidth : 1, 25, 1, Rows::kTight,
                                              rng);
                            Picture got = want, gotAlpha = wantAlpha;
                            const PlaneView none{};
                            const int32_t y = at == 30 ? 20 : at;
                            const int32_t r1 = pixel_ops::ref::ZoomAlphaBlt(
                                want.View(f), planeWidth ? wantAlpha.Plane() : none, at, y,
                                src.View(f), alpha.Plane(), m);
                            const int32_t r2 = pixel_ops::ZoomAlphaBlt(
                                got.View(f), planeWidth ? gotAlpha.Plane() : none, at, y,
                                src.View(f), alpha.Plane(), m);
                            ASSERT_EQ(r2, r1) << where;
                            ASSERT_EQ(got.mem.Vector(), want.mem.Vector()) << where;
                            ASSERT_EQ(gotAlpha.mem.Vector(), wantAlpha.mem.Vector()) << where;
                        }
            }
}

// Rows wide enough for whole vector steps and their tails: zooms whose columns read a window of
// one register, of two, of four (0.33) and wider (0.2); fx and fy 0 on every column and row
// (1024) or every other (2048); an alpha plane narrower than the copy; runs of clear and opaque
// pixels.
TEST_P(GeometryAgreement, ZoomedAlphaBlitWideRows) {
    std::mt19937 rng(35);
    const int32_t sizes[][2] = {{150, 9}, {37, 6}};
    for (int32_t f : kFormats)
        for (const auto& size : sizes) {
            const int32_t bpp = BytesPerPixel(f);
            const Picture src(size[0], size[1], bpp, Rows::kTight, rng);
            Picture alpha(size[0], size[1], 1, Rows::kTight, rng);
            for (size_t i = 0; i < alpha.mem.size(); ++i)
                if (i % 40 < 24) alpha.mem[i] = i % 40 < 11 ? 0 : 255;
            for (int32_t m : {200, 333, 600, 1024, 1300, 2048, 4000})
                for (const int32_t at : {0, -5, 17})
                    for (const int32_t planeWidth : {203, 120, 0}) {
                        const std::string where =
                            std::to_string(f) + " " + std::to_string(size[0]) + " m " +
                            std::to_string(m) + " at " + std::to_string(at) + " plane " +
                            std::to_string(planeWidth);
                        Picture want(203, 13, bpp, at < 0 ? Rows::kTight : Rows::kPadded, rng);
                        Picture wantAlpha(planeWidth ? planeWidth : 1, 13, 1, Rows::kTight, rng);
                        Picture got = want, gotAlpha = wantAlpha;
                        const PlaneView none{};
                        const int32_t r1 = pixel_ops::ref::ZoomAlphaBlt(
                            want.View(f), planeWidth ? wantAlpha.Plane() : none, at, at / 2,
                            src.View(f), alpha.Plane(), m);
                        const int32_t r2 = pixel_ops::ZoomAlphaBlt(
                            got.View(f), planeWidth ? gotAlpha.Plane() : none, at, at / 2,
                            src.View(f), alpha.Plane(), m);
                        ASSERT_EQ(r2, r1) << where;
                        ASSERT_EQ(got.mem.Vector(), want.mem.Vector()) << where;
                        ASSERT_EQ(gotAlpha.mem.Vector(), wantAlpha.mem.Vector()) << where;
                    }
        }
}

TEST_P(GeometryAgreement, WhirlTwist) {
    std::mt19937 rng(33);
    std::vector<int32_t> sn(1024), cs(1024);
    for (int32_t i = 0; i < 1024; ++i) {
        sn[size_t(i)] = int32_t(std::trunc(std::sin(i * 2 * std::numbers::pi / 1024) * 1024));
        cs[size_t(i)] = int32_t(std::trunc(std::cos(i * 2 * std::numbers::pi / 1024) * 1024));
    }
    // Even widths let a block share its angle with its mirror image about the centre column,
    // even heights with its mirror about the centre row, where the distances agree: the rings
    // do, random distances (and one changed ring, above or below the centre) do not. From about
    // 64 x 48 on one wrap stays inside the picture (the wider the picture the taller it must be),
    // which the 16-bit corners need; 130 x 74 has an odd centre block row.
    const int32_t sizes[][2] = {{4, 4},   {5, 7},     {37, 23},  {64, 48}, {3, 9},
                                {130, 6}, {130, 100}, {130, 74}, {97, 61}};
    const uint64_t progress[] = {0, 1, 100, 1023, 4096, (uint64_t{1} << 32) + 517};
    enum class Distances { kRings, kRandom, kOneChanged, kOneChangedBelow };
    for (int32_t f : kFormats)
        for (const auto& size : sizes)
            for (Distances kind : {Distances::kRings, Distances::kRandom, Distances::kOneChanged,
                                   Distances::kOneChangedBelow}) {
                const int32_t w = size[0], h = size[1], bpp = BytesPerPixel(f);
                std::vector<int32_t> distance(size_t(w) * h);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        const int64_t dx = x - w / 2, dy = y - h / 2;
                        distance[size_t(y) * w + x] =
                            kind == Distances::kRandom
                                ? int32_t(rng() % 2048)
                                : int32_t(std::sqrt(double(dx * dx + dy * dy)));
                    }
                if (kind == Distances::kOneChanged) distance[size_t(h / 2) * w + w - 8] += 3;
                // An even row below the centre, at an even column: a block's own distance.
                const int32_t below = std::min((h / 2 + 2) & ~1, (h - 1) & ~1);
                if (kind == Distances::kOneChangedBelow)
                    distance[size_t(below) * w + ((w - 8) & ~1)] += 3;
                const Picture src(w, h, bpp, Rows::kTight, rng);
                // Read from the map, and from the blocks' own distances.
                const std::vector<uint16_t> blocks =
                    pixel_ops::WhirlBlockDistances(distance.data(), w, h);
                ASSERT_FALSE(blocks.empty());
                for (uint64_t p : progress) {
                    const Picture before(w, h, bpp, Rows::kPadded, rng);
                    Picture want = before;
                    if (w >= 4 && h >= 4)
                        pixel_ops::ref::WhirlTwist(want.View(f), src.View(f), distance.data(),
                                                   sn.data(), cs.data(), p);
                    for (const uint16_t* byBlock : {(const uint16_t*)nullptr, blocks.data()}) {
                        Picture got = before;
                        pixel_ops::WhirlTwist(got.View(f), src.View(f), distance.data(),
                                              sn.data(), cs.data(), p, byBlock);
                        ASSERT_EQ(got.mem.Vector(), want.mem.Vector())
                            << f << " " << w << "x" << h << " p " << p << " distances "
                            << int(kind) << " by block " << (byBlock != nullptr);
                    }
                }
            }
}

// Tables whose values do not fit 16 bits (all of them, or one just outside either end) take
// the plain corners at every level, with the same bytes as the reference.
TEST_P(GeometryAgreement, WhirlTwistWithWideTables) {
    std::mt19937 rng(35);
    auto table = [](double scale, double phase) {
        std::vector<int32_t> t(1024);
        for (int32_t i = 0; i < 1024; ++i)
            t[size_t(i)] =
                int32_t(std::trunc(std::sin(i * 2 * std::numbers::pi / 1024 + phase) * scale));
        return t;
    };
    const double quarter = std::numbers::pi / 2;
    std::vector<int32_t> lowSin = table(1024, 0), highSin = lowSin;
    lowSin[4] = -32769, highSin[20] = 32768;  // angles of distances 2 and 10
    const std::vector<int32_t> cs = table(1024, quarter);
    const std::pair<std::vector<int32_t>, std::vector<int32_t>> tables[] = {
        {table(40000, 0), table(40000, quarter)}, {lowSin, cs}, {highSin, cs}};
    const int32_t w = 130, h = 100, f = kPixelFormat8888;
    std::vector<int32_t> distance(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            distance[size_t(y) * w + x] = int32_t(std::hypot(x - w / 2, y - h / 2));
    for (const auto& [sn, cs] : tables) {
        const Picture src(w, h, 4, Rows::kTight, rng), before(w, h, 4, Rows::kPadded, rng);
        Picture want = before, got = before;
        pixel_ops::ref::WhirlTwist(want.View(f), src.View(f), distance.data(), sn.data(),
                                   cs.data(), 517);
        pixel_ops::WhirlTwist(got.View(f), src.View(f), distance.data(), sn.data(), cs.data(),
                              517);
        ASSERT_EQ(got.mem.Vector(), want.mem.Vector()) << sn[4] << " " << sn[20];
    }
}

// The twist mixed with B as it is read equals the twist followed by the reference cross-fade of
// its rule, on odd sizes and at the ends of the rate range.
TEST_P(GeometryAgreement, WhirlTwistMixedWithB) {
    std::mt19937 rng(34);
    std::vector<int32_t> sn(1024), cs(1024);
    for (int32_t i = 0; i < 1024; ++i) {
        sn[size_t(i)] = int32_t(std::trunc(std::sin(i * 2 * std::numbers::pi / 1024) * 1024));
        cs[size_t(i)] = int32_t(std::trunc(std::cos(i * 2 * std::numbers::pi / 1024) * 1024));
    }
    const int32_t sizes[][2] = {{4, 4}, {37, 23}, {64, 48}, {130, 5}, {130, 74}, {97, 61}};
    for (int32_t f : kFormats)
        for (const auto& size : sizes)
            for (bool exact : {false, true})
                for (int32_t rate : {1, 77, 128, 254}) {
                    const int32_t w = size[0], h = size[1], bpp = BytesPerPixel(f);
                    std::vector<int32_t> distance(size_t(w) * h);
                    for (int32_t y = 0; y < h; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            const int64_t dx = x - w / 2, dy = y - h / 2;
                            distance[size_t(y) * w + x] =
                                int32_t(std::sqrt(double(dx * dx + dy * dy)));
                        }
                    const Picture src(w, h, bpp, Rows::kTight, rng), b(w, h, bpp, Rows::kPadded, rng);
                    Picture want(w, h, bpp, Rows::kPadded, rng);
                    Picture got = want, twisted = want, band(w, 2, bpp, Rows::kTight, rng);
                    const uint64_t p = 517;
                    pixel_ops::ref::WhirlTwist(twisted.View(f), src.View(f), distance.data(),
                                               sn.data(), cs.data(), p);
                    auto cross = [&](uint8_t* d, const uint8_t* a, const uint8_t* from, int32_t n) {
                        if (Is16Bit(f))
                            (exact ? ref::Cross16Plain : ref::Cross16Mmx)(d, a, from, n, rate, f);
                        else
                            (exact ? ref::CrossPlain : ref::CrossMmx)(d, a, from, n, rate, bpp);
                    };
                    for (int32_t y = 0; y < h; ++y)
                        cross(want.View(f).Row(y), twisted.View(f).Row(y), b.View(f).Row(y), w);
                    const Picture before = got;
                    pixel_ops::WhirlTwistMix(got.View(f), band.View(f), src.View(f), b.View(f),
                                             distance.data(), sn.data(), cs.data(), p, rate, exact,
                                             cross);
                    ASSERT_EQ(got.mem.Vector(), want.mem.Vector())
                        << f << " " << w << "x" << h << " rate " << rate << " exact " << exact;
                    const std::vector<uint16_t> blocks =
                        pixel_ops::WhirlBlockDistances(distance.data(), w, h);
                    Picture again = before;
                    pixel_ops::WhirlTwistMix(again.View(f), band.View(f), src.View(f), b.View(f),
                                             distance.data(), sn.data(), cs.data(), p, rate, exact,
                                             cross, blocks.data());
                    ASSERT_EQ(again.mem.Vector(), want.mem.Vector())
                        << f << " " << w << "x" << h << " rate " << rate << " exact " << exact
                        << " by block";
                }
}

// The blocks' distances are the map's at even pixels of even rows; none when one of those does not
// fit 16 bits unsigned (the pixels between may hold anything).
TEST(WhirlBlockDistances, TakesTheBlockCornersOrNone) {
    const int32_t w = 5, h = 3;
    std::vector<int32_t> map(size_t(w) * h);
    for (int32_t i = 0; i < w * h; ++i) map[size_t(i)] = i * 10;
    map[1] = -1, map[size_t(w) + 2] = 70000;  // an odd pixel, an odd row
    EXPECT_EQ(pixel_ops::WhirlBlockDistances(map.data(), w, h),
              (std::vector<uint16_t>{0, 20, 40, 100, 120, 140}));
    for (const int32_t bad : {-1, 65536}) {
        std::vector<int32_t> wrong = map;
        wrong[size_t(2) * w + 4] = bad;
        EXPECT_TRUE(pixel_ops::WhirlBlockDistances(wrong.data(), w, h).empty()) << bad;
    }
    map[size_t(2) * w + 4] = 65535;
    EXPECT_EQ(pixel_ops::WhirlBlockDistances(map.data(), w, h).back(), 65535);
}

std::string LevelName(const ::testing::TestParamInfo<KernelLevel>& info) {
    return info.param == KernelLevel::kAvx512 ? "Avx512"
           : info.param == KernelLevel::kAvx2 ? "Avx2"
           : info.param == KernelLevel::kSse2 ? "Sse2"
                                              : "Plain";
}

INSTANTIATE_TEST_SUITE_P(Levels, GeometryAgreement,
                         ::testing::Values(KernelLevel::kReference, KernelLevel::kSse2,
                                           KernelLevel::kAvx2, KernelLevel::kAvx512),
                         LevelName);

}  // namespace
