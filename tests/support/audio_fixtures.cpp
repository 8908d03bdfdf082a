// The sound fixture makers.
#include "support/audio_fixtures.h"

#include <vorbis/vorbisenc.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fixtures {

// Builds sound files in memory as byte vectors. The pattern and sine makers give interleaved
// 16-bit samples, which the file makers take with a channel count and a rate. Plain PCM gets its
// format body from PcmFmt and its container from WaveFile; CompressedWave first sends the samples
// through Encode and builds the format body from the codec settings that come back, while Mp3
// keeps just the encoded bytes. Put16 and Put32 append the lowest byte first, so headers must be
// written in field order.
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

int16_t PatternSample(uint32_t frame) {
    // The subtraction wraps in unsigned arithmetic and the cast brings it back to a signed value
    // from -30000 to 29999: frame 0 gives -30000, frame 1000 gives 37000 - 30000 = 7000, frame
    // 2000 gives 14000 - 30000 = -16000. As 37 shares no factor with 60000, values repeat only
    // after 60000 frames.
    return static_cast<int16_t>((frame * 37u) % 60000u - 30000);
}

std::vector<int16_t> PatternPcm(uint32_t frames, int channels) {
    std::vector<int16_t> v;
    v.reserve(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t s = PatternSample(i);
        v.push_back(s);
        // The extra -1 keeps left and right different at zero, and the result stays within 16
        // bits: -30000 becomes 29999.
        if (channels == 2) v.push_back(static_cast<int16_t>(-s - 1));
    }
    return v;
}

std::vector<int16_t> SinePcm(uint32_t frames, int channels, uint32_t rate, double hz,
                             double amplitude) {
    std::vector<int16_t> v;
    for (uint32_t i = 0; i < frames; ++i) {
        // The product is already a double when it is divided by the rate, so no phase is lost. At
        // 1000 Hz, rate 8000 and amplitude 10000, frame 1 gives 7071 and frame 2 gives 10000.
        auto s = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) v.push_back(s);
    }
    return v;
}

std::vector<uint8_t> WaveFile(const std::vector<uint8_t>& fmt, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> v;
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    // Counts everything after this size field: the WAVE mark, two chunk headers and both bodies
    // with their pad bytes. A 16-byte format and 5 data bytes give 4 + 8 + 16 + 8 + 6 = 42, in a
    // file of 50 bytes.
    uint32_t body = 4 + 8 + static_cast<uint32_t>(fmt.size() + (fmt.size() & 1)) + 8 +
                    static_cast<uint32_t>(data.size() + (data.size() & 1));
    Put32(v, body);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(v, static_cast<uint32_t>(fmt.size()));
    v.insert(v.end(), fmt.begin(), fmt.end());
    // Chunks start on even offsets. The pad byte counts in the RIFF size but not in the chunk's
    // own size.
    if (fmt.size() & 1) v.push_back(0);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    Put32(v, static_cast<uint32_t>(data.size()));
    v.insert(v.end(), data.begin(), data.end());
    if (data.size() & 1) v.push_back(0);
    return v;
}

namespace {
std::vector<uint8_t> PcmFmt(int channels, uint32_t rate, int bits) {
    std::vector<uint8_t> f;
    Put16(f, 1);
    Put16(f, static_cast<uint16_t>(channels));
    Put32(f, rate);
    // Multiplies before dividing: 44100 Hz, two channels and 16 bits give 176400 bytes a second,
    // and the block size below is 4.
    Put32(f, rate * channels * bits / 8);
    Put16(f, static_cast<uint16_t>(channels * bits / 8));
    Put16(f, static_cast<uint16_t>(bits));
    return f;
}
}  // namespace

std::vector<uint8_t> PcmWave(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
    std::vector<uint8_t> data(samples.size() * 2);
    // Copies the samples in the machine's own byte order, which is the file's order on a
    // little-endian host.
    std::memcpy(data.data(), samples.data(), data.size());
    return WaveFile(PcmFmt(channels, rate, 16), data);
}

// The bytes go in as they are. Wave files hold 8-bit samples unsigned, so silence is 128, not 0.
std::vector<uint8_t> Pcm8Wave(const std::vector<uint8_t>& samples, int channels, uint32_t rate) {
    return WaveFile(PcmFmt(channels, rate, 8), samples);
}

std::vector<uint8_t> OggVorbis(const std::vector<int16_t>& samples, int channels, uint32_t rate,
                               float quality, int serial) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // A refused combination of channels, rate and quality gives an empty result; at this point
    // only the info struct needs clearing.
    if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    // The three header packets must come first and in this order. The flush after them closes
    // their page, so that sound starts on a new one.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    // Copies the page at once, because its pointers lead into memory of the stream that later
    // calls reuse.
    auto put = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&os, &og)) put(og);
    const size_t frames = samples.size() / channels;
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452; the next round finds 0 left and ends the
        // stream.
        size_t n = std::min<size_t>(1024, frames - at);
        if (n == 0) {
            // Writing zero samples tells libvorbis that the input is over, so it releases what it
            // held back and marks the last packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = samples[(at + i) * channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        // One write may yield no block or several, since the encoder looks ahead; hence the loop.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0) {
            while (ogg_stream_flush(&os, &og)) put(og);
            // Ends the loop even if no page with the end mark was seen above.
            eos = true;
        }
    }
    // The info struct goes last because the encoder state refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

namespace {

// The packets joined without boundaries, and the codec settings copied out before the context is
// freed. CompressedWave replaces a zero setting with a fallback.
struct Encoded {
    std::vector<uint8_t> bytes;
    int blockAlign = 0;
    int frameSize = 0;
    std::vector<uint8_t> extradata;
    int bitsPerCodedSample = 0;
    int64_t bitRate = 0;
};

std::optional<Encoded> Encode(const std::string& name, const std::vector<int16_t>& samples,
                              int channels, uint32_t rate, int64_t bitRate) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) return std::nullopt;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->bit_rate = bitRate;
    // Take the first sample format the encoder offers; samples are converted to it below.
    ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return std::nullopt;
    }
    Encoded e;
    // These are read after opening, when the encoder has filled them in.
    e.blockAlign = ctx->block_align;
    e.frameSize = ctx->frame_size;
    e.bitsPerCodedSample = ctx->bits_per_coded_sample;
    e.bitRate = ctx->bit_rate;
    if (ctx->extradata_size > 0)
        e.extradata.assign(ctx->extradata, ctx->extradata + ctx->extradata_size);
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    // A frame size of 0 means the encoder takes any count, so 1024 is used.
    const int per = ctx->frame_size > 0 ? ctx->frame_size : 1024;
    const size_t frames = samples.size() / channels;
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, pkt) == 0) {
            e.bytes.insert(e.bytes.end(), pkt->data, pkt->data + pkt->size);
            av_packet_unref(pkt);
        }
    };
    for (size_t at = 0; at < frames; at += per) {
        // With 1152 to a frame, 2500 frames leave n = 196 in the last round, and 956 silent ones
        // fill it up.
        int n = static_cast<int>(std::min<size_t>(per, frames - at));
        // Encoders with a fixed frame size want whole frames: pad the last one with silence.
        int alloc = ctx->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                        ? per
                        : n;
        // The buffer is sized from these fields, so they come before it, and again each round
        // because the unref resets them.
        frame->nb_samples = alloc;
        frame->format = ctx->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
        frame->sample_rate = ctx->sample_rate;
        av_frame_get_buffer(frame, 0);
        for (int i = 0; i < alloc; ++i)
            for (int c = 0; c < channels; ++c) {
                int16_t s = i < n ? samples[(at + i) * channels + c] : 0;
                // Planar formats have one plane per channel; the interleaved one has all channels
                // in plane 0. For 32 bits the sample moves to the upper half, so -32768 becomes
                // the lowest 32-bit value.
                switch (ctx->sample_fmt) {
                    case AV_SAMPLE_FMT_S16:
                        reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = s;
                        break;
                    case AV_SAMPLE_FMT_S16P:
                        reinterpret_cast<int16_t*>(frame->data[c])[i] = s;
                        break;
                    case AV_SAMPLE_FMT_S32P:
                        reinterpret_cast<int32_t*>(frame->data[c])[i] = s * 65536;
                        break;
                    case AV_SAMPLE_FMT_FLTP:
                        reinterpret_cast<float*>(frame->data[c])[i] = s / 32768.0f;
                        break;
                    default:
                        break;
                }
            }
        avcodec_send_frame(ctx, frame);
        av_frame_unref(frame);
        drain();
    }
    // A null frame makes the encoder give up the packets it still holds; without it the end of the
    // sound would be lost.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return e;
}

}  // namespace

std::vector<uint8_t> Mp3(const std::vector<int16_t>& samples, int channels, uint32_t rate,
                         int kbps) {
    // An encoder that refuses the settings also ends in an empty result.
    auto e = Encode("libmp3lame", samples, channels, rate, kbps * 1000);
    return e ? e->bytes : std::vector<uint8_t>{};
}

std::vector<uint8_t> WithId3Tags(const std::vector<uint8_t>& mp3, uint32_t bodySize) {
    std::vector<uint8_t> v = {'I', 'D', '3', 3, 0, 0};
    // The size is stored seven bits to a byte, highest first, without the 10-byte header: 1000
    // becomes 0, 0, 7, 104. It must stay below 2^28 to fit.
    v.push_back(static_cast<uint8_t>((bodySize >> 21) & 0x7F));
    v.push_back(static_cast<uint8_t>((bodySize >> 14) & 0x7F));
    v.push_back(static_cast<uint8_t>((bodySize >> 7) & 0x7F));
    v.push_back(static_cast<uint8_t>(bodySize & 0x7F));
    v.resize(v.size() + bodySize, 0);
    v.insert(v.end(), mp3.begin(), mp3.end());
    std::vector<uint8_t> tag(128, ' ');
    tag[0] = 'T';
    tag[1] = 'A';
    tag[2] = 'G';
    v.insert(v.end(), tag.begin(), tag.end());
    return v;
}

std::optional<std::vector<uint8_t>> CompressedWave(const std::string& encoder,
                                                   const std::vector<int16_t>& samples,
                                                   int channels, uint32_t rate) {
    auto e = Encode(encoder, samples, channels, rate, 0);
    if (!e) return std::nullopt;
    // A name outside this list keeps tag 0.
    uint16_t tag = 0;
    if (encoder == "adpcm_ms")
        tag = 2;
    else if (encoder == "adpcm_ima_wav")
        tag = 0x11;
    else if (encoder == "pcm_alaw")
        tag = 6;
    else if (encoder == "pcm_mulaw")
        tag = 7;
    else if (encoder == "libgsm_ms")
        tag = 0x31;
    int blockAlign = e->blockAlign ? e->blockAlign : channels;
    // A GSM block is 65 bytes holding 320 samples, the count written as extra data below.
    if (tag == 0x31) blockAlign = 65;
    std::vector<uint8_t> fmt;
    Put16(fmt, tag);
    Put16(fmt, static_cast<uint16_t>(channels));
    Put32(fmt, rate);
    uint32_t avg = e->bitRate > 0 ? static_cast<uint32_t>(e->bitRate / 8) : rate * blockAlign;
    // A-law and mu-law take one byte per sample, whatever bit rate the encoder reports.
    if (tag == 6 || tag == 7) avg = rate * channels;
    Put32(fmt, avg);
    Put16(fmt, static_cast<uint16_t>(blockAlign));
    Put16(fmt, static_cast<uint16_t>(e->bitsPerCodedSample ? e->bitsPerCodedSample
                                                           : (tag == 6 || tag == 7 ? 8 : 4)));
    std::vector<uint8_t> extra = e->extradata;
    if (tag == 0x31 && extra.empty()) Put16(extra, 320);
    // The extra size is written even when it is 0, so the format body has at least 18 bytes.
    Put16(fmt, static_cast<uint16_t>(extra.size()));
    fmt.insert(fmt.end(), extra.begin(), extra.end());
    return WaveFile(fmt, e->bytes);
}

}  // namespace fixtures
