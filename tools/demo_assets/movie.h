// Encodes a movie recipe as an MPEG-1 system stream (MPEG-1 video, MPEG-1 Layer II sound) through
// libavcodec and libavformat: the stills of its show lines, each faded in from the one before,
// and the sound of its audio line.
#pragma once

#include <cstdint>
#include <vector>

#include "picture.h"
#include "recipe.h"
#include "sound.h"

namespace demo_assets {

// The pictures are those made earlier in the run; audio is null when the movie has no audio
// line. Throws RecipeError naming the movie's line when a picture is missing or of another size,
// the sound's rate is one MPEG-1 sound cannot carry, or an encoder fails.
std::vector<uint8_t> EncodeMovie(const Asset& movie, const CanvasLookup& pictures,
                                 const Pcm* audio);

}  // namespace demo_assets
