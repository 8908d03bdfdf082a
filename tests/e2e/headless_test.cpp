// The whole program, run headless on a tiny game: the frame schedule on the virtual clock,
// frame dumps, the start-up checks, the close box with both answers, scripted input and the
// install command.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "support/tiny_game.h"

using namespace tessaroy;

namespace {

// Starts the built program as a child process on a small game made in a temporary folder, and
// judges each run by its exit status, the text it left on standard error and the files it wrote.
// The message boxes and the closing "headless: N frames" summary both appear in that text, so the
// tests tell from it which question was asked and at which frame the run ended. The fixture's
// members build on one another: the folder comes first, the user directories and the installation
// inside it follow. Where timing matters, a test feeds events through an input file, each line
// naming the frame at which its event happens.
class Headless : public ::testing::Test {
protected:
    std::vector<std::string> Args(std::vector<std::string> extra) {
        // The fixture's installation is always named here, so tests about a missing installation
        // or the user's own file build their argument lists themselves.
        std::vector<std::string> a = {e2e::ProgramPath(), "--headless", "--install-file", install};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    // Width and height from a PNG's header.
    static std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes) {
        // The signature takes 8 bytes, the first chunk's length and type 8 more, then width and
        // height 4 each: 24 in all. Anything shorter or without the signature gives 0 x 0, which
        // fails the callers' size check.
        if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
        auto be = [&](size_t at) {
            // Each byte becomes unsigned before it is widened, or one of 0x80 and above could be
            // sign-extended. The bytes 00 00 03 20 give 3 x 256 + 32 = 800.
            return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
                   (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
        };
        return {be(16), be(20)};
    }
    // Declared first because the next two members use it in their initialisers; it is also
    // destroyed last.
    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    std::string install = testsupport::MakeTinyGame(dir);
};

TEST_F(Headless, ThreeHundredFramesKeepTheThirtyFrameScheduleExactly) {
    auto r = e2e::Run(Args({"--frames", "300", "--screenshot", "1:" + dir.File("first.png"),
                            "--screenshot", "300:" + dir.File("last.png")}));
    // The match runs from the frame count to the line's end: 300 frames at 30 a second are 10000
    // ms, and one millisecond more or less fails.
    EXPECT_EQ(r.status, 0) << r.err;
    // Frame k ends at floor(k x 65,536,000 / 30 / 65,536) ms plus the loop's 1 ms sleep: the
    // virtual clock started at 0 and start-up took no time on it.
    EXPECT_NE(r.err.find("headless: 300 frames, 10000 ms\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("messagebox"), std::string::npos) << r.err;
    EXPECT_EQ(PngSize(testsupport::ReadFile(dir.File("first.png"))), std::make_pair(800u, 600u));
    EXPECT_EQ(PngSize(testsupport::ReadFile(dir.File("last.png"))), std::make_pair(800u, 600u));
}

TEST_F(Headless, AMissingInstallationIsReportedAndFails) {
    auto r = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", dir.File("none.ini"),
                       "--frames", "5"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(
        r.err.find(
            "messagebox: 『テッサロイ』: 『テッサロイ』がインストールされていません。 -> ok\n"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("headless:"), std::string::npos) << "no frame ran";
}

TEST_F(Headless, ASecondStartWhileTheFirstRunsEndsAtOnceWithoutAWord) {
    // No frame limit is given, so this copy keeps running until the signal below.
    e2e::Background first(Args({}));
    // Waits at most 500 x 10 ms = 5 s for the lock; a second copy started sooner could take it
    // first.
    for (int i = 0; i < 500 && !CInstanceLock::IsHeld("tessaroy_app"); ++i) usleep(10000);
    ASSERT_TRUE(CInstanceLock::IsHeld("tessaroy_app")) << "the first copy did not start";
    auto second = e2e::Run(Args({"--frames", "5"}), 10);
    EXPECT_EQ(second.status, 3);
    EXPECT_EQ(second.err, "");
    // An interrupt ends the first copy through its normal shutdown.
    EXPECT_EQ(first.Stop(SIGTERM), 0);
    EXPECT_FALSE(CInstanceLock::IsHeld("tessaroy_app"));
}

TEST_F(Headless, TheLauncherRunningKeepsTheGameFromStarting) {
    CInstanceLock launcher;
    // The test process holds this lock itself, so no launcher has to be started.
    ASSERT_TRUE(launcher.Acquire("tessaroy_menu"));
    auto r = e2e::Run(Args({"--frames", "5"}));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("起動メニューを終了して再度起動して下さい。 -> ok"), std::string::npos)
        << r.err;
}

TEST_F(Headless, TheCloseBoxAsksAndTheAnswerDecides) {
    std::string input = dir.Write("input.txt", "# close at frame 3\n3 close\n");
    auto cancel = e2e::Run(Args({"--input", input, "--answer", "cancel", "--frames", "20"}));
    EXPECT_EQ(cancel.status, 0);
    EXPECT_NE(
        cancel.err.find(
            "messagebox: 『テッサロイ』: 『テッサロイ』を終了します、宜しいですか？ -> cancel\n"),
        std::string::npos)
        << cancel.err;
    // After "cancel" the run goes on to its full 20 frames; after "ok" below it ends at frame 3.
    EXPECT_NE(cancel.err.find("headless: 20 frames"), std::string::npos) << cancel.err;
    // Without --answer the box is answered with ok.
    auto ok = e2e::Run(Args({"--input", input, "--frames", "20"}));
    EXPECT_EQ(ok.status, 0);
    EXPECT_NE(ok.err.find("-> ok\n"), std::string::npos);
    EXPECT_NE(ok.err.find("headless: 3 frames"), std::string::npos) << ok.err;
}

TEST_F(Headless, AltF4AsksLikeTheCloseBox) {
    std::string input = dir.Write("input.txt", "3 alt F4\n");
    auto r = e2e::Run(Args({"--input", input, "--frames", "20"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("を終了します、宜しいですか？ -> ok\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("headless: 3 frames"), std::string::npos) << r.err;
}

TEST_F(Headless, MenuCommandsAndAltEnterArriveFromTheInputFile) {
    // Alt+Enter at frame 2 must leave the run going: the question comes from the command at frame
    // 4, and the summary counts 4 frames, not 50.
    std::string input = dir.Write("input.txt", "2 alt RETURN\n4 command 40013\n");
    auto r = e2e::Run(Args({"--input", input, "--frames", "50", "--log", dir.File("log.txt")}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("を終了します、宜しいですか？ -> ok"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("headless: 4 frames"), std::string::npos) << r.err;
    // The log was switched on: its start-up lines are there.
    std::string log = testsupport::ReadFile(dir.File("log.txt"));
    EXPECT_NE(log.find(" : CreateWindow\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" : CDraw Initalized\n"), std::string::npos) << log;
}

TEST_F(Headless, UsageMistakesAreRefusedBeforeStarting) {
    std::string input = dir.Write("bad.txt", "1 jump\n");
    // Neither run here has a frame limit, as the program has to refuse before its first frame.
    auto bad = e2e::Run(Args({"--input", input}));
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("line 1: unknown event jump"), std::string::npos) << bad.err;
    auto unknown = e2e::Run(Args({"--no-such-option"}));
    EXPECT_EQ(unknown.status, 2);
}

TEST_F(Headless, TheInstallCommandLetsTheGameRunFromTheUsersFile) {
    auto inst = e2e::Run({e2e::ProgramPath(), "--install", dir.File("game")});
    EXPECT_EQ(inst.status, 0) << inst.err;
    EXPECT_NE(testsupport::ReadFile(dir.File("config/tessaroy/install.ini"))
                  .find("INSTALL_PATH=" + dir.File("game")),
              std::string::npos);
    // With no --install-file, the program can find the game only through the file the install
    // command has just written.
    auto r = e2e::Run({e2e::ProgramPath(), "--headless", "--frames", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("headless: 3 frames"), std::string::npos) << r.err;
}

}  // namespace
