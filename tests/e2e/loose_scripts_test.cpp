// A game's maker plays scripts and tables from a folder, as written in UTF-8, without packing
// them: --scripts names the folder, and the script archive need not even exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_game.h"
#include "support/png_image.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The demo's title menu is up by frame 300; "new game" then fades to black for a second.
constexpr const char* kNewGame = "300 move 680 293\n305 click 680 293\n";

TEST(LooseScripts, AFolderOfScriptsStandsInForTheScriptArchive) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    // The demo's own sources, with a first script of our own: a red screen and a page.
    const std::string folder = dir.Path() + "/scripts";
    fs::create_directories(folder);
    for (const auto& e : fs::directory_iterator(TESSAROY_SOURCE_DIR "/demo/script"))
        if (e.path().extension() == ".csv" || e.path().extension() == ".txt")
            fs::copy_file(e.path(), folder + "/" + e.path().filename().string());
    dir.Write("scripts/MAIN.TXT",
              "// 赤い画面\n<BgSetColor 200,0,0><UpDate Normal>\n"
              "【ミナ】\n「ここは赤い」<KW>\n#\n");
    fs::remove(folder + "/main.txt");
    std::string install = testsupport::DemoInstall(dir);
    // No script archive at all: the folder is all there is.
    std::string ini = testsupport::ReadFile(install);
    ini.replace(ini.find("SCRIPT_ARC="), 11, "SCRIPT_ARC=/nonexistent/");
    dir.Write("game/install.ini", ini);

    auto r = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--scripts",
                       folder, "--frames", "420", "--input", dir.Write("in.txt", kNewGame),
                       "--screenshot", "410:" + dir.File("loose.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    testsupport::PngImage shot = testsupport::ReadPng(dir.File("loose.png"));
    ASSERT_GT(shot.width, 0);
    EXPECT_EQ(shot.At(400, 200), 0xC80000u);

    // Without the folder the same installation has no script archive and cannot start.
    r = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames", "5"});
    EXPECT_EQ(r.status, 1) << r.err;
}

}  // namespace
