// The player's controls in whole runs of small games made by code, driven by input files and
// dialog lines on the virtual clock: a save in the middle of the story and its load (the same
// screen, the page that followed on the next click), a save during a choice that reopens it,
// and the backlog after five pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/png_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

namespace {

using testsupport::PngImage;

constexpr int32_t kTextX0 = 10, kTextY0 = 440, kTextX1 = 790, kTextY1 = 590;
// The title is cut short by a click, then "new game" is clicked; the story's first page is
// complete at about frame 130.
constexpr const char* kNewGame = "5 click 10 10\n90 click 600 290\n";
constexpr const char* kVariables =
    "g_scene_mode,0,0,1\ng_scene_no,0,0,100\ng_3rd_play,0,0,3\ng_1st_end,0,0,1\n"
    "g_2nd_end,0,0,1\ncount,0,0,99\n";

std::string Page(int32_t blue, const std::string& text) {
    return "<BgSetColor 0,0," + std::to_string(blue) + "><UpDate Normal>\n" + text +
           "<KW>\n<WinClear>\n";
}

class ControlsRun : public testing::Test {
protected:
    struct Outcome {
        e2e::Result result;
        std::vector<PngImage> shots;
    };
    Outcome Play(const std::string& main, const std::string& input, int32_t frames,
                 const std::vector<int32_t>& shotFrames) {
        testsupport::TinyGameContents contents;
        contents.scripts.push_back({"main.txt", "<WinSetDsp ON>\n" + main});
        contents.variables = kVariables;
        const std::string install = testsupport::MakeTinyGame(dir, "game", true, contents);
        dir.Write("input.txt", std::string(kNewGame) + input);
        std::vector<std::string> args = {
            e2e::ProgramPath(), "--headless",           "--install-file", install,
            "--frames",         std::to_string(frames), "--input",        dir.File("input.txt")};
        for (size_t i = 0; i < shotFrames.size(); ++i) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(shotFrames[i]) + ":" +
                           dir.File("shot" + std::to_string(i) + ".png"));
        }
        Outcome out;
        out.result = e2e::Run(args);
        for (size_t i = 0; i < shotFrames.size(); ++i)
            out.shots.push_back(
                testsupport::ReadPng(dir.File("shot" + std::to_string(i) + ".png")));
        return out;
    }
    static int32_t Ink(const PngImage& shot) {
        return shot.CountBright(kTextX0, kTextY0, kTextX1, kTextY1);
    }
    static bool Same(const PngImage& a, const PngImage& b) {
        return a.width > 0 && a.width == b.width && a.height == b.height && a.pixels == b.pixels;
    }

    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
};

TEST_F(ControlsRun, ALoadBringsBackTheSavedScreenAndTheStoryGoesOnFromThere) {
    const std::string main =
        Page(0x30, "一ページ目。") + Page(0x40, "二ページ目、ここで保存する。") +
        Page(0x50, "三ページ目。") + Page(0x60, "四ページ目。") + "<TitleReturn MENU>\n";
    // A loaded page counts as read, so its text would come back in the read colour: the
    // option is turned off first to compare whole screens. Page 2 from frame 150; saved at
    // 170 on the first row (slot 1); two clicks on to page 4; loaded at 260; a click at 300
    // goes on to page 3.
    const std::string input =
        "140 command 40033\n"
        "140 dialog set readcolouron 0\n"
        "140 dialog update\n"
        "150 click 400 300\n"
        "170 command 40011\n"
        "170 dialog select 0\n"
        "170 dialog act\n"
        "200 click 400 300\n"
        "220 click 400 300\n"
        "260 command 40012\n"
        "260 dialog slot 1\n"
        "260 dialog act\n"
        "300 click 400 300\n";
    auto out = Play(main, input, 340, {168, 250, 290, 330});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_NE(out.result.err.find("dialog: セーブするファイルを選択して下さい: act"),
              std::string::npos)
        << out.result.err;
    EXPECT_NE(out.result.err.find("messagebox: セーブ: セーブしてもよろしいですか -> ok"),
              std::string::npos)
        << out.result.err;
    EXPECT_NE(out.result.err.find("messagebox: ロード: ロードしてもよろしいですか -> ok"),
              std::string::npos)
        << out.result.err;
    EXPECT_EQ(std::filesystem::file_size(dir.File("game/save/File1.sav")), 180260u);
    ASSERT_EQ(out.shots[0].At(400, 200), 0x40u);
    ASSERT_GT(Ink(out.shots[0]), 0);
    EXPECT_EQ(out.shots[1].At(400, 200), 0x60u) << "the story went on to page 4";
    EXPECT_TRUE(Same(out.shots[2], out.shots[0])) << "the loaded screen is the saved one";
    EXPECT_EQ(out.shots[3].At(400, 200), 0x50u) << "the next click shows page 3";
    EXPECT_GT(Ink(out.shots[3]), 0);
}

TEST_F(ControlsRun, ASaveDuringAChoiceReopensItOnLoad) {
    const std::string main = Page(0x30, "選ぶ前。") +
                             "<BgSetColor 0,0,64><UpDate Normal>\n"
                             "<SltAdd 0,left,左へ行く>\n<SltAdd 1,right,右へ行く>\n<SltRun>\n"
                             "[left]\n" +
                             Page(0x70, "左。") + "<TitleReturn MENU>\n[right]\n" +
                             Page(0x78, "右。") + "<TitleReturn MENU>\n";
    // The choice is open from about frame 155; saved at 190; a choice picked by the keys; the
    // load at 260 opens it again as it was.
    const std::string input =
        "140 command 40033\n"
        "140 dialog set readcolouron 0\n"
        "140 dialog update\n"
        "150 click 400 300\n"
        "190 command 40011\n"
        "190 dialog select 0\n"
        "190 dialog act\n"
        "220 key DOWN\n"
        "225 key RETURN\n"
        "260 command 40012\n"
        "260 dialog slot 1\n"
        "260 dialog act\n";
    auto out = Play(main, input, 320, {188, 250, 300});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    ASSERT_EQ(out.shots[0].At(400, 200), 0x40u);
    ASSERT_GT(Ink(out.shots[0]), 0) << "the choice's texts";
    const uint32_t picked = out.shots[1].At(400, 200);
    EXPECT_TRUE(picked == 0x70u || picked == 0x78u) << "a choice was picked: " << picked;
    EXPECT_TRUE(Same(out.shots[2], out.shots[0])) << "the choice is open again as it was";
}

TEST_F(ControlsRun, TheBacklogAfterFivePagesShowsThemNewestAtTheBottom) {
    std::string main;
    for (int32_t i = 1; i <= 6; ++i) main += Page(0x10 * i, "頁" + std::to_string(i) + "。");
    main += "<TitleReturn MENU>\n";
    // Five clicks pass pages 1 to 5; the wheel opens the backlog on page 6; four Page Ups show
    // the first entries; Enter closes it.
    std::string input;
    for (int32_t i = 0; i < 5; ++i) input += std::to_string(150 + 20 * i) + " click 400 300\n";
    input += "270 wheel 1\n280 key PRIOR\n282 key PRIOR\n284 key PRIOR\n286 key PRIOR\n";
    input += "300 key RETURN\n";
    auto out = Play(main, input, 320, {265, 276, 295, 315});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    const PngImage& before = out.shots[0];
    const PngImage& open = out.shots[1];
    const PngImage& older = out.shots[2];
    ASSERT_EQ(before.At(400, 200), 0x60u);
    // Opened: the screen darkened by the window colour, the newest entry's text at the top,
    // nothing further down; the scroll bar at the right edge.
    EXPECT_NE(open.At(400, 300), before.At(400, 300));
    EXPECT_GT(open.CountBright(0, 0, 780, 60), 0);
    EXPECT_EQ(open.CountBright(0, 120, 780, 420), 0);
    // Each page became an entry at its click wait, the one on screen too. Four Page Ups: the
    // five newest entries one below the other, the newest lowest (above the darkened window).
    int32_t rows = 0;
    bool inText = false;
    for (int32_t y = 0; y < 420; ++y) {
        const bool ink = older.CountBright(0, y, 780, y + 1) > 0;
        if (ink && !inText) ++rows;
        inText = ink;
    }
    EXPECT_EQ(rows, 5);
    // Enter closes it and the game is back as it was.
    EXPECT_TRUE(Same(out.shots[3], before));
}

}  // namespace
