// Rotations, zooms, stretches and lines: mappings, clipping, keys, masks, and arguments from
// scripts that must not reach outside a picture.
#include "effects/geometry_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/error_log.h"
#include "effects/pixel_ops.h"
#include "pixel_model.h"
#include "test_image.h"

using namespace tessaroy;

namespace {

using namespace pixel_ops;

// The value-parameterised tests run once for each format listed here. LightLine and the plain
// ZoomAlphaBlt tests name their own formats, so a format added to this list does not reach them.
constexpr int32_t kFormats[] = {kPixelFormat555, kPixelFormat565, kPixelFormat888, kPixelFormatDib,
                                kPixelFormat8888};

// Runs every TEST_P body once per pixel format. A body can't use a fixed pixel value unless it
// holds in all five formats, so expected values are built from F() with ColourToPixel, KeyValue,
// Is16 or ChannelsOf. Tests whose numbers belong to one format are plain TESTs instead.
class GeometryFormats : public ::testing::TestWithParam<int32_t> {
protected:
    int32_t F() const { return GetParam(); }
};

// A zoom of 1024 is full size. The pivot (3, 2) in the source lands at (3 + 3, 2 + 2) in the
// destination, so with no turn each pixel (x, y) reads (x - 3, y - 2).
TEST_P(GeometryFormats, RotateAtAngleZeroAndFullSizeIsAShiftedCopy) {
    std::mt19937 rng(21);
    TestImage src(F(), 7, 5), dst(F(), 12, 9);
    src.Randomise(rng);
    dst.Randomise(rng);
    // Taken before the blit, because pixels that the rotated source does not reach must keep their
    // old random values.
    TestImage before = dst;
    FrameRect dirty;
    EXPECT_EQ(RotateBlt(dst.View(), 3, 2, 3, 2, src.View(), 0, 1024.0f, &dirty), 0);
    // The reported rectangle is the whole 12 by 9 destination, although only 7 by 5 pixels change.
    EXPECT_EQ(dirty, (FrameRect{0, 0, 12, 9}));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            // The 7 by 5 source placed at (3, 2) covers columns 3 to 9 and rows 2 to 6.
            const bool inside = x >= 3 && x < 10 && y >= 2 && y < 7;
            ASSERT_EQ(dst.Get(x, y), inside ? src.Get(x - 3, y - 2) : before.Get(x, y))
                << x << "," << y;
        }
    // The trace and the log message describe the latest rotation, so they have to be read before
    // another RotateBlt runs.
    EXPECT_EQ(LastRotateTrace().width, 7);
    EXPECT_EQ(LastRotateTrace().height, 5);
    EXPECT_EQ(ErrorLog().LastMessage(), "angle 0 width 7 height 5 m 1024");
    EXPECT_TRUE(dst.GuardsIntact());
}

// Angles count 1024 steps to a full turn, so 256 is a quarter, and both 256 + 1024 and -1024 must
// wrap. The pivot is the centre of two 9 by 9 pictures, which makes both mappings stay inside the
// source and cover every destination pixel; that is why dst needs no random fill or saved copy.
TEST_P(GeometryFormats, QuarterTurnAndDoubleZoomFollowTheMapping) {
    std::mt19937 rng(22);
    TestImage src(F(), 9, 9), dst(F(), 9, 9);
    src.Randomise(rng);
    // Quarter turn about (4, 4): (x, y) reads (4 + (y - 4), 4 - (x - 4)). Angle 256 + 1024 is the
    // same angle.
    RotateBlt(dst.View(), 0, 0, 4, 4, src.View(), 256 + 1024, 1024.0f, nullptr);
    // With the pivot put in, 4 + (y - 4) is y and 4 - (x - 4) is 8 - x, so destination (0, 0)
    // reads source (0, 8).
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(dst.Get(x, y), src.Get(y, 8 - x));
    // Twice the size: (x, y) reads (4 + floor((x - 4) / 2), ...).
    RotateBlt(dst.View(), 0, 0, 4, 4, src.View(), -1024, 2048.0f, nullptr);
    // The floor matters left of and above the pivot. At x = 3 the offset is -0.5, which floors to
    // -1 and reads column 3; integer division would round toward zero and read column 4.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(dst.Get(x, y), src.Get(4 + int(std::floor((x - 4) / 2.0)),
                                             4 + int(std::floor((y - 4) / 2.0))));
}

TEST_P(GeometryFormats, RotateWithNoZoomDrawsNothing) {
    std::mt19937 rng(23);
    TestImage src(F(), 4, 4), dst(F(), 4, 4);
    src.Randomise(rng);
    // Zero, negative and not-a-number zooms are all accepted with result 0 and no drawing. NAN
    // compares false with everything, so a guard written only as m <= 0 would let it through.
    for (float m : {0.0f, -5.0f, NAN}) {
        EXPECT_EQ(RotateBlt(dst.View(), 0, 0, 2, 2, src.View(), 0, m, nullptr), 0);
        // dst is never filled in this test, so an unchanged pixel is still 0.
        EXPECT_EQ(dst.Get(1, 1), 0u);
        // The trace is updated even when nothing is drawn: its width then reads -20000 rather than
        // a size.
        EXPECT_EQ(LastRotateTrace().width, -20000);
    }
    // A vanishing zoom reads far outside the source: nothing is drawn, nothing overflows.
    RotateBlt(dst.View(), 0, 0, 2, 2, src.View(), 100, 1e-30f, nullptr);
    // At the other extreme the source step per destination pixel is almost zero. Only the guard
    // bytes are checked here, not the pixels.
    RotateBlt(dst.View(), 0, 0, 2, 2, src.View(), 100, 1e30f, nullptr);
    EXPECT_TRUE(dst.GuardsIntact());
}

// The row hand-over serves callers that copy each row on at once: every row comes once, from the
// top down, holding the bytes it ends with, whether or not the picture reaches it.
TEST_P(GeometryFormats, RotateRowsHandsOverEachFinishedRowInOrder) {
    std::mt19937 rng(24);
    TestImage src(F(), 9, 7), dst(F(), 13, 11), copy(F(), 13, 11);
    src.Randomise(rng);
    dst.Randomise(rng);
    // The plain rotation, run over the same random background, serves as the expected picture, so
    // this test checks only the row order and the timing of the hand-over.
    TestImage want = dst;
    RotateBlt(want.View(), 1, 2, 4, 3, src.View(), 77, 900.0f, nullptr);
    std::vector<int32_t> rows;
    FrameRect dirty;
    // Each row is copied inside the callback, at the moment it is handed over. If the rotation
    // wrote to a row after that, copy would differ from want even though dst ended up right.
    RotateBltRows(dst.View(), 1, 2, 4, 3, src.View(), 77, 900.0f, &dirty, [&](int32_t y) {
        rows.push_back(y);
        for (int32_t x = 0; x < 13; ++x) copy.Set(x, y, dst.Get(x, y));
    });
    // This has to stop the test on failure, since the loop below indexes rows up to 10.
    ASSERT_EQ(rows.size(), 11u);
    for (int32_t y = 0; y < 11; ++y) {
        EXPECT_EQ(rows[size_t(y)], y);
        for (int32_t x = 0; x < 13; ++x) {
            ASSERT_EQ(dst.Get(x, y), want.Get(x, y)) << x << "," << y;
            ASSERT_EQ(copy.Get(x, y), want.Get(x, y)) << x << "," << y;
        }
    }
    // As with RotateBlt, the dirty rectangle is the whole destination.
    EXPECT_EQ(dirty, (FrameRect{0, 0, 13, 11}));
    // Nothing drawn (no zoom) still hands over every row.
    rows.clear();
    RotateBltRows(dst.View(), 0, 0, 4, 3, src.View(), 0, 0.0f, nullptr,
                  [&](int32_t y) { rows.push_back(y); });
    EXPECT_EQ(rows.size(), 11u);
    EXPECT_TRUE(dst.GuardsIntact());
}

// The arguments after the source are a window into it: origin (8, 1), size 8 by 4. At angle 0 and
// zoom 1024 the window's top left corner lands at (2, 3).
TEST_P(GeometryFormats, RotatedSpriteIsAKeyedCopyAtFullSize) {
    std::mt19937 rng(24);
    TestImage src(F(), 20, 6), dst(F(), 16, 12);
    src.Randomise(rng, 0.3);
    dst.Randomise(rng);
    TestImage before = dst;
    // A zoom of 3.9 is refused with result 1. The pixel at the sprite's corner is compared at
    // once, before the full-size call below draws over it.
    EXPECT_EQ(RotateKeyBlt(dst.View(), 2, 3, src.View(), 8, 1, 8, 4, 0, 3.9f), 1);
    EXPECT_EQ(dst.Get(2, 3), before.Get(2, 3));
    EXPECT_EQ(RotateKeyBlt(dst.View(), 2, 3, src.View(), 8, 1, 8, 4, 0, 1024.0f), 0);
    // In 8888 the top byte takes no part in the key comparison, so a pixel with the key's colour
    // and any top byte is transparent. The other formats compare the whole value.
    const uint32_t keyMask = F() == kPixelFormat8888 ? 0xFFFFFF : 0xFFFFFFFF;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 3 && y < 7;
            uint32_t want = before.Get(x, y);
            if (inside) {
                // Destination (2, 3) reads source (8, 1). A pixel that is not the key is copied
                // whole, top byte included.
                const uint32_t s = src.Get(8 + x - 2, 1 + y - 3);
                if ((s & keyMask) != src.KeyValue()) want = s;
            }
            ASSERT_EQ(dst.Get(x, y), want) << x << "," << y;
        }
}

TEST_P(GeometryFormats, SpriteWindowPastTheSourceAndMasksAreSafe) {
    std::mt19937 rng(25);
    TestImage src(F(), 6, 6), dst(F(), 20, 20);
    src.Randomise(rng);
    TestPlane mask(10, 10);  // smaller than the destination: outside it nothing is protected
    mask.FillAll(255);
    const PlaneView mv = mask.View();
    for (int32_t angle : {0, 100, 700, -3}) {
        // The window starts at (3, 3) and is 12 wide and high, so it runs to 14 while the source
        // ends at 5.
        RotateKeyBlt(dst.View(), 4, 4, src.View(), 3, 3, 12, 12, angle, 1024.0f, nullptr);
        // This window starts left of the source and ends below and right of it, the sprite is
        // enlarged and hangs over the destination's corner, and the mask covers only a quarter of
        // the picture. The mask must not be read past its 10 by 10 size.
        RotateKeyBlt(dst.View(), -5, -5, src.View(), -20, 2, 30, 30, angle, 5000.0f, &mv);
    }
    EXPECT_TRUE(dst.GuardsIntact());
    TestImage masked(F(), 20, 20);
    // The 6 by 6 sprite lies wholly under the mask, where every byte is 255, so the fresh picture
    // must stay at 0.
    RotateKeyBlt(masked.View(), 0, 0, src.View(), 0, 0, 6, 6, 0, 1024.0f, &mv);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(masked.Get(x, y), 0u);
}

// Adds a stretched sprite channel by channel, holding each sum at the channel's maximum. Row 1 of
// the source stays 0 and so adds nothing, which leaves the lower half of each stretched sprite
// without effect.
TEST_P(GeometryFormats, StretchAddSaturatesAndRefusesEmptySizes) {
    TestImage src(F(), 2, 2), dst(F(), 6, 6);
    const uint32_t white = pixel_ops::ColourToPixel(F(), 255, 255, 255);
    src.Set(0, 0, white);
    src.Set(1, 0, pixel_ops::ColourToPixel(F(), 16, 32, 64));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) dst.Set(x, y, pixel_ops::ColourToPixel(F(), 240, 8, 8));
    // A width of 0 and a start column past the right edge both give 3, while a sprite that only
    // hangs over the left edge is clipped and gives 0.
    EXPECT_EQ(StretchAddBlt(dst.View(), 1, 1, 0, 4, src.View()), 3);
    EXPECT_EQ(StretchAddBlt(dst.View(), 10, 1, 4, 4, src.View()), 3);
    EXPECT_EQ(StretchAddBlt(dst.View(), -1, 1, 4, 4, src.View()), 0);
    // Destination column x reads source column (x + 1) / 2 of the stretched sprite.
    EXPECT_EQ(dst.Get(0, 1), white);
    // Red is 240 + 16 = 256, held at 255; green is 8 + 32 = 40 and blue 8 + 64 = 72.
    EXPECT_EQ(dst.Get(1, 1), pixel_ops::ColourToPixel(F(), 255, 40, 72));
    EXPECT_EQ(dst.Get(2, 1), pixel_ops::ColourToPixel(F(), 255, 40, 72));
    // Four columns starting at -1 end at column 2, so column 3 keeps its colour.
    EXPECT_EQ(dst.Get(3, 1), pixel_ops::ColourToPixel(F(), 240, 8, 8));
    TestPlane mask(6, 6);
    // The mask is indexed by destination position, not by sprite position. Row 4 still has its
    // starting colour here, because the earlier sprite's last row read the source's zero row.
    mask.At(0, 4) = 255;
    const PlaneView mv = mask.View();
    StretchAddBlt(dst.View(), 0, 4, 2, 2, src.View(), &mv);
    // Unmasked, this pixel would have become white from source (0, 0). Its neighbour, which the
    // mask leaves open, takes the sum as before.
    EXPECT_EQ(dst.Get(0, 4), pixel_ops::ColourToPixel(F(), 240, 8, 8));
    EXPECT_EQ(dst.Get(1, 4), pixel_ops::ColourToPixel(F(), 255, 40, 72));
    EXPECT_TRUE(dst.GuardsIntact());
}

TEST_P(GeometryFormats, LightLineIsClippedAndSkipsProtectedPixels) {
    TestImage dst(F(), 100, 10);
    TestPlane protect(100, 10);
    // A protection value of 1 is enough to keep a pixel; it does not weight the light.
    protect.At(5, 5) = 1;
    EXPECT_EQ(DrawLightLine(dst.View(), -10, 5, 10, 5, 255, protect.View()), 0);
    // Full level gives white, except in 555 where (255 x 31) >> 8 leaves each field at 30.
    uint32_t lit =
        F() == kPixelFormat8888 ? 0xFFFFFFFF : pixel_ops::ColourToPixel(F(), 255, 255, 255);
    // 565 does reach full white at level 255, because its level is added to the fields: 255 >> 3 =
    // 31 and 255 >> 2 = 63.
    if (F() == kPixelFormat555) lit = (30u << 10) | (30u << 5) | 30u;
    for (int x = 0; x < 100; ++x) {
        // Both ends of the line are drawn, so the clipped line lights columns 0 to 10, apart from
        // the protected one.
        const uint32_t want = x <= 10 && x != 5 ? lit : 0;
        ASSERT_EQ(dst.Get(x, 5), want) << x;
    }
    // Ends far outside the 32-bit range of a product still clip onto the picture.
    DrawLightLine(dst.View(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 100, PlaneView{});
    // An almost flat line: its width of 2^32 - 1 columns does not fit in 32 bits, while its rise
    // is a single row.
    DrawLightLine(dst.View(), INT32_MIN, 3, INT32_MAX, 4, 100, PlaneView{});
    EXPECT_TRUE(dst.GuardsIntact());
}

// GoogleTest also applies this to TEST_P bodies that come later in the file, so
// ZoomMatchesTheFilterModel below runs for every format too.
INSTANTIATE_TEST_SUITE_P(Geometry, GeometryFormats, ::testing::ValuesIn(kFormats));

// A line whose two ends are the same point draws one pixel, so the blend of each format can be
// checked alone. The three formats use three different formulas.
TEST(LightLine, LightensTowardWhiteByTheFormula) {
    TestImage d32(kPixelFormat8888, 1, 1), d555(kPixelFormat555, 1, 1), d565(kPixelFormat565, 1, 1);
    d32.Set(0, 0, 0x80402010);
    DrawLightLine(d32.View(), 0, 0, 0, 0, 100, PlaneView{});
    uint32_t want = 0;
    for (int b = 0; b < 4; ++b) {
        const uint32_t v = (0x80402010u >> (8 * b)) & 0xFF;
        // In 8888 all four bytes are lightened, the top one included. For 0x80 this is 128 + 100 -
        // 12800 / 255 = 178, and for 0x10 it is 16 + 100 - 6 = 110.
        want |= (v + 100 - v * 100 / 255) << (8 * b);
    }
    EXPECT_EQ(d32.Get(0, 0), want);
    // At level 100 the fields 4, 8 and 16 become 14, 16 and 21. For the first, 4 * 156 + 3100 =
    // 3724, and 3724 >> 8 = 14.
    d555.Set(0, 0, (4u << 10) | (8u << 5) | 16u);
    DrawLightLine(d555.View(), 0, 0, 0, 0, 100, PlaneView{});
    // (field (256 - g) + g max) >> 8 on the fields in place.
    EXPECT_EQ(d555.Get(0, 0), ((4u * 156 + 100 * 31) >> 8) << 10 |
                                  ((8u * 156 + 100 * 31) >> 8) << 5 |
                                  ((16u * 156 + 100 * 31) >> 8));
    // 565 adds 100 >> 3 = 12 to red and blue and 100 >> 2 = 25 to green. Red starts at 30 so that
    // the sum, 42, has to be held at 31.
    d565.Set(0, 0, (30u << 11) | (10u << 5) | 1u);
    DrawLightLine(d565.View(), 0, 0, 0, 0, 100, PlaneView{});
    EXPECT_EQ(d565.Get(0, 0), (31u << 11) | ((10u + 25) << 5) | (1u + 12));
}

TEST(LightLine, ClipLineCases) {
    // The segment, whether part of it is visible, and the ends expected after clipping, which are
    // compared only for segments that are drawn.
    struct Case {
        int64_t x1, y1, x2, y2;
        bool drawn;
        int64_t cx1, cy1, cx2, cy2;
    };
    const Case cases[] = {
        {-10, 5, 10, 5, true, 0, 5, 10, 5},
        {-10, -10, -1, 50, false, 0, 0, 0, 0},  // both left
        {50, -10, 50, 200, true, 50, 0, 50, 9},
        {-10, 0, 10, 20, true, 0, 10, 0, 10},  // corner touch: (0, 10) is outside -> clipped again
        {-100, -100, 200, 200, true, 0, 0, 9, 9},
    };
    for (const Case& c : cases) {
        // ClipLine moves the ends through the pointers, so it works on copies and the table keeps
        // the original values.
        int64_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        const bool drawn = ClipLine(&x1, &y1, &x2, &y2, 100, 10);
        // This segment follows y = x + 10. Cut at the left edge it starts at (0, 10), one row
        // below the last row, 9, so moving an end to one edge is not enough: the result has to be
        // tested again.
        if (c.cx1 == 0 && c.cy1 == 10) {
            EXPECT_FALSE(drawn);  // the segment passes below the picture
            continue;
        }
        ASSERT_EQ(drawn, c.drawn) << c.x1 << "," << c.y1;
        if (!drawn) continue;
        EXPECT_EQ(x1, c.cx1);
        EXPECT_EQ(y1, c.cy1);
        EXPECT_EQ(x2, c.cx2);
        EXPECT_EQ(y2, c.cy2);
    }
}

TEST(ZoomAlphaBlt, ResultCodesAndSafety) {
    TestImage src(kPixelFormat8888, 100, 1), dst(kPixelFormat8888, 10, 10);
    TestPlane sa(100, 1), da(10, 10);
    sa.FillAll(255);
    // The zoomed size is size * m / 1024, rounded down. At 10 the width is 1000 / 1024 = 0, which
    // gives 1. At 1000 the width is 97 but the height is 1000 / 1024 = 0, which gives 2.
    EXPECT_EQ(ZoomAlphaBlt(dst.View(), da.View(), 0, 0, src.View(), sa.View(), 10), 1);
    EXPECT_EQ(ZoomAlphaBlt(dst.View(), da.View(), 0, 0, src.View(), sa.View(), -1024), 1);
    EXPECT_EQ(ZoomAlphaBlt(dst.View(), da.View(), 0, 0, src.View(), sa.View(), 1000), 2);
    TestImage sq(kPixelFormat8888, 8, 8);
    TestPlane sqa(8, 8);
    // A source without its alpha plane gives 2 as well, and a start column past the right edge
    // gives 3.
    EXPECT_EQ(ZoomAlphaBlt(dst.View(), da.View(), 0, 0, sq.View(), PlaneView{}, 1024), 2);
    EXPECT_EQ(ZoomAlphaBlt(dst.View(), da.View(), 50, 0, sq.View(), sqa.View(), 1024), 3);
    // The destination's alpha plane may be left out. The sprite here is 8192 pixels wide and high,
    // clipped on all sides.
    EXPECT_EQ(ZoomAlphaBlt(dst.View(), PlaneView{}, -3, -3, sq.View(), sqa.View(), 1 << 20), 0);
    EXPECT_TRUE(dst.GuardsIntact());
}

// At zoom 1024 the source step is exactly one pixel and the fractions are 0, so neighbours carry
// no weight and an opaque pixel comes through unchanged.
TEST(ZoomAlphaBlt, FullSizeOpaqueCopiesWideFormatsAndRaisesTheAlphaPlane) {
    for (int32_t f : {kPixelFormat888, kPixelFormat8888}) {
        std::mt19937 rng(26);
        TestImage src(f, 5, 4), dst(f, 8, 8);
        src.Randomise(rng);
        TestPlane sa(5, 4), da(8, 8);
        sa.FillAll(255);
        sa.At(0, 0) = 0;  // a00 = 0: the pixel is skipped
        da.At(2, 2) = 100;
        // A recognisable value under the skipped pixel, cut to 24 bits where the format has no
        // fourth byte.
        dst.Set(1, 1, 0x01020304 & (f == kPixelFormat888 ? 0xFFFFFF : 0xFFFFFFFF));
        EXPECT_EQ(ZoomAlphaBlt(dst.View(), da.View(), 1, 1, src.View(), sa.View(), 1024), 0);
        EXPECT_EQ(dst.Get(1, 1), 0x01020304u & (f == kPixelFormat888 ? 0xFFFFFF : 0xFFFFFFFF));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                if (x == 0 && y == 0) continue;
                ASSERT_EQ(dst.Get(1 + x, 1 + y) & 0xFFFFFF, src.Get(x, y) & 0xFFFFFF) << f;
                if (f == kPixelFormat8888) {
                    // The source's top byte is not copied: the destination keeps its own, which is
                    // 0 here.
                    ASSERT_EQ(dst.Get(1 + x, 1 + y) >> 24, 0u);
                }
            }
        // 100 + 255 is held at 255. The skipped pixel leaves its alpha at 0.
        EXPECT_EQ(da.At(2, 2), 255);
        EXPECT_EQ(da.At(1, 1), 0);
    }
}

// The zoomed blit against the formulas: bilinear through the product table, table blend, and the
// destination alpha raised, at zooms that shrink and enlarge, clipped at the left and top.
TEST_P(GeometryFormats, ZoomMatchesTheFilterModel) {
    std::mt19937 rng(27);
    const int32_t f = F();
    TestImage src(f, 9, 7);
    src.Randomise(rng);
    TestPlane sa(9, 7);
    sa.Randomise(rng);
    // Every product is rounded down by itself, as in a table lookup, so the terms may not be
    // merged. A flat 254 at fx = 128 gives 126 + 127 = 253.
    auto P = [](uint32_t a, uint32_t b) { return a * b / 255; };
    auto bilerp8 = [&](uint32_t fx, uint32_t fy, uint32_t s00, uint32_t s01, uint32_t s10,
                       uint32_t s11) {
        const uint32_t top = P(s00, 255 - fx) + P(s01, fx), bottom = P(s10, 255 - fx) + P(s11, fx);
        return P(top, 255 - fy) + P(bottom, fy);
    };
    // For values up to 255 both ends are exact: t = 0 gives p and t = 255 gives q. Larger values,
    // such as 16-bit fields left in place, lose a little at each step.
    auto lerp = [](int32_t p, int32_t q, int32_t t) { return ((q - p) * t + 255 * (p + 1)) >> 8; };
    for (int32_t m : {700, 1024, 1500, 2900}) {
        TestImage dst(f, 30, 25);
        dst.Randomise(rng);
        TestPlane da(30, 25);
        da.Randomise(rng);
        TestImage before = dst;
        TestPlane alphaBefore = da;
        const int32_t x = -3, y = -2;
        ASSERT_EQ(ZoomAlphaBlt(dst.View(), da.View(), x, y, src.View(), sa.View(), m), 0);
        const int32_t zw = 9 * m / 1024, zh = 7 * m / 1024;
        // The source step in 16.16 fixed point, rounded down so the last column stays inside the
        // source. At zoom 1500 the width is 13 and stepX is 45371, so column 1 reads source column
        // 0 with fx = 177.
        const uint32_t stepX = (9u << 16) / uint32_t(zw), stepY = (7u << 16) / uint32_t(zh);
        for (int32_t dy = 0; dy < 25; ++dy)
            for (int32_t dx = 0; dx < 30; ++dx) {
                // Positions count from the sprite's unclipped corner. With x = -3, destination
                // column 0 is sprite column 3, and clipping must not restart the stepping.
                const int32_t i = dx - x, j = dy - y;
                uint32_t want = before.Get(dx, dy);
                uint32_t wantAlpha = alphaBefore.At(dx, dy);
                if (i >= 0 && j >= 0 && i < zw && j < zh) {
                    const uint32_t u = uint32_t(i) * stepX, v = uint32_t(j) * stepY;
                    const int32_t iu = int32_t(u >> 16), iv = int32_t(v >> 16);
                    // At the last column and row the neighbour is the pixel itself.
                    const int32_t iu1 = std::min(iu + 1, 8), iv1 = std::min(iv + 1, 6);
                    const uint32_t fx = (u >> 8) & 255, fy = (v >> 8) & 255;
                    const uint32_t a00 = sa.At(iu, iv), a01 = sa.At(iu1, iv), a10 = sa.At(iu, iv1),
                                   a11 = sa.At(iu1, iv1);
                    const uint32_t s00 = src.Get(iu, iv), s01 = src.Get(iu1, iv),
                                   s10 = src.Get(iu, iv1), s11 = src.Get(iu1, iv1);
                    // The wide formats decide by the nearest pixel's alpha alone: with a00 = 0 the
                    // pixel is skipped even if its neighbours have weight. The 16-bit formats
                    // below skip only when all four are 0.
                    if (!Is16(f) && a00 != 0) {
                        const uint32_t alpha = bilerp8(fx, fy, a00, a01, a10, a11);
                        want &= 0xFF000000;
                        for (int b = 0; b < 3; ++b) {
                            auto ch = [b](uint32_t p) { return (p >> (8 * b)) & 0xFF; };
                            const uint32_t cv = bilerp8(fx, fy, ch(s00), ch(s01), ch(s10), ch(s11));
                            const uint32_t d = ch(before.Get(dx, dy));
                            want |= (d - P(d, alpha) + P(cv, alpha)) << (8 * b);
                        }
                        wantAlpha = std::min<uint32_t>(wantAlpha + alpha, 255);
                    } else if (Is16(f) && a00 + a01 + a10 + a11 != 0) {
                        const int32_t alpha = lerp(lerp(a00, a01, fx), lerp(a10, a11, fx), fy);
                        want = 0;
                        for (const Channel& c : ChannelsOf(f)) {
                            const int32_t mk = int32_t(c.Max() << c.shift);
                            // Fields are blended at their place in the pixel, and bits that fall
                            // below a field are kept until the final mask. Masking after each step
                            // would lose more.
                            const int32_t t = lerp(s00 & mk, s01 & mk, fx),
                                          b = lerp(s10 & mk, s11 & mk, fx);
                            want |=
                                uint32_t(lerp(before.Get(dx, dy) & mk, lerp(t, b, fy), alpha) & mk);
                        }
                        wantAlpha = std::min<uint32_t>(wantAlpha + alpha, 255);
                    }
                }
                ASSERT_EQ(dst.Get(dx, dy), want) << "m " << m << " at " << dx << "," << dy;
                ASSERT_EQ(da.At(dx, dy), wantAlpha) << "m " << m << " at " << dx << "," << dy;
            }
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

// One red field traced through the filter: 0xF800 becomes 63240 across, 62993 down and 62747 after
// the opaque blend. The mask then leaves 0xF000, a field of 30. The alpha plane still reaches 255,
// as byte values lose nothing.
TEST(ZoomAlphaBlt, SixteenBitLerpLosesOneStepOfAFullField) {
    TestImage src(kPixelFormat565, 1, 1), dst(kPixelFormat565, 1, 1);
    TestPlane sa(1, 1), da(1, 1);
    sa.FillAll(255);
    src.Set(0, 0, 0xF800);
    ZoomAlphaBlt(dst.View(), da.View(), 0, 0, src.View(), sa.View(), 1024);
    EXPECT_EQ(dst.Get(0, 0), 30u << 11);
    EXPECT_EQ(da.At(0, 0), 255);
}

// Planes turn by the same mapping as pictures: about (2, 2), destination (0, 0) reads source (0,
// 4). The 25 source values all differ, so any misplaced pixel shows. An empty source leaves the
// destination as it was.
TEST(RotatePlane, QuarterTurnAndEmptySource) {
    TestPlane src(5, 5), dst(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) src.At(x, y) = uint8_t(y * 5 + x);
    RotatePlane(dst.View(), 0, 0, 2, 2, src.View(), 256, 1024.0f);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(dst.At(x, y), src.At(y, 4 - x));
    dst.FillAll(9);
    RotatePlane(dst.View(), 0, 0, 2, 2, PlaneView{}, 0, 1024.0f);
    EXPECT_EQ(dst.At(0, 0), 9);
}

// The covered rotation gives the plain rotation's bytes (over a cleared plane) in each row's
// part, leaves the rest of the row alone, and its parts hold every pixel the rotation reaches,
// on the span path and on the reference one (a source wider than the span path takes).
TEST(RotatePlane, CoveredPartsHoldEveryWrittenPixel) {
    struct Case {
        int32_t srcW, srcH, angle;
        float zoom;
        int32_t grain;
    };
    for (const Case& c : {Case{9, 7, 100, 1500.0f, 1}, Case{9, 7, 100, 1500.0f, 7},
                          Case{20, 11, 0, 1024.0f, 32}, Case{6, 30, 333, 3000.0f, 32},
                          Case{3, 3, 700, 200000.0f, 32}, Case{40000, 2, 5, 1024.0f, 32}}) {
        TestPlane src(c.srcW, c.srcH), want(45, 37, 0), got(45, 37, 0);
        // Values run from 1 to 255 and are never 0, so a non-zero byte in want marks a pixel that
        // the rotation reached.
        for (int32_t y = 0; y < c.srcH; ++y)
            for (int32_t x = 0; x < c.srcW; ++x) src.At(x, y) = uint8_t(1 + (x * 7 + y * 13) % 255);
        got.FillAll(0xAB);
        // Puts the source's pivot at (22, 18), the middle of the 45 by 37 plane, whatever the
        // source's size.
        const int32_t dx = 22 - c.srcW / 2, dy = 18 - c.srcH / 2;
        RotatePlane(want.View(), dx, dy, c.srcW / 2, c.srcH / 2, src.View(), c.angle, c.zoom);
        // Two entries per row, the start and the end of its part. The starting -1 makes a row that
        // was never filled in fail the range check.
        std::vector<int32_t> parts(2 * 37, -1);
        RotatePlaneCovered(got.View(), dx, dy, c.srcW / 2, c.srcH / 2, src.View(), c.angle,
                           c.zoom, c.grain, parts.data());
        int32_t reached = 0;
        for (int32_t y = 0; y < 37; ++y) {
            const int32_t x0 = parts[size_t(2 * y)], x1 = parts[size_t(2 * y + 1)];
            ASSERT_TRUE(0 <= x0 && x0 <= x1 && x1 <= 45) << y;
            if (x0 < x1) {
                // A part begins on a multiple of the grain and ends on one or at the right edge.
                // With grain 32 the possible parts are 0 to 32, 0 to 45 and 32 to 45. Empty parts
                // are exempt.
                EXPECT_EQ(x0 % c.grain, 0);
                EXPECT_TRUE(x1 % c.grain == 0 || x1 == 45);
            }
            for (int32_t x = 0; x < 45; ++x) {
                const bool in = x >= x0 && x < x1;
                reached += want.At(x, y) != 0;
                if (!in) {
                    ASSERT_EQ(want.At(x, y), 0) << "written outside the part " << x << "," << y;
                }
                ASSERT_EQ(got.At(x, y), in ? want.At(x, y) : 0xAB) << x << "," << y;
            }
        }
        // Without this, a case that draws nothing would pass every check above.
        EXPECT_GT(reached, 0) << c.srcW;
    }
}

}  // namespace
