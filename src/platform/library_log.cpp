// libav's log handler. A message that comes again and again (a damaged block in every packet)
// is passed on the first time and then at its 10th, 100th, ... repetition with its count.
#include "platform/library_log.h"

#include "platform/ffmpeg_library.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tessaroy {

namespace {

std::atomic<LibraryLogSink> g_sink{nullptr};
std::mutex g_mutex;  // the libraries log from the decoders' threads too
std::string g_partial;
const char* g_lastFormat = nullptr;
uint64_t g_repeats = 0;

bool PowerOfTen(uint64_t n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

void Handler(void* object, int level, const char* format, va_list args) {
    if (level > ff::av_log_get_level()) return;
    const LibraryLogSink sink = g_sink.load();
    if (!sink) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // A line may come in pieces; the first piece carries the prefix naming its source.
    int prefix = g_partial.empty() ? 1 : 0;
    char text[1024];
    ff::av_log_format_line2(object, level, format, args, text, sizeof text, &prefix);
    g_partial += text;
    if (g_partial.empty() || g_partial.back() != '\n') return;
    g_partial.pop_back();
    std::string line;
    line.swap(g_partial);
    if (format == g_lastFormat) {
        ++g_repeats;
        if (!PowerOfTen(g_repeats)) return;
        line += " (" + std::to_string(g_repeats) + " times)";
    } else {
        g_lastFormat = format;
        g_repeats = 1;
    }
    sink(line);
}

}  // namespace

void RouteLibraryLog() {
    // The libraries are opened on first use; before that there is no log to take over.
    if (!ff::Loaded()) return;
    static std::once_flag once;
    std::call_once(once, [] {
        ff::av_log_set_level(AV_LOG_ERROR);
        ff::av_log_set_callback(Handler);
    });
}

void SetLibraryLogSink(LibraryLogSink sink) {
    g_sink.store(sink);
    RouteLibraryLog();
}

}  // namespace tessaroy
