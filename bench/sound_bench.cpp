// Sound: decoding speed per codec (in multiples of real time), and the mixer's cost per output
// callback of 1024 frames against the number of playing buffers, beside SDL's own mixing of
// the same number of streams.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio_mixer.h"
#include "sound/acm.h"
#include "sound/ogg_vorbis.h"
#include "sound/riff_reader.h"
#include "support/audio_fixtures.h"

using namespace tessaroy;

namespace {

constexpr uint32_t kSeconds = 10;
constexpr uint32_t kRate = 44100;

const std::vector<int16_t>& Music() {
    static const auto pcm = [] {
        auto a = fixtures::SinePcm(kSeconds * kRate, 2, kRate, 440, 8000);
        auto b = fixtures::SinePcm(kSeconds * kRate, 2, kRate, 1375, 5000);
        // Adds noise from -300 to 300, so the codecs do not get pure tones: i = 0 gives -300 and i
        // = 1 gives 106 - 300 = -194. The sum is unsigned because of i, and the cast to 16 bits
        // brings negative samples back.
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = static_cast<int16_t>(a[i] + b[i] + (i * 7919 % 601) - 300);
        return a;
    }();
    return pcm;
}

void RealTime(benchmark::State& state, uint64_t pcmBytes, uint32_t bytesPerSecond) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pcmBytes));
    // Seconds of sound per pass times the passes, which kIsRate divides by the elapsed time.
    // 1,764,000 bytes at 176,400 per second are 10 seconds, so a pass of 20 ms shows as 500.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(pcmBytes) / bytesPerSecond * state.iterations(),
                           benchmark::Counter::kIsRate);
}

void BM_DecodeOgg(benchmark::State& state) {
    // Encoded once and kept, so the encoder's time stays out even when the library calls this
    // function several times.
    static const auto ogg = fixtures::OggVorbis(Music(), 2, kRate);
    std::vector<uint8_t> out(kRate * 4);
    uint64_t total = 0;
    for (auto _ : state) {
        COggVorbis reader;
        reader.Open(ogg.data(), static_cast<uint32_t>(ogg.size()));
        // Restarted in each pass, so after the loop it holds the bytes of one pass, as RealTime
        // expects.
        total = 0;
        while (reader.CopyPcm(out.data(), static_cast<uint32_t>(out.size()), 0) != COggVorbis::kEnd)
            total += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    RealTime(state, total, kRate * 4);
}
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);

void BM_DecodeMp3(benchmark::State& state) {
    static const auto mp3 = fixtures::Mp3(Music(), 2, kRate, 192);
    // An empty result means that no encoder is available, and the benchmark is then reported as
    // skipped with an error.
    if (mp3.empty()) {
        state.SkipWithError("no MP3 encoder");
        return;
    }
    std::vector<uint8_t> out;
    for (auto _ : state) {
        CAcm acm;
        acm.OpenMp3(mp3.data(), static_cast<uint32_t>(mp3.size()));
        acm.ConvertAll(&out);
        benchmark::DoNotOptimize(out.data());
    }
    RealTime(state, out.size(), kRate * 4);
}
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond);

void BM_DecodeWave(benchmark::State& state, const char* encoder) {
    // GSM is timed on 8 kHz mono, the other codecs on 22,050 Hz stereo.
    const bool gsm = std::strcmp(encoder, "libgsm_ms") == 0;
    const int channels = gsm ? 1 : 2;
    const uint32_t rate = gsm ? 8000 : 22050;
    auto wave = fixtures::CompressedWave(
        encoder, fixtures::SinePcm(kSeconds * rate, channels, rate, 440, 8000), channels, rate);
    if (!wave) {
        state.SkipWithError("no encoder");
        return;
    }
    RiffWave riff;
    // Parsed once outside the loop, so only opening the codec and converting are timed.
    ParseRiffWave(wave->data(), wave->size(), &riff);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        CAcm acm;
        acm.OpenStream(riff.format, riff.data, riff.dataSize);
        acm.ConvertAll(&out);
        benchmark::DoNotOptimize(out.data());
    }
    // Two bytes per sample: 16,000 bytes per second for GSM and 88,200 for the others.
    RealTime(state, out.size(), rate * channels * 2);
}
BENCHMARK_CAPTURE(BM_DecodeWave, ms_adpcm, "adpcm_ms")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWave, ima_adpcm, "adpcm_ima_wav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWave, alaw, "pcm_alaw")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWave, mulaw, "pcm_mulaw")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWave, gsm610, "libgsm_ms")->Unit(benchmark::kMillisecond);

constexpr uint32_t kCallbackFrames = 1024;

// Buffers of one second each, looping; every other one at 22,050 Hz mono so the resampling
// path is timed too, all at an attenuated volume.
void BM_MixerCallback(benchmark::State& state) {
    // Declared before the buffers, so it is destroyed after them.
    AudioMixer mixer;
    std::vector<std::unique_ptr<AudioBuffer>> buffers;
    for (int64_t i = 0; i < state.range(0); ++i) {
        // With one buffer there is only the full-rate stereo kind. The half-rate mono kind joins
        // from two buffers on.
        bool half = i & 1;
        WaveFormat f = WaveFormat::Pcm(half ? 1 : 2, half ? 22050 : kRate, 16);
        std::unique_ptr<AudioBuffer> b;
        mixer.CreateBuffer(f, f.avgBytesPerSec, 0, &b);
        uint8_t *p1, *p2;
        uint32_t n1, n2;
        b->Lock(0, 0, &p1, &n1, &p2, &n2, kAudioLockEntireBuffer);
        // Music holds ten seconds of stereo, more than the one second any buffer takes. Mono
        // buffers read the interleaved samples as one channel, which is enough for measuring cost.
        std::memcpy(p1, Music().data(), n1);
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(-600);
        b->Play(kAudioPlayLooping);
        buffers.push_back(std::move(b));
    }
    std::vector<int16_t> out(kCallbackFrames * 2);
    for (auto _ : state) {
        mixer.Render(out.data(), kCallbackFrames);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are output frames, however many buffers play, so the rate falls as buffers are added.
    state.SetItemsProcessed(state.iterations() * kCallbackFrames);
}
BENCHMARK(BM_MixerCallback)->RangeMultiplier(2)->Range(1, 32);

// The peer: SDL mixing the same number of 44.1 kHz stereo streams into one callback.
void BM_SdlMixAudio(benchmark::State& state) {
    std::vector<uint8_t> out(kCallbackFrames * 4);
    const auto* src = reinterpret_cast<const uint8_t*>(Music().data());
    for (auto _ : state) {
        // SDL adds each stream to what the output already holds, so it must be cleared for each
        // callback.
        std::memset(out.data(), 0, out.size());
        // Each stream reads its own 4096-byte block, which is 1024 stereo frames. With 32 streams
        // the last block ends at 131,072, well inside the music.
        for (int64_t i = 0; i < state.range(0); ++i)
            SDL_MixAudioFormat(out.data(), src + i * 4096, AUDIO_S16SYS,
                               static_cast<uint32_t>(out.size()), SDL_MIX_MAXVOLUME / 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCallbackFrames);
}
// The same counts as BM_MixerCallback, so the rows can be compared one to one.
BENCHMARK(BM_SdlMixAudio)->RangeMultiplier(2)->Range(1, 32);

}  // namespace
