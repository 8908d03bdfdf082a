#!/usr/bin/env bash
# Writes the seed corpus of the sound fuzz target (fuzz/corpus/sound/) with the fixture makers
# of the tests: small PCM, ADPCM, Ogg Vorbis and MP3 files, and a few damaged ones.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=fuzz/corpus/sound
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/gen.cpp" <<'CPP'
#include <cstdio>
#include <string>
#include "support/audio_fixtures.h"
static void Put(const std::string& path, const std::vector<uint8_t>& v) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(v.data(), 1, v.size(), f);
    std::fclose(f);
}
int main(int, char** argv) {
    std::string dir = argv[1];
    auto pcm = fixtures::SinePcm(2000, 2, 22050, 440, 9000);
    Put(dir + "/pcm16.wav", fixtures::PcmWave(pcm, 2, 22050));
    Put(dir + "/pcm8.wav", fixtures::Pcm8Wave(std::vector<uint8_t>(500, 0x90), 1, 11025));
    if (auto w = fixtures::CompressedWave("adpcm_ms", pcm, 2, 22050)) Put(dir + "/adpcm_ms.wav", *w);
    if (auto w = fixtures::CompressedWave("pcm_mulaw", pcm, 2, 22050)) Put(dir + "/mulaw.wav", *w);
    Put(dir + "/tone.ogg", fixtures::OggVorbis(fixtures::SinePcm(4000, 1, 22050, 300, 9000), 1, 22050, 0.0f));
    auto mp3 = fixtures::Mp3(fixtures::SinePcm(2304, 1, 32000, 300, 9000), 1, 32000, 32);
    if (!mp3.empty()) Put(dir + "/tagged.mp3", fixtures::WithId3Tags(mp3, 20));
    auto lying = fixtures::PcmWave(pcm, 2, 22050);
    lying[40] = 0xFF, lying[41] = 0xFF, lying[42] = 0xFF, lying[43] = 0xFF;
    lying.resize(200);
    Put(dir + "/lying_sizes.wav", lying);
}
CPP
g++ -std=c++20 -Itests "$tmp/gen.cpp" tests/support/audio_fixtures.cpp -o "$tmp/gen" \
  $(pkg-config --cflags --libs vorbisenc vorbis ogg libavcodec libavutil)
mkdir -p "$out"
"$tmp/gen" "$out"
ls -l "$out"
