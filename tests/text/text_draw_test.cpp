// The glyph renderer: its state and clamping, how text splits into characters, every style on
// surfaces and device contexts in every pixel format against the reference, the styled-string
// routine, and sizes and positions far outside anything sensible.
#include "text/text_draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "gfx/direct_draw_surface.h"
#include "gfx/surface_fixture.h"
#include "script/system_data.h"
#include "support/cp932_text.h"
#include "text_model.h"

using namespace tessaroy;

namespace {

// The face name as CP932 bytes. It is both the face Init selects and the one the system defaults
// yield, so several tests below compare against it.
const std::string kGothic = GameText("ＭＳ ゴシック");

// The state setters correct bad values silently and still return true, so a caller reads the
// getters to learn what was kept.
TEST(TextDrawState, SettersClampAndStore) {
    CTextDraw t;
    ASSERT_TRUE(t.Init());
    EXPECT_EQ(std::string(t.Face()), kGothic);
    EXPECT_EQ(t.Weight(), 400);
    EXPECT_EQ(t.Pitch(), 20);
    EXPECT_EQ(t.Height(), 20);
    // A sum of 765 means white, because no channel can pass 255.
    EXPECT_EQ(t.ColorR() + t.ColorG() + t.ColorB(), 3 * 255);

    // One input goes to both setters because their ranges differ. Weight is clamped to 0..10 and
    // kept as a hundredfold, style is clamped to 0..6: 7 gives weight 700 but style 6. INT_MAX
    // must end as 1000, so the clamp has to come before the multiplication, which would overflow
    // otherwise.
    struct Case {
        int in;
        int weight, style;
    } cases[] = {{-3, 0, 0},  {0, 0, 0},     {1, 100, 1},   {4, 400, 4},        {6, 600, 6},
                 {7, 700, 6}, {10, 1000, 6}, {11, 1000, 6}, {INT_MAX, 1000, 6}, {INT_MIN, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(t.SetWeight(c.in));
        EXPECT_TRUE(t.SetStyle(c.in));
        EXPECT_EQ(t.Weight(), c.weight) << c.in;
        EXPECT_EQ(t.StyleCode(), c.style) << c.in;
    }
    t.SetColor(-1, 256, 17);
    EXPECT_EQ(t.ColorR(), 0);
    EXPECT_EQ(t.ColorG(), 255);
    EXPECT_EQ(t.ColorB(), 17);
    // A negative size becomes 0, but there is no upper limit at this stage: INT_MAX is kept as
    // given, and the cap to the largest drawable cell is applied while drawing.
    t.SetSize(-5, INT_MAX);
    EXPECT_EQ(t.Pitch(), 0);
    EXPECT_EQ(t.Height(), INT_MAX);
    // Positions are stored unclamped, since text may begin left of or above its target.
    t.SetPos(-7, INT_MIN);
    EXPECT_EQ(t.X(), -7);
    EXPECT_EQ(t.Y(), INT_MIN);

    // A name longer than the field is cut between characters, never in one.
    std::string longName;
    // The single "a" in front puts the two-byte characters at odd offsets 1, 3, 5 and so on, so a
    // plain cut at an even length such as 260 would split one of them.
    for (int i = 0; i < 200; ++i) longName += GameText("明");
    t.SetFace("a" + longName);
    const size_t n = std::strlen(t.Face());
    EXPECT_EQ(n, 259u);  // "a" and 129 two-byte characters
    EXPECT_EQ(std::string(t.Face()).substr(1, 2), GameText("明"));
    // The view spans 8 bytes including a NUL; the name ends at the NUL and the bytes after it are
    // dropped.
    t.SetFace(std::string_view("IPA\0junk", 8));
    EXPECT_STREQ(t.Face(), "IPA");

    // Init starts again from the initial state.
    ASSERT_TRUE(t.Init());
    EXPECT_EQ(std::string(t.Face()), kGothic);
    EXPECT_EQ(t.StyleCode(), 0);
    EXPECT_EQ(t.X(), 0);
}

// The split goes by the lead byte alone: 0x81..0x9F and 0xE0..0xFC take the next byte with them,
// anything else stands by itself. The trail byte is not checked for validity. A NUL ends the text
// even when the string is longer, which is why those cases are built with an explicit length.
TEST(TextDrawSplit, LeadBytesTakeTheirTrailByte) {
    struct Case {
        std::string text;
        std::vector<std::string> chars;
    } cases[] = {
        {"ab", {"a", "b"}},
        {"\x81\x40z", {"\x81\x40", "z"}},                // lowest lead byte
        {"\x9F\xFC\xE0\x40", {"\x9F\xFC", "\xE0\x40"}},  // the ends of both lead ranges
        {"\xFC\x40\xFD\x80", {"\xFC\x40", "\xFD", "\x80"}},
        {"\xA1\xDF\xA0", {"\xA1", "\xDF", "\xA0"}},  // half-width kana are one byte
        {"x\x82", {"x"}},                            // a lead byte at the end ends the text
        {std::string("x\x82\0y", 4), {"x"}},         // ... and so does one before the NUL
        {std::string("ab\0cd", 5), {"a", "b"}},
        {"\x82\x20", {"\x82\x20"}},  // whatever follows goes with it
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const TextCharacter& ch : SplitCharacters(c.text, 1024)) {
            got.emplace_back(ch.bytes);
            // The flag must agree with the byte count, because the drawing code picks a full or a
            // half advance for each character.
            EXPECT_EQ(ch.fullWidth, ch.bytes.size() == 2);
        }
        EXPECT_EQ(got, c.chars);
    }
    // The second argument caps the number of characters, not bytes; the rest of a longer text is
    // dropped without an error.
    EXPECT_EQ(SplitCharacters(std::string(3000, 'a'), 1024).size(), 1024u);
}

// A surface of the given format with varied colours and alpha (0 and 255 among them).
class Surfaces : public SurfaceTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(GetParam());
        // The renderer draws nothing until Init has succeeded, so this comes before any test body.
        ASSERT_TRUE(m_text.Init());
    }
    // Fills the surface and the reference picture with the same content. The seed is fixed, so two
    // surfaces of equal size made in one test start out identical, which the capped-size
    // comparison below depends on.
    void Make(CDirectDrawSurface& s, int w, int h, model::Picture* picture) {
        ASSERT_EQ(s.Create(w, h), 0);
        // A parameter of 0 is treated as 888, because the reference model needs a concrete format
        // to pack and unpack with.
        const int32_t f = GetParam() == 0 ? 888 : GetParam();
        const PixelView v = s.GetPixelView();
        const PlaneView a = s.GetAlphaView();
        ASSERT_FALSE(a.Empty());
        std::mt19937 rng(7);
        picture->w = w;
        picture->h = h;
        picture->rgb.resize(size_t(w) * h);
        picture->alpha.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const model::Rgb c{int(rng() & 255), int(rng() & 255), int(rng() & 255)};
                model::WriteRaw(v, x, y, model::Pack(f, c));
                // Opaque, transparent and random alpha alternate along the diagonals, so each
                // glyph crosses all three. The random value is drawn for every pixel, used or not,
                // which keeps the sequence independent of position.
                const int alphas[] = {0, 255, int(rng() & 255)};
                a.Row(y)[x] = uint8_t(alphas[(x + y) % 3]);
                // The picture stores the colour after a round trip through the format. Bits lost
                // in packing are then missing on both sides and do not count as a mismatch.
                picture->At(x, y) = model::Unpack(f, model::Pack(f, c));
                picture->A(x, y) = a.Row(y)[x];
            }
    }
    // Compares colour and alpha at every pixel of the reference.
    void ExpectSame(CDirectDrawSurface& s, const model::Picture& p, const char* what) {
        const int32_t f = GetParam() == 0 ? 888 : GetParam();
        const PixelView v = s.GetPixelView();
        const PlaneView a = s.GetAlphaView();
        int wrong = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const model::Rgb got = model::Unpack(f, model::ReadRaw(v, x, y));
                const model::Rgb& want = p.rgb[size_t(y) * p.w + x];
                const int gotA = a.Row(y)[x], wantA = p.alpha[size_t(y) * p.w + x];
                // The increment sits after the mismatch test and before the limit, so each wrong
                // pixel is counted but only the first three are printed.
                if ((!(got == want) || gotA != wantA) && ++wrong <= 3)
                    ADD_FAILURE() << what << " at (" << x << ", " << y << "): got " << got.r << ","
                                  << got.g << "," << got.b << "/" << gotA << " want " << want.r
                                  << "," << want.g << "," << want.b << "/" << wantA;
            }
        EXPECT_EQ(wrong, 0) << what;
    }
    CTextDraw m_text;
};

// Draws the same request with the renderer and with the reference model, then compares the results
// pixel by pixel. At pitch 9 a half-width character advances 4, so "A" starts at x = -3, the next
// character at 1 and the one after that at 10.
TEST_P(Surfaces, EveryStyleMatchesTheReference) {
    // Odd pitch: half-width characters advance by pitch / 2 rounded down. The text starts left
    // of the surface and runs off its right edge, so the clip is exercised too.
    const std::string text = GameText("A字b。") + "\xB1" + GameText("漢");
    for (int style : {0, 1, 2, 3, 4, 5, 6}) {
        for (int weight : {0, 10}) {
            CDirectDrawSurface s;
            model::Picture p;
            Make(s, 70, 20, &p);
            // The request holds the weight as the renderer stores it, a hundred times the setting,
            // so SetWeight below gets the plain 0 or 10. The other setters read from the request
            // to keep both sides in step.
            model::Request q{kGothic, weight * 100, style, {200, 100, 50}, -3, 2, 9, 13};
            m_text.SetFace(q.face);
            m_text.SetWeight(weight);
            m_text.SetStyle(style);
            m_text.SetColor(q.text.r, q.text.g, q.text.b);
            m_text.SetSize(q.pitch, q.height);
            m_text.SetPos(q.x, q.y);
            EXPECT_TRUE(m_text.DrawString(s, text));
            // This copy is taken before the reference draws on p. Comparing with it shows how much
            // the reference changed, so a reference that drew nothing cannot pass as a match.
            const model::Picture before = p;
            model::DrawOnSurface(p, GetParam() == 0 ? 888 : GetParam(), q, text);
            // Inked styles change a fair part of the line; the others nothing.
            int changed = 0;
            for (size_t k = 0; k < p.rgb.size(); ++k)
                changed += !(p.rgb[k] == before.rgb[k]) || p.alpha[k] != before.alpha[k];
            // Styles 1, 5 and 6 leave no ink, yet DrawString has still returned true for them:
            // success means the call was valid, not that pixels changed.
            if (style == 1 || style >= 5) {
                EXPECT_EQ(changed, 0);
            } else {
                EXPECT_GT(changed, 80) << style;
            }
            ExpectSame(
                s, p,
                ("style " + std::to_string(style) + " weight " + std::to_string(weight)).c_str());
            // The state is as it was.
            EXPECT_EQ(m_text.X(), q.x);
            EXPECT_EQ(m_text.ColorR(), q.text.r);
            // Make writes through the raw views and leaves the dirty flag alone, so the flag
            // reflects DrawString only. It must stay clear when no pixel was drawn.
            if (style == 1 || style >= 5) {
                EXPECT_FALSE(s.IsDirty());
            } else {
                EXPECT_TRUE(s.IsDirty());
            }
        }
    }
}

// Checks how glyph coverage goes into the layer's own alpha, at the two extremes of what lies
// beneath.
TEST_P(Surfaces, AntiAliasedTextKeepsTheLayerAlpha) {
    const int32_t f = GetParam() == 0 ? 888 : GetParam();
    // On a transparent layer the text keeps exactly its colour and takes alpha a; on an
    // opaque one alpha stays 255.
    for (uint8_t layerAlpha : {uint8_t(0), uint8_t(255)}) {
        CDirectDrawSurface s;
        ASSERT_EQ(s.Create(40, 30), 0);
        const PixelView v = s.GetPixelView();
        for (int y = 0; y < 30; ++y) {
            std::memset(v.Row(y), 0x40, size_t(40) * BytesPerPixel(v.format));
            std::memset(s.GetAlphaView().Row(y), layerAlpha, 40);
        }
        m_text.SetStyle(2);
        m_text.SetColor(10, 220, 130);
        m_text.SetSize(20, 24);
        m_text.SetPos(2, 2);
        m_text.DrawString(s, GameText("あ"));
        int inked = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const int a = s.GetAlphaView().Row(y)[x];
                const model::Rgb c = model::Unpack(f, model::ReadRaw(v, x, y));
                if (layerAlpha == 255) {
                    EXPECT_EQ(a, 255);
                } else if (a != 0) {
                    ++inked;
                    // The text colour is compared after quantising, since a 16-bit format cannot
                    // hold (10, 220, 130) exactly. It must not be mixed with the 0x40 fill,
                    // because that fill was fully transparent.
                    EXPECT_EQ(c, model::Quantise(f, {10, 220, 130})) << x << "," << y;
                    // Coverage comes in eight steps: s = 1 gives 31, s = 4 gives 127 and s = 8
                    // gives 255, each one below a multiple of 32.
                    EXPECT_EQ((a + 1) % 32, 0) << a;  // (s x 255) >> 3 for s = 1..8
                }
            }
        if (layerAlpha == 0) {
            // Without a minimum of inked pixels, the checks above would also pass for a glyph that
            // never appeared.
            EXPECT_GT(inked, 40);
        }
    }
}

// A device context over a plain block of pixels of the format.
struct ContextPixels {
    // The view points into this vector, so the vector must not be resized or replaced once the
    // view is set.
    std::vector<uint8_t> bytes;
    PixelView view;
};

TEST_P(Surfaces, DeviceContextStylesMatchTheReference) {
    const int32_t f = GetParam() == 0 ? 888 : GetParam();
    // "a" before a full-width character: drawing two bytes at a time would cut the latter.
    const std::string text = "a" + GameText("漢字") + "bc";
    for (int style : {0, 2, 3, 4, 1}) {
        const int w = 90, h = 24;
        ContextPixels px;
        // The block is sized for four bytes per pixel whatever the format. The row pitch in the
        // view uses the real pixel size, so narrower formats fill only the front of the block.
        px.bytes.assign(size_t(w) * h * 4, 0);
        px.view = PixelView{px.bytes.data(), w, h, w * model::Bpp(f), f};
        model::Picture p;
        p.w = w;
        p.h = h;
        p.rgb.resize(size_t(w) * h);
        p.alpha.assign(size_t(w) * h, 0);
        std::mt19937 rng(11);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const model::Rgb c{int(rng() & 255), int(rng() & 255), int(rng() & 255)};
                model::WriteRaw(px.view, x, y, model::Pack(f, c));
                p.At(x, y) = model::Expand(f, model::Pack(f, c));
            }
        CDeviceContext dc(px.view);
        // A y of -2 puts the top of the cell above the bitmap, so clipping is tested here as well.
        // Weight 400 corresponds to the SetWeight(4) below.
        model::Request q{kGothic, 400, style, {250, 40, 90}, 1, -2, 10, 14};
        m_text.SetWeight(4);
        m_text.SetStyle(style);
        m_text.SetColor(q.text.r, q.text.g, q.text.b);
        m_text.SetSize(q.pitch, q.height);
        m_text.SetPos(q.x, q.y);
        m_text.SetFace(q.face);
        EXPECT_TRUE(m_text.DrawStringDC(dc, text));
        const model::Picture before = p;
        // Style 1 leaves a context untouched, so the reference is skipped and the picture must
        // stay as it was filled.
        if (style != 1) model::DrawOnContext(p, f, q, text);
        int changed = 0;
        for (size_t k = 0; k < p.rgb.size(); ++k) changed += !(p.rgb[k] == before.rgb[k]);
        // Works in both directions: an inked style must change more than 100 pixels, and style 1
        // must not.
        EXPECT_EQ(changed > 100, style != 1) << style << " " << changed;
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const model::Rgb got = model::Expand(f, model::ReadRaw(px.view, x, y));
                if (!(got == p.At(x, y)) && ++wrong <= 3)
                    ADD_FAILURE() << "style " << style << " at " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0) << "style " << style;
        EXPECT_EQ(dc.Font(), 0u);  // the context's own font is selected again
    }
}

// The extreme cases aim at integer overflow and clipping: at x = INT_MAX - 10 one advance of 25
// already passes the int range. The loop checks only that the calls succeed, which they do even
// with a zero size or with text wholly outside.
TEST_P(Surfaces, HugeSizesAndFarPositionsStayInBounds) {
    CDirectDrawSurface s;
    model::Picture p;
    Make(s, 64, 48, &p);
    const std::string text = GameText("巨大な文字") + "ab";
    struct Case {
        int pitch, height, x, y;
    } cases[] = {{1 << 30, 1 << 30, 0, 0},
                 {100000, 100000, -50, -50},
                 {400, 400, 3, 3},
                 {25, 25, INT_MAX - 10, 0},
                 {25, 25, INT_MIN, INT_MIN},
                 {INT_MAX, 1, -1, 47},
                 {1, INT_MAX, 63, -1000000},
                 {0, 25, 0, 0},
                 {25, 0, 0, 0}};
    for (int style : {0, 2, 3, 4})
        for (const Case& c : cases) {
            m_text.SetStyle(style);
            m_text.SetSize(c.pitch, c.height);
            m_text.SetPos(c.x, c.y);
            EXPECT_TRUE(m_text.DrawString(s, text));
            ContextPixels px;
            // The block is exactly the size of the bitmap, so a write outside the clip would leave
            // the vector's memory.
            px.bytes.assign(64 * 48 * 4, 0);
            px.view = PixelView{px.bytes.data(), 64, 48, 64 * 4, kPixelFormat8888};
            CDeviceContext dc(px.view);
            EXPECT_TRUE(m_text.DrawStringDC(dc, text));
        }
    // A large cell draws at the largest size the scratch bitmaps hold.
    CDirectDrawSurface big, capped;
    model::Picture unused;
    Make(big, 320, 240, &unused);
    Make(capped, 320, 240, &unused);
    m_text.SetStyle(0);
    m_text.SetPos(0, 0);
    // 5000 is above the limit, so it must give the same pixels as the explicit maximum below. The
    // backgrounds match because Make uses the same seed for both surfaces.
    m_text.SetSize(5000, 5000);
    m_text.DrawString(big, GameText("字"));
    m_text.SetSize(CTextDraw::kMaxPitch, CTextDraw::kMaxHeight);
    m_text.DrawString(capped, GameText("字"));
    EXPECT_EQ(std::memcmp(big.GetPixelView().pixels, capped.GetPixelView().pixels,
                          size_t(big.GetPixelView().pitch) * 240),
              0);
}

INSTANTIATE_TEST_SUITE_P(Formats, Surfaces, ::testing::ValuesIn(kAllFormats));

// Tests DrawStyledString, which turns a set of text settings into calls on a CTextDraw. The format
// is fixed at 8888, so rows can be compared at four bytes per pixel.
class StyledString : public SurfaceTest {
protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        StartDevice(kPixelFormat8888);
        ASSERT_TRUE(m_text.Init());
    }
    // A blank surface (black, transparent).
    void Blank(CDirectDrawSurface& s, int w, int h) { ASSERT_EQ(s.Create(w, h), 0); }
    // Both surfaces must have the same size, as the dimensions come from the first. Rows are
    // compared up to the width, which leaves out any padding in the pitch.
    static bool Same(CDirectDrawSurface& a, CDirectDrawSurface& b) {
        const PixelView x = a.GetPixelView(), y = b.GetPixelView();
        for (int r = 0; r < x.height; ++r)
            if (std::memcmp(x.Row(r), y.Row(r), size_t(x.width) * 4) != 0 ||
                std::memcmp(a.GetAlphaView().Row(r), b.GetAlphaView().Row(r), size_t(x.width)))
                return false;
        return true;
    }
    CTextDraw m_text;
};

// Anti-alias and outline together choose the style: neither gives 0, anti-alias alone 2, outline
// alone 3, both 4. Bold sets only the weight, and shadow adds a second drawing without altering
// the final style.
TEST_F(StyledString, SettingsBecomeRendererCalls) {
    struct Case {
        int antiAlias, bold, shadow, outline, style;
    } cases[] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, 2}, {0, 0, 0, 1, 3}, {1, 1, 1, 1, 4}, {0, 1, 1, 0, 0}};
    const std::string text = GameText("文字") + "a" + GameText("列");
    for (const Case& c : cases) {
        TextSettings set;
        set.antiAlias = c.antiAlias;
        set.bold = c.bold;
        set.shadow = c.shadow;
        set.outline = c.outline;
        set.face = GameText("ＭＳ 明朝");
        CDirectDrawSurface styled, byHand;
        Blank(styled, 200, 40);
        Blank(byHand, 200, 40);
        DrawStyledString(m_text, styled, text, 4, 3, 255, 200, 0, 1, set, false);
        // The call leaves its weight and face in the renderer. The drawing by hand below relies on
        // that and sets neither, so it has to come after the styled call.
        EXPECT_EQ(m_text.Weight(), c.bold ? 1000 : 0);
        EXPECT_EQ(m_text.StyleCode(), c.style);
        EXPECT_EQ(std::string(m_text.Face()), set.face);
        // The same by hand: shadow first, then the character; 25 for full width, 12 for half.
        const int xs[] = {4, 29, 54, 66};
        const auto chars = SplitCharacters(text, 16);
        m_text.SetSize(25, 25);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (c.shadow) {
                // The shadow is black, two pixels right and down, and never outlined: it uses
                // style 2 or 0 even when the character has style 3 or 4. It is drawn before its
                // character, which it would otherwise cover.
                m_text.SetColor(0, 0, 0);
                m_text.SetStyle(c.antiAlias ? 2 : 0);
                m_text.SetPos(xs[i] + 2, 5);
                m_text.DrawString(byHand, chars[i].bytes);
            }
            m_text.SetColor(255, 200, 0);
            m_text.SetStyle(c.style);
            m_text.SetPos(xs[i], 3);
            m_text.DrawString(byHand, chars[i].bytes);
        }
        EXPECT_TRUE(Same(styled, byHand)) << c.antiAlias << c.bold << c.shadow << c.outline;
    }
}

// The fit test is strict on both axes. The fourth character would start at 75, and 75 + 25 = 100
// equals the width, so it is left out.
TEST_F(StyledString, CharactersThatDoNotFitAreSkipped) {
    TextSettings set;
    set.antiAlias = 0;
    set.face = kGothic;
    const std::string line = GameText("一二三四五");
    CDirectDrawSurface full, firstThree;
    Blank(full, 100, 40);
    Blank(firstThree, 100, 40);
    // x + 25 must stay below 100: only x = 0, 25, 50 are drawn.
    DrawStyledString(m_text, full, line, 0, 0, 255, 255, 255, 0, set, false);
    DrawStyledString(m_text, firstThree, GameText("一二三"), 0, 0, 255, 255, 255, 0, set, false);
    EXPECT_TRUE(Same(full, firstThree));
    // A line whose y + 25 reaches the bottom draws nothing.
    CDirectDrawSurface low, blank;
    Blank(low, 100, 40);
    Blank(blank, 100, 40);
    // Here 15 + 25 = 40 is exactly the height, so the whole line is dropped rather than clipped.
    DrawStyledString(m_text, low, line, 0, 15, 255, 255, 255, 0, set, false);
    EXPECT_TRUE(Same(low, blank));
}

// The read colour replaces the given one only if the line has been read, the setting is on and the
// caller allows it. The first case meets all three, and the others each switch off one.
TEST_F(StyledString, ReadColourNeedsAllThree) {
    SystemData system{};
    SetSystemDefaults(system, 0);
    // This has to be set before the settings are derived from the system data. Without
    // anti-aliasing the sampled pixel is plain ink and can be compared exactly.
    system.antiAlias = 0;
    const TextSettings set = TextSettingsFrom(system);
    EXPECT_EQ(set.face, kGothic);
    struct Case {
        bool lineRead;
        int on, allow;
        model::Rgb want;
    } cases[] = {{true, 1, 1, {0, 255, 255}},
                 {false, 1, 1, {200, 10, 10}},
                 {true, 0, 1, {200, 10, 10}},
                 {true, 1, 0, {200, 10, 10}}};
    for (const Case& c : cases) {
        TextSettings s = set;
        s.readColourOn = c.on;
        CDirectDrawSurface surface;
        Blank(surface, 60, 40);
        DrawStyledString(m_text, surface, GameText("■"), 0, 0, 200, 10, 10, c.allow, s, c.lineRead);
        // The middle of the square is ink.
        const model::Rgb got = model::Unpack(8888, model::ReadRaw(surface.GetPixelView(), 12, 12));
        EXPECT_EQ(got, c.want) << c.lineRead << c.on << c.allow;
    }
}

TEST(TextDrawFaces, MissingFaceFallsBackToTheDefaultFamily) {
    // There is no fixture here, so the shared manager is reset and started by hand, with the
    // screen format set before Init.
    DirectDrawManager().Reset();
    DirectDrawManager().SetScreenFormat(kPixelFormat8888);
    ASSERT_EQ(DirectDrawManager().Init(nullptr, 0), 0);
    CTextDraw t;
    ASSERT_TRUE(t.Init());
    // Returns a copy of the pixels, because the surface is destroyed when the lambda ends.
    // Everything except the face is the same in each call, so a difference in the result comes
    // from the font.
    auto draw = [&](const std::string& face) {
        CDirectDrawSurface s;
        EXPECT_EQ(s.Create(60, 30), 0);
        t.SetFace(face);
        t.SetStyle(2);
        t.SetSize(22, 22);
        t.SetPos(1, 1);
        t.DrawString(s, GameText("永a"));
        const PixelView v = s.GetPixelView();
        return std::vector<uint8_t>(v.pixels, v.pixels + size_t(v.pitch) * 30);
    };
    const auto missing = draw("No Such Face At All");
    EXPECT_EQ(missing, draw("IPAGothic"));
    EXPECT_EQ(draw(kGothic), draw("IPAGothic"));
    EXPECT_NE(draw(GameText("ＭＳ 明朝")), draw(kGothic));
    // Guards against the equalities above holding merely because nothing was drawn.
    EXPECT_NE(missing, std::vector<uint8_t>(missing.size(), 0));
    // The manager is shared by the whole process, so it is cleared again for the tests that
    // follow.
    DirectDrawManager().Reset();
}

// An uninitialised renderer returns false, unlike the inkless styles, which return true. Neither
// target has been given any pixels, so the refusal must come before the target is used.
TEST(TextDrawInit, DrawingBeforeInitDrawsNothing) {
    CTextDraw t;
    CDirectDrawSurface s;
    EXPECT_FALSE(t.DrawString(s, "abc"));
    CDeviceContext dc;
    EXPECT_FALSE(t.DrawStringDC(dc, "abc"));
}

}  // namespace
