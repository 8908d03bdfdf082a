// Each dialog once in the real window under a virtual X server: the version box and the option
// dialog at the title, the save dialog during the story. Dialog lines hold each open; a
// screenshot of the screen then shows the dialog's body centred over the black client area,
// the size it is drawn at, with its Japanese labels in it (not one flat colour). Skipped where
// xvfb-run or ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool ReadPpm(const std::string& bytes, Image* img) {
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    in >> magic >> img->w >> img->h >> maxval;
    if (magic != "P6" || maxval != 255 || img->w <= 0 || img->h <= 0) return false;
    in.get();
    img->rgb.resize(static_cast<size_t>(img->w) * img->h * 3);
    in.read(reinterpret_cast<char*>(img->rgb.data()),
            static_cast<std::streamsize>(img->rgb.size()));
    return static_cast<size_t>(in.gcount()) == img->rgb.size();
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0; }
};

// The window body's colour of the UI's light style.
constexpr uint32_t kDialogBody = 0xF0F0F0;

struct Case {
    const char* what;
    std::string input;
    int width;  // the dialog as drawn
};

TEST(DialogsWindow, EachDialogIsDrawnCentredWithItsLabels) {
    if (!e2e::HaveTool("xvfb-run") || !e2e::HaveTool("import") || !e2e::HaveTool("Xvfb"))
        GTEST_SKIP() << "xvfb-run or import is missing";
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
        std::string script =
            dir.Write("shot.sh",
                      "unset SDL_VIDEODRIVER\n"
                      "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                      "\"$1\" --install-file \"$2\" --input \"$4\" --frames 200 &\n"
                      "sleep 7\n"
                      "import -depth 8 -window root \"$3\"\n"
                      // The dialog is held far longer; the screenshot is all that is needed.
                      "kill -9 $! 2>/dev/null\n"
                      "wait $! 2>/dev/null\n"
                      "exit 0\n");
        // A display number of its own: "xvfb-run -a" in tests running side by side can pick
        // the same free number.
        const std::string display = std::to_string(300 + getpid() % 600);
        auto r = e2e::Run(
            {"/bin/sh", "-c",
             "xvfb-run -n " + display +
                 " -s '-screen 0 1280x1024x24 -wr' /bin/sh \"$0\" \"$1\" \"$2\" \"$3\" \"$4\"",
             script, e2e::ProgramPath(), install, dir.File("shot.ppm"), dir.File("input.txt")},
            90);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        if (const char* keep = std::getenv("TESSAROY_KEEP_SHOTS"))
            std::system(
                ("cp " + dir.File("shot.ppm") + " " + keep + "/" + std::to_string(c.width) + ".ppm")
                    .c_str());
        Image img;
        ASSERT_TRUE(ReadPpm(testsupport::ReadFile(dir.File("shot.ppm")), &img)) << c.what;
        // The client area: the black rectangle (the root window is white). The menu bar's
        // texts stay at its left and the dialog in the middle: the rightmost black column
        // gives the rows, the client area's first row its columns.
        Box client;
        for (int y = 0; y < img.h; ++y)
            for (int x = img.w - 1; x > client.x1; --x)
                if (img.At(x, y) == 0) client.x1 = x;
        ASSERT_GE(client.x1, 0) << c.what << ": no black client area";
        client.y0 = 0;
        while (client.y0 < img.h && img.At(client.x1, client.y0) != 0) ++client.y0;
        client.y1 = client.y0;
        while (client.y1 + 1 < img.h && img.At(client.x1, client.y1 + 1) == 0) ++client.y1;
        client.x0 = client.x1;
        while (client.x0 > 0 && img.At(client.x0 - 1, client.y0 + 1) == 0) --client.x0;
        EXPECT_EQ(client.x1 - client.x0 + 1, 800) << c.what;
        // The dialog's body inside it.
        Box body;
        for (int y = client.y0; y <= client.y1; ++y)
            for (int x = client.x0; x <= client.x1; ++x)
                if (img.At(x, y) == kDialogBody) {
                    body.x0 = std::min(body.x0, x);
                    body.y0 = std::min(body.y0, y);
                    body.x1 = std::max(body.x1, x);
                    body.y1 = std::max(body.y1, y);
                }
        ASSERT_FALSE(body.Empty()) << c.what << ": no dialog on the screen";
        const int width = body.x1 - body.x0 + 1;
        EXPECT_NEAR(width, c.width, 4) << c.what;
        EXPECT_NEAR((body.x0 + body.x1) / 2, (client.x0 + client.x1) / 2, 3) << c.what;
        EXPECT_NEAR((body.y0 + body.y1) / 2, (client.y0 + client.y1) / 2, 30) << c.what;
        // Its labels: dark text pixels and the shades between them and the body.
        std::set<uint32_t> colours;
        int dark = 0;
        for (int y = body.y0; y <= body.y1; ++y)
            for (int x = body.x0; x <= body.x1; ++x) {
                const uint32_t p = img.At(x, y);
                colours.insert(p);
                if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++dark;
            }
        EXPECT_GT(colours.size(), 8u) << c.what << ": one flat colour";
        EXPECT_GT(dark, 150) << c.what << ": no text drawn";
    }
}

}  // namespace
