// The window layer: the picture's place in a window and the mapping of the mouse back to the
// client area, and the window as a frame sink on the dummy driver.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/message_queue.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace tessaroy;

namespace {

// The display's own libraries (GL, fontconfig) keep globals they never free: what is allocated
// while a real renderer is up is not reported as leaked.
struct DisplayLibrariesKeepGlobals {
#if defined(__SANITIZE_ADDRESS__)
    DisplayLibrariesKeepGlobals() {
        __lsan_disable();
    }
    ~DisplayLibrariesKeepGlobals() {
        __lsan_enable();
    }
#endif
};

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

TEST(RendererChoiceTest, AutoDrawsInSoftwareWhereGlWouldToo) {
    struct Case {
        RendererChoice choice;
        bool device, forced, software;
    } cases[] = {
        {RendererChoice::kAuto, false, false, true}, {RendererChoice::kAuto, true, false, false},
        {RendererChoice::kAuto, true, true, true},   {RendererChoice::kGl, false, false, false},
        {RendererChoice::kGl, true, true, false},    {RendererChoice::kSoftware, true, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UsesSoftwareRenderer(c.choice, c.device, c.forced), c.software)
            << int(c.choice) << " device " << c.device << " forced " << c.forced;
}

TEST(RendererChoiceTest, AGraphicsDeviceIsADrmOrNvidiaNode) {
    testsupport::TempDir dev;
    EXPECT_FALSE(HaveGraphicsDevice(dev.Path())) << "no dri folder";
    dev.Write("dri/by-path/x", "");
    dev.Write("dri/other", "");
    EXPECT_FALSE(HaveGraphicsDevice(dev.Path())) << "nothing of a card";
    dev.Write("dri/renderD128", "");
    EXPECT_TRUE(HaveGraphicsDevice(dev.Path()));
    testsupport::TempDir nvidia;
    nvidia.Write("nvidiactl", "");
    EXPECT_TRUE(HaveGraphicsDevice(nvidia.Path()));
    testsupport::TempDir card;
    card.Write("dri/card0", "");
    EXPECT_TRUE(HaveGraphicsDevice(card.Path()));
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

// A window with a renderer (SDL's offscreen driver) draws only when something changed: the
// picture's dirty rectangle, the menu, the window being shown; an idle screen is not redrawn.
// The same holds for SDL's software renderer.
class PlatformWindowDrawing : public testing::TestWithParam<RendererChoice> {
protected:
    ~PlatformWindowDrawing() override { SetRendererChoice(RendererChoice::kAuto); }
};

TEST_P(PlatformWindowDrawing, DrawsOnlyWhatChanged) {
    SetRendererChoice(GetParam());
    const char* before = std::getenv("SDL_VIDEODRIVER");
    std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    [[maybe_unused]] DisplayLibrariesKeepGlobals keep;  // only the leak checker needs it
    if (!InitPlatformVideo(false)) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
        GTEST_SKIP() << "no offscreen video driver";
    }
    {
        PlatformWindow w;
        ASSERT_NE(w.Create("t", 0, 0, 64, 48, &NullProc, nullptr), nullptr);
        if (GetParam() == RendererChoice::kSoftware) {
            EXPECT_TRUE(w.SoftwareRenderer());
        }
        std::vector<uint32_t> px(64 * 48, 0x123456);
        PixelView f{reinterpret_cast<uint8_t*>(px.data()), 64, 48, 64 * 4, kPixelFormat8888};
        w.Present(f, FrameRect{0, 0, 64, 48});
        w.PumpEvents();
        uint64_t drawn = w.RenderCount();
        EXPECT_GE(drawn, 1u);
        for (int i = 0; i < 10; ++i) {
            w.Present(f, FrameRect{});
            w.PumpEvents();
        }
        EXPECT_EQ(w.RenderCount(), drawn) << "an unchanged frame was drawn again";
        w.Present(f, FrameRect{3, 3, 5, 5});
        EXPECT_EQ(w.RenderCount(), drawn + 1);
        CMenu menu;
        menu.AppendItem(1, "File");
        w.SetMenu(&menu);
        w.Present(f, FrameRect{});
        EXPECT_EQ(w.RenderCount(), drawn + 2) << "the new menu bar was not drawn";
        w.PumpEvents();  // the resize the menu bar brings may be drawn once
        drawn = w.RenderCount();
        for (int i = 0; i < 10; ++i) {
            w.Present(f, FrameRect{});
            w.PumpEvents();
        }
        EXPECT_LE(w.RenderCount(), drawn + 3) << "an idle menu bar kept the window drawing";
        drawn = w.RenderCount();
        for (int i = 0; i < 10; ++i) w.Present(f, FrameRect{});
        EXPECT_EQ(w.RenderCount(), drawn);
        w.SetMenu(nullptr);
        w.Destroy();
    }
    ShutdownPlatformVideo();
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
}
INSTANTIATE_TEST_SUITE_P(Renderers, PlatformWindowDrawing,
                         testing::Values(RendererChoice::kAuto, RendererChoice::kSoftware));

}  // namespace
