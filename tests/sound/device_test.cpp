// The real mixer on real time: a sound played into the null device, streams refilled on the
// timer thread while the main thread plays, pauses and releases them, and the sound card
// through SDL when one can be opened; the recording of what a device plays into a WAVE file.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>

#include <cstdlib>

#include "core/error_log.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/sound_buffer.h"
#include "sound/sound_manager.h"
#include "support/audio_fixtures.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

TEST(Device, PlaysThroughTheNullDeviceInRealTime) {
    CSoundManager manager;
    auto null = std::make_unique<NullAudioOutput>();
    // The manager takes ownership of the device. The plain pointer is kept to read its counter and
    // is valid only as long as the manager holds the device.
    NullAudioOutput* device = null.get();
    ASSERT_EQ(manager.InitWith(std::move(null)), CSoundManager::kInitOk);
    // A second device is refused and the first stays in use, as its counter at the end of the test
    // shows.
    EXPECT_EQ(manager.InitWith(std::make_unique<NullAudioOutput>()),
              CSoundManager::kAlreadyInitialised);
    auto wave = fixtures::PcmWave(fixtures::PatternPcm(4410, 2), 2, 44100);  // 100 ms
    CSoundBuffer buffer;
    ASSERT_EQ(manager.CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 1), 0);
    ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
    // Polls for up to three seconds, far more than the 100 ms of sound, so a slow machine does not
    // fail the test while a sound that never ends still does.
    for (int i = 0; i < 300 && buffer.IsPlaying(); ++i) SleepMs(10);
    EXPECT_FALSE(buffer.IsPlaying());
    EXPECT_GE(device->FramesConsumed(), 4410u);
}

TEST(Device, NullDeviceFollowsTheVirtualClock) {
    VirtualClock clock(500);
    // The clock goes in before the timer service is reset, so the service used by the manager runs
    // on virtual time. Teardown goes the other way round: manager, timers, then the clock, which
    // is a local that must not stay installed after the test returns.
    SetCurrentClock(&clock);
    TimerService::ResetGlobal();
    {
        CSoundManager manager;
        auto null = std::make_unique<NullAudioOutput>();
        NullAudioOutput* device = null.get();
        ASSERT_EQ(manager.InitWith(std::move(null)), CSoundManager::kInitOk);
        clock.Advance(1000);
        // One virtual second at 44,100 Hz is consumed exactly. No tolerance is needed, since no
        // real time is involved.
        EXPECT_EQ(device->FramesConsumed(), 44100u);
    }
    TimerService::ResetGlobal();
    SetCurrentClock(nullptr);
}

TEST(Device, StreamsSurviveTheMainThreadPlayingPausingAndReleasing) {
    // Refills run on the timer thread at their real pace while the main thread works the
    // buffers; run under the thread sanitizer this checks the locking.
    CSoundManager manager;
    ASSERT_EQ(manager.InitWith(std::make_unique<NullAudioOutput>()), CSoundManager::kInitOk);
    auto wave = fixtures::PcmWave(fixtures::PatternPcm(30000, 2), 2, 44100);
    auto ogg = fixtures::OggVorbis(fixtures::SinePcm(30000, 2, 44100, 300, 9000), 2, 44100);
    // Atomic because the end hook can run on the timer thread. It is declared before the buffers,
    // so it outlives the hooks that refer to it.
    std::atomic<int> ended{0};
    CSoundBuffer buffers[4];
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 4; ++i) {
            // Even buffers play the PCM wave and odd ones the Ogg; the first two loop and the last
            // two play once. From the second round on, buffers 0 to 2 are created again without
            // having been released.
            const auto& bytes = (i & 1) ? ogg : wave;
            ASSERT_EQ(manager.CreateBuffer(&buffers[i], bytes.data(),
                                           static_cast<uint32_t>(bytes.size()), 2),
                      0);
            buffers[i].SetEndHook([&](uint32_t) { ++ended; }, 0);
            buffers[i].Play(i < 2 ? 1 : 0);
        }
        // Streams are refilled every 500 ms, so waking after 520 puts the calls below close to the
        // refills, where a missing lock would matter.
        SleepMs(520);
        buffers[0].Pause();
        buffers[1].SetVolume(-500);
        buffers[2].Rewind();
        SleepMs(30);
        buffers[0].Play(1);
        buffers[2].Play(0);
        buffers[3].Release();
        // The last round waits long enough for buffer 2, rewound and played once, to finish: its
        // 30,000 frames last 0.68 s, and a stream stops itself a few refills later. Buffer 3 has
        // been released before its end, so this is what the check for at least one end relies on.
        SleepMs(round == 5 ? 2600 : 40);
    }
    for (auto& b : buffers) b.Release();
    EXPECT_EQ(manager.RegisteredCount(), 0u);
    EXPECT_GE(ended.load(), 1);
}

TEST(Device, OpensTheSoundCardWhenThereIsOne) {
    CSoundManager manager;
    // Unlike InitWith, this looks for a real output. A machine without one skips the test, with
    // the logged reason in the message.
    int32_t r = manager.Init(nullptr);
    if (r != CSoundManager::kInitOk)
        GTEST_SKIP() << "no sound device: " << ErrorLog().LastMessage();
    EXPECT_TRUE(manager.Initialised());
    EXPECT_NE(manager.Output()->Name().find("sdl:"), std::string::npos);
    auto wave = fixtures::PcmWave(fixtures::SinePcm(4410, 2, 44100, 440, 3000), 2, 44100);
    CSoundBuffer buffer;
    ASSERT_EQ(manager.CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 1), 0);
    ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
    SleepMs(50);
    // Released after 50 ms of a 100 ms sound, so the buffer goes away while the card may still be
    // playing it.
    buffer.Release();
}

TEST(Device, WithoutADeviceEveryOperationFailsQuietly) {
    // InitWith is not called, so there is no mixer. Creating a buffer returns an error and playing
    // it kNoBuffer, instead of touching the null mixer.
    CSoundManager manager;
    auto wave = fixtures::PcmWave(fixtures::PatternPcm(100, 2), 2, 44100);
    CSoundBuffer buffer;
    EXPECT_NE(manager.CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 1), 0);
    EXPECT_EQ(buffer.Play(0), CSoundBuffer::kNoBuffer);
    EXPECT_EQ(manager.Mixer(), nullptr);
}

// A device that never opens, as a machine without a sound card.
class NoCard final : public IAudioOutput {
public:
    // A result other than 0 means that the device did not open. The recorder test below relies on
    // this to make it fall back to a null device.
    int32_t Open(AudioMixer*) override { return 3; }
    void Close() override {}
    std::string Name() const override { return "no card"; }
};

TEST(Device, TheRecordingHoldsExactlyWhatTheDevicePlayed) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out.wav");
    std::vector<int16_t> played;
    {
        CSoundManager manager;
        auto card = std::make_unique<CaptureAudioOutput>();
        CaptureAudioOutput* device = card.get();
        // The recorder owns the card and the manager will own the recorder. The test pulls blocks
        // through the inner card, and the recorder must write down what passes.
        auto recorder = std::make_unique<WaveCaptureOutput>(std::move(card), path);
        WaveCaptureOutput* capture = recorder.get();
        ASSERT_EQ(manager.InitWith(std::move(recorder)), CSoundManager::kInitOk);
        auto wave = fixtures::PcmWave(fixtures::PatternPcm(3000, 2), 2, 44100);
        CSoundBuffer buffer;
        ASSERT_EQ(manager.CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 1),
                  0);
        played = device->Capture(100);  // silence before the sound
        ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
        // Uneven blocks, one of only 7 frames, check that the recording has no gaps at block
        // borders. With the 100 silent frames they make 3607, and the last block runs 507 frames
        // past the end of the sound.
        for (uint32_t n : {1000u, 7u, 2500u}) {
            auto block = device->Capture(n);
            played.insert(played.end(), block.begin(), block.end());
        }
        EXPECT_EQ(capture->FramesWritten(), 3607u);
        // The file is read only after closing, when the recording is complete.
        capture->Close();
        EXPECT_TRUE(capture->Ok());
        const auto file = testsupport::ReadSoundCapture(path);
        ASSERT_TRUE(file.whole) << file.why;
        EXPECT_EQ(file.samples, played);
        // The 100 silent frames are 200 interleaved samples, so index 200 is the left sample of
        // the first frame of the sound.
        EXPECT_EQ(file.samples[2 * 100], fixtures::PatternSample(0));
        buffer.Release();
    }
    // The manager closes its device again as it goes: the file stays as it was.
    EXPECT_EQ(testsupport::ReadSoundCapture(path).samples, played);
}

TEST(Device, TheRecordingFollowsTheVirtualClockWithoutASoundCard) {
    testsupport::TempDir dir;
    VirtualClock clock(500);
    SetCurrentClock(&clock);
    TimerService::ResetGlobal();
    {
        // The inner scope destroys the manager, and with it closes the recording, before the file
        // is read and before the clock is taken away.
        CSoundManager manager;
        auto recorder =
            std::make_unique<WaveCaptureOutput>(std::make_unique<NoCard>(), dir.File("a.wav"));
        WaveCaptureOutput* capture = recorder.get();
        ASSERT_EQ(manager.InitWith(std::move(recorder)), CSoundManager::kInitOk);
        // The card refused to open, so the recorder's name shows the null device that took its
        // place and now sets the pace.
        EXPECT_NE(capture->Name().find("null"), std::string::npos) << capture->Name();
        clock.Advance(1000);
        EXPECT_EQ(capture->FramesWritten(), 44100u);
    }
    TimerService::ResetGlobal();
    SetCurrentClock(nullptr);
    const auto file = testsupport::ReadSoundCapture(dir.File("a.wav"));
    ASSERT_TRUE(file.whole) << file.why;
    EXPECT_EQ(file.Frames(), 44100u);
    EXPECT_EQ(file.Peak(0, 1000), 0);
}

TEST(Device, TheRecordingBesideTheNullDeviceInRealTime) {
    // The device's timer thread writes while the main thread plays and asks; run under the
    // thread sanitizer this checks the recorder's locking.
    testsupport::TempDir dir;
    {
        CSoundManager manager;
        auto recorder = std::make_unique<WaveCaptureOutput>(std::make_unique<NullAudioOutput>(),
                                                            dir.File("rt.wav"));
        WaveCaptureOutput* capture = recorder.get();
        ASSERT_EQ(manager.InitWith(std::move(recorder)), CSoundManager::kInitOk);
        auto wave = fixtures::PcmWave(fixtures::PatternPcm(4410, 2), 2, 44100);
        CSoundBuffer buffer;
        ASSERT_EQ(manager.CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 1),
                  0);
        ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
        // Waits for both conditions, up to three seconds: the sound has ended, and 8820 frames, a
        // fifth of a second, have been recorded.
        for (int i = 0; i < 300 && (buffer.IsPlaying() || capture->FramesWritten() < 8820); ++i)
            SleepMs(10);
        buffer.Release();
    }
    const auto file = testsupport::ReadSoundCapture(dir.File("rt.wav"));
    ASSERT_TRUE(file.whole) << file.why;
    // In real time the sound's starting point in the file varies, so the pattern is searched for.
    // A negative result means it was not found.
    EXPECT_GE(file.Find(fixtures::PatternPcm(4410, 2), 0, 1e9), 0) << "the sound is not in it";
}

TEST(Device, ARecordingThatCannotBeWrittenIsReported) {
    // A folder that does not exist: the device is not opened at all.
    testsupport::TempDir dir;
    CSoundManager manager;
    auto recorder = std::make_unique<WaveCaptureOutput>(std::make_unique<CaptureAudioOutput>(),
                                                        dir.File("none/out.wav"));
    // The manager was never initialised and its mixer is null, which is refused with 1. The second
    // attempt has a mixer, so the missing folder is what stops it.
    EXPECT_EQ(recorder->Open(manager.Mixer()), 1) << "no mixer";
    AudioMixer mixer;
    EXPECT_EQ(recorder->Open(&mixer), WaveCaptureOutput::kFileError);
    // A full disk: the writes fail, and the recorder says so once it is closed.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    auto card = std::make_unique<CaptureAudioOutput>();
    CaptureAudioOutput* device = card.get();
    WaveCaptureOutput full(std::move(card), "/dev/full");
    ASSERT_EQ(full.Open(&mixer), 0);
    // Twenty seconds of stereo are about 3.5 MB, far more than file buffering would hold back, so
    // real writes take place and fail.
    for (int i = 0; i < 20; ++i) device->Capture(44100);
    full.Close();
    EXPECT_FALSE(full.Ok());
}

}  // namespace
