// Whole runs listened to: the recording of --capture-audio (whole at the end of a run, on the
// virtual clock's time line, its failure reported) and the demo's music gallery heard through
// it (a clicked track plays, a second click on it stops it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/demo_game.h"
#include "support/program_run.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"

namespace {

using testsupport::HeadlessFrameEndMs;
using testsupport::SoundCapture;

class SoundRun : public testing::Test {
protected:
    // The demo, headless, for `frames` frames with `input`, recorded.
    SoundCapture PlayDemo(const std::string& input, uint64_t frames) {
        const std::string install = testsupport::DemoInstall(dir);
        result = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames",
                           std::to_string(frames), "--input", dir.Write("input.txt", input),
                           "--capture-audio", dir.File("out.wav")});
        return testsupport::ReadSoundCapture(dir.File("out.wav"));
    }

    testsupport::TempDir dir;
    testsupport::ScopedUserDirs userDirs{dir};
    e2e::Result result;
};

TEST_F(SoundRun, TheRecordingIsWholeAtTheEndOfTheRunAndFollowsTheVirtualClock) {
    // The title music starts a few seconds in, after the logos.
    const SoundCapture c = PlayDemo("", 400);
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(c.whole) << c.why;
    // The device takes the stream in slices of 10 ms of the clock.
    EXPECT_NEAR(c.Frames() / 44.1, HeadlessFrameEndMs(400), 10.0);
    EXPECT_EQ(c.Peak(0, 1000), 0);
    EXPECT_GT(c.Rms(HeadlessFrameEndMs(350), HeadlessFrameEndMs(400)), 500.0);
}

TEST_F(SoundRun, ARecordingThatCannotBeMadeFailsTheRun) {
    const std::string install = testsupport::DemoInstall(dir);
    auto r = e2e::Run({e2e::ProgramPath(), "--headless", "--install-file", install, "--frames",
                       "50", "--capture-audio", dir.File("no/such/folder/out.wav")});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write the audio capture"), std::string::npos) << r.err;
    auto usage = e2e::Run({e2e::ProgramPath(), "--headless", "--capture-audio"});
    EXPECT_EQ(usage.status, 2) << usage.err;
}

TEST_F(SoundRun, TheMusicGalleryPlaysAClickedTrackAndASecondClickStopsIt) {
    // The music gallery from the title's menu (up by frame 300) is running by frame 430; its
    // first slot (bgm01.ogg, the first line of bgm.csv) is clicked at 450 and again at 600.
    const uint64_t kFirst = 450, kSecond = 600, kEnd = 700;
    const std::string input = "300 move 680 499\n305 click 680 499\n" + std::to_string(kFirst) +
                              " click 500 133\n" + std::to_string(kSecond) + " click 500 133\n";
    const SoundCapture c = PlayDemo(input, kEnd);
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(c.whole) << c.why;
    const std::vector<int16_t> track =
        testsupport::DecodeOggFile(TESSAROY_BINARY_DIR "/demo/assets/bgm/bgm01.ogg");
    ASSERT_GT(track.size(), 2u * 44100);
    // A stretch from 0.1 s into the track, heard sample for sample (the only sound then, at
    // full volume).
    const std::vector<int16_t> excerpt(track.begin() + 2 * 4410, track.begin() + 2 * 13230);
    const double first = HeadlessFrameEndMs(kFirst), second = HeadlessFrameEndMs(kSecond);
    EXPECT_GT(c.Rms(first - 1000, first), 300.0) << "the gallery's own music before the click";
    const int64_t at = c.Find(excerpt, 0, second);
    ASSERT_GE(at, 0) << "the clicked track is not heard";
    const double startMs = (at - 4410) / 44.1;
    EXPECT_GT(startMs, first) << "the track started before its click";
    EXPECT_LT(startMs, first + 500);
    // Stopped by the second click: silence from a few frames on to the end.
    EXPECT_GT(c.Rms(second - 1000, second), 300.0);
    EXPECT_EQ(c.Peak(HeadlessFrameEndMs(kSecond + 5), HeadlessFrameEndMs(kEnd)), 0);
}

}  // namespace
