// The demo's picture gallery and scene recollection as a player meets them: locked at first,
// opened by what the story showed (and still open after a restart, from the system data on
// disk), an opened picture viewed full screen, a recollection scene played and its return to the
// gallery's page; and galleries whose tables name pictures and scripts that do not exist.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/demo_run.h"
#include "support/temp_dir.h"

namespace {

using testsupport::DemoRuns;
using testsupport::PngImage;

// The title's menu is up by frame 300 (no opening movie).
using namespace testsupport::title_menu;

// Slot k's place: the picture gallery's thumbnails in two columns, the recollection's rows.
constexpr int32_t kCgX[2] = {416, 616};
constexpr int32_t kRowY = 74, kRowH = 100;

// Whether two 126 x 96 areas hold the same pixels.
bool SameArea(const PngImage& a, int32_t ax, int32_t ay, const PngImage& b, int32_t bx,
              int32_t by) {
    for (int32_t y = 0; y < 96; ++y)
        for (int32_t x = 0; x < 126; ++x)
            if (a.At(ax + x, ay + y) != b.At(bx + x, by + y)) return false;
    return true;
}

// A new game clicked through the morning on the meadow (its background bg01.bmp shown, the first
// recollection's flag G_seen_intro set by its end), then back to the title by the menu command;
// the menu is up again by frame 840.
std::string MorningAndBack() {
    std::string in = std::string("300 click ") + kNewGame + "\n";
    for (int f = 380; f <= 700; f += 10) in += std::to_string(f) + " click 400 300\n";
    return in + "720 command 40014\n";
}

class DemoGalleryRun : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    DemoRuns runs{dir, DemoRuns::Movies::kNone};
};

TEST_F(DemoGalleryRun, APictureSeenInTheStoryOpensItsSlotForGood) {
    // A first start: nothing seen, slot 0 (bg01's entry) looks like the locked slot 5.
    auto fresh = runs.Run(std::string("300 click ") + kPictureGallery + "\n", 371, {370});
    ASSERT_EQ(fresh.result.status, 0) << fresh.result.err;
    const PngImage& locked = fresh.At(370);
    ASSERT_EQ(locked.width, 800);
    EXPECT_TRUE(SameArea(locked, kCgX[0], kRowY, locked, kCgX[1], kRowY));

    // The story shows the meadow; back at the title the gallery shows its thumbnail.
    auto story =
        runs.Run(MorningAndBack() + "860 click " + kPictureGallery + "\n", 931, {459, 930});
    ASSERT_EQ(story.result.status, 0) << story.result.err;
    const PngImage& meadow = story.At(459);
    const PngImage& opened = story.At(930);
    ASSERT_EQ(opened.width, 800);
    EXPECT_FALSE(SameArea(opened, kCgX[0], kRowY, opened, kCgX[1], kRowY));
    EXPECT_TRUE(testsupport::Bluish(opened.At(kCgX[0] + 63, kRowY + 16), 40));  // its sky
    EXPECT_TRUE(SameArea(opened, kCgX[1], kRowY, locked, kCgX[1], kRowY));      // the rest stays

    // After a restart the slot is still open; a click shows the entry's pictures one per click
    // (the meadow, then the room at dusk), a third returns to the page, and a right click ends
    // a viewing at once.
    auto viewer = runs.Run(std::string("300 click ") + kPictureGallery +
                               "\n380 click 479 122\n420 click 479 122\n460 click 479 122\n"
                               "470 move 300 300\n500 click 479 122\n520 rclick 300 300\n",
                           561, {370, 400, 440, 490, 515, 560});
    ASSERT_EQ(viewer.result.status, 0) << viewer.result.err;
    const PngImage& page = viewer.At(370);
    ASSERT_EQ(page.width, 800);
    EXPECT_TRUE(SameArea(page, kCgX[0], kRowY, opened, kCgX[0], kRowY));
    const PngImage& first = viewer.At(400);
    const PngImage& second = viewer.At(440);
    ASSERT_EQ(first.width, 800);
    ASSERT_EQ(second.width, 800);
    // bg01 full screen: the story's meadow where neither a character nor the window covers it.
    for (int32_t y : {10, 60, 200, 300}) EXPECT_EQ(first.At(60, y), meadow.At(60, y)) << y;
    EXPECT_TRUE(testsupport::Bluish(first.At(400, 40), 40));
    EXPECT_FALSE(testsupport::Bluish(second.At(400, 40), 0));  // the room's warm dusk
    EXPECT_EQ(testsupport::Differences(viewer.At(490), page), "");
    EXPECT_EQ(viewer.At(515).At(60, 60), meadow.At(60, 60));
    EXPECT_EQ(testsupport::Differences(viewer.At(560), page), "");
}

TEST_F(DemoGalleryRun, ARecollectionScenePlaysAndReturnsToItsPage) {
    auto fresh = runs.Run(std::string("300 click ") + kRecollection + "\n", 371, {370});
    ASSERT_EQ(fresh.result.status, 0) << fresh.result.err;
    const PngImage& locked = fresh.At(370);
    ASSERT_EQ(locked.width, 800);
    // The first scene's row like the second's, which the story has not reached.
    EXPECT_TRUE(SameArea(locked, 406, kRowY, locked, 406, kRowY + kRowH));

    // Once the morning was played the first scene is open; clicked, it plays the meadow with
    // Mina and her words in the window; clicked through, it ends and the page fades back.
    std::string in = MorningAndBack() + "860 click " + kRecollection + "\n940 click 469 122\n";
    for (int f = 1020; f <= 1080; f += 12) in += std::to_string(f) + " click 100 300\n";
    auto scene = runs.Run(in, 1161, {930, 1010, 1160});
    ASSERT_EQ(scene.result.status, 0) << scene.result.err;
    const PngImage& page = scene.At(930);
    const PngImage& playing = scene.At(1010);
    ASSERT_EQ(page.width, 800);
    ASSERT_EQ(playing.width, 800);
    EXPECT_FALSE(SameArea(page, 406, kRowY, page, 406, kRowY + kRowH));
    EXPECT_TRUE(testsupport::Bluish(playing.At(400, 40), 40));  // the morning sky
    EXPECT_GT(testsupport::ColourDistance(playing.At(400, 150), playing.At(60, 150)), 60);  // Mina
    EXPECT_GT(playing.CountBright(40, 440, 760, 470), 200);  // her words
    EXPECT_EQ(testsupport::Differences(scene.At(1160), page), "");
}

// A game's tables that name pictures, scripts and tracks the archives do not hold, more rows than
// the page pictures cover, and rows cut or overlong: the galleries show such slots empty or locked,
// and clicking anything there leaves the gallery working.
TEST_F(DemoGalleryRun, TablesNamingWhatDoesNotExistShowEmptyOrLockedSlots) {
    const std::string scripts = testsupport::CopyDemoScripts(dir, "scripts");
    // The story only marks two pictures seen and both scene flags, and returns to the menu.
    dir.Write("scripts/main.txt",
              "<BgSet bg01.bmp><ChrSet 0,ch01.bmp><Mov G_seen_intro,1><Mov G_seen_night,1>\n"
              "<TitleReturn MENU>\n");
    std::string cg =
        "0,bg01.bmp,0,nothere.bmp\n"  // open; its second picture is missing
        "0,nothere.bmp\n"             // never seen: locked
        "1,ch01.bmp\n"                // open; a picture smaller than the screen to scroll
        "9,bg01.bmp\n"                // open; a display mode that shows nothing
        "0,\n"                        // no picture at all: locked
        "0,bg01.bmp";                 // open, with more than the 20 pictures of a row
    for (int i = 0; i < 24; ++i) cg += ",0,bg01.bmp";
    cg += "\n";
    for (int i = 0; i < 18; ++i) cg += "0,ch01.bmp\n";  // pages 2 and 3 have no thumbnails
    dir.Write("scripts/cg.csv", cg);
    std::string scene =
        "nothere.txt,G_seen_intro\n"  // open; the script is missing
        "scene01.txt,\n"              // no flag: an empty slot
        "../main.txt,G_seen_night\n"  // open; a name that leaves the folder
        ",G_seen_night\n";            // open flag, no script: locked
    for (int i = 0; i < 8; ++i) scene += "missing.txt,G_seen_night\n";  // pages 2 and 3
    dir.Write("scripts/scene.csv", scene);
    // Tracks missing from the music archive, an empty name, and a second page without buttons.
    std::string bgm = "nothere.ogg,none\n,empty\nbgm01.ogg,morning\n";
    for (int i = 0; i < 9; ++i) bgm += "missing" + std::to_string(i) + ".ogg,x\n";
    dir.Write("scripts/bgm.csv", bgm);
    const std::vector<std::string> loose = {"--scripts", scripts, "--log", dir.File("log.txt")};

    auto setUp = runs.Run(std::string("300 click ") + kNewGame + "\n", 420, {}, loose);
    ASSERT_EQ(setUp.result.status, 0) << setUp.result.err;

    // The pictures: each kind of slot on the first page clicked and viewed to its end, then the
    // other pages and their slots (next, next, next round to the first, previous from the first
    // to the last, next round again).
    std::string in = std::string("300 click ") + kPictureGallery + "\n338 move 300 300\n";
    int32_t f = 340;
    auto click = [&](const char* at) {
        in += std::to_string(f) + " click " + at + "\n";
        f += 20;
    };
    // Locked, then open with a missing second picture, too small to scroll, an unknown display
    // mode, and twenty pictures: each viewed to its end by clicks beside the slots.
    for (const auto& [slot, clicks] : std::vector<std::pair<const char*, int>>{
             {"479 222", 1}, {"479 122", 3}, {"479 322", 2}, {"479 422", 2}, {"679 122", 21}}) {
        click(slot);
        for (int k = 0; k < clicks; ++k) click("300 300");
    }
    const int32_t pagesStart = f;
    // Page 2's open slots have no thumbnail sheet; page 3 has rows for only four slots.
    for (const char* at :
         {"720 47", "479 122", "300 300", "479 222", "300 300", "720 47", "679 322", "300 300",
          "720 47", "430 47", "679 122", "300 300", "720 47"})
        click(at);
    in += std::to_string(f) + " move 300 300\n";
    auto pictures = runs.Run(in, f + 30, {339, pagesStart - 1, f + 29}, loose);
    ASSERT_EQ(pictures.result.status, 0) << pictures.result.err;
    const PngImage& page = pictures.At(339);
    ASSERT_EQ(page.width, 800);
    // Slots 1 and 4 locked alike; slot 0 and slot 6 (the right column's ch01 row) open.
    EXPECT_TRUE(SameArea(page, kCgX[0], kRowY + kRowH, page, kCgX[0], kRowY + 4 * kRowH));
    EXPECT_FALSE(SameArea(page, kCgX[0], kRowY, page, kCgX[0], kRowY + kRowH));
    EXPECT_FALSE(SameArea(page, kCgX[1], kRowY + kRowH, page, kCgX[0], kRowY + kRowH));
    // Every viewing came back to the page, and so did the page turns, all the way round.
    EXPECT_EQ(testsupport::Differences(pictures.At(pagesStart - 1), page), "");
    EXPECT_EQ(testsupport::Differences(pictures.At(f + 29), page), "");
    EXPECT_NE(testsupport::ReadFile(dir.File("log.txt")).find("nothere.bmp"), std::string::npos);

    // The recollection: a missing script and a refused name each end at once and the page comes
    // back; the empty and the locked slot take no click; page 2 has no picture for its slots;
    // three pages round lead back to the first.
    in = std::string("300 click ") + kRecollection + "\n338 move 300 300\n";
    f = 340;
    for (const char* at : {"469 122", "300 300", "469 322", "300 300", "469 222", "469 422",
                           "720 47", "469 122", "300 300", "720 47", "720 47"})
        click(at);
    in += std::to_string(f) + " move 300 300\n";
    auto scenes = runs.Run(in, f + 40, {339, f + 39}, loose);
    ASSERT_EQ(scenes.result.status, 0) << scenes.result.err;
    ASSERT_EQ(scenes.At(339).width, 800);
    EXPECT_EQ(testsupport::Differences(scenes.At(f + 39), scenes.At(339)), "");
    // The missing script is named by the loader; no scene started to run off its end.
    const std::string sceneLog = testsupport::ReadFile(dir.File("log.txt"));
    EXPECT_NE(sceneLog.find("nothere.txt"), std::string::npos);
    EXPECT_EQ(sceneLog.find("past its last statement"), std::string::npos) << sceneLog;

    // The music: a missing track and an empty name play nothing, a real one plays and stops on
    // its second click; page 2's tracks (from missing6) are missing too, and it has no buttons.
    in = std::string("300 click ") + kMusicGallery + "\n338 move 300 300\n";
    f = 340;
    for (const char* at : {"579 133", "579 183", "579 233", "579 233", "720 47", "579 133",
                           "579 183", "720 47", "300 300"})
        click(at);
    in += std::to_string(f) + " move 300 300\n";
    auto music = runs.Run(in, f + 20, {339, f + 19}, loose);
    ASSERT_EQ(music.result.status, 0) << music.result.err;
    ASSERT_EQ(music.At(339).width, 800);
    EXPECT_EQ(testsupport::Differences(music.At(f + 19), music.At(339)), "");
    const std::string log = testsupport::ReadFile(dir.File("log.txt"));
    EXPECT_NE(log.find("nothere.ogg"), std::string::npos);
    EXPECT_NE(log.find("missing6.ogg"), std::string::npos);
}

}  // namespace
