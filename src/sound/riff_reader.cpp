// The RIFF WAVE chunk walk.
#include "sound/riff_reader.h"

#include <algorithm>
#include <cstring>

namespace tessaroy {

namespace {
// Builds the value byte by byte, low byte first, so it needs no alignment and gives the same
// result on any CPU; 24 08 00 00 reads as 0x824.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

bool LooksLikeRiffWave(const uint8_t* bytes, size_t size) {
    return bytes && size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 &&
           std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

int32_t ParseRiffWave(const uint8_t* bytes, size_t size, RiffWave* out) {
    if (!bytes || size == 0 || !out) return kRiffOpenFailed;
    *out = RiffWave{};
    if (!LooksLikeRiffWave(bytes, size)) return kRiffNotWave;
    // The form's own size bounds the chunk walk, but never beyond the bytes we hold.
    uint64_t end = std::min<uint64_t>(size, 8ull + Get32(bytes + 4));
    uint64_t pos = 12;
    bool haveFmt = false, haveData = false;
    while (pos + 8 <= end && !(haveFmt && haveData)) {
        const uint8_t* head = bytes + pos;
        uint64_t body = pos + 8;
        // A length past the end is cut to what is left: with end 100 and body 60, a claimed 500
        // becomes 40. The loop test keeps body at or below end, so the subtraction cannot wrap.
        uint64_t length = std::min<uint64_t>(Get32(head + 4), end - body);
        if (!haveFmt && std::memcmp(head, "fmt ", 4) == 0) {
            // A chunk that Parse turns down leaves haveFmt false, so a later one may still serve.
            haveFmt = WaveFormat::Parse(bytes + body, static_cast<size_t>(length), &out->format);
        } else if (!haveData && std::memcmp(head, "data", 4) == 0) {
            out->data = bytes + body;
            out->dataSize = static_cast<uint32_t>(length);
            haveData = true;
        }
        pos = body + length + (length & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt) return kRiffNoFmt;
    if (!haveData) return kRiffNoData;
    return kRiffOk;
}

}  // namespace tessaroy
