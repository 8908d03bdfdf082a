// Fuzz target for the demo asset recipes: any text either parses or fails with a RecipeError,
// and small assets that parse are drawn or synthesised and encoded without fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture.h"
#include "recipe.h"
#include "sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace demo_assets;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        for (const Asset& a : ParseRecipe("fuzz.recipe", text)) {
            // Big assets are valid but slow; the work limits are tested elsewhere.
            if (a.kind == Asset::kPicture) {
                if (static_cast<int64_t>(a.width) * a.height > 128 * 128) continue;
                EncodeBmp(DrawPicture(a), a.alpha);
            } else {
                if (a.seconds * a.rate > 8000) continue;
                EncodeWav(SynthesiseSound(a));
            }
        }
    } catch (const RecipeError&) {
    }
    return 0;
}
