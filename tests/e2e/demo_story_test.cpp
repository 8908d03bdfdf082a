// The demo game played through headless, as a player would with the mouse: the opening cut
// short, "はじめから" on the title, the story clicked through to an ending and back to the
// title's menu. The screenshots show the title's words, the story's pictures with text in the
// window, and the menu that the endings seen so far allow; system.dat keeps the ending and
// recollection flags, kidoku.dat the pages read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_format.h"
#include "persist/read_flags.h"
#include "script/entry_source.h"
#include "support/png_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

namespace fs = std::filesystem;
using testsupport::PngImage;

// Where num.csv puts the globals (its row order).
enum Global { kFirstEnd = 3, kSecondEnd = 4, kSeenIntro = 5, kSeenNight = 6, kPlays = 7 };

// A click on the text choice's row (the first or the second line of the window) and one on the
// map (the lake or the hill), every 12 frames in turn: on a page either advances it; while a
// choice is open only its own click picks. Before frame 330 the opening is cut short (frame 40)
// and "はじめから" is clicked once the menu is up (frame 260). The clicks stop at frame 1800 so
// that the title's menu can fade in.
std::string Walk(int row, int mapX, int mapY) {
    std::string in = "40 click 680 293\n260 click 680 293\n";
    for (int f = 330, k = 0; f < 1800; f += 12, ++k)
        in += std::to_string(f) +
              (k % 2 ? " click " + std::to_string(mapX) + " " + std::to_string(mapY)
                     : " click 90 " + std::to_string(452 + 25 * row)) +
              "\n";
    return in;
}
constexpr int32_t kFrames = 2100;
constexpr int32_t kMovieFrame = 38;    // the opening's night sky fading in
constexpr int32_t kMeadowFrame = 500;  // the morning on the meadow, a narration page

class DemoStory : public testing::Test {
protected:
    void SetUp() override {
        // The demo's archives and movies with an installation of their own, so that saves,
        // settings and system data stay in dir.
        const std::string d = TESSAROY_BINARY_DIR "/demo/";
        fs::create_directories(dir.File("game"));
        fs::create_directory_symlink(d + "Movie", dir.File("game/Movie"));
        install = dir.Write("game/install.ini",
                            "INSTALL_PATH=" + dir.File("game") + "/\nSCRIPT_ARC=" + d +
                                "script.arc\nPICT_ARC=" + d + "pict.arc\nBGM_ARC=" + d +
                                "bgm.arc\nSE_ARC=" + d + "se.arc\nVOICE_ARC=" + d +
                                "voice.arc\nVOICE2_ARC=" + d + "voice2.arc\nINSTALL_TYPE=0\n");
    }

    struct Outcome {
        e2e::Result result;
        PngImage movie, meadow, menu;
    };
    Outcome Play(const std::string& input) {
        dir.Write("input.txt", input);
        Outcome out;
        const std::vector<std::pair<int32_t, std::string>> shots = {
            {kMovieFrame, "movie.png"}, {kMeadowFrame, "meadow.png"}, {kFrames, "menu.png"}};
        std::vector<std::string> args = {
            e2e::ProgramPath(),      "--headless", "--install-file",     install, "--frames",
            std::to_string(kFrames), "--input",    dir.File("input.txt")};
        for (const auto& [frame, file] : shots) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(frame) + ":" + dir.File(file));
        }
        out.result = e2e::Run(args, 120);
        out.movie = testsupport::ReadPng(dir.File("movie.png"));
        out.meadow = testsupport::ReadPng(dir.File("meadow.png"));
        out.menu = testsupport::ReadPng(dir.File("menu.png"));
        return out;
    }

    int32_t Stored(Global index) const {
        const std::string bytes = testsupport::ReadFile(dir.File("game/sys/system.dat"));
        const size_t at = 10764 + 4 * size_t(index);
        if (bytes.size() < at + 4) return -1;
        int32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }

    // The read flag of main.txt's ordinal-th click wait, as kidoku.dat holds it.
    int32_t ReadFlag(int32_t ordinal) const {
        const std::string bytes = testsupport::ReadFile(dir.File("game/sys/kidoku.dat"));
        std::vector<uint8_t> stored(bytes.begin(), bytes.end());
        CArchive archive;
        archive.SetKey(kArchiveKey);
        if (archive.Open(TESSAROY_BINARY_DIR "/demo/script.arc") == 0) return -2;
        CArchiveEntrySource source(archive);
        std::vector<std::string> names;
        for (const CArchive::Entry& e : archive.Entries()) names.push_back(e.name);
        CReadFlags flags;
        if (flags.Adopt(CReadFlags::CountEntries(names, source, nullptr), &stored) !=
            CReadFlags::LoadResult::kLoaded)
            return -3;
        const int32_t i = flags.FindScript("main.txt");
        if (i < 0) return -1;
        auto f = flags.GetFlag(i, ordinal);
        return f ? *f : -1;
    }

    // How far apart two colours are: the largest difference of a channel.
    static int32_t Apart(uint32_t a, uint32_t b) {
        int32_t most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most,
                            std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)));
        return most;
    }
    // The menu's buttons stand on its panel at x 585..775 (the panel shades a little from top
    // to bottom). y 312 lies between buttons in both menus; y 368 is inside the extended menu's
    // ninth button and between the normal menu's second and third.
    static bool ExtendedMenu(const PngImage& s) {
        return Apart(s.At(765, 368), s.At(765, 312)) > 12;
    }
    static bool NormalMenu(const PngImage& s) {
        return Apart(s.At(765, 293), s.At(765, 312)) > 12 &&
               Apart(s.At(765, 368), s.At(765, 312)) <= 6;
    }

    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    std::string install;
};

TEST_F(DemoStory, NewGameToTheFirstEndingAndBackToTheMenu) {
    const Outcome o = Play(Walk(0, 230, 200));  // along the river, then the lake
    ASSERT_EQ(o.result.status, 0) << o.result.err;
    EXPECT_EQ(o.result.err.find("messagebox"), std::string::npos) << o.result.err;
    ASSERT_EQ(o.movie.width, 800);
    ASSERT_EQ(o.meadow.width, 800);

    // The opening movie plays before the click cuts it short: its night sky, blue over black.
    const uint32_t night = o.movie.At(400, 300);
    EXPECT_GT(int(night & 0xFF), int((night >> 16) & 0xFF) + 12) << std::hex << night;
    EXPECT_GE(int(night & 0xFF), 25) << std::hex << night;
    ASSERT_EQ(o.menu.width, 800);

    // The meadow under a blue sky, with the narration in the window.
    const uint32_t sky = o.meadow.At(400, 40);
    EXPECT_GT(int(sky & 0xFF), int((sky >> 16) & 0xFF) + 40) << std::hex << sky;
    EXPECT_GT(o.meadow.CountBright(10, 440, 790, 590), 150);

    // Back on the title: the normal menu, its first button with its words.
    EXPECT_TRUE(NormalMenu(o.menu));
    EXPECT_GT(o.menu.CountBright(590, 282, 770, 306), 40);
    EXPECT_GT(o.menu.CountBright(60, 100, 340, 150), 200);  // the title's name, 星見の丘

    EXPECT_EQ(Stored(kFirstEnd), 1);
    EXPECT_EQ(Stored(kSecondEnd), 0);
    EXPECT_EQ(Stored(kSeenIntro), 1);  // the first recollection scene is open
    EXPECT_EQ(Stored(kSeenNight), 1);
    EXPECT_EQ(Stored(kPlays), 1);
    // The click waits of main.txt by their ordinals: the first page, the river and the lake were
    // read; the wood (16) and the hill (24, 25) never shown.
    for (int32_t read : {1, 15, 21, 22}) EXPECT_EQ(ReadFlag(read), 1) << read;
    for (int32_t unread : {16, 24, 25}) EXPECT_EQ(ReadFlag(unread), 0) << unread;
}

// Both endings, each through its own choices: the river and the lake, then the wood and the
// hill; with both seen the title shows its extended menu.
TEST_F(DemoStory, BothEndingsThroughTheirChoicesOpenTheExtendedMenu) {
    Outcome o = Play(Walk(0, 230, 200));
    ASSERT_EQ(o.result.status, 0) << o.result.err;
    EXPECT_TRUE(NormalMenu(o.menu));
    o = Play(Walk(1, 660, 250));  // through the wood, then the hill
    ASSERT_EQ(o.result.status, 0) << o.result.err;
    EXPECT_EQ(Stored(kFirstEnd), 1);
    EXPECT_EQ(Stored(kSecondEnd), 1);
    EXPECT_EQ(Stored(kPlays), 2);
    for (int32_t read : {16, 24, 25}) EXPECT_EQ(ReadFlag(read), 1) << read;
    EXPECT_TRUE(ExtendedMenu(o.menu));
}

}  // namespace
