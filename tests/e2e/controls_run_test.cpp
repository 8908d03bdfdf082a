// The player's controls in whole runs of small games made by code, driven by input files and
// dialog lines on the virtual clock, seen in screenshots and heard through the audio capture: a
// save in the middle of the story and its load (the same screen, the page that followed on the
// next click), a save in a scene with two characters, rain and music (the same scene and the
// saved music after the load), damaged save files refused while the game goes on, a save during
// a choice that reopens it, the empty backlog of a loaded game, and the backlog after five
// pages (newest at the bottom, its voice button replaying a voice).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/story_run.h"

namespace {

using testsupport::HeadlessFrameEndMs;
using testsupport::PngImage;
using testsupport::SoundCapture;

constexpr int32_t kTextX0 = 10, kTextY0 = 440, kTextX1 = 790, kTextY1 = 590;
constexpr const char* kVariables =
    "g_scene_mode,0,0,1\ng_scene_no,0,0,100\ng_3rd_play,0,0,3\ng_1st_end,0,0,1\n"
    "g_2nd_end,0,0,1\ncount,0,0,99\n";

std::string Page(int32_t blue, const std::string& text) {
    return "<BgSetColor 0,0," + std::to_string(blue) + "><UpDate Normal>\n" + text +
           "<KW>\n<WinClear>\n";
}

class ControlsRun : public testing::Test {
protected:
    // `contents` adds pictures, music and voices to the game.
    testsupport::StoryOutcome Play(const std::string& main, const std::string& input,
                                   int32_t frames, const std::vector<int32_t>& shotFrames,
                                   testsupport::TinyGameContents contents = {}) {
        contents.scripts.push_back({"main.txt", "<WinSetDsp ON>\n" + main});
        contents.variables = kVariables;
        return testsupport::PlayStory(dir, contents, true, input, frames, shotFrames);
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

std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// The scene of the save: two characters on a dark blue ground, rain, music, text.
constexpr int32_t kRainBottom = 120;  // the weather mask lets the rain fall above this row only
constexpr uint32_t kGround = 0x000040, kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr double kSavedHz = 440, kLaterHz = 660;

testsupport::TinyGameContents SceneContents() {
    testsupport::TinyGameContents c;
    c.pictures = {{"red.bmp", testsupport::SolidPicture(160, 240, 0xFF, 0, 0)},
                  {"green.bmp", testsupport::SolidPicture(160, 240, 0, 0xFF, 0)}};
    // The mask keeps the weather out where it is bright.
    BmpPicture mask(800, 600);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            const uint8_t v = y < kRainBottom ? 0 : 255;
            mask.SetPixel(x, y, v, v, v);
        }
    c.pictures.emplace_back("mask.bmp", Bytes(WriteBmp(mask)));
    c.music = {{"saved.ogg", testsupport::ToneTrack(kSavedHz)},
               {"later.ogg", testsupport::ToneTrack(kLaterHz)}};
    return c;
}

// Rain only lightens what it falls on, and only where the mask lets it: two shots of the same
// scene may differ only in the rain's band, and there only where one is the other lightened.
// Returns the pixels that differ otherwise.
int32_t DifferencesBesidesRain(const PngImage& a, const PngImage& b) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return -1;
    auto lighter = [](uint32_t p, uint32_t q) {
        for (int shift : {0, 8, 16})
            if (((p >> shift) & 0xFF) < ((q >> shift) & 0xFF)) return false;
        return true;
    };
    int32_t bad = 0;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            if (p == q) continue;
            if (y >= kRainBottom || !(lighter(p, q) || lighter(q, p))) ++bad;
        }
    return bad;
}

// Pixels of the rain's band that are not the bare ground: the drops.
int32_t RainDrops(const PngImage& shot) {
    int32_t n = 0;
    for (int32_t y = 0; y < kRainBottom; ++y)
        for (int32_t x = 0; x < shot.width; ++x) n += shot.At(x, y) != kGround;
    return n;
}

TEST_F(ControlsRun, ALoadInARainySceneBringsBackItsCharactersItsRainAndItsMusic) {
    const std::string main =
        "<BgSetColor 0,0,64>\n<ChrSetXY 0,100,150><ChrSet 0,red.bmp>\n"
        "<ChrSetXY 1,500,150><ChrSet 1,green.bmp>\n<UpDate Normal>\n"
        "<WeatherMask mask.bmp><RainPow 300><RainSpeed 40>\n<Rain ON>\n"
        "<SndPlay bgm01,saved.ogg,loop>\n"
        "一ページ目。<KW>\n<WinClear>\n"
        "二ページ目、ここで保存する。<KW>\n<WinClear>\n"
        "<SndPlay bgm01,later.ogg,loop><ChrDel 1><Rain OFF><UpDate Normal>\n"
        "三ページ目。<KW>\n<WinClear>\n"
        "<ChrDel 0><UpDate Normal>\n"
        "四ページ目。<KW>\n<WinClear>\n<TitleReturn MENU>\n";
    // As above: page 2 from frame 150, saved at 170, two pages on, loaded at 260, a click at
    // 300 goes on to page 3.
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
    auto out = Play(main, input, 340, {168, 250, 290, 330}, SceneContents());
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    const PngImage &saved = out.shots[0], &later = out.shots[1], &loaded = out.shots[2],
                   &next = out.shots[3];
    // The saved scene: both characters, the text, rain falling in its band.
    ASSERT_EQ(saved.At(180, 270), kRed);
    ASSERT_EQ(saved.At(580, 270), kGreen);
    ASSERT_EQ(saved.At(400, 300), kGround);
    ASSERT_GT(Ink(saved), 0);
    ASSERT_GT(RainDrops(saved), 50);
    // Two pages on, the characters and the rain are gone.
    EXPECT_EQ(later.At(180, 270), kGround);
    EXPECT_EQ(later.At(580, 270), kGround);
    EXPECT_EQ(RainDrops(later), 0);
    // Loaded: the same scene, the rain falling again (with drops of its own).
    EXPECT_EQ(DifferencesBesidesRain(saved, loaded), 0) << "the loaded scene is not the saved one";
    EXPECT_GT(RainDrops(loaded), 50) << "no rain after the load";
    // As heavy as it was saved (300 drops), not the 120 a restart begins with.
    EXPECT_GT(RainDrops(loaded) * 2, RainDrops(saved)) << "the saved rain power is lost";
    // The next click: page 3, the second character gone as the story says.
    EXPECT_EQ(next.At(180, 270), kRed);
    EXPECT_EQ(next.At(580, 270), kGround);
    EXPECT_GT(Ink(next), 0);
    // Heard: the saved track, then the later one, then the saved one again after the load.
    const SoundCapture& c = out.sound;
    ASSERT_TRUE(c.whole) << c.why;
    const double savedFrom = HeadlessFrameEndMs(140), savedTo = HeadlessFrameEndMs(168);
    const double laterFrom = HeadlessFrameEndMs(230), laterTo = HeadlessFrameEndMs(258);
    const double loadedFrom = HeadlessFrameEndMs(270), loadedTo = HeadlessFrameEndMs(298);
    EXPECT_GT(c.ToneShare(kSavedHz, savedFrom, savedTo), 0.9);
    EXPECT_GT(c.ToneShare(kLaterHz, laterFrom, laterTo), 0.9);
    EXPECT_LT(c.ToneShare(kSavedHz, laterFrom, laterTo), 0.05);
    EXPECT_GT(c.ToneShare(kSavedHz, loadedFrom, loadedTo), 0.9) << "the saved music after the load";
    EXPECT_LT(c.ToneShare(kLaterHz, loadedFrom, loadedTo), 0.05);
    EXPECT_GT(c.Rms(loadedFrom, loadedTo), 3000.0);
}

TEST_F(ControlsRun, DamagedSaveFilesAreRefusedAndTheGameGoesOn) {
    const std::string main = Page(0x30, "一ページ目。") + Page(0x40, "二ページ目、保存する。") +
                             Page(0x50, "三ページ目。") + "<TitleReturn MENU>\n";
    // A first run saves page 2 in slot 1.
    auto first = Play(main,
                      "150 click 400 300\n170 command 40011\n170 dialog slot 1\n"
                      "170 dialog act\n",
                      200, {});
    ASSERT_EQ(first.result.status, 0) << first.result.err;
    const std::string good = testsupport::ReadFile(dir.File("game/save/File1.sav"));
    ASSERT_EQ(good.size(), 180260u);
    // Beside it: a file cut short, one of another kind, one of the right size holding nothing
    // of a save, one a byte too long, and a folder with a save's name.
    dir.Write("game/save/File2.sav", good.substr(0, 40000));
    dir.Write("game/save/File3.sav", "garbage");
    dir.Write("game/save/File4.sav", std::string(good.size(), 'A'));
    dir.Write("game/save/File5.sav", good + '\0');
    dir.Write("game/save/File6.sav/x", "");
    // The next run tries to load each of them on page 1, then loads slot 1; then saves over
    // slot 3 and loads that.
    std::string input;
    for (int32_t slot : {2, 3, 4, 5, 6})
        input += "140 command 40012\n140 dialog slot " + std::to_string(slot) +
                 "\n140 dialog act\n140 dialog back\n";
    input += "160 command 40012\n160 dialog slot 1\n160 dialog act\n";
    input += "200 command 40011\n200 dialog slot 3\n200 dialog act\n";
    input += "220 click 400 300\n";
    input += "260 command 40012\n260 dialog slot 3\n260 dialog act\n";
    auto out = Play(main, input, 300, {155, 190, 240, 290});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    size_t refused = 0;
    for (size_t at = 0; (at = out.result.err.find("ロードできません", at)) != std::string::npos;
         ++at)
        ++refused;
    EXPECT_EQ(refused, 4u) << out.result.err;
    EXPECT_NE(out.result.err.find("警告！: データが選択されていません"), std::string::npos)
        << "the folder is no save";
    EXPECT_EQ(out.shots[0].At(400, 200), 0x30u) << "a refused load changed the game";
    EXPECT_GT(Ink(out.shots[0]), 0);
    EXPECT_EQ(out.shots[1].At(400, 200), 0x40u) << "slot 1 was not loaded";
    EXPECT_EQ(out.shots[2].At(400, 200), 0x50u);
    EXPECT_EQ(out.shots[3].At(400, 200), 0x40u) << "the save over the damaged file was not loaded";
    EXPECT_EQ(testsupport::ReadFile(dir.File("game/save/File3.sav")).size(), 180260u);
    EXPECT_EQ(testsupport::ReadFile(dir.File("game/save/File2.sav")).size(), 40000u);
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

// What was read before a load belongs to another time line: the loaded game starts with an
// empty backlog, which the wheel does not open.
TEST_F(ControlsRun, ALoadedGameStartsWithAnEmptyBacklog) {
    const std::string main = Page(0x30, "一ページ目。") + Page(0x40, "二ページ目、保存する。") +
                             Page(0x50, "三ページ目。") + Page(0x60, "四ページ目。") +
                             "<TitleReturn MENU>\n";
    // Page 2 from frame 150, saved at 170, two clicks on to page 4, loaded at 260; the wheel
    // at 300.
    const std::string input =
        "150 click 400 300\n"
        "170 command 40011\n170 dialog slot 1\n170 dialog act\n"
        "200 click 400 300\n220 click 400 300\n"
        "260 command 40012\n260 dialog slot 1\n260 dialog act\n"
        "300 wheel 1\n";
    auto out = Play(main, input, 330, {295, 320});
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    ASSERT_EQ(out.shots[0].At(400, 200), 0x40u) << "the saved page is back";
    ASSERT_GT(Ink(out.shots[0]), 0);
    EXPECT_TRUE(Same(out.shots[1], out.shots[0])) << "the backlog opened with pages of before";
}

TEST_F(ControlsRun, ABacklogVoiceButtonReplaysItsEntrysVoice) {
    constexpr double kVoiceHz = 880;
    testsupport::TinyGameContents voices;
    voices.voices = {{"v0001.ogg", testsupport::ToneTrack(kVoiceHz, 1, 0.5, 8000)}};
    std::string main =
        "<BgSetColor 0,0,16><UpDate Normal>\n<SndPlay voice01,v0001.ogg>\n"
        "頁1、声つき。<KW>\n<WinClear>\n";
    for (int32_t i = 2; i <= 6; ++i) main += Page(0x10 * i, "頁" + std::to_string(i) + "。");
    main += "<TitleReturn MENU>\n";
    // Page 1 speaks for half a second; five clicks on to page 6; the backlog opened at 270
    // and scrolled to its oldest entry, page 1's, at the top; its voice button (the 20 x 20
    // square at (8, 8) of the entry) pressed at 301.
    std::string input;
    for (int32_t i = 0; i < 5; ++i) input += std::to_string(150 + 20 * i) + " click 400 300\n";
    input += "270 wheel 1\n";
    for (int32_t i = 0; i < 5; ++i) input += std::to_string(280 + 2 * i) + " key PRIOR\n";
    input += "300 click 18 18\n";
    auto out = Play(main, input, 340, {265, 298, 335}, voices);
    ASSERT_EQ(out.result.status, 0) << out.result.err;
    EXPECT_NE(out.shots[1].pixels, out.shots[0].pixels) << "the backlog is not open";
    EXPECT_EQ(out.shots[2].At(400, 300), out.shots[1].At(400, 300))
        << "pressing the voice button closed the backlog";
    const SoundCapture& c = out.sound;
    ASSERT_TRUE(c.whole) << c.why;
    // Spoken once with its page, then nothing until the button.
    EXPECT_GT(c.Peak(0, HeadlessFrameEndMs(150)), 4000);
    EXPECT_EQ(c.Peak(HeadlessFrameEndMs(150), HeadlessFrameEndMs(300)), 0)
        << "the voice was heard before its button was pressed";
    const double from = HeadlessFrameEndMs(305), to = HeadlessFrameEndMs(315);
    EXPECT_GT(c.ToneShare(kVoiceHz, from, to), 0.9) << "the button did not replay the voice";
    EXPECT_GT(c.Rms(from, to), 1500.0);
}

}  // namespace
