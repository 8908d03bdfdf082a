// Sound channels over real archives: loading from the first or second archive, volume steps
// and mute, the course and end of fades, the lowering of music under a voice, and bad sound
// data leaving a channel silent.
#include <gtest/gtest.h>

#include <cmath>

#include "archive/archive.h"
#include "archive/archive_writer.h"
#include "core/error_log.h"
#include "sound/sound_channels.h"
#include "sound_rig.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"
#include "task/task_manager.h"

using namespace tessaroy;

namespace {

constexpr int16_t kLevel = 16000;

std::vector<uint8_t> Dc(uint32_t frames) {
    return fixtures::PcmWave(std::vector<int16_t>(frames * 2, kLevel), 2, 44100);
}

class Channels : public ::testing::Test {
protected:
    void SetUp() override {
        Pack("music.arc", {{"bgm.wav", Dc(3 * 44100)}, {"short.wav", Dc(4410)}});
        Pack("se.arc", {{"se.wav", Dc(44100)},
                        {"broken.wav", {'R', 'I', 'F', 'F', 9, 9, 9, 9, 'W', 'A', 'V', 'E'}}});
        Pack("voice.arc", {{"v1.wav", Dc(22050)}});
        Pack("voice2.arc", {{"v1.wav", Dc(100)}, {"v2.wav", Dc(44100)}});
    }
    void Pack(const std::string& name, const std::vector<ArchiveEntryData>& entries) {
        auto bytes = PackArchive(entries);
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
        auto& a = archives.emplace_back(std::make_unique<CArchive>());
        a->SetKey(kArchiveKey);
        ASSERT_EQ(a->Open(dir.File(name)), 1) << name;
    }
    SoundArchives Bound() {
        return {archives[0].get(), archives[1].get(), archives[2].get(), archives[3].get()};
    }
    // One frame of the game: time moves on, the fade tasks run.
    void Frame(uint32_t ms = 33) {
        time.Advance(ms);
        tasks.RunPhase(0);
        tasks.RunPhase(1);
    }
    static int32_t DeviceVolume(CSoundChannel& c) {
        int32_t v = 1;
        if (AudioBuffer* b = c.Buffer().DeviceBuffer()) b->GetVolume(&v);
        return v;
    }
    double Heard() { return rig.Capture(4)[0]; }

    testsupport::TempDir dir;
    std::vector<std::unique_ptr<CArchive>> archives;
    VirtualTime time;
    CaptureRig rig;
    CTaskManager tasks;
};

TEST_F(Channels, LoadLooksInTheFirstArchiveThenTheSecond) {
    CScriptSoundChannels script;
    script.Bind(&rig.Manager(), &tasks, Bound());
    CSoundChannel& voice = *script.Find("VOICE02");
    EXPECT_EQ(voice.Archive(1), archives[3].get());
    ASSERT_EQ(voice.Play(2, "v1.wav", 0), CSoundChannel::kPlayOk);
    EXPECT_EQ(voice.Buffer().Size(), 44100u * 4);  // a stream: one second of ring
    EXPECT_STREQ(voice.FileName(), "v1.wav");
    ASSERT_EQ(voice.Play(1, "v2.wav", 0), CSoundChannel::kPlayOk);  // only in the second
    EXPECT_EQ(voice.Buffer().Size(), 44100u * 4);
    EXPECT_TRUE(voice.IsPlaying());
    // A name in neither archive plays nothing and leaves nothing of the old sound behind.
    EXPECT_EQ(voice.Play(2, "missing.wav", 0), CSoundChannel::kPlayOk);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.PlayLoaded(0), CSoundChannel::kPlayLoadedFailed);
    // Bad data: a silent channel and a line in the log.
    CSoundChannel& se = script[2];
    ErrorLog().Write("");
    EXPECT_EQ(se.Play(1, "broken.wav", 0), CSoundChannel::kPlayNoBuffer);
    EXPECT_FALSE(se.IsPlaying());
    EXPECT_FALSE(ErrorLog().LastMessage().empty());
    EXPECT_EQ(ScriptSoundChannelIndex("bgm03"), -1);
    EXPECT_EQ(ScriptSoundChannelIndex("Se03"), 4);
}

TEST_F(Channels, VolumeStepsAndMute) {
    CScriptSoundChannels script;
    script.Bind(&rig.Manager(), &tasks, Bound());
    CSoundChannel& bgm = script[0];
    const int32_t steps[3] = {5, 0, 0}, mutes[3] = {0, 0, 0};
    script.ApplyOptions(steps, mutes);
    ASSERT_EQ(bgm.Play(2, "bgm.wav", 1), CSoundChannel::kPlayOk);
    EXPECT_EQ(bgm.CurrentVolume(), -350);
    EXPECT_NEAR(Heard(), kLevel * std::pow(10.0, -350 / 2000.0), 1.0);
    const int32_t muted[3] = {5, 0, 0}, on[3] = {1, 0, 0};
    script.ApplyOptions(muted, on);
    EXPECT_EQ(Heard(), 0);
    EXPECT_EQ(bgm.CurrentVolume(), -350);  // the stored volume stays
    // A new sound on a muted channel is muted too.
    ASSERT_EQ(bgm.Play(2, "bgm.wav", 1), CSoundChannel::kPlayOk);
    EXPECT_EQ(Heard(), 0);
    script.ApplyOptions(muted, mutes);
    EXPECT_NEAR(Heard(), kLevel * std::pow(10.0, -350 / 2000.0), 1.0);
}

TEST_F(Channels, FadeInRisesFromMinus5000ToTheVolumeInAboutTheDuration) {
    CSoundChannel c;
    c.SetDevice(&rig.Manager(), &tasks);
    c.SetArchive(archives[0].get(), 0);
    c.ApplyVolume(0);
    int notified = 0;
    c.SetFadeNotify([&] { ++notified; });
    ASSERT_EQ(c.FadeIn(2, "bgm.wav", 1, 1, 1000), CSoundChannel::kPlayOk);
    // No burst at full volume before the fade takes over.
    EXPECT_EQ(DeviceVolume(c), -5000);
    EXPECT_NEAR(Heard(), kLevel * std::pow(10.0, -2.5), 1.0);
    EXPECT_TRUE(tasks.HasTask(&c));
    int32_t last = -5000;
    uint32_t elapsed = 0;
    while (c.Fading() && elapsed < 3000) {
        Frame();
        elapsed += 33;
        int32_t v = DeviceVolume(c);
        EXPECT_GE(v, last);
        EXPECT_LE(v, 0);
        last = v;
    }
    EXPECT_EQ(last, 0);
    EXPECT_GE(elapsed, 990u);
    EXPECT_LE(elapsed, 1033u);
    EXPECT_EQ(notified, 1);
    Frame();
    EXPECT_FALSE(tasks.HasTask(&c));  // the fade task exists only while a fade runs
    EXPECT_TRUE(c.IsPlaying());

    // Below 0 dB the rise passes the volume before its span is done: it stops there.
    c.ApplyVolume(-2000);
    c.FadeIn(2, "bgm.wav", 1, 0, 1000);
    for (elapsed = 0; c.Fading() && elapsed < 3000; elapsed += 33) {
        Frame();
        EXPECT_LE(DeviceVolume(c), -2000);
    }
    EXPECT_FALSE(c.Fading());
    EXPECT_EQ(DeviceVolume(c), -2000);
}

TEST_F(Channels, FadeOutEndsWhenTheDropReaches5000AndStops) {
    CSoundChannel c;
    c.SetDevice(&rig.Manager(), &tasks);
    c.SetArchive(archives[0].get(), 0);
    c.ApplyVolume(-700);
    ASSERT_EQ(c.Play(2, "bgm.wav", 1), CSoundChannel::kPlayOk);
    int notified = 0;
    c.SetFadeNotify([&] { ++notified; });
    c.FadeOut(1, 500);
    uint32_t elapsed = 0;
    int32_t last = -700;
    while (c.Fading() && elapsed < 3000) {
        Frame();
        elapsed += 33;
        if (c.Fading()) {
            EXPECT_LE(DeviceVolume(c), last);
            last = DeviceVolume(c);
        }
    }
    // The span is 5000 + 700 at 5700 / 500 = 11 per millisecond: the drop reaches 5000 after
    // 455 ms, in the first frame from then on.
    EXPECT_GE(elapsed, 455u);
    EXPECT_LE(elapsed, 488u);
    EXPECT_FALSE(c.IsPlaying());
    EXPECT_STREQ(c.FileName(), "");
    EXPECT_EQ(DeviceVolume(c), -700);
    EXPECT_EQ(notified, 1);
    // Nothing to fade: the fade ends at once and a waiter is let go.
    c.FadeOut(1, 500);
    EXPECT_FALSE(c.Fading());
    EXPECT_EQ(notified, 2);
    c.FadeIn(2, "missing.wav", 0, 1, 500);
    EXPECT_FALSE(c.Fading());
    EXPECT_EQ(notified, 3);
    // Restarting a fade in the frame that ended one still runs it.
    c.ApplyVolume(0);
    c.FadeIn(2, "bgm.wav", 1, 0, 300);
    c.Stop();
    c.FadeIn(2, "bgm.wav", 1, 0, 300);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(c.Fading());
    EXPECT_EQ(DeviceVolume(c), 0);
}

TEST_F(Channels, ASilentVolumeSkipsTheFadeAndAFadeOnAVanishedBufferEnds) {
    CSoundChannel c;
    c.SetDevice(&rig.Manager(), &tasks);
    c.SetArchive(archives[0].get(), 0);
    c.ApplyVolume(-6000);
    c.FadeIn(2, "bgm.wav", 1, 0, 1000);
    EXPECT_FALSE(c.Fading());
    EXPECT_TRUE(c.IsPlaying());
    c.ApplyVolume(0);
    c.FadeIn(2, "bgm.wav", 1, 0, 1000);
    EXPECT_TRUE(c.Fading());
    c.Buffer().Release();
    Frame();
    EXPECT_FALSE(c.Fading());
}

TEST_F(Channels, MusicGoesDown14DecibelsWhileAVoicePlays) {
    CScriptSoundChannels script;
    script.Bind(&rig.Manager(), &tasks, Bound());
    const int32_t steps[3] = {2, 0, 0}, mutes[3] = {0, 0, 0};
    script.ApplyOptions(steps, mutes);
    ASSERT_EQ(script[0].Play(2, "bgm.wav", 1), CSoundChannel::kPlayOk);
    script.UpdateMusicLowering(1, 2);
    EXPECT_FALSE(script.MusicLowered());
    ASSERT_EQ(script[5].Play(1, "v1.wav", 0), CSoundChannel::kPlayOk);  // half a second
    script.UpdateMusicLowering(1, 2);
    EXPECT_TRUE(script.MusicLowered());
    EXPECT_EQ(script[0].CurrentVolume(), -1540);
    EXPECT_EQ(DeviceVolume(script[1]), 1);  // nothing loaded there: untouched
    // Music at -1540 plus the voice at full volume.
    auto both = rig.Capture(10);
    EXPECT_NEAR(both[0], kLevel + kLevel * std::pow(10.0, -1540 / 2000.0), 2.0);
    script.UpdateMusicLowering(0, 2);  // the option off changes nothing
    EXPECT_EQ(script[0].CurrentVolume(), -1540);
    rig.Capture(22050);  // the voice ends
    EXPECT_FALSE(script[5].IsPlaying());
    script.UpdateMusicLowering(1, 2);
    EXPECT_FALSE(script.MusicLowered());
    EXPECT_EQ(script[0].CurrentVolume(), -140);
    EXPECT_NEAR(Heard(), kLevel * std::pow(10.0, -140 / 2000.0), 1.0);
}

TEST_F(Channels, ApplicationChannelsClickAndKeepRunningMusic) {
    CAppSoundChannels app;
    app.Bind(&rig.Manager(), &tasks, Bound());
    app.PlayMusic("bgm.wav", 0);
    ASSERT_TRUE(app.Music().IsPlaying());
    rig.Capture(10000);
    uint32_t play = 0, write = 0;
    app.Music().Buffer().DeviceBuffer()->GetCurrentPosition(&play, &write);
    app.PlayMusic("bgm.wav", 0);  // already playing: not restarted
    uint32_t again = 0;
    app.Music().Buffer().DeviceBuffer()->GetCurrentPosition(&again, &write);
    EXPECT_EQ(again, play);
    app.StopAll();
    EXPECT_FALSE(app.Music().IsPlaying());
}

}  // namespace
