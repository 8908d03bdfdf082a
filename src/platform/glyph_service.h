// The glyph service: the program's fonts over FreeType and fontconfig. A font is asked for by a
// face name (CP932, as the engine holds it), a cell height (ascent + descent, in pixels) and a
// weight 0..1000; a character comes back as a mask placed against the top-left corner of its
// cell, with its advance. The Japanese face names the game uses map to installed families, and
// a face that is not installed falls back to an installed Japanese one. Masks are cached, since
// a page of text asks for the same few hundred glyphs again and again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessaroy {

// One character's pixels. (left, top) is where the mask's first pixel lies relative to the
// top-left corner of the character's cell (either may be negative: ink can stick out).
struct GlyphMask {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t advance = 0;        // pen advance in pixels
    std::vector<uint8_t> bits;  // width x height, rows top to bottom

    uint8_t At(int32_t x, int32_t y) const {
        return bits[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Binary masks hold 0 or 1 (an aliased rendering, as text drawn in a single colour onto a
// cleared bitmap); coverage masks hold 0..255.
enum class GlyphKind : uint8_t { kBinary = 0, kCoverage = 1 };

struct FontRequest {
    std::string faceCp932;  // only the first 31 bytes count
    int32_t height = 0;     // cell height in pixels; 0 or less gives a font without ink
    int32_t weight = 400;   // 0..1000; 600 and above is bold
};

struct FontMetrics {
    int32_t height = 0;  // the cell: ascent + descent
    int32_t ascent = 0;
    int32_t descent = 0;
    bool syntheticBold = false;  // bold asked for, the family has no bold face
    bool fallback = false;       // the named face is not installed; another family stands in
    std::string familyUtf8;      // the installed family that draws the font
};

// A family the font list offers: its name as the engine stores it (CP932) and as shown.
struct FontFamily {
    std::string nameCp932;
    std::string nameUtf8;
    bool alias = false;  // one of the game's own face names, drawn by an installed family
};

class CGlyphService {
public:
    // A font handle; 0 is the default font (the default face at kDefaultHeight).
    using FontHandle = uintptr_t;
    static constexpr int32_t kDefaultHeight = 16;
    // Larger cells are drawn at this height: far beyond any screen, and it bounds the memory
    // one glyph can take.
    static constexpr int32_t kMaxHeight = 2048;
    static constexpr size_t kFaceBytes = 31;

    CGlyphService();
    ~CGlyphService();
    CGlyphService(const CGlyphService&) = delete;
    CGlyphService& operator=(const CGlyphService&) = delete;

    // The program's one service.
    static CGlyphService& Global();

    // False when no font at all could be found (then every glyph is empty); Why() says why.
    bool Available();
    const std::string& Why() const { return m_why; }

    // A handle for the request, or 0 when no font exists at all. Every handle is given back
    // with DeleteFont; unknown handles act as the default font.
    FontHandle CreateFont(const FontRequest& request);
    void DeleteFont(FontHandle font);
    FontMetrics Metrics(FontHandle font);

    // The glyph of one CP932 character (one byte, or a lead byte and its trail byte). Never
    // null: a character the face lacks gives the face's missing-glyph shape, a control
    // character an empty mask.
    std::shared_ptr<const GlyphMask> Glyph(FontHandle font, std::string_view character,
                                           GlyphKind kind = GlyphKind::kBinary);
    // The sum of the advances of the characters of a CP932 text.
    int32_t TextExtent(FontHandle font, std::string_view textCp932);

    // The scalable families that can show Japanese text, with the game's own face names first
    // where an installed family draws them.
    std::vector<FontFamily> EnumerateFamilies();
    // The installed family (UTF-8) a face name is drawn with.
    std::string ResolveFamily(std::string_view faceCp932, int32_t weight = 400);

    // The mask cache (on by default); a benchmark switches it off to see what it saves.
    void SetCacheEnabled(bool on);
    void ClearCache();
    size_t CachedGlyphs();

    struct Impl;

private:
    std::mutex m_mutex;
    std::unique_ptr<Impl> m_impl;
    std::string m_why;
};

}  // namespace tessaroy
