// The readers and converters: MP3 headers, Ogg Vorbis and MP3 lengths, looping and the end of
// the data, the compressed wave formats, and chunked conversion matching whole conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/error_log.h"
#include "sound/acm.h"
#include "sound/mp3.h"
#include "sound/ogg_vorbis.h"
#include "sound/riff_reader.h"
#include "sound/sound_buffer.h"
#include "support/audio_fixtures.h"

using namespace tessaroy;

namespace {

// Builds a buffer that starts with a four-byte MPEG audio frame header and is zero after it. The
// default of 400 bytes gets past the size check that refuses 128 bytes, so a test sees the verdict
// on the header bits themselves.
std::vector<uint8_t> FrameHeader(uint8_t b1, uint8_t b2, uint8_t b3, size_t total = 400) {
    std::vector<uint8_t> v(total, 0);
    v[0] = 0xFF;
    v[1] = b1;
    v[2] = b2;
    v[3] = b3;
    return v;
}

TEST(Mp3Header, RefusesWhatIsNotAnMpegLayer3OrMpeg1Frame) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int32_t result;
    };
    // A front tag takes a 10-byte header plus its 200 bytes. Cutting the buffer to 310 leaves 100
    // bytes behind it, and the parser must still answer that there is nothing but a tag.
    std::vector<uint8_t> onlyTag = fixtures::WithId3Tags({}, 200);
    onlyTag.resize(10 + 200 + 100);
    // The header is otherwise valid, so the cleared first sync byte is the one reason left for the
    // refusal.
    std::vector<uint8_t> noSync = FrameHeader(0xFB, 0x90, 0x00);
    noSync[0] = 0x00;
    // The entries vary the accepted header FB 90. In the second byte, bits 4-3 give the version
    // and bits 2-1 the layer: FB is 11 and 01, MPEG-1 Layer III, while EB has the reserved version
    // 01. In the third byte the high nibble is the bitrate index and the next two bits the rate
    // index: 9C is bitrate 9, rate 3. A wrong layer under MPEG-2 or 2.5 gives kMp3NotMpeg1, but
    // layer 0 under MPEG-1 gives kMp3BadHeader.
    const Case cases[] = {
        {"128 bytes", FrameHeader(0xFB, 0x90, 0x00, 128), kMp3TooSmall},
        {"only a tag", onlyTag, kMp3OnlyTag},
        {"no sync", noSync, kMp3NoSync},
        {"reserved version", FrameHeader(0xEB, 0x90, 0x00), kMp3NotMpeg1},
        {"MPEG-2 layer II", FrameHeader(0xF5, 0x90, 0x00), kMp3NotMpeg1},
        {"MPEG-2.5 layer I", FrameHeader(0xE7, 0x90, 0x00), kMp3NotMpeg1},
        {"MPEG-2 rate index 3", FrameHeader(0xF3, 0x9C, 0x00), kMp3BadHeader},
        {"MPEG-2.5 bitrate 15", FrameHeader(0xE3, 0xF0, 0x00), kMp3BadHeader},
        {"layer 0", FrameHeader(0xF9, 0x90, 0x00), kMp3BadHeader},
        {"rate index 3", FrameHeader(0xFB, 0x9C, 0x00), kMp3BadHeader},
        {"bitrate 15", FrameHeader(0xFB, 0xF0, 0x00), kMp3BadHeader},
        {"free bitrate", FrameHeader(0xFB, 0x00, 0x00), kMp3BadHeader},
    };
    for (const Case& c : cases) {
        Mp3Stream s;
        EXPECT_EQ(ParseMp3(c.data.data(), static_cast<uint32_t>(c.data.size()), &s), c.result)
            << c.what;
    }
    // A lying ID3v2 length far past the end.
    std::vector<uint8_t> lying = FrameHeader(0xFB, 0x90, 0x00);
    // ID3v2 stores its length as four 7-bit groups, so 7F 7F 7F 7F claims 268,435,455 bytes in a
    // buffer of 400. The parser must compare the claim with the real size before it steps over the
    // tag.
    std::memcpy(lying.data(), "ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10);
    Mp3Stream s;
    EXPECT_EQ(ParseMp3(lying.data(), static_cast<uint32_t>(lying.size()), &s), kMp3OnlyTag);
}

TEST(Mp3Header, DescribesTheFirstFrameBetweenTheTags) {
    // 128 kbit/s, 44,100 Hz, joint stereo.
    std::vector<uint8_t> frames = FrameHeader(0xFB, 0x90, 0x40, 1000);
    // The 300-byte tag and its 10-byte header put the first frame at offset 310. The data size
    // must come back as the 1000 bytes of frames, with nothing of the tags counted in.
    auto tagged = fixtures::WithId3Tags(frames, 300);
    Mp3Stream s;
    ASSERT_EQ(ParseMp3(tagged.data(), static_cast<uint32_t>(tagged.size()), &s), kMp3Ok);
    EXPECT_EQ(s.dataOffset, 310u);
    EXPECT_EQ(s.dataSize, 1000u);
    // An MPEG-1 Layer III frame takes 144 * bitrate / rate bytes, rounded down: 144 * 128000 /
    // 44100 = 417.9, so 417. The byte rate below is 128000 / 8 = 16000.
    EXPECT_EQ(s.frameSize, 417u);
    EXPECT_EQ(s.format.formatTag, kWaveFormatMpegLayer3);
    EXPECT_EQ(s.format.channels, 2);
    EXPECT_EQ(s.format.avgBytesPerSec, 16000u);
    // Mono at 32,000 Hz.
    std::vector<uint8_t> mono = FrameHeader(0xFB, 0x98, 0xC0);
    // 98 keeps bitrate index 9 but selects rate index 2, which is 32,000 Hz in MPEG-1. The top two
    // bits of C0 are the channel mode 11, mono. The Mp3Stream is reused, so the fields checked
    // here must be overwritten by the second parse.
    ASSERT_EQ(ParseMp3(mono.data(), static_cast<uint32_t>(mono.size()), &s), kMp3Ok);
    EXPECT_EQ(s.format.channels, 1);
    EXPECT_EQ(s.format.samplesPerSec, 32000u);
    // The low rates of Layer III: MPEG-2 at 80 kbit/s and 22,050 Hz, MPEG-2.5 mono at 40 kbit/s
    // and 8,000 Hz; their frames hold 576 samples.
    struct Low {
        uint8_t b1, b2, b3;
        uint32_t rate, frameSize, bytesPerSec;
        uint16_t channels;
    };
    for (const Low& c :
         {Low{0xF3, 0x90, 0x40, 22050, 261, 10000, 2}, Low{0xF2, 0xA4, 0x00, 24000, 288, 12000, 2},
          Low{0xE3, 0x58, 0xC0, 8000, 360, 5000, 1}, Low{0xE3, 0x80, 0xC0, 11025, 417, 8000, 1}}) {
        std::vector<uint8_t> low = FrameHeader(c.b1, c.b2, c.b3);
        ASSERT_EQ(ParseMp3(low.data(), static_cast<uint32_t>(low.size()), &s), kMp3Ok) << c.rate;
        EXPECT_EQ(s.format.samplesPerSec, c.rate);
        EXPECT_EQ(s.frameSize, c.frameSize) << c.rate;
        EXPECT_EQ(s.format.avgBytesPerSec, c.bytesPerSec) << c.rate;
        EXPECT_EQ(s.format.channels, c.channels) << c.rate;
    }
}

TEST(OggVorbis, DecodesItsExactLengthAndPadsTheEnd) {
    const uint32_t frames = 30000;
    // The sine's amplitude of 12000 is the scale for the mean error allowed further down.
    auto pcm = fixtures::SinePcm(frames, 2, 44100, 440, 12000);
    auto ogg = fixtures::OggVorbis(pcm, 2, 44100);
    COggVorbis reader;
    ASSERT_EQ(reader.Open(ogg.data(), static_cast<uint32_t>(ogg.size())), COggVorbis::kOpenOk);
    EXPECT_EQ(reader.TotalPcmBytes(), frames * 4ull);
    EXPECT_EQ(reader.Format().samplesPerSec, 44100u);
    // The buffer is 1000 bytes longer than the sound and filled with AA, so zeros behind byte
    // 120,000 can only come from CopyPcm. Because the request runs past the end without looping,
    // the answer is kEnd although most of it was filled.
    std::vector<uint8_t> out(frames * 4 + 1000, 0xAA);
    EXPECT_EQ(reader.CopyPcm(out.data(), static_cast<uint32_t>(out.size()), 0), COggVorbis::kEnd);
    for (size_t i = frames * 4; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    // Lossy, but close to what went in.
    double err = 0;
    // Compares sample by sample at the same index, so a decoder that dropped or added samples at
    // the start would fail here as well as one that distorts. The limit is a mean difference of
    // 400.
    for (uint32_t i = 0; i < frames * 2; ++i) {
        int16_t s;
        std::memcpy(&s, &out[i * 2], 2);
        err += std::abs(s - pcm[i]);
    }
    EXPECT_LT(err / (frames * 2), 400.0);

    // Three failures in turn: a null pointer despite a length of 10, three bytes that cannot hold
    // the four-byte OggS mark, and 60 bytes that have the mark but not the complete Vorbis
    // headers. Only the second counts as not being Ogg.
    EXPECT_EQ(reader.Open(nullptr, 10), COggVorbis::kOpenFailed);
    EXPECT_EQ(reader.Open(ogg.data(), 3), COggVorbis::kNotOgg);
    std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + 60);
    EXPECT_EQ(reader.Open(cut.data(), static_cast<uint32_t>(cut.size())), COggVorbis::kOpenFailed);
}

TEST(OggVorbis, LoopContinuesFromTheFirstSampleInTheSameRequest) {
    const uint32_t frames = 5000;
    auto ogg = fixtures::OggVorbis(fixtures::SinePcm(frames, 1, 22050, 300, 10000), 1, 22050);
    COggVorbis reader;
    ASSERT_EQ(reader.Open(ogg.data(), static_cast<uint32_t>(ogg.size())), COggVorbis::kOpenOk);
    std::vector<uint8_t> first(frames * 2);
    // One plain pass of 10,000 bytes serves as the reference for the looped passes.
    reader.CopyPcm(first.data(), frames * 2, 0);
    // Puts the reader back to its first sample. The carry is cleared along with the seek, so that
    // nothing from the first pass can come out ahead of the new one.
    reader.ClearCarry();
    ASSERT_EQ(reader.Seek(0), 0);
    std::vector<uint8_t> looped(frames * 2 * 3);
    // The request is exactly three passes long, 30,000 bytes. With looping on, reaching the end is
    // not reported: the result is kDecoded even though the last byte asked for is the last of the
    // sound.
    EXPECT_EQ(reader.CopyPcm(looped.data(), static_cast<uint32_t>(looped.size()), 1),
              COggVorbis::kDecoded);
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_EQ(std::memcmp(looped.data() + pass * first.size(), first.data(), first.size()), 0)
            << pass;
}

TEST(OggVorbis, MemoryStreamSeeksAsTheDecoderExpects) {
    auto ogg = fixtures::OggVorbis(fixtures::SinePcm(2000, 1, 22050, 300, 10000), 1, 22050);
    const long size = static_cast<long>(ogg.size());
    COggVorbis reader;
    ASSERT_EQ(reader.Open(ogg.data(), static_cast<uint32_t>(ogg.size())), COggVorbis::kOpenOk);
    // The origins have the values of fseek: 0 from the start, 1 from the current position, 2 from
    // the end. The calls build on one another: 40, then 40 + 5 = 45, then size - 5.
    EXPECT_EQ(reader.SourceSeek(40, 0), 0);
    EXPECT_EQ(reader.SourceTell(), 40);
    EXPECT_EQ(reader.SourceSeek(5, 1), 0);
    EXPECT_EQ(reader.SourceTell(), 45);
    EXPECT_EQ(reader.SourceSeek(-5, 2), 0);
    EXPECT_EQ(reader.SourceTell(), size - 5);
    uint8_t buf[16];
    // Five bytes are left, so a request for 16 returns 5, and the next returns 0, which the
    // decoder takes as the end of the data.
    EXPECT_EQ(reader.SourceRead(buf, 1, 16), 5u);
    EXPECT_EQ(reader.SourceRead(buf, 1, 16), 0u);
    // A target before the start is refused with -1 and must not move the position, which is still
    // at the end after the reads.
    EXPECT_EQ(reader.SourceSeek(-1, 0), -1);
    EXPECT_EQ(reader.SourceTell(), size);
    // An unknown origin still returns 0. The offset of 10 is ignored, the position goes to the
    // start, and the only sign of trouble is the message in the error log.
    EXPECT_EQ(reader.SourceSeek(10, 3), 0);
    EXPECT_EQ(reader.SourceTell(), 0);
    EXPECT_EQ(ErrorLog().LastMessage(), "COggVorbis::fseek_memoryで無効なorigin");
}

TEST(Mp3, DecodedLengthCoversTheInputAndTagsChangeNothing) {
    const uint32_t frames = 44100;
    auto pcm = fixtures::SinePcm(frames, 2, 44100, 500, 10000);
    auto mp3 = fixtures::Mp3(pcm, 2, 44100);
    // The fixture returns no bytes when the machine has no MP3 encoder. The test is then skipped,
    // since the decoder has nothing to work on.
    if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder";
    CAcm acm;
    ASSERT_EQ(acm.OpenMp3(mp3.data(), static_cast<uint32_t>(mp3.size())), CAcm::kOk);
    std::vector<uint8_t> plain;
    ASSERT_EQ(acm.ConvertAll(&plain), CAcm::kConverted);
    // Every frame decodes to 1152 samples: the input plus the encoder's delay and padding.
    EXPECT_EQ(plain.size() % (1152 * 4), 0u);
    // 44,100 samples need at least 39 frames of 1152. The upper bound of 47,556 samples admits 41,
    // so the encoder may add two frames at most. OutputSize is an upper estimate, not the exact
    // length.
    EXPECT_GE(plain.size(), frames * 4ull);
    EXPECT_LE(plain.size(), (frames + 3 * 1152) * 4ull);
    EXPECT_LE(plain.size(), acm.OutputSize());

    // The same CAcm is opened again without a close between. Its output must match byte for byte,
    // so neither tag bytes nor state from the first conversion may leak into the sound.
    auto tagged = fixtures::WithId3Tags(mp3, 500);
    ASSERT_EQ(acm.OpenMp3(tagged.data(), static_cast<uint32_t>(tagged.size())), CAcm::kOk);
    std::vector<uint8_t> fromTagged;
    ASSERT_EQ(acm.ConvertAll(&fromTagged), CAcm::kConverted);
    EXPECT_EQ(fromTagged, plain);

    // The output keeps the channels and rate of the source instead of converting to one fixed
    // format; the sample width is 16 bits.
    auto mono = fixtures::Mp3(fixtures::SinePcm(32000, 1, 32000, 500, 10000), 1, 32000, 64);
    ASSERT_EQ(acm.OpenMp3(mono.data(), static_cast<uint32_t>(mono.size())), CAcm::kOk);
    EXPECT_EQ(acm.OutputFormat().channels, 1);
    EXPECT_EQ(acm.OutputFormat().samplesPerSec, 32000u);
    EXPECT_EQ(acm.OutputFormat().bitsPerSample, 16);
}

// Streams the whole file through the chunked reader without looping.
std::vector<uint8_t> StreamAll(CMp3& reader, size_t expectAtMost);

TEST(Mp3, LowRateLayer3DecodesWholeStreamedAndAsSoundBuffers) {
    // MPEG-2 at 22,050 and 16,000 Hz, MPEG-2.5 at 11,025 and 8,000 Hz.
    struct Case {
        uint32_t rate;
        int channels, kbps;
    };
    for (const Case& c :
         {Case{22050, 2, 64}, Case{16000, 1, 32}, Case{11025, 1, 24}, Case{8000, 2, 16}}) {
        SCOPED_TRACE(c.rate);
        // Three quarters of a second at the case's own rate, for example 16,537 samples at 22,050
        // Hz.
        const uint32_t frames = c.rate * 3 / 4;
        auto pcm = fixtures::SinePcm(frames, c.channels, c.rate, 300, 10000);
        auto mp3 = fixtures::Mp3(pcm, c.channels, c.rate, c.kbps);
        if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder";
        CAcm acm;
        ASSERT_EQ(acm.OpenMp3(mp3.data(), static_cast<uint32_t>(mp3.size())), CAcm::kOk);
        EXPECT_EQ(acm.OutputFormat().samplesPerSec, c.rate);
        EXPECT_EQ(acm.OutputFormat().channels, c.channels);
        std::vector<uint8_t> whole;
        ASSERT_EQ(acm.ConvertAll(&whole), CAcm::kConverted);
        // The bytes one frame decodes to, with 576 samples for each channel: 2304 in stereo, 1152
        // in mono. The output must be a whole number of these, with at most four beyond the input.
        const size_t frameBytes = 576u * c.channels * 2;
        EXPECT_EQ(whole.size() % frameBytes, 0u);
        EXPECT_GE(whole.size(), frames * c.channels * 2ull);
        EXPECT_LE(whole.size(), frames * c.channels * 2ull + 4 * frameBytes);
        EXPECT_LE(whole.size(), acm.OutputSize());
        // The tone itself comes out: RMS of a 10000 sine is about 7071.
        std::vector<int16_t> s(whole.size() / 2);
        std::memcpy(s.data(), whole.data(), whole.size());
        double sum = 0;
        // Only the middle half is measured, because the encoder's delay at the start and its
        // padding at the end would pull the mean down. That half holds s.size() / 2 samples, hence
        // the divisor below.
        for (size_t i = s.size() / 4; i < s.size() * 3 / 4; ++i) sum += double(s[i]) * s[i];
        EXPECT_NEAR(std::sqrt(sum / (s.size() / 2)), 7071.0, 700.0);

        CMp3 reader;
        ASSERT_EQ(reader.Open(mp3.data(), static_cast<uint32_t>(mp3.size())), CMp3::kOpenOk);
        auto streamed = StreamAll(reader, whole.size());
        // The streamed data comes in whole pieces and may run past the converted length, so only
        // the common part is compared.
        ASSERT_GE(streamed.size(), whole.size());
        EXPECT_EQ(std::memcmp(streamed.data(), whole.data(), whole.size()), 0);

        // The mixer is declared before the buffers that are given its address, so it is destroyed
        // after them.
        AudioMixer mixer;
        CSoundBuffer staticBuffer, streamBuffer;
        EXPECT_EQ(staticBuffer.CreateStaticSoundBuffer(&mixer, mp3.data(),
                                                       static_cast<uint32_t>(mp3.size())),
                  CSoundBuffer::kCreated);
        // A static buffer holds the entire converted sound, so its size equals that of the
        // one-step conversion.
        EXPECT_EQ(staticBuffer.Size(), whole.size());
        EXPECT_EQ(streamBuffer.CreateStreamSoundBuffer(&mixer, mp3.data(),
                                                       static_cast<uint32_t>(mp3.size())),
                  CSoundBuffer::kCreated);
        EXPECT_EQ(streamBuffer.Format().samplesPerSec, c.rate);
    }
}

// Appends complete pieces of 8820 bytes, the last one with its padding, so the result is a
// multiple of 8820 and usually longer than the sound. Callers must compare no more than the
// expected length.
std::vector<uint8_t> StreamAll(CMp3& reader, size_t expectAtMost) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> piece(8820);
    // Two brakes keep a reader that never reports its end from hanging the test: the number of
    // calls, and a length of four pieces beyond what was expected.
    for (int guard = 0; guard < 100000; ++guard) {
        int32_t r = reader.CopyPcm(piece.data(), static_cast<uint32_t>(piece.size()), 0);
        // The piece is stored before the result is looked at, because the one that reports the end
        // can still carry the last samples.
        all.insert(all.end(), piece.begin(), piece.end());
        if (r == CMp3::kCopyEnd || all.size() > expectAtMost + piece.size() * 4) break;
    }
    return all;
}

TEST(Mp3, ChunkedConversionGivesWhatWholeConversionGives) {
    const uint32_t frames = 3 * 44100;
    auto pcm = fixtures::SinePcm(frames, 2, 44100, 700, 9000);
    auto mp3 = fixtures::Mp3(pcm, 2, 44100);
    if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder";
    CAcm acm;
    ASSERT_EQ(acm.OpenMp3(mp3.data(), static_cast<uint32_t>(mp3.size())), CAcm::kOk);
    std::vector<uint8_t> whole;
    ASSERT_EQ(acm.ConvertAll(&whole), CAcm::kConverted);
    CMp3 reader;
    // A file far shorter than the reader's buffer is accepted.
    ASSERT_EQ(reader.Open(mp3.data(), static_cast<uint32_t>(mp3.size())), CMp3::kOpenOk);
    // A piece is 2205 stereo samples and a frame 1152, so the requests keep cutting through
    // frames. Lost or repeated remainders at those cuts would show up in the comparison.
    auto streamed = StreamAll(reader, whole.size());
    ASSERT_GE(streamed.size(), whole.size());
    EXPECT_EQ(std::memcmp(streamed.data(), whole.data(), whole.size()), 0);
    for (size_t i = whole.size(); i < streamed.size(); ++i) ASSERT_EQ(streamed[i], 0);
}

// The parameter is the name of the encoder that makes the test wave.
class CompressedWave : public ::testing::TestWithParam<const char*> {};

TEST_P(CompressedWave, ConvertsWholeAndChunkedAlike) {
    const uint32_t frames = 16000;
    // GSM is tested as mono at 8,000 Hz, the form its codec is made for; the other formats use
    // stereo at 22,050 Hz.
    const bool gsm = std::string(GetParam()) == "libgsm_ms";
    const int channels = gsm ? 1 : 2;
    const uint32_t rate = gsm ? 8000 : 22050;
    auto pcm = fixtures::SinePcm(frames, channels, rate, 400, 8000);
    auto wave = fixtures::CompressedWave(GetParam(), pcm, channels, rate);
    if (!wave) GTEST_SKIP() << "no encoder " << GetParam();
    CMp3 reader;
    ASSERT_EQ(reader.Open(wave->data(), static_cast<uint32_t>(wave->size())), CMp3::kOpenOk);
    WaveFormat out = reader.OutputFormat();
    EXPECT_EQ(out.channels, channels);
    EXPECT_EQ(out.samplesPerSec, rate);
    EXPECT_EQ(out.bitsPerSample, 16);
    auto streamed = StreamAll(reader, frames * channels * 2);
    // All frames come back (the last block may be padded), sounding like the input.
    ASSERT_GE(streamed.size(), frames * channels * 2ull);
    double err = 0;
    for (uint32_t i = 0; i < frames * channels; ++i) {
        int16_t s;
        std::memcpy(&s, &streamed[i * 2], 2);
        err += std::abs(s - pcm[i]);
    }
    // The limits are mean differences for a sine of amplitude 8000. GSM models speech and follows
    // the waveform far less closely, so it gets the wider one.
    EXPECT_LT(err / (frames * channels), gsm ? 2500.0 : 600.0) << GetParam();
    // One whole conversion of the data chunk gives the same PCM.
    RiffWave riff;
    // The second route skips CMp3: the format and data chunk are taken from the file and handed
    // straight to CAcm. It may come out shorter than the streamed data, which is rounded up to
    // pieces, but must agree as far as it goes.
    ASSERT_EQ(ParseRiffWave(wave->data(), wave->size(), &riff), kRiffOk);
    CAcm acm;
    ASSERT_EQ(acm.OpenStream(riff.format, riff.data, riff.dataSize), CAcm::kOk);
    std::vector<uint8_t> whole;
    ASSERT_EQ(acm.ConvertAll(&whole), CAcm::kConverted);
    ASSERT_LE(whole.size(), streamed.size());
    EXPECT_EQ(std::memcmp(whole.data(), streamed.data(), whole.size()), 0);
}

TEST(CompressedWave, TheDecodersMessagesGoToTheErrorLogNotTheTerminal) {
    // A GSM wave whose data ends one byte into a block: the decoder complains of the short
    // packet on every conversion.
    auto wave =
        fixtures::CompressedWave("libgsm_ms", fixtures::SinePcm(3200, 1, 8000, 400, 8000), 1, 8000);
    if (!wave) GTEST_SKIP() << "no GSM encoder";
    RiffWave riff;
    ASSERT_EQ(ParseRiffWave(wave->data(), wave->size(), &riff), kRiffOk);
    // The data chunk is copied so that a byte can be added, then wrapped in a new file with the
    // same format. Microsoft GSM packs 320 samples into 65 bytes, so the 3200 samples are ten
    // blocks and the extra byte starts an eleventh.
    std::vector<uint8_t> data(riff.data, riff.data + riff.dataSize);
    data.push_back(0x55);
    auto tailed = fixtures::WaveFile(riff.format.Serialize(), data);
    ASSERT_EQ(ParseRiffWave(tailed.data(), tailed.size(), &riff), kRiffOk);
    // Sets a known last message. If the decoder's complaint never reached the log, this one would
    // still be there at the end and the search for the libav prefix would fail.
    ErrorLog().Write("before");
    ::testing::internal::CaptureStderr();
    for (int pass = 0; pass < 3; ++pass) {
        CAcm acm;
        ASSERT_EQ(acm.OpenStream(riff.format, riff.data, riff.dataSize), CAcm::kOk);
        std::vector<uint8_t> pcm;
        // The incomplete block does not fail the conversion: the samples of the complete blocks
        // must still be delivered.
        EXPECT_EQ(acm.ConvertAll(&pcm), CAcm::kConverted);
        EXPECT_GE(pcm.size(), 3200u * 2);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(ErrorLog().LastMessage().find("libav: "), std::string::npos)
        << ErrorLog().LastMessage();
}

// Runs the parameterised test once for each of these FFmpeg encoder names; one that is not
// available skips its own run only.
INSTANTIATE_TEST_SUITE_P(Formats, CompressedWave,
                         ::testing::Values("adpcm_ms", "adpcm_ima_wav", "pcm_alaw", "pcm_mulaw",
                                           "libgsm_ms"));

}  // namespace

TEST(OggVorbis, ChainedStreamsEndWhereTheFormatChangesAndEmptyOnesStopLooping) {
    // A second link in another format is not played as if it were the first.
    const uint32_t frames = 3000;
    auto chained = fixtures::OggVorbis(fixtures::SinePcm(frames, 2, 44100, 440, 12000), 2, 44100);
    auto other =
        fixtures::OggVorbis(fixtures::SinePcm(2000, 1, 22050, 300, 12000), 1, 22050, 0.4f, 99);
    // Ogg allows complete streams to be laid end to end in one file, which makes this a valid
    // chain of two links.
    chained.insert(chained.end(), other.begin(), other.end());
    COggVorbis reader;
    ASSERT_EQ(reader.Open(chained.data(), static_cast<uint32_t>(chained.size())),
              COggVorbis::kOpenOk);
    // Only the first link counts: 3000 stereo frames of 4 bytes, 12,000 bytes. The second link's
    // 4000 bytes would fit in the 8000 spare ones, so the check for zeros would catch them if they
    // were decoded.
    EXPECT_EQ(reader.TotalPcmBytes(), frames * 4ull);
    std::vector<uint8_t> out(frames * 4 + 8000, 0xAA);
    EXPECT_EQ(reader.CopyPcm(out.data(), static_cast<uint32_t>(out.size()), 0), COggVorbis::kEnd);
    for (size_t i = frames * 4; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    std::vector<uint8_t> all;
    // The copy above has run to the end, so the reader is put back before DecodeAll. The limit of
    // 1 MiB is far above 12,000 bytes, which means the format change, not the limit, ends the
    // decoding.
    reader.ClearCarry();
    ASSERT_EQ(reader.Seek(0), 0);
    EXPECT_TRUE(reader.DecodeAll(&all, 1u << 20));
    EXPECT_EQ(all.size(), frames * 4ull);

    // A stream with no samples ends a looping request instead of seeking back for ever.
    auto empty = fixtures::OggVorbis({}, 1, 22050);
    ASSERT_EQ(reader.Open(empty.data(), static_cast<uint32_t>(empty.size())), COggVorbis::kOpenOk);
    std::vector<uint8_t> silence(4000, 0xAA);
    // Looping normally hides the end, but here kEnd must come back, with the whole buffer
    // overwritten by silence.
    EXPECT_EQ(reader.CopyPcm(silence.data(), static_cast<uint32_t>(silence.size()), 1),
              COggVorbis::kEnd);
    EXPECT_EQ(silence, std::vector<uint8_t>(4000, 0));
}
