// The movie fixture maker: pictures drawn from MoviePixel, converted to YUV 4:2:0, encoded as
// MPEG-1 at a fine quantiser; a 440 Hz tone encoded as MPEG-1 Layer II; both muxed into an
// MPEG program stream.
#include "support/movie_fixture.h"

#include "platform/pixel_view.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace tessaroy;

namespace fixtures {

// Makes a small MPEG movie for a test and decodes movies back for comparison. WriteMovie draws
// each picture with MoviePixel, encodes it and sends it, with the sound for the same stretch of
// time, to one muxer through Writer. A quarter of each picture holds a grey that FrameFromGrey
// turns back into a frame number, so a test can tell which picture it sees. ReferenceFrames works
// separately, decoding a file into tightly packed rows of a chosen surface format. Both can report
// the reason for a failure through an optional string.
uint8_t FrameGrey(int index) {
    return static_cast<uint8_t>(40 + (index % 12) * 16);
}

// Picks the nearest grey, so some coding loss is harmless: the steps are 16 apart, and 75 is
// nearest to 72, which gives 2. The greys repeat every 12 frames, so frame 14 also reads as 2.
int FrameFromGrey(int grey) {
    int best = 0;
    for (int i = 1; i < 12; ++i)
        if (std::abs(grey - FrameGrey(i)) < std::abs(grey - FrameGrey(best))) best = i;
    return best;
}

// Three quarters keep a fixed colour, so a flipped or mirrored picture shows, and only the bottom
// right one changes with the index. An odd size gives the extra column or row to the right or
// bottom half.
Rgb MoviePixel(const MovieSpec& spec, int index, int x, int y) {
    const bool right = x >= spec.width / 2, bottom = y >= spec.height / 2;
    if (!right && !bottom) return Rgb{220, 30, 30};
    if (right && !bottom) return Rgb{30, 200, 40};
    if (!right && bottom) return Rgb{30, 40, 210};
    const uint8_t g = FrameGrey(index);
    return Rgb{g, g, g};
}

bool HaveMovieAudioEncoder() {
    return avcodec_find_encoder(AV_CODEC_ID_MP2) != nullptr;
}

namespace {

// Owns the muxer, the encoders and the one packet they share, so an early return from WriteMovie
// still frees them. The two streams belong to the muxer context and go with it.
struct Writer {
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* vs = nullptr;
    AVStream* as = nullptr;
    AVPacket* packet = av_packet_alloc();
    std::string why;

    ~Writer() {
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (out) {
            // The file has to be closed while the context still holds its handle, which is null if
            // the failure came before the file was opened.
            if (out->pb) avio_closep(&out->pb);
            avformat_free_context(out);
        }
    }

    bool Fail(const std::string& text) {
        why = text;
        return false;
    }

    bool Drain(AVCodecContext* ctx, AVStream* stream) {
        for (;;) {
            int r = avcodec_receive_packet(ctx, packet);
            // Wanting more input and having finished flushing both end the drain normally; other
            // negative codes are errors.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return Fail("encoder failed");
            // The encoder stamps packets in its own time base, and the muxer may choose another
            // for the stream when it writes the header. Without this conversion the pictures and
            // sound would play at the wrong times.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so it can be
            // used again without an unref.
            if (av_interleaved_write_frame(out, packet) < 0) return Fail("muxer failed");
        }
    }

    bool Encode(AVCodecContext* ctx, AVStream* stream, const AVFrame* frame) {
        if (avcodec_send_frame(ctx, frame) < 0) return Fail("encoder refused a frame");
        return Drain(ctx, stream);
    }
};

}  // namespace

// The order is fixed: encoders opened and streams added, then the header, the frames, the encoder
// flush and the trailer. A missing MP2 encoder is not an error; the movie is then written without
// sound.
bool WriteMovie(const std::string& path, const MovieSpec& spec, std::string* why) {
    // The muxer's advice about disc-player buffer models is noise here: the files are only
    // ever read back by the decoder.
    av_log_set_level(AV_LOG_FATAL);
    Writer w;
    // An empty text means that Writer has already recorded the reason.
    auto fail = [&](const std::string& text) {
        if (why) *why = text.empty() ? w.why : text;
        return false;
    };
    if (avformat_alloc_output_context2(&w.out, nullptr, "mpeg", path.c_str()) < 0 || !w.out)
        return fail("no MPEG program stream muxer");

    const AVCodec* vc = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!vc) return fail("no MPEG-1 video encoder");
    w.video = avcodec_alloc_context3(vc);
    w.video->width = spec.width;
    w.video->height = spec.height;
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    w.video->time_base = AVRational{1, spec.fps};
    w.video->framerate = AVRational{spec.fps, 1};
    w.video->gop_size = 12;
    // Without B-frames the packets leave the encoder in display order.
    w.video->max_b_frames = 0;
    // This flag and the quality value below ask for a constant quantiser of 2 instead of a target
    // bit rate.
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    w.video->global_quality = FF_QP2LAMBDA * 2;
    w.video->thread_count = 1;
    if (w.out->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.video, vc, nullptr) < 0) return fail("MPEG-1 video encoder refused");
    w.vs = avformat_new_stream(w.out, nullptr);
    avcodec_parameters_from_context(w.vs->codecpar, w.video);
    w.vs->time_base = w.video->time_base;

    const AVCodec* ac = spec.audio ? avcodec_find_encoder(AV_CODEC_ID_MP2) : nullptr;
    if (ac) {
        w.audio = avcodec_alloc_context3(ac);
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = spec.audioRate;
        av_channel_layout_default(&w.audio->ch_layout, spec.audioChannels);
        w.audio->bit_rate = 128000;
        w.audio->time_base = AVRational{1, spec.audioRate};
        if (avcodec_open2(w.audio, ac, nullptr) < 0) return fail("MP2 encoder refused");
        w.as = avformat_new_stream(w.out, nullptr);
        avcodec_parameters_from_context(w.as->codecpar, w.audio);
        w.as->time_base = w.audio->time_base;
    }

    if (avio_open(&w.out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail("cannot write file");
    if (avformat_write_header(w.out, nullptr) < 0) return fail("muxer refused the header");

    AVFrame* yuv = av_frame_alloc();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = spec.width;
    yuv->height = spec.height;
    av_frame_get_buffer(yuv, 0);
    SwsContext* sws =
        sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height,
                       AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgb(static_cast<size_t>(spec.width) * spec.height * 3);

    AVFrame* sound = nullptr;
    int64_t samplesDone = 0;
    // The length of the sound in samples per channel: 44100 Hz with 50 pictures at 25 per second
    // gives 88200.
    const int64_t samplesTotal =
        static_cast<int64_t>(spec.audioRate) * spec.frames / std::max(spec.fps, 1);
    if (w.audio) {
        sound = av_frame_alloc();
        sound->format = AV_SAMPLE_FMT_S16;
        sound->nb_samples = w.audio->frame_size;
        av_channel_layout_copy(&sound->ch_layout, &w.audio->ch_layout);
        sound->sample_rate = spec.audioRate;
        av_frame_get_buffer(sound, 0);
    }

    bool ok = true;
    for (int i = 0; ok && i < spec.frames; ++i) {
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                Rgb c = MoviePixel(spec, i, x, y);
                uint8_t* p = &rgb[(static_cast<size_t>(y) * spec.width + x) * 3];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
        // The encoder may still refer to the last picture's buffer, so this makes a private copy
        // if needed before the pixels are overwritten. The sound frame below needs the same.
        av_frame_make_writable(yuv);
        const uint8_t* src[1] = {rgb.data()};
        const int srcStride[1] = {spec.width * 3};
        sws_scale(sws, src, srcStride, 0, spec.height, yuv->data, yuv->linesize);
        yuv->pts = i;
        ok = w.Encode(w.video, w.vs, yuv);
        // The sound up to the end of this picture.
        const int64_t until = samplesTotal * (i + 1) / spec.frames;
        // Sound goes in whole encoder frames until it has caught up with the picture. At 44100 Hz
        // and 25 pictures per second the first picture needs 1764 samples, so two frames of 1152
        // bring the count to 2304.
        while (ok && sound && samplesDone < until) {
            av_frame_make_writable(sound);
            auto* s = reinterpret_cast<int16_t*>(sound->data[0]);
            for (int n = 0; n < sound->nb_samples; ++n) {
                // The position counts from the start of the movie, so the tone runs on unbroken
                // between frames; past the end, the last frame is filled with silence.
                const int64_t k = samplesDone + n;
                const auto v = static_cast<int16_t>(
                    k < samplesTotal ? 8000 * std::sin(2 * M_PI * 440.0 * k / spec.audioRate) : 0);
                for (int c = 0; c < spec.audioChannels; ++c) s[n * spec.audioChannels + c] = v;
            }
            // The delay moves only the timestamps and adds no samples: 100 ms at 44100 Hz shifts
            // them by 4410.
            sound->pts = samplesDone + int64_t{spec.audioDelayMs} * spec.audioRate / 1000;
            ok = w.Encode(w.audio, w.as, sound);
            samplesDone += sound->nb_samples;
        }
    }
    // A null frame makes each encoder give up the packets it still holds, which must reach the
    // file before the trailer.
    if (ok) ok = w.Encode(w.video, w.vs, nullptr);
    if (ok && w.audio) ok = w.Encode(w.audio, w.as, nullptr);
    // Writer does not own these, so they are freed here, ahead of the returns for both success and
    // failure.
    sws_freeContext(sws);
    av_frame_free(&yuv);
    av_frame_free(&sound);
    if (!ok) return fail("");
    if (av_write_trailer(w.out) < 0) return fail("muxer refused the trailer");
    return true;
}

std::vector<std::vector<uint8_t>> ReferenceFrames(const std::string& path, int32_t surfaceFormat,
                                                  std::string* why) {
    std::vector<std::vector<uint8_t>> frames;
    auto fail = [&](const char* text) {
        if (why) *why = text;
        frames.clear();
        return frames;
    };
    AVPixelFormat target = AV_PIX_FMT_NONE;
    switch (surfaceFormat) {
        case kPixelFormat555:
            target = AV_PIX_FMT_RGB555LE;
            break;
        case kPixelFormat565:
            target = AV_PIX_FMT_RGB565LE;
            break;
        case kPixelFormat888:
        case kPixelFormatDib:
            target = AV_PIX_FMT_BGR24;
            break;
        case kPixelFormat8888:
            target = AV_PIX_FMT_BGR0;
            break;
        default:
            return fail("not a surface format");
    }
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return fail("no movie");
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    const int bpp = BytesPerPixel(surfaceFormat);
    std::vector<uint8_t> padded;
    // Converts every picture the decoder has ready. It runs after each accepted packet and once
    // more after the flush, as a packet need not yield exactly one picture.
    auto take = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            const int w = frame->width, h = frame->height;
            // The converter is reused until the size or pixel format changes.
            sws = sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                       target, SWS_BILINEAR, nullptr, nullptr, nullptr);
            // Rows twice as wide as needed: the converter never lacks room for a whole block.
            const int pitch = (w * bpp * 2 + 63) / 64 * 64;
            padded.assign(static_cast<size_t>(pitch) * h, 0);
            uint8_t* planes[4] = {padded.data(), nullptr, nullptr, nullptr};
            int strides[4] = {pitch, 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, h, planes, strides);
            // Drops the spare room at the end of each row. With width 100 and 2 bytes per pixel,
            // the padded rows are 448 bytes apart and 200 bytes of each are kept.
            std::vector<uint8_t> tight(static_cast<size_t>(w) * bpp * h);
            for (int y = 0; y < h; ++y)
                std::copy_n(padded.data() + static_cast<size_t>(y) * pitch, w * bpp,
                            tight.data() + static_cast<size_t>(y) * w * bpp);
            // The fourth byte carries no colour, so it is set to zero to give comparisons a fixed
            // value.
            if (bpp == 4)
                for (size_t i = 3; i < tight.size(); i += 4) tight[i] = 0;
            frames.push_back(std::move(tight));
            av_frame_unref(frame);
        }
    };
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    const int index = ok ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    if (index >= 0) {
        const AVCodec* dec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        codec = dec ? avcodec_alloc_context3(dec) : nullptr;
        ok = codec && avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0;
        if (ok) codec->thread_count = 1;
        ok = ok && avcodec_open2(codec, dec, nullptr) >= 0;
    }
    if (ok && index >= 0) {
        while (av_read_frame(format, packet) >= 0) {
            // Packets of other streams, and any the decoder refuses, are passed over without
            // ending the decode.
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0) take();
            av_packet_unref(packet);
        }
        // A null packet makes the decoder release the pictures it has held back for reordering.
        avcodec_send_packet(codec, nullptr);
        take();
    }
    // These calls accept null, so the same cleanup serves a decode that stopped partway.
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    // Any frames gathered so far are cleared, so the caller gets an empty list.
    if (!ok || index < 0) return fail("the picture stream cannot be decoded");
    return frames;
}

}  // namespace fixtures
