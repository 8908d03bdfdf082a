// Opening the movie libraries by their sonames, and looking up every function the program uses.
#include "platform/ffmpeg_library.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace tessaroy::ff {

namespace {

#define TESSAROY_FF_STR2(x) #x
#define TESSAROY_FF_STR(x) TESSAROY_FF_STR2(x)
// The sonames of the versions the program was built against, dependencies first.
constexpr const char* kAvutil = "libavutil.so." TESSAROY_FF_STR(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kSwresample =
    "libswresample.so." TESSAROY_FF_STR(LIBSWRESAMPLE_VERSION_MAJOR);
constexpr const char* kSwscale = "libswscale.so." TESSAROY_FF_STR(LIBSWSCALE_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." TESSAROY_FF_STR(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." TESSAROY_FF_STR(LIBAVFORMAT_VERSION_MAJOR);

std::once_flag g_once;
Table g_table;
std::atomic<bool> g_loaded{false};
std::string g_error;

void Open() {
    struct Lib {
        const char* soname;
        void* handle;
    } avutil{kAvutil, nullptr}, swresample{kSwresample, nullptr}, swscale{kSwscale, nullptr},
        avcodec{kAvcodec, nullptr}, avformat{kAvformat, nullptr};
    for (Lib* l : {&avutil, &swresample, &swscale, &avcodec, &avformat}) {
        l->handle = dlopen(l->soname, RTLD_NOW | RTLD_LOCAL);
        if (!l->handle) {
            const char* why = dlerror();
            g_error =
                std::string("the movie libraries cannot be opened: ") + (why ? why : l->soname);
            return;
        }
    }
    Table t;
#define TESSAROY_FF_FIND(lib, name)                                                           \
    t.name = reinterpret_cast<decltype(t.name)>(dlsym(lib.handle, #name));                    \
    if (!t.name) {                                                                            \
        g_error = std::string("the movie libraries lack ") + #name + " (" + lib.soname + ")"; \
        return;                                                                               \
    }
    TESSAROY_FFMPEG_FUNCTIONS(TESSAROY_FF_FIND)
#undef TESSAROY_FF_FIND
    // The handles stay open for the life of the process.
    g_table = t;
    g_loaded.store(true, std::memory_order_release);
}

}  // namespace

bool Load(std::string* error) {
    std::call_once(g_once, Open);
    if (!g_loaded && error) *error = g_error;
    return g_loaded;
}

const Table* Loaded() {
    // The table is written before the flag is set, so a thread that sees the flag sees it.
    return g_loaded.load(std::memory_order_acquire) ? &g_table : nullptr;
}

}  // namespace tessaroy::ff
