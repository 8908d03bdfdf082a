// MPEG audio through libmpg123's feed interface; the wave codecs through libavcodec.
#include "platform/audio_converter.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/ffmpeg_library.h"
#include "platform/library_log.h"

namespace tessaroy {

namespace {

// Decodes wave data to PCM as a stream, by one of three routes: PCM is copied through, MPEG Layer
// III goes to libmpg123, and the ADPCM, A-law, mu-law and GSM codecs go to libavcodec. Open picks
// the route and sets it up. Convert then takes source chunks of any size, puts the decoded bytes
// in one queue shared by all routes and hands out what the caller's buffer can hold. The rest
// waits for the next call, so a caller drains the queue by calling again without new source. After
// Close or a failed Open, Convert returns -1.
AVCodecID CodecFor(uint16_t tag) {
    switch (tag) {
        case kWaveFormatMsAdpcm:
            return AV_CODEC_ID_ADPCM_MS;
        case kWaveFormatImaAdpcm:
            return AV_CODEC_ID_ADPCM_IMA_WAV;
        case kWaveFormatALaw:
            return AV_CODEC_ID_PCM_ALAW;
        case kWaveFormatMuLaw:
            return AV_CODEC_ID_PCM_MULAW;
        case kWaveFormatGsm610:
            return AV_CODEC_ID_GSM_MS;
        default:
            return AV_CODEC_ID_NONE;
    }
}

// Initialises the library once per process, even with several threads calling. A failure is
// remembered and not tried again.
bool Mpg123Ready() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
    return ok;
}

// Rounds up, so a partial block counts as one: 1000 bytes in blocks of 512 give 1511 / 512 = 2. A
// block size of zero gives 0.
uint32_t BlocksFor(uint32_t bytes, uint32_t block) {
    return block ? (bytes + block - 1) / block : 0;
}

}  // namespace

// Owns the decoder objects and both buffers. An open converter has exactly one of mpg, codec or
// passThrough set, and IsOpen and Convert tell the routes apart by that.
struct AudioConverter::Impl {
    // MPEG
    mpg123_handle* mpg = nullptr;
    // libavcodec
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<uint8_t> input;  // source bytes not yet sent (whole blocks go out)
    // Offset of the first unsent byte in input; Convert removes the sent part once, after its
    // loop, instead of after each packet.
    size_t inputStart = 0;
    // Source bytes per packet, a multiple of the block size. Open sets it for the libavcodec route
    // only.
    uint32_t packetBytes = 0;
    // both
    std::vector<uint8_t> queued;
    // Bytes before this offset have been handed out already, so a partial take moves no data.
    size_t queuedStart = 0;
    // Stays set until Free; Convert then only hands out what is still queued.
    bool failed = false;
    bool passThrough = false;

    ~Impl() { Free(); }
    // May be called repeatedly and on a half-built decoder. The libavcodec functions null the
    // pointers themselves, while mpg123_delete does not, so mpg is cleared by hand. The codec's
    // extradata goes with its context.
    void Free() {
        if (mpg) mpg123_delete(mpg);
        mpg = nullptr;
        if (codec) ff::avcodec_free_context(&codec);
        if (packet) ff::av_packet_free(&packet);
        if (frame) ff::av_frame_free(&frame);
        input.clear();
        inputStart = 0;
        queued.clear();
        queuedStart = 0;
        failed = false;
        passThrough = false;
    }
    size_t QueuedBytes() const { return queued.size() - queuedStart; }
    size_t TakeQueued(uint8_t* dest, size_t capacity) {
        size_t n = std::min(capacity, QueuedBytes());
        if (n) std::memcpy(dest, queued.data() + queuedStart, n);
        queuedStart += n;
        // The storage is reset only when everything has been taken; until then the used part stays
        // in front.
        if (queuedStart == queued.size()) {
            queued.clear();
            queuedStart = 0;
        }
        return n;
    }
    // Converts the current frame to interleaved 16-bit samples at the end of the queue, whatever
    // sample format the decoder delivers.
    void AppendFrame(int channels) {
        int samples = frame->nb_samples;
        size_t at = queued.size();
        queued.resize(at + static_cast<size_t>(samples) * channels * 2);
        auto* out = reinterpret_cast<int16_t*>(queued.data() + at);
        auto fmt = static_cast<AVSampleFormat>(frame->format);
        bool planar = ff::av_sample_fmt_is_planar(fmt);
        for (int i = 0; i < samples; ++i)
            for (int c = 0; c < channels; ++c) {
                // Planar frames hold one plane per channel, indexed by sample; packed ones hold
                // everything in plane 0. In packed stereo, sample 3 of channel 1 is at 3 * 2 + 1 =
                // 7.
                int plane = planar ? c : 0;
                int idx = planar ? i : i * channels + c;
                int16_t v = 0;
                // Mapping to the packed format lets one case serve both layouts.
                switch (ff::av_get_packed_sample_fmt(fmt)) {
                    case AV_SAMPLE_FMT_S16:
                        v = reinterpret_cast<const int16_t*>(frame->extended_data[plane])[idx];
                        break;
                    case AV_SAMPLE_FMT_FLT: {
                        float f = reinterpret_cast<const float*>(frame->extended_data[plane])[idx];
                        // Full scale 1.0 would become 32768, one more than int16_t holds, so it is
                        // clamped to 32767.
                        v = static_cast<int16_t>(std::clamp(f * 32768.0f, -32768.0f, 32767.0f));
                        break;
                    }
                    case AV_SAMPLE_FMT_S32:
                        // Keeps the upper 16 of the 32 bits.
                        v = static_cast<int16_t>(
                            reinterpret_cast<const int32_t*>(frame->extended_data[plane])[idx] >>
                            16);
                        break;
                    // Other sample formats become silence of the right length, which keeps the
                    // timing.
                    default:
                        break;
                }
                out[static_cast<size_t>(i) * channels + c] = v;
            }
    }
};

AudioConverter::AudioConverter() : m_impl(std::make_unique<Impl>()) {}

AudioConverter::~AudioConverter() = default;

// Gives the PCM format that Open will produce, without opening a decoder. pcm may be null when
// only the verdict is wanted.
int32_t AudioConverter::SuggestPcm(const WaveFormat& source, WaveFormat* pcm) {
    if (source.formatTag == kWaveFormatPcm) {
        // PCM passes through unchanged when the mixer can play it.
        if (!source.IsPlayablePcm()) return kBadFormat;
        if (pcm)
            *pcm = WaveFormat::Pcm(source.channels, source.samplesPerSec, source.bitsPerSample);
        return kOk;
    }
    if (source.formatTag != kWaveFormatMpegLayer3 && CodecFor(source.formatTag) == AV_CODEC_ID_NONE)
        return kUnsupported;
    if (source.channels < 1 || source.channels > 2 || source.samplesPerSec < 1000 ||
        source.samplesPerSec > 192000)
        return kBadFormat;
    // Compressed sources come out as 16-bit with their own rate and channel count, so nothing here
    // resamples or mixes.
    if (pcm) *pcm = WaveFormat::Pcm(source.channels, source.samplesPerSec, 16);
    return kOk;
}

int32_t AudioConverter::Open(const WaveFormat& source) {
    Close();
    WaveFormat pcm;
    // Relies on kOk being zero: any other result ends Open here.
    if (int32_t r = SuggestPcm(source, &pcm)) return r;
    Impl& m = *m_impl;
    if (source.formatTag == kWaveFormatPcm) {
        m.passThrough = true;
    } else if (source.formatTag == kWaveFormatMpegLayer3) {
        if (!Mpg123Ready()) return kDecoderFailed;
        int err = 0;
        m.mpg = mpg123_new(nullptr, &err);
        if (!m.mpg) return kDecoderFailed;
        mpg123_param(m.mpg, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the accepted output formats so that the single one set next is all the decoder
        // may deliver; the output then matches what m_output promises.
        mpg123_format_none(m.mpg);
        if (mpg123_format(m.mpg, static_cast<long>(source.samplesPerSec),
                          source.channels == 1 ? MPG123_MONO : MPG123_STEREO,
                          MPG123_ENC_SIGNED_16) != MPG123_OK ||
            mpg123_open_feed(m.mpg) != MPG123_OK) {
            m.Free();
            return kDecoderFailed;
        }
    } else {
        // The packet size below divides by blockAlign, so zero has to be refused first.
        if (source.blockAlign == 0) return kBadFormat;
        if (!ff::Load()) return kDecoderFailed;
        RouteLibraryLog();
        const AVCodec* dec = ff::avcodec_find_decoder(CodecFor(source.formatTag));
        if (!dec) return kUnsupported;
        m.codec = ff::avcodec_alloc_context3(dec);
        m.packet = ff::av_packet_alloc();
        m.frame = ff::av_frame_alloc();
        if (!m.codec || !m.packet || !m.frame) {
            m.Free();
            return kDecoderFailed;
        }
        m.codec->sample_rate = static_cast<int>(source.samplesPerSec);
        ff::av_channel_layout_default(&m.codec->ch_layout, source.channels);
        m.codec->block_align = source.blockAlign;
        m.codec->bits_per_coded_sample = source.bitsPerSample;
        m.codec->bit_rate = static_cast<int64_t>(source.avgBytesPerSec) * 8;
        if (!source.extra.empty()) {
            // The context frees this buffer itself, so it must come from libavcodec's own
            // allocator, and the library requires the zeroed padding behind the data.
            m.codec->extradata = static_cast<uint8_t*>(
                ff::av_mallocz(source.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!m.codec->extradata) {
                m.Free();
                return kDecoderFailed;
            }
            std::memcpy(m.codec->extradata, source.extra.data(), source.extra.size());
            m.codec->extradata_size = static_cast<int>(source.extra.size());
        }
        if (ff::avcodec_open2(m.codec, dec, nullptr) < 0) {
            m.Free();
            return kBadFormat;
        }
        // Whole blocks go out as packets; the byte formats in pieces of about 4 KiB.
        m.packetBytes = source.blockAlign;
        // A block of 3 gives 4096 / 3 * 3 = 4095. A block above 4096 would give 0, and then the
        // maximum picks the block itself.
        if (source.formatTag == kWaveFormatALaw || source.formatTag == kWaveFormatMuLaw)
            m.packetBytes =
                std::max<uint32_t>(source.blockAlign, 4096 / source.blockAlign * source.blockAlign);
    }
    // Set only after everything has succeeded, so a failed Open leaves both formats empty.
    m_source = source;
    m_output = pcm;
    return kOk;
}

bool AudioConverter::IsOpen() const {
    return m_impl->mpg || m_impl->codec || m_impl->passThrough;
}

// Estimates how many output bytes a source chunk can give, for sizing buffers; the compressed
// formats count a partial block as a whole one.
uint32_t AudioConverter::OutputSizeFor(uint32_t sourceBytes) const {
    const WaveFormat& s = m_source;
    uint64_t samples = 0;
    switch (s.formatTag) {
        case kWaveFormatPcm:
            // Only whole sample blocks count: 1001 bytes with a block of 4 give 1000.
            return sourceBytes / s.blockAlign * s.blockAlign;
        case kWaveFormatMpegLayer3: {
            // Frames of the low rates (MPEG-2 and 2.5 Layer III) hold half the samples.
            const uint32_t perFrame = s.samplesPerSec < 32000 ? 576 : 1152;
            // nBlockSize of the Layer-3 record is the frame size.
            uint32_t frameSize = s.extra.size() >= 8 ? (s.extra[6] | (s.extra[7] << 8)) : 0;
            // Without a stored size the frame is estimated from the average rate: 16000 bytes per
            // second at 44100 Hz give 16000 * 1152 / 44100 = 417. The lower bound of 1 keeps the
            // block count from becoming zero.
            if (frameSize == 0)
                frameSize = std::max<uint32_t>(
                    1, s.avgBytesPerSec * perFrame / std::max<uint32_t>(1, s.samplesPerSec));
            // One frame more for a frame that straddles the chunk boundary.
            samples = (static_cast<uint64_t>(BlocksFor(sourceBytes, frameSize)) + 1) * perFrame;
            break;
        }
        case kWaveFormatMsAdpcm:
            samples = static_cast<uint64_t>(BlocksFor(sourceBytes, s.blockAlign)) *
                      ((s.blockAlign - 6 * s.channels) * 2 / std::max<uint16_t>(1, s.channels) + 2);
            break;
        case kWaveFormatImaAdpcm:
            // Four header bytes per channel carry the first sample, and each further byte holds
            // two. A mono block of 1024 gives 1020 * 2 + 1 = 2041.
            samples = static_cast<uint64_t>(BlocksFor(sourceBytes, s.blockAlign)) *
                      ((s.blockAlign - 4 * s.channels) * 2 / std::max<uint16_t>(1, s.channels) + 1);
            break;
        case kWaveFormatALaw:
        case kWaveFormatMuLaw:
            // These codecs use one byte per sample and channel.
            samples = sourceBytes / std::max<uint16_t>(1, s.channels);
            break;
        case kWaveFormatGsm610:
            samples = static_cast<uint64_t>(BlocksFor(sourceBytes, s.blockAlign)) * 320;
            break;
        default:
            return 0;
    }
    uint64_t bytes = samples * m_output.blockAlign;
    // Capped at the largest signed 32-bit value before narrowing, so a huge input cannot wrap to a
    // small size.
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, 0x7FFFFFFFu));
}

// Returns the bytes written to dest, which may be 0 while the decoder waits for more input, or -1
// when the converter is not open or has failed with nothing left to hand out.
int64_t AudioConverter::Convert(const uint8_t* source, size_t length, uint8_t* dest,
                                size_t capacity, bool last) {
    Impl& m = *m_impl;
    if (!IsOpen()) return -1;
    if (!source) length = 0;
    // Older output goes first, which keeps the samples in order.
    size_t written = m.TakeQueued(dest, capacity);
    if (m.failed) return written ? static_cast<int64_t>(written) : -1;
    if (m.passThrough) {
        size_t at = m.queued.size();
        m.queued.resize(at + length);
        if (length) std::memcpy(m.queued.data() + at, source, length);
    } else if (m.mpg) {
        // Feed everything, then take decoded PCM until it needs more.
        if (length && mpg123_feed(m.mpg, source, length) != MPG123_OK) {
            // Bytes already written are still reported; the next call that has nothing to give
            // returns -1.
            m.failed = true;
            return written ? static_cast<int64_t>(written) : -1;
        }
        uint8_t block[16384];
        for (;;) {
            size_t got = 0;
            int r = mpg123_read(m.mpg, block, sizeof block, &got);
            if (got) {
                size_t at = m.queued.size();
                m.queued.resize(at + got);
                std::memcpy(m.queued.data() + at, block, got);
            }
            // A new-format notice can arrive without any bytes, so reading goes on. MPG123_OK
            // without bytes ends the loop instead, or it could spin for ever.
            if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && got)) continue;
            if (r == MPG123_NEED_MORE || r == MPG123_DONE || r == MPG123_OK) break;
            // A broken frame: the library resyncs on the next call; stop this one here.
            if (r == MPG123_ERR) {
                // Only lack of memory ends the stream for good; after other errors the next call
                // carries on.
                if (mpg123_errcode(m.mpg) == MPG123_OUT_OF_MEM) m.failed = true;
                break;
            }
            break;
        }
    } else {
        // Joined to what the last call left over, so a block split between two chunks becomes
        // whole again.
        m.input.insert(m.input.end(), source, source + length);
        const int channels = m_source.channels;
        for (;;) {
            size_t left = m.input.size() - m.inputStart;
            // With packets of 1024, 2500 bytes give two packets and 452 bytes wait. They go out as
            // a short packet only when last is set.
            size_t take = left >= m.packetBytes ? m.packetBytes : (last ? left : 0);
            if (take == 0) break;
            if (ff::av_new_packet(m.packet, static_cast<int>(take)) < 0) {
                m.failed = true;
                break;
            }
            std::memcpy(m.packet->data, m.input.data() + m.inputStart, take);
            m.inputStart += take;
            int r = ff::avcodec_send_packet(m.codec, m.packet);
            ff::av_packet_unref(m.packet);
            if (r < 0 && r != AVERROR(EAGAIN)) continue;  // a corrupt block is skipped
            // One packet may yield several frames, so all are taken before the next is sent.
            while (ff::avcodec_receive_frame(m.codec, m.frame) == 0) {
                // The output layout is fixed at Open, so a frame with another channel count is
                // dropped.
                if (m.frame->ch_layout.nb_channels == channels) m.AppendFrame(channels);
                ff::av_frame_unref(m.frame);
            }
        }
        m.input.erase(m.input.begin(), m.input.begin() + static_cast<std::ptrdiff_t>(m.inputStart));
        m.inputStart = 0;
    }
    // Continues behind the older bytes; if those filled dest, the new output stays queued.
    written += m.TakeQueued(dest + written, capacity - written);
    return static_cast<int64_t>(written);
}

// Counts decoded bytes only, not source bytes still waiting for a whole block.
size_t AudioConverter::Queued() const {
    return m_impl->QueuedBytes();
}

void AudioConverter::Reset() {
    // Copied first because Close clears m_source, which Open would otherwise read through its
    // reference.
    WaveFormat source = m_source;
    bool open = IsOpen();
    Close();
    // Starts afresh, dropping queued output and partial input. The result is not passed on, so
    // IsOpen tells whether reopening worked.
    if (open) Open(source);
}

void AudioConverter::Close() {
    m_impl->Free();
    m_source = WaveFormat{};
    m_output = WaveFormat{};
}

}  // namespace tessaroy
