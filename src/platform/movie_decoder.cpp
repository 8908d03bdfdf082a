// The movie decoder over libavformat, libavcodec, libswscale and libswresample. Everything runs
// on the caller's thread: each Update reads packets only until the pictures due now and the
// sound wanted soon are decoded, with a bound on the work of one call.
#include "platform/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/ffmpeg_library.h"
#include "platform/file_system.h"
#include "platform/library_log.h"

namespace tessaroy {

std::optional<std::string> MovieEnginePath(std::string_view installPath, std::string_view name) {
    if (name.empty()) return std::nullopt;
    // The three characters are below every second byte of a two-byte character, so a plain
    // scan cannot be fooled by one.
    if (name.find("..") != std::string_view::npos || name.find('/') != std::string_view::npos ||
        name.find(':') != std::string_view::npos)
        return std::nullopt;
    std::string path(installPath);
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += "Movie\\";
    path += name;
    return path;
}

namespace {

// Plain containers only: playlist and concatenation formats would open further files or URLs
// named inside the movie.
constexpr const char* kFormatWhitelist =
    "mpeg,mpegts,mpegvideo,m4v,avi,asf,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,flv,h264,hevc";

constexpr int kMaxPacketsPerUpdate = 4096;
constexpr size_t kVideoQueueSoft = 32;  // decoding ahead for the sound stops here
constexpr size_t kVideoQueueHard = 64;  // the oldest waiting picture is dropped beyond this
// A timestamp this far past the previous picture is taken as damage, not as a long still.
constexpr int64_t kMaxFrameGapMs = 10000;
constexpr uint32_t kRingFrames = MovieDecoder::kAudioRate;  // one second
constexpr uint64_t kMaxPendingAudioFrames = 4ull * MovieDecoder::kAudioRate;
constexpr int kMaxNotes = 8;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff::av_strerror(code, text, sizeof text);
    return text;
}

AVPixelFormat TargetFormat(int32_t format) {
    switch (format) {
        case kPixelFormat555:
            return AV_PIX_FMT_RGB555LE;
        case kPixelFormat565:
            return AV_PIX_FMT_RGB565LE;
        case kPixelFormat888:
        case kPixelFormatDib:
            return AV_PIX_FMT_BGR24;
        case kPixelFormat8888:
            return AV_PIX_FMT_BGR0;
        default:
            return AV_PIX_FMT_NONE;
    }
}

struct QueuedFrame {
    AVFrame* frame;
    int64_t ms;
};

}  // namespace

struct MovieDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    AVPacket* packet = nullptr;
    AVFrame* scratch = nullptr;
    AVFrame* current = nullptr;
    int64_t currentMs = -1;
    std::deque<QueuedFrame> queue;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout swrLayout{};
    int swrFormat = -1;
    int swrRate = 0;

    std::string path;
    // The movie's start: its first picture's time (else the container's start), in AV_TIME_BASE
    // units and in milliseconds.
    int64_t baseTime = 0;
    int64_t baseMs = 0;
    int64_t frameMs = 33;
    int64_t lastMs = -1;
    int64_t videoEndMs = 0;
    bool eof = false;
    bool started = false;
    bool readSinceOpen = false;
    uint32_t startTime = 0;
    std::vector<std::string> notes;
    int noteCount = 0;  // since the file was opened
    int decodeErrors = 0;

    // Sound: decoded and waiting, then in the mixer's ring. Positions count 44,100 Hz frames
    // from the movie's start, so the ring's played frames are the movie's time.
    uint64_t silenceAhead = 0;    // frames of silence that come before `pending`
    std::deque<int16_t> pending;  // interleaved stereo
    uint64_t audioDecoded = 0;    // frames placed so far, silence before a late start included
    uint64_t audioWritten = 0;    // frames written into the ring
    bool audioPlaced = false;     // some sound has been placed by its timestamp
    std::unique_ptr<AudioBuffer> ring;
    // A picture whose width the converter cannot fill in place, in rows with room to spare.
    std::vector<uint8_t> converted;

    ~Impl() { Close(); }

    void Note(const std::string& text) {
        if (noteCount < kMaxNotes) notes.push_back(text);
        ++noteCount;
    }

    void ClearFrames() {
        for (auto& q : queue) ff::av_frame_free(&q.frame);
        queue.clear();
        ff::av_frame_free(&current);
        currentMs = -1;
    }

    void ResetAudioState() {
        silenceAhead = 0;
        pending.clear();
        audioDecoded = 0;
        audioWritten = 0;
        audioPlaced = false;
        ring.reset();
    }

    void Close() {
        ClearFrames();
        ResetAudioState();
        ff::av_frame_free(&scratch);
        ff::av_packet_free(&packet);
        ff::avcodec_free_context(&video);
        ff::avcodec_free_context(&audio);
        ff::avformat_close_input(&format);
        ff::sws_freeContext(sws);
        sws = nullptr;
        ff::swr_free(&swr);
        ff::av_channel_layout_uninit(&swrLayout);
        swrFormat = -1;
        swrRate = 0;
        videoIndex = audioIndex = -1;
        eof = false;
        started = false;
        readSinceOpen = false;
        lastMs = -1;
        videoEndMs = 0;
        decodeErrors = 0;
        noteCount = 0;
    }

    static AVCodecContext* OpenCodec(AVStream* stream) {
        const AVCodec* codec = ff::avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return nullptr;
        AVCodecContext* ctx = ff::avcodec_alloc_context3(codec);
        if (!ctx) return nullptr;
        // One thread: the same pictures in the same order on every run.
        ctx->thread_count = 1;
        if (ff::avcodec_parameters_to_context(ctx, stream->codecpar) < 0 ||
            ff::avcodec_open2(ctx, codec, nullptr) < 0) {
            ff::avcodec_free_context(&ctx);
            return nullptr;
        }
        return ctx;
    }

    int64_t FrameTime(const AVFrame* f) {
        int64_t ts = f->best_effort_timestamp;
        int64_t ms = -1;
        if (ts != AV_NOPTS_VALUE) {
            AVRational tb = format->streams[videoIndex]->time_base;
            ms = ff::av_rescale_q(ts, tb, AVRational{1, 1000}) - baseMs;
        }
        if (lastMs < 0) return std::max<int64_t>(ms, 0);
        if (ms < lastMs || ms > lastMs + kMaxFrameGapMs) {
            // Missing, going backwards or leaping ahead: the picture follows the last one.
            if (ms >= 0 && ms < lastMs) return lastMs;
            return lastMs + frameMs;
        }
        return ms;
    }

    void ReceiveVideo() {
        for (;;) {
            int r = ff::avcodec_receive_frame(video, scratch);
            if (r < 0) break;
            if (scratch->width <= 0 || scratch->height <= 0 || scratch->width > kMaxSide ||
                scratch->height > kMaxSide) {
                Note("picture of an unusable size dropped");
                ff::av_frame_unref(scratch);
                continue;
            }
            int64_t ms = FrameTime(scratch);
            lastMs = ms;
            videoEndMs = std::max(videoEndMs, ms + frameMs);
            AVFrame* keep = ff::av_frame_alloc();
            if (!keep) {
                ff::av_frame_unref(scratch);
                continue;
            }
            ff::av_frame_move_ref(keep, scratch);
            if (queue.size() >= kVideoQueueHard) {
                ff::av_frame_free(&queue.front().frame);
                queue.pop_front();
            }
            queue.push_back(QueuedFrame{keep, ms});
        }
    }

    bool ConfigureResampler(const AVFrame* f) {
        AVChannelLayout in{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
            ff::av_channel_layout_default(&in, f->ch_layout.nb_channels);
        else if (ff::av_channel_layout_copy(&in, &f->ch_layout) < 0)
            return false;
        if (swr && swrFormat == f->format && swrRate == f->sample_rate &&
            ff::av_channel_layout_compare(&in, &swrLayout) == 0) {
            ff::av_channel_layout_uninit(&in);
            return true;
        }
        ff::swr_free(&swr);
        ff::av_channel_layout_uninit(&swrLayout);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        int r = ff::swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &in,
                                        static_cast<AVSampleFormat>(f->format), f->sample_rate, 0,
                                        nullptr);
        if (r < 0 || ff::swr_init(swr) < 0) {
            ff::swr_free(&swr);
            ff::av_channel_layout_uninit(&in);
            return false;
        }
        swrLayout = in;
        swrFormat = f->format;
        swrRate = f->sample_rate;
        return true;
    }

    // Silence before sound that starts after the movie's start (or after a gap in the sound).
    void AppendSilence(uint64_t frames) {
        audioDecoded += frames;
        if (ring) silenceAhead += frames;
    }

    void AppendPcm(const int16_t* data, int frames) {
        if (frames <= 0) return;
        audioPlaced = true;
        audioDecoded += static_cast<uint64_t>(frames);
        // Without a buffer to play in, only the length counts.
        if (!ring) return;
        pending.insert(pending.end(), data, data + static_cast<size_t>(frames) * 2);
        // Sound nobody takes (no device pulling) must not pile up without end.
        while (pending.size() > kMaxPendingAudioFrames * 2) {
            pending.pop_front();
            pending.pop_front();
        }
    }

    void ReceiveAudio() {
        for (;;) {
            int r = ff::avcodec_receive_frame(audio, scratch);
            if (r < 0) break;
            AVFrame* f = scratch;
            bool usable = f->sample_rate > 0 && f->sample_rate <= 384000 &&
                          f->ch_layout.nb_channels > 0 && f->ch_layout.nb_channels <= 16 &&
                          f->nb_samples > 0;
            if (!usable || !ConfigureResampler(f)) {
                Note("sound block in an unusable format dropped");
                ff::av_frame_unref(f);
                continue;
            }
            // Where this block's sound belongs, against the movie's start: what the resampler
            // still holds comes out first.
            int64_t at = INT64_MIN;
            if (f->best_effort_timestamp != AV_NOPTS_VALUE)
                at = ff::av_rescale_q(f->best_effort_timestamp,
                                      format->streams[audioIndex]->time_base,
                                      AVRational{1, static_cast<int>(kAudioRate)}) -
                     ff::av_rescale(baseTime, kAudioRate, AV_TIME_BASE) -
                     ff::swr_get_delay(swr, kAudioRate);
            int capacity = ff::swr_get_out_samples(swr, f->nb_samples);
            if (capacity > 0) {
                std::vector<int16_t> out(static_cast<size_t>(capacity) * 2);
                uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
                int got =
                    ff::swr_convert(swr, outPlanes, capacity,
                                    const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
                int skip = at == INT64_MIN ? 0 : Place(at);
                if (got > skip) AppendPcm(out.data() + static_cast<size_t>(skip) * 2, got - skip);
            }
            ff::av_frame_unref(f);
        }
    }

    // Lines the sound up with a block that starts at `at`: silence when it starts later than
    // what was placed so far, and the number of its frames to drop when it starts earlier. The
    // first sound is placed exactly; later blocks only when they are off by more than the
    // timestamps' own jitter, and a leap that looks like damage is not followed.
    int Place(int64_t at) {
        const int64_t next = static_cast<int64_t>(audioDecoded);
        const int64_t off = at - next;
        const int64_t tolerance = audioPlaced ? kAudioRate / 20 : 0;
        const int64_t leap = kMaxFrameGapMs * kAudioRate / 1000;
        if (off > tolerance && off <= leap) AppendSilence(static_cast<uint64_t>(off));
        if (off < -tolerance && off >= -leap)
            return static_cast<int>(std::min<int64_t>(-off, INT32_MAX));
        return 0;
    }

    void DrainResampler() {
        if (!swr) return;
        std::vector<int16_t> out(4096 * 2);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        for (int i = 0; i < 64; ++i) {
            int got = ff::swr_convert(swr, outPlanes, 4096, nullptr, 0);
            if (got <= 0) break;
            AppendPcm(out.data(), got);
        }
    }

    void Send(AVCodecContext* ctx, const AVPacket* p) {
        int r = ff::avcodec_send_packet(ctx, p);
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
            if (decodeErrors++ == 0) Note("damaged data skipped: " + AvError(r));
        }
        if (ctx == video)
            ReceiveVideo();
        else
            ReceiveAudio();
    }

    // One packet of the file; at the end of the data the decoders give what they still hold.
    void ReadPacket() {
        readSinceOpen = true;
        int r = ff::av_read_frame(format, packet);
        if (r < 0) {
            if (r != AVERROR_EOF) Note("reading stopped: " + AvError(r));
            if (video) Send(video, nullptr);
            if (audio) {
                Send(audio, nullptr);
                DrainResampler();
            }
            eof = true;
            return;
        }
        if (packet->stream_index == videoIndex)
            Send(video, packet);
        else if (audio && packet->stream_index == audioIndex)
            Send(audio, packet);
        ff::av_packet_unref(packet);
    }

    // Writes the sound due soon into the ring, and silence over the rest of its free part so
    // that a late refill plays nothing stale.
    void FeedAudio() {
        if (!ring) return;
        uint32_t status = 0;
        ring->GetStatus(&status);
        uint64_t played = ring->PlayedFrames();
        if (status & kAudioStatusBufferLost) {
            // The ring comes back silent: writing resumes where playing resumes.
            ring->Restore();
            ring->SetCurrentPosition(static_cast<uint32_t>(played % kRingFrames) * 4);
            ring->Play(kAudioPlayLooping);
            if (audioWritten > played) audioWritten = played;
        }
        if (audioWritten < played) {
            // The ring ran dry: what was due meanwhile is dropped to stay with the pictures.
            uint64_t late = played - audioWritten;
            const uint64_t quiet = std::min(late, silenceAhead);
            silenceAhead -= quiet;
            uint64_t drop = std::min<uint64_t>(late - quiet, pending.size() / 2);
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(drop * 2));
            audioWritten = played;
        }
        uint64_t queued = audioWritten - played;
        if (queued >= kRingFrames) return;
        uint32_t freeFrames = static_cast<uint32_t>(kRingFrames - queued);
        const uint64_t lead = uint64_t{kAudioLeadMs} * kAudioRate / 1000;
        uint64_t want = queued < lead ? lead - queued : 0;
        want = std::min<uint64_t>(want, freeFrames);
        const auto quiet = static_cast<uint32_t>(std::min(want, silenceAhead));
        const auto write =
            static_cast<uint32_t>(std::min<uint64_t>(want - quiet, pending.size() / 2));

        uint8_t *p1 = nullptr, *p2 = nullptr;
        uint32_t s1 = 0, s2 = 0;
        const uint32_t offset = static_cast<uint32_t>(audioWritten % kRingFrames) * 4;
        if (ring->Lock(offset, freeFrames * 4, &p1, &s1, &p2, &s2, 0) != kAudioOk) return;
        std::vector<int16_t> block(static_cast<size_t>(freeFrames) * 2, 0);
        std::copy(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(write) * 2,
                  block.begin() + static_cast<ptrdiff_t>(quiet) * 2);
        std::memcpy(p1, block.data(), s1);
        if (p2 && s2) std::memcpy(p2, reinterpret_cast<uint8_t*>(block.data()) + s1, s2);
        ring->Unlock(p1, s1, p2, s2);
        pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(write) * 2);
        silenceAhead -= quiet;
        audioWritten += quiet + write;
    }

    bool SoundWanted() const {
        if (!ring || !audio) return false;
        const uint64_t lead = uint64_t{kAudioLeadMs} * kAudioRate / 1000;
        uint64_t played = ring->PlayedFrames();
        uint64_t ahead = audioWritten > played ? audioWritten - played : 0;
        return ahead + silenceAhead + pending.size() / 2 < lead;
    }
};

MovieDecoder::MovieDecoder() : m_impl(std::make_unique<Impl>()) {}
MovieDecoder::~MovieDecoder() = default;

int32_t MovieDecoder::Open(const std::string& nativePath) {
    Close();
    Impl& d = *m_impl;
    if (!FileExists(nativePath)) {
        m_error = "movie file not found: " + nativePath;
        return kNotFound;
    }
    if (!ff::Load(&m_error)) return kCodecFailed;
    RouteLibraryLog();
    AVDictionary* options = nullptr;
    ff::av_dict_set(&options, "protocol_whitelist", "file", 0);
    ff::av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
    // The "file:" prefix keeps a colon in the folder names from reading as a protocol.
    const std::string url = "file:" + nativePath;
    int r = ff::avformat_open_input(&d.format, url.c_str(), nullptr, &options);
    ff::av_dict_free(&options);
    if (r < 0) {
        d.format = nullptr;
        m_error = "not a readable movie (" + AvError(r) + "): " + nativePath;
        return r == AVERROR(ENOENT) || r == AVERROR(EACCES) ? kNotFound : kBadFile;
    }
    if (ff::avformat_find_stream_info(d.format, nullptr) < 0) {
        m_error = "movie streams cannot be read: " + nativePath;
        Close();
        return kBadFile;
    }
    d.videoIndex = ff::av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (d.videoIndex < 0) {
        m_error = "movie has no picture stream: " + nativePath;
        Close();
        return kNoVideo;
    }
    AVStream* vs = d.format->streams[d.videoIndex];
    d.video = Impl::OpenCodec(vs);
    if (!d.video) {
        m_error = "movie picture decoder cannot be opened: " + nativePath;
        Close();
        return kCodecFailed;
    }
    if (d.video->width <= 0 || d.video->height <= 0 || d.video->width > kMaxSide ||
        d.video->height > kMaxSide) {
        m_error = "movie picture size unusable (" + std::to_string(d.video->width) + "x" +
                  std::to_string(d.video->height) + "): " + nativePath;
        Close();
        return kNoVideo;
    }
    d.audioIndex =
        ff::av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, d.videoIndex, nullptr, 0);
    if (d.audioIndex >= 0) {
        d.audio = Impl::OpenCodec(d.format->streams[d.audioIndex]);
        if (!d.audio) {
            d.Note("movie sound cannot be decoded; playing without it");
            d.audioIndex = -1;
        }
    }
    for (unsigned i = 0; i < d.format->nb_streams; ++i)
        if (static_cast<int>(i) != d.videoIndex && static_cast<int>(i) != d.audioIndex)
            d.format->streams[i]->discard = AVDISCARD_ALL;

    AVRational rate = ff::av_guess_frame_rate(d.format, vs, nullptr);
    if (rate.num > 0 && rate.den > 0)
        d.frameMs = std::clamp<int64_t>(ff::av_rescale(1000, rate.den, rate.num), 1, 1000);
    // Sound before the first picture (an encoder's priming samples, mostly) is not played.
    if (vs->start_time != AV_NOPTS_VALUE)
        d.baseTime = ff::av_rescale_q(vs->start_time, vs->time_base, AVRational{1, AV_TIME_BASE});
    else if (d.format->start_time != AV_NOPTS_VALUE)
        d.baseTime = d.format->start_time;
    else
        d.baseTime = 0;
    d.baseTime = std::max<int64_t>(d.baseTime, 0);
    d.baseMs = d.baseTime / 1000;
    d.packet = ff::av_packet_alloc();
    d.scratch = ff::av_frame_alloc();
    if (!d.packet || !d.scratch) {
        m_error = "out of memory opening a movie";
        Close();
        return kBadFile;
    }
    d.path = nativePath;
    m_error.clear();
    m_position = 0;
    m_framesShown = 0;
    return kOk;
}

void MovieDecoder::Close() {
    m_impl->Close();
    m_impl->path.clear();
    m_position = 0;
}

bool MovieDecoder::IsOpen() const {
    return m_impl->format != nullptr;
}

int32_t MovieDecoder::Width() const {
    return m_impl->video ? m_impl->video->width : 0;
}

int32_t MovieDecoder::Height() const {
    return m_impl->video ? m_impl->video->height : 0;
}

bool MovieDecoder::HasAudio() const {
    return m_impl->audio != nullptr;
}

uint32_t MovieDecoder::DurationMs() const {
    const AVFormatContext* f = m_impl->format;
    if (!f || f->duration == AV_NOPTS_VALUE || f->duration <= 0) return 0;
    return static_cast<uint32_t>(
        std::min<int64_t>(ff::av_rescale(f->duration, 1000, AV_TIME_BASE), UINT32_MAX));
}

void MovieDecoder::Start() {
    Impl& d = *m_impl;
    if (!IsOpen()) return;
    d.started = true;
    d.startTime = GetTime();
    m_position = 0;
    d.ring.reset();
    if (m_mixer && d.audio) {
        std::unique_ptr<AudioBuffer> ring;
        if (m_mixer->CreateBuffer(WaveFormat::Pcm(2, kAudioRate, 16), kRingFrames * 4,
                                  kAudioCapsCtrlVolume, &ring) == kAudioOk) {
            d.ring = std::move(ring);
            // The first sound is in the ring before it starts to play.
            for (int i = 0; i < kMaxPacketsPerUpdate && !d.eof && d.SoundWanted() &&
                            d.queue.size() < kVideoQueueSoft;
                 ++i)
                d.ReadPacket();
            d.FeedAudio();
            d.ring->Play(kAudioPlayLooping);
        } else {
            d.Note("no sound buffer for the movie; playing without sound");
        }
    }
}

bool MovieDecoder::Update() {
    Impl& d = *m_impl;
    if (!IsOpen() || !d.started) return false;
    m_position = GetTime() - d.startTime;
    const int64_t now = m_position;
    bool changed = false;
    int budget = kMaxPacketsPerUpdate;
    for (;;) {
        if (!d.queue.empty()) {
            if (d.queue.front().ms > now) break;
            ff::av_frame_free(&d.current);
            d.current = d.queue.front().frame;
            d.currentMs = d.queue.front().ms;
            d.queue.pop_front();
            ++m_framesShown;
            changed = true;
            continue;
        }
        if (d.eof || budget-- <= 0) break;
        d.ReadPacket();
    }
    while (!d.eof && budget-- > 0 && d.SoundWanted() && d.queue.size() < kVideoQueueSoft)
        d.ReadPacket();
    d.FeedAudio();
    return changed;
}

int32_t MovieDecoder::SeekToStart() {
    Impl& d = *m_impl;
    if (!IsOpen()) return kBadFile;
    d.ClearFrames();
    d.ResetAudioState();
    d.started = false;
    m_position = 0;
    m_framesShown = 0;
    // Fresh from opening, the reader is at the start already. Once it has read, the movie is
    // opened again: a seek to the start time can land on a picture that needs the ones before
    // it (a program stream whose pictures come first seeks to the middle of its first group).
    if (!d.readSinceOpen) return kOk;
    std::string path = d.path;
    AudioMixer* mixer = m_mixer;
    int32_t r = Open(path);
    m_mixer = mixer;
    return r == kOk ? kOk : kBadFile;
}

bool MovieDecoder::Ended() const {
    const Impl& d = *m_impl;
    if (!IsOpen()) return true;
    if (!d.eof || !d.queue.empty()) return false;
    const auto audioEndMs = static_cast<int64_t>(d.audioDecoded * 1000 / kAudioRate);
    return static_cast<int64_t>(m_position) >= std::max(d.videoEndMs, audioEndMs);
}

std::vector<std::string> MovieDecoder::TakeNotes() {
    std::vector<std::string> notes;
    notes.swap(m_impl->notes);
    return notes;
}

bool MovieDecoder::HasFrame() const {
    return m_impl->current != nullptr;
}

int64_t MovieDecoder::CurrentFrameMs() const {
    return m_impl->currentMs;
}

uint64_t MovieDecoder::AudioFramesDecoded() const {
    return m_impl->audioDecoded;
}

uint64_t MovieDecoder::AudioFramesWritten() const {
    return m_impl->audioWritten;
}

bool MovieDecoder::ConvertFrame(const PixelView& target) {
    Impl& d = *m_impl;
    const AVFrame* f = d.current;
    const AVPixelFormat dst = TargetFormat(target.format);
    if (!f || target.Empty() || dst == AV_PIX_FMT_NONE) return false;
    if (target.width > kMaxSide || target.height > kMaxSide) return false;
    d.sws = ff::sws_getCachedContext(d.sws, f->width, f->height,
                                     static_cast<AVPixelFormat>(f->format), target.width,
                                     target.height, dst, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.sws) return false;
    // The converter writes whole blocks of pixels and leaves out a last partial one when a row
    // has no room for it: a width that is not a multiple of 16 is converted into rows with room
    // to spare, aligned for the vector code, and copied.
    const int bpp = BytesPerPixel(target.format);
    const size_t row = static_cast<size_t>(target.width) * bpp;
    const bool direct = target.width % 16 == 0;
    const int pitch = direct ? target.pitch : static_cast<int>((row + 16 * 4 + 63) / 64 * 64);
    uint8_t* base = target.pixels;
    if (!direct) {
        d.converted.resize(static_cast<size_t>(pitch) * target.height + 64);
        base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(d.converted.data()) + 63) &
                                          ~uintptr_t{63});
    }
    uint8_t* planes[4] = {base, nullptr, nullptr, nullptr};
    int strides[4] = {pitch, 0, 0, 0};
    if (ff::sws_scale(d.sws, f->data, f->linesize, 0, f->height, planes, strides) <= 0)
        return false;
    for (int32_t y = 0; y < target.height; ++y) {
        uint8_t* out = target.Row(y);
        if (!direct) std::memcpy(out, base + static_cast<size_t>(y) * pitch, row);
        if (target.format == kPixelFormat8888) {
            // Surfaces hold 0x00RRGGBB: the padding byte is zero.
            for (int32_t x = 0; x < target.width; ++x) {
                uint32_t v;
                std::memcpy(&v, out + x * 4, 4);
                v &= 0x00FFFFFFu;
                std::memcpy(out + x * 4, &v, 4);
            }
        }
    }
    return true;
}

}  // namespace tessaroy
