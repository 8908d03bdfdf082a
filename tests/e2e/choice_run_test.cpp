// Choices as a player meets them: small games made by code, started from the title's new game
// and driven by an input file on the virtual clock. The highlight bar is looked for on
// screenshots, the choice taken is read back from the global variables in system.dat.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/story_run.h"

namespace {

using testsupport::PngImage;

constexpr const char* kVariables =
    "g_scene_mode,0,0,1\ng_scene_no,0,0,100\ng_3rd_play,0,0,3\ng_1st_end,0,0,1\n"
    "g_2nd_end,0,0,1\nG_done,0,0,9\n";
constexpr int32_t kDoneVariable = 6;

class ChoiceRun : public testing::Test {
protected:
    testsupport::StoryOutcome Play(
        const std::string& main, const std::string& input, int32_t frames,
        const std::vector<int32_t>& shotFrames,
        const std::vector<std::pair<std::string, std::string>>& pictures = {}) {
        testsupport::TinyGameContents contents;
        contents.scripts.push_back({"main.txt", "<WinSetDsp ON>\n" + main});
        contents.variables = kVariables;
        contents.pictures = pictures;
        return testsupport::PlayStory(dir, contents, false, input, frames, shotFrames);
    }

    int32_t StoredVariable(int32_t index) const {
        const std::string bytes = testsupport::ReadFile(dir.File("game/sys/system.dat"));
        const size_t at = 10764 + 4 * size_t(index);
        if (bytes.size() < at + 4) return -1;
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }

    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
};

// Two choices with a gap between their records (0 and 2), over a dark blue background; each
// ends the story with its own mark.
const std::string kTextChoices =
    "<BgSetColor 0,0,64><UpDate Normal>\n"
    "<SltAdd 0,yes,はい、行きます>\n<SltAdd 2,no,いいえ>\n<SltRun>\n"
    "[yes]\n<Mov G_done,1>\n<TitleReturn MENU>\n"
    "[no]\n<Mov G_done,2>\n<TitleReturn MENU>\n";
// The window's text starts at (40, 442); lines are 27 pixels apart; the bar is 600 x 24 from the
// line's left.
constexpr int32_t kLine0 = 442 + 12, kLine1 = 442 + 27 + 12;

// The bar lights (blends its blue over the background) at a point.
bool Lit(const PngImage& shot, int32_t x, int32_t y) {
    const uint32_t c = shot.At(x, y);
    return ((c >> 8) & 255) > 40 && (c & 255) > 120;
}

TEST_F(ChoiceRun, HoverLightsTheBarTheKeysMoveItAndEnterPicksIt) {
    auto out = Play(kTextChoices,
                    "130 move 400 " + std::to_string(kLine1) + "\n140 key UP\n150 key RETURN\n",
                    200, {128, 137, 147});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    // Before the cursor comes, no bar; under it, on the second line, the bar right of its
    // short text, up to 600 pixels from the line's left and not beyond.
    EXPECT_FALSE(Lit(out.shots[0], 600, kLine1));
    EXPECT_TRUE(Lit(out.shots[1], 600, kLine1));
    EXPECT_FALSE(Lit(out.shots[1], 645, kLine1));
    EXPECT_FALSE(Lit(out.shots[1], 600, kLine0));
    // Up from the second choice: the first (the record between them is empty).
    EXPECT_TRUE(Lit(out.shots[2], 600, kLine0));
    EXPECT_FALSE(Lit(out.shots[2], 600, kLine1));
    EXPECT_EQ(StoredVariable(kDoneVariable), 1) << "Enter picked the choice the keys selected";
}

TEST_F(ChoiceRun, AClickPicksTheLineUnderItFarRightOfItsText) {
    auto out = Play(kTextChoices, "140 click 780 " + std::to_string(kLine1) + "\n", 200, {});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(StoredVariable(kDoneVariable), 2);
}

TEST_F(ChoiceRun, AMaskChoiceIsPickedByTheColourUnderTheClick) {
    // Red left, blue right, a green band on top that no choice holds.
    BmpPicture mask(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            if (y < 100)
                mask.SetPixel(x, y, 0, 255, 0);
            else if (x < 400)
                mask.SetPixel(x, y, 255, 0, 0);
            else
                mask.SetPixel(x, y, 0, 0, 255);
        }
    const std::vector<uint8_t> bytes = WriteBmp(mask);
    const std::string main =
        "<BgSetColor 0,0,64><UpDate Normal>\n"
        "<SltMaskSet mask.bmp>\n<SltMaskAdd 0,left,255,0,0>\n<SltMaskAdd 1,right,0,0,255>\n"
        "<SltMaskRun>\n"
        "[left]\n<Mov G_done,1>\n<TitleReturn MENU>\n"
        "[right]\n<Mov G_done,2>\n<TitleReturn MENU>\n";
    auto out = Play(main, "130 click 600 50\n140 click 600 300\n", 200, {},
                    {{"mask.bmp", std::string(bytes.begin(), bytes.end())}});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(StoredVariable(kDoneVariable), 2) << "the green band was passed over";
}

}  // namespace
