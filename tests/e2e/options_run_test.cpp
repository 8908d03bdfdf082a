// The option dialog and the version box in whole runs driven by dialog lines: a change made in
// the dialog is kept in the system data's file at once and survives a restart; cancel changes
// nothing; the O key opens the font page at the title.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/system_data.h"
#include "support/program_run.h"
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

}  // namespace
