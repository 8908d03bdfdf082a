// Sound synthesis: tones and chords of simple waves with attack, release and decay envelopes,
// filtered noise bursts, and vowel-like voices made of harmonics shaped by formants.
#include "sound.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace demo_assets {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Many long voices at a high rate stay far below this; a runaway repeat does not.
constexpr int64_t kMaxSampleSteps = 500'000'000;

// std::to_string always gives six decimals, so 1.5 arrives as "1.500000" and leaves as "1.5 s".
// Trailing zeros are cut only back to the decimal point, which is dropped afterwards, so 10
// becomes "10 s" and not "1 s".
std::string Seconds(double s) {
    std::string t = std::to_string(s);
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return t + " s";
}

struct Formants {
    double f[3];
};

// Rough formant frequencies of the five vowels.
Formants VowelFormants(char v) {
    // A letter outside i, u, e and o sounds as "a", so an odd vowel string still gives a voice.
    switch (v) {
        case 'i':
            return {{300, 2300, 3000}};
        case 'u':
            return {{350, 1300, 2300}};
        case 'e':
            return {{500, 1900, 2500}};
        case 'o':
            return {{500, 850, 2500}};
        default:
            return {{800, 1300, 2500}};  // a
    }
}

// Mixes a tree of sound operations into one PCM buffer. Run unfolds the repeats and hands every
// leaf to Place, which either only checks and costs it or renders it to a mono scratch buffer,
// shapes it with Envelope and adds it to the mix. Finish applies the gain and gives the buffer
// away, so an instance serves for one sound.
class Synth {
public:
    explicit Synth(const Asset& asset) : m_asset(asset) {
        // At least one frame, even for zero seconds, so the modulo by m_frames in Place can't
        // divide by zero.
        m_frames = std::max<int64_t>(1, std::llround(asset.seconds * asset.rate));
        m_pcm.rate = asset.rate;
        m_pcm.channels = asset.channels;
        // Samples are interleaved: channel c of a frame sits at frame * channels + c. They start
        // at zero because operations are added in.
        m_pcm.samples.assign(static_cast<size_t>(m_frames) * asset.channels, 0.0f);
    }

    void Run(const std::vector<SoundOp>& ops, double offset) {
        for (const SoundOp& op : ops) {
            if (op.kind == SoundOp::kRepeat) {
                // Offsets add up through nested repeats. With an offset of 1 s, a count of 3 and a
                // dt of 0.5, the body runs at 1, 1.5 and 2 s. A count of zero skips the body, so
                // its operations aren't checked either.
                for (int i = 0; i < op.count; ++i) Run(op.body, offset + i * op.dt);
                continue;
            }
            Place(op, offset);
        }
    }

    // The first pass checks every placement and adds up the work before any synthesis.
    void SetEstimating(bool estimating) { m_estimating = estimating; }

    // Gain comes after mixing, so the limit applies to the sum of overlapping sounds. The clipped
    // count is in samples, not frames: a stereo frame too loud on both sides counts twice. The
    // buffer is moved out, so call this last.
    Pcm Finish() {
        for (float& s : m_pcm.samples) {
            s *= static_cast<float>(m_asset.gain);
            if (s > 1 || s < -1) {
                ++m_pcm.clipped;
                s = std::clamp(s, -1.0f, 1.0f);
            }
        }
        return std::move(m_pcm);
    }

private:
    void Place(const SoundOp& op, double offset) {
        const double start = op.start + offset;
        const int64_t first = std::llround(start * m_asset.rate);
        // A very short operation still gets one sample, which also keeps the divisions by count in
        // Frequency and Voice defined.
        const int64_t count = std::max<int64_t>(1, std::llround(op.length * m_asset.rate));
        const std::string where = m_asset.Where(op.line) + ": ";
        if (first >= m_frames)
            throw RecipeError(where + "starts at " + Seconds(start) + ", at or after the end of " +
                              m_asset.name + " (" + Seconds(m_asset.seconds) + ")");
        // A looping sound may run past its end, since its tail is wrapped to the beginning below,
        // but even there an operation must start before the end.
        if (!m_asset.loop && first + count > m_frames)
            throw RecipeError(where + "ends at " + Seconds(start + op.length) +
                              ", after the end of " + m_asset.name + " (" +
                              Seconds(m_asset.seconds) + "); shorten it or mark the sound loop");
        if (m_estimating) {
            // Cost per sample: a voice is charged for the 64 harmonics that Voice can sum at most,
            // a chord for each note, and noise for one step. A 10 s voice at 44100 Hz costs 441000
            // * 64, about 28 million steps.
            const int64_t perSample =
                op.kind == SoundOp::kVoice
                    ? 64
                    : static_cast<int64_t>(std::max<size_t>(1, op.freqs.size()));
            m_steps += count * perSample;
            if (m_steps > kMaxSampleSteps)
                throw RecipeError(where + m_asset.name + " asks for too much synthesis");
            // Leaving here keeps the first pass from allocating the scratch buffer or touching the
            // mix.
            return;
        }

        std::vector<float> mono(static_cast<size_t>(count), 0.0f);
        switch (op.kind) {
            case SoundOp::kTone:
                for (double f : op.freqs) Tone(op, f, count, &mono);
                break;
            case SoundOp::kNoise:
                Noise(op, count, &mono);
                break;
            case SoundOp::kVoice:
                Voice(op, count, &mono);
                break;
            case SoundOp::kRepeat:
                break;
        }
        // A chord shares its loudness among its notes.
        const double level =
            op.amp / (op.kind == SoundOp::kTone ? std::sqrt(double(op.freqs.size())) : 1.0);
        // Pan -1..1 becomes an angle of 0 to 90 degrees. In the centre both gains are 1. Because
        // gains are capped at 1 when mixed, the near side stays at full level and the far side
        // fades: pan 0.5 gives about 0.54 left and 1 right.
        const double angle = (op.pan + 1) * kPi / 4;
        const double gains[2] = {m_asset.channels == 1 ? 1.0 : std::cos(angle) * std::sqrt(2.0),
                                 std::sin(angle) * std::sqrt(2.0)};
        const int ch = m_asset.channels;
        for (int64_t i = 0; i < count; ++i) {
            const double v = mono[static_cast<size_t>(i)] * level * Envelope(op, i, count);
            // With 44100 frames, an operation of 300 samples starting at frame 44000 fills the
            // last 100 frames and then frames 0 to 199.
            const int64_t frame =
                (first + i) % m_frames;  // only a looping sound gets here past the end
            for (int c = 0; c < ch; ++c)
                m_pcm.samples[static_cast<size_t>(frame * ch + c)] +=
                    static_cast<float>(v * std::min(1.0, gains[c]));
        }
    }

    // The three parts multiply, so attack and release may overlap in a short sound. The linear
    // ramps take away the click of a sudden start or stop. Decay is a rate per second: at 5, the
    // level is down to about 0.37 after 0.2 s.
    double Envelope(const SoundOp& op, int64_t i, int64_t count) const {
        const double t = double(i) / m_asset.rate;
        const double remaining = double(count - i) / m_asset.rate;
        double e = 1;
        if (op.attack > 0 && t < op.attack) e *= t / op.attack;
        if (op.release > 0 && remaining < op.release) e *= remaining / op.release;
        if (op.decay > 0) e *= std::exp(-op.decay * t);
        return e;
    }

    // The frequency at sample i: an exponential glide towards glideTo, and vibrato.
    double Frequency(const SoundOp& op, double base, int64_t i, int64_t count) const {
        const double t = double(i) / m_asset.rate;
        double f = base;
        // Equal times give equal pitch ratios, as the ear expects: from 440 to 880 Hz the midpoint
        // is about 622 Hz, not 660. In a chord every note glides to the same glideTo. The base
        // must be above zero.
        if (op.glideTo > 0) f *= std::pow(op.glideTo / base, double(i) / double(count));
        if (op.vibratoRate > 0)
            f *= std::pow(2.0, op.vibratoDepth / 12 * std::sin(2 * kPi * op.vibratoRate * t));
        return f;
    }

    // Adds one note to the buffer, so Place can call it once per chord note. The phase counts
    // cycles and is accumulated from the current frequency, which keeps the wave continuous during
    // glides and vibrato. It is wrapped to 0..1 because the square, triangle and saw formulas rely
    // on that range.
    void Tone(const SoundOp& op, double base, int64_t count, std::vector<float>* out) {
        double phase = 0;
        for (int64_t i = 0; i < count; ++i) {
            double v = 0;
            switch (op.wave) {
                case SoundOp::kSine:
                    v = std::sin(2 * kPi * phase);
                    break;
                case SoundOp::kSquare:
                    v = phase < op.duty ? 1 : -1;
                    break;
                case SoundOp::kTriangle:
                    v = 1 - 4 * std::abs(phase - 0.5);
                    break;
                case SoundOp::kSaw:
                    v = 2 * phase - 1;
                    break;
            }
            (*out)[static_cast<size_t>(i)] += static_cast<float>(v);
            phase += Frequency(op, base, i, count) / m_asset.rate;
            phase -= std::floor(phase);
        }
    }

    void Noise(const SoundOp& op, int64_t count, std::vector<float>* out) {
        // The xorshift generator below would stay at zero for ever if started there, so seed 0
        // gives the same noise as seed 1.
        uint32_t state = op.seed ? op.seed : 1;
        // One-pole smoothing factors: 1000 Hz at a rate of 44100 gives about 0.13. When a filter
        // is off, lowA is 1 and passes the noise unchanged, and highA is 0, so nothing is
        // subtracted.
        const double lowA = op.lowpass > 0 ? 1 - std::exp(-2 * kPi * op.lowpass / m_asset.rate) : 1;
        const double highA =
            op.highpass > 0 ? 1 - std::exp(-2 * kPi * op.highpass / m_asset.rate) : 0;
        double low = 0, slow = 0;
        for (int64_t i = 0; i < count; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double white = double(state) / 4294967296.0 * 2 - 1;
            low += lowA * (white - low);
            // The high-pass is what remains after taking away a slow average of the already
            // low-passed signal.
            slow += highA * (low - slow);
            (*out)[static_cast<size_t>(i)] += static_cast<float>(low - slow);
        }
    }

    // Harmonics of the pitch weighted by three formant resonances; the vowel moves through the
    // letters of `vowels` over the sound's length.
    void Voice(const SoundOp& op, int64_t count, std::vector<float>* out) {
        static const double kGain[3] = {1.0, 0.5, 0.25};
        // Distance in Hz from the centre of each formant at which its resonance falls to half.
        static const double kWidth[3] = {90, 120, 160};
        const double nyquist = m_asset.rate / 2.0;
        // Needs at least one vowel and one pitch: the index arithmetic uses nv - 1, and the pitch
        // is read from freqs[0].
        const size_t nv = op.vowels.size();
        double phase = 0;
        for (int64_t i = 0; i < count; ++i) {
            const double f0 = Frequency(op, op.freqs[0], i, count);
            // Position along the vowel string. For "aiu" it runs from 0 to just under 2, so
            // halfway through the sound it is 1, a pure "i", and a quarter of the way in the
            // formants lie midway between "a" and "i".
            const double u = nv > 1 ? double(i) / double(count) * double(nv - 1) : 0;
            const size_t k0 = std::min(static_cast<size_t>(u), nv - 1);
            const size_t k1 = std::min(k0 + 1, nv - 1);
            const Formants a = VowelFormants(op.vowels[k0]), b = VowelFormants(op.vowels[k1]);
            const double w = u - double(k0);
            double sum = 0, norm = 0;
            // Stopping below half the sample rate keeps harmonics from folding back as false
            // tones. At 220 Hz the 5000 Hz limit allows 22 harmonics.
            for (int h = 1; h * f0 < std::min(5000.0, nyquist) && h <= 64; ++h) {
                const double fh = h * f0;
                double amp = 0;
                for (int j = 0; j < 3; ++j) {
                    const double fj = (a.f[j] + (b.f[j] - a.f[j]) * w) * op.formant;
                    const double x = (fh - fj) / kWidth[j];
                    amp += kGain[j] / (1 + x * x);
                }
                amp /= std::sqrt(double(h));  // the glottal source falls off with frequency
                sum += amp * std::sin(2 * kPi * h * phase);
                norm += amp;
            }
            // Dividing by the summed weights keeps loudness steady as formants move across the
            // harmonics, and bounds the result to -2..2. A pitch too high for even one harmonic
            // leaves norm at zero and the sample silent.
            if (norm > 0) (*out)[static_cast<size_t>(i)] += static_cast<float>(sum / norm * 2);
            phase += f0 / m_asset.rate;
            phase -= std::floor(phase);
        }
    }

    // Held by reference, so the asset must outlive the Synth.
    const Asset& m_asset;
    int64_t m_frames = 0;
    int64_t m_steps = 0;
    bool m_estimating = false;
    Pcm m_pcm;
};

// WAV numbers are little-endian, so the low byte goes first; bits above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

uint32_t NameSerial(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a: the same file gets the same stream serial every build
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

// Runs the same operations twice, first to check and cost them, then to render. A bad placement or
// an excessive amount of work therefore throws before any synthesis time is spent.
Pcm SynthesiseSound(const Asset& asset) {
    Synth synth(asset);
    synth.SetEstimating(true);
    synth.Run(asset.sound, 0);
    synth.SetEstimating(false);
    synth.Run(asset.sound, 0);
    return synth.Finish();
}

std::vector<uint8_t> EncodeWav(const Pcm& pcm) {
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    const uint32_t blockAlign = static_cast<uint32_t>(pcm.channels * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<uint32_t>(pcm.channels));
    Put32(out, static_cast<uint32_t>(pcm.rate));
    Put32(out, static_cast<uint32_t>(pcm.rate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (float s : pcm.samples) {
        // Scaling by 32767 keeps +1 within 16 bits; -1 becomes -32767, so the range is symmetric.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put16(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF);
    }
    return out;
}

// Samples go into the Vorbis analyser in chunks, come out as packets, and are gathered by the Ogg
// stream into pages that are appended to the result.
std::vector<uint8_t> EncodeOgg(const Asset& asset, const Pcm& pcm) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, static_cast<float>(asset.quality)) !=
        0) {
        vorbis_info_clear(&vi);
        throw RecipeError(asset.Where(asset.line) + ": the Ogg Vorbis encoder refuses " +
                          std::to_string(pcm.channels) + " channel(s) at " +
                          std::to_string(pcm.rate) + " Hz with quality " +
                          std::to_string(asset.quality));
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "tessaroy-demo-assets");
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The mask clears the top bit so the serial fits a non-negative int.
    ogg_stream_init(&os, static_cast<int>(NameSerial(asset.name) & 0x7FFFFFFF));

    auto writePage = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comments, codebooks;
    // A Vorbis stream must begin with these three packets in this order. Flushing them before any
    // audio is submitted makes the audio start on a fresh page.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) writePage(page);

    // Takes out whatever the encoder has ready. It may yield nothing after a chunk, since the
    // analyser waits for enough samples to fill a block, and pageout releases only pages that are
    // due.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) writePage(page);
            }
        }
    };
    const size_t frames = pcm.samples.size() / pcm.channels;
    constexpr size_t kChunk = 1024;
    for (size_t at = 0; at < frames; at += kChunk) {
        const size_t n = std::min(kChunk, frames - at);
        float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < pcm.channels; ++c)
                buffer[c][i] = pcm.samples[(at + i) * pcm.channels + c];
        vorbis_analysis_wrote(&vd, static_cast<int>(n));
        drain();
    }
    // Without this marker the encoder would hold back its last samples. The second drain collects
    // them, and the flush after it writes the final, partly filled page.
    vorbis_analysis_wrote(&vd, 0);  // end of stream
    drain();
    while (ogg_stream_flush(&os, &page) != 0) writePage(page);

    // Released roughly in reverse order of creation: the block and the analyser state depend on
    // vi, so vi goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace demo_assets
