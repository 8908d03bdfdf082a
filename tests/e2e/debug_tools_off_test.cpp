// A build without the debug tools: a debug settings file asking for loose files and the
// per-command wait changes nothing, no "debugdata" folder is made, and the debug menu's
// commands open nothing.
#include <gtest/gtest.h>

#include <string>

#include "support/cp932_text.h"
#include "support/png_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

namespace {

TEST(DebugToolsOff, NothingOfTheDebugToolsIsReachable) {
#if TESSAROY_DEBUG_TOOLS
    GTEST_SKIP() << "this build has the debug tools";
#else
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs(dir);
    testsupport::TinyGameContents contents;
    // A page's text, then a red scene: the per-command wait would hold the story on black.
    contents.scripts.push_back({"main.txt",
                                "<BgSetColor 0,0,0><UpDate Normal>\nあいうえお\n"
                                "<BgSetColor 200,0,0><UpDate Normal>\n待つ<KW>\n"});
    const std::string install = testsupport::MakeTinyGame(dir, "game", false, contents);
    // The loose files would show green.
    dir.Write("game/dev/script/main.txt", "<BgSetColor 0,200,0><UpDate Normal>\n待つ<KW>\n");
    dir.Write("game/dev/csv/num.csv", "name,initial,min,max\nflag,0,0,1\n");
    const std::string settings =
        GameText("スクリプト読込み：ファイル\ndev\\\nデバッグウィンドウ：表示\n命令単位KW：オン\n");
    auto r = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames",
                       "200", "--input",
                       dir.Write("in.txt",
                                 "5 click 10 10\n60 click 600 290\n"
                                 "100 command 40021\n101 command 40019\n"),
                       "--screenshot", "190:" + dir.File("shot.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("viewer:"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadFile(dir.File("game/debugdata/debug.ini")), "");
    testsupport::PngImage shot = testsupport::ReadPng(dir.File("shot.png"));
    ASSERT_GT(shot.width, 0);
    EXPECT_EQ(shot.At(400, 100), 0xC80000u);

    // A settings file that is there is not read either.
    dir.Write("game/debugdata/debug.ini", settings);
    r = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames", "200",
                  "--input", dir.File("in.txt"), "--screenshot", "190:" + dir.File("shot.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    shot = testsupport::ReadPng(dir.File("shot.png"));
    ASSERT_GT(shot.width, 0);
    EXPECT_EQ(shot.At(400, 100), 0xC80000u);
    EXPECT_EQ(testsupport::ReadFile(dir.File("game/debugdata/debug.ini")), settings);
#endif
}

}  // namespace
