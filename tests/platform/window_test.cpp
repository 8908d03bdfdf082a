// The window layer: the picture's place in a window and the mapping of the mouse back to the
// client area, and the window as a frame sink on the dummy driver.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/message_queue.h"

using namespace tessaroy;

namespace {

TEST(WindowMapping, ThePictureKeepsItsAspectAndTheMouseMapsBack) {
    struct Case {
        int32_t w, h;
        Viewport want;
    };
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}},
        {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right
        {1280, 1024, {0, 32, 1280, 960}},    // bars above and below
        {1024, 768, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        Viewport v = FitPicture(0, 0, c.w, c.h, 800, 600);
        EXPECT_EQ(std::vector<int32_t>({v.x, v.y, v.w, v.h}),
                  std::vector<int32_t>({c.want.x, c.want.y, c.want.w, c.want.h}))
            << c.w << "x" << c.h;
        // Every corner pixel of the client area maps out and back to itself.
        for (auto [cx, cy] : {std::pair{0, 0}, {799, 599}, {400, 300}, {799, 0}}) {
            int32_t wx, wy, bx, by;
            ClientToWindow(v, 800, 600, cx, cy, &wx, &wy);
            ASSERT_TRUE(WindowToClient(v, 800, 600, wx, wy, &bx, &by));
            EXPECT_EQ(std::make_pair(bx, by), std::make_pair(cx, cy)) << c.w << "x" << c.h;
        }
    }
    int32_t cx, cy;
    Viewport wide = FitPicture(0, 0, 1920, 1080, 800, 600);
    EXPECT_FALSE(WindowToClient(wide, 800, 600, 100, 500, &cx, &cy))
        << "the bar is outside the client area";
    EXPECT_LT(cx, 0) << "but a captured mouse still gets a client position";
    EXPECT_TRUE(WindowToClient(wide, 800, 600, 1679, 1079, &cx, &cy));
    EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(799, 599));
}

intptr_t NullProc(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

TEST(PlatformWindowTest, KeepsTheLastFramePresentedInItsPixels) {
    ASSERT_TRUE(InitPlatformVideo(true));
    {
        PlatformWindow w;
        ASSERT_NE(w.Create("t", 0, 0, 4, 3, &NullProc, nullptr), nullptr);
        PixelView black = w.LastFrame();
        EXPECT_EQ(black.width, 4);
        EXPECT_EQ(black.height, 3);
        EXPECT_EQ(*reinterpret_cast<uint32_t*>(black.pixels), 0u);
        // A 565 frame: only the dirty rectangle is taken.
        std::vector<uint16_t> px(4 * 3, 0xF800);  // red
        PixelView f{reinterpret_cast<uint8_t*>(px.data()), 4, 3, 8, kPixelFormat565};
        w.Present(f, FrameRect{1, 1, 3, 2});
        PixelView last = w.LastFrame();
        auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(last.Row(y))[x]; };
        EXPECT_EQ(at(1, 1), 0xFF0000u);
        EXPECT_EQ(at(2, 1), 0xFF0000u);
        EXPECT_EQ(at(0, 1), 0u);
        EXPECT_EQ(at(1, 0), 0u);
        // A rectangle reaching outside the frame is clipped.
        w.Present(f, FrameRect{-5, -5, 50, 50});
        EXPECT_EQ(at(0, 0), 0xFF0000u);
        EXPECT_EQ(at(3, 2), 0xFF0000u);
        w.Destroy();
        EXPECT_FALSE(IsWindow(w.Handle()));
    }
    ShutdownPlatformVideo();
}

}  // namespace
