// Stream buffers on the capture device and the virtual clock: the refill every half second
// keeps the ring exact across wraps and loop seams, pauses resume where they stopped, and a
// non-looping stream goes silent and stops itself.
#include <gtest/gtest.h>

#include <cstring>

#include "sound/ogg_vorbis.h"
#include "sound/sound_buffer.h"
#include "sound_rig.h"
#include "support/audio_fixtures.h"

using namespace tessaroy;

namespace {

constexpr uint32_t kHalf = 22050;  // frames in one refill period

class Stream : public ::testing::Test {
protected:
    // Captures `frames` and checks them against the expected stereo frames from `expect`, from
    // frame `at` on (wrapping at `length` when looping, silence after it otherwise).
    void Expect(const std::vector<int16_t>& expect, uint32_t length, uint64_t& at, uint32_t frames,
                bool loop) {
        auto got = rig.Capture(frames);
        for (uint32_t i = 0; i < frames; ++i, ++at) {
            uint64_t f = loop ? at % length : at;
            int16_t l = f < length ? expect[2 * f] : 0;
            int16_t r = f < length ? expect[2 * f + 1] : 0;
            ASSERT_EQ(got[2 * i], l) << "frame " << at;
            ASSERT_EQ(got[2 * i + 1], r) << "frame " << at;
        }
    }

    VirtualTime time;
    CaptureRig rig;
    CSoundBuffer buffer;
};

TEST_F(Stream, PcmPlaysExactlyAcrossWrapsAndTheLoopSeam) {
    const uint32_t length = 110250;  // 2.5 s: the seam falls inside a refill
    auto pcm = fixtures::PatternPcm(length, 2);
    auto wave = fixtures::PcmWave(pcm, 2, 44100);
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 2), 0);
    EXPECT_EQ(rig.Manager().RegisteredCount(), 1u);
    EXPECT_EQ(buffer.Size(), 44100u * 4);
    ASSERT_EQ(buffer.Play(1), CSoundBuffer::kPlayed);
    EXPECT_EQ(buffer.Play(1), CSoundBuffer::kAlreadyPlaying);
    uint64_t at = 0;
    for (int period = 0; period < 14; ++period) {
        Expect(pcm, length, at, kHalf, true);
        time.Advance(500);
    }
    EXPECT_TRUE(buffer.IsPlaying());
    buffer.Release();
    EXPECT_EQ(rig.Manager().RegisteredCount(), 0u);
}

TEST_F(Stream, WithoutLoopItGoesSilentAndStopsItselfOnTheThirdRefillAfterTheEnd) {
    const uint32_t length = 52920;  // 1.2 s
    auto pcm = fixtures::PatternPcm(length, 2);
    auto wave = fixtures::PcmWave(pcm, 2, 44100);
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 2), 0);
    int ended = 0;
    uint32_t endValue = 0;
    buffer.SetEndHook([&](uint32_t v) { ++ended, endValue = v; }, 77);
    ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
    uint64_t at = 0;
    for (int period = 0; period < 3; ++period) {
        Expect(pcm, length, at, kHalf, false);
        EXPECT_TRUE(buffer.IsPlaying()) << period;
        time.Advance(500);
    }
    EXPECT_FALSE(buffer.IsPlaying());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(endValue, 77u);
    time.Advance(2000);
    EXPECT_EQ(ended, 1);
    // Rewound: it plays again from the start.
    at = 0;
    ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
    Expect(pcm, length, at, kHalf, false);
}

TEST_F(Stream, AnEndInTheWrappedPartOfARefillCountsAsTheEnd) {
    // Refills of 30000 frames into the 44100-frame ring: the second wraps round the ring's end,
    // and the sound ends inside its wrapped part.
    const uint32_t length = 44100 + 30000 + 14100 + 5000;
    auto pcm = fixtures::PatternPcm(length, 2);
    auto wave = fixtures::PcmWave(pcm, 2, 44100);
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 2), 0);
    int ended = 0;
    buffer.SetEndHook([&](uint32_t) { ++ended; }, 0);
    ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
    uint64_t at = 0;
    // Ends seen at refills 2 and 3; the third, at refill 4, stops the buffer.
    for (int refill = 1; refill <= 4; ++refill) {
        Expect(pcm, length, at, 30000, false);
        time.Advance(500);
        EXPECT_EQ(buffer.IsPlaying(), refill < 4) << refill;
    }
    EXPECT_EQ(ended, 1);
}

TEST_F(Stream, EightBitPcmEndsInSilence) {
    // Mono and stereo: the mixer widens a byte b to (b - 128) * 256 on both sides.
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const uint32_t length = 30000;  // 0.68 s: the end falls inside the second refill
        std::vector<uint8_t> bytes(static_cast<size_t>(length) * channels);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 % 251 + 2);
        std::vector<int16_t> expect(static_cast<size_t>(length) * 2);
        for (uint32_t f = 0; f < length; ++f)
            for (int c = 0; c < 2; ++c)
                expect[2 * f + c] = static_cast<int16_t>(
                    (bytes[static_cast<size_t>(f) * channels + (channels == 2 ? c : 0)] - 128) *
                    256);
        auto wave = fixtures::Pcm8Wave(bytes, channels, 44100);
        CSoundBuffer b;
        ASSERT_EQ(
            rig.Manager().CreateBuffer(&b, wave.data(), static_cast<uint32_t>(wave.size()), 2), 0);
        ASSERT_EQ(b.Play(0), CSoundBuffer::kPlayed);
        uint64_t at = 0;
        for (int period = 0; period < 3; ++period) {
            Expect(expect, length, at, kHalf, false);
            time.Advance(500);
        }
        EXPECT_FALSE(b.IsPlaying());
    }
}

TEST_F(Stream, PauseResumesWhereItStoppedAndMovesTheStartTime) {
    const uint32_t length = 3 * 44100;
    auto pcm = fixtures::PatternPcm(length, 2);
    auto wave = fixtures::PcmWave(pcm, 2, 44100);
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 2), 0);
    ASSERT_EQ(buffer.Play(1), CSoundBuffer::kPlayed);
    const uint32_t started = buffer.StartTime();
    uint64_t at = 0;
    Expect(pcm, length, at, 10000, true);
    ASSERT_EQ(buffer.Pause(), 0);
    EXPECT_EQ(buffer.Pause(), 1);
    time.Advance(700);  // a refill falls in the pause and leaves the ring alone
    auto silent = rig.Capture(1000);
    for (int16_t s : silent) ASSERT_EQ(s, 0);
    ASSERT_EQ(buffer.Play(1), CSoundBuffer::kPlayed);
    EXPECT_EQ(buffer.StartTime(), started + 700);
    Expect(pcm, length, at, kHalf - 10000, true);
    time.Advance(300);
    for (int period = 0; period < 8; ++period) {
        Expect(pcm, length, at, kHalf, true);
        time.Advance(500);
    }
}

TEST_F(Stream, ShortLoopingOggHasNoSilenceAtTheSeam) {
    const uint32_t length = 13230;  // 0.3 s: the whole sound fits in the ring three times
    auto ogg = fixtures::OggVorbis(fixtures::SinePcm(length, 2, 44100, 441, 12000), 2, 44100);
    COggVorbis reference;
    ASSERT_EQ(reference.Open(ogg.data(), static_cast<uint32_t>(ogg.size())), COggVorbis::kOpenOk);
    std::vector<int16_t> decoded(length * 2);
    reference.CopyPcm(reinterpret_cast<uint8_t*>(decoded.data()), length * 4, 0);
    ASSERT_EQ(rig.Manager().CreateBuffer(&buffer, ogg.data(), static_cast<uint32_t>(ogg.size()), 2),
              0);
    ASSERT_EQ(buffer.Play(1), CSoundBuffer::kPlayed);
    uint64_t at = 0;
    for (int period = 0; period < 6; ++period) {
        Expect(decoded, length, at, kHalf, true);
        time.Advance(500);
    }
}

TEST_F(Stream, CompressedStreamsKeepLooping) {
    // An MP3 and an ADPCM wave of 0.4 s, looped for four seconds: every tenth of a second is
    // heard (the MP3 encoder's own padding at the seam is shorter than that).
    auto tone = fixtures::SinePcm(17640, 2, 44100, 500, 10000);
    std::vector<std::vector<uint8_t>> sounds;
    auto mp3 = fixtures::Mp3(tone, 2, 44100);
    if (!mp3.empty()) sounds.push_back(mp3);
    if (auto adpcm = fixtures::CompressedWave("adpcm_ima_wav", tone, 2, 44100))
        sounds.push_back(*adpcm);
    for (auto& bytes : sounds) {
        CSoundBuffer b;
        ASSERT_EQ(
            rig.Manager().CreateBuffer(&b, bytes.data(), static_cast<uint32_t>(bytes.size()), 2),
            0);
        ASSERT_EQ(b.Play(1), CSoundBuffer::kPlayed);
        for (int period = 0; period < 8; ++period) {
            auto got = rig.Capture(kHalf);
            for (uint32_t w = 0; w < 5; ++w)
                ASSERT_GT(Rms(got, 0, w * 4410, (w + 1) * 4410), 2000) << period;
            time.Advance(500);
        }
        EXPECT_TRUE(b.IsPlaying());
    }
}

TEST_F(Stream, ARefillThatFindsNothingPlayedLeavesTheRingAlone) {
    const uint32_t length = 4 * 44100;
    auto pcm = fixtures::PatternPcm(length, 2);
    auto wave = fixtures::PcmWave(pcm, 2, 44100);
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 2), 0);
    ASSERT_EQ(buffer.Play(1), CSoundBuffer::kPlayed);
    uint64_t at = 0;
    Expect(pcm, length, at, 1000, true);
    // The output stalls for two seconds (a suspended device): the refills must not write over
    // the second of audio that has not been heard yet.
    time.Advance(2000);
    Expect(pcm, length, at, kHalf, true);
}

}  // namespace
