// Each viewer once in the real window under a virtual X server: opened from the debug menu at
// the cursor, it is drawn over the running game as a window of the UI's light style at that
// place and its size, with its Japanese labels and rows in it. Skipped where xvfb-run or
// ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "support/png_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

namespace {

// The window body's colour of the UI's light style.
constexpr uint32_t kBody = 0xF0F0F0;

struct Case {
    const char* what;
    std::string input;
    int x, y;   // the cursor, in client pixels
    int width;  // the viewer as drawn
};

TEST(ViewersWindow, EachViewerIsDrawnAtTheCursorOverTheGame) {
    if (!e2e::HaveTool("xvfb-run") || !e2e::HaveTool("import") || !e2e::HaveTool("Xvfb"))
        GTEST_SKIP() << "xvfb-run or import is missing";
    const Case cases[] = {
        {"task viewer", "5 move 30 20\n10 command 40021\n", 30, 20, 430},
        // During the story, so that it shows the script.
        {"script viewer", "5 click 10 10\n60 click 600 290\n90 move 300 20\n100 command 40019\n",
         300, 20, 460},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        testsupport::ScopedUserDirs userDirs(dir);
        testsupport::TinyGameContents contents;
        contents.scripts.push_back(
            {"main.txt", "<BgSetColor 0,0,0><UpDate Normal>\n<WinSetDsp OFF>\n待つ<KW>\n"});
        const std::string install = testsupport::MakeTinyGame(dir, "game", false, contents);
        dir.Write("input.txt", c.input);
        std::string script =
            dir.Write("shot.sh",
                      "unset SDL_VIDEODRIVER\n"
                      "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                      "\"$1\" --install-file \"$2\" --input \"$4\" --frames 100000 &\n"
                      // Until the window is up (a loaded machine can take seconds), then the
                      // frames until the viewer opens (100 frames are 3.3 s).
                      "if command -v xdotool >/dev/null; then\n"
                      "  timeout 30 xdotool search --sync --onlyvisible --name . >/dev/null\n"
                      "  sleep 5\n"
                      "else\n"
                      "  sleep 7\n"
                      "fi\n"
                      "import -depth 8 -window root \"$3\"\n"
                      "kill -9 $! 2>/dev/null\n"
                      "wait $! 2>/dev/null\n"
                      "exit 0\n");
        const std::string display = std::to_string(300 + (getpid() + 331) % 600);
        auto r = e2e::Run(
            {"/bin/sh", "-c",
             "xvfb-run -n " + display +
                 " -s '-screen 0 1280x1024x24 -wr' /bin/sh \"$0\" \"$1\" \"$2\" \"$3\" \"$4\"",
             script, e2e::ProgramPath(), install, dir.File("shot.png"), dir.File("input.txt")},
            90);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        if (const char* keep = std::getenv("TESSAROY_KEEP_SHOTS"))
            std::system(
                ("cp " + dir.File("shot.png") + " \"" + keep + "/" + std::string(c.what) + ".png\"")
                    .c_str());
        testsupport::PngImage img = testsupport::ReadPng(dir.File("shot.png"));
        ASSERT_GT(img.width, 0) << c.what;
        // The client area: the black rectangle on the white root window, found from its
        // rightmost black column (the viewer lies at its left).
        int cx1 = -1;
        for (int y = 0; y < img.height; ++y)
            for (int x = img.width - 1; x > cx1; --x)
                if (img.At(x, y) == 0) cx1 = x;
        ASSERT_GE(cx1, 0) << c.what << ": no black client area";
        int cy0 = 0;
        while (cy0 < img.height && img.At(cx1, cy0) != 0) ++cy0;
        int cy1 = cy0;
        while (cy1 + 1 < img.height && img.At(cx1, cy1 + 1) == 0) ++cy1;
        const int cx0 = cx1 - 799;
        ASSERT_GE(cx0, 0) << c.what;
        // The viewer's body inside it.
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                if (img.At(x, y) == kBody) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, x0) << c.what << ": no viewer on the screen";
        EXPECT_NEAR(x1 - x0 + 1, c.width, 4) << c.what;
        // Its top-left corner is the cursor's point (the title bar above the body).
        EXPECT_NEAR(x0 - cx0, c.x, 4) << c.what;
        EXPECT_GE(y0 - cy0, c.y) << c.what;
        EXPECT_LE(y0 - cy0, c.y + 40) << c.what;
        // Its labels and rows: dark text pixels and the shades between them and the body.
        std::set<uint32_t> colours;
        int dark = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const uint32_t p = img.At(x, y);
                colours.insert(p);
                if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++dark;
            }
        EXPECT_GT(colours.size(), 8u) << c.what << ": one flat colour";
        EXPECT_GT(dark, 300) << c.what << ": no text drawn";
        // The game goes on under it: the rest of the client area is the game's black.
        EXPECT_EQ(img.At(cx1 - 5, cy1 - 5), 0u) << c.what;
    }
}

}  // namespace
