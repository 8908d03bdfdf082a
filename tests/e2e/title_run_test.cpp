// The demo's title menu, item by item, on the virtual clock: load (a saved game comes back, a
// cancelled dialog leaves the menu), quit through its confirmation, the extended menu's three
// ways into the story once both endings were seen, the keys and Enter, and the cross-fade into a
// gallery.
#include <gtest/gtest.h>

#include <string>

#include "support/demo_run.h"
#include "support/temp_dir.h"

namespace {

using testsupport::DemoRuns;
using testsupport::PngImage;

// The menu is up by frame 300 (no opening movie).
using namespace testsupport::title_menu;

class TitleRun : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    DemoRuns runs{dir, DemoRuns::Movies::kNone};
};

TEST_F(TitleRun, LoadBringsBackASavedGameAndACancelLeavesTheMenu) {
    // A game saved on the meadow's first page into the first row.
    auto save = runs.Run(std::string("300 click ") + kNewGame +
                             "\n460 dialog select 0\n460 dialog act\n460 command 40011\n",
                         480, {459});
    ASSERT_EQ(save.result.status, 0) << save.result.err;
    const PngImage& saved = save.At(459);
    ASSERT_EQ(saved.width, 800);

    // "Load" with nothing picked: the dialog ends as cancelled and the menu stays as it was.
    auto cancel = runs.Run(std::string("299 move 100 100\n300 click ") + kLoad +
                               "\n330 move 100 100\n360 move 100 100\n",
                           361, {299, 360});
    ASSERT_EQ(cancel.result.status, 0) << cancel.result.err;
    EXPECT_NE(cancel.result.err.find("dialog: "), std::string::npos) << cancel.result.err;
    EXPECT_EQ(testsupport::Differences(cancel.At(360), cancel.At(299)), "");

    // Picking the row loads it after the question: black, then the saved screen.
    auto load =
        runs.Run(std::string("300 dialog select 0\n300 dialog act\n300 click ") + kLoad + "\n", 421,
                 {324, 420});
    ASSERT_EQ(load.result.status, 0) << load.result.err;
    EXPECT_NE(load.result.err.find("messagebox: "), std::string::npos) << load.result.err;
    EXPECT_LT(load.At(324).CountBright(0, 0, 800, 600, 24), 100);
    const PngImage& loaded = load.At(420);
    ASSERT_EQ(loaded.width, 800);
    for (int32_t y = 0; y < 400; y += 2)
        for (int32_t x = 0; x < 800; x += 2)
            ASSERT_EQ(loaded.At(x, y), saved.At(x, y)) << x << ", " << y;
    EXPECT_GT(loaded.CountBright(40, 440, 760, 480), 100);  // the page's words
}

TEST_F(TitleRun, QuitAsksAndEndsOnlyOnYes) {
    auto yes = runs.Run(std::string("300 click ") + kQuit + "\n", 400, {}, {"--answer", "ok"});
    ASSERT_EQ(yes.result.status, 0) << yes.result.err;
    EXPECT_NE(yes.result.err.find("を終了します"), std::string::npos) << yes.result.err;
    EXPECT_EQ(yes.result.err.find("headless: 400 frames"), std::string::npos) << yes.result.err;

    auto no = runs.Run(std::string("299 move 100 100\n300 click ") + kQuit +
                           "\n330 move 100 100\n360 move 100 100\n",
                       400, {299, 399}, {"--answer", "cancel"});
    ASSERT_EQ(no.result.status, 0) << no.result.err;
    EXPECT_NE(no.result.err.find("を終了します"), std::string::npos) << no.result.err;
    EXPECT_NE(no.result.err.find("headless: 400 frames"), std::string::npos) << no.result.err;
    EXPECT_EQ(testsupport::Differences(no.At(399), no.At(299)), "");
}

// Both endings seen (marked here by a short story of our own, kept in the system data), the
// extended menu's first three items start the demo from the beginning, at the map and with the
// next morning's epilogue.
TEST_F(TitleRun, TheExtendedMenuStartsTheStoryThreeWays) {
    const std::string scripts = testsupport::CopyDemoScripts(dir, "scripts");
    dir.Write("scripts/main.txt", "<Mov g_1st_end,1><Mov g_2nd_end,1>\n<TitleReturn MENU>\n");
    auto endings =
        runs.Run(std::string("300 click ") + kNewGame + "\n", 420, {}, {"--scripts", scripts});
    ASSERT_EQ(endings.result.status, 0) << endings.result.err;

    const struct {
        const char* what;
        int32_t y;  // the item's middle
    } starts[] = {{"from the beginning", 294}, {"at the map", 331}, {"the epilogue", 368}};
    PngImage shots[3];
    for (int i = 0; i < 3; ++i) {
        auto r = runs.Run("300 click 680 " + std::to_string(starts[i].y) + "\n", 461, {460});
        ASSERT_EQ(r.result.status, 0) << starts[i].what << ": " << r.result.err;
        shots[i] = r.At(460);
        ASSERT_EQ(shots[i].width, 800) << starts[i].what;
        EXPECT_GT(shots[i].CountBright(40, 440, 760, 480), 100) << starts[i].what;  // a page
    }
    // The beginning: the meadow's morning sky, nobody on it yet.
    EXPECT_TRUE(testsupport::Bluish(shots[0].At(400, 40), 40));
    EXPECT_TRUE(testsupport::Bluish(shots[0].At(150, 250), 40));
    // The map: its parchment.
    EXPECT_FALSE(testsupport::Bluish(shots[1].At(400, 40), 0));
    EXPECT_FALSE(testsupport::Bluish(shots[1].At(100, 100), 0));
    // The epilogue: the same sky with all five friends before it, Mina's face at the left.
    EXPECT_TRUE(testsupport::Bluish(shots[2].At(400, 40), 40));
    EXPECT_FALSE(testsupport::Bluish(shots[2].At(150, 250), 0));
}

TEST_F(TitleRun, TheKeysMoveToAnItemAndEnterOpensIt) {
    // Down three times from no item: the picture gallery, lit, with the cursor put on it; Enter
    // then opens it as a click would.
    auto r = runs.Run(
        "299 move 100 100\n300 key DOWN\n303 key DOWN\n306 key DOWN\n"
        "309 key RETURN\n",
        401, {299, 308, 400});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const PngImage& menu = r.At(299);
    const PngImage& lit = r.At(308);
    ASSERT_EQ(lit.width, 800);
    for (int32_t y : {293, 345, 449}) EXPECT_EQ(lit.At(765, y), menu.At(765, y)) << y;
    EXPECT_GT(testsupport::ColourDistance(lit.At(765, 397), menu.At(765, 397)), 12);
    // The gallery's page: its back button where the menu has none.
    EXPECT_GT(testsupport::ColourDistance(r.At(400).At(120, 537), menu.At(120, 537)), 24);
}

TEST_F(TitleRun, AGalleryCrossFadesInFromTheMenu) {
    // The fade takes the integer steps of a 500 ms cross-fade (255 ms): a few frames after the
    // click the screen is between the menu and the gallery's first page, then the page.
    auto r = runs.Run(std::string("300 click ") + kPictureGallery + "\n", 312, {302, 306, 311});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const PngImage& menu = r.At(302);
    const PngImage& midway = r.At(306);
    const PngImage& page = r.At(311);
    ASSERT_EQ(midway.width, 800);
    int32_t between = 0, points = 0;
    for (int32_t y = 20; y < 600; y += 40)
        for (int32_t x = 20; x < 800; x += 40) {
            const uint32_t a = menu.At(x, y), b = page.At(x, y), m = midway.At(x, y);
            if (testsupport::ColourDistance(a, b) < 24) continue;
            ++points;
            if (testsupport::ColourDistance(m, a) > 4 && testsupport::ColourDistance(m, b) > 4)
                ++between;
        }
    ASSERT_GT(points, 50);
    EXPECT_GT(between, points * 3 / 4) << between << " of " << points;
    // The page: the gallery's back button where the menu has none.
    EXPECT_GT(testsupport::ColourDistance(page.At(120, 537), menu.At(120, 537)), 24);
}

}  // namespace
