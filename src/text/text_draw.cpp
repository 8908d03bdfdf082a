// The glyph renderer. After the mask every step is integer arithmetic on the destination's own
// pixel packing, so a text draws the same on every machine with the same font.
#include "text/text_draw.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/error_log.h"
#include "core/sjis.h"
#include "effects/pixel_format_rules.h"
#include "gfx/direct_draw_surface.h"
#include "platform/glyph_service.h"
#include "script/system_data.h"

namespace tessaroy {

namespace {

// "ＭＳ ゴシック" in CP932.
constexpr char kDefaultFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// Channels are wider than a byte so that sums of four pixels and products with a coverage or an
// alpha can be worked out before the result is narrowed again.
struct Rgb {
    int32_t r, g, b;
};

// Reading and writing one pixel of each packing; reading is the inverse of writing (the low
// bits of a 16-bit channel read back as zero).
template <int32_t F>
struct Px;

template <>
struct Px<kPixelFormat555> {
    static constexpr int32_t kBytes = 2;
    static Rgb Get(const uint8_t* p) {
        const uint32_t v = Load16(p);
        // Each field is masked to five bits and scaled back to 0..255 by a shift, so 200 is stored
        // as 25 and reads back as 200, while 255 is stored as 31 and reads back as 248.
        return {static_cast<int32_t>(((v >> 10) & 0x1F) << 3),
                static_cast<int32_t>(((v >> 5) & 0x1F) << 3),
                static_cast<int32_t>((v & 0x1F) << 3)};
    }
    static void Put(uint8_t* p, Rgb c) {
        Store16(p, static_cast<uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)));
    }
};

template <>
struct Px<kPixelFormat565> {
    static constexpr int32_t kBytes = 2;
    static Rgb Get(const uint8_t* p) {
        const uint32_t v = Load16(p);
        // Green has six bits here and so shifts by two instead of three. Red needs no mask,
        // because nothing lies above it in the 16-bit value.
        return {static_cast<int32_t>((v >> 11) << 3), static_cast<int32_t>(((v >> 5) & 0x3F) << 2),
                static_cast<int32_t>((v & 0x1F) << 3)};
    }
    static void Put(uint8_t* p, Rgb c) {
        Store16(p, static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)));
    }
};

template <>
struct Px<kPixelFormat888> {
    static constexpr int32_t kBytes = 3;
    // The bytes lie blue first in memory, so the order is turned round here and again in Put.
    static Rgb Get(const uint8_t* p) { return {p[2], p[1], p[0]}; }
    static void Put(uint8_t* p, Rgb c) {
        p[0] = static_cast<uint8_t>(c.b);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.r);
    }
};

template <>
struct Px<kPixelFormat8888> {
    static constexpr int32_t kBytes = 4;
    static Rgb Get(const uint8_t* p) { return {p[2], p[1], p[0]}; }
    static void Put(uint8_t* p, Rgb c) {
        p[0] = static_cast<uint8_t>(c.b);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.r);
        // The fourth byte is overwritten with zero and carries no opacity; a destination's alpha
        // is kept in its separate plane.
        p[3] = 0;
    }
};

// Reduces a format to one of the four that have a Px specialisation. DrawString and PutPixel both
// switch on the result, so a new packing needs a case here and in each of those switches.
int32_t Packing(int32_t format) {
    switch (format) {
        case kPixelFormat555:
        case kPixelFormat565:
        case kPixelFormat8888:
            return format;
        default:
            return kPixelFormat888;  // 888 and the bitmap of GDI mode
    }
}

// Chooses the packing at run time for a single pixel. There is no bounds check: x and y must
// already lie inside the view, as TextOutDC makes sure before it calls.
void PutPixel(const PixelView& v, int32_t x, int32_t y, Rgb c) {
    uint8_t* p = v.Row(y);
    switch (Packing(v.format)) {
        case kPixelFormat555:
            Px<kPixelFormat555>::Put(p + x * 2, c);
            break;
        case kPixelFormat565:
            Px<kPixelFormat565>::Put(p + x * 2, c);
            break;
        case kPixelFormat8888:
            Px<kPixelFormat8888>::Put(p + x * 4, c);
            break;
        default:
            Px<kPixelFormat888>::Put(p + x * 3, c);
            break;
    }
}

// The coverage sum around a sample point of a 0/1 bitmap: the point counts twice when one of
// the four lines through it is set at both ends; the corners ul and dr count only that way.
template <typename At>
int32_t CoverageSum(const At& at, int32_t x, int32_t y) {
    const int32_t c = at(x, y), u = at(x, y - 1), d = at(x, y + 1), l = at(x - 1, y),
                  r = at(x + 1, y), ul = at(x - 1, y - 1), ur = at(x + 1, y - 1),
                  dl = at(x - 1, y + 1), dr = at(x + 1, y + 1);
    // The bitwise operators rely on samples being exactly 0 or 1, which keeps pairs at 0 or 1
    // however many of the four lines are set.
    const int32_t pairs = (ul & dr) | (u & d) | (l & r) | (dl & ur);
    // Seven points and the doubled centre give a range of 0..8. With only a vertical stroke
    // through the point, c, u and d give 3 and the pair u-d counts c once more, so the sum is 4.
    return (pairs & c) + c + r + l + dl + ur + d + u;
}

// Source over a destination that keeps its own alpha, at coverage s (1..8).
struct Composed {
    Rgb colour;
    int32_t alpha;
};
// Works out the source's share a and what is left of the destination m, then divides the weighted
// colours by their total. At s = 4 over an opaque pixel a is 127, m is 128 and the total 255; over
// a fully transparent one m is 0, so the source colour comes out unmixed with alpha 127. The
// coverage must be above 0: with s = 0 on a transparent destination the total would be 0 and the
// division would fail.
Composed Compose(Rgb dst, int32_t dstAlpha, Rgb src, int32_t s) {
    const int32_t a = (s * 255) >> 3;
    const int32_t m = ((255 - a) * dstAlpha) / 255;
    const int32_t total = a + m;
    return {{(dst.r * m + src.r * a) / total, (dst.g * m + src.g * a) / total,
             (dst.b * m + src.b * a) / total},
            total};
}

int32_t Clamp255(int32_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

}  // namespace

// The returned pieces are views into text, not copies, so the text must outlive them. The limit
// counts characters, not bytes, and an embedded zero byte ends the text early.
std::vector<TextCharacter> SplitCharacters(std::string_view text, size_t maxCharacters) {
    std::vector<TextCharacter> out;
    for (size_t i = 0; i < text.size() && out.size() < maxCharacters;) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) break;
        if (IsSjisLead(c)) {
            // A lead byte whose partner is the terminator ends the text there.
            if (i + 1 >= text.size() || text[i + 1] == '\0') break;
            // The second byte is taken whatever its value; only a zero or the end of the text is
            // treated differently.
            out.push_back({text.substr(i, 2), true});
            i += 2;
        } else {
            out.push_back({text.substr(i, 1), false});
            i += 1;
        }
    }
    return out;
}

CTextDraw::CTextDraw() {
    // The service is made first so that it ends after every renderer, even one in a static:
    // a renderer gives its fonts back when it ends.
    CGlyphService::Global();
    // Only the drawing state is set here. The scratch bitmaps do not exist until Init, and until
    // then every drawing method returns false.
    ResetState();
}

CTextDraw::~CTextDraw() {
    ReleaseFonts();
}

void CTextDraw::ReleaseFonts() {
    for (HeldFont& f : m_fonts) {
        // A handle of 0 marks a slot without a font. Resetting the slot afterwards means a second
        // release finds nothing to delete.
        if (f.handle) CGlyphService::Global().DeleteFont(f.handle);
        f = HeldFont{};
    }
}

// Restores the values a caller can set, and leaves the scratch bitmaps, the held fonts and m_ready
// alone.
void CTextDraw::ResetState() {
    std::memset(m_face, 0, sizeof m_face);
    // The copy leaves out the terminator, which the cleared field already supplies.
    std::memcpy(m_face, kDefaultFace, sizeof kDefaultFace - 1);
    m_weight = 400;
    m_escapement = 0;
    m_r = m_g = m_b = 255;
    m_x = m_y = 0;
    m_pitch = 20;
    m_height = 20;
    m_style = 0;
}

bool CTextDraw::Init() {
    ResetState();
    // Cleared before the allocations so that a failure during a repeated Init leaves a renderer
    // that refuses to draw, rather than one working on partly made bitmaps.
    m_ready = false;
    const size_t pixels = static_cast<size_t>(kScratchWidth) * kScratchHeight;
    try {
        m_glyph.assign(pixels, 0);
        m_coverage.assign(pixels, 0);
        // Four bytes per pixel cover the widest packing. The narrower ones use the same buffer
        // with a shorter stride, kScratchWidth times their own pixel size.
        m_work.assign(pixels * 4, 0);
        m_background.assign(pixels * 3, 0);
        m_stretched.assign(pixels * 3, 0);
    } catch (const std::bad_alloc&) {
        ErrorLog().Printf("CTextDraw::Init: the scratch bitmaps cannot be allocated");
        return false;
    }
    // The contexts hold raw pointers into the vectors, so the targets are set after the vectors
    // have their final size. Resizing either vector later would need its target set again.
    m_backgroundDc.SetTarget(PixelView{m_background.data(), kScratchWidth, kScratchHeight,
                                       kScratchWidth * 3, kPixelFormat888});
    m_stretchedDc.SetTarget(PixelView{m_stretched.data(), kScratchWidth, kScratchHeight,
                                      kScratchWidth * 3, kPixelFormat888});
    // A missing font is only logged: Init still succeeds and the renderer counts as ready.
    if (!CGlyphService::Global().Available())
        ErrorLog().Printf("CTextDraw::Init: no font: %s", CGlyphService::Global().Why().c_str());
    m_ready = true;
    return true;
}

// The clamp protects the packed formats: Put shifts the channels together without masks, so a red
// of 256 would become 32 and spill out of its five-bit field.
bool CTextDraw::SetColor(int32_t r, int32_t g, int32_t b) {
    m_r = Clamp255(r);
    m_g = Clamp255(g);
    m_b = Clamp255(b);
    return true;
}

// A negative size becomes 0, for which nothing is drawn. The upper limits are applied at drawing
// time instead, so the members keep the size that was asked for.
bool CTextDraw::SetSize(int32_t pitch, int32_t height) {
    m_pitch = std::max(pitch, 0);
    m_height = std::max(height, 0);
    return true;
}

bool CTextDraw::SetPos(int32_t x, int32_t y) {
    m_x = x;
    m_y = y;
    return true;
}

bool CTextDraw::SetWeight(int32_t level) {
    // Levels 0 to 10 map to weights 0 to 1000, so level 4 gives the 400 of the reset state and
    // anything above 10 gives 1000.
    m_weight = std::clamp(level, 0, 10) * 100;
    return true;
}

bool CTextDraw::SetStyle(int32_t code) {
    // The codes 1, 5 and 6 pass the clamp but name no style; the drawing methods check for that
    // and draw nothing.
    m_style = std::clamp(code, 0, 6);
    return true;
}

bool CTextDraw::SetFace(std::string_view name) {
    // The name ends at its first zero byte, if it holds one; strnlen is bounded by the view's size
    // because a view need not be terminated.
    CopyField(m_face, name.substr(0, std::min(name.size(), strnlen(name.data(), name.size()))));
    return true;
}

// Looks for a held font with the same height, weight and shortened face, and otherwise makes one
// in the next slot. A returned handle stays usable only until its slot is taken again, so callers
// fetch it for each string instead of storing it.
uintptr_t CTextDraw::GlyphFont(int32_t height) {
    // Only so much of the name reaches the font; it is cut between characters.
    const std::string_view face = SjisPrefix(FieldText(m_face), kFontFaceBytes);
    for (const HeldFont& f : m_fonts)
        if (f.handle && f.height == height && f.weight == m_weight && f.face == face)
            return f.handle;
    // The two slots are replaced in turn, whichever was used last: after fonts A and B are made, a
    // third one deletes A. If the font cannot be made and the handle is 0, the slot never matches,
    // so the next request tries again.
    HeldFont& slot = m_fonts[m_nextFont];
    m_nextFont = (m_nextFont + 1) % 2;
    if (slot.handle) CGlyphService::Global().DeleteFont(slot.handle);
    slot.face = std::string(face);
    slot.height = height;
    slot.weight = m_weight;
    slot.handle = CGlyphService::Global().CreateFont(FontRequest{slot.face, height, m_weight});
    return slot.handle;
}

CTextDraw::InkBox CTextDraw::RenderDoubled(uintptr_t font, std::string_view character,
                                           int32_t pitch, int32_t height) {
    // A cell is 2 x pitch wide and height high, doubled here, with 8 scratch pixels of margin on
    // each side for the neighbour reads of the later passes. Pitch 20 and height 20 give a box of
    // 96 x 56 with the cell starting at (8, 8). Callers cap the size first, since the rows would
    // otherwise run past the bitmap.
    const int32_t boxW = 4 * pitch + 16, boxH = 2 * height + 16;
    for (int32_t y = 0; y < boxH; ++y)
        std::memset(&m_glyph[static_cast<size_t>(y) * kScratchWidth], 0, static_cast<size_t>(boxW));
    const auto mask = CGlyphService::Global().Glyph(font, character, GlyphKind::kBinary);
    // Ink outside the box is never sampled; it is dropped rather than drawn. The mask holds
    // 0 and 1 already, so its rows are copied as they are; the ink box is the placed mask.
    InkBox ink;
    // The mask may start left of or above the cell. With left = -10 it would begin at -2, so x0
    // becomes 0 and the copy below starts at mask column 0 - 8 + 10 = 2.
    ink.x0 = std::max(0, 8 + mask->left);
    ink.y0 = std::max(0, 8 + mask->top);
    // The sum is done in 64 bits so that a large offset plus a width cannot overflow before it is
    // cut to the box.
    ink.x1 = static_cast<int32_t>(std::min<int64_t>(boxW, int64_t{8} + mask->left + mask->width));
    ink.y1 = static_cast<int32_t>(std::min<int64_t>(boxH, int64_t{8} + mask->top + mask->height));
    if (ink.Empty()) return InkBox{};
    for (int32_t gy = ink.y0; gy < ink.y1; ++gy) {
        const uint8_t* src = &mask->bits[static_cast<size_t>(gy - 8 - mask->top) * mask->width +
                                         static_cast<size_t>(ink.x0 - 8 - mask->left)];
        std::memcpy(&m_glyph[static_cast<size_t>(gy) * kScratchWidth + ink.x0], src,
                    static_cast<size_t>(ink.x1 - ink.x0));
    }
    return ink;
}

template <int32_t F>
void CTextDraw::BuildOutline(int32_t pitch, int32_t height, const InkBox& ink) {
    const int32_t boxW = 4 * pitch + 16, boxH = 2 * height + 16;
    // The whole box is cleared, not just the part near the ink, because the second pass also reads
    // coverage beside the area worked out below. The colour buffer is not cleared; its pixels are
    // read only inside that area.
    for (int32_t y = 0; y < boxH; ++y)
        std::memset(&m_coverage[static_cast<size_t>(y) * kScratchWidth], 0,
                    static_cast<size_t>(boxW));
    const Rgb text{m_r, m_g, m_b}, grey{128, 128, 128}, black{0, 0, 0};
    const size_t stride = static_cast<size_t>(kScratchWidth) * Px<F>::kBytes;
    // Four pixels around the ink hold everything the second pass needs. If the last ink column is
    // 39, the outer ring reaches 41, an anti-aliased sample at 42 still sees it, and its average
    // also reads 43, the last column before x1 = 44.
    const int32_t x0 = std::max(8, ink.x0 - 4), x1 = std::min(8 + 4 * pitch, ink.x1 + 4);
    const int32_t y0 = std::max(8, ink.y0 - 4), y1 = std::min(8 + 2 * height, ink.y1 + 4);
    for (int32_t gy = y0; gy < y1; ++gy) {
        uint8_t* work = &m_work[static_cast<size_t>(gy) * stride];
        for (int32_t gx = x0; gx < x1; ++gx) {
            // Black is written even where nothing is covered, so an average taken at the edge of
            // the ring never mixes in colours left by the previous character.
            Rgb colour = black;
            uint8_t covered = 1;
            // Ink wins over the grey ring and grey over the black one. Both rings look only
            // straight left, right, up and down, so the diagonal neighbour of a lone ink pixel
            // stays uncovered.
            if (GlyphAt(gx, gy)) {
                colour = text;
            } else if (GlyphAt(gx - 1, gy) | GlyphAt(gx + 1, gy) | GlyphAt(gx, gy - 1) |
                       GlyphAt(gx, gy + 1)) {
                colour = grey;
            } else {
                covered = GlyphAt(gx - 2, gy) | GlyphAt(gx + 2, gy) | GlyphAt(gx, gy - 2) |
                          GlyphAt(gx, gy + 2);
            }
            Px<F>::Put(work + static_cast<size_t>(gx) * Px<F>::kBytes, colour);
            m_coverage[static_cast<size_t>(gy) * kScratchWidth + static_cast<size_t>(gx)] = covered;
        }
    }
}

template <int32_t F>
void CTextDraw::DrawGlyphOnSurface(const PixelView& colour, const PlaneView& alpha, int64_t x,
                                   int64_t y, int32_t pitch, int32_t height, const InkBox& ink) {
    const int32_t style = m_style;
    if (ink.Empty()) return;
    // Works from the glyph bitmap that RenderDoubled has just filled, so it must run before the
    // next character is rendered.
    if (style == kStyleOutline || style == kStyleOutlineAntiAlias)
        BuildOutline<F>(pitch, height, ink);
    const Rgb text{m_r, m_g, m_b};
    const size_t stride = static_cast<size_t>(kScratchWidth) * Px<F>::kBytes;
    // Reduces the 2 x 2 block whose top left corner is the sample point to one colour. The
    // channels are unpacked first, because adding packed pixels would carry from one channel into
    // the next.
    auto average = [&](int32_t gx, int32_t gy) {
        const uint8_t* p =
            &m_work[static_cast<size_t>(gy) * stride + static_cast<size_t>(gx) * Px<F>::kBytes];
        const Rgb a = Px<F>::Get(p), b = Px<F>::Get(p + Px<F>::kBytes), c = Px<F>::Get(p + stride),
                  d = Px<F>::Get(p + stride + Px<F>::kBytes);
        return Rgb{(a.r + b.r + c.r + d.r) >> 2, (a.g + b.g + c.g + d.g) >> 2,
                   (a.b + b.b + c.b + d.b) >> 2};
    };
    auto glyph = [this](int32_t gx, int32_t gy) { return int32_t{GlyphAt(gx, gy)}; };
    auto coverage = [this](int32_t gx, int32_t gy) { return int32_t{CoverageAt(gx, gy)}; };

    // The cell, clipped to the destination on all four sides, and to the samples that can
    // see ink: the point itself (plain), its neighbours (anti-aliased), the two rings
    // (outlined), the rings' neighbours (both).
    const int32_t reach = style == kStylePlain       ? 0
                          : style == kStyleAntiAlias ? 1
                          : style == kStyleOutline   ? 2
                                                     : 3;
    // Rounds up to the first cell pixel whose sample is at or past g, and so serves for both an
    // inclusive start and an exclusive end. Ink over 20..30 (x1 = 31) in the plain style gives 6
    // and 12: cell pixels 6 to 11, sampled at 20, 22, up to 30.
    auto firstSample = [](int32_t g) { return g <= 8 ? 0 : (g - 8 + 1) / 2; };  // 8 + 2i >= g
    // A cell that starts left of the destination begins at its first visible column: x = -5 gives
    // i0 = 5. The right, top and bottom edges are handled in the same way.
    const int32_t i0 =
        static_cast<int32_t>(std::max<int64_t>({0, -x, firstSample(ink.x0 - reach)}));
    const int32_t i1 = static_cast<int32_t>(
        std::min<int64_t>({2 * pitch, colour.width - x, firstSample(ink.x1 + reach)}));
    const int32_t j0 =
        static_cast<int32_t>(std::max<int64_t>({0, -y, firstSample(ink.y0 - reach)}));
    const int32_t j1 = static_cast<int32_t>(
        std::min<int64_t>({height, colour.height - y, firstSample(ink.y1 + reach)}));
    for (int32_t j = j0; j < j1; ++j) {
        const int32_t py = static_cast<int32_t>(y + j);
        uint8_t* row = colour.Row(py);
        // The alpha plane may be smaller than the colour view. Pixels outside it have no alpha to
        // update and are composed as opaque.
        uint8_t* alphaRow = (!alpha.Empty() && py < alpha.height) ? alpha.Row(py) : nullptr;
        const int32_t gy = 8 + 2 * j;
        for (int32_t i = i0; i < i1; ++i) {
            const int32_t px = static_cast<int32_t>(x + i);
            uint8_t* p = row + static_cast<size_t>(px) * Px<F>::kBytes;
            uint8_t* a = (alphaRow && px < alpha.width) ? alphaRow + px : nullptr;
            const int32_t gx = 8 + 2 * i;
            switch (style) {
                case kStylePlain:
                    // Only one of the four doubled pixels decides, so plain text has hard edges
                    // and leaves everything between the strokes untouched.
                    if (GlyphAt(gx, gy)) {
                        Px<F>::Put(p, text);
                        if (a) *a = 255;
                    }
                    break;
                case kStyleAntiAlias:
                case kStyleOutlineAntiAlias: {
                    // Without an outline the sum is taken over the ink and the colour is the
                    // text's own; with one it is taken over the ink and both rings, and the colour
                    // comes from the reduced outline picture.
                    const int32_t s = style == kStyleAntiAlias ? CoverageSum(glyph, gx, gy)
                                                               : CoverageSum(coverage, gx, gy);
                    if (s > 0) {
                        const Rgb src = style == kStyleAntiAlias ? text : average(gx, gy);
                        // With an alpha of 255 the two shares in Compose always add up to 255, so
                        // the colour is a plain mix. The destination pixel is read before Put
                        // replaces it.
                        const Composed out = Compose(Px<F>::Get(p), a ? *a : 255, src, s);
                        Px<F>::Put(p, out.colour);
                        if (a) *a = static_cast<uint8_t>(out.alpha);
                    }
                    break;
                }
                case kStyleOutline:
                    if (CoverageAt(gx, gy)) {
                        Px<F>::Put(p, average(gx, gy));
                        if (a) *a = 255;
                    }
                    break;
                default:
                    break;
            }
        }
    }
}

bool CTextDraw::DrawString(CDirectDrawSurface& destination, std::string_view text) {
    if (!m_ready) return false;
    // A missing surface or a failed lock still counts as success; nothing is drawn and nothing is
    // marked.
    if (!destination.HasSurface() || !destination.Lock()) return true;
    const PixelView view = destination.GetPixelView();
    const bool drawn = DrawString(view, destination.GetAlphaView(), text);
    destination.Unlock();
    // What a line can touch: its cells from x to the end of the last one.
    if (drawn && !view.Empty()) {
        // The advances are added up again exactly as the drawing loop adds them, with the pitch
        // that was asked for and not the capped one. Both places must change together, or the
        // marked area would no longer cover the text.
        const auto chars = SplitCharacters(text, kMaxCharacters);
        int64_t right = m_x;
        for (const TextCharacter& c : chars) right += c.fullWidth ? m_pitch : m_pitch / 2;
        // A glyph may fill a cell 2 x pitch wide, which is more than its advance. Three full-width
        // characters at x = 10 with pitch 20 end their advances at 70; the last cell runs from 50
        // to 90, and the area marked reaches 110.
        right += 2 * int64_t{std::min(m_pitch, kMaxPitch)};
        const int64_t l = std::clamp<int64_t>(m_x, 0, view.width);
        const int64_t r = std::clamp<int64_t>(right, 0, view.width);
        const int64_t t = std::clamp<int64_t>(m_y, 0, view.height);
        const int64_t b =
            std::clamp<int64_t>(int64_t{m_y} + std::min(m_height, kMaxHeight), 0, view.height);
        // Text wholly outside the view clamps to an empty rectangle and marks nothing.
        if (l < r && t < b)
            destination.MarkDirty(static_cast<int32_t>(l), static_cast<int32_t>(t),
                                  static_cast<int32_t>(r), static_cast<int32_t>(b));
    }
    return true;
}

bool CTextDraw::DrawString(const PixelView& colour, const PlaneView& alpha, std::string_view text) {
    if (!m_ready) return false;
    if (colour.Empty()) return false;
    if (m_style != kStylePlain && m_style != kStyleAntiAlias && m_style != kStyleOutline &&
        m_style != kStyleOutlineAntiAlias)
        return false;
    // Only the drawn size is capped; a larger pitch still spaces the characters. Pitch 200 draws
    // cells for 156 but sets full-width characters 200 apart.
    const int32_t pitch = std::min(m_pitch, kMaxPitch), height = std::min(m_height, kMaxHeight);
    if (pitch == 0 || height == 0) return false;
    const auto chars = SplitCharacters(text, kMaxCharacters);
    if (chars.empty()) return false;
    // The font has twice the cell height because each glyph is rendered doubled and then sampled
    // at every second pixel.
    const uintptr_t font = GlyphFont(2 * height);
    const int64_t y = m_y;
    int64_t x = m_x;
    for (const TextCharacter& c : chars) {
        // A character with no part of its cell on the destination is not rendered, but the
        // position still moves on, so text starting left of the edge comes into view at the right
        // place.
        if (x < colour.width && x + 2 * pitch > 0 && y < colour.height && y + height > 0) {
            // All characters share one glyph bitmap, so each must be drawn before the next is
            // rendered.
            const InkBox ink = RenderDoubled(font, c.bytes, pitch, height);
            switch (Packing(colour.format)) {
                case kPixelFormat555:
                    DrawGlyphOnSurface<kPixelFormat555>(colour, alpha, x, y, pitch, height, ink);
                    break;
                case kPixelFormat565:
                    DrawGlyphOnSurface<kPixelFormat565>(colour, alpha, x, y, pitch, height, ink);
                    break;
                case kPixelFormat8888:
                    DrawGlyphOnSurface<kPixelFormat8888>(colour, alpha, x, y, pitch, height, ink);
                    break;
                default:
                    DrawGlyphOnSurface<kPixelFormat888>(colour, alpha, x, y, pitch, height, ink);
                    break;
            }
        }
        // Half the pitch is rounded down: with pitch 25 a half-width character advances 12.
        x += c.fullWidth ? m_pitch : m_pitch / 2;
    }
    return true;
}

// Draws a single-size mask with its offsets from (x, y), in the context's current text colour.
// Each pixel is clipped separately, and pixels without ink are skipped, so the background shows
// through.
void CTextDraw::TextOutDC(CDeviceContext& dc, int64_t x, int64_t y, std::string_view character,
                          uintptr_t font) {
    const PixelView& v = dc.Target();
    const auto mask = CGlyphService::Global().Glyph(font, character, GlyphKind::kBinary);
    const uint32_t c = dc.TextColor();
    const Rgb colour{ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c)};
    for (int32_t my = 0; my < mask->height; ++my) {
        const int64_t py = y + mask->top + my;
        if (py < 0 || py >= v.height) continue;
        for (int32_t mx = 0; mx < mask->width; ++mx) {
            const int64_t px = x + mask->left + mx;
            if (px < 0 || px >= v.width || !mask->At(mx, my)) continue;
            PutPixel(v, static_cast<int32_t>(px), static_cast<int32_t>(py), colour);
        }
    }
}

void CTextDraw::DrawGlyphDC(CDeviceContext& dc, std::string_view character, uintptr_t font,
                            int64_t x, int64_t y, int32_t pitch, int32_t height) {
    const PixelView& v = dc.Target();
    const int32_t cellW = 2 * pitch;
    // Besides saving work, this limits x and y to values near the target, so that the narrowing to
    // 32 bits below cannot lose anything.
    if (x >= v.width || x + cellW <= 0 || y >= v.height || y + height <= 0) return;
    RenderDoubled(font, character, pitch, height);
    // The copied area has four pixels of margin on each side, half the margin of the glyph box, so
    // that doubling it gives exactly that box. Pixel (4 + i, 4 + j) here therefore matches the
    // glyph sample (8 + 2i, 8 + 2j).
    const int32_t areaW = cellW + 8, areaH = height + 8;
    const int32_t ax = static_cast<int32_t>(x), ay = static_cast<int32_t>(y);
    // The background around the cell; what lies outside the context is never copied back.
    BitBlt(m_backgroundDc, 0, 0, areaW, areaH, dc, ax - 4, ay - 4);
    const Rgb text{m_r, m_g, m_b};
    uint8_t* bg = m_background.data();
    const size_t stride = static_cast<size_t>(kScratchWidth) * 3;
    // A context has no alpha plane, so the mix is in eighths of the coverage alone: 0 keeps the
    // background, 8 gives the front colour, and 4 between 0 and 255 gives 127.
    auto blend = [](Rgb back, Rgb front, int32_t s) {
        return Rgb{(back.r * (8 - s) + front.r * s) >> 3, (back.g * (8 - s) + front.g * s) >> 3,
                   (back.b * (8 - s) + front.b * s) >> 3};
    };
    using P = Px<kPixelFormat888>;
    if (m_style == kStyleAntiAlias) {
        auto glyph = [this](int32_t gx, int32_t gy) { return int32_t{GlyphAt(gx, gy)}; };
        for (int32_t j = 0; j < height; ++j)
            for (int32_t i = 0; i < cellW; ++i) {
                const int32_t s = CoverageSum(glyph, 8 + 2 * i, 8 + 2 * j);
                if (s == 0) continue;
                uint8_t* p =
                    bg + static_cast<size_t>(4 + j) * stride + static_cast<size_t>(4 + i) * 3;
                P::Put(p, blend(P::Get(p), text, s));
            }
    } else {
        // Outlined: paint the doubled background, then reduce it.
        const int32_t boxW = 2 * areaW, boxH = 2 * areaH;
        // Stretched from the untouched copy before any outline is painted, so pixels outside the
        // rings hold background and the averages at the edge blend into it. On a surface those
        // pixels are black instead.
        StretchBlt(m_stretchedDc, 0, 0, boxW, boxH, m_backgroundDc, 0, 0, areaW, areaH);
        // The loops cover the whole box including its margin, so the reads two pixels away can
        // leave it. Those count as no ink; unchecked they would reach a neighbouring row or fall
        // outside the bitmap.
        auto g = [&](int32_t gx, int32_t gy) -> uint8_t {
            return (gx < 0 || gy < 0 || gx >= boxW || gy >= boxH) ? 0 : GlyphAt(gx, gy);
        };
        uint8_t* st = m_stretched.data();
        for (int32_t gy = 0; gy < boxH; ++gy) {
            for (int32_t gx = 0; gx < boxW; ++gx) {
                uint8_t covered = 1;
                uint8_t* p = st + static_cast<size_t>(gy) * stride + static_cast<size_t>(gx) * 3;
                // The order decides the colour where the rings overlap: ink first, then grey, then
                // black. A pixel in none of them is left as stretched and is only recorded as
                // uncovered.
                if (g(gx, gy))
                    P::Put(p, text);
                else if (g(gx - 1, gy) | g(gx + 1, gy) | g(gx, gy - 1) | g(gx, gy + 1))
                    P::Put(p, Rgb{128, 128, 128});
                else if (g(gx - 2, gy) | g(gx + 2, gy) | g(gx, gy - 2) | g(gx, gy + 2))
                    P::Put(p, Rgb{0, 0, 0});
                else
                    covered = 0;
                m_coverage[static_cast<size_t>(gy) * kScratchWidth + static_cast<size_t>(gx)] =
                    covered;
            }
        }
        auto cov = [&](int32_t gx, int32_t gy) -> int32_t {
            return (gx < 0 || gy < 0 || gx >= boxW || gy >= boxH) ? 0 : CoverageAt(gx, gy);
        };
        for (int32_t j = 0; j < height; ++j)
            for (int32_t i = 0; i < cellW; ++i) {
                const int32_t gx = 8 + 2 * i, gy = 8 + 2 * j;
                const uint8_t* q =
                    st + static_cast<size_t>(gy) * stride + static_cast<size_t>(gx) * 3;
                const Rgb a = P::Get(q), b = P::Get(q + 3), c = P::Get(q + stride),
                          d = P::Get(q + stride + 3);
                const Rgb avg{(a.r + b.r + c.r + d.r) >> 2, (a.g + b.g + c.g + d.g) >> 2,
                              (a.b + b.b + c.b + d.b) >> 2};
                uint8_t* p =
                    bg + static_cast<size_t>(4 + j) * stride + static_cast<size_t>(4 + i) * 3;
                if (m_style == kStyleOutline) {
                    // Written for each pixel of the cell without a coverage test; away from the
                    // outline the average is that of the stretched background.
                    P::Put(p, avg);
                } else {
                    const int32_t s = CoverageSum(cov, gx, gy);
                    if (s > 0) P::Put(p, blend(P::Get(p), avg, s));
                }
            }
    }
    // Copies back the cell alone, without its margin. The next character then takes its background
    // from the context again and so sees this one where their cells overlap.
    BitBlt(dc, ax, ay, cellW, height, m_backgroundDc, 4, 4);
}

bool CTextDraw::DrawStringDC(CDeviceContext& destination, std::string_view text) {
    if (!m_ready) return false;
    if (!destination.Valid()) return true;
    if (m_style != kStylePlain && m_style != kStyleAntiAlias && m_style != kStyleOutline &&
        m_style != kStyleOutlineAntiAlias)
        return true;
    const int32_t pitch = std::min(m_pitch, kMaxPitch), height = std::min(m_height, kMaxHeight);
    if (pitch == 0 || height == 0) return true;
    const auto chars = SplitCharacters(text, kMaxCharacters);
    if (chars.empty()) return true;
    CGlyphService& glyphs = CGlyphService::Global();
    if (m_style == kStylePlain) {
        // Straight onto the context at the cell size. Text goes out in units of two bytes, one
        // unit 2 x pitch from the next: a full-width character alone, or two half-width ones
        // side by side; a half-width character before a full-width one is a unit by itself, so
        // no character is ever cut in two.
        const uintptr_t font = GlyphFont(height);
        // The context belongs to the caller, so its font is remembered here and selected again
        // after the last unit. The background mode and text colour set below stay changed.
        const uintptr_t previous = destination.SelectFont(font);
        destination.SetBkMode(TRANSPARENT);
        destination.SetTextColor(MakeColorRef(static_cast<uint8_t>(m_r), static_cast<uint8_t>(m_g),
                                              static_cast<uint8_t>(m_b)));
        int64_t unit = 0;
        for (size_t k = 0; k < chars.size(); ++unit) {
            // With pitch 20, a full-width character, three half-width ones and another full-width
            // one make four units at 0, 40, 80 and 120; the second unit holds two half-width
            // characters and the third holds one.
            const int64_t ux = m_x + 2 * int64_t{m_pitch} * unit;
            TextOutDC(destination, ux, m_y, chars[k].bytes, font);
            if (!chars[k].fullWidth && k + 1 < chars.size() && !chars[k + 1].fullWidth) {
                // The second half-width character follows the measured width of the first, not
                // half of the unit.
                TextOutDC(destination, ux + glyphs.TextExtent(font, chars[k].bytes), m_y,
                          chars[k + 1].bytes, font);
                k += 2;
            } else {
                k += 1;
            }
        }
        destination.SelectFont(previous);
        return true;
    }
    const uintptr_t font = GlyphFont(2 * height);
    int64_t x = m_x;
    for (const TextCharacter& c : chars) {
        DrawGlyphDC(destination, c.bytes, font, x, m_y, pitch, height);
        // The context's own font measures the advance, not the glyph font.
        x += glyphs.TextExtent(destination.Font(), c.bytes);
    }
    return true;
}

// --- the styled-string routine ---

TextSettings TextSettingsFrom(const SystemData& system) {
    TextSettings s;
    s.antiAlias = system.antiAlias;
    s.bold = system.bold;
    s.shadow = system.shadow;
    s.outline = system.outline;
    // The face is copied into a string, so the settings do not depend on the system data
    // afterwards.
    s.face = std::string(FieldText(system.fontFace));
    s.readColourOn = system.readColourOn;
    std::memcpy(s.readColour, system.readColour, 3);
    return s;
}

void ChooseTextColour(const TextSettings& settings, bool lineAlreadyRead, int32_t allowRead,
                      int32_t& r, int32_t& g, int32_t& b) {
    // The permission must be exactly 1; another nonzero value does not switch the colour. When a
    // condition fails, r, g and b keep the caller's values.
    if (lineAlreadyRead && settings.readColourOn && allowRead == 1) {
        r = settings.readColour[0];
        g = settings.readColour[1];
        b = settings.readColour[2];
    }
}

void DrawStyledCharacter(CTextDraw& renderer, CDirectDrawSurface& surface,
                         std::string_view character, int32_t x, int32_t y, int32_t pitch,
                         int32_t height, int32_t r, int32_t g, int32_t b,
                         const TextSettings& settings) {
    // Bold gives weight 1000 and everything else weight 0, so the 400 set by a reset is never used
    // here.
    renderer.SetWeight(settings.bold ? 10 : 0);
    renderer.SetSize(pitch, height);
    // The shadow is drawn first so that the character covers it where they overlap. It has no
    // outline, even when the character does.
    if (settings.shadow) {
        renderer.SetColor(0, 0, 0);
        renderer.SetStyle(settings.antiAlias ? CTextDraw::kStyleAntiAlias : CTextDraw::kStylePlain);
        renderer.SetFace(settings.face);
        renderer.SetPos(x + 2, y + 2);
        renderer.DrawString(surface, character);
    }
    int32_t style = CTextDraw::kStylePlain;
    if (settings.antiAlias && settings.outline)
        style = CTextDraw::kStyleOutlineAntiAlias;
    else if (settings.antiAlias)
        style = CTextDraw::kStyleAntiAlias;
    else if (settings.outline)
        style = CTextDraw::kStyleOutline;
    // Colour, style and position are set again because the shadow pass has changed them. The
    // renderer keeps these last values after the call.
    renderer.SetColor(r, g, b);
    renderer.SetStyle(style);
    renderer.SetFace(settings.face);
    renderer.SetPos(x, y);
    renderer.DrawString(surface, character);
}

void DrawStyledString(CTextDraw& renderer, CDirectDrawSurface& surface, std::string_view text,
                      int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t alreadyRead,
                      const TextSettings& settings, bool lineAlreadyRead) {
    constexpr int32_t kCell = 25;
    // The colours are this function's own copies, so the choice holds for the whole line without
    // reaching the caller.
    ChooseTextColour(settings, lineAlreadyRead, alreadyRead, r, g, b);
    const int64_t width = surface.Width(), height = surface.Height();
    int64_t cx = x;
    for (const TextCharacter& c : SplitCharacters(text, CTextDraw::kMaxCharacters)) {
        // On a surface 640 wide a character at 614 is drawn and one at 615 is not. Skipping leaves
        // cx where it is, so once a character does not fit, none of the later ones do either, not
        // even a half-width one.
        if (cx + kCell >= width || int64_t{y} + kCell >= height) continue;
        DrawStyledCharacter(renderer, surface, c.bytes, static_cast<int32_t>(cx), y, kCell, kCell,
                            r, g, b, settings);
        // A half-width character advances 25 / 2 = 12, so two of them take 24 pixels, one less
        // than a full-width character.
        cx += c.fullWidth ? kCell : kCell / 2;
    }
}

}  // namespace tessaroy
