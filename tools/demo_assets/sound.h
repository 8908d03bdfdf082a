// Synthesises a sound recipe into PCM and encodes it as RIFF WAVE (16-bit PCM) or Ogg Vorbis
// (through libvorbisenc), the two sound formats the engine reads that a tool can write freely.
#pragma once

#include <cstdint>
#include <vector>

#include "recipe.h"

namespace demo_assets {

struct Pcm {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;  // interleaved, -1..1
    int64_t clipped = 0;         // samples that were louder than full scale and were limited
};

// Throws RecipeError when a sound would start or end outside the asset (sounds marked `loop`
// wrap around instead, so that the piece repeats without a seam).
Pcm SynthesiseSound(const Asset& asset);
std::vector<uint8_t> EncodeWav(const Pcm& pcm);
// Throws RecipeError (naming the asset) when the encoder refuses the rate and quality.
std::vector<uint8_t> EncodeOgg(const Asset& asset, const Pcm& pcm);

}  // namespace demo_assets
