// Reading back what a run recorded with --capture-audio: the WAVE file checked whole (its RIFF
// and data sizes agree with its length) and its stereo frames, with the measures the whole-run
// tests listen with: loudness over a stretch of time and the strength of one frequency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct SoundCapture {
    bool whole = false;  // a 16-bit stereo PCM file at 44,100 Hz whose sizes are filled in
    std::string why;     // what is wrong when it is not
    std::vector<int16_t> samples;  // interleaved left, right

    size_t Frames() const { return samples.size() / 2; }
    // The frame heard at `ms` after the sound device opened.
    static size_t FrameAt(double ms) { return static_cast<size_t>(ms * 44.1); }
    // Root mean square of both channels over [fromMs, toMs).
    double Rms(double fromMs, double toMs) const;
    // The largest absolute sample over [fromMs, toMs): 0 is true silence.
    int32_t Peak(double fromMs, double toMs) const;
    // How much of `hz` is in [fromMs, toMs) (left + right), as a fraction of the stretch's
    // whole energy: near 1 for a pure tone of that frequency, near 0 for any other sound.
    double ToneShare(double hz, double fromMs, double toMs) const;
    // The first frame at or after fromMs (and before toMs) where `excerpt` (interleaved
    // stereo) is heard sample for sample, each within `tolerance`; -1 when it is not there.
    int64_t Find(const std::vector<int16_t>& excerpt, double fromMs, double toMs,
                 int32_t tolerance = 0) const;
};

SoundCapture ReadSoundCapture(const std::string& path);

// The stereo frames of an Ogg Vorbis file, as the game decodes it; empty when it cannot.
std::vector<int16_t> DecodeOggFile(const std::string& path);

// The virtual time at which frame N of a headless run ends (docs/command-line.md).
double HeadlessFrameEndMs(uint64_t frame);

}  // namespace testsupport
