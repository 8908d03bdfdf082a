// Arguments from scripts can be anything: every operation, in every format, with positions,
// sizes, rates, angles and zooms drawn from the extremes, must stay inside its pictures, planes
// and tables (the guard bytes around each picture stay untouched; the sanitizer build watches
// every read).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "effects/geometry_ops.h"
#include "effects/pixel_ops.h"
#include "test_image.h"

using namespace tessaroy;

namespace {

using namespace pixel_ops;

// One fixed-seed stream of extreme arguments drives the blit, fill, tint, rotate, zoom and line
// operations for 400 rounds in each pixel format, all drawing into one small destination. The
// pictures and planes differ in size, so an operation that takes its bounds from the wrong one
// runs outside another. Only the dirty rectangle of the first blit and the guard bytes are
// asserted; pixel values are not.
class HostileArguments : public ::testing::TestWithParam<int32_t> {};

TEST_P(HostileArguments, NoOperationLeavesItsPictures) {
    const int32_t f = GetParam();
    std::mt19937 rng(99);
    // Sums of two picks can overflow int32_t, for example position 1000000 plus the maximum as
    // width, and the minimum has no positive counterpart to negate to.
    const int32_t extremes[] = {std::numeric_limits<int32_t>::min(),
                                -1000000,
                                -65537,
                                -1024,
                                -17,
                                -1,
                                0,
                                1,
                                2,
                                7,
                                16,
                                255,
                                256,
                                1023,
                                1024,
                                65536,
                                1000000,
                                std::numeric_limits<int32_t>::max()};
    // Comparisons with NaN are false, so a range test that only rejects "too small" or "too large"
    // lets it through, and converting NaN, infinity or 1e30 to an integer is undefined.
    const float zooms[] = {-1e30f,  -4.0f, 0.0f,  1e-30f,
                           0.5f,    3.99f, 4.0f,  700.0f,
                           1024.0f, 1e6f,  1e30f, std::numeric_limits<float>::infinity(),
                           NAN};
    auto pick = [&] { return extremes[rng() % std::size(extremes)]; };
    auto zoom = [&] { return zooms[rng() % std::size(zooms)]; };
    // b and alpha share 7x5, and a, dstAlpha and map share the destination's 13x9; small and mask
    // match nothing else.
    TestImage dst(f, 13, 9), a(f, 13, 9), b(f, 7, 5), small(f, 3, 2);
    dst.Randomise(rng);
    a.Randomise(rng);
    b.Randomise(rng, 0.3);
    TestPlane alpha(7, 5), dstAlpha(13, 9), mask(5, 4), map(13, 9);
    alpha.Randomise(rng);
    mask.Randomise(rng);
    map.Randomise(rng);
    const PlaneView mv = mask.View();
    for (int round = 0; round < 400; ++round) {
        // Path alternates by 2 and the blit mode below by 3, so six successive rounds pair each
        // mode with both paths.
        const BlendPath path = round % 2 ? BlendPath::kMmx : BlendPath::kPlain;
        FrameRect dirty;
        Blt(dst.View(), pick(), pick(), pick(), pick(), b.View(), alpha.View(), pick(), pick(),
            round % 3, path, &dirty);
        // This must also hold when clipping leaves nothing to draw. It is tested before the later
        // calls reuse the same rectangle.
        EXPECT_TRUE(dirty.left >= 0 && dirty.right <= 13 && dirty.top >= 0 && dirty.bottom <= 9);
        CrossBlt(dst.View(), a.View(), pick(), pick(), pick(), pick(), b.View(), pick(), pick(),
                 pick(), path, &dirty);
        CrossBlt(dst.View(), small.View(), pick(), pick(), pick(), pick(), b.View(), pick(), pick(),
                 pick(), path, &dirty);
        MapBlend(dst.View(), a.View(), a.View(), map.View(), path, &dirty);
        // Here the second source and the map are smaller than the destination and the first
        // source.
        MapBlend(dst.View(), a.View(), b.View(), alpha.View(), path, &dirty);
        Fill(dst.View(), pick(), pick(), pick(), pick(), 1, 2, 3, &dirty);
        TintRect(dst.View(), pick(), pick(), pick(), pick(), pick(), 9, 8, 7);
        Tint(dst.View(), pick(), 1, 2, 3);
        AddBright(dst.View(), a.View(), pick());
        AddBright(dst.View(), b.View(), pick());
        ScreenBlt(dst.View(), pick(), pick(), pick(), pick(), b.View(), pick(), pick());
        RotateBlt(dst.View(), pick(), pick(), pick(), pick(), b.View(), pick(), zoom(), &dirty);
        RotatePlane(dstAlpha.View(), pick(), pick(), pick(), pick(), alpha.View(), pick(), zoom());
        RotateKeyBlt(dst.View(), pick(), pick(), b.View(), pick(), pick(), pick(), pick(), pick(),
                     zoom(), round % 2 ? &mv : nullptr);
        ZoomAlphaBlt(dst.View(), dstAlpha.View(), pick(), pick(), b.View(), alpha.View(), pick());
        // Both planes are the 5x4 mask, smaller than the pictures they accompany.
        ZoomAlphaBlt(dst.View(), mask.View(), pick(), pick(), b.View(), mask.View(), pick());
        StretchAddBlt(dst.View(), pick(), pick(), pick(), pick(), b.View(),
                      round % 2 ? &mv : nullptr);
        DrawLightLine(dst.View(), pick(), pick(), pick(), pick(), pick(),
                      round % 2 ? mask.View() : PlaneView{});
        // Damaged guards stay damaged, so stopping here names the first round that wrote outside.
        ASSERT_TRUE(dst.GuardsIntact()) << "round " << round;
    }
    Negate(dst.View());
    Noise(dst.View());
    EXPECT_TRUE(dst.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Pixel, HostileArguments,
                         ::testing::Values(kPixelFormat555, kPixelFormat565, kPixelFormat888,
                                           kPixelFormatDib, kPixelFormat8888));

}  // namespace
