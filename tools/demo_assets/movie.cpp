// MPEG-1 movie encoding for the demo's opening: frames are mixed in Y'CbCr from precomputed
// planes of the stills, the sound is cut or padded to the movie's length, and both streams are
// interleaved by time into an in-memory program stream.
#include "movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <string>

namespace demo_assets {
namespace {

// One luma byte for each pixel and one cb and cr byte for each 2 x 2 block. Rows are packed
// without padding, unlike those of an AVFrame.
struct Planes {
    std::vector<uint8_t> y, cb, cr;
};

// The clamp comes before the cast, so a value just outside 0..255 sticks to the end of the range
// and does not wrap round.
uint8_t Byte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Studio-range BT.601, chroma averaged over each 2 x 2 block.
Planes ToYuv(const Canvas& c) {
    const int w = c.width, h = c.height;
    Planes p;
    p.y.resize(static_cast<size_t>(w) * h);
    // The halves round down, so an odd last column or row gets no chroma sample of its own.
    p.cb.resize(static_cast<size_t>(w / 2) * (h / 2));
    p.cr.resize(p.cb.size());
    auto at = [&](int x, int y) { return &c.rgba[(static_cast<size_t>(y) * w + x) * 4]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float* q = at(x, y);
            // The three weights add up to 219, so black gives 16 and white 235. Alpha is not
            // looked at.
            p.y[static_cast<size_t>(y) * w + x] =
                Byte(16 + 65.481 * q[0] + 128.553 * q[1] + 24.966 * q[2]);
        }
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                // The low bit of k picks the column and the high bit the row: k = 2 is the lower
                // left pixel of the block.
                const float* q = at(2 * x + (k & 1), 2 * y + (k >> 1));
                r += q[0] / 4;
                g += q[1] / 4;
                b += q[2] / 4;
            }
            // The weights cancel for grey: r = g = b gives 128 in both chroma planes.
            p.cb[static_cast<size_t>(y) * (w / 2) + x] =
                Byte(128 - 37.797 * r - 74.203 * g + 112 * b);
            p.cr[static_cast<size_t>(y) * (w / 2) + x] =
                Byte(128 + 112 * r - 93.786 * g - 18.214 * b);
        }
    return p;
}

// Owns what libav hands out, so that every way out of EncodeMovie releases it.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    ~Encoder() {
        // avformat_free_context does not release the memory buffer behind pb, so it is closed and
        // freed here first. After a successful run pb is already null and this is skipped.
        if (format && format->pb) {
            uint8_t* buffer = nullptr;
            avio_close_dyn_buf(format->pb, &buffer);
            av_free(buffer);
            format->pb = nullptr;
        }
        // These calls accept null, so an encoder that was only partly set up is released the same
        // way.
        avformat_free_context(format);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_frame_free(&sound);
        av_packet_free(&packet);
    }
};

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// Checks pictures and sound rate first, then opens the encoders and the writer, feeds both streams
// in time order, flushes them, and copies the finished buffer out. The stages depend on each other
// and cannot be reordered freely.
std::vector<uint8_t> EncodeMovie(const Asset& movie, const CanvasLookup& pictures,
                                 const Pcm* audio) {
    const std::string where = movie.Where(movie.line) + ": " + movie.name;
    // Throws every time, so the code after a failed check can rely on the condition having held.
    auto fail = [&](const std::string& what) -> void { throw RecipeError(where + ": " + what); };
    av_log_set_level(AV_LOG_ERROR);

    // Runs parallel to movie.shots: stills[k] belongs to shots[k]. Each conversion is done once,
    // and the frame loop only mixes bytes.
    std::vector<Planes> stills;
    for (const MovieShot& shot : movie.shots) {
        const Canvas* c = pictures ? pictures(shot.picture) : nullptr;
        if (!c)
            throw RecipeError(movie.Where(shot.line) + ": show " + shot.picture +
                              ": no picture of that name is made before " + movie.name);
        if (c->width != movie.width || c->height != movie.height)
            throw RecipeError(movie.Where(shot.line) + ": show " + shot.picture + " is " +
                              std::to_string(c->width) + "x" + std::to_string(c->height) +
                              ", not the size of " + movie.name);
        stills.push_back(ToYuv(*c));
    }
    if (audio && audio->rate != 32000 && audio->rate != 44100 && audio->rate != 48000)
        fail("its sound is at " + std::to_string(audio->rate) +
             " Hz; MPEG-1 sound takes 32000, 44100 or 48000");

    Encoder e;
    if (avformat_alloc_output_context2(&e.format, nullptr, "mpeg", nullptr) < 0 || !e.format)
        fail("libavformat has no MPEG program stream writer");
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!vcodec) fail("libavcodec has no MPEG-1 video encoder");
    e.video = avcodec_alloc_context3(vcodec);
    e.video->width = movie.width;
    e.video->height = movie.height;
    // One tick is one frame, so a frame's pts is simply its number.
    e.video->time_base = AVRational{1, movie.fps};
    e.video->framerate = AVRational{movie.fps, 1};
    e.video->pix_fmt = AV_PIX_FMT_YUV420P;
    e.video->bit_rate = static_cast<int64_t>(movie.kbps) * 1000;
    // The rate buffer holds one second of video at the average bit rate, while the peak rate may
    // reach twice that average.
    e.video->rc_buffer_size = static_cast<int>(e.video->bit_rate);
    e.video->rc_max_rate = e.video->bit_rate * 2;
    // A key frame about twice a second; the division rounds down, so 25 fps gives one in 12
    // frames.
    e.video->gop_size = movie.fps / 2;
    e.video->max_b_frames = 0;
    int rc = avcodec_open2(e.video, vcodec, nullptr);
    if (rc < 0) fail("the MPEG-1 video encoder refuses it: " + AvError(rc));
    AVStream* vs = avformat_new_stream(e.format, nullptr);
    avcodec_parameters_from_context(vs->codecpar, e.video);
    // Only a proposal: avformat_write_header may choose another time base, which is why drain
    // reads it from the stream for each packet.
    vs->time_base = e.video->time_base;

    AVStream* as = nullptr;
    if (audio) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!acodec) fail("libavcodec has no MPEG-1 Layer II encoder");
        e.audio = avcodec_alloc_context3(acodec);
        e.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        e.audio->sample_rate = audio->rate;
        av_channel_layout_default(&e.audio->ch_layout, audio->channels);
        e.audio->bit_rate = audio->channels == 1 ? 96000 : 160000;
        e.audio->time_base = AVRational{1, audio->rate};
        rc = avcodec_open2(e.audio, acodec, nullptr);
        if (rc < 0) fail("the MPEG-1 sound encoder refuses it: " + AvError(rc));
        as = avformat_new_stream(e.format, nullptr);
        avcodec_parameters_from_context(as->codecpar, e.audio);
        as->time_base = e.audio->time_base;
    }

    rc = avio_open_dyn_buf(&e.format->pb);
    if (rc < 0) fail("no memory for the movie: " + AvError(rc));
    // A mux rate well above the streams' keeps the system clock ahead of every packet's
    // decoding time (the writer complains of buffer underflows otherwise).
    av_opt_set_int(e.format->priv_data, "muxrate", 10'000'000, 0);
    av_opt_set_int(e.format, "max_delay", 700'000, 0);
    // The options above are read when the header is written, and the streams must both exist by
    // then.
    rc = avformat_write_header(e.format, nullptr);
    if (rc < 0) fail("cannot begin the movie: " + AvError(rc));

    e.packet = av_packet_alloc();
    e.frame = av_frame_alloc();
    e.frame->format = AV_PIX_FMT_YUV420P;
    e.frame->width = movie.width;
    e.frame->height = movie.height;
    // Format and dimensions have to be set before this call, which sizes the planes from them.
    if (av_frame_get_buffer(e.frame, 0) < 0) fail("no memory for a frame");

    // Moves finished packets from an encoder to the writer. EAGAIN means that the encoder wants
    // more input first, AVERROR_EOF that it has been flushed to its end.
    auto drain = [&](AVCodecContext* ctx, AVStream* st) {
        for (;;) {
            const int r = avcodec_receive_packet(ctx, e.packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) fail("encoding failed: " + AvError(r));
            // Converts encoder ticks to stream ticks: if the stream counts in 1/90000 s, frame 5
            // at 25 fps becomes 5 * 3600 = 18000.
            av_packet_rescale_ts(e.packet, ctx->time_base, st->time_base);
            e.packet->stream_index = st->index;
            // The writer takes over the packet's data and leaves the packet blank, so the same one
            // can be filled again.
            const int w = av_interleaved_write_frame(e.format, e.packet);
            if (w < 0) fail("writing failed: " + AvError(w));
        }
    };

    // At least one frame even for a tiny duration; otherwise rounded to the nearest, so 2.5 s at
    // 25 fps gives 63 frames.
    const int64_t frames = std::max<int64_t>(1, std::llround(movie.seconds * movie.fps));
    int64_t samples = 0, sampleAt = 0;
    if (audio) {
        samples = std::llround(movie.seconds * audio->rate);
        e.sound = av_frame_alloc();
        e.sound->format = AV_SAMPLE_FMT_S16;
        e.sound->sample_rate = audio->rate;
        // The encoder dictates how many samples per channel one frame carries, so this is read
        // only after it was opened.
        e.sound->nb_samples = e.audio->frame_size;
        av_channel_layout_copy(&e.sound->ch_layout, &e.audio->ch_layout);
        if (av_frame_get_buffer(e.sound, 0) < 0) fail("no memory for a sound frame");
    }
    // Ties go to the picture. At 25 fps and 44100 Hz with 1152 samples a frame the order begins:
    // picture 0, sound at 0 s, sound at 0.026 s, picture 1 at 0.04 s.
    for (int64_t f = 0; f < frames || (audio && sampleAt < samples);) {
        // Whichever stream is behind in time goes next, so the writer interleaves evenly.
        const bool videoNext =
            f < frames && (!audio || sampleAt >= samples ||
                           av_compare_ts(f, e.video->time_base, sampleAt, e.audio->time_base) <= 0);
        if (videoNext) {
            // The encoder may still hold a reference to the buffer sent last time; this gives the
            // frame a buffer of its own before it is overwritten.
            if (av_frame_make_writable(e.frame) < 0) fail("no memory for a frame");
            const double t = static_cast<double>(f) / movie.fps;
            // Ends at the last shot that has started by t, which relies on the shots being in
            // order of start. The first shot also serves the time before its own start.
            size_t k = 0;
            while (k + 1 < movie.shots.size() && movie.shots[k + 1].start <= t) ++k;
            const MovieShot& shot = movie.shots[k];
            // A shot starting at 2 s with a fade of 1 s has mix 0.25 at 2.25 s, so bytes 100 and
            // 200 give 125. The first shot has nothing to fade from and shows at once.
            const double mix = k > 0 && shot.fade > 0 && t < shot.start + shot.fade
                                   ? (t - shot.start) / shot.fade
                                   : 1.0;
            const Planes& to = stills[k];
            const Planes& from = stills[k > 0 ? k - 1 : 0];
            auto fill = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                            uint8_t* dst, int linesize, int w, int h) {
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const size_t i = static_cast<size_t>(y) * w + x;
                        // Rows in the frame are linesize apart, which may be more than w, while
                        // the source rows are packed.
                        dst[static_cast<size_t>(y) * linesize + x] =
                            Byte(a[i] + (b[i] - a[i]) * mix);
                    }
            };
            fill(from.y, to.y, e.frame->data[0], e.frame->linesize[0], movie.width, movie.height);
            fill(from.cb, to.cb, e.frame->data[1], e.frame->linesize[1], movie.width / 2,
                 movie.height / 2);
            fill(from.cr, to.cr, e.frame->data[2], e.frame->linesize[2], movie.width / 2,
                 movie.height / 2);
            e.frame->pts = f++;
            rc = avcodec_send_frame(e.video, e.frame);
            if (rc < 0) fail("encoding a frame failed: " + AvError(rc));
            drain(e.video, vs);
        } else {
            if (av_frame_make_writable(e.sound) < 0) fail("no memory for a sound frame");
            auto* out = reinterpret_cast<int16_t*>(e.sound->data[0]);
            const int n = e.sound->nb_samples, ch = audio->channels;
            // Counted per channel, as are sampleAt and samples; only the index into the
            // interleaved data multiplies by ch.
            const int64_t have = static_cast<int64_t>(audio->samples.size()) / ch;
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < ch; ++c) {
                    const int64_t s = sampleAt + i;
                    // Silence follows once the sound runs out or the movie's length is reached.
                    const float v = s < have && s < samples
                                        ? audio->samples[static_cast<size_t>(s * ch + c)]
                                        : 0;
                    out[i * ch + c] =
                        static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
                }
            e.sound->pts = sampleAt;
            // Advances by a whole frame, so the last one may overrun: 44100 samples take 39 frames
            // of 1152, and the final 828 samples are zero.
            sampleAt += n;
            rc = avcodec_send_frame(e.audio, e.sound);
            if (rc < 0) fail("encoding the sound failed: " + AvError(rc));
            drain(e.audio, as);
        }
    }
    // A null frame tells the encoder that no more input comes, so that drain gets the packets it
    // was holding back until AVERROR_EOF.
    avcodec_send_frame(e.video, nullptr);
    drain(e.video, vs);
    if (audio) {
        avcodec_send_frame(e.audio, nullptr);
        drain(e.audio, as);
    }
    // Writes out packets still queued for interleaving, so it must come before the buffer is
    // closed.
    rc = av_write_trailer(e.format);
    if (rc < 0) fail("cannot end the movie: " + AvError(rc));
    uint8_t* buffer = nullptr;
    const int size = avio_close_dyn_buf(e.format->pb, &buffer);
    // Cleared so that the Encoder's destructor does not close the buffer a second time.
    e.format->pb = nullptr;
    std::vector<uint8_t> bytes(buffer, buffer + std::max(size, 0));
    av_free(buffer);
    return bytes;
}

}  // namespace demo_assets
