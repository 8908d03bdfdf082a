// Draws a picture recipe and encodes it as the engine's picture file: a 24-bit BMP, rows
// bottom-up padded to 4 bytes, and for pictures with alpha the marker in the first reserved
// header word followed, after the pixels, by one alpha byte per pixel (bottom row first, rows of
// exactly width bytes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recipe.h"

namespace demo_assets {

// Straight colour and alpha per pixel, top row first, 0..1.
struct Canvas {
    int width = 0, height = 0;
    std::vector<float> rgba;
};

// Finds a picture made earlier in the run (for `base`); null when there is none.
using CanvasLookup = std::function<const Canvas*(const std::string& name)>;

// Carries out the asset's drawing; throws RecipeError when the recipe asks for too much work or
// names a base picture that is missing or of another size.
Canvas DrawPicture(const Asset& asset, const CanvasLookup& lookup = {});
std::vector<uint8_t> EncodeBmp(const Canvas& canvas, bool withAlpha);

}  // namespace demo_assets
