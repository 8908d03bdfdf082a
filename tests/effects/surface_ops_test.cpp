// The surface operations: locking, result codes and dirty rectangles on real surfaces in every
// pixel format and in GDI mode.
#include "effects/surface_ops.h"

#include <gtest/gtest.h>

#include "gfx/alpha_plane.h"
#include "gfx/dib.h"
#include "gfx/surface_fixture.h"
#include "test_image.h"

using namespace tessaroy;

namespace {

// Each test runs once for every value of kAllFormats: SetUp passes that value to StartDevice
// before the body makes surfaces, and the expected colours are built with ShownColour for the same
// value, so one set of checks serves all the formats.
class SurfaceOps : public SurfaceTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(GetParam());
    }
    // Leaves a black surface with no dirty rectangle. The clear comes last because Fill marks what
    // it paints. A failed ASSERT here returns from this helper only; the calling test carries on.
    void Make(CDirectDrawSurface& s, int32_t w, int32_t h) {
        ASSERT_EQ(s.Create(w, h), 0);
        Fill(s, 0, 0, w, h, 0, 0, 0);
        s.ClearDirty();
    }
    uint32_t Shown(CDirectDrawSurface& s, int32_t x, int32_t y) {
        return PixelAt(s.GetPixelView(), x, y);
    }
};

TEST_P(SurfaceOps, CopiesMarkTheClippedRectangleAndReportCodes) {
    CDirectDrawSurface dst, src, empty;
    Make(dst, 20, 10);
    Make(src, 8, 8);
    Fill(src, 0, 0, 8, 8, 255, 0, 0);
    // Clipping: x runs from 15 to 23 and is cut at the width 20, y runs from -2 to 6 and is cut at
    // 0, which leaves {15, 0, 20, 6}. Pixel (19, 5) is its last corner.
    EXPECT_EQ(Blt(dst, 15, -2, 8, 8, src, 0, 0, 0), 0);
    EXPECT_EQ(dst.GetDirty(), (FrameRect{15, 0, 20, 6}));
    EXPECT_EQ(Shown(dst, 19, 5), ShownColour(GetParam(), 255, 0, 0));
    EXPECT_EQ(Shown(dst, 14, 0), 0u);
    // Result codes belong to each function: a copy wholly outside gives 1, while a fill wholly
    // outside gives 2. An uncreated surface gives 3 in both.
    EXPECT_EQ(Blt(dst, 30, 0, 8, 8, src, 0, 0, 0), 1);
    EXPECT_EQ(Blt(dst, 0, 0, 8, 8, dst, 0, 0, 0), 4);
    EXPECT_EQ(Blt(dst, 0, 0, 8, 8, empty, 0, 0, 0), 3);
    EXPECT_EQ(Fill(dst, 25, 0, 2, 2, 1, 2, 3), 2);
    EXPECT_EQ(Fill(empty, 0, 0, 2, 2, 1, 2, 3), 3);
    // Drops the copy's rectangle, so that the next check sees the fill's alone.
    dst.ClearDirty();
    EXPECT_EQ(Fill(dst, 0, 0, 3, 3, 0, 0, 255), 0);
    EXPECT_EQ(dst.GetDirty(), (FrameRect{0, 0, 3, 3}));
}

TEST_P(SurfaceOps, AlphaCopyUsesTheSourcePlane) {
    CDirectDrawSurface dst, src;
    Make(dst, 4, 1);
    Make(src, 4, 1);
    Fill(src, 0, 0, 4, 1, 255, 255, 255);
    // Only pixel 1 gets alpha, so pixel 0 must stay black, yet the dirty rectangle still covers
    // the full 4 by 1 copy.
    src.AlphaPlane().FillRect(1, 0, 1, 1, 255);
    EXPECT_EQ(Blt(dst, 0, 0, 4, 1, src, 0, 0, 2), 0);
    EXPECT_EQ(dst.GetDirty(), (FrameRect{0, 0, 4, 1}));
    EXPECT_EQ(Shown(dst, 0, 0), 0u);
    EXPECT_NE(Shown(dst, 1, 0), 0u);
}

TEST_P(SurfaceOps, CrossFadeIntoItsOwnFirstSurface) {
    CDirectDrawSurface dst, b;
    Make(dst, 6, 2);
    Make(b, 6, 2);
    Fill(b, 0, 0, 6, 2, 255, 255, 255);
    const FrameRect r = CrossBlt(dst, dst, 1, 0, 10, 2, b, 0, 0, 128);
    EXPECT_EQ(r, (FrameRect{1, 0, 6, 2}));
    EXPECT_EQ(dst.GetDirty(), r);
    EXPECT_NE(Shown(dst, 1, 0), 0u);
    EXPECT_EQ(Shown(dst, 0, 0), 0u);
    // At weight 255 the white of b replaces dst completely, but the returned rectangle is a
    // default one. An empty result therefore does not mean that nothing was drawn.
    EXPECT_EQ(CrossBlt(dst, dst, 0, 0, 6, 2, b, 0, 0, 255), FrameRect{});
    EXPECT_EQ(Shown(dst, 0, 0), ShownColour(GetParam(), 255, 255, 255));
}

TEST_P(SurfaceOps, WholeSurfaceOperationsAndTheirChecks) {
    CDirectDrawSurface a, b, dst, small;
    Make(a, 8, 4);
    Make(b, 8, 4);
    Make(dst, 8, 4);
    Make(small, 4, 4);
    Fill(b, 0, 0, 8, 4, 255, 255, 255);
    CAlphaPlane map;
    ASSERT_EQ(map.Create(8, 4), 0);
    // The left half of the map selects b (white) and the right half a (black), hence the checks at
    // x = 0 and x = 7.
    map.FillRect(0, 0, 4, 4, 255);
    EXPECT_EQ(MapBlend(dst, a, b, map), 0);
    EXPECT_EQ(dst.GetDirty(), (FrameRect{0, 0, 8, 4}));
    // The default MMX path gives (255 x 255) >> 8 on 24- and 32-bit bytes.
    const uint8_t full = GetParam() == kPixelFormat555 || GetParam() == kPixelFormat565 ? 255 : 254;
    EXPECT_EQ(Shown(dst, 0, 0), ShownColour(GetParam(), full, full, full));
    EXPECT_EQ(Shown(dst, 7, 0), 0u);
    EXPECT_EQ(MapBlend(dst, a, small, map), 1);
    EXPECT_EQ(AddBright(small, a, 10), 1);
    EXPECT_EQ(AddBright(dst, a, 255), 0);
    EXPECT_EQ(Shown(dst, 3, 3), ShownColour(GetParam(), 255, 255, 255));
    EXPECT_EQ(Negate(dst), 0);
    EXPECT_EQ(Shown(dst, 3, 3), 0u);
    // The last pair of the rectangle is a size: -4 + 6 = 2, so the tint reaches pixels 0 and 1,
    // and (2, 2) keeps the black left by Negate.
    EXPECT_EQ(TintRect(dst, -4, -4, 6, 6, 255, 255, 255, 255), 0);
    EXPECT_NE(Shown(dst, 1, 1), 0u);
    EXPECT_EQ(Shown(dst, 2, 2), 0u);
}

TEST_P(SurfaceOps, CopyFromABitmapConvertsAndChecksTheSize) {
    CDirectDrawSurface dst;
    Make(dst, 3, 2);
    CDIB bitmap, wrong;
    ASSERT_EQ(bitmap.Create(3, 2), 0);
    ASSERT_EQ(wrong.Create(2, 2), 0);
    // Three bytes per pixel in blue, green, red order: offset 6 is pixel 2 of row 1.
    bitmap.Row(1)[6] = 0x01, bitmap.Row(1)[7] = 0x80, bitmap.Row(1)[8] = 0xFF;
    EXPECT_EQ(BltFromDIB(dst, wrong), 1);
    EXPECT_FALSE(dst.IsDirty());
    EXPECT_EQ(BltFromDIB(dst, bitmap), 0);
    EXPECT_EQ(dst.GetDirty(), (FrameRect{0, 0, 3, 2}));
    EXPECT_EQ(Shown(dst, 2, 1), ShownColour(GetParam(), 0xFF, 0x80, 0x01));
}

TEST_P(SurfaceOps, GeometricOperations) {
    CDirectDrawSurface dst, src;
    Make(dst, 10, 10);
    Make(src, 4, 4);
    Fill(src, 0, 0, 4, 4, 0, 0, 255);
    EXPECT_EQ(RotateBlt(dst, 2, 2, 2, 2, src, 0, 1024.0f), 0);
    // The whole destination is marked, although (6, 6) is not drawn.
    EXPECT_EQ(dst.GetDirty(), (FrameRect{0, 0, 10, 10}));
    EXPECT_EQ(Shown(dst, 2, 2), ShownColour(GetParam(), 0, 0, 255));
    EXPECT_EQ(Shown(dst, 6, 6), 0u);
    dst.ClearDirty();
    EXPECT_EQ(HardwareStretchBlt(dst, 0, 0, 8, 8, src, 0, 0, 2, 2), 0);
    EXPECT_EQ(dst.GetDirty(), (FrameRect{0, 0, 8, 8}));
    EXPECT_EQ(Shown(dst, 7, 7), ShownColour(GetParam(), 0, 0, 255));
    EXPECT_EQ(RotateKeyBlt(dst, 0, 0, src, 0, 0, 4, 4, 0, 2.0f), 1);
    EXPECT_EQ(StretchAddBlt(dst, 0, 0, 0, 0, src), 3);
    EXPECT_EQ(ZoomAlphaBlt(dst, 0, 0, src, 1), 1);
    src.AlphaPlane().FillAll(255);
    // The stretch left blue at (1, 1); without this black fill the check after the zoom would pass
    // even if nothing were drawn.
    Fill(dst, 0, 0, 10, 10, 0, 0, 0);
    EXPECT_EQ(ZoomAlphaBlt(dst, 1, 1, src, 1024), 0);
    EXPECT_NE(Shown(dst, 1, 1), 0u);
    EXPECT_EQ(dst.AlphaPlane().Row(1)[1], 255);
    // The line is protected where the surface's own alpha plane is set.
    Fill(dst, 0, 0, 10, 10, 0, 0, 0);
    dst.AlphaPlane().FillAll(0);
    // Protects columns 5 to 9, so the line along row 9 must stop showing between x = 4 and x = 5.
    // The plane is zeroed first because the zoom wrote 255 into it.
    dst.AlphaPlane().FillRect(5, 0, 5, 10, 1);
    EXPECT_EQ(DrawLightLine(dst, 0, 9, 9, 9, 255), 0);
    EXPECT_NE(Shown(dst, 4, 9), 0u);
    EXPECT_EQ(Shown(dst, 5, 9), 0u);
}

TEST_P(SurfaceOps, LostSurfaceFailsToLockAndIsLeftAlone) {
    if (GetParam() == kPixelFormatDib) GTEST_SKIP() << "bitmaps are never lost";
    CDirectDrawSurface src;
    Make(src, 4, 4);
    m_primary.Lose();
    // Here 1 reports the failed lock, the same number a copy gives when it is clipped away
    // entirely.
    EXPECT_EQ(Blt(m_primary, 0, 0, 4, 4, src, 0, 0, 0), 1);
    EXPECT_EQ(Fill(m_primary, 0, 0, 4, 4, 1, 2, 3), 1);
    EXPECT_FALSE(m_primary.IsDirty());
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SurfaceOps, ::testing::ValuesIn(kAllFormats));

}  // namespace
