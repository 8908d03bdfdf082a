// The decoding libraries' own messages: libav's log is taken over so that nothing reaches the
// terminal; each line goes to the sink that a higher layer sets (the error log), or nowhere.
#pragma once

#include <string>

namespace tessaroy {

using LibraryLogSink = void (*)(const std::string& line);

// Sets where the lines go (null: dropped).
void SetLibraryLogSink(LibraryLogSink sink);
// Takes the log over once the libraries are open (the code that opens them calls it).
void RouteLibraryLog();

}  // namespace tessaroy
