// Static buffers: every sound format decoded at once, bad data refused with a logged reason,
// volume limits, and what a device loss leaves behind.
#include <gtest/gtest.h>

#include <cstring>

#include "core/error_log.h"
#include "sound/sound_buffer.h"
#include "sound_rig.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

using namespace tessaroy;

namespace {

using fixtures::Put16;
using fixtures::Put32;

// Builds the 16-byte body of a fmt chunk. Values are written as given, without checking that they
// agree, so the tests can describe impossible formats. The byte rate is derived from rate and
// block align.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align,
                         uint16_t bits) {
    std::vector<uint8_t> f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * align);
    Put16(f, align);
    Put16(f, bits);
    return f;
}

TEST(StaticBuffer, EveryFormatDecodesAndPlays) {
    CaptureRig rig;
    auto sine = fixtures::SinePcm(8000, 2, 22050, 300, 10000);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sounds = {
        {"pcm", fixtures::PcmWave(sine, 2, 22050)},
        {"ogg", fixtures::OggVorbis(sine, 2, 22050)},
    };
    auto mp3 = fixtures::Mp3(fixtures::SinePcm(8000, 2, 44100, 300, 10000), 2, 44100);
    // An empty result leaves MP3 out of the run. When there is one, tags are put around the audio,
    // so the decoder has to get past them.
    if (!mp3.empty()) sounds.push_back({"mp3", fixtures::WithId3Tags(mp3, 64)});
    // ADPCM is optional in the same way: no value means no case.
    if (auto adpcm = fixtures::CompressedWave("adpcm_ms", sine, 2, 22050))
        sounds.push_back({"adpcm", *adpcm});
    for (auto& [what, bytes] : sounds) {
        CSoundBuffer buffer;
        {
            // The bytes go away right after creation, as a channel frees them.
            std::vector<uint8_t> copy = bytes;
            ASSERT_EQ(rig.Manager().CreateBuffer(&buffer, copy.data(),
                                                 static_cast<uint32_t>(copy.size()), 1),
                      0)
                << what;
        }
        EXPECT_EQ(buffer.Kind(), CSoundBuffer::kStatic);
        // Static buffers are not kept in the manager's register, so they need no refills and the
        // manager does not restore them.
        EXPECT_EQ(rig.Manager().RegisteredCount(), 0u);
        ASSERT_EQ(buffer.Play(0), CSoundBuffer::kPlayed) << what;
        auto out = rig.Capture(4000);
        // A sine with a peak of 10,000 has a root mean square near 7071. The lower limit leaves
        // room for lossy coding and for silence a decoder may put before the sound.
        EXPECT_GT(Rms(out, 0), 3000) << what;
        // Quick replays and releases touch only the buffer's own memory.
        buffer.Rewind();
        EXPECT_EQ(buffer.Play(0), CSoundBuffer::kPlayed);
        buffer.Release();
        EXPECT_EQ(buffer.Play(0), CSoundBuffer::kNoBuffer);
        // A second release of an empty buffer must do nothing.
        buffer.Release();
    }
}

// Each input goes through the static path, where result, log message and playability are checked,
// and then through the stream path, which may accept or refuse it but must survive it.
TEST(StaticBuffer, BadDataIsRefusedWithAReason) {
    CaptureRig rig;
    auto pcm = fixtures::PatternPcm(1000, 2);
    auto good = fixtures::PcmWave(pcm, 2, 44100);
    std::vector<uint8_t> data(pcm.size() * 2);
    std::memcpy(data.data(), pcm.data(), data.size());

    std::vector<uint8_t> noFmt = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                  'd', 'a', 't', 'a', 4, 0, 0, 0, 1,   2,   3,   4};
    std::vector<uint8_t> noData = fixtures::WaveFile(Fmt(1, 2, 44100, 4, 16), {});
    noData.resize(noData.size() - 8);  // drop the empty data chunk's header
    // Only 4 bytes of format where 16 are needed, which counts as having no fmt chunk at all.
    std::vector<uint8_t> shortFmt = fixtures::WaveFile({1, 0, 2, 0}, data);
    std::vector<uint8_t> lyingData = good;
    // Bytes 40 to 43 are the data chunk's size, little-endian, now 0x7FFFFFFF. The sound must
    // still play, so the reader has to limit the size to the bytes that are there.
    lyingData[40] = 0xFF, lyingData[41] = 0xFF, lyingData[42] = 0xFF, lyingData[43] = 0x7F;
    std::vector<uint8_t> lyingRiff = good;
    lyingRiff[4] = 0xFF, lyingRiff[5] = 0xFF, lyingRiff[6] = 0xFF, lyingRiff[7] = 0xFF;
    // After the 44-byte header this leaves 16 bytes, or 4 stereo frames, which is still a playable
    // sound.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 60);
    auto ogg = fixtures::OggVorbis(fixtures::PatternPcm(110250, 1), 1, 22050);  // rich: many pages
    std::vector<uint8_t> oggCut(ogg.begin(), ogg.begin() + ogg.size() * 3 / 4);
    // The first Ogg page of a Vorbis stream takes 58 bytes, so 80 bytes end inside the next page's
    // header, before any audio.
    std::vector<uint8_t> oggHeadOnly(ogg.begin(), ogg.begin() + 80);
    std::vector<uint8_t> junk(3000);
    // A fixed formula rather than random bytes, so a failure repeats exactly. It starts 7, 138, 13
    // and so matches no known header.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 131 + 7);
    std::vector<uint8_t> mp3Junk(3000, 0x55);
    // Starts like an MP3 frame, but the filler after it holds no further sync, so recognising the
    // header alone must not count as success.
    mp3Junk[0] = 0xFF, mp3Junk[1] = 0xFB, mp3Junk[2] = 0x90, mp3Junk[3] = 0x00;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t staticResult;  // -1: any failure
        bool plays;
    };
    const Case cases[] = {
        {"good", good, 0, true},
        {"empty", {}, CSoundBuffer::kOpenFailed, false},
        {"no fmt", noFmt, CSoundBuffer::kNoFmtChunk, false},
        {"no data", noData, CSoundBuffer::kNoDataChunk, false},
        {"fmt too short", shortFmt, CSoundBuffer::kNoFmtChunk, false},
        {"data size lies", lyingData, 0, true},
        {"riff size lies", lyingRiff, 0, true},
        {"truncated in the data", truncated, 0, true},
        {"24-bit", fixtures::WaveFile(Fmt(1, 2, 44100, 6, 24), data), CSoundBuffer::kCreateFailed,
         false},
        {"six channels", fixtures::WaveFile(Fmt(1, 6, 44100, 12, 16), data),
         CSoundBuffer::kCreateFailed, false},
        {"rate 0", fixtures::WaveFile(Fmt(1, 2, 0, 4, 16), data), CSoundBuffer::kCreateFailed,
         false},
        {"block align 0", fixtures::WaveFile(Fmt(1, 2, 44100, 0, 16), data),
         CSoundBuffer::kCreateFailed, false},
        {"unknown tag", fixtures::WaveFile(Fmt(0x1234, 2, 44100, 4, 16), data),
         CSoundBuffer::kUnsupportedFormat, false},
        {"adpcm with bad block", fixtures::WaveFile(Fmt(2, 2, 22050, 0, 4), data),
         CSoundBuffer::kUnsupportedFormat, false},
        {"ogg cut short", oggCut, 0, true},
        {"ogg headers only", oggHeadOnly, -1, false},
        {"junk", junk, -1, false},
        {"mp3 header then junk", mp3Junk, -1, false},
    };
    for (const Case& c : cases) {
        CSoundBuffer buffer;
        // Replaces the last message before each case, so a reason logged for an earlier case
        // cannot satisfy the check below.
        ErrorLog().Write("");
        int32_t r = rig.Manager().CreateBuffer(&buffer, c.bytes.data(),
                                               static_cast<uint32_t>(c.bytes.size()), 1);
        if (c.staticResult >= 0) {
            EXPECT_EQ(r, c.staticResult) << c.what;
        } else {
            EXPECT_NE(r, 0) << c.what;
        }
        if (r != 0) {
            EXPECT_FALSE(ErrorLog().LastMessage().empty()) << c.what;
        }
        // Ties playability to the case: a failed creation must leave the buffer unplayable, and a
        // damaged but usable file must still play.
        EXPECT_EQ(buffer.Play(0) == CSoundBuffer::kPlayed, c.plays) << c.what;
        rig.Capture(500);
        // The stream reader refuses or plays the same data without harm.
        CSoundBuffer stream;
        // The result is deliberately not compared with the static one. Where a stream is created,
        // it is started, rendered and refilled once by hand to run its reader over the bad data.
        if (rig.Manager().CreateBuffer(&stream, c.bytes.data(),
                                       static_cast<uint32_t>(c.bytes.size()), 2) == 0) {
            stream.Play(1);
            rig.Capture(500);
            stream.ReadStream();
        }
    }
}

TEST(StaticBuffer, VolumeOutsideTheRangeIsRefusedAndMuteKeepsIt) {
    CaptureRig rig;
    // A constant level, so the first sample of a capture shows the gain in force.
    std::vector<int16_t> dc(4000 * 2, 16000);
    auto wave = fixtures::PcmWave(dc, 2, 44100);
    CSoundBuffer buffer;
    ASSERT_EQ(buffer.SetVolume(-300), 0);  // before a buffer exists: only stored
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&buffer, wave.data(), static_cast<uint32_t>(wave.size()), 1), 0);
    // A refused volume returns 1 and leaves the stored one alone: -300, set before creation, is
    // still reported afterwards.
    EXPECT_EQ(buffer.SetVolume(1), 1);
    EXPECT_EQ(buffer.SetVolume(-10001), 1);
    EXPECT_EQ(buffer.Volume(), -300);
    ASSERT_EQ(buffer.SetVolume(-600), 0);
    buffer.SetMute(1);
    buffer.Play(1);
    // Muting silences the output without losing the volume. After unmuting, -600 applies again and
    // 16,000 comes out as about 8019.
    EXPECT_EQ(rig.Capture(10)[0], 0);
    buffer.SetMute(0);
    EXPECT_NEAR(rig.Capture(10)[0], 16000 * std::pow(10.0, -0.3), 1.0);
    EXPECT_EQ(buffer.SetPan(-10000), 0);
    auto out = rig.Capture(10);
    // Pan fully left silences the right channel, which is the second sample of a frame.
    EXPECT_EQ(out[1], 0);
}

TEST(StaticBuffer, AfterADeviceLossOnlyStaticBuffersFromFilesComeBack) {
    CaptureRig rig;
    testsupport::TempDir dir;
    auto wave = fixtures::PcmWave(std::vector<int16_t>(4000 * 2, 9000), 2, 44100);
    std::string path = dir.File("click.wav");
    std::string contents(wave.begin(), wave.end());
    dir.Write("click.wav", contents);
    CSoundBuffer fromFile, fromMemory, stream;
    // Created straight on the mixer with a path, which the buffer keeps and can load from again
    // after a loss.
    ASSERT_EQ(fromFile.CreateStaticFromFile(rig.Mixer(), path), 0);
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&fromMemory, wave.data(), static_cast<uint32_t>(wave.size()), 1),
        0);
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&stream, wave.data(), static_cast<uint32_t>(wave.size()), 2), 0);
    rig.Mixer()->LoseAllBuffers();
    rig.Manager().OnActivateApp(WM_ACTIVATEAPP, 1);  // restores the registered stream
    // Static buffers are not registered, so the activation above does not reach them and each is
    // restored by hand.
    fromFile.Restore();
    fromMemory.Restore();
    // The stream and the buffer made from memory have no source to read again, so restoring gives
    // them up and leaves them empty.
    EXPECT_EQ(stream.Kind(), CSoundBuffer::kEmpty);
    EXPECT_EQ(fromMemory.Kind(), CSoundBuffer::kEmpty);
    EXPECT_EQ(fromFile.Kind(), CSoundBuffer::kStatic);
    EXPECT_EQ(fromFile.Path(), path);
    ASSERT_EQ(fromFile.Play(0), CSoundBuffer::kPlayed);
    // Restored mixer memory comes back silent, so hearing 9000 shows that the file was really read
    // again.
    EXPECT_EQ(rig.Capture(10)[0], 9000);
    EXPECT_EQ(stream.Play(0), CSoundBuffer::kNoBuffer);
    // Playing a stream whose memory went gives it up, refill timer and all.
    CSoundBuffer playing;
    ASSERT_EQ(
        rig.Manager().CreateBuffer(&playing, wave.data(), static_cast<uint32_t>(wave.size()), 2),
        0);
    ASSERT_EQ(playing.Play(1), CSoundBuffer::kPlayed);
    rig.Mixer()->LoseAllBuffers();
    // No Restore is called here: Play itself meets the loss and releases the stream.
    EXPECT_EQ(playing.Play(1), CSoundBuffer::kNoBuffer);
    EXPECT_EQ(playing.Kind(), CSoundBuffer::kEmpty);
}

}  // namespace
