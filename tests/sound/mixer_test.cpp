// The mixer and its buffers: exact samples at unity, gain and pan in decibels, resampling,
// locks that wrap, loss and restore.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio_mixer.h"
#include "platform/audio_output.h"
#include "support/audio_fixtures.h"

using namespace tessaroy;

namespace {

// Builds a 16-bit buffer holding exactly the given interleaved samples. The checks are EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<AudioBuffer> MakeBuffer(AudioMixer& mixer, const std::vector<int16_t>& pcm,
                                        int channels, uint32_t rate) {
    std::unique_ptr<AudioBuffer> b;
    WaveFormat f = WaveFormat::Pcm(static_cast<uint16_t>(channels), rate, 16);
    EXPECT_EQ(mixer.CreateBuffer(f, static_cast<uint32_t>(pcm.size() * 2), 0, &b), kAudioOk);
    uint8_t *p1, *p2;
    uint32_t n1, n2;
    // With the entire-buffer flag, the zero offset and size do not matter: the first part covers
    // the whole buffer, so one copy of n1 bytes fills it.
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, kAudioLockEntireBuffer), kAudioOk);
    std::memcpy(p1, pcm.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), kAudioOk);
    return b;
}

// Renders 6000 frames from a 5000-frame source: the first 10,000 samples must match exactly, the
// other 2000 must be zero, and the playing bit must have cleared itself.
TEST(Mixer, UnitySourceComesOutBitForBitAndOneShotStops) {
    AudioMixer mixer;
    auto pcm = fixtures::PatternPcm(5000, 2);
    auto b = MakeBuffer(mixer, pcm, 2, 44100);
    ASSERT_EQ(b->Play(0), kAudioOk);
    std::vector<int16_t> out(6000 * 2);
    mixer.Render(out.data(), 6000);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin()));
    for (size_t i = pcm.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0);
    uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status & kAudioStatusPlaying, 0u);
}

TEST(Mixer, StopKeepsThePositionAndCursorsFollowPlay) {
    AudioMixer mixer;
    // The write cursor runs this many frames ahead of the play cursor while the buffer plays.
    mixer.SetWriteLead(100);
    auto pcm = fixtures::PatternPcm(4000, 2);
    auto b = MakeBuffer(mixer, pcm, 2, 44100);
    b->Play(kAudioPlayLooping);
    std::vector<int16_t> out(1000 * 2);
    mixer.Render(out.data(), 1000);
    uint32_t play, write;
    b->GetCurrentPosition(&play, &write);
    // Cursors count bytes, at 4 per stereo 16-bit frame: 1000 rendered frames give 4000, and the
    // lead of 100 frames adds 400.
    EXPECT_EQ(play, 4000u);
    EXPECT_EQ(write, 4400u);
    b->Stop();
    b->GetCurrentPosition(&play, &write);
    // A stopped buffer has no write lead, so both cursors meet.
    EXPECT_EQ(write, play);
    // Rendering while the buffer is stopped must not move its position. Otherwise the next Play
    // would not resume at frame 1000, which is sample 2000 of the interleaved data.
    mixer.Render(out.data(), 1000);
    b->Play(kAudioPlayLooping);
    mixer.Render(out.data(), 1000);
    EXPECT_EQ(out[0], pcm[2000]);
    // Looping wraps to the first frame.
    std::vector<int16_t> more(2500 * 2);
    mixer.Render(more.data(), 2500);
    // Playback has reached frame 2000 of 4000, so the next 2000 frames finish the pass and output
    // frame 2000 is source frame 0 again.
    EXPECT_EQ(more[2 * 2000], pcm[0]);
}

// Volume and pan are in hundredths of a decibel, so the gain is 10^(value/2000). A volume of -600
// gives about 0.501, turning 20,000 into about 10,024. Positive pan lowers the left channel and
// negative pan the right, and the loss adds to the volume: -600 with -1200 leaves the right at -18
// dB, about 2518. At -10000 the gain is zero outright.
TEST(Mixer, GainAndPanFollowDecibels) {
    struct Case {
        int32_t volume, pan;
        double left, right;  // expected gain
    };
    const Case cases[] = {
        {0, 0, 1.0, 1.0},
        {-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
        {-2000, 0, 0.1, 0.1},
        {-10000, 0, 0.0, 0.0},
        {0, -10000, 1.0, 0.0},
        {0, 3000, std::pow(10.0, -1.5), 1.0},
        {-600, -1200, std::pow(10.0, -0.3), std::pow(10.0, -0.9)},
    };
    for (const Case& c : cases) {
        AudioMixer mixer;
        // A constant level makes each output sample a direct reading of the channel's gain.
        std::vector<int16_t> pcm(2000 * 2, 20000);
        auto b = MakeBuffer(mixer, pcm, 2, 44100);
        ASSERT_EQ(b->SetVolume(c.volume), kAudioOk);
        ASSERT_EQ(b->SetPan(c.pan), kAudioOk);
        b->Play(0);
        std::vector<int16_t> out(100 * 2);
        mixer.Render(out.data(), 100);
        EXPECT_NEAR(out[0], 20000 * c.left, 1.0) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], 20000 * c.right, 1.0) << c.volume << " " << c.pan;
    }
    AudioMixer mixer;
    std::unique_ptr<AudioBuffer> b;
    mixer.CreateBuffer(WaveFormat::Pcm(2, 44100, 16), 400, 0, &b);
    // Volume can only attenuate, so 0 is its upper limit and -10000 its lower. Pan runs from
    // -10000 to 10000. One step outside is refused.
    EXPECT_EQ(b->SetVolume(1), kAudioErrInvalidParam);
    EXPECT_EQ(b->SetVolume(-10001), kAudioErrInvalidParam);
    EXPECT_EQ(b->SetPan(10001), kAudioErrInvalidParam);
}

TEST(Mixer, ResamplesMonoAndEightBitSources) {
    AudioMixer mixer;
    // 22,050 Hz mono: every source frame lasts two output frames, halfway frames interpolate.
    std::vector<int16_t> ramp(1000);
    for (int i = 0; i < 1000; ++i) ramp[i] = static_cast<int16_t>(i * 10);
    auto b = MakeBuffer(mixer, ramp, 1, 22050);
    b->Play(0);
    std::vector<int16_t> out(2000 * 2 + 20);
    mixer.Render(out.data(), 2010);
    // Output frame 10 falls on source frame 5, worth 50. Frame 11 lies halfway between 50 and 60,
    // giving 55, and the mono value goes to both channels.
    EXPECT_EQ(out[2 * 10], 50);
    EXPECT_EQ(out[2 * 11], 55);
    EXPECT_EQ(out[2 * 11 + 1], 55);
    // The 1000 source frames fill 2000 output frames, so frame 2005 is past the end and silent.
    EXPECT_EQ(out[2 * 2005], 0);

    std::unique_ptr<AudioBuffer> b8;
    ASSERT_EQ(mixer.CreateBuffer(WaveFormat::Pcm(1, 44100, 8), 10, 0, &b8), kAudioOk);
    uint8_t *p1, *p2;
    uint32_t n1, n2;
    b8->Lock(0, 10, &p1, &n1, &p2, &n2, 0);
    // Eight-bit samples are unsigned with silence at 128. Widening subtracts that and multiplies
    // by 256, so the byte 131 at frame 3 comes out as 768.
    for (int i = 0; i < 10; ++i) p1[i] = static_cast<uint8_t>(128 + i);
    b8->Unlock(p1, n1, p2, n2);
    b8->Play(0);
    std::vector<int16_t> o8(20);
    mixer.Render(o8.data(), 10);
    EXPECT_EQ(o8[2 * 3], 3 * 256);
}

// A linear chirp from 50 Hz to `top` over `seconds`, at half of full scale, at time t.
double Chirp(double t, double top, double seconds) {
    const double f0 = 50.0;
    // The frequency is the rate of change of the phase, f0 + (top - f0) * t / seconds. That is
    // where the halved square term comes from: it gives 50 Hz at the start and exactly `top` at
    // the end.
    return 16384.0 * std::sin(2.0 * M_PI * (f0 * t + (top - f0) * t * t / (2.0 * seconds)));
}

TEST(Mixer, ResamplesAChirpCleanlyFrom22050And48000Hz) {
    // Against the chirp itself at the output's sample times: images and aliases of a filterless
    // interpolation would leave 13 to 20 dB; the filter keeps the error 60 dB down. The sweep
    // stays below what the slower rate can hold, and below 18 kHz for the faster one.
    struct Case {
        uint32_t rate;
        int channels;
        double top;
    };
    for (const Case& c : {Case{22050, 1, 10000}, Case{48000, 2, 18000}, Case{22050, 2, 9000}}) {
        SCOPED_TRACE(c.rate);
        const double seconds = 0.5;
        const auto frames = static_cast<uint32_t>(c.rate * seconds);
        std::vector<int16_t> pcm(static_cast<size_t>(frames) * c.channels);
        for (uint32_t i = 0; i < frames; ++i)
            for (int ch = 0; ch < c.channels; ++ch)
                pcm[static_cast<size_t>(i) * c.channels + ch] =
                    static_cast<int16_t>(std::lround(Chirp(double(i) / c.rate, c.top, seconds)));
        AudioMixer mixer;
        auto b = MakeBuffer(mixer, pcm, c.channels, c.rate);
        ASSERT_EQ(b->Play(0), kAudioOk);
        // Rendered in device-sized pieces, so the converter's state carries across calls.
        const uint32_t total = 44100 * seconds + 2000;
        std::vector<int16_t> out(static_cast<size_t>(total) * 2);
        // Pieces of 441 frames are 10 ms each. The total of 24,050 is not a multiple of that, so
        // the last piece is cut to 236 frames to stay inside the vector.
        for (uint32_t at = 0; at < total; at += 441)
            mixer.Render(out.data() + static_cast<size_t>(at) * 2, std::min(441u, total - at));
        // The ends, where the chirp starts and stops abruptly, are left out.
        double signal = 0, noise = 0;
        // Skips 10 ms at each end, comparing output frames 441 to 21,608.
        for (uint32_t n = 441; n < 44100 * seconds - 441; ++n) {
            const double want = Chirp(n / 44100.0, c.top, seconds);
            for (int ch = 0; ch < 2; ++ch) {
                // Both output channels are held against the same chirp, for mono and stereo
                // sources alike. A delay in the converter would count as error too, since the
                // samples are compared at their exact times.
                const double err = out[2 * n + ch] - want;
                signal += want * want;
                noise += err * err;
            }
        }
        // A ratio of powers, so 60 dB means the squared error is a millionth of the squared
        // signal.
        EXPECT_GT(10.0 * std::log10(signal / noise), 60.0);
        // The sound lasts as long as its source, then the buffer stops and is silent.
        uint32_t status = 0;
        b->GetStatus(&status);
        EXPECT_EQ(status & kAudioStatusPlaying, 0u);
        // The first 100 frames after the nominal end are left unchecked, which leaves room for the
        // filter to ring out.
        for (uint32_t n = 44100 * seconds + 100; n < total; ++n) ASSERT_EQ(out[2 * n], 0) << n;
    }
}

TEST(Mixer, A44100SourceStaysBitExactAfterAnotherRate) {
    // Played at 22,050 Hz a while, then back at its own rate: whole frames again, bit for bit.
    AudioMixer mixer;
    auto pcm = fixtures::PatternPcm(20000, 2);
    auto b = MakeBuffer(mixer, pcm, 2, 44100);
    ASSERT_EQ(b->SetFrequency(22050), kAudioOk);
    ASSERT_EQ(b->Play(kAudioPlayLooping), kAudioOk);
    std::vector<int16_t> out(4000 * 2);
    mixer.Render(out.data(), 4000);
    // Zero puts the buffer back to the rate of its own format.
    ASSERT_EQ(b->SetFrequency(0), kAudioOk);
    uint32_t play = 0;
    // Read after the switch and before rendering, so it names the first frame of the next output.
    // It is in bytes, hence the division by 4 below.
    b->GetCurrentPosition(&play, nullptr);
    mixer.Render(out.data(), 4000);
    // About 2000 source frames went by at half speed and 4000 follow, well within the 20,000, so
    // the index needs no wrapping although the buffer loops.
    for (uint32_t i = 0; i < 4000; ++i) {
        ASSERT_EQ(out[2 * i], pcm[2 * (play / 4 + i)]) << i;
        ASSERT_EQ(out[2 * i + 1], pcm[2 * (play / 4 + i) + 1]) << i;
    }
}

TEST(Mixer, LockWrapsInTwoPartsAndRefusesBadRequests) {
    AudioMixer mixer;
    std::unique_ptr<AudioBuffer> b;
    ASSERT_EQ(mixer.CreateBuffer(WaveFormat::Pcm(2, 44100, 16), 4000, 0, &b), kAudioOk);
    uint8_t *p1, *p2;
    uint32_t n1, n2;
    // From byte 3000 only 1000 bytes remain before the end, so the second part takes the other
    // 1000 from the start of the buffer.
    ASSERT_EQ(b->Lock(3000, 2000, &p1, &n1, &p2, &n2, 0), kAudioOk);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 1000u);
    std::memset(p1, 1, n1);
    std::memset(p2, 2, n2);
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), kAudioErrInvalidParam);  // one lock at a time
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), kAudioOk);
    ASSERT_EQ(b->Lock(0, 4000, &p1, &n1, &p2, &n2, 0), kAudioOk);
    // Seen from offset 0, the wrapped part comes first, then the bytes from 1000 to 2999 that were
    // never written and still hold zero, then the first part at 3000.
    EXPECT_EQ(p1[0], 2);
    EXPECT_EQ(p1[999], 2);
    EXPECT_EQ(p1[1000], 0);
    EXPECT_EQ(p1[3000], 1);
    b->Unlock(p1, n1, p2, n2);
    // An offset equal to the size is already outside, and a length above the size is refused
    // rather than wrapped onto itself.
    EXPECT_EQ(b->Lock(4000, 4, &p1, &n1, &p2, &n2, 0), kAudioErrInvalidParam);
    EXPECT_EQ(b->Lock(0, 4004, &p1, &n1, &p2, &n2, 0), kAudioErrInvalidParam);
    std::unique_ptr<AudioBuffer> bad;
    EXPECT_EQ(mixer.CreateBuffer(WaveFormat::Pcm(6, 44100, 16), 4000, 0, &bad), kAudioErrBadFormat);
    EXPECT_EQ(mixer.CreateBuffer(WaveFormat::Pcm(2, 44100, 24), 4000, 0, &bad), kAudioErrBadFormat);
    // Three bytes cannot hold one 4-byte frame.
    EXPECT_EQ(mixer.CreateBuffer(WaveFormat::Pcm(2, 44100, 16), 3, 0, &bad), kAudioErrInvalidParam);
}

TEST(Mixer, LostBuffersStopRefuseAndComeBackSilent) {
    AudioMixer mixer;
    auto b = MakeBuffer(mixer, std::vector<int16_t>(800, 1000), 2, 44100);
    b->Play(kAudioPlayLooping);
    mixer.LoseAllBuffers();
    uint32_t status = 0;
    b->GetStatus(&status);
    // Compared as a whole value, so the loss must also have cleared the playing and looping bits.
    EXPECT_EQ(status, kAudioStatusBufferLost);
    uint8_t *p1, *p2;
    uint32_t n1, n2;
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, &p2, &n2, 0), kAudioErrBufferLost);
    EXPECT_EQ(b->Play(0), kAudioErrBufferLost);
    // Restore gives the memory back but not its contents: the old samples of 1000 are gone, and
    // the owner has to fill the buffer again.
    EXPECT_EQ(b->Restore(), kAudioOk);
    EXPECT_EQ(b->Play(0), kAudioOk);
    std::vector<int16_t> out(20);
    mixer.Render(out.data(), 10);
    EXPECT_EQ(out[0], 0);
}

}  // namespace
