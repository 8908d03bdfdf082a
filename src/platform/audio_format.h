// The wave format record that every sound buffer, decoder and converter describes its samples
// with: the 18-byte header of a RIFF "fmt " chunk plus the format's own extra bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaroy {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatMsAdpcm = 2;
constexpr uint16_t kWaveFormatALaw = 6;
constexpr uint16_t kWaveFormatMuLaw = 7;
constexpr uint16_t kWaveFormatImaAdpcm = 0x11;
constexpr uint16_t kWaveFormatGsm610 = 0x31;
constexpr uint16_t kWaveFormatMpegLayer3 = 0x55;

struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> extra;  // the cbSize bytes that follow the header

    // Integer PCM with block align and byte rate derived from the rest.
    static WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits);

    // Reads a "fmt " chunk body of `size` bytes. Fails (false) when it is shorter than the
    // 16-byte header; an extra size that runs past the chunk is cut to what the chunk holds.
    static bool Parse(const uint8_t* data, size_t size, WaveFormat* out);
    // The chunk body: 16 bytes for plain PCM without extra bytes, else 18 + extra.
    std::vector<uint8_t> Serialize() const;

    // Sample layout the mixer can play directly: PCM, 1 or 2 channels, 8 or 16 bits, a rate it
    // resamples from, and a block align that matches.
    bool IsPlayablePcm() const;
};

}  // namespace tessaroy
