// Every transition in every pixel format and in GDI mode: pixel moves keep whole pixels of the
// format, and every run ends showing B exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/pixel_ops.h"
#include "transition_fixture.h"

namespace {

// Runs the transitions on surfaces of one pixel format per test instance and compares what lands
// on the destination with A, with B or with a picture built from plain copies. The base fixture
// first sets up the clock, the task list and the transitions for 8888, then the surfaces are
// rebuilt in the format under test. Each test starts a transition, attaches the waiter, and steps
// the virtual clock frame by frame. A test that starts several runs must refill the destination
// before each, since a finished run leaves its last picture there.
class AnyFormat : public TransitionTest, public ::testing::WithParamInterface<int32_t> {
public:
    void SetUp() override {
        TransitionTest::SetUp();
        // The base set-up made these surfaces for an 8888 device, so they are dropped before the
        // device starts again in another format. From here on m_imgA and m_imgB no longer describe
        // what the surfaces hold.
        m_a.Release();
        m_b.Release();
        m_dst.Release();
        StartDevice(GetParam());
        Raw(m_a, 11);
        Raw(m_b, 12);
        // The same seed as A gives the same bytes, so the destination begins as a copy of A.
        Raw(m_dst, 11);
    }
};

TEST_P(AnyFormat, TheWaveMovesWholePixels) {
    m_set->raster.Start(768, &m_dst, &m_a, &m_b, 2, 1);
    Wait(m_set->raster);
    FrameAt(100);  // phase 1: A waving at amplitude 100, phase 100
    // The test compares raw surface bytes rather than shown colours, so bits that the screen
    // ignores, such as the fourth byte of an 8888 pixel, must travel with their pixel too.
    const PixelView a = m_a.GetPixelView(), d = m_dst.GetPixelView();
    const int32_t bpp = BytesPerPixel(a.format);
    for (int32_t y = 0; y < kH; ++y) {
        // Each row has its own shift, cut toward zero. Row 0 gives sin(100 * 2 pi / 256) * 100 =
        // 63.4, so s is 63.
        const int32_t s = int32_t(
            std::trunc(std::sin(double((100 + y) & 255) * 2 * std::numbers::pi / 256) * 100));
        for (int32_t x = 0; x < kW; ++x) {
            // The shift can be about three times the width of 32, and % keeps the sign of a
            // negative left side, hence the second wrap. With x = 0 and s = 63, -63 % 32 is -31,
            // plus 32 is 1, so the pixel comes from column 1.
            const int32_t from = ((x - s) % kW + kW) % kW;
            ASSERT_EQ(std::memcmp(d.Row(y) + x * bpp, a.Row(y) + from * bpp, size_t(bpp)), 0)
                << x << "," << y;
        }
    }
}

TEST_P(AnyFormat, EveryRunEndsOnB) {
    // The starters are functions so that each run begins inside the loop below, after the
    // destination and the waiter are reset. This test fills no archive, so the picture source
    // returns null and the runs that name none.bmp must still reach B.
    const std::vector<std::pair<const char*, std::function<CTransition&()>>> cases = {
        {"Cross",
         [this]() -> CTransition& {
             m_set->cross.Start(300, &m_dst, &m_a, &m_b, 1);
             return m_set->cross;
         }},
        {"Waip",
         [this]() -> CTransition& {
             m_set->wipe.Start(300, 0, 1, &m_dst, &m_a, &m_b, 1);
             return m_set->wipe;
         }},
        {"Blind",
         [this]() -> CTransition& {
             m_set->wipe.Start(300, 1, 0, &m_dst, &m_a, &m_b, 1);
             return m_set->wipe;
         }},
        {"Circle",
         [this]() -> CTransition& {
             m_set->circle.Start(300, 1, &m_dst, &m_a, &m_b, 1);
             return m_set->circle;
         }},
        {"Zoom",
         [this]() -> CTransition& {
             m_set->zoom.Start(300, 100.0f, 1024.0f, &m_dst, &m_b, 1);
             return m_set->zoom;
         }},
        {"ZoomR",
         [this]() -> CTransition& {
             m_set->zoomRotate.Start(300, 3000.0f, 1024.0f, &m_dst, &m_b, 1);
             return m_set->zoomRotate;
         }},
        {"Raster",
         [this]() -> CTransition& {
             m_set->raster.Start(300, &m_dst, &m_a, &m_b, 2, 1);
             return m_set->raster;
         }},
        {"Whirl",
         [this]() -> CTransition& {
             m_set->whirl.Start(300, &m_dst, &m_a, &m_b, 1);
             return m_set->whirl;
         }},
        {"AlphaC",
         [this]() -> CTransition& {
             m_set->patternAlpha.Start(300, "none.bmp", 0.0f, 1024.0f, &m_dst, &m_a, &m_b, 1, 1);
             return m_set->patternAlpha;
         }},
        {"Water",
         [this]() -> CTransition& {
             m_set->water.Start(300, &m_dst, &m_a, &m_b, 3, 1);
             return m_set->water;
         }},
        {"NoiseC",
         [this]() -> CTransition& {
             m_set->noise.Start(300, &m_dst, &m_a, &m_b, 1);
             return m_set->noise;
         }},
        {"ImageCross",
         [this]() -> CTransition& {
             m_set->imageCross.Start(300, "none.bmp", &m_dst, &m_a, &m_b, 1);
             return m_set->imageCross;
         }},
        {"ImageCross2",
         [this]() -> CTransition& {
             m_set->imageSlide.Start(300, "none.bmp", &m_dst, &m_a, &m_b, 1, 1);
             return m_set->imageSlide;
         }},
        {"Pattern",
         [this]() -> CTransition& {
             m_set->pattern.Start(300, "none.bmp", 6, 9, 7, &m_dst, &m_b, 1);
             return m_set->pattern;
         }},
    };
    // Taken once, before any run: a transition that altered B itself would fail the comparison
    // too.
    const std::vector<uint32_t> b = Shown(m_b);
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        // Back to A's bytes, or the B left by the previous case would let the next one pass
        // without drawing.
        Raw(m_dst, 11);
        m_waiter.SetDone(0);
        CTransition& t = start();
        // The clock has not moved since the start, so the frame times below count from the moment
        // the run began.
        Wait(t);
        // The limit stops a transition that never finishes from looping for ever; the check of
        // Running() then reports it.
        for (uint32_t e = 7; e < 3000 && t.Running(); e += 7) FrameAt(e);
        EXPECT_EQ(t.Running(), 0);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_TRUE(Shown(m_dst) == b);
    }
}

// Each frame of Pattern is B with the sheet's frame blended over every tile, as a copy of B and
// then one alpha copy per tile give it: on both blend paths, with tiles that do not divide the
// screen (of 7 pixels, whose rows are not whole eight-byte groups, and of 8), and a last frame
// narrower than a tile, whose tiles the sheet covers only in part.
TEST_P(AnyFormat, PatternTilesAreBWithTheSheetOverThem) {
    constexpr int32_t kFrames = 3;
    struct Tile {
        int32_t w, h;
    };
    const Tile tiles[] = {{7, 5}, {8, 7}};
    auto name = [](Tile tile) { return "sheet" + std::to_string(tile.w) + ".bmp"; };
    std::vector<std::pair<std::string, BmpPicture>> pictures;
    for (Tile tile : tiles) {
        // The sheet is three pixels short of three frames: with tiles of 7 it is 18 wide, so frame
        // 2 starts at column 14 and has only 4 of its 7 columns. The extra row at the bottom
        // belongs to no tile and must not show up.
        BmpPicture p(tile.w * kFrames - 3, tile.h + 1, true);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                p.SetPixel(x, y, uint8_t(x * 37), uint8_t(y * 51), uint8_t(x * y * 13));
                // Clear, opaque and mixed weights in every tile.
                const int32_t k = (x + 2 * y) % 5;
                p.SetAlpha(x, y, k == 0 ? 0 : k == 1 ? 255 : uint8_t(x * 29 + y * 7));
            }
        pictures.push_back({name(tile), p});
    }
    // Both sheets go in with one call, because each call replaces the whole archive.
    AddPictures(pictures);
    for (Tile tile : tiles) {
        CDirectDrawSurface sheet;
        ASSERT_EQ(sheet.Load(name(tile), m_archive->get()), 0);
        // The frame as the copy and the tiles draw it.
        auto expected = [&](int32_t frame, BlendPath path) {
            CDirectDrawSurface out;
            EXPECT_EQ(out.Create(kW, kH), 0);
            const PixelView o = out.GetPixelView();
            pixel_ops::Blt(o, 0, 0, kW, kH, m_b.GetPixelView(), {}, 0, 0, pixel_ops::kBltOpaque,
                           path, nullptr);
            // The tiles run over the edges and rely on the copy to clip them: with a width of 7
            // the last one starts at 28 and would reach 35 on a screen of 32.
            for (int32_t y = 0; y < kH; y += tile.h)
                for (int32_t x = 0; x < kW; x += tile.w)
                    pixel_ops::Blt(o, x, y, tile.w, tile.h, sheet.GetPixelView(),
                                   sheet.GetAlphaView(), tile.w * frame, 0, pixel_ops::kBltAlpha,
                                   path, nullptr);
            return Shown(out);
        };
        for (BlendPath path : {BlendPath::kPlain, BlendPath::kMmx}) {
            SCOPED_TRACE(testing::Message() << "tile " << tile.w << " path " << int(path));
            // The transition gets no path argument, so the global setting has to match the path
            // given to the expected frames.
            SetBlendPath(path);
            Raw(m_dst, 11);
            const std::vector<uint32_t> before = Shown(m_dst);
            std::vector<std::vector<uint32_t>> frames;
            for (int32_t f = 0; f < kFrames; ++f) frames.push_back(expected(f, path));
            m_set->pattern.Start(90, name(tile), kFrames, tile.w, tile.h, &m_dst, &m_b, 1);
            Wait(m_set->pattern);
            std::vector<bool> seen(kFrames, false);
            for (uint32_t e = 1; e < 200 && m_set->pattern.Running(); e += 3) {
                FrameAt(e);
                const std::vector<uint32_t> shown = Shown(m_dst);
                if (shown == before) continue;  // no frame drawn yet
                const auto at = std::find(frames.begin(), frames.end(), shown);
                // The frame in which the run ends is checked as well, and B without tiles is not
                // among the accepted pictures.
                ASSERT_NE(at, frames.end()) << "at " << e;
                seen[size_t(at - frames.begin())] = true;
            }
            // A frame whose tiles the sheet covers whole, and the last, which it covers in part.
            EXPECT_TRUE((seen[0] || seen[1]) && seen[2]);
        }
    }
}

// Every test above runs once per entry of kAllFormats, with a fresh fixture each time.
INSTANTIATE_TEST_SUITE_P(Formats, AnyFormat, ::testing::ValuesIn(kAllFormats));

}  // namespace
