// The decoding libraries' messages (a damaged block, a short packet) go to the error log, never
// to the terminal.
#pragma once

namespace tessaroy {

// Sets the error log as the libraries' sink; the sound and movie code call it before decoding.
void LogDecoderMessages();

}  // namespace tessaroy
