// A picture from an archive on a real screen: under a virtual X server the window shows the
// same colours in every drawing mode (16-bit modes up to the bits they keep). The test runs
// itself again under xvfb-run; it is skipped where xvfb-run or ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../gfx/picture_archive.h"
#include "../gfx/surface_fixture.h"
#include "gfx/direct_draw_manager.h"
#include "gfx/direct_draw_surface.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "support/bmp_writer.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/window_shot.h"

using namespace tessaroy;

namespace {

// Shows one known picture in a real window once for each pixel format and compares the screenshots
// with the colours that format should give. The environment variable named here splits the work
// between two processes of the same test binary: it marks the inner run and carries the folder for
// its screenshots. The inner test loads the picture from an archive, presents it and saves one
// shot per format, named by the format's number. The outer test starts that run, waits for it,
// then finds the picture in each shot and checks a grid of pixels. Both sides build the picture
// with the same function, so only the screenshots pass between them.
constexpr const char* kInnerVariable = "TESSAROY_REAL_PICTURE_SHOT";

// Four quadrants of colours whose low bits differ, so a format that dropped or moved bits shows.
BmpPicture QuadrantPicture() {
    BmpPicture pic(800, 600);
    const uint8_t colours[4][3] = {{255, 0, 0}, {13, 201, 77}, {90, 46, 233}, {250, 250, 6}};
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            // Row half times two plus column half: x = 500, y = 100 gives index 1, x = 0, y = 300
            // gives index 2.
            const uint8_t* c = colours[(y >= 300) * 2 + (x >= 400)];
            pic.SetPixel(x, y, c[0], c[1], c[2]);
        }
    return pic;
}

intptr_t NoProc(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

// Inside the virtual X server: one window per mode showing the picture, then a screenshot.
TEST(RealPicture, Inner) {
    const char* shotFolder = std::getenv(kInnerVariable);
    if (!shotFolder) GTEST_SKIP() << "runs only under the outer test";
    ASSERT_TRUE(InitPlatformVideo(false));
    BmpPicture pic = QuadrantPicture();
    PictureArchive arc({{"quad.bmp", WriteBmp(pic)}});
    for (int32_t format : kAllFormats) {
        SCOPED_TRACE(format);
        CDirectDrawManager& dd = DirectDrawManager();
        dd.Reset();
        CDirectDrawSurface primary;
        if (format == kPixelFormatDib) {
            ASSERT_EQ(dd.Init(nullptr, 1), 1);
        } else {
            dd.SetScreenFormat(format);
            ASSERT_EQ(dd.Init(nullptr, 0), 0);
            ASSERT_EQ(dd.CreatePrimary(primary), 0);
        }
        dd.SetPictureArchive(arc.get());
        CDirectDrawSurface quad;
        ASSERT_EQ(quad.Load("quad.bmp"), 0);
        ASSERT_EQ(quad.GetPixelFormat(), format);

        PlatformWindow window;
        ASSERT_NE(window.Create("picture", 0, 0, 800, 600, &NoProc, nullptr), nullptr);
        window.SetClientSize(800, 600);
        window.Move(0, 0);
        window.Show(true);
        for (int i = 0; i < 5; ++i) {
            window.Present(quad.GetPixelView(), FrameRect{0, 0, 800, 600});
            window.PumpEvents();
            SleepMs(100);
        }
        std::string cmd = std::string("import -depth 8 -window root '") + shotFolder + "/shot" +
                          std::to_string(format) + ".png'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        window.Destroy();
        quad.Release();
        primary.Release();
        dd.Reset();
    }
    ShutdownPlatformVideo();
}

TEST(RealPicture, AnArchivePictureShowsTheSameColoursOnScreenInEveryMode) {
    if (std::getenv(kInnerVariable)) GTEST_SKIP() << "this is the inner run";
    if (!testsupport::HaveWindowShotTools()) GTEST_SKIP() << "xvfb-run or import is missing";
    testsupport::TempDir dir;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string script =
        dir.Write("inner.sh",
                  "unset SDL_VIDEODRIVER\n"
                  "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                  "export " +
                      std::string(kInnerVariable) +
                      "=\"$2\"\n"
                      "exec \"$1\" --gtest_filter=RealPicture.Inner\n");
    auto r = e2e::Run(
        {"/bin/sh", "-c", "xvfb-run -a -s '-screen 0 1024x768x24' /bin/sh \"$0\" \"$1\" \"$2\"",
         script, self, dir.Path()},
        120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    BmpPicture pic = QuadrantPicture();
    for (int32_t format : kAllFormats) {
        SCOPED_TRACE(format);
        const testsupport::PngImage img =
            testsupport::ReadPng(dir.Path() + "/shot" + std::to_string(format) + ".png");
        ASSERT_GT(img.width, 0) << "no screenshot";
        // The client area's top-left corner: the first pixel of the top-left quadrant's colour.
        const uint8_t* c0 = pic.Pixel(0, 0);
        const uint32_t first = ShownColour(format, c0[2], c0[1], c0[0]);
        int ox = -1, oy = -1;
        for (int y = 0; y < img.height && ox < 0; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.At(x, y) == first) {
                    ox = x;
                    oy = y;
                    break;
                }
        ASSERT_GE(ox, 0) << "the picture is not on the screen";
        ASSERT_LE(ox + 800, img.width);
        ASSERT_LE(oy + 600, img.height);
        for (int32_t y = 0; y < 600; y += 7)
            for (int32_t x = 0; x < 800; x += 7) {
                const uint8_t* c = pic.Pixel(x, y);
                ASSERT_EQ(img.At(ox + x, oy + y), ShownColour(format, c[2], c[1], c[0]))
                    << x << "," << y;
            }
    }
}

}  // namespace
