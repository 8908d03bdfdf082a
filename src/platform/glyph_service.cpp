// The glyph service over FreeType (outlines, hinting, rasterising) and fontconfig (finding the
// installed families). The cell height follows the fonts' own notion of a cell: the em square
// is scaled so that winAscent + winDescent of the OS/2 table (hhea ascender and descender when
// the table is missing) fill the requested height, and the baseline sits ascent pixels below
// the top of the cell.
#include "platform/glyph_service.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/text_codec.h"

namespace tessaroy {

namespace {

// The game's face names (and the names of the same faces in Latin letters) and the installed
// families that draw them.
struct FaceAlias {
    const char* name;
    const char* family;
};
// The order counts: EnumerateFamilies offers the first kListedAliases entries. Resolve searches
// the whole table and needs the name to match exactly, byte for byte in UTF-8.
constexpr FaceAlias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},       {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"ＭＳ ＵＩ ゴシック", "IPAPGothic"}, {"MS Gothic", "IPAGothic"},
    {"MS Mincho", "IPAMincho"},           {"MS PGothic", "IPAPGothic"},
    {"MS PMincho", "IPAPMincho"},         {"MS UI Gothic", "IPAPGothic"},
};
// The alias names the font list offers (the Japanese spellings).
constexpr int kListedAliases = 4;
constexpr const char* kFallbackFamily = "IPAGothic";
constexpr const char* kDefaultFaceUtf8 = "ＭＳ ゴシック";

// Past this many bytes of masks the cache starts again from empty: the working set of a game
// (two or three sizes of a few thousand characters) stays far below it.
constexpr size_t kCacheBudget = 32u << 20;

bool Contains(const std::string& s, const char* part) {
    return s.find(part) != std::string::npos;
}

// Installed families of the same kind as a Japanese face name (gothic or mincho, fixed or
// proportional).
std::vector<std::string> AliasTargets(const std::string& utf8) {
    // Works on parts of the name, so it also covers faces missing from kAliases. A name with
    // neither a mincho nor a gothic part gives an empty list; one with both gives the mincho
    // family first.
    std::vector<std::string> out;
    const bool proportional = Contains(utf8, "Ｐ") || Contains(utf8, "PGothic") ||
                              Contains(utf8, "PMincho") || Contains(utf8, "ＵＩ") ||
                              Contains(utf8, " UI ");
    if (Contains(utf8, "明朝") || Contains(utf8, "Mincho") || Contains(utf8, "mincho"))
        out.emplace_back(proportional ? "IPAPMincho" : "IPAMincho");
    if (Contains(utf8, "ゴシック") || Contains(utf8, "Gothic") || Contains(utf8, "gothic"))
        out.emplace_back(proportional ? "IPAPGothic" : "IPAGothic");
    return out;
}

// The first code point of a UTF-8 text (U+FFFD when it is malformed).
uint32_t FirstCodePoint(const std::string& s) {
    if (s.empty()) return 0xFFFD;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && n >= 2) return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    // Three bytes carry 4 + 6 + 6 bits: E3 81 82 gives 0x3000 | 0x40 | 0x02 = U+3042. A sequence
    // cut short fails the length test and ends as U+FFFD.
    if ((p[0] & 0xF0) == 0xE0 && n >= 3)
        return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if ((p[0] & 0xF8) == 0xF0 && n >= 4)
        return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
               (p[3] & 0x3Fu);
    return 0xFFFD;
}

uint32_t CodePointOf(std::string_view ch) {
    // ch must not be empty; Impl::Glyph returns before calling this when it is.
    const auto b0 = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1) {
        if (b0 < 0x80) return b0;
        // These bytes map in one straight run: 0xB1 gives 0xFF61 + 0x10 = U+FF71.
        if (b0 >= 0xA1 && b0 <= 0xDF) return 0xFF61u + (b0 - 0xA1u);  // half-width kana
    }
    return FirstCodePoint(Cp932ToUtf8(ch));
}

}  // namespace

// Holds the state behind the service in three layers: a handle names a sized font, and a sized
// font names a loaded face. The layers refer to each other by index, since the vectors may move
// their elements as they grow. Faces and sized fonts are kept until destruction, so an index stays
// valid once given out. The methods take no lock themselves; the public methods call them with
// m_mutex held.
struct CGlyphService::Impl {
    struct LoadedFace {
        FT_Face face = nullptr;
        std::string path;
        int index = 0;
        int32_t cellUnits = 0;    // winAscent + winDescent in font units
        int32_t ascentUnits = 0;  // winAscent
        int32_t upem = 0;
        std::string family;
    };
    // One face at one height, with or without synthesised bold. Handles asking for the same
    // combination share one entry, so deleting a handle does not touch it.
    struct SizedFont {
        int face = -1;
        int32_t height = 0;
        bool bold = false;  // synthesised emboldening
        // Belongs to the face, which can carry several sizes with one active at a time; Render
        // activates this one before loading a glyph.
        FT_Size size = nullptr;
        int32_t ascent = 0;
        int32_t boldPixels = 0;
    };
    // The answer to a face name: the index of a loaded face or -1, whether bold must be drawn by
    // thickening the outline, and whether the face merely stands in for the one asked for.
    struct Resolved {
        int face = -1;
        bool syntheticBold = false;
        bool fallback = false;
    };

    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::vector<LoadedFace> faces;
    // Keyed by path and index, because one font file can hold several faces. A file that could not
    // be used is stored as -1, so it is not opened again.
    std::map<std::pair<std::string, int>, int> facesByFile;
    std::vector<SizedFont> sized;
    std::map<std::tuple<int, int32_t, bool>, int> sizedByKey;
    std::map<std::pair<std::string, bool>, Resolved> resolved;
    struct Handle {
        int sized = -1;  // -1: a font without ink
        bool fallback = false;
    };
    std::unordered_map<FontHandle, Handle> handles;
    FontHandle nextHandle = 1;
    int defaultSized = -2;  // -2 not made yet
    std::unordered_map<uint64_t, std::shared_ptr<const GlyphMask>> cache;
    size_t cacheBytes = 0;
    bool cacheOn = true;
    // Handed out whenever there is no font or no character, so callers of Glyph get a mask object
    // rather than null.
    std::shared_ptr<const GlyphMask> empty = std::make_shared<GlyphMask>();

    ~Impl() {
        // Faces go before the library: FT_Done_FreeType also destroys the faces still open, so
        // releasing them afterwards would free them twice.
        for (LoadedFace& f : faces)
            if (f.face) FT_Done_Face(f.face);  // also frees its sizes
        if (library) FT_Done_FreeType(library);
        if (config) FcConfigDestroy(config);
    }

    // The best face of an installed family: upright, and the weight closest to the one asked
    // for. Null when the family is not installed.
    int FindFamily(const std::string& family, bool bold, bool* hasBold) {
        // Lists fonts instead of asking for the best match, because a match offers some other font
        // when the family is missing, while an empty list tells Resolve to try its next candidate.
        // Returns an index into faces, or -1.
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcObjectSet* os =
            FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(config, pat, os);
        FcObjectSetDestroy(os);
        FcPatternDestroy(pat);
        if (!set) return -1;
        const int target = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
        int bestScore = 1 << 30, bestWeight = 0;
        std::string bestPath, bestFamily;
        int bestIndex = 0;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            // A property the font does not state keeps the default set here, so such a font counts
            // as regular and upright.
            int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
            // The 1000 outweighs the distance between named weights, so slant decides first. When
            // bold is asked for, an upright regular face scores 200 - 80 = 120 and beats a bold
            // italic at 1000; the bold is then synthesised.
            const int score = std::abs(weight - target) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
            const std::string path = reinterpret_cast<const char*>(file);
            // Ties go to the first path in name order, so the choice never depends on the
            // order the cache lists fonts in.
            if (score < bestScore || (score == bestScore && path < bestPath)) {
                bestScore = score;
                bestPath = path;
                bestIndex = index;
                bestWeight = weight;
                FcChar8* name = nullptr;
                bestFamily = FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch
                                 ? reinterpret_cast<const char*>(name)
                                 : family;
            }
        }
        // The strings read from the set are freed with it; bestPath and bestFamily are copies and
        // stay usable below.
        FcFontSetDestroy(set);
        if (bestPath.empty()) return -1;
        *hasBold = bestWeight >= FC_WEIGHT_DEMIBOLD;
        return LoadFace(bestPath, bestIndex, bestFamily);
    }

    // What fontconfig offers for a pattern when no named family is installed.
    int MatchAny(const char* pattern, bool bold, bool* hasBold) {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
        if (!pat) return -1;
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        // Both substitutions must run before FcFontMatch: the first applies the user's
        // configuration rules, the second fills in the properties still unset.
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        FcPatternDestroy(pat);
        if (!match) return -1;
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR;
        int face = -1;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
            FcPatternGetString(match, FC_FAMILY, 0, &family);
            *hasBold = bold && weight >= FC_WEIGHT_DEMIBOLD;
            // file and family point into match, so the face is loaded before match is destroyed.
            face = LoadFace(reinterpret_cast<const char*>(file), index,
                            family ? reinterpret_cast<const char*>(family) : "");
        }
        FcPatternDestroy(match);
        return face;
    }

    // Opens a face once per path and index and returns its position in faces, or -1. It also
    // settles the cell measurements that Sized later divides by, and every branch below leaves
    // cellUnits above zero.
    int LoadFace(const std::string& path, int index, const std::string& family) {
        auto key = std::make_pair(path, index);
        if (auto it = facesByFile.find(key); it != facesByFile.end()) return it->second;
        LoadedFace f;
        if (FT_New_Face(library, path.c_str(), index, &f.face) != 0 || !FT_IS_SCALABLE(f.face)) {
            // A face that opened but has no scalable outlines still has to be released.
            if (f.face) FT_Done_Face(f.face);
            facesByFile[key] = -1;
            return -1;
        }
        f.path = path;
        f.index = index;
        f.family = family;
        f.upem = f.face->units_per_EM > 0 ? f.face->units_per_EM : 1000;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_OS2));
        const auto* hhea =
            static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f.face, FT_SFNT_HHEA));
        // Version 0xFFFF marks a font without this table. usWinDescent counts downwards as a
        // positive number and is added, while the descenders in the branches below are normally
        // negative and are subtracted.
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            f.ascentUnits = os2->usWinAscent;
            f.cellUnits = os2->usWinAscent + os2->usWinDescent;
        } else if (hhea && hhea->Ascender - hhea->Descender > 0) {
            f.ascentUnits = hhea->Ascender;
            f.cellUnits = hhea->Ascender - hhea->Descender;
        } else if (f.face->ascender - f.face->descender > 0) {
            f.ascentUnits = f.face->ascender;
            f.cellUnits = f.face->ascender - f.face->descender;
        } else {
            // With no usable measurements the cell is the em itself, four fifths of it above the
            // baseline: 800 of 1000 units.
            f.ascentUnits = f.upem * 4 / 5;
            f.cellUnits = f.upem;
        }
        faces.push_back(std::move(f));
        facesByFile[key] = static_cast<int>(faces.size() - 1);
        return static_cast<int>(faces.size() - 1);
    }

    // Tries candidate families in order and stops at the first that loads. For "ＭＳ Ｐゴシック" that is
    // the name itself, IPAPGothic by alias, IPAPGothic again by kind, then IPAGothic; reaching the
    // last sets fallback. The answer is remembered per name and boldness, including a failure.
    Resolved Resolve(const std::string& faceUtf8, bool bold) {
        auto key = std::make_pair(faceUtf8, bold);
        if (auto it = resolved.find(key); it != resolved.end()) return it->second;
        Resolved r;
        bool hasBold = false;
        // The named family, then the family the game's own name stands for, then families of
        // the same kind of face, then the default Japanese family; only the first two are the
        // face that was asked for.
        std::vector<std::pair<std::string, bool>> candidates;
        if (!faceUtf8.empty()) candidates.emplace_back(faceUtf8, false);
        for (const FaceAlias& a : kAliases)
            if (faceUtf8 == a.name) candidates.emplace_back(a.family, false);
        for (std::string& t : AliasTargets(faceUtf8)) candidates.emplace_back(std::move(t), true);
        candidates.emplace_back(kFallbackFamily, true);
        for (const auto& [family, isFallback] : candidates) {
            r.face = FindFamily(family, bold, &hasBold);
            r.fallback = isFallback;
            if (r.face >= 0) break;
        }
        // No candidate is installed, so fontconfig chooses: a font for Japanese first, then any
        // sans-serif. If both fail, face stays -1 and CreateFont returns 0.
        if (r.face < 0) {
            r.face = MatchAny(":lang=ja", bold, &hasBold);
            if (r.face < 0) r.face = MatchAny("sans-serif", bold, &hasBold);
            r.fallback = true;
        }
        // Thickening is needed when bold was asked for and the chosen face is lighter than
        // demibold.
        r.syntheticBold = bold && !hasBold;
        // Names come from settings and scripts: remember a bounded number of them.
        if (resolved.size() >= 256) resolved.clear();
        resolved[key] = r;
        return r;
    }

    // Returns an index into sized, or -1 when there is no face, the height is not positive or
    // FreeType refuses the size. Heights above kMaxHeight are cut before the key is made, so they
    // share one entry.
    int Sized(const Resolved& r, int32_t height) {
        if (r.face < 0 || height <= 0) return -1;
        height = std::min(height, kMaxHeight);
        auto key = std::make_tuple(r.face, height, r.syntheticBold);
        if (auto it = sizedByKey.find(key); it != sizedByKey.end()) return it->second;
        LoadedFace& f = faces[static_cast<size_t>(r.face)];
        SizedFont s;
        s.face = r.face;
        s.height = height;
        s.bold = r.syntheticBold;
        int result = -1;
        if (FT_New_Size(f.face, &s.size) == 0 && FT_Activate_Size(s.size) == 0) {
            // The em in 26.6 pixels that makes the font's cell exactly height pixels tall.
            const int64_t em = (int64_t{height} * 64 * f.upem + f.cellUnits / 2) / f.cellUnits;
            if (FT_Set_Char_Size(f.face, 0, static_cast<FT_F26Dot6>(std::max<int64_t>(em, 1)), 72,
                                 72) == 0) {
                // Rounds to the nearest pixel. For height 24 with an em of 1000, a cell of 1200
                // and an ascent of 900 units, em above is 1280, or 20 pixels, and the ascent is
                // (43200 + 1200) / 2400 = 18.
                s.ascent = static_cast<int32_t>(
                    (2 * int64_t{height} * f.ascentUnits + f.cellUnits) / (2 * f.cellUnits));
                s.ascent = std::clamp(s.ascent, 0, height);
                // About one pixel of thickening per 24 pixels of em, rounded to nearest and at
                // least one: an em of 20 gives 1, one of 36 gives 2.
                s.boldPixels = std::max<int32_t>(1, static_cast<int32_t>((em / 64 + 12) / 24));
                sized.push_back(s);
                result = static_cast<int>(sized.size() - 1);
            }
        }
        if (result < 0 && s.size) FT_Done_Size(s.size);
        sizedByKey[key] = result;
        return result;
    }

    int DefaultSized() {
        // A failed attempt stores -1, which differs from -2, so the default font is looked up once
        // at most.
        if (defaultSized == -2)
            defaultSized = Sized(Resolve(kDefaultFaceUtf8, false), kDefaultHeight);
        return defaultSized;
    }

    // Handle 0 and handles that were deleted or never given out fall back to the default font. A
    // known handle whose font could not be sized gives -1 instead.
    int SizedOf(FontHandle font) {
        if (font != 0) {
            auto it = handles.find(font);
            if (it != handles.end()) return it->second.sized;
        }
        return DefaultSized();
    }

    // Draws one character into a new mask of one byte per pixel: 0 or 1 for the binary kind,
    // coverage from 0 to 255 otherwise. Failures return the mask as filled so far. sizedIndex must
    // be a valid index, which Glyph checks.
    std::shared_ptr<const GlyphMask> Render(int sizedIndex, uint32_t cp, GlyphKind kind) {
        const SizedFont& s = sized[static_cast<size_t>(sizedIndex)];
        FT_Face face = faces[static_cast<size_t>(s.face)].face;
        auto mask = std::make_shared<GlyphMask>();
        if (cp < 0x20 || cp == 0x7F) return mask;
        if (FT_Activate_Size(s.size) != 0) return mask;
        const bool binary = kind == GlyphKind::kBinary;
        // Bitmaps embedded in the font are refused because the emboldening below needs an outline.
        // The target selects hinting suited to the rendering mode used later.
        const FT_Int32 flags =
            FT_LOAD_NO_BITMAP | (binary ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // Index 0 is the font's missing-glyph shape, which a character the font lacks already
        // gets. If another glyph fails to load, glyph 0 is tried in its place.
        if (FT_Load_Glyph(face, index, flags) != 0 &&
            (index == 0 || FT_Load_Glyph(face, 0, flags) != 0))
            return mask;
        FT_GlyphSlot slot = face->glyph;
        FT_Pos advance = slot->advance.x;
        if (s.bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Outline units are 1/64 pixel, so one bold pixel is 64. The thickening is horizontal
            // only, which keeps the glyph's height, and the advance grows by the same amount to
            // keep letters apart.
            const FT_Pos strength = FT_Pos{s.boldPixels} * 64;
            FT_Outline_EmboldenXY(&slot->outline, strength, 0);
            advance += strength;
        }
        // Rounds 1/64 pixels to whole ones: 650 gives 682 >> 6 = 10. It is set before rendering,
        // so the pen still moves when rendering fails.
        mask->advance = static_cast<int32_t>((advance + 32) >> 6);
        if (FT_Render_Glyph(slot, binary ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return mask;
        // This bitmap belongs to the face and is overwritten by the next glyph, hence the copy
        // into mask->bits.
        const FT_Bitmap& bm = slot->bitmap;
        mask->left = slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, while top counts down from the top of the
        // cell: ascent 18 and bitmap_top 15 give row 3.
        mask->top = s.ascent - slot->bitmap_top;
        mask->width = static_cast<int32_t>(bm.width);
        mask->height = static_cast<int32_t>(bm.rows);
        mask->bits.assign(static_cast<size_t>(mask->width) * static_cast<size_t>(mask->height), 0);
        for (int32_t y = 0; y < mask->height; ++y) {
            // Rows in the source may be padded, so the step is pitch and not the width; the rows
            // of the mask are packed.
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            uint8_t* out =
                mask->bits.data() + static_cast<size_t>(y) * static_cast<size_t>(mask->width);
            for (int32_t x = 0; x < mask->width; ++x) {
                // One-bit rows hold eight pixels per byte, leftmost in the highest bit: pixel 10
                // is byte 1 shifted right by 5. A pixel mode other than the two below leaves v at
                // 0.
                uint8_t v = 0;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (row[x >> 3] >> (7 - (x & 7))) & 1;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    v = row[x];
                if (binary) v = v ? 1 : 0;
                out[x] = v;
            }
        }
        return mask;
    }

    // The cached way to a mask, used by the public Glyph and by TextExtent. At most the first two
    // bytes of ch count.
    std::shared_ptr<const GlyphMask> Glyph(FontHandle font, std::string_view ch, GlyphKind kind) {
        if (ch.empty()) return empty;
        const int s = SizedOf(font);
        if (s < 0) return empty;
        uint32_t code = static_cast<unsigned char>(ch[0]);
        if (ch.size() > 1) code = (code << 8) | static_cast<unsigned char>(ch[1]);
        // The kind takes the low 8 bits, the character code the next 16, the sized font the rest:
        // font 1 with bytes 82 A0 gives 0x0182A000 plus the kind. Using the sized font and not the
        // handle lets equal fonts share masks.
        const uint64_t key = (uint64_t(uint32_t(s)) << 24) | (uint64_t(code) << 8) | uint64_t(kind);
        if (cacheOn) {
            if (auto it = cache.find(key); it != cache.end()) return it->second;
        }
        auto mask = Render(s, CodePointOf(ch.substr(0, 2)), kind);
        if (cacheOn) {
            // An estimate of the memory used: the pixels, the structure and a flat 64 bytes per
            // entry.
            const size_t bytes = mask->bits.size() + sizeof(GlyphMask) + 64;
            if (cacheBytes + bytes > kCacheBudget) {
                // Masks already handed out survive this, because their holders share ownership.
                cache.clear();
                cacheBytes = 0;
            }
            cache.emplace(key, mask);
            cacheBytes += bytes;
        }
        return mask;
    }
};

CGlyphService::CGlyphService() : m_impl(std::make_unique<Impl>()) {
    // A failure does not throw: library or config stays null, m_why keeps the reason, and the
    // public methods that need a font test both pointers before going on.
    if (FT_Init_FreeType(&m_impl->library) != 0) {
        m_impl->library = nullptr;
        m_why = "the font rasteriser cannot be started";
        return;
    }
    m_impl->config = FcInitLoadConfigAndFonts();
    if (!m_impl->config) m_why = "the font configuration cannot be read";
}

// Defined here because destroying m_impl needs the complete Impl type.
CGlyphService::~CGlyphService() = default;

CGlyphService& CGlyphService::Global() {
    static CGlyphService service;
    return service;
}

bool CGlyphService::Available() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_impl->library || !m_impl->config) return false;
    // The first call may do real work: it looks up, loads and sizes the default font. An earlier
    // reason in m_why is not replaced.
    if (m_impl->DefaultSized() < 0) {
        if (m_why.empty()) m_why = "no scalable font is installed";
        return false;
    }
    return true;
}

CGlyphService::FontHandle CGlyphService::CreateFont(const FontRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_impl->library || !m_impl->config) return 0;
    std::string face = request.faceCp932.substr(0, std::min(request.faceCp932.size(), kFaceBytes));
    // The name may come from a fixed-size field, so it ends at the first NUL or at kFaceBytes,
    // whichever comes first.
    if (auto nul = face.find('\0'); nul != std::string::npos) face.resize(nul);
    const Impl::Resolved r = m_impl->Resolve(Cp932ToUtf8(face), request.weight >= 600);
    if (r.face < 0) return 0;
    const FontHandle h = m_impl->nextHandle++;
    // A height that cannot be sized still gives a valid handle, with -1 stored: its glyphs are
    // empty and Metrics returns a default FontMetrics.
    m_impl->handles[h] = Impl::Handle{m_impl->Sized(r, request.height), r.fallback};
    return h;
}

void CGlyphService::DeleteFont(FontHandle font) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_impl->handles.erase(font);
}

FontMetrics CGlyphService::Metrics(FontHandle font) {
    std::lock_guard<std::mutex> lock(m_mutex);
    FontMetrics m;
    if (!m_impl->library || !m_impl->config) return m;
    // An unknown handle reports the default font's metrics, and fallback then keeps its initial
    // value.
    const int s = m_impl->SizedOf(font);
    if (s < 0) return m;
    const Impl::SizedFont& sf = m_impl->sized[static_cast<size_t>(s)];
    m.height = sf.height;
    m.ascent = sf.ascent;
    m.descent = sf.height - sf.ascent;
    m.syntheticBold = sf.bold;
    m.familyUtf8 = m_impl->faces[static_cast<size_t>(sf.face)].family;
    if (auto it = m_impl->handles.find(font); it != m_impl->handles.end())
        m.fallback = it->second.fallback;
    return m;
}

std::shared_ptr<const GlyphMask> CGlyphService::Glyph(FontHandle font, std::string_view character,
                                                      GlyphKind kind) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_impl->library || !m_impl->config) return m_impl->empty;
    return m_impl->Glyph(font, character, kind);
}

int32_t CGlyphService::TextExtent(FontHandle font, std::string_view text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_impl->library || !m_impl->config) return 0;
    int64_t width = 0;
    for (size_t i = 0; i < text.size();) {
        // A lead byte takes the next byte with it; as the last byte of the text it counts alone.
        // The bytes 41 82 A0 are measured as one character of one byte and one of two.
        const size_t n =
            (i + 1 < text.size() && IsSjisLead(static_cast<unsigned char>(text[i]))) ? 2 : 1;
        // Calls the inner Glyph because the public one would lock m_mutex a second time, which a
        // std::mutex does not allow. The width is the sum of the binary masks' advances, so
        // measuring also fills the cache.
        width += m_impl->Glyph(font, text.substr(i, n), GlyphKind::kBinary)->advance;
        i += n;
    }
    // The sum is kept in 64 bits and capped, so a very long text cannot wrap to a negative width.
    return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

std::vector<FontFamily> CGlyphService::EnumerateFamilies() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<FontFamily> out;
    if (!m_impl->library || !m_impl->config) return out;
    FcPattern* pat = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    // The pattern keeps its own copy of the language set, so the set can be destroyed right away.
    FcPatternAddLangSet(pat, FC_LANG, langs);
    FcLangSetDestroy(langs);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    FcFontSet* set = FcFontList(m_impl->config, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    std::set<std::string> installed;           // every name of every listed family
    std::map<std::string, std::string> shown;  // the name shown (Japanese where the font has one)
    for (int i = 0; set && i < set->nfont; ++i) {
        std::string first, japanese;
        FcChar8* name = nullptr;
        // Walks the names of one font: value k of FC_FAMILYLANG is the language of name k. The
        // first name becomes the key, the first one marked "ja" the name shown.
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch;
             ++k) {
            const std::string n = reinterpret_cast<const char*>(name);
            installed.insert(n);
            FcChar8* lang = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILYLANG, k, &lang) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0 && japanese.empty())
                japanese = n;
            if (first.empty()) first = n;
        }
        // Such a family is not listed, but its names are already in installed, where the alias
        // check below can still find them.
        if (first.empty() || first[0] == '@') continue;
        // The styles of a family usually share their first name, so they collapse into one entry;
        // a later font replaces the shown name.
        shown[first] = japanese.empty() ? first : japanese;
    }
    if (set) FcFontSetDestroy(set);
    for (int a = 0; a < kListedAliases; ++a)
        if (installed.count(kAliases[a].family))
            if (auto cp = Utf8ToCp932(kAliases[a].name))
                out.push_back({*cp, kAliases[a].name, true});
    // Aliases come first, then the families sorted by the bytes of the shown name; the map's own
    // order follows the first name and may differ. A name that CP932 cannot express is left out,
    // since the engine could not ask for it.
    std::vector<FontFamily> families;
    for (const auto& [key, name] : shown)
        if (auto cp = Utf8ToCp932(name)) families.push_back({*cp, name, false});
    std::sort(families.begin(), families.end(),
              [](const FontFamily& x, const FontFamily& y) { return x.nameUtf8 < y.nameUtf8; });
    out.insert(out.end(), families.begin(), families.end());
    return out;
}

std::string CGlyphService::ResolveFamily(std::string_view faceCp932, int32_t weight) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_impl->library || !m_impl->config) return {};
    std::string face(faceCp932.substr(0, std::min(faceCp932.size(), kFaceBytes)));
    if (auto nul = face.find('\0'); nul != std::string::npos) face.resize(nul);
    // The same steps as in CreateFont, so the answer is the family a font created with this name
    // and weight would use. It may load the face, but makes no handle.
    const Impl::Resolved r = m_impl->Resolve(Cp932ToUtf8(face), weight >= 600);
    return r.face < 0 ? std::string() : m_impl->faces[static_cast<size_t>(r.face)].family;
}

void CGlyphService::SetCacheEnabled(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_impl->cacheOn = on;
    // Turning the cache off also empties it and resets the byte count, which must stay in step
    // with the entries; from then on Glyph renders on each call.
    if (!on) {
        m_impl->cache.clear();
        m_impl->cacheBytes = 0;
    }
}

void CGlyphService::ClearCache() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_impl->cache.clear();
    m_impl->cacheBytes = 0;
}

size_t CGlyphService::CachedGlyphs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_impl->cache.size();
}

}  // namespace tessaroy
