// Wave format records to and from their chunk bytes.
#include "platform/audio_format.h"

#include <algorithm>

namespace tessaroy {

namespace {
// Builds the value low byte first, so the result doesn't depend on the host's byte order and p may
// be unaligned.
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would reach the
    // sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
}  // namespace

WaveFormat WaveFormat::Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    // 16-bit stereo gives 16 / 8 * 2 = 4 bytes a frame, and at 44,100 Hz 176,400 bytes a second.
    f.blockAlign = static_cast<uint16_t>(bits / 8 * channels);
    f.avgBytesPerSec = f.blockAlign * rate;
    return f;
}

bool WaveFormat::Parse(const uint8_t* data, size_t size, WaveFormat* out) {
    // On failure *out keeps its old contents.
    if (!data || size < 16) return false;
    WaveFormat f;
    f.formatTag = Get16(data);
    f.channels = Get16(data + 2);
    f.samplesPerSec = Get32(data + 4);
    f.avgBytesPerSec = Get32(data + 8);
    f.blockAlign = Get16(data + 12);
    f.bitsPerSample = Get16(data + 14);
    if (size >= 18) {
        // The check above keeps size - 18 from wrapping. A 20-byte chunk that claims 50 extra
        // bytes keeps 2.
        size_t extra = std::min<size_t>(Get16(data + 16), size - 18);
        f.extra.assign(data + 18, data + 18 + extra);
    }
    *out = std::move(f);
    return true;
}

std::vector<uint8_t> WaveFormat::Serialize() const {
    std::vector<uint8_t> v;
    Put16(v, formatTag);
    Put16(v, channels);
    Put32(v, samplesPerSec);
    Put32(v, avgBytesPerSec);
    Put16(v, blockAlign);
    Put16(v, bitsPerSample);
    // Other formats get the size field even when it is 0. PCM parsed from 18 bytes with a zero
    // size comes back as 16.
    if (formatTag != kWaveFormatPcm || !extra.empty()) {
        Put16(v, static_cast<uint16_t>(extra.size()));
        v.insert(v.end(), extra.begin(), extra.end());
    }
    return v;
}

bool WaveFormat::IsPlayablePcm() const {
    // A match here also means blockAlign is never 0, which CreateBuffer relies on when it divides
    // by it. The byte rate is not checked.
    return formatTag == kWaveFormatPcm && (channels == 1 || channels == 2) &&
           (bitsPerSample == 8 || bitsPerSample == 16) && samplesPerSec >= 100 &&
           samplesPerSec <= 384000 && blockAlign == bitsPerSample / 8 * channels;
}

}  // namespace tessaroy
