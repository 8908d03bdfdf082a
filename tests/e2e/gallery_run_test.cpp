// The demo's galleries from the title: each gallery item of the menu leads to its screen, whose
// back button leads to the title's menu again, on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "support/demo_game.h"
#include "support/png_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

using testsupport::PngImage;

// The title's menu is up by frame 300 of a headless run.
PngImage Shot(const testsupport::TempDir& dir, const std::string& input, int32_t shotFrame,
              const std::string& name) {
    const std::string install = testsupport::DemoInstall(dir);
    auto r = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames",
                       std::to_string(shotFrame + 1), "--input", dir.Write(name + ".txt", input),
                       "--screenshot", std::to_string(shotFrame) + ":" + dir.File(name + ".png")});
    EXPECT_EQ(r.status, 0) << r.err;
    return testsupport::ReadPng(dir.File(name + ".png"));
}

TEST(GalleryRun, EachGalleryOfTheMenuOpensAndGoesBackToTheMenu) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    // The title's menu, the mouse resting where the galleries' back button will be.
    const PngImage title = Shot(dir, "300 move 100 537\n", 520, "title");
    ASSERT_GT(title.width, 0);
    const struct {
        const char* what;
        int32_t menuY;  // the gallery's menu button
    } galleries[] = {{"pictures", 395}, {"recollection", 447}, {"music", 499}};
    for (const auto& g : galleries) {
        const std::string click = "300 move 680 " + std::to_string(g.menuY) + "\n305 click 680 " +
                                  std::to_string(g.menuY) + "\n380 move 100 537\n";
        const PngImage open = Shot(dir, click, 430, std::string(g.what) + "-open");
        ASSERT_GT(open.width, 0) << g.what;
        // The gallery's own screen: its back button where the title has none, the title's
        // menu frame gone.
        EXPECT_NE(open.At(120, 537), title.At(120, 537)) << g.what;
        EXPECT_NE(open.At(575, 400), title.At(575, 400)) << g.what;
        const PngImage back =
            Shot(dir, click + "440 click 100 537\n", 520, std::string(g.what) + "-back");
        ASSERT_GT(back.width, 0) << g.what;
        EXPECT_EQ(back.pixels, title.pixels) << g.what << ": not back at the title's menu";
    }
}

}  // namespace
