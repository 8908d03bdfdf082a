// Every transition in every pixel format and in GDI mode: pixel moves keep whole pixels of the
// format, and every run ends showing B exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "transition_fixture.h"

namespace {

// Checks the transitions on a device started in one pixel format per test instance. SetUp replaces
// the base fixture's three surfaces once that device runs. The first test then compares a single
// wave frame with A byte by byte, while the second takes a table of start functions and drives
// each run over the frame clock until it stops, looking only at the finish.
class AnyFormat : public TransitionTest, public ::testing::WithParamInterface<int32_t> {
public:
    void SetUp() override {
        TransitionTest::SetUp();
        m_a.Release();
        m_b.Release();
        m_dst.Release();
        StartDevice(GetParam());
        Raw(m_a, 11);
        Raw(m_b, 12);
        Raw(m_dst, 11);
    }
};

TEST_P(AnyFormat, TheWaveMovesWholePixels) {
    m_set->raster.Start(768, &m_dst, &m_a, &m_b, 2, 1);
    Wait(m_set->raster);
    FrameAt(100);  // phase 1: A waving at amplitude 100, phase 100
    const PixelView a = m_a.GetPixelView(), d = m_dst.GetPixelView();
    const int32_t bpp = BytesPerPixel(a.format);
    for (int32_t y = 0; y < kH; ++y) {
        // Row 0 uses sin(100 * 2pi / 256) = 0.634, so it shifts by trunc(63.4) = 63 pixels. The
        // mask makes the wave repeat every 256 rows.
        const int32_t s = int32_t(
            std::trunc(std::sin(double((100 + y) & 255) * 2 * std::numbers::pi / 256) * 100));
        for (int32_t x = 0; x < kW; ++x) {
            // % keeps the sign of x - s, so a negative source column needs the added kW and the
            // second % to land in 0..kW-1.
            const int32_t from = ((x - s) % kW + kW) % kW;
            ASSERT_EQ(std::memcmp(d.Row(y) + x * bpp, a.Row(y) + from * bpp, size_t(bpp)), 0)
                << x << "," << y;
        }
    }
}

TEST_P(AnyFormat, EveryRunEndsOnB) {
    // The lambdas spell out their return type because a deduced one would drop the reference, and
    // the test must watch the running object itself.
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
             // This file adds no picture called none.bmp; the cases naming it must reach B all the
             // same.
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
    // Taken once before the runs, so a transition that wrote into B could not shift the expected
    // result.
    const std::vector<uint32_t> b = Shown(m_b);
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        // The case before left B here; without the refill a transition that draws nothing would
        // pass.
        Raw(m_dst, 11);
        m_waiter.SetDone(0);
        CTransition& t = start();
        Wait(t);
        // A run may outlast its 300 ms, so Running() ends the loop. The cap turns a stuck run into
        // a failed check below instead of an endless loop.
        for (uint32_t e = 7; e < 3000 && t.Running(); e += 7) FrameAt(e);
        EXPECT_EQ(t.Running(), 0);
        EXPECT_EQ(m_waiter.Done(), 1);
        EXPECT_TRUE(Shown(m_dst) == b);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AnyFormat, ::testing::ValuesIn(kAllFormats));

}  // namespace
