// A session recorded in a real window replays headless to the same screens: the demo's title is
// played under a virtual X server with synthetic mouse input (xdotool), recorded with --record,
// and replayed with --headless --input; the screenshots of both runs are the same files, and a
// replay without the recorded input is not (the input made the difference). Skipped where
// xvfb-run or xdotool is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/demo_game.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

using testsupport::DemoInstall;

TEST(RecordReplay, ASessionRecordedInAWindowReplaysHeadlessToTheSameScreens) {
    if (!e2e::HaveTool("xvfb-run") || !e2e::HaveTool("Xvfb") || !e2e::HaveTool("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is missing";
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};  // its own lock, away from other runs
    const std::string install = DemoInstall(dir);
    const std::string rec = dir.File("session.txt");
    // 360 frames at 30 a second; the title menu is up after about 8 seconds, and the mouse then
    // moves onto its buttons and stays on the second (the menu bar is above the picture).
    std::string script =
        dir.Write("play.sh",
                  "unset SDL_VIDEODRIVER\n"
                  "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                  "\"$1\" --install-file \"$2\" --pixel-format 8888 --frames 360 --record \"$3\" "
                  "--screenshot 340:\"$4\"/a340.png --screenshot 359:\"$4\"/a359.png &\n"
                  "sleep 2\n"
                  "w=$(timeout 30 xdotool search --sync --onlyvisible --name . | head -1)\n"
                  "sleep 7\n"
                  "xdotool mousemove --window \"$w\" 680 330; sleep 0.5\n"
                  "xdotool mousemove --window \"$w\" 680 380; sleep 0.3\n"
                  "xdotool mousemove --window \"$w\" 680 367\n"
                  "wait $!\n");
    auto r = e2e::Run({"/bin/sh", "-c",
                       "xvfb-run -a -s '-screen 0 1024x768x24' /bin/bash \"$0\" \"$1\" \"$2\" "
                       "\"$3\" \"$4\"",
                       script, e2e::ProgramPath(), install, rec, dir.Path()},
                      120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string session = testsupport::ReadFile(rec);
    ASSERT_NE(session.find(" msg 512 "), std::string::npos) << "no mouse move recorded:\n"
                                                            << session;
    ASSERT_NE(session.find(" clock "), std::string::npos) << session;

    auto replay = [&](const std::string& input, const std::string& prefix) {
        return e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install,
                         "--pixel-format", "8888", "--frames", "360", "--input", input,
                         "--screenshot", "340:" + dir.File(prefix + "340.png"), "--screenshot",
                         "359:" + dir.File(prefix + "359.png")});
    };
    r = replay(rec, "b");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* n : {"340", "359"})
        EXPECT_TRUE(testsupport::ReadFile(dir.File(std::string("a") + n + ".png")) ==
                    testsupport::ReadFile(dir.File(std::string("b") + n + ".png")))
            << "frame " << n << " differs between the window and its replay";

    // The same times without the player's input: the hovered button is not lit.
    std::string clockOnly;
    for (size_t at = 0; at < session.size();) {
        size_t nl = session.find('\n', at);
        std::string line = session.substr(at, nl - at);
        if (line.find(" msg ") == std::string::npos) clockOnly += line + "\n";
        at = nl == std::string::npos ? session.size() : nl + 1;
    }
    r = replay(dir.Write("clock-only.txt", clockOnly), "c");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(testsupport::ReadFile(dir.File("a359.png")) ==
                 testsupport::ReadFile(dir.File("c359.png")))
        << "the recorded input changed nothing on the screen";
}

TEST(RecordReplay, ARecordingThatCannotBeWrittenIsAUsageError) {
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    auto r = e2e::Run({e2e::ProgramPath(), "--install-file", DemoInstall(dir), "--frames", "1",
                       "--record", dir.File("no/such/folder/session.txt")});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

}  // namespace
