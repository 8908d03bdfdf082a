// Each viewer once in the real window under a virtual X server: opened from the debug menu at
// the cursor, it is drawn over the running game as a window of the UI's light style at that
// place and its size, with its Japanese labels and rows in it. Skipped where xvfb-run or
// ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <string>

#include "support/temp_dir.h"
#include "support/tiny_game.h"
#include "support/window_shot.h"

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
    if (!testsupport::HaveWindowShotTools()) GTEST_SKIP() << "xvfb-run or import is missing";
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
        // The frames until the viewer opens (100 frames are 3.3 s).
        const testsupport::WindowShot shot = testsupport::ShootProgramWindow(
            dir,
            {"--install-file", install, "--input", dir.File("input.txt"), "--frames", "100000"}, 5);
        ASSERT_EQ(shot.status, 0) << c.what << ": " << shot.err;
        const testsupport::PngImage& img = shot.image;
        ASSERT_GT(img.width, 0) << c.what << ": no screenshot";
        // The client area: the black rectangle on the white root window.
        const testsupport::ShotBox client = testsupport::BlackClientArea(img);
        ASSERT_FALSE(client.Empty()) << c.what << ": no black client area\n" << shot.err;
        ASSERT_EQ(client.Width(), 800) << c.what;
        // The viewer's body inside it.
        const testsupport::ShotBox body = testsupport::ColourBox(img, client, kBody);
        ASSERT_FALSE(body.Empty()) << c.what << ": no viewer on the screen";
        EXPECT_NEAR(body.Width(), c.width, 4) << c.what;
        // Its top-left corner is the cursor's point (the title bar above the body).
        EXPECT_NEAR(body.x0 - client.x0, c.x, 4) << c.what;
        EXPECT_GE(body.y0 - client.y0, c.y) << c.what;
        EXPECT_LE(body.y0 - client.y0, c.y + 40) << c.what;
        // Its labels and rows: dark text pixels and the shades between them and the body.
        const testsupport::Ink ink = testsupport::InkIn(img, body);
        EXPECT_GT(ink.colours, 8u) << c.what << ": one flat colour";
        EXPECT_GT(ink.dark, 300) << c.what << ": no text drawn";
        // The game goes on under it: the rest of the client area is the game's black.
        EXPECT_EQ(img.At(client.x1 - 5, client.y1 - 5), 0u) << c.what;
    }
}

}  // namespace
