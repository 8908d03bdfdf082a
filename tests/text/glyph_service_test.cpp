// The glyph service on the installed Japanese fonts: which family draws a face name, the cell
// height, top-left placement, bold, advances, the mask cache and the font list. The few pinned
// numbers come from this service on the installed gothic face.
#include "platform/glyph_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "support/cp932_text.h"

using namespace tessaroy;

namespace {

constexpr int kPinnedAscent = 20;
constexpr int kPinnedAdvance = 22;
constexpr int kPinnedInk = 121;

CGlyphService& Service() {
    return CGlyphService::Global();
}

int Ink(const GlyphMask& m) {
    return static_cast<int>(
        std::count_if(m.bits.begin(), m.bits.end(), [](uint8_t v) { return v != 0; }));
}

struct Font {
    explicit Font(const std::string& face, int height, int weight = 400)
        : handle(Service().CreateFont({face, height, weight})) {}
    ~Font() { Service().DeleteFont(handle); }
    std::shared_ptr<const GlyphMask> Glyph(const std::string& utf8,
                                           GlyphKind kind = GlyphKind::kBinary) const {
        return Service().Glyph(handle, GameText(utf8), kind);
    }
    CGlyphService::FontHandle handle;
};

TEST(GlyphService, FaceNamesMapToInstalledFamilies) {
    ASSERT_TRUE(Service().Available()) << Service().Why();
    struct Case {
        const char* face;
        const char* family;
        bool fallback;
    } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic", false},
        {"ＭＳ 明朝", "IPAMincho", false},
        {"ＭＳ Ｐゴシック", "IPAPGothic", false},
        {"ＭＳ Ｐ明朝", "IPAPMincho", false},
        {"IPAMincho", "IPAMincho", false},
        {"IPA明朝", "IPAMincho", false},
        {"HG丸ゴシックM-PRO", "IPAGothic", true},
        {"No Such Face", "IPAGothic", true},
        {"", "IPAGothic", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Service().ResolveFamily(GameText(c.face)), c.family) << c.face;
        Font f(GameText(c.face), 24);
        ASSERT_NE(f.handle, 0u);
        EXPECT_EQ(Service().Metrics(f.handle).fallback, c.fallback) << c.face;
    }
    // Only the first 31 bytes of a name count.
    EXPECT_EQ(Service().ResolveFamily(std::string(31, 'x') + "IPAMincho"), "IPAGothic");
    EXPECT_EQ(Service().ResolveFamily("IPAMincho" + std::string(40, '\0') + "x"), "IPAMincho");
}

TEST(GlyphService, TheHeightIsTheCellAndGlyphsSitAtItsTopLeft) {
    const std::string gothic = GameText("ＭＳ ゴシック");
    for (int h : {10, 25, 50, 464}) {
        Font f(gothic, h);
        const FontMetrics m = Service().Metrics(f.handle);
        EXPECT_EQ(m.height, h);
        EXPECT_EQ(m.ascent + m.descent, h);
        EXPECT_GT(m.ascent, m.descent);
        // A full-height bar fills most of the cell and stays inside it.
        for (const char* ch : {"｜", "■", "g", "漢"}) {
            const auto g = f.Glyph(ch);
            EXPECT_GE(g->top, 0) << ch << " " << h;
            EXPECT_LE(g->top + g->height, h) << ch << " " << h;
            EXPECT_GE(g->left, 0) << ch << " " << h;
            EXPECT_LE(g->left + g->width, g->advance + 1) << ch << " " << h;
        }
        EXPECT_GT(f.Glyph("｜")->height * 10, h * 7) << h;
        // The fixed-pitch face: a full-width character is as wide as two half-width ones.
        EXPECT_NEAR(f.Glyph("漢")->advance, 2 * f.Glyph("a")->advance, 1) << h;
        EXPECT_EQ(Service().TextExtent(f.handle, GameText("ab漢")),
                  f.Glyph("a")->advance + f.Glyph("b")->advance + f.Glyph("漢")->advance);
    }
    // Control characters have no ink; a font of no height draws nothing.
    Font f(gothic, 20);
    EXPECT_EQ(Ink(*f.Glyph("\n")), 0);
    Font none(gothic, 0);
    EXPECT_EQ(Ink(*none.Glyph("漢")), 0);
    Font huge(gothic, 1 << 30);
    EXPECT_EQ(Service().Metrics(huge.handle).height, CGlyphService::kMaxHeight);
}

TEST(GlyphService, BoldFromSixHundred) {
    const std::string gothic = GameText("ＭＳ ゴシック");
    Font regular(gothic, 40, 0), medium(gothic, 40, 500), bold(gothic, 40, 600),
        black(gothic, 40, 1000);
    EXPECT_EQ(regular.Glyph("永")->bits, medium.Glyph("永")->bits);
    EXPECT_FALSE(Service().Metrics(medium.handle).syntheticBold);
    // The installed faces have no bold: it is synthesised, wider strokes, same cell.
    EXPECT_TRUE(Service().Metrics(bold.handle).syntheticBold);
    EXPECT_GT(Ink(*bold.Glyph("永")), Ink(*regular.Glyph("永")) * 11 / 10);
    EXPECT_EQ(bold.Glyph("永")->bits, black.Glyph("永")->bits);
    EXPECT_EQ(Service().Metrics(bold.handle).height, 40);
}

TEST(GlyphService, BinaryAndCoverageMasks) {
    Font f(GameText("ＭＳ 明朝"), 30);
    const auto binary = f.Glyph("あ");
    const auto coverage = f.Glyph("あ", GlyphKind::kCoverage);
    EXPECT_TRUE(
        std::all_of(binary->bits.begin(), binary->bits.end(), [](uint8_t v) { return v <= 1; }));
    EXPECT_TRUE(std::any_of(coverage->bits.begin(), coverage->bits.end(),
                            [](uint8_t v) { return v > 1 && v < 255; }));
}

TEST(GlyphService, MasksAreCachedAndTheSameWithoutTheCache) {
    Font f(GameText("ＭＳ ゴシック"), 33);
    const auto first = f.Glyph("猫");
    EXPECT_EQ(f.Glyph("猫").get(), first.get());
    EXPECT_GT(Service().CachedGlyphs(), 0u);
    Service().SetCacheEnabled(false);
    EXPECT_EQ(Service().CachedGlyphs(), 0u);
    const auto uncached = f.Glyph("猫");
    EXPECT_NE(uncached.get(), first.get());
    EXPECT_EQ(uncached->bits, first->bits);
    Service().SetCacheEnabled(true);
    // A mask handed out survives the cache being emptied.
    Service().ClearCache();
    EXPECT_EQ(first->bits, uncached->bits);
}

TEST(GlyphService, PinnedToTheInstalledGothicFace) {
    // Golden values of this service over the installed gothic face: a change in the font or
    // in how cells are sized shows here first.
    Font f(GameText("ＭＳ ゴシック"), 24);
    const FontMetrics m = Service().Metrics(f.handle);
    const auto a = f.Glyph("あ");
    EXPECT_EQ(m.ascent, kPinnedAscent);
    EXPECT_EQ(a->advance, kPinnedAdvance);
    EXPECT_EQ(Ink(*a), kPinnedInk);
}

TEST(GlyphService, FontListOffersJapaneseFamiliesAndTheGameNames) {
    const auto families = Service().EnumerateFamilies();
    auto has = [&](const char* utf8) {
        return std::any_of(families.begin(), families.end(),
                           [&](const FontFamily& f) { return f.nameUtf8 == utf8; });
    };
    EXPECT_TRUE(has("ＭＳ ゴシック"));
    EXPECT_TRUE(has("ＭＳ Ｐ明朝"));
    EXPECT_TRUE(has("IPAゴシック"));
    EXPECT_TRUE(has("IPA P明朝"));
    EXPECT_FALSE(has("DejaVu Sans"));
    for (const FontFamily& f : families) {
        EXPECT_NE(f.nameCp932[0], '@');
        EXPECT_EQ(GameText(f.nameUtf8), f.nameCp932);
        // Every listed name draws with a family of its own, not the fallback.
        Font font(f.nameCp932, 20);
        EXPECT_FALSE(Service().Metrics(font.handle).fallback) << f.nameUtf8;
    }
}

}  // namespace
