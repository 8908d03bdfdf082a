// The movie libraries (libavutil, libavcodec, libavformat, libswresample, libswscale), opened
// on first use: a program that plays no movie and converts no sound neither maps them nor pays
// the dynamic linker for their hundred dependencies at start-up. The functions keep their
// names inside ff::, so the code calling them reads as it would against the libraries.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace tessaroy::ff {

// Every function used, with the library it is in.
#define TESSAROY_FFMPEG_FUNCTIONS(X)          \
    X(avutil, av_channel_layout_compare)      \
    X(avutil, av_channel_layout_copy)         \
    X(avutil, av_channel_layout_default)      \
    X(avutil, av_channel_layout_uninit)       \
    X(avutil, av_dict_free)                   \
    X(avutil, av_dict_set)                    \
    X(avutil, av_frame_alloc)                 \
    X(avutil, av_frame_free)                  \
    X(avutil, av_frame_move_ref)              \
    X(avutil, av_frame_unref)                 \
    X(avutil, av_get_packed_sample_fmt)       \
    X(avutil, av_log_format_line2)            \
    X(avutil, av_log_get_level)               \
    X(avutil, av_log_set_callback)            \
    X(avutil, av_log_set_level)               \
    X(avutil, av_mallocz)                     \
    X(avutil, av_opt_set_int)                 \
    X(avutil, av_rescale)                     \
    X(avutil, av_rescale_q)                   \
    X(avutil, av_sample_fmt_is_planar)        \
    X(avutil, av_strerror)                    \
    X(avcodec, av_new_packet)                 \
    X(avcodec, av_packet_alloc)               \
    X(avcodec, av_packet_free)                \
    X(avcodec, av_packet_unref)               \
    X(avcodec, avcodec_alloc_context3)        \
    X(avcodec, avcodec_find_decoder)          \
    X(avcodec, avcodec_free_context)          \
    X(avcodec, avcodec_open2)                 \
    X(avcodec, avcodec_parameters_to_context) \
    X(avcodec, avcodec_receive_frame)         \
    X(avcodec, avcodec_send_packet)           \
    X(avformat, av_find_best_stream)          \
    X(avformat, av_guess_frame_rate)          \
    X(avformat, av_read_frame)                \
    X(avformat, avformat_close_input)         \
    X(avformat, avformat_find_stream_info)    \
    X(avformat, avformat_open_input)          \
    X(swresample, swr_alloc_set_opts2)        \
    X(swresample, swr_convert)                \
    X(swresample, swr_free)                   \
    X(swresample, swr_get_delay)              \
    X(swresample, swr_get_out_samples)        \
    X(swresample, swr_init)                   \
    X(swscale, sws_scale)                     \
    X(swscale, sws_freeContext)               \
    X(swscale, sws_getCachedContext)

struct Table {
#define TESSAROY_FF_SLOT(lib, name) decltype(&::name) name = nullptr;
    TESSAROY_FFMPEG_FUNCTIONS(TESSAROY_FF_SLOT)
#undef TESSAROY_FF_SLOT
};

// Opens the libraries on the first call (once per process); false, with the reason in *error,
// when they or one of their functions cannot be found.
bool Load(std::string* error = nullptr);
// The functions once Load has succeeded, null before.
const Table* Loaded();

// Each function by its own name. Before a successful Load a call does nothing and returns a
// zero value: only the freeing functions are reached then, on objects never made.
#define TESSAROY_FF_CALL(lib, name)                    \
    template <typename... A>                           \
    inline auto name(A... a)->decltype(::name(a...)) { \
        const Table* t = Loaded();                     \
        if (!t) return decltype(::name(a...))();       \
        return t->name(a...);                          \
    }
TESSAROY_FFMPEG_FUNCTIONS(TESSAROY_FF_CALL)
#undef TESSAROY_FF_CALL

}  // namespace tessaroy::ff
