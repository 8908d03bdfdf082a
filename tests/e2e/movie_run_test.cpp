// The demo's movies in whole runs: the title's opening (its frames, cut short by a click or by
// Enter), the falling star the story plays while it waits, both left out by the movie-skip
// setting, and a story whose movies are missing, unreadable or cut short, which goes on with a
// line in the error log for each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cp932_text.h"
#include "support/demo_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bluish;
using testsupport::DemoRuns;
using testsupport::PngImage;
using testsupport::title_menu::kNewGame;

// The opening (tessaroy_op.mpg, four seconds from frame 3): black, the night sky fading in from
// 0.5 s, the title's words over it from 2 s; then the maker's logo, black words on white.
constexpr int32_t kSkyFrame = 40, kWordsFrame = 100;
// "星見の丘" in the movie's last picture.
int32_t TitleWords(const PngImage& s) {
    return s.CountBright(280, 335, 520, 390, 200);
}
// Points of the movies' night sky on a 20-pixel grid (hundreds); the logos have a few.
int32_t NightPoints(const PngImage& s) {
    int32_t n = 0;
    for (int32_t y = 10; y < 600; y += 20)
        for (int32_t x = 10; x < 800; x += 20) n += Bluish(s.At(x, y), 12) ? 1 : 0;
    return n;
}
// White, or the white of a star.
bool White(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) >= 0xF0 && ((rgb >> 8) & 0xFF) >= 0xF0 && (rgb & 0xFF) >= 0xF0;
}

class MovieRun : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
};

// In both display modes: the streaming player, and the media-control one on bitmaps.
TEST_F(MovieRun, TheOpeningPlaysAndAClickOrEnterCutsItShort) {
    DemoRuns runs{dir, DemoRuns::Movies::kDemo};
    for (const char* display : {"--window", "/USEDIB"}) {
        auto whole = runs.Run("", 101, {10, kSkyFrame, kWordsFrame}, {display});
        ASSERT_EQ(whole.result.status, 0) << display << whole.result.err;
        ASSERT_EQ(whole.At(kWordsFrame).width, 800) << display;
        // Its first picture is black.
        EXPECT_EQ(whole.At(10).CountBright(0, 0, 800, 600, 16), 0) << display;
        const uint32_t sky = whole.At(kSkyFrame).At(400, 300);
        EXPECT_TRUE(Bluish(sky, 12)) << display << std::hex << sky;
        EXPECT_GE(sky & 0xFF, 0x20u) << display << std::hex << sky;
        EXPECT_GT(TitleWords(whole.At(kWordsFrame)), 1000) << display;
        EXPECT_GT(NightPoints(whole.At(kWordsFrame)), 600) << display;
        EXPECT_FALSE(White(whole.At(kWordsFrame).At(400, 40))) << display;

        // Cut short while the sky shows: by the time the words would be up, the maker's logo is.
        for (const char* cut : {"60 click 400 300\n", "60 key RETURN\n"}) {
            auto r = runs.Run(cut, 101, {63, kWordsFrame}, {display});
            ASSERT_EQ(r.result.status, 0) << display << cut << r.result.err;
            ASSERT_EQ(r.At(kWordsFrame).width, 800) << display << cut;
            EXPECT_TRUE(White(r.At(kWordsFrame).At(400, 40))) << display << cut;
            EXPECT_LT(NightPoints(r.At(kWordsFrame)), 60) << display << cut;
            // The fade to the logo starts from the movie's last picture, not from black: its
            // night blue is still there as the fade begins.
            const uint32_t fading = r.At(63).At(400, 300);
            EXPECT_GE(fading & 0xFF, 0x28u) << display << cut << std::hex << fading;
        }
    }
}

TEST_F(MovieRun, WithTheMovieSkipSettingNoMovieIsPlayed) {
    DemoRuns runs{dir, DemoRuns::Movies::kDemo};
    dir.Write("game/sys/setting.ini", GameText("ムービーの読み飛ばし=ON\n"));
    auto r =
        runs.Run(std::string("300 click ") + kNewGame + "\n", 381, {kSkyFrame, kWordsFrame, 380});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_EQ(r.At(kSkyFrame).width, 800);
    // Straight to the maker's logo: white where the sky would be, no night of the movie.
    EXPECT_TRUE(White(r.At(kSkyFrame).At(400, 40)));
    EXPECT_LT(NightPoints(r.At(kSkyFrame)), 60);
    EXPECT_LT(NightPoints(r.At(kWordsFrame)), 60);
    // The story's falling star is left out as well: where it would still fall, the meadow's
    // daylight already shows.
    ASSERT_EQ(r.At(380).width, 800);
    EXPECT_GT((r.At(380).At(400, 40) >> 8) & 0xFF, 0x80u) << std::hex << r.At(380).At(400, 40);
}

// The story's first command after its black screen plays hoshi.mpg (two seconds: a star at the
// top right, its trail to the middle, then to the lower left); the meadow follows only after. The
// streaming player plays it, and the media-control one when the display runs on bitmaps.
TEST_F(MovieRun, AMovieOfTheStoryPlaysWhileTheStoryWaits) {
    DemoRuns runs{dir, DemoRuns::Movies::kDemo};
    // The opening cut short at frame 40, "new game" once the menu is up.
    const std::string newGame = std::string("40 click 400 300\n260 click ") + kNewGame + "\n";
    for (const char* display : {"--window", "/USEDIB"}) {
        auto r = runs.Run(newGame, 381, {298, 330, 350, 380}, {display});
        ASSERT_EQ(r.result.status, 0) << display << r.result.err;
        EXPECT_EQ(r.result.err.find("messagebox"), std::string::npos) << r.result.err;
        ASSERT_EQ(r.At(380).width, 800) << display;
        EXPECT_TRUE(White(r.At(298).At(660, 90))) << display;
        EXPECT_TRUE(White(r.At(330).At(400, 256))) << display;
        EXPECT_GT(r.At(350).CountBright(140, 396, 180, 436, 180), 20) << display;
        // Until it ends the story has shown nothing of its own: the movie's night, no window.
        for (int32_t f : {298, 330, 350}) {
            EXPECT_TRUE(Bluish(r.At(f).At(400, 40), 4)) << display << f;
            EXPECT_LT(r.At(f).CountBright(40, 440, 760, 480), 20) << display << f;
        }
        EXPECT_TRUE(Bluish(r.At(380).At(400, 40), 40)) << display;  // then the morning sky

        // A click cuts it short too: the star's trail never reaches the middle.
        auto cut = runs.Run(newGame + "305 click 400 300\n", 331, {330}, {display});
        ASSERT_EQ(cut.result.status, 0) << display << cut.result.err;
        ASSERT_EQ(cut.At(330).width, 800) << display;
        EXPECT_FALSE(White(cut.At(330).At(400, 256))) << display;
    }
}

TEST_F(MovieRun, AMissingUnreadableOrCutMovieIsLoggedAndTheStoryGoesOn) {
    DemoRuns runs{dir, DemoRuns::Movies::kNone};
    fs::create_directories(dir.File("game/Movie"));
    // Noise that no demuxer takes for a movie.
    std::string noise(3000, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    dir.Write("game/Movie/broken.mpg", noise);
    const std::string star = testsupport::ReadFile(TESSAROY_BINARY_DIR "/demo/Movie/hoshi.mpg");
    ASSERT_GT(star.size(), 3000u);
    dir.Write("game/Movie/cut.mpg", star.substr(0, star.size() / 3));
    const std::string scripts = testsupport::CopyDemoScripts(dir, "scripts");
    // Each movie between two colours of the background; the last colour comes with a page.
    dir.Write("scripts/main.txt",
              "<WinMode Normal><WinPos def,def><MesPos def,def><WinSetDsp ON><WinFrame ON>\n"
              "<BgSetColor 0,0,120><UpDate Normal>\n"
              "<MoviePlay nothere.mpg>\n"
              "<BgSetColor 0,120,0><UpDate Normal>\n"
              "<MoviePlay broken.mpg>\n"
              "<BgSetColor 120,0,0><UpDate Normal>\n"
              "<MoviePlay cut.mpg>\n"
              "<BgSetColor 120,120,0><UpDate Normal>\n"
              "おしまい<KW>\n");
    for (const char* display : {"--window", "/USEDIB"}) {
        const std::string logFile = dir.File(std::string("log") + (display[0] == '/' ? "dib" : ""));
        auto r = runs.Run(std::string("300 click ") + kNewGame + "\n", 500, {340, 499},
                          {display, "--scripts", scripts, "--log", logFile});
        ASSERT_EQ(r.result.status, 0) << display << r.result.err;
        // The two that cannot play say so, and the story goes on.
        EXPECT_NE(r.result.err.find("ムービーファイルが見当たりません"), std::string::npos)
            << display << r.result.err;
        EXPECT_NE(r.result.err.find("ムービー再生で初期化エラー"), std::string::npos)
            << display << r.result.err;
        const std::string log = testsupport::ReadFile(logFile);
        EXPECT_NE(log.find("nothere.mpg"), std::string::npos) << display << log;
        EXPECT_NE(log.find("broken.mpg"), std::string::npos) << display << log;
        // The cut one plays what it has (the star at the top right) and ends where its data
        // ends.
        ASSERT_EQ(r.At(340).width, 800) << display;
        EXPECT_TRUE(White(r.At(340).At(660, 90))) << display << std::hex << r.At(340).At(660, 90);
        ASSERT_EQ(r.At(499).width, 800) << display;
        EXPECT_EQ(r.At(499).At(400, 200), 0x787800u) << display;
        EXPECT_GT(r.At(499).CountBright(40, 440, 760, 480), 40) << display;
    }
}

}  // namespace
