// Pixel memory starts on a 64-byte line whatever its size, zeroed when asked, and goes back to
// the system whole (the sanitizer builds check the free).
#include "gfx/pixel_block.h"

#include <gtest/gtest.h>

#include <cstring>

#include "gfx/alpha_plane.h"
#include "gfx/direct_draw_surface.h"
#include "gfx/surface_fixture.h"

using namespace tessaroy;

namespace {

bool OnLine(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % kPixelBlockAlignment == 0;
}

TEST(PixelBlock, StartsOnALineAtEverySizeAndIsZeroedWhenAsked) {
    // Small blocks come from the heap's bins, large ones (an 800 x 600 picture) as fresh pages.
    for (size_t bytes : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{1000},
                         size_t{800} * 600 * 4 + 1}) {
        for (bool zeroed : {false, true}) {
            PixelBlock b = AllocatePixelBlock(bytes, zeroed);
            ASSERT_NE(b, nullptr) << bytes;
            EXPECT_TRUE(OnLine(b.get())) << bytes << " zeroed " << zeroed;
            const size_t n = bytes ? bytes : 1;
            for (size_t i = 0; zeroed && i < n; ++i) ASSERT_EQ(b[i], 0) << bytes << " at " << i;
            std::memset(b.get(), 0xA5, n);  // the whole block is the caller's
        }
    }
    EXPECT_EQ(AllocatePixelBlock(SIZE_MAX - 8, false), nullptr);
}

}  // namespace

TEST_F(SurfaceTest, EveryRowOfAFrameInA32Or16BitSurfaceStartsOnALine) {
    for (int32_t format : {kPixelFormat8888, kPixelFormat565}) {
        StartDevice(format);
        CDirectDrawSurface s;
        ASSERT_EQ(s.Create(800, 600), 0);
        const PixelView v = s.GetPixelView();
        ASSERT_FALSE(v.Empty());
        EXPECT_EQ(v.pitch % int32_t(kPixelBlockAlignment), 0) << format;
        EXPECT_TRUE(OnLine(v.pixels)) << format;
    }
    CAlphaPlane plane;
    ASSERT_EQ(plane.Create(800, 600), 0);
    EXPECT_TRUE(OnLine(plane.Data()));
}
