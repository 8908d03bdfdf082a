// Sound fixtures made by code: PCM patterns whose every frame can be told apart, a RIFF WAVE
// writer, and encoders for Ogg Vorbis (libvorbisenc), MP3 (libavcodec's LAME encoder) and the
// compressed wave formats (libavcodec's ADPCM, A-law, mu-law and GSM encoders).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

// Interleaved 16-bit frames: frame i has left = Pattern(i) and right = -Pattern(i) - 1, so a
// frame's index can be read back from what is heard.
int16_t PatternSample(uint32_t frame);
std::vector<int16_t> PatternPcm(uint32_t frames, int channels);
// A sine of `hz` at `amplitude` (full scale 32767).
std::vector<int16_t> SinePcm(uint32_t frames, int channels, uint32_t rate, double hz,
                             double amplitude);

// A RIFF WAVE file: "fmt " with the given body, then "data".
std::vector<uint8_t> WaveFile(const std::vector<uint8_t>& fmtChunk,
                              const std::vector<uint8_t>& data);
std::vector<uint8_t> PcmWave(const std::vector<int16_t>& samples, int channels, uint32_t rate);
std::vector<uint8_t> Pcm8Wave(const std::vector<uint8_t>& samples, int channels, uint32_t rate);

// Files of different serial numbers put end to end make a chained stream.
std::vector<uint8_t> OggVorbis(const std::vector<int16_t>& samples, int channels, uint32_t rate,
                               float quality = 0.4f, int serial = 1234);

// Raw Layer III frames (no tags): MPEG-1, or MPEG-2 and 2.5 at the rates below 32,000 Hz.
// Empty when the encoder is missing.
std::vector<uint8_t> Mp3(const std::vector<int16_t>& samples, int channels, uint32_t rate,
                         int kbps = 128);
// An ID3v2 tag of `bodySize` bytes before, and a 128-byte ID3v1 tag after.
std::vector<uint8_t> WithId3Tags(const std::vector<uint8_t>& mp3, uint32_t bodySize);

// A wave file in a compressed format: "adpcm_ms", "adpcm_ima_wav", "pcm_alaw", "pcm_mulaw",
// "libgsm_ms". nullopt when the encoder is missing.
std::optional<std::vector<uint8_t>> CompressedWave(const std::string& encoder,
                                                   const std::vector<int16_t>& samples,
                                                   int channels, uint32_t rate);

// Little-endian helpers for hand-made headers.
void Put16(std::vector<uint8_t>& v, uint16_t x);
void Put32(std::vector<uint8_t>& v, uint32_t x);

}  // namespace fixtures
