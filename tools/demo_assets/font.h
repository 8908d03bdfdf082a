// The words on the demo's pictures: lines of UTF-8 text laid out with the IPA font (found through
// fontconfig, drawn by FreeType) into a coverage mask that the picture painter lays colour by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo_assets {

// Coverage 0..255 of a laid-out line. (0, 0) of the mask is `left` pixels right of the pen's
// start and `top` pixels below the top of the line box (both may be negative).
struct TextMask {
    int width = 0, height = 0;
    int left = 0, top = 0;
    int advance = 0;  // how far the pen moved: the width used for alignment
    std::vector<uint8_t> cover;
};

// Lays out one line SIZE pixels high. Throws RecipeError naming `where` when no IPA font can be
// found or the font cannot be read.
TextMask RenderText(const std::string& utf8, double size, bool mincho, const std::string& where);

}  // namespace demo_assets
