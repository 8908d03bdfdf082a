// Screenshots of the real window under a virtual X server, and the measures the window tests
// take of them: the program's black client area on the white root window, a dialog's body in
// it, and whether text was drawn there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/png_image.h"

namespace testsupport {

class TempDir;

// Whether xvfb-run, Xvfb and ImageMagick's import are there (the window tests skip without).
bool HaveWindowShotTools();

struct WindowShot {
    int status = -1;  // of the virtual X server's run
    std::string err;
    PngImage image;  // width 0 when no screenshot was taken
};

// Runs the program with `args` under a virtual X server of its own (1280 x 1024, white root),
// waits until its window shows and `settleSeconds` more, takes the screen into
// `dir`/shot.png, then kills the program: the screenshot is all that is wanted of it.
WindowShot ShootProgramWindow(const TempDir& dir, const std::vector<std::string>& args,
                              int settleSeconds);

struct ShotBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0; }
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

// The black client area. The menu bar's texts stay at its left and dialogs lie inside it: the
// rightmost black column gives its rows, its first row its columns. Empty when there is none.
ShotBox BlackClientArea(const PngImage& img);

// The bounds of the pixels of exactly `colour` inside `within`.
ShotBox ColourBox(const PngImage& img, const ShotBox& within, uint32_t colour);

struct Ink {
    size_t colours = 0;  // distinct colours
    int dark = 0;        // pixels darker than 80 in every channel
};
Ink InkIn(const PngImage& img, const ShotBox& box);

}  // namespace testsupport
