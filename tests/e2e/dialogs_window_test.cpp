// Each dialog once in the real window under a virtual X server: the version box and the option
// dialog at the title, the save dialog during the story. Dialog lines hold each open; a
// screenshot of the screen then shows the dialog's body centred over the black client area,
// the size it is drawn at, with its Japanese labels in it (not one flat colour). Skipped where
// xvfb-run or ImageMagick's import is missing.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/tiny_game.h"
#include "support/window_shot.h"

namespace {

// The window body's colour of the UI's light style.
constexpr uint32_t kDialogBody = 0xF0F0F0;

struct Case {
    const char* what;
    std::string input;
    int width;  // the dialog as drawn
};

TEST(DialogsWindow, EachDialogIsDrawnCentredWithItsLabels) {
    if (!testsupport::HaveWindowShotTools()) GTEST_SKIP() << "xvfb-run or import is missing";
    const Case cases[] = {
        {"version box", "20 command 40046\n20 dialog wait 30000\n20 dialog ok\n", 360},
        {"option dialog", "20 command 40035\n20 dialog wait 30000\n20 dialog cancel\n", 640},
        // New game from the title, then the save dialog over the story's black page.
        {"save dialog",
         "5 click 10 10\n60 click 600 290\n100 command 40011\n100 dialog wait 30000\n"
         "100 dialog back\n",
         740},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        testsupport::ScopedUserDirs userDirs(dir);
        testsupport::TinyGameContents contents;
        contents.scripts.push_back(
            {"main.txt", "<BgSetColor 0,0,0><UpDate Normal>\n<WinSetDsp OFF>\n待つ<KW>\n"});
        const std::string install = testsupport::MakeTinyGame(dir, "game", false, contents);
        dir.Write("input.txt", c.input);
        // The dialog is held far longer than the shot needs (100 frames are 3.3 s).
        const testsupport::WindowShot shot = testsupport::ShootProgramWindow(
            dir, {"--install-file", install, "--input", dir.File("input.txt"), "--frames", "200"},
            5);
        ASSERT_EQ(shot.status, 0) << c.what << ": " << shot.err;
        const testsupport::PngImage& img = shot.image;
        ASSERT_GT(img.width, 0) << c.what << ": no screenshot";
        const testsupport::ShotBox client = testsupport::BlackClientArea(img);
        ASSERT_FALSE(client.Empty()) << c.what << ": no black client area\n" << shot.err;
        EXPECT_EQ(client.Width(), 800) << c.what;
        // The dialog's body inside it.
        const testsupport::ShotBox body = testsupport::ColourBox(img, client, kDialogBody);
        ASSERT_FALSE(body.Empty()) << c.what << ": no dialog on the screen";
        EXPECT_NEAR(body.Width(), c.width, 4) << c.what;
        EXPECT_NEAR((body.x0 + body.x1) / 2, (client.x0 + client.x1) / 2, 3) << c.what;
        EXPECT_NEAR((body.y0 + body.y1) / 2, (client.y0 + client.y1) / 2, 30) << c.what;
        // Its labels: dark text pixels and the shades between them and the body.
        const testsupport::Ink ink = testsupport::InkIn(img, body);
        EXPECT_GT(ink.colours, 8u) << c.what << ": one flat colour";
        EXPECT_GT(ink.dark, 150) << c.what << ": no text drawn";
    }
}

}  // namespace
