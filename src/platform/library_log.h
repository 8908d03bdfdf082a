// The decoding libraries' own messages: libav's log is taken over so that nothing reaches the
// terminal; each line goes to the sink that a higher layer sets (the error log), or nowhere.
#pragma once

#include <string>

namespace tessaroy {

using LibraryLogSink = void (*)(const std::string& line);

// Sets where the lines go (null: dropped) and takes the log over.
void SetLibraryLogSink(LibraryLogSink sink);
// Takes the log over if that has not happened yet; the decoders call it before they use libav.
void RouteLibraryLog();

}  // namespace tessaroy
