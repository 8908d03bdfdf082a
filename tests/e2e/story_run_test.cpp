// The story as a player meets it: small games made by code, started from the title's new game
// and driven by an input file on the virtual clock. Each run looks at screenshots (ink in the
// message window, colours at chosen points) and at what the game stored (read flags, the
// global variables in system.dat).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_format.h"
#include "persist/read_flags.h"
#include "script/entry_source.h"
#include "support/story_run.h"

using namespace tessaroy;

namespace {

using testsupport::PngImage;

// The message window's text area in normal mode.
constexpr int32_t kTextX0 = 10, kTextY0 = 440, kTextX1 = 790, kTextY1 = 590;

// Every fixture declares the title's variables and a few of its own; G_done is the first
// global one after them.
constexpr const char* kVariables =
    "g_scene_mode,0,0,1\ng_scene_no,0,0,100\ng_3rd_play,0,0,3\ng_1st_end,0,0,1\n"
    "g_2nd_end,0,0,1\nG_done,0,0,9\ncount,0,0,99\n";
constexpr int32_t kDoneVariable = 6;  // after "flag" and the title's five

class StoryRun : public testing::Test {
protected:
    // Runs the story `main` with the input (after the title's new game) and screenshots at the
    // frames given.
    testsupport::StoryOutcome Play(const std::string& main, const std::string& input,
                                   int32_t frames, const std::vector<int32_t>& shotFrames,
                                   const std::string& extraScript = "",
                                   const std::vector<std::string>& extraArgs = {}) {
        testsupport::TinyGameContents contents;
        // The window parts show once the script asks for them.
        contents.scripts.push_back({"main.txt", "<WinSetDsp ON>\n" + main});
        if (!extraScript.empty()) contents.scripts.push_back({"more.txt", extraScript});
        contents.variables = kVariables;
        return testsupport::PlayStory(dir, contents, false, input, frames, shotFrames, extraArgs);
    }

    // A global variable as system.dat holds it after the run.
    int32_t StoredVariable(int32_t index) const {
        const std::string bytes = testsupport::ReadFile(dir.File("game/sys/system.dat"));
        const size_t at = 10764 + 4 * size_t(index);
        if (bytes.size() < at + 4) return -1;
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }

    // The read flag of the ordinal-th click wait of a script, as kidoku.dat holds it.
    int32_t StoredReadFlag(const std::string& script, int32_t ordinal) const {
        const std::string bytes = testsupport::ReadFile(dir.File("game/sys/kidoku.dat"));
        std::vector<uint8_t> stored(bytes.begin(), bytes.end());
        // The table as the game's script archive gives it, which the stored one matches.
        CArchive archive;
        archive.SetKey(kArchiveKey);
        if (archive.Open(dir.File("game/script.arc")) == 0) return -2;
        CArchiveEntrySource source(archive);
        std::vector<std::string> names;
        for (const CArchive::Entry& e : archive.Entries()) names.push_back(e.name);
        CReadFlags flags;
        const auto loaded = flags.Adopt(CReadFlags::CountEntries(names, source, nullptr), &stored);
        if (loaded != CReadFlags::LoadResult::kLoaded) return -10 - int32_t(loaded);
        const int32_t i = flags.FindScript(script);
        if (i < 0) return -1;
        auto f = flags.GetFlag(i, ordinal);
        return f ? *f : -1;
    }

    static int32_t Ink(const PngImage& shot) {
        return shot.CountBright(kTextX0, kTextY0, kTextX1, kTextY1);
    }

    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
};

// Pages told apart on screenshots by the background each sets before its text.
std::string Page(int32_t blue, const std::string& text, const std::string& wait = "<KW>") {
    return "<BgSetColor 0,0," + std::to_string(blue) + "><UpDate Normal>\n" + text + wait +
           "\n<WinClear>\n";
}
constexpr const char* kEnd = "<Mov G_done,1>\n<TitleReturn MENU>\n";
constexpr int32_t kLong = 0x40, kShort = 0x50, kThird = 0x60;
const std::string kLongText =
    "これはとても長い一ページ目の文です。文字がひとつずつ現れるあいだにクリックすると残りがすぐ"
    "に出ます。";

// The colour of a page's background at a point of the screenshot.
uint32_t Blue(int32_t b) {
    return uint32_t(b);
}

TEST_F(StoryRun, AClickDuringTheRevealShowsThePageAndASecondAdvances) {
    const std::string main = Page(kLong, kLongText) + Page(kShort, "二ページ目。") + kEnd;
    auto out = Play(main, "128 click 400 300\n150 click 400 300\n170 click 400 300\n", 200,
                    {127, 137, 147, 160, 195});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    const int32_t partial = Ink(out.shots[0]), shown = Ink(out.shots[1]);
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial * 2, shown) << "the click showed the rest at once";
    EXPECT_EQ(Ink(out.shots[2]), shown) << "and nothing more came";
    EXPECT_EQ(out.shots[2].At(400, 200), Blue(kLong));
    // The second click advanced to the short page, the third ended the story.
    EXPECT_EQ(out.shots[3].At(400, 200), Blue(kShort));
    EXPECT_GT(Ink(out.shots[3]), 0);
    EXPECT_LT(Ink(out.shots[3]), shown);
    EXPECT_EQ(StoredVariable(kDoneVariable), 1);
    EXPECT_EQ(StoredReadFlag("main.txt", 1), 1);
}

TEST_F(StoryRun, UnderTheSystemLockClicksAndEnterDoNothing) {
    const std::string main = "<SysLock ON>\n" + Page(kLong, "ロック中。") + kEnd;
    auto out =
        Play(main, "140 click 400 300\n150 key RETURN\n160 click 400 300\n", 200, {135, 195});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(out.shots[1].At(400, 200), Blue(kLong));
    EXPECT_EQ(Ink(out.shots[1]), Ink(out.shots[0]));
    EXPECT_EQ(StoredVariable(kDoneVariable), 0);
}

TEST_F(StoryRun, ATimedWaitAdvancesThreeSecondsAfterThePageAndAClickDoesNotShortenIt) {
    const std::string main =
        Page(kLong, "待ってね。", "<TW 3000>") + Page(kShort, "三秒たった。") + kEnd;
    // The page is complete a few frames after it starts (about frame 125); 3 s are 90 frames.
    auto out = Play(main, "140 click 400 300\n", 260, {200, 225});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(out.shots[0].At(400, 200), Blue(kLong)) << "the click did not shorten the wait";
    EXPECT_EQ(out.shots[1].At(400, 200), Blue(kShort));
    EXPECT_EQ(StoredVariable(kDoneVariable), 0);
}

// A negative time is no time: the page waits for a click as with no time at all, not for the
// days the number would be read as unsigned.
TEST_F(StoryRun, ANegativeTimedWaitEndsOnAClick) {
    const std::string main = Page(kLong, "待ってね。", "<TW -5>") + Page(kShort, "すぐ。") + kEnd;
    auto out = Play(main, "140 click 400 300\n", 200, {135, 195});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(out.shots[0].At(400, 200), Blue(kLong));
    EXPECT_EQ(out.shots[1].At(400, 200), Blue(kShort));
}

TEST_F(StoryRun, SkipPassesReadPagesStopsAtANewOneAndAtAnyInput) {
    // The first run reads pages 1 and 2 and stops on page 3 without advancing.
    std::string main = Page(0x10, "一。") + Page(0x20, "二。") + Page(0x30, "三。");
    for (int32_t i = 4; i < 40; ++i) main += Page(0x30 + i, "続き" + std::to_string(i) + "。");
    main += kEnd;
    auto first = Play(main, "130 click 400 300\n140 click 400 300\n", 160, {155});
    ASSERT_EQ(first.result.status, 0) << first.result.err;
    ASSERT_EQ(first.shots[0].At(400, 200), Blue(0x30));
    EXPECT_EQ(StoredReadFlag("main.txt", 3), 1);
    EXPECT_EQ(StoredReadFlag("main.txt", 4), 0);
    // Skipping from page 1 passes the read pages 1 to 3 and stops on page 4, never read.
    auto second = Play(main, "125 key CONTROL\n", 175, {170});
    ASSERT_EQ(second.result.status, 0) << second.result.err;
    EXPECT_EQ(second.shots[0].At(400, 200), Blue(0x34));
    EXPECT_EQ(StoredReadFlag("main.txt", 4), 1);
    EXPECT_EQ(StoredReadFlag("main.txt", 5), 0);
    // With "未読ｽｷｯﾌﾟ" on, skipping goes on over new pages until a click ends it.
    auto third =
        Play(main, "125 command 40041\n127 key CONTROL\n150 click 400 300\n", 200, {180, 195});
    ASSERT_EQ(third.result.status, 0) << third.result.err;
    const uint32_t stopped = third.shots[0].At(400, 200);
    EXPECT_GT(stopped, Blue(0x34));
    EXPECT_LT(stopped, Blue(0x30 + 39)) << "the click ended the skip before the story's end";
    EXPECT_EQ(third.shots[1].At(400, 200), stopped);
    EXPECT_EQ(StoredVariable(kDoneVariable), 0);
}

TEST_F(StoryRun, AutoAdvancesByItsTimerAndAClickOnlyEndsIt) {
    const std::string main =
        Page(0x10, "自動。") + Page(0x20, "次。") + Page(0x30, "その次。") + kEnd;
    // Space at frame 130 turns auto on; the page waits 4 s (the default speeds, 120 frames)
    // and goes on.
    auto out = Play(main, "130 key SPACE\n290 click 400 300\n310 click 400 300\n", 340,
                    {240, 275, 305, 330});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(out.shots[0].At(400, 200), Blue(0x10));
    EXPECT_EQ(out.shots[1].At(400, 200), Blue(0x20)) << "auto went on by its timer";
    EXPECT_EQ(out.shots[2].At(400, 200), Blue(0x20)) << "the click only ended auto";
    EXPECT_EQ(out.shots[3].At(400, 200), Blue(0x30));
}

TEST_F(StoryRun, DeleteHidesTheWindowsAndAClickShowsThemWithoutAdvancing) {
    const std::string main = Page(0x10, "隠れる文。") + Page(0x20, "次。") + kEnd;
    auto out = Play(main, "140 key DELETE\n170 click 400 300\n200 click 400 300\n", 220,
                    {135, 160, 190, 215});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    const int32_t shown = Ink(out.shots[0]);
    EXPECT_GT(shown, 0);
    EXPECT_EQ(Ink(out.shots[1]), 0) << "hidden";
    EXPECT_EQ(out.shots[1].At(400, 200), Blue(0x10));
    EXPECT_EQ(Ink(out.shots[2]), shown) << "shown again on the same page";
    EXPECT_EQ(out.shots[2].At(400, 200), Blue(0x10));
    EXPECT_EQ(out.shots[3].At(400, 200), Blue(0x20));
}

TEST_F(StoryRun, BadCommandsAreReportedWithTheirLineAndTheStoryGoesOn) {
    // Line by line: wrong arguments, a label that is not there, missing pictures, sound and
    // window picture, a movie name that leaves its folder, an unknown command.
    const std::string main =
        "<ChrSet 9,ch.bmp>\n"
        "<Jump nowhere>\n"
        "<BgSet missing.bmp><UpDate Nonsense,100>\n"
        "<SndPlay se01,missing.ogg>\n"
        "<SndPlay bgm09,a.ogg>\n"
        "<WinImage missing.bmp>\n"
        "<MoviePlay ../x.mpg>\n"
        "<NoSuchCommand 1,2>\n" +
        Page(0x30, "それでも続く。") + kEnd;
    auto out = Play(main, "150 click 400 300\n", 200, {140}, "", {"--log", dir.File("log.txt")});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(out.shots[0].At(400, 200), Blue(0x30));
    EXPECT_GT(Ink(out.shots[0]), 0);
    EXPECT_EQ(StoredVariable(kDoneVariable), 1) << "the story reached its end";
    const std::string log = testsupport::ReadFile(dir.File("log.txt"));
    // The script starts with the fixture's own line, so the commands above are lines 2 to 9.
    for (const char* where : {"main.txt(2)", "main.txt(3)", "main.txt(4)", "main.txt(5)",
                              "main.txt(6)", "main.txt(7)", "main.txt(8)", "main.txt(9)"})
        EXPECT_NE(log.find(where), std::string::npos) << where << "\n" << log;
}

TEST_F(StoryRun, AScriptThatLoopsWithoutAPauseStillEndsEachFrame) {
    // Text and a jump back, never a wait: the page fills and the loop runs on, a slice of it
    // each frame, while the frames (and the player's input) go on.
    const std::string main = "[spin]\nまわる<Jump spin>\n";
    auto out = Play(main, "", 170, {165}, "", {"--log", dir.File("log.txt")});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    ASSERT_EQ(out.shots.size(), 1u);
    const std::string log = testsupport::ReadFile(dir.File("log.txt"));
    EXPECT_NE(log.find("statements without a pause"), std::string::npos) << log;
    EXPECT_EQ(StoredVariable(kDoneVariable), 0);
}

TEST_F(StoryRun, TheWheelForwardOpensTheBacklogAndBackwardDoesNothing) {
    const std::string main = Page(0x60, "読んだ文。") + Page(0x70, "いまの文。") + kEnd;
    auto out = Play(main, "130 click 400 300\n150 wheel -1\n160 wheel 1\n", 190, {148, 158, 185});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(out.shots[0].At(400, 200), Blue(0x70));
    EXPECT_EQ(out.shots[1].At(400, 200), Blue(0x70)) << "backward: nothing";
    EXPECT_EQ(Ink(out.shots[1]), Ink(out.shots[0]));
    EXPECT_NE(out.shots[2].At(400, 200), Blue(0x70)) << "forward: the backlog over the page";
    EXPECT_EQ(StoredVariable(kDoneVariable), 0);
}

// Two text choices after the given pages; each branch shows a page of its own colour.
std::string WithChoice(const std::string& before) {
    return before + "<SltAdd 0,left,左へ行く><SltAdd 1,right,右へ行く><SltRun>\n[left]\n" +
           Page(0x50, "左。") + kEnd + "[right]\n" + Page(0x58, "右。") + kEnd;
}

TEST_F(StoryRun, SkipStopsAtAChoice) {
    const std::string main = WithChoice(Page(0x10, "一。") + Page(0x20, "二。"));
    // With "未読ｽｷｯﾌﾟ" on nothing but the choice stops the skip; a click then picks the first
    // line and its page waits, since the skip has ended.
    auto out =
        Play(main, "125 command 40041\n127 key CONTROL\n160 click 100 450\n", 220, {155, 215});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_EQ(out.shots[0].At(400, 200), Blue(0x20));
    EXPECT_GT(Ink(out.shots[0]), 0) << "the choices are shown";
    EXPECT_EQ(out.shots[1].At(400, 200), Blue(0x50));
    EXPECT_EQ(StoredVariable(kDoneVariable), 0) << "the left page waits for a click";
}

TEST_F(StoryRun, UnderTheSystemLockTheKeysStillMoveAChoice) {
    const std::string main = WithChoice("<SysLock ON>\n");
    // The highlight bar lies on the hovered line, right of its short text.
    auto out = Play(main, "130 move 400 200\n140 key DOWN\n150 key RETURN\n160 click 100 450\n",
                    200, {138, 148, 195});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    const uint32_t before = out.shots[0].At(500, 452);
    EXPECT_NE(out.shots[1].At(500, 452), before) << "Down lit the first choice";
    EXPECT_EQ(out.shots[2].At(400, 200), out.shots[0].At(400, 200)) << "no click picked it";
    EXPECT_GT(Ink(out.shots[2]), 0);
    EXPECT_EQ(StoredVariable(kDoneVariable), 0);
}

}  // namespace
