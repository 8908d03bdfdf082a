// The debug tools in the whole program: a game played from the loose files of the folder that
// "debugdata\debug.ini" names, the per-command wait holding the story until a click, and the
// debug menu's viewers opening.
#include <gtest/gtest.h>

#include <string>

#include "support/cp932_text.h"
#include "support/png_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

namespace {

// The tiny game's title takes a click, then the new-game item starts "main.txt".
constexpr const char* kNewGame = "5 click 10 10\n60 click 600 290\n";
// The story of the script archive: a black scene, a page, then a red scene.
constexpr const char* kArchiveStory =
    "<BgSetColor 0,0,0><UpDate Normal>\nあいうえお\n<BgSetColor 200,0,0><UpDate Normal>\n"
    "待つ<KW>\n";

std::string DebugIni(bool loose, const std::string& folder, bool wait) {
    return GameText(
        std::string(loose ? "スクリプト読込み：ファイル" : "スクリプト読込み：アーカイブ") + "\n" +
        folder + "\nデバッグウィンドウ：表示\n" + (wait ? "命令単位KW：オン" : "命令単位KW：オフ") +
        "\n");
}

struct Shot {
    int status = -1;
    std::string err;
    testsupport::PngImage png;
};

Shot Play(const testsupport::TempDir& dir, const std::string& install, const std::string& input,
          int frame, int frames) {
    Shot s;
    const std::string shot = dir.File("shot" + std::to_string(frame) + ".png");
    auto r = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames",
                       std::to_string(frames), "--input", dir.Write("in.txt", input),
                       "--screenshot", std::to_string(frame) + ":" + shot});
    s.status = r.status;
    s.err = r.err;
    s.png = testsupport::ReadPng(shot);
    return s;
}

TEST(DebugRun, TheLooseFilesOfTheFolderNamedByTheSettingsArePlayed) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs(dir);
    testsupport::TinyGameContents contents;
    contents.scripts.push_back({"main.txt", kArchiveStory});
    std::string install = testsupport::MakeTinyGame(dir, "game", false, contents);
    // No script archive: everything comes from the folder "Dev", named "dev" in the settings.
    std::string ini = testsupport::ReadFile(install);
    ini.replace(ini.find("SCRIPT_ARC=script.arc"), 21, "SCRIPT_ARC=none.arc");
    dir.Write("game/install.ini", ini);
    dir.Write("game/DebugData/Debug.ini", DebugIni(true, "dev\\", false));
    dir.Write("game/Dev/script/main.txt", "<BgSetColor 0,200,0><UpDate Normal>\n待つ<KW>\n");
    dir.Write("game/Dev/csv/num.csv", "name,initial,min,max\nflag,0,0,1\n");
    // No music table: the loose files' message, and the game goes on.
    for (const char* table :
         {"iconlist.csv", "name_plate.csv", "scene.csv", "cg.csv", "c_base.csv", "c_parts.csv"})
        dir.Write(std::string("game/Dev/csv/") + table, "\n");
    dir.Write("game/Dev/csv/name.csv", "255,255,255,Mina\n");

    Shot s = Play(dir, install, kNewGame, 190, 200);
    ASSERT_EQ(s.status, 0) << s.err;
    ASSERT_GT(s.png.width, 0);
    EXPECT_EQ(s.png.At(400, 100), 0x00C800u);
    EXPECT_NE(s.err.find("messagebox: ERROR: bgm.csvファイルが読み込めませんでした"),
              std::string::npos)
        << s.err;

    // Without the loose files the game has no script archive and cannot start.
    dir.Write("game/DebugData/Debug.ini", DebugIni(false, "dev\\", false));
    s = Play(dir, install, kNewGame, 5, 10);
    EXPECT_EQ(s.status, 1) << s.err;
}

TEST(DebugRun, ThePerCommandWaitHoldsTheStoryUntilAClick) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs(dir);
    testsupport::TinyGameContents contents;
    contents.scripts.push_back({"main.txt", kArchiveStory});
    const std::string install = testsupport::MakeTinyGame(dir, "game", false, contents);
    struct Case {
        const char* what;
        bool wait;
        std::string input;
        uint32_t at190, at300;
    };
    const std::string click = "200 click 400 300\n";
    const Case cases[] = {
        // The page's text is an ordinary command: the story stops after it, on the black scene.
        {"waiting, no click", true, kNewGame, 0x000000, 0x000000},
        {"waiting, a click", true, kNewGame + click, 0x000000, 0xC80000},
        // Without the wait nothing holds the story before its click wait.
        {"no wait", false, kNewGame, 0xC80000, 0xC80000},
    };
    for (const Case& c : cases) {
        dir.Write("game/debugdata/debug.ini", DebugIni(false, "", c.wait));
        for (int frame : {190, 300}) {
            Shot s = Play(dir, install, c.input, frame, frame + 5);
            ASSERT_EQ(s.status, 0) << c.what << ": " << s.err;
            ASSERT_GT(s.png.width, 0) << c.what;
            EXPECT_EQ(s.png.At(400, 100), frame == 190 ? c.at190 : c.at300)
                << c.what << " at frame " << frame;
        }
    }
}

TEST(DebugRun, AMissingSettingsFileIsWrittenAndTheViewersOpenFromTheMenu) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs(dir);
    const std::string install = testsupport::MakeTinyGame(dir);
    auto r =
        e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames", "30",
                  "--input", dir.Write("in.txt", "10 command 40021\n20 command 40019\n")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("viewer: task viewer\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("viewer: script viewer\n"), std::string::npos) << r.err;
    // The install folder is the folder of install.ini.
    EXPECT_EQ(testsupport::ReadFile(dir.File("game/debugdata/debug.ini")),
              GameText("スクリプト読込み：アーカイブ\n" + dir.Path() +
                       "/game\\開発環境\\\nデバッグウィンドウ：表示\n"
                       "命令単位KW：オフ\n"));
}

TEST(DebugRun, DamagedSettingsFilesStartTheGame) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs(dir);
    const std::string install = testsupport::MakeTinyGame(dir);
    struct Case {
        std::string bytes;
        int status;
    };
    const Case cases[] = {
        {std::string("\xff\xfe\0\r\r\n\x82", 7), 0},
        {std::string(5000, '\x82'), 0},
        // Loose files from a folder that is not there: no variable table, start-up fails.
        {GameText("スクリプト読込み：ファイル\n") + std::string(400, 'x') + "\n\n\n", 1},
    };
    for (const Case& c : cases) {
        dir.Write("game/debugdata/debug.ini", c.bytes);
        auto r = e2e::Run(
            {e2e::ProgramPath(), "--headless", "--install-file", install, "--frames", "20"});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 1) {
            EXPECT_NE(r.err.find("messagebox: ERROR: hensu.csvファイルが読み込めませんでした"),
                      std::string::npos)
                << r.err;
        }
    }
}

}  // namespace
