// Reading back recorded sound.
#include "support/sound_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/ogg_vorbis.h"
#include "support/temp_dir.h"

namespace testsupport {

namespace {
// Little-endian: the loop starts at the highest byte, at + 3, so 44 AC 00 00 reads as 0xAC44,
// 44100. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the
// others. The caller makes sure that at + 3 is inside b.
uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}
uint16_t Get16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
}
}  // namespace

SoundCapture ReadSoundCapture(const std::string& path) {
    SoundCapture c;
    const std::string b = ReadFile(path);
    // The checks below read at fixed offsets up to byte 43, so the length has to be settled first.
    if (b.size() < 44) {
        c.why = "shorter than a header: " + std::to_string(b.size()) + " bytes";
        return c;
    }
    // compare gives 0 for a match, so one nonzero result refuses the file. A file with another
    // chunk between the format and the data is refused too.
    if (b.compare(0, 4, "RIFF") || b.compare(8, 8, "WAVEfmt ") || b.compare(36, 4, "data")) {
        c.why = "not a plain WAVE file";
        return c;
    }
    if (Get32(b, 16) != 16 || Get16(b, 20) != 1 || Get16(b, 22) != 2 || Get32(b, 24) != 44100 ||
        Get32(b, 28) != 44100 * 4 || Get16(b, 32) != 4 || Get16(b, 34) != 16) {
        c.why = "not 16-bit stereo PCM at 44,100 Hz";
        return c;
    }
    const uint32_t data = Get32(b, 40);
    // The RIFF size counts what follows the first 8 bytes, the data size what follows the 44-byte
    // header: one second is 176400 bytes of data, a RIFF size of 176436 and a file of 176444. A
    // multiple of 4 means whole stereo frames; no frames at all pass too.
    if (Get32(b, 4) != b.size() - 8 || data != b.size() - 44 || data % 4) {
        c.why = "sizes do not match the file: RIFF " + std::to_string(Get32(b, 4)) + ", data " +
                std::to_string(data) + ", file " + std::to_string(b.size());
        return c;
    }
    c.samples.resize(data / 2);
    for (size_t i = 0; i < c.samples.size(); ++i)
        c.samples[i] = static_cast<int16_t>(Get16(b, 44 + 2 * i));
    c.whole = true;
    return c;
}

double SoundCapture::Rms(double fromMs, double toMs) const {
    const size_t from = std::min(FrameAt(fromMs), Frames()), to = std::min(FrameAt(toMs), Frames());
    double sum = 0;
    for (size_t i = 2 * from; i < 2 * to; ++i) sum += double(samples[i]) * samples[i];
    // Two samples a frame, hence the 2.0. A stretch that is empty, reversed or past the
    // recording's end gives 0.0 instead of a division by zero.
    return to > from ? std::sqrt(sum / (2.0 * (to - from))) : 0.0;
}

int32_t SoundCapture::Peak(double fromMs, double toMs) const {
    const size_t from = std::min(FrameAt(fromMs), Frames()), to = std::min(FrameAt(toMs), Frames());
    int32_t peak = 0;
    // Widened before abs, so -32768 counts as 32768.
    for (size_t i = 2 * from; i < 2 * to; ++i) peak = std::max(peak, std::abs(int32_t(samples[i])));
    return peak;
}

double SoundCapture::ToneShare(double hz, double fromMs, double toMs) const {
    const size_t from = std::min(FrameAt(fromMs), Frames()), to = std::min(FrameAt(toMs), Frames());
    if (to <= from) return 0.0;
    // Goertzel on the sum of both channels; its power against the stretch's whole power
    // (Parseval: a pure tone at the bin's frequency gives n/2 times the mean square).
    const double w = 2.0 * M_PI * hz / 44100.0, coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = from; i < to; ++i) {
        // Channels of opposite sign cancel in the sum; a stretch where they do so throughout has
        // no energy and gives 0.0 below.
        const double x = double(samples[2 * i]) + samples[2 * i + 1];
        energy += x * x;
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    if (energy == 0) return 0.0;
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    const double n = double(to - from);
    return power / (energy * n / 2.0);
}

int64_t SoundCapture::Find(const std::vector<int16_t>& excerpt, double fromMs, double toMs,
                           int32_t tolerance) const {
    const size_t n = excerpt.size() / 2;
    // An empty excerpt would otherwise match at the first frame tried.
    if (n == 0) return -1;
    const size_t from = FrameAt(fromMs), to = std::min(FrameAt(toMs), Frames());
    auto near = [&](size_t at, size_t k) {
        return std::abs(int32_t(samples[at]) - excerpt[k]) <= tolerance;
    };
    // Only the excerpt's start has to lie before toMs: its tail may run past that, but not past
    // the recording.
    for (size_t o = from; o + n <= Frames() && o < to; ++o) {
        size_t k = 0;
        while (k < 2 * n && near(2 * o + k, k)) ++k;
        if (k == 2 * n) return static_cast<int64_t>(o);
    }
    return -1;
}

std::vector<int16_t> DecodeOggFile(const std::string& path) {
    const std::string bytes = ReadFile(path);
    tessaroy::COggVorbis ogg;
    std::vector<uint8_t> pcm;
    if (bytes.empty() ||
        ogg.Open(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())) !=
            tessaroy::COggVorbis::kOpenOk ||
        !ogg.DecodeAll(&pcm, 64u << 20))
        return {};
    std::vector<int16_t> out(pcm.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    return out;
}

// Multiplying before the integer divisions keeps the fraction until the end: frame 1 gives 33 + 1
// = 34, frame 130 gives 4333 + 1 = 4334.
double HeadlessFrameEndMs(uint64_t frame) {
    return double(frame * 65536000ull / 30 / 65536 + 1);
}

}  // namespace testsupport
