// The real window under a virtual X server: a screenshot of the screen shows the black
// 800 x 600 client area with the menu bar right above it, and the sound recorded beside the
// sound card is whole. Skipped where xvfb-run or ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"
#include "support/window_shot.h"

namespace {

TEST(RealWindow, TheClientAreaIs800By600BelowTheMenuBar) {
    if (!testsupport::HaveWindowShotTools()) GTEST_SKIP() << "xvfb-run or import is missing";
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs(dir);
    std::string install = testsupport::MakeTinyGame(dir);
    // A white root window, so the black client area stands out; the program runs 10 s of real
    // time and the screen is taken a second after its window shows.
    std::string script =
        dir.Write("shot.sh",
                  "unset SDL_VIDEODRIVER\n"
                  // The display's own libraries (D-Bus, X, GL) keep globals.
                  "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                  "\"$1\" --install-file \"$2\" --frames 300 --capture-audio \"$4\" &\n"
                  // Until the window is up (a loaded machine can take seconds), then a moment.
                  "if command -v xdotool >/dev/null; then\n"
                  "  timeout 30 xdotool search --sync --onlyvisible --name . >/dev/null\n"
                  "  sleep 1\n"
                  "else\n"
                  "  sleep 3\n"
                  "fi\n"
                  "import -depth 8 -window root \"$3\"\n"
                  "wait $!\n");
    auto r =
        e2e::Run({"/bin/sh", "-c",
                  "xvfb-run -a -s '-screen 0 1280x1024x24 -wr' /bin/sh \"$0\" \"$1\" \"$2\" \"$3\" "
                  "\"$4\"",
                  script, e2e::ProgramPath(), install, dir.File("shot.png"), dir.File("sound.wav")},
                 60);
    ASSERT_EQ(r.status, 0) << r.err;
    const testsupport::PngImage img = testsupport::ReadPng(dir.File("shot.png"));
    ASSERT_GT(img.width, 0) << "no screenshot";
    auto black = [&](int x, int y) { return img.At(x, y) == 0; };
    // The menu texts are black too but stay at the bar's left: the right edge of the black
    // area gives the client area's rows, a row in its middle its columns.
    int maxX = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = img.width - 1; x > maxX; --x)
            if (black(x, y)) maxX = x;
    ASSERT_GE(maxX, 0) << "no black client area on the screen";
    int minY = 0, maxY = img.height - 1;
    while (minY < img.height && !black(maxX, minY)) ++minY;
    while (maxY > minY && !black(maxX, maxY)) --maxY;
    int mid = (minY + maxY) / 2, minX = maxX;
    while (minX > 0 && black(minX - 1, mid)) --minX;
    EXPECT_EQ(maxX - minX + 1, 800);
    EXPECT_EQ(maxY - minY + 1, 600);
    // Right above the client area: the menu bar, neither the white root nor the black picture.
    ASSERT_GT(minY, 0);
    const bool white = img.At(maxX - 2, minY - 2) == 0xFFFFFF;
    EXPECT_FALSE(white || black(maxX - 2, minY - 2)) << "no menu bar above the client area";
    // Beside the sound card (SDL's, whatever its driver), the recording got the stream as it
    // was played, in real time, and is whole after the frame limit ended the run.
    const auto sound = testsupport::ReadSoundCapture(dir.File("sound.wav"));
    ASSERT_TRUE(sound.whole) << sound.why;
    EXPECT_GT(sound.Frames(), 5u * 44100) << "not the ten seconds of 300 frames";
}

}  // namespace
