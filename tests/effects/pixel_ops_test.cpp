// The pixel operations' edge cases: clipping, result codes, dirty rectangles, the rounding
// artefacts of each arithmetic path, and out-of-range arguments from scripts.
#include "effects/pixel_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/error_log.h"
#include "effects/pixel_kernels.h"
#include "pixel_model.h"
#include "test_image.h"

using namespace tessaroy;

namespace {

using namespace pixel_ops;

constexpr int32_t kFormats[] = {kPixelFormat555, kPixelFormat565, kPixelFormat888, kPixelFormatDib,
                                kPixelFormat8888};
constexpr BlendPath kPaths[] = {BlendPath::kPlain, BlendPath::kMmx};

// Sets no kernel level, so these cases run on whichever level is active; the expected values do
// not depend on it.
class EveryFormatAndPath : public ::testing::TestWithParam<std::tuple<int32_t, BlendPath>> {
protected:
    int32_t F() const { return std::get<0>(GetParam()); }
    BlendPath Path() const { return std::get<1>(GetParam()); }
};

TEST_P(EveryFormatAndPath, AlphaZeroKeepsAndOpaqueCopiesExceptThePackedArtefact) {
    std::mt19937 rng(11);
    TestImage dst(F(), 9, 2), src(F(), 9, 2);
    dst.Randomise(rng);
    src.Randomise(rng);
    TestPlane alpha(9, 2);
    // Pixels 0 to 7 fill whole groups of eight bytes, 24 bytes at 3 bytes a pixel and 32 at 4, so
    // row 0 has wholly clear groups and row 1 wholly opaque ones.
    for (int x = 0; x < 9; ++x) alpha.At(x, 0) = 0, alpha.At(x, 1) = 255;
    // One translucent pixel in row 1 breaks its eight-byte group's shortcut.
    alpha.At(8, 1) = 254;
    TestImage before = dst;
    ASSERT_EQ(
        Blt(dst.View(), 0, 0, 9, 2, src.View(), alpha.View(), 0, 0, kBltAlpha, Path(), nullptr), 0);
    // On the packed path it is the shortcut for clear groups that keeps these bytes; the plain
    // formula would turn a 255 into 254.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(dst.Get(x, 0), before.Get(x, 0));
    const bool packedBytes = Path() == BlendPath::kMmx && !Is16(F());
    const int bpp = TestBpp(F());
    for (int x = 0; x < 8; ++x) {
        const uint32_t s = src.Get(x, 1);
        const int firstByte = x * bpp, lastByte = firstByte + bpp - 1;
        // Bytes of the group holding byte 8 x bpp.. (pixel 8) get (s * 255) >> 8.
        const bool inBrokenGroup = packedBytes && lastByte / 8 == (8 * bpp) / 8;
        uint32_t want = s;
        if (Is16(F())) {
            // Weight 256 of 256 reproduces each channel of s. The model builds only channel bits,
            // so a bit of s that belongs to no channel is expected to come out as 0.
            want = Model16(F(), before.Get(x, 1), s, 256, 256);
        } else if (inBrokenGroup) {
            want = 0;
            for (int b = 0; b < bpp; ++b) {
                const uint32_t sb = (s >> (8 * b)) & 0xFF;
                const bool grouped = (firstByte + b) / 8 == (8 * bpp) / 8;
                want |= (grouped ? (sb * 255) >> 8 : sb) << (8 * b);
            }
        }
        EXPECT_EQ(dst.Get(x, 1), want) << "x " << x;
    }
    if (packedBytes) {
        // A source byte 255 in a mixed group comes out as 254.
        TestImage white(F(), 8, 1), black(F(), 8, 1);
        TestPlane a(8, 1);
        // Pixel 1 takes bytes 3 to 5 or 4 to 7, inside the first group either way, so its weight
        // of 128 denies that group the opaque shortcut. Byte 0 has weight 255 and becomes 255 *
        // 255 >> 8 = 65025 >> 8 = 254.
        for (int x = 0; x < 8; ++x) white.Set(x, 0, 0xFFFFFFFF), a.At(x, 0) = x == 1 ? 128 : 255;
        Blt(black.View(), 0, 0, 8, 1, white.View(), a.View(), 0, 0, kBltAlpha, Path(), nullptr);
        EXPECT_EQ(black.Row(0)[0], 254);
    }
}

TEST_P(EveryFormatAndPath, CrossFadeEndsAndClampedRates) {
    std::mt19937 rng(12);
    TestImage a(F(), 6, 3), b(F(), 6, 3), dst(F(), 6, 3);
    a.Randomise(rng);
    b.Randomise(rng);
    dst.Randomise(rng);
    TestImage before = dst;
    // A starting value that no call here would produce, so that a call which leaves the rectangle
    // alone can be told from one that empties it.
    FrameRect dirty{1, 1, 1, 1};
    // Rates of 0 and below draw nothing at all: dst keeps its own pixels, and A is not copied into
    // it.
    for (int32_t rate : {0, -5}) {
        EXPECT_EQ(CrossBlt(dst.View(), a.View(), 0, 0, 6, 3, b.View(), 0, 0, rate, Path(), &dirty),
                  FrameRect{});
        EXPECT_EQ(dirty, (FrameRect{1, 1, 1, 1}));
        for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.Get(x, 0), before.Get(x, 0));
    }
    // Rates of 255 and above copy B. The return value is an empty rectangle here too, so only
    // `dirty` tells a caller that the surface has changed.
    for (int32_t rate : {255, 300}) {
        EXPECT_EQ(CrossBlt(dst.View(), a.View(), 0, 0, 6, 3, b.View(), 0, 0, rate, Path(), &dirty),
                  FrameRect{});
        EXPECT_EQ(dirty, (FrameRect{0, 0, 6, 3}));
        for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.Get(x, 2), b.Get(x, 2));
    }
}

// Since x and y place the block in dst and in A alike, the 10 x 4 request is cut to the 3 x 2 that
// A holds. Pixel (5, 3) exists in B and dst but not in A and must stay as it was.
TEST_P(EveryFormatAndPath, CrossFadeStaysInsideASmallerA) {
    std::mt19937 rng(13);
    TestImage a(F(), 3, 2), b(F(), 10, 4), dst(F(), 10, 4);
    a.Randomise(rng);
    b.Randomise(rng);
    TestImage before = dst;
    const FrameRect r =
        CrossBlt(dst.View(), a.View(), 0, 0, 10, 4, b.View(), 0, 0, 100, Path(), nullptr);
    EXPECT_EQ(r, (FrameRect{0, 0, 3, 2}));
    EXPECT_EQ(dst.Get(5, 3), before.Get(5, 3));
    EXPECT_TRUE(dst.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Pixel, EveryFormatAndPath,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::ValuesIn(kPaths)));

// Alpha is widened by one unless it is 0, so alpha 1 acts as 2 of 256 and alpha 128 as 129. Over
// black, the lowest channel of a white pixel gives 31 * 2 >> 8 = 0 and 31 * 129 >> 8 = 3999 >> 8 =
// 15, on both paths.
TEST(AlphaBlt, SixteenBitWeightsStartAtTwo) {
    for (int32_t f : {kPixelFormat555, kPixelFormat565})
        for (BlendPath p : kPaths)
            for (auto [alpha, want] : {std::pair{1, 0u}, std::pair{128, 15u}}) {
                TestImage dst(f, 1, 1), src(f, 1, 1);
                TestPlane a(1, 1);
                src.Set(0, 0, 0xFFFF);
                a.At(0, 0) = uint8_t(alpha);
                Blt(dst.View(), 0, 0, 1, 1, src.View(), a.View(), 0, 0, kBltAlpha, p, nullptr);
                EXPECT_EQ(dst.Get(0, 0) & 0x1F, want) << f << " alpha " << alpha;
            }
}

TEST(AlphaBlt, MissingOrSmallAlphaPlaneIsSafe) {
    TestImage dst(kPixelFormat8888, 8, 8), src(kPixelFormat8888, 8, 8);
    // A non-zero source pixel in the far corner shows up in dst if the blend ever runs past the
    // small alpha plane.
    src.Set(7, 7, 0x123456);
    // An alpha blend without a plane is an error, not an opaque copy.
    EXPECT_EQ(Blt(dst.View(), 0, 0, 8, 8, src.View(), PlaneView{}, 0, 0, kBltAlpha, BlendPath::kMmx,
                  nullptr),
              kFailed);
    // A plane smaller than the block is no error: the blend is clipped to its 4 x 4 pixels and
    // returns 0, so pixel (7, 7) stays 0.
    TestPlane small(4, 4);
    small.FillAll(255);
    EXPECT_EQ(Blt(dst.View(), 0, 0, 8, 8, src.View(), small.View(), 0, 0, kBltAlpha,
                  BlendPath::kPlain, nullptr),
              0);
    EXPECT_EQ(dst.Get(7, 7), 0u);
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST(Blt, ResultCodesAndNegativeSource) {
    TestImage dst(kPixelFormat565, 10, 10), src(kPixelFormat565, 10, 10);
    // The columns hold 100 to 109, so a pixel's value tells which source column it came from.
    for (int x = 0; x < 10; ++x) src.Set(x, 0, 100 + x);
    FrameRect dirty;
    // A negative source origin moves the destination along with it: the four missing columns are
    // skipped, source column 0 lands in column 4, and six columns are drawn.
    EXPECT_EQ(
        Blt(dst.View(), 0, 0, 10, 1, src.View(), {}, -4, 0, kBltOpaque, BlendPath::kMmx, &dirty),
        0);
    EXPECT_EQ(dirty, (FrameRect{4, 0, 10, 1}));
    EXPECT_EQ(dst.Get(3, 0), 0u);
    EXPECT_EQ(dst.Get(4, 0), 100u);
    // Column 20 is past the 10-pixel surface. Nothing is left after clipping, and that is reported
    // as kFailed, not as 0.
    EXPECT_EQ(
        Blt(dst.View(), 20, 0, 5, 5, src.View(), {}, 0, 0, kBltOpaque, BlendPath::kMmx, nullptr),
        kFailed);
    // Source and destination share the same pixels, which is refused with a code of its own.
    EXPECT_EQ(
        Blt(dst.View(), 0, 0, 5, 5, dst.View(), {}, 1, 1, kBltOpaque, BlendPath::kMmx, nullptr),
        kSameSurface);
    EXPECT_EQ(
        Blt(dst.View(), 0, 0, 5, 5, PixelView{}, {}, 0, 0, kBltOpaque, BlendPath::kMmx, nullptr),
        kNoSurface);
}

TEST(UnknownFormat, DrawsNothingAndSaysSo) {
    std::vector<uint8_t> a(64, 7), b(64, 9);
    // Format 1234 is none of the formats the operations know. The views are otherwise usable, so
    // the format alone stops the drawing.
    const PixelView dst{a.data(), 4, 4, 12, 1234}, src{b.data(), 4, 4, 12, 1234};
    std::vector<uint8_t> alpha(16, 128);
    const PlaneView plane{alpha.data(), 4, 4, 4};
    // The return value is 0 although nothing is drawn; the error log is the only sign. The message
    // names the path, so both are checked.
    EXPECT_EQ(Blt(dst, 0, 0, 4, 4, src, plane, 0, 0, kBltAlpha, BlendPath::kMmx, nullptr), 0);
    EXPECT_EQ(ErrorLog().LastMessage(),
              "CDirectDrawSurface::InnerAlphaBlt(MMX on)で謎のピクセルフォーマットが…");
    EXPECT_EQ(Blt(dst, 0, 0, 4, 4, src, plane, 0, 0, kBltAlpha, BlendPath::kPlain, nullptr), 0);
    EXPECT_EQ(ErrorLog().LastMessage(),
              "CDirectDrawSurface::InnerAlphaBlt(MMX off)で謎のピクセルフォーマットが…");
    EXPECT_EQ(Noise(dst), 0);
    // Noise adds the format's number to its message. The text is compared exactly, prefix
    // included, so a change to the wording breaks this test.
    EXPECT_EQ(ErrorLog().LastMessage(),
              "DCDirectDrawSurface::Noiseで謎のピクセルフォーマットが… 1234");
    EXPECT_EQ(Blt(dst, 0, 0, 4, 4, src, plane, 0, 0, kBltOpaque, BlendPath::kMmx, nullptr), 0);
    // Checked once for all four calls. Any blend or copy would have brought in the 9s of the
    // source, and noise would have replaced the 7s.
    EXPECT_EQ(a, std::vector<uint8_t>(64, 7));
}

TEST(Blt, KeyIgnoresTheFourthByteOnlyIn8888) {
    TestImage d32(kPixelFormat8888, 2, 1), s32(kPixelFormat8888, 2, 1);
    // The colour bytes equal the key and only the fourth byte differs, so the pixel counts as the
    // key and is skipped.
    s32.Set(0, 0, 0x1200FF00);
    // One step away from the key in the lowest byte, which is enough for the pixel to be copied.
    s32.Set(1, 0, 0x0000FF01);
    Blt(d32.View(), 0, 0, 2, 1, s32.View(), {}, 0, 0, kBltKeyed, BlendPath::kMmx, nullptr);
    EXPECT_EQ(d32.Get(0, 0), 0u);
    EXPECT_EQ(d32.Get(1, 0), 0x0000FF01u);
    TestImage d24(kPixelFormat888, 2, 1), s24(kPixelFormat888, 2, 1);
    s24.Set(0, 0, 0x00FF00);
    s24.Set(1, 0, 0x00FE00);
    Blt(d24.View(), 0, 0, 2, 1, s24.View(), {}, 0, 0, kBltKeyed, BlendPath::kMmx, nullptr);
    EXPECT_EQ(d24.Get(0, 0), 0u);
    EXPECT_EQ(d24.Get(1, 0), 0x00FE00u);
}

TEST(CrossBlt, PlainSixteenBitTurnsFullIntoOneLess) {
    TestImage a(kPixelFormat565, 1, 1), b(kPixelFormat565, 1, 1), dst(kPixelFormat565, 1, 1);
    a.Set(0, 0, 0xFFFF);
    b.Set(0, 0, 0xFFFF);
    // On the plain path the weights 1 and 254 add up to 255, so white over white loses one step
    // per channel: 31 * 255 >> 8 = 30 and 63 * 255 >> 8 = 62. The MMX path weighs with 2 and 254,
    // which add up to 256, and keeps white.
    CrossBlt(dst.View(), a.View(), 0, 0, 1, 1, b.View(), 0, 0, 254, BlendPath::kPlain, nullptr);
    EXPECT_EQ(dst.Get(0, 0), (30u << 11) | (62u << 5) | 30u);
    CrossBlt(dst.View(), a.View(), 0, 0, 1, 1, b.View(), 0, 0, 254, BlendPath::kMmx, nullptr);
    EXPECT_EQ(dst.Get(0, 0), 0xFFFFu);
}

TEST(MapBlend, SizeMismatchIsRefused) {
    TestImage a(kPixelFormat8888, 4, 4), b(kPixelFormat8888, 4, 3), dst(kPixelFormat8888, 4, 4);
    TestPlane map(4, 4), smallMap(3, 4);
    // A mark that any write to the first pixel would replace; both refusals must come before
    // drawing starts.
    dst.Set(0, 0, 77);
    // Here B is a row short. The next call uses equal pictures and a map that is a column short,
    // so each size check is met on its own.
    EXPECT_EQ(MapBlend(dst.View(), a.View(), b.View(), map.View(), BlendPath::kMmx, nullptr),
              kFailed);
    EXPECT_EQ(MapBlend(dst.View(), a.View(), a.View(), smallMap.View(), BlendPath::kMmx, nullptr),
              kFailed);
    EXPECT_EQ(dst.Get(0, 0), 77u);
}

TEST(Fill, ColoursCodesAndClipping) {
    struct Case {
        int32_t format;
        uint32_t want;
    };
    // The colour is (0xFF, 0x80, 0x01). Low bits are cut off, not rounded: 0x80 becomes 16 in five
    // bits and 32 in six, and 0x01 becomes 0. In 8888 the fourth byte is written as 0.
    for (const Case& c : {Case{kPixelFormat8888, 0x00FF8001u}, Case{kPixelFormat888, 0xFF8001u},
                          Case{kPixelFormat555, (31u << 10) | (16u << 5)},
                          Case{kPixelFormat565, (31u << 11) | (32u << 5)}}) {
        TestImage img(c.format, 5, 3);
        FrameRect dirty;
        // Columns -2 to 1 are clipped to 0 and 1, and rows 1 to 10 to 1 and 2, which gives the
        // dirty rectangle {0, 1, 2, 3}.
        EXPECT_EQ(Fill(img.View(), -2, 1, 4, 10, 0xFF, 0x80, 0x01, &dirty), 0);
        EXPECT_EQ(dirty, (FrameRect{0, 1, 2, 3}));
        EXPECT_EQ(img.Get(0, 1), c.want);
        EXPECT_EQ(img.Get(1, 2), c.want);
        EXPECT_EQ(img.Get(2, 1), 0u);
        EXPECT_EQ(img.Get(0, 0), 0u);
        // Column 5 is the first one past the 5-pixel picture. Fill reports an empty result as
        // kSecond, where Blt returns kFailed.
        EXPECT_EQ(Fill(img.View(), 5, 0, 4, 4, 1, 2, 3, nullptr), kSecond);
        EXPECT_EQ(Fill(PixelView{}, 0, 0, 4, 4, 1, 2, 3, nullptr), kNoSurface);
        EXPECT_TRUE(img.GuardsIntact());
    }
}

TEST(TintRect, IsClippedToTheSurface) {
    for (int32_t f : kFormats) {
        TestImage img(f, 4, 4);
        // After clipping, this covers every column of rows 2 and 3 only.
        TintRect(img.View(), -100, 2, 1000, 1000, 255, 255, 255, 255);
        // Here x + w is far beyond the int32_t range, so the clipping must not let the sum wrap.
        // The rectangle spans all four rows, so any stray drawing in the last column would show at
        // pixel (3, 1), which the first call leaves at 0.
        TintRect(img.View(), INT32_MAX - 1, 0, INT32_MAX, 4, 255, 255, 255, 255);
        EXPECT_EQ(img.Get(3, 1), 0u);
        EXPECT_NE(img.Get(3, 3), 0u);
        EXPECT_TRUE(img.GuardsIntact()) << f;
    }
}

TEST(Negate, InvertsColourBitsOnly) {
    // With the inputs set below, the results are 0x123456 for both byte formats, 0x6DCB for 555
    // and 0xEDCB for 565. In 555 the unused top bit stays 0.
    const std::pair<int32_t, uint32_t> cases[] = {{kPixelFormat8888, 0x00EDCBA9u ^ 0x00FFFFFF},
                                                  {kPixelFormat555, 0x7FFFu & ~0x1234u},
                                                  {kPixelFormat565, 0xFFFFu & ~0x1234u},
                                                  {kPixelFormat888, 0xEDCBA9u ^ 0xFFFFFF}};
    for (auto [f, want] : cases) {
        TestImage img(f, 1, 1);
        // In 8888 the input's fourth byte is 0xFF and the expected one is 0, so that byte does not
        // keep its value.
        img.Set(0, 0, f == kPixelFormat8888 ? 0xFFEDCBA9 : Is16(f) ? 0x1234 : 0xEDCBA9);
        Negate(img.View());
        EXPECT_EQ(img.Get(0, 0), want) << f;
    }
}

TEST(AddBright, SaturatesPerChannelAndRefusesOtherSizes) {
    for (int32_t f : kFormats) {
        TestImage src(f, 3, 1), dst(f, 3, 1);
        const uint32_t white = Is16(f) ? (f == kPixelFormat555 ? 0x7FFF : 0xFFFF) : 0xFFFFFF;
        // The three pixels are one already full, one black and one whose channels partly saturate.
        src.Set(0, 0, white);
        src.Set(1, 0, 0);
        src.Set(2, 0, pixel_ops::ColourToPixel(f, 200, 8, 100));
        EXPECT_EQ(AddBright(dst.View(), src.View(), 1000), 0);  // level clamped to 255
        // In 8888 the fourth byte is brightened too.
        const uint32_t fourth = f == kPixelFormat8888 ? 0xFF000000 : 0;
        EXPECT_EQ(dst.Get(0, 0), white | fourth) << f;
        EXPECT_EQ(dst.Get(1, 0), white | fourth) << f;
        // At level 64 the channels 200, 8 and 100 become 264, cut to 255, then 72 and 164. The
        // level is a multiple of 8, so adding it before or after the reduction to five or six bits
        // gives the same channel. The fourth byte of 8888 goes from 0 to 0x40.
        AddBright(dst.View(), src.View(), 64);
        EXPECT_EQ(dst.Get(2, 0), pixel_ops::ColourToPixel(f, 255, 72, 164) | (fourth & 0x40000000))
            << f;
        TestImage other(f, 2, 1);
        // The pictures must match in size; a source one column narrower is refused, not clipped.
        EXPECT_EQ(AddBright(dst.View(), other.View(), 5), kFailed);
    }
}

TEST(ScreenBlt, ScreensNonKeyPixels) {
    TestImage dst(kPixelFormat8888, 2, 1), src(kPixelFormat8888, 2, 1);
    dst.Set(0, 0, 0x40404040);
    dst.Set(1, 0, 0x40404040);
    // The fourth byte takes part in the screen as well, while the zero in the middle byte leaves
    // that byte of dst at 0x40.
    src.Set(0, 0, 0x80FF00FF);
    // The key is recognised in spite of the 0x77 in the fourth byte, so the destination pixel
    // stays whole.
    src.Set(1, 0, 0x7700FF00);  // the key
    EXPECT_EQ(ScreenBlt(dst.View(), 0, 0, 2, 1, src.View(), 0, 0), 0);
    // d + floor(s (255 - d) / 256): 0x40 + (0xFF * 0xBF >> 8) = 0xFE; 0x40 + (0x80 * 0xBF >> 8) =
    // 0x9F
    EXPECT_EQ(dst.Get(0, 0), 0x9FFE40FEu);
    EXPECT_EQ(dst.Get(1, 0), 0x40404040u);
    TestImage d16(kPixelFormat565, 1, 1), s16(kPixelFormat565, 1, 1);
    d16.Set(0, 0, (10u << 11) | (20u << 5) | 3u);
    s16.Set(0, 0, (31u << 11) | (63u << 5) | 16u);
    ScreenBlt(d16.View(), 0, 0, 1, 1, s16.View(), 0, 0);
    // 16-bit channels divide by 32 or 64 instead of 256. Red becomes 10 + 651 / 32 = 30, green 20
    // + 2709 / 64 = 62 and blue 3 + 448 / 32 = 17, each quotient rounded down.
    EXPECT_EQ(d16.Get(0, 0),
              ((10u + 31 * 21 / 32) << 11) | ((20u + 63 * 43 / 64) << 5) | (3u + 16 * 28 / 32));
    // A block wholly outside the surface gives kNoSurface here, whereas Blt answers kFailed.
    EXPECT_EQ(ScreenBlt(dst.View(), 5, 0, 2, 1, src.View(), 0, 0), kNoSurface);
}

TEST(Noise, PairsShareAValueAndAnOddColumnIsLeft) {
    // The generator's state is shared by the whole process, so the seed must be set before any
    // exact value can be expected.
    SetNoiseState(1);
    TestImage img(kPixelFormat8888, 5, 2);
    // Five columns make two pairs and one column left over; the mark shows that this column is not
    // written.
    img.Set(4, 0, 0xABCDEF);
    Noise(img.View());
    EXPECT_EQ(img.Get(0, 0), 0xC6C6C6u);  // bits 16..23 of 1 x 1103515245 + 12345
    EXPECT_EQ(img.Get(1, 0), 0xC6C6C6u);
    EXPECT_EQ(img.Get(4, 0), 0xABCDEFu);
    EXPECT_EQ(img.Get(4, 1), 0u);
    uint32_t state = 1;
    // One step per pair: two pairs in each of two rows make four. The odd column uses up no step.
    for (int i = 0; i < 4; ++i) state = state * 1103515245u + 12345u;
    EXPECT_EQ(NoiseState(), state);
    // The first picture has moved the state on, so it is reset to get the same first value, 0xC6,
    // again.
    SetNoiseState(1);
    TestImage i565(kPixelFormat565, 2, 1);
    Noise(i565.View());
    // The grey value is cut down per channel: 198 >> 3 = 24 for red and blue, 198 >> 2 = 49 for
    // green.
    EXPECT_EQ(i565.Get(0, 0), (0xC6u >> 3 << 11) | (0xC6u >> 2 << 5) | (0xC6u >> 3));
}

// Every source x destination x weight for one byte, on every kernel level and both paths.
class Exhaustive : public ::testing::TestWithParam<std::tuple<KernelLevel, BlendPath>> {
protected:
    // The level is chosen only if the processor has it; on a skip, SetUp ends before
    // SetKernelLevel and the body does not run.
    void SetUp() override {
        if (!KernelLevelSupported(std::get<0>(GetParam()))) GTEST_SKIP();
        SetKernelLevel(std::get<0>(GetParam()));
    }
    // Gives the shared kernel choice back to the default, so later tests do not run on this case's
    // level.
    void TearDown() override { ForcePlainKernels(false); }
    BlendPath Path() const { return std::get<1>(GetParam()); }
    // Pixel (x, y) holds byte x in every channel of A, byte y in every channel of B.
    void MakeRamps(TestImage& a, TestImage& b) {
        // Multiplying by 0x01010101 repeats a byte in all four channels. The 256 x 256 pixels thus
        // hold each of the 65536 pairs once, with x as the first operand and y as the second.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                a.Set(x, y, x * 0x01010101u), b.Set(x, y, y * 0x01010101u);
    }
    // Gives the expected byte for one pair. It can decide on the shortcut from a single weight
    // because the tests use one weight for the whole picture, and rows of 1024 bytes leave no tail
    // for the exact rule. Only the packed path looks at `shortcuts`: 255 over 255 at weight 255
    // gives 255 with them and 254 without.
    static uint32_t Expected(uint32_t d, uint32_t s, uint32_t w, bool shortcuts, BlendPath p) {
        if (p == BlendPath::kPlain) return ExactMix(d, s, w);
        if (shortcuts && w == 0) return d;
        if (shortcuts && w == 255) return s;
        return (d * (255 - w) + s * w) >> 8;
    }
};

TEST_P(Exhaustive, AlphaCrossAndMapOver8888) {
    TestImage a(kPixelFormat8888, 256, 256, 0), b(kPixelFormat8888, 256, 256, 0);
    TestImage out(kPixelFormat8888, 256, 256, 0);
    MakeRamps(a, b);
    TestPlane plane(256, 256, 0);
    for (uint32_t w = 0; w < 256; ++w) {
        plane.FillAll(uint8_t(w));
        // The alpha blend overwrites its destination, so the ramp is put back for each weight.
        // MapBlend and CrossBlt read A separately and need no reset.
        out = a;
        Blt(out.View(), 0, 0, 256, 256, b.View(), plane.View(), 0, 0, kBltAlpha, Path(), nullptr);
        // Each blend is checked at a different byte of the pixel: byte 1 for alpha, 2 for the map
        // and 3 for the cross fade. All four bytes hold the same inputs.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(out.Row(y)[4 * x + 1], Expected(x, y, w, true, Path()))
                    << "alpha d " << x << " s " << y << " w " << w;
        // The map blend is expected without shortcuts, so on the packed path weights 0 and 255 go
        // through the shift and can lose one.
        MapBlend(out.View(), a.View(), b.View(), plane.View(), Path(), nullptr);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(out.Row(y)[4 * x + 2], Expected(x, y, w, false, Path()))
                    << "map a " << x << " b " << y << " w " << w;
        // At these rates CrossBlt either draws nothing or copies B, which the blending formula
        // does not describe.
        if (w == 0 || w == 255) continue;
        CrossBlt(out.View(), a.View(), 0, 0, 256, 256, b.View(), 0, 0, int32_t(w), Path(), nullptr);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(out.Row(y)[4 * x + 3], Expected(x, y, w, true, Path()))
                    << "cross a " << x << " b " << y << " r " << w;
    }
}

TEST_P(Exhaustive, SixteenBitChannelsAtEveryWeight) {
    for (int32_t f : {kPixelFormat555, kPixelFormat565}) {
        // Pixel (x, y): every channel of A holds x, every channel of B holds y (up to the
        // channel's maximum), so each channel meets every pair of values.
        TestImage a(f, 64, 64, 0), b(f, 64, 64, 0), out(f, 64, 64, 0);
        const auto channels = ChannelsOf(f);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                uint32_t pa = 0, pb = 0;
                // Values above a channel's maximum are held at it. In 565, green runs through 0 to
                // 63 while red and blue stay at 31 from column 31 on.
                for (const Channel& c : channels)
                    pa |= std::min(x, c.Max()) << c.shift, pb |= std::min(y, c.Max()) << c.shift;
                a.Set(x, y, pa);
                b.Set(x, y, pb);
            }
        TestPlane plane(64, 64, 0);
        for (uint32_t w = 0; w < 256; ++w) {
            plane.FillAll(uint8_t(w));
            out = a;
            Blt(out.View(), 0, 0, 64, 64, b.View(), plane.View(), 0, 0, kBltAlpha, Path(), nullptr);
            // Alpha and map blends share one formula in 16 bits, whatever the path; only the cross
            // fade further down depends on it.
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(out.Get(x, y), Model16(f, a.Get(x, y), b.Get(x, y), Widened(w), 256));
            MapBlend(out.View(), a.View(), b.View(), plane.View(), Path(), nullptr);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(out.Get(x, y), Model16(f, a.Get(x, y), b.Get(x, y), Widened(w), 256));
            if (w == 0 || w == 255) continue;
            // The rate goes in unwidened, and the path decides whether the two weights add up to
            // 256 or 255.
            CrossBlt(out.View(), a.View(), 0, 0, 64, 64, b.View(), 0, 0, int32_t(w), Path(),
                     nullptr);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    ASSERT_EQ(out.Get(x, y), Model16(f, a.Get(x, y), b.Get(x, y), w,
                                                     Path() == BlendPath::kMmx ? 256 : 255));
        }
    }
}

// Four levels and two paths make eight cases. The reference kernels are included, so they too are
// held to the formulas.
INSTANTIATE_TEST_SUITE_P(Pixel, Exhaustive,
                         ::testing::Combine(::testing::Values(KernelLevel::kReference,
                                                              KernelLevel::kSse2,
                                                              KernelLevel::kAvx2, KernelLevel::kAvx512),
                                            ::testing::ValuesIn(kPaths)));

}  // namespace

namespace {

// The steps build on shared state: the comparison with SetKernelLevel also selects a level, and
// the forced plain kernels must be released again before the default can be checked at the end.
TEST(KernelChoice, PlainKernelsCanBeForced) {
    EXPECT_EQ(LevelForSetting("1"), KernelLevel::kReference);
    // SetKernelLevel returns a level, and asking for the highest must give the one chosen when
    // there is no setting. The setting "0" counts as none.
    EXPECT_EQ(LevelForSetting(nullptr), SetKernelLevel(KernelLevel::kAvx512));
    EXPECT_EQ(LevelForSetting("0"), LevelForSetting(nullptr));
    ForcePlainKernels(true);
    EXPECT_EQ(ActiveKernelLevel(), KernelLevel::kReference);
    // Compares addresses: forcing must select the reference table itself, not another table with
    // the same results.
    EXPECT_EQ(&ActiveKernels(), &kReferenceKernels);
    ForcePlainKernels(false);
    EXPECT_EQ(ActiveKernelLevel(), LevelForSetting(nullptr));
}

}  // namespace
