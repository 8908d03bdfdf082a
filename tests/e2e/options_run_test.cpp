// The option dialog and the version box in whole runs driven by dialog lines: a change made in
// the dialog is kept in the system data's file at once and survives a restart; cancel changes
// nothing; the O key opens the font page at the title, and during the story once, through the
// game; a change made during the story (window colour, text speed, music volume) shows on the
// next frame and is heard at once, and the next run starts with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/system_data.h"
#include "support/program_run.h"
#include "support/story_run.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

using namespace tessaroy;

namespace {

SystemData ReadSystem(const std::string& path) {
    SystemData s{};
    const std::string bytes = testsupport::ReadFile(path);
    EXPECT_EQ(bytes.size(), sizeof s);
    std::memcpy(&s, bytes.data(), std::min(bytes.size(), sizeof s));
    return s;
}

TEST(OptionsRun, AChangeIsKeptAtOnceAndSurvivesARestart) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    const std::string install = testsupport::MakeTinyGame(dir);
    const std::string system = dir.File("game/sys/system.dat");
    auto run = [&](const std::string& input, const char* frames) {
        const std::string file = dir.Write("input.txt", input);
        return e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames",
                         frames, "--input", file});
    };
    auto r =
        run("5 command 40035\n"
            "5 dialog set bgm 30\n"
            "5 dialog page 3\n"
            "5 dialog type red 300\n"
            "5 dialog set alpha 200\n"
            "5 dialog page 2\n"
            "5 dialog set textspeed 7\n"
            "5 dialog update\n"
            "10 command 40034\n"
            "10 dialog set textspeed 1\n"
            "10 dialog cancel\n"
            "15 key O\n"
            "20 command 40046\n"
            "20 dialog ok\n",
            "30");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("dialog: オプション設定: update"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("dialog: 『テッサロイ』: ビジュアルノベル『テッサロイ』 Version 1.2\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("unknown action"), std::string::npos) << r.err;
    // The O key at the title: a third option dialog, ended without lines.
    size_t opened = 0;
    for (size_t at = 0; (at = r.err.find("dialog: オプション設定\n", at)) != std::string::npos;
         ++at)
        ++opened;
    EXPECT_EQ(opened, 3u) << r.err;
    SystemData s = ReadSystem(system);
    EXPECT_EQ(s.bgmVolume, 30);
    EXPECT_EQ(s.windowRed, 255);
    EXPECT_EQ(s.windowAlpha, 200);
    EXPECT_EQ(s.textSpeed, 7);

    // A later run changes one more option.
    r = run("3 command 40032\n3 dialog set green 77\n3 dialog update\n", "10");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadSystem(system).windowGreen, 77);
    // A run that changes nothing keeps everything (the shutdown writes what was loaded).
    r = run("", "5");
    ASSERT_EQ(r.status, 0) << r.err;
    s = ReadSystem(system);
    EXPECT_EQ(s.bgmVolume, 30);
    EXPECT_EQ(s.windowRed, 255);
    EXPECT_EQ(s.windowGreen, 77);
    EXPECT_EQ(s.textSpeed, 7);
}

TEST(OptionsRun, AChangeDuringTheStoryShowsOnTheNextFrameAndIsHeardAtOnce) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    constexpr double kHz = 500;
    testsupport::TinyGameContents game;
    game.variables =
        "g_scene_mode,0,0,1\ng_scene_no,0,0,100\ng_3rd_play,0,0,3\ng_1st_end,0,0,1\n"
        "g_2nd_end,0,0,1\n";
    game.music = {{"tone.ogg", testsupport::ToneTrack(kHz)}};
    game.scripts = {{"main.txt",
                     "<WinSetDsp ON><WinFrame ON>\n<BgSetColor 0,0,0><UpDate Normal>\n"
                     "<SndPlay bgm01,tone.ogg,loop>\n一ページ目。<KW>\n<WinClear>\n"
                     "二ページ目は、文字の速さを見るための少し長い行です。<KW>\n<WinClear>\n"
                     "<TitleReturn MENU>\n"}};
    // The window made opaque red, the music 30 steps down (-21 dB), the text at once: all in
    // the dialog opened at frame 140, on page 1; page 2 from a click at 160.
    const std::string input =
        "140 command 40032\n"
        "140 dialog set red 255\n"
        "140 dialog set green 0\n"
        "140 dialog set blue 0\n"
        "140 dialog set alpha 255\n"
        "140 dialog page 4\n"
        "140 dialog set bgm 30\n"
        "140 dialog page 2\n"
        "140 dialog set textspeed 0\n"
        "140 dialog update\n"
        "160 click 400 300\n";
    const auto out = testsupport::PlayStory(dir, game, false, input, 210, {139, 141, 164, 200});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    const auto &before = out.shots[0], &after = out.shots[1], &early = out.shots[2],
               &done = out.shots[3];
    // A point of the window's frame, beside its text.
    constexpr int32_t kX = 700, kY = 580;
    ASSERT_NE(before.At(kX, kY), 0xFF0000u);
    EXPECT_EQ(after.At(kX, kY), 0xFF0000u) << "the window colour is not on the next frame";
    // The page after the change is whole at once: as much white text two frames after the
    // click as later.
    auto ink = [](const testsupport::PngImage& shot) {
        int32_t n = 0;
        for (int32_t y = 440; y < 590; ++y)
            for (int32_t x = 10; x < 790; ++x) n += ((shot.At(x, y) >> 8) & 0xFF) >= 160;
        return n;
    };
    ASSERT_GT(ink(done), 0);
    EXPECT_EQ(ink(early), ink(done)) << "the page was still being written";
    // Heard: the music 21 dB down from the frame of the change.
    const auto& c = out.sound;
    ASSERT_TRUE(c.whole) << c.why;
    using testsupport::HeadlessFrameEndMs;
    // (The music starts at about frame 118.)
    const double loud = c.Rms(HeadlessFrameEndMs(120), HeadlessFrameEndMs(138));
    const double quiet = c.Rms(HeadlessFrameEndMs(141), HeadlessFrameEndMs(158));
    ASSERT_GT(c.ToneShare(kHz, HeadlessFrameEndMs(120), HeadlessFrameEndMs(138)), 0.9);
    EXPECT_NEAR(quiet / loud, 0.089, 0.01);

    // The next run starts with the changes: the red window and the quiet music from its first
    // page on.
    const auto again = testsupport::PlayStory(dir, game, false, "", 150, {139});
    ASSERT_EQ(again.result.status, 0) << again.result.err;
    EXPECT_EQ(again.shots[0].At(kX, kY), 0xFF0000u);
    EXPECT_NEAR(again.sound.Rms(HeadlessFrameEndMs(120), HeadlessFrameEndMs(138)) / loud, 0.089,
                0.01);
}

// During the story the game answers the O key like its save and load keys, and the window leaves
// the key to it: one dialog opens, not two.
TEST(OptionsRun, TheOKeyDuringTheStoryOpensTheDialogOnce) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    testsupport::TinyGameContents game;
    game.scripts = {
        {"main.txt", "<WinSetDsp ON>\n一ページ目。<KW>\n<WinClear>\n<TitleReturn MENU>\n"}};
    const auto out = testsupport::PlayStory(dir, game, false, "140 key O\n", 160, {});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    const std::string& err = out.result.err;
    size_t opened = 0;
    for (size_t at = 0; (at = err.find("dialog: オプション設定\n", at)) != std::string::npos; ++at)
        ++opened;
    EXPECT_EQ(opened, 1u) << err;
}

}  // namespace
