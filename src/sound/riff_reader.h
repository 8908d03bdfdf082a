// Finds the "fmt " and "data" chunks of a RIFF WAVE file held in memory. Every size read from
// the file is checked against the bytes that are really there, so a lying header can only make
// a chunk shorter, never reach past the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio_format.h"

namespace tessaroy {

struct RiffWave {
    WaveFormat format;
    const uint8_t* data = nullptr;  // the "data" chunk's bytes (inside the caller's memory)
    uint32_t dataSize = 0;
};

enum RiffResult : int32_t {
    kRiffOk = 0,
    kRiffOpenFailed = 2,  // no bytes at all
    kRiffNotWave = 3,     // no RIFF chunk of form "WAVE"
    kRiffNoFmt = 4,       // no usable "fmt " chunk
    kRiffNoData = 5,      // no "data" chunk
};

int32_t ParseRiffWave(const uint8_t* bytes, size_t size, RiffWave* out);

// True when the bytes begin as a RIFF WAVE file.
bool LooksLikeRiffWave(const uint8_t* bytes, size_t size);

}  // namespace tessaroy
