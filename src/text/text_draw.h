// The one glyph renderer of the game: every text drawn into the game's own pictures (story text,
// names, the backlog, gallery page numbers, the font preview) goes through it. Each character is
// rasterised at twice the cell size as a binary mask, then reduced and composed into a surface
// (with its alpha plane) or a device context in one of four styles: plain, anti-aliased,
// outlined, and outlined with anti-aliasing. The state is shared: every caller sets what it
// needs before each call.
//
// The styled-string routine turns the player's text settings into calls of the renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/device_context.h"
#include "platform/pixel_view.h"

namespace tessaroy {

class CDirectDrawSurface;
struct SystemData;

// One character of CP932 text: a lead byte (0x81-0x9F, 0xE0-0xFC) takes the next byte with it
// and makes a full-width character; every other byte is a half-width character. A lead byte
// with only the terminator (or the end) after it ends the text.
struct TextCharacter {
    std::string_view bytes;
    bool fullWidth = false;
};
std::vector<TextCharacter> SplitCharacters(std::string_view text, size_t maxCharacters);

class CTextDraw {
public:
    enum Style : int32_t {
        kStylePlain = 0,
        kStyleAntiAlias = 2,
        kStyleOutline = 3,
        kStyleOutlineAntiAlias = 4,
    };
    static constexpr size_t kFaceSize = 260;
    static constexpr size_t kFontFaceBytes = 31;  // what reaches the font
    static constexpr size_t kMaxCharacters = 1024;
    static constexpr int32_t kScratchWidth = 640;
    static constexpr int32_t kScratchHeight = 480;
    // A glyph is drawn into a box of (4 x pitch + 16) x (2 x height + 16) scratch pixels, so
    // these are the largest cells the scratch bitmaps hold; larger sizes draw at these.
    static constexpr int32_t kMaxPitch = (kScratchWidth - 16) / 4;
    static constexpr int32_t kMaxHeight = (kScratchHeight - 16) / 2;

    CTextDraw();
    ~CTextDraw();
    CTextDraw(const CTextDraw&) = delete;
    CTextDraw& operator=(const CTextDraw&) = delete;

    // Makes the scratch bitmaps and resets the state. False when they cannot be allocated (the
    // renderer then draws nothing).
    bool Init();
    bool Ready() const { return m_ready; }

    bool SetColor(int32_t r, int32_t g, int32_t b);
    bool SetSize(int32_t pitch, int32_t height);
    bool SetPos(int32_t x, int32_t y);
    bool SetWeight(int32_t level);
    bool SetStyle(int32_t code);
    // Cut at a character boundary to fit the field.
    bool SetFace(std::string_view name);

    // The text at (x, y): full-width characters pitch apart, half-width ones pitch / 2; the
    // part drawn is marked dirty. False only when the renderer is not ready.
    bool DrawString(CDirectDrawSurface& destination, std::string_view text);
    // The same on plain views (the alpha view may be empty: the destination is then opaque).
    // True when there was anything to draw.
    bool DrawString(const PixelView& colour, const PlaneView& alpha, std::string_view text);
    // The text into a device context: its own pixels are the background. False only when the
    // renderer is not ready.
    bool DrawStringDC(CDeviceContext& destination, std::string_view text);

    const char* Face() const { return m_face; }
    int32_t Weight() const { return m_weight; }
    int32_t Escapement() const { return m_escapement; }
    int32_t ColorR() const { return m_r; }
    int32_t ColorG() const { return m_g; }
    int32_t ColorB() const { return m_b; }
    int32_t X() const { return m_x; }
    int32_t Y() const { return m_y; }
    int32_t Pitch() const { return m_pitch; }
    int32_t Height() const { return m_height; }
    int32_t StyleCode() const { return m_style; }

private:
    void ResetState();
    // Where ink lies in the glyph bitmap (right and bottom exclusive; empty when x0 >= x1).
    struct InkBox {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x0 >= x1 || y0 >= y1; }
    };
    // The font of the current face and weight at a height. Fonts are kept while they are
    // asked for again, so a page of text does not make one per call.
    uintptr_t GlyphFont(int32_t height);
    void ReleaseFonts();
    // The binary mask of one character at double size, drawn at (8, 8) of the glyph bitmap
    // after clearing the box a cell of the given size can reach.
    InkBox RenderDoubled(uintptr_t font, std::string_view character, int32_t pitch, int32_t height);
    // The outline styles' first pass over the doubled cell: colour buffer and coverage. Away
    // from the ink (farther than the rings and the reads of the second pass reach) both are
    // known to be black and uncovered, so only the part near the ink is worked out.
    template <int32_t F>
    void BuildOutline(int32_t pitch, int32_t height, const InkBox& ink);
    template <int32_t F>
    void DrawGlyphOnSurface(const PixelView& colour, const PlaneView& alpha, int64_t x, int64_t y,
                            int32_t pitch, int32_t height, const InkBox& ink);
    void DrawGlyphDC(CDeviceContext& dc, std::string_view character, uintptr_t font, int64_t x,
                     int64_t y, int32_t pitch, int32_t height);
    void TextOutDC(CDeviceContext& dc, int64_t x, int64_t y, std::string_view character,
                   uintptr_t font);
    uint8_t GlyphAt(int32_t x, int32_t y) const {
        return m_glyph[static_cast<size_t>(y) * kScratchWidth + static_cast<size_t>(x)];
    }
    uint8_t CoverageAt(int32_t x, int32_t y) const {
        return m_coverage[static_cast<size_t>(y) * kScratchWidth + static_cast<size_t>(x)];
    }

    char m_face[kFaceSize] = {};
    int32_t m_weight = 400;
    int32_t m_escapement = 0;
    int32_t m_r = 255, m_g = 255, m_b = 255;
    int32_t m_x = 0, m_y = 0;
    int32_t m_pitch = 20;
    int32_t m_height = 20;
    int32_t m_style = 0;

    bool m_ready = false;
    // Glyph and coverage bitmaps: one byte per pixel (the glyph's value is 1, the rest 0).
    std::vector<uint8_t> m_glyph;
    std::vector<uint8_t> m_coverage;
    // The outline styles' colour buffer, in the destination's pixel format.
    std::vector<uint8_t> m_work;
    // The device-context styles' background copy and its double-size stretch (24-bit).
    std::vector<uint8_t> m_background;
    std::vector<uint8_t> m_stretched;
    CDeviceContext m_backgroundDc;
    CDeviceContext m_stretchedDc;
    struct HeldFont {
        std::string face;
        int32_t height = -1;
        int32_t weight = -1;
        uintptr_t handle = 0;
    };
    HeldFont m_fonts[2];
    int32_t m_nextFont = 0;
};

// The player's text settings that the styled drawing follows.
struct TextSettings {
    int32_t antiAlias = 1;
    int32_t bold = 0;
    int32_t shadow = 0;
    int32_t outline = 0;
    std::string face;  // CP932
    int32_t readColourOn = 1;
    uint8_t readColour[3] = {0, 255, 255};
};
TextSettings TextSettingsFrom(const SystemData& system);

// The colour a line is drawn in: the read-text colour replaces (r, g, b) when the line shown had
// been read before it was reached, the read colour is on, and the caller allows it (1).
void ChooseTextColour(const TextSettings& settings, bool lineAlreadyRead, int32_t allowRead,
                      int32_t& r, int32_t& g, int32_t& b);

// One character as the player's settings say: a black shadow at (+2, +2) when the shadow is on
// (anti-aliased or plain), then the character in (r, g, b) in the style of the anti-alias and
// outline switches, at the given cell size.
void DrawStyledCharacter(CTextDraw& renderer, CDirectDrawSurface& surface,
                         std::string_view character, int32_t x, int32_t y, int32_t pitch,
                         int32_t height, int32_t r, int32_t g, int32_t b,
                         const TextSettings& settings);

// One line in 25 x 25 cells from (x, y): a character is drawn only while x + 25 and y + 25 lie
// inside the surface, full-width characters advance 25 and half-width ones 12; characters that
// do not fit are skipped, not wrapped. lineAlreadyRead is the story's note that the line shown
// had been read before.
void DrawStyledString(CTextDraw& renderer, CDirectDrawSurface& surface, std::string_view text,
                      int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t alreadyRead,
                      const TextSettings& settings, bool lineAlreadyRead);

}  // namespace tessaroy
