// Every blend, copy and tint against the models, over random pictures from fixed seeds, at every
// width that leaves a different vector tail, in every format, on both arithmetic paths and with
// every kernel level the processor has.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "effects/pixel_kernels.h"
#include "effects/pixel_ops.h"
#include "pixel_model.h"
#include "test_image.h"

using namespace tessaroy;

namespace {

using Config = std::tuple<KernelLevel, int32_t, BlendPath>;

// Widths 1 to 17 take in each remainder modulo 8 and modulo 16. The groups 31, 32, 33 and 63, 64,
// 65 sit one below, on and one above a multiple of the longer vectors.
constexpr int32_t kWidths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                               15, 16, 17, 23, 24, 31, 32, 33, 48, 63, 64, 65, 97, 130};

// Each parameter names a kernel level, a pixel format and a blend path. The level is process-wide
// state set before the body runs, while format and path are passed to each call, so a test must
// not change the level halfway.
class PixelOpsModel : public ::testing::TestWithParam<Config> {
protected:
    // GTEST_SKIP returns from SetUp at once, so an unsupported level is never selected and the
    // body does not run.
    void SetUp() override {
        if (!KernelLevelSupported(Level())) GTEST_SKIP() << "processor lacks this level";
        SetKernelLevel(Level());
    }
    // Runs after skipped cases too. It returns the shared kernel choice to the default, as tests
    // that set no level of their own would otherwise inherit the last one used here.
    void TearDown() override { ForcePlainKernels(false); }
    KernelLevel Level() const { return std::get<0>(GetParam()); }
    int32_t Format() const { return std::get<1>(GetParam()); }
    BlendPath Path() const { return std::get<2>(GetParam()); }
    bool Mmx() const { return Path() == BlendPath::kMmx; }
    int32_t Bpp() const { return TestBpp(Format()); }

    // Copies w pixels as raw bytes, leaving out whatever follows them in the row. The copy starts
    // at the segment's first byte, which is also where ModelByteRow starts counting its groups of
    // eight.
    std::vector<uint8_t> Bytes(TestImage& img, int32_t x, int32_t y, int32_t w) {
        const uint8_t* p = img.Row(y) + x * Bpp();
        return {p, p + w * Bpp()};
    }
};

TEST_P(PixelOpsModel, AlphaBltMatchesModel) {
    std::mt19937 rng(1);
    for (int32_t w : kWidths) {
        // The random origin is at most (4, 1) and dst has 7 more columns and 2 more rows than the
        // block, so nothing is clipped and the dirty rectangle must be the whole block.
        const int32_t h = 3, ox = int32_t(rng() % 5), oy = int32_t(rng() % 2);
        TestImage dst(Format(), w + 7, h + 2), src(Format(), w + 5, h + 3);
        TestPlane alpha(w + 5, h + 3);
        dst.Randomise(rng);
        src.Randomise(rng);
        alpha.Randomise(rng);
        // The blend reads dst as its first operand and overwrites it, so the model needs the
        // pixels from before the call.
        TestImage before = dst;
        FrameRect dirty;
        // The origin (2, 1) applies to the source and to the alpha plane alike, so the models
        // below read both with the same offsets.
        ASSERT_EQ(pixel_ops::Blt(dst.View(), ox, oy, w, h, src.View(), alpha.View(), 2, 1,
                                 pixel_ops::kBltAlpha, Path(), &dirty),
                  0);
        EXPECT_EQ(dirty, (FrameRect{ox, oy, ox + w, oy + h}));
        for (int32_t y = 0; y < h; ++y) {
            // Both paths share one rule for 16-bit pixels. Widening turns alpha 255 into 256, so
            // an opaque pixel gives (cy * 256) >> 8 = cy, an exact copy.
            if (Is16(Format())) {
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(dst.Get(ox + x, oy + y),
                              Model16(Format(), before.Get(ox + x, oy + y), src.Get(2 + x, 1 + y),
                                      Widened(alpha.At(2 + x, 1 + y)), 256))
                        << "w " << w << " x " << x;
                continue;
            }
            // The byte model wants one weight per byte, so each pixel's alpha is repeated. With 3
            // bytes a pixel the first group of eight holds pixels 0 and 1 and two bytes of pixel
            // 2, and its shortcut depends on all three weights.
            std::vector<uint8_t> wb;
            for (int32_t x = 0; x < w; ++x)
                for (int32_t c = 0; c < Bpp(); ++c) wb.push_back(alpha.At(2 + x, 1 + y));
            const auto want = ModelByteRow(Bytes(before, ox, oy + y, w), Bytes(src, 2, 1 + y, w),
                                           wb, Mmx() ? ByteRule::kGroupShift : ByteRule::kExact);
            ASSERT_EQ(Bytes(dst, ox, oy + y, w), want) << "w " << w << " row " << y;
        }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST_P(PixelOpsModel, CrossBltMatchesModelAtEveryRate) {
    std::mt19937 rng(2);
    for (int32_t w : kWidths) {
        TestImage a(Format(), w + 3, 2), b(Format(), w + 4, 3), dst(Format(), w + 3, 2);
        a.Randomise(rng);
        b.Randomise(rng);
        // Rates 0 and 255 are left out because they do not blend; CrossFadeEndsAndClampedRates
        // covers them. Rows up to 17 wide take every rate from 1 to 254, wider ones only 1, 38,
        // 75, 112, 149, 186 and 223.
        for (int32_t rate = 1; rate < 255; rate += (w > 20 ? 37 : 1)) {
            FrameRect dirty;
            // The point (1, 0) places the block both in dst and in A; only B has an origin of its
            // own.
            const FrameRect r = pixel_ops::CrossBlt(dst.View(), a.View(), 1, 0, w, 2, b.View(), 3,
                                                    1, rate, Path(), &dirty);
            ASSERT_EQ(r, (FrameRect{1, 0, 1 + w, 2}));
            EXPECT_EQ(dirty, r);
            for (int32_t y = 0; y < 2; ++y) {
                // The rate is not widened as alpha is. The two weights add up to 256 on the MMX
                // path but to 255 on the plain one, where even two equal pixels lose a little: 31
                // * 255 >> 8 = 30.
                if (Is16(Format())) {
                    for (int32_t x = 0; x < w; ++x)
                        ASSERT_EQ(dst.Get(1 + x, y),
                                  Model16(Format(), a.Get(1 + x, y), b.Get(3 + x, 1 + y),
                                          uint32_t(rate), Mmx() ? 256 : 255))
                            << "w " << w << " rate " << rate;
                    continue;
                }
                // One weight fills the row and it is never 0 or 255 here, so the group shortcuts
                // of kGroupShift do not come into play.
                const auto want = ModelByteRow(Bytes(a, 1, y, w), Bytes(b, 3, 1 + y, w),
                                               std::vector<uint8_t>(w * Bpp(), uint8_t(rate)),
                                               Mmx() ? ByteRule::kGroupShift : ByteRule::kExact);
                ASSERT_EQ(Bytes(dst, 1, y, w), want) << "w " << w << " rate " << rate;
            }
        }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

// Unlike the alpha blend, the packed map blend has no shortcut for uniform groups. A byte 255 of B
// at weight 255 becomes 255 * 255 >> 8 = 254, and a byte 255 of A at weight 0 also drops to 254.
TEST_P(PixelOpsModel, MapBlendMatchesModel) {
    std::mt19937 rng(3);
    for (int32_t w : kWidths) {
        TestImage a(Format(), w, 3), b(Format(), w, 3), dst(Format(), w, 3, 9);
        TestPlane map(w, 3, 0);
        a.Randomise(rng);
        b.Randomise(rng);
        map.Randomise(rng);
        FrameRect dirty;
        ASSERT_EQ(pixel_ops::MapBlend(dst.View(), a.View(), b.View(), map.View(), Path(), &dirty),
                  0);
        EXPECT_EQ(dirty, (FrameRect{0, 0, w, 3}));
        for (int32_t y = 0; y < 3; ++y) {
            if (Is16(Format())) {
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(dst.Get(x, y), Model16(Format(), a.Get(x, y), b.Get(x, y),
                                                     Widened(map.At(x, y)), 256));
                continue;
            }
            std::vector<uint8_t> wb;
            for (int32_t x = 0; x < w; ++x)
                for (int32_t c = 0; c < Bpp(); ++c) wb.push_back(map.At(x, y));
            const auto want =
                ModelByteRow(Bytes(a, 0, y, w), Bytes(b, 0, y, w), wb,
                             Mmx() ? ByteRule::kGroupShiftNoShortcut : ByteRule::kExact);
            ASSERT_EQ(Bytes(dst, 0, y, w), want) << "w " << w << " row " << y;
        }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

// Rows whose weights lie in part of the row: the bytes of the whole-map blend with 0 outside the
// parts, whatever the map holds there. The parts start and end off and on the MMX groups, run to
// either edge, are empty or reach past the row.
TEST_P(PixelOpsModel, MapBlendOverPartsMatchesTheWholeMap) {
    std::mt19937 rng(11);
    for (int32_t w : {1, 7, 33, 97, 130}) {
        // One row of the pictures per part, each a half-open range of columns. The pair {5, 2} is
        // reversed and counts as empty, as does {1, w - 1} when w is 1; {2, 10} and {16, 48} lie
        // wholly past the narrowest row.
        const std::vector<std::pair<int32_t, int32_t>> parts = {
            {0, 0},     {0, w},     {1, w - 1}, {w / 2, w / 2 + 1}, {2, 10}, {3, 9},
            {8, w},     {-5, w + 5}, {16, 48},  {w - 1, w},         {5, 2},  {0, 1}};
        const int32_t h = int32_t(parts.size());
        TestImage a(Format(), w, h), b(Format(), w, h), got(Format(), w, h, 9),
            want(Format(), w, h, 9);
        TestPlane map(w, h, 0), zeroed(w, h, 0);
        a.Randomise(rng);
        b.Randomise(rng);
        map.Randomise(rng);
        // The spans are a flat array with two entries a row: row y starts at entry 2y and ends
        // before the column in entry 2y + 1.
        std::vector<int32_t> spans;
        for (int32_t y = 0; y < h; ++y) {
            spans.push_back(parts[size_t(y)].first);
            spans.push_back(parts[size_t(y)].second);
            // Weight 0 outside the parts is not the same as leaving A alone. In a packed group a
            // byte 200 of A becomes 200 * 255 >> 8 = 199, and the blend over spans has to give
            // that same byte.
            for (int32_t x = 0; x < w; ++x)
                zeroed.At(x, y) =
                    x >= parts[size_t(y)].first && x < parts[size_t(y)].second ? map.At(x, y) : 0;
        }
        ASSERT_EQ(pixel_ops::MapBlend(want.View(), a.View(), b.View(), zeroed.View(), Path(),
                                      nullptr),
                  0);
        FrameRect dirty;
        ASSERT_EQ(pixel_ops::MapBlend(got.View(), a.View(), b.View(), map.View(), spans.data(),
                                      Path(), &dirty),
                  0);
        // The dirty rectangle covers the whole picture, however little of it the parts cover.
        EXPECT_EQ(dirty, (FrameRect{0, 0, w, h}));
        for (int32_t y = 0; y < h; ++y)
            ASSERT_EQ(Bytes(got, 0, y, w), Bytes(want, 0, y, w))
                << "w " << w << " part " << parts[size_t(y)].first << ".."
                << parts[size_t(y)].second;
        EXPECT_TRUE(got.GuardsIntact());
        // In place over A.
        ASSERT_EQ(pixel_ops::MapBlend(a.View(), a.View(), b.View(), map.View(), spans.data(),
                                      Path(), nullptr),
                  0);
        // The in-place call overwrites A, so it has to come after both blends that read A; `want`
        // still holds the result from the untouched picture.
        for (int32_t y = 0; y < h; ++y) ASSERT_EQ(Bytes(a, 0, y, w), Bytes(want, 0, y, w));
    }
}

TEST_P(PixelOpsModel, KeyedBltCopiesAllButTheKey) {
    std::mt19937 rng(4);
    for (int32_t w : kWidths) {
        TestImage dst(Format(), w + 2, 2), src(Format(), w, 2);
        dst.Randomise(rng);
        src.Randomise(rng, 0.4);
        TestImage before = dst;
        ASSERT_EQ(pixel_ops::Blt(dst.View(), 2, 0, w, 2, src.View(), PlaneView{}, 0, 0,
                                 pixel_ops::kBltKeyed, Path(), nullptr),
                  0);
        // In 8888 only the three colour bytes are compared with the key. A pixel that is not the
        // key is still copied whole, fourth byte included, which is why the expected value is s
        // and not the masked s.
        const uint32_t keyMask = Format() == kPixelFormat8888 ? 0xFFFFFF : 0xFFFFFFFF;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t s = src.Get(x, y);
                ASSERT_EQ(dst.Get(2 + x, y),
                          (s & keyMask) == src.KeyValue() ? before.Get(2 + x, y) : s);
            }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST_P(PixelOpsModel, TintRectMatchesModel) {
    std::mt19937 rng(5);
    const uint8_t red = 200, green = 17, blue = 99;
    for (int32_t w : kWidths) {
        TestImage dst(Format(), w + 1, 2);
        dst.Randomise(rng);
        // Rates from scripts outside 0..255 act as the nearest end.
        for (auto [given, rate] : {std::pair{0, 0}, {1, 1}, {77, 77}, {128, 128}, {254, 254},
                                   {255, 255}, {-5, 0}, {300, 255}, {INT32_MAX, 255}}) {
            // Each rate tints the result of the one before, so the model starts from a fresh copy
            // every time.
            TestImage before = dst;
            pixel_ops::TintRect(dst.View(), 1, 0, w, 2, given, red, green, blue);
            const uint32_t colour = pixel_ops::ColourToPixel(Format(), red, green, blue);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const uint32_t d = before.Get(1 + x, y);
                    uint32_t want = 0;
                    // The rate is used unwidened against 256, so 255 does not quite reach the
                    // colour: a channel at 0 tinted towards 31 ends at 31 * 255 >> 8 = 30.
                    if (Is16(Format())) {
                        want = Model16(Format(), d, colour, uint32_t(rate), 256);
                    } else {
                        // The rate itself is the target of a channel at bits 24 to 31. At rate 128
                        // such a byte goes from 0 to 128 * 128 / 255 = 64.
                        const uint32_t target = colour | uint32_t(rate) << 24;
                        for (const Channel& c : ChannelsOf(Format()))
                            want |= ExactMix(Ch(d, c), Ch(target, c), uint32_t(rate)) << c.shift;
                    }
                    ASSERT_EQ(dst.Get(1 + x, y), want) << "w " << w << " rate " << given;
                }
            // Column 0 lies just left of the tinted rectangle and must keep its value.
            EXPECT_EQ(dst.Get(0, 0), before.Get(0, 0));
        }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

// The level's numeric value indexes the table, so the names must stay in the order of the
// KernelLevel enumerators. Test names may hold only letters, digits and underscores and must
// differ within the suite.
std::string ConfigName(const ::testing::TestParamInfo<Config>& info) {
    static const char* levels[] = {"Reference", "Sse2", "Avx2", "Avx512"};
    return std::string(levels[int(std::get<0>(info.param))]) + "_" +
           std::to_string(std::get<1>(info.param)) + "_" +
           (std::get<2>(info.param) == BlendPath::kMmx ? "Mmx" : "Plain");
}

// 4 levels, 5 formats and 2 paths make 40 configurations. The reference level is among them, which
// ties the reference kernels to the models; the block tests compare vector levels only with those
// kernels.
INSTANTIATE_TEST_SUITE_P(
    AllKernelsFormatsPaths, PixelOpsModel,
    ::testing::Combine(::testing::Values(KernelLevel::kReference, KernelLevel::kSse2,
                                         KernelLevel::kAvx2, KernelLevel::kAvx512),
                       ::testing::Values(kPixelFormat555, kPixelFormat565, kPixelFormat888,
                                         kPixelFormatDib, kPixelFormat8888),
                       ::testing::Values(BlendPath::kPlain, BlendPath::kMmx)),
    ConfigName);

}  // namespace
