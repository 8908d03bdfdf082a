// Finds the IPA fonts through fontconfig by family name (so that the build draws the same words
// wherever the Debian font packages are installed) and renders lines with FreeType.
#include "font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "recipe.h"

namespace demo_assets {
namespace {

// In order of preference; the first two come with fonts-ipafont-gothic/-mincho (scripts/setup).
const char* const kGothic[] = {"IPAPGothic", "IPAGothic", "IPAexGothic"};
const char* const kMincho[] = {"IPAPMincho", "IPAMincho", "IPAexMincho"};

// Tries the families in order and returns the file of the first one that is really installed. An
// empty string means that no configuration loaded or no family matched; LoadFace turns it into a
// RecipeError.
std::string FindFontFile(bool mincho) {
    // A configuration of its own, destroyed again, so that nothing of fontconfig outlives the
    // look-up.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return "";
    std::string found;
    for (const char* family : mincho ? kMincho : kGothic) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        // FcFontMatch expects a pattern that has been through both substitutions. They may add
        // further family names to it, which is one way another font can come back.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) continue;
        std::string file;
        // fontconfig always answers with some font: take it only when it is the family asked.
        FcChar8* got = nullptr;
        // A font can carry several family names, for instance one for each language, so the index
        // runs on until fontconfig has no more.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i)
            if (strcasecmp(reinterpret_cast<const char*>(got), family) == 0) {
                FcChar8* path = nullptr;
                // The path belongs to the match, so it is copied into a std::string before the
                // match is destroyed.
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
                    file = reinterpret_cast<const char*>(path);
                break;
            }
        FcPatternDestroy(match);
        if (!file.empty()) {
            found = file;
            break;
        }
    }
    FcConfigDestroy(config);
    return found;
}

struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first: FT_Done_FreeType also frees the faces of its library, so the other
    // order would free the face twice.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Keeps one opened face for each value of mincho until the process ends. The map and the face's
// current size are shared state without a lock, so calls must not overlap.
Face& LoadFace(bool mincho, const std::string& where) {
    static std::map<bool, std::unique_ptr<Face>> faces;
    auto& slot = faces[mincho];
    if (slot) return *slot;
    const std::string file = FindFontFile(mincho);
    if (file.empty())
        throw RecipeError(where + ": no IPA " + (mincho ? "mincho" : "gothic") +
                          " font found through fontconfig (install fonts-ipafont-" +
                          (mincho ? "mincho" : "gothic") + ", see scripts/setup)");
    // Held locally until both FreeType calls succeed. A throw then releases whatever was opened
    // and leaves the slot null, so that a later call tries again.
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0 ||
        FT_New_Face(face->library, file.c_str(), 0, &face->face) != 0)
        throw RecipeError(where + ": cannot read the font " + file);
    slot = std::move(face);
    return *slot;
}

// Decodes UTF-8; a broken sequence reads as U+FFFD.
std::vector<char32_t> Decode(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xE3 >> 4 is 14, hence three bytes. A stray
        // continuation byte matches no case and gives 0.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte. For E3 81 82 the mask is 0x0F, and the steps
        // 0x3, 0xC1, 0x3042 give the code point.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (t & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence just one byte is consumed, so that a valid character starting
        // inside it is still read.
        i += ok ? n : 1;
    }
    return out;
}

}  // namespace

TextMask RenderText(const std::string& utf8, double size, bool mincho, const std::string& where) {
    Face& f = LoadFace(mincho, where);
    const auto px = static_cast<FT_UInt>(std::lround(size));
    if (FT_Set_Pixel_Sizes(f.face, 0, px) != 0)
        throw RecipeError(where + ": the font refuses the size " + std::to_string(px));
    // The line box is SIZE high with the baseline where the font's ascent puts it.
    const double ascent = f.face->ascender, descent = -f.face->descender;
    // With size 20, ascender 880 and descender -120 the baseline is 20 * 880 / 1000 = 17.6,
    // rounded to row 18.
    const int baseline = static_cast<int>(std::lround(size * ascent / (ascent + descent)));

    struct Placed {
        int x, y, w, h, pitch;
        std::vector<uint8_t> bits;
    };
    std::vector<Placed> glyphs;
    int pen = 0;
    // The bounds start as the full line height, so even blank text yields a mask of that height;
    // glyphs can only widen them.
    int x0 = 0, y0 = 0, x1 = 0, y1 = static_cast<int>(px);
    for (char32_t cp : Decode(utf8)) {
        if (FT_Load_Char(f.face, cp, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f.face->glyph;
        const FT_Bitmap& b = g->bitmap;
        Placed p{pen + g->bitmap_left,     baseline - g->bitmap_top, static_cast<int>(b.width),
                 static_cast<int>(b.rows), std::abs(b.pitch),        {}};
        if (b.pixel_mode == FT_PIXEL_MODE_GRAY && p.w > 0 && p.h > 0) {
            // The next FT_Load_Char reuses the glyph slot, so the pixels are copied out now.
            p.bits.resize(static_cast<size_t>(p.pitch) * p.h);
            for (int r = 0; r < p.h; ++r) {
                const uint8_t* row =
                    b.pitch >= 0 ? b.buffer + r * b.pitch : b.buffer + (p.h - 1 - r) * p.pitch;
                std::copy(row, row + p.w, p.bits.begin() + static_cast<ptrdiff_t>(r) * p.pitch);
            }
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x + p.w);
            y1 = std::max(y1, p.y + p.h);
            glyphs.push_back(std::move(p));
        }
        // The advance is in 1/64 pixel: 1280 moves the pen by 20. A space has no bitmap but still
        // gets here.
        pen += static_cast<int>(g->advance.x >> 6);
    }
    TextMask m;
    m.left = x0;
    m.top = y0;
    m.width = std::max(x1, pen) - x0;
    m.height = y1 - y0;
    m.advance = pen;
    m.cover.assign(static_cast<size_t>(m.width) * m.height, 0);
    for (const Placed& p : glyphs)
        for (int r = 0; r < p.h; ++r)
            for (int c = 0; c < p.w; ++c) {
                uint8_t& d = m.cover[static_cast<size_t>(p.y - y0 + r) * m.width + (p.x - x0 + c)];
                // Where glyphs overlap the stronger coverage wins; a sum could pass 255 and wrap.
                d = std::max(d, p.bits[static_cast<size_t>(r) * p.pitch + c]);
            }
    return m;
}

}  // namespace demo_assets
