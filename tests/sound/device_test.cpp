// The real mixer on real time: a sound played into the null device, streams refilled on the
// timer thread while the main thread plays, pauses and releases them, and the sound card
// through SDL when one can be opened.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "core/error_log.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/sound_buffer.h"
#include "sound/sound_manager.h"
#include "support/audio_fixtures.h"

using namespace tessaroy;

namespace {

TEST(Device, PlaysThroughTheNullDeviceInRealTime) {
    CSoundManager manager;
    auto null = std::make_unique<NullAudioOutput>();
    // InitWith takes ownership of the device, so the raw pointer is saved first. It stays usable
    // as long as the manager keeps that device.
    NullAudioOutput* device = null.get();
    ASSERT_EQ(manager.InitWith(std::move(null)), CSoundManager::kInitOk);
    EXPECT_EQ(manager.InitWith(std::make_unique<NullAudioOutput>()),
              CSoundManager::kAlreadyInitialised);
    auto wave = fixtures::PcmWave(fixtures::PatternPcm(4410, 2), 2, 44100);  // 100 ms
    CSoundBuffer buffer;
    ASSERT_EQ(manager.CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 1), 0);
    ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
    // Polls for at most 300 sleeps of 10 ms, so a device that stops consuming fails the test after
    // about 3 seconds instead of hanging it.
    for (int i = 0; i < 300 && buffer.IsPlaying(); ++i) SleepMs(10);
    EXPECT_FALSE(buffer.IsPlaying());
    // A lower bound, since the device may run on past the last frame before the poll notices the
    // end.
    EXPECT_GE(device->FramesConsumed(), 4410u);
}

TEST(Device, NullDeviceFollowsTheVirtualClock) {
    VirtualClock clock(500);
    SetCurrentClock(&clock);
    // The reset follows the clock switch so that timers created from here on run on virtual time.
    TimerService::ResetGlobal();
    {
        CSoundManager manager;
        auto null = std::make_unique<NullAudioOutput>();
        NullAudioOutput* device = null.get();
        ASSERT_EQ(manager.InitWith(std::move(null)), CSoundManager::kInitOk);
        clock.Advance(1000);
        // One virtual second at 44,100 Hz is exactly 44,100 frames, so equality can be asked for
        // here, unlike on the real clock.
        EXPECT_EQ(device->FramesConsumed(), 44100u);
    }
    // The inner scope has already destroyed the manager. The timer service goes next, and the
    // clock last, because it is a local that nothing may use after this test.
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
    // so it outlives the hooks that hold a reference to it.
    std::atomic<int> ended{0};
    CSoundBuffer buffers[4];
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 4; ++i) {
            const auto& bytes = (i & 1) ? ogg : wave;
            // From the second round on, buffers 0 to 2 still hold the previous round's streams, so
            // creation also has to replace a live stream.
            ASSERT_EQ(manager.CreateBuffer(&buffers[i], bytes.data(),
                                           static_cast<uint32_t>(bytes.size()), 2),
                      0);
            buffers[i].SetEndHook([&](uint32_t) { ++ended; }, 0);
            buffers[i].Play(i < 2 ? 1 : 0);
        }
        SleepMs(520);
        buffers[0].Pause();
        buffers[1].SetVolume(-500);
        buffers[2].Rewind();
        SleepMs(30);
        buffers[0].Play(1);
        buffers[2].Play(0);
        buffers[3].Release();
        // 30,000 frames last about 680 ms. Buffer 2 was restarted just before, so the long wait in
        // the last round lets it run out and fire its hook at least once.
        SleepMs(round == 5 ? 2600 : 40);
    }
    for (auto& b : buffers) b.Release();
    EXPECT_EQ(manager.RegisteredCount(), 0u);
    EXPECT_GE(ended.load(), 1);
}

TEST(Device, OpensTheSoundCardWhenThereIsOne) {
    CSoundManager manager;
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
    // Released after about 50 of its 100 ms, so the sound card is still playing the buffer.
    buffer.Release();
}

// The manager is never initialised, so it has no mixer: creation returns an error and leaves the
// buffer empty, which Play then reports.
TEST(Device, WithoutADeviceEveryOperationFailsQuietly) {
    CSoundManager manager;
    auto wave = fixtures::PcmWave(fixtures::PatternPcm(100, 2), 2, 44100);
    CSoundBuffer buffer;
    EXPECT_NE(manager.CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 1), 0);
    EXPECT_EQ(buffer.Play(0), CSoundBuffer::kNoBuffer);
    EXPECT_EQ(manager.Mixer(), nullptr);
}

}  // namespace
