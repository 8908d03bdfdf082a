// The libraries' log lines into the error log.
#include "sound/decoder_log.h"

#include "core/error_log.h"
#include "platform/library_log.h"

namespace tessaroy {

void LogDecoderMessages() {
    static const bool once = [] {
        SetLibraryLogSink(
            [](const std::string& line) { ErrorLog().Printf("libav: %s", line.c_str()); });
        return true;
    }();
    (void)once;
}

}  // namespace tessaroy
