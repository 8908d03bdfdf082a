// The transitions that redraw the whole screen on every frame show, on every vector kernel
// level, the frames of the reference level: in every pixel format, on both blend paths, and at
// sizes whose rows are not a whole number of vectors or of eight-byte groups.
#include <gtest/gtest.h>

#include "effects/pixel_kernels.h"
#include "effects/pixel_ops.h"
#include "transition_fixture.h"

namespace {

struct Size {
    int32_t w, h;
};

class KernelLevels : public TransitionTest, public ::testing::WithParamInterface<int32_t> {
public:
    void SetUp() override {
        TransitionTest::SetUp();
        StartDevice(GetParam());
    }
    void TearDown() override {
        SetKernelLevel(KernelLevel::kAvx512);
        TransitionTest::TearDown();
    }

    // Random bytes in the surface's own format.
    static void Fill(CDirectDrawSurface& s, Size size, uint32_t seed) {
        s.Release();
        ASSERT_EQ(s.Create(size.w, size.h), 0);
        std::mt19937 rng(seed);
        const PixelView v = s.GetPixelView();
        for (int32_t y = 0; y < size.h; ++y)
            for (int32_t i = 0; i < size.w * BytesPerPixel(v.format); ++i)
                v.Row(y)[i] = uint8_t(rng());
        s.ClearDirty();
    }
    static std::vector<uint8_t> Bytes(const CDirectDrawSurface& s) {
        const PixelView v = s.GetPixelView();
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < v.height; ++y)
            out.insert(out.end(), v.Row(y), v.Row(y) + v.width * BytesPerPixel(v.format));
        return out;
    }

    // Every frame of a run on one level, from the same pictures and the same noise.
    std::vector<std::vector<uint8_t>> Frames(KernelLevel level, Size size,
                                             const std::function<CTransition&()>& start) {
        SetKernelLevel(level);
        Fill(m_a, size, 11);
        Fill(m_b, size, 12);
        Fill(m_dst, size, 13);
        pixel_ops::SetNoiseState(77);
        CTransition& t = start();
        Wait(t);
        std::vector<std::vector<uint8_t>> frames;
        for (uint32_t e = 5; e < 2000 && t.Running(); e += 47) {
            FrameAt(e);
            frames.push_back(Bytes(m_dst));
        }
        return frames;
    }
};

TEST_P(KernelLevels, ShowTheFramesOfTheReferenceLevel) {
    const std::vector<std::pair<const char*, std::function<CTransition&()>>> cases = {
        {"Circle",
         [this]() -> CTransition& {
             m_set->circle.Start(600, 1, &m_dst, &m_a, &m_b, 1);
             return m_set->circle;
         }},
        {"Circle inside",
         [this]() -> CTransition& {
             m_set->circle.Start(600, 0, &m_dst, &m_a, &m_b, 1);
             return m_set->circle;
         }},
        {"Water",
         [this]() -> CTransition& {
             m_set->water.Start(600, &m_dst, &m_a, &m_b, 3, 1);
             return m_set->water;
         }},
        {"NoiseC",
         [this]() -> CTransition& {
             m_set->noise.Start(600, &m_dst, &m_a, &m_b, 1);
             return m_set->noise;
         }},
        {"Cross2",
         [this]() -> CTransition& {
             m_set->whiteOut.Start(600, &m_dst, &m_b, 1);
             return m_set->whiteOut;
         }},
        {"ImageCross",
         [this]() -> CTransition& {
             m_set->imageCross.Start(600, "gradient.bmp", &m_dst, &m_a, &m_b, 1);
             return m_set->imageCross;
         }},
        {"ImageCross2 right",
         [this]() -> CTransition& {
             m_set->imageSlide.Start(600, "gradient.bmp", &m_dst, &m_a, &m_b, 0, 1);
             return m_set->imageSlide;
         }},
        {"ImageCross2 up",
         [this]() -> CTransition& {
             m_set->imageSlide.Start(600, "gradient.bmp", &m_dst, &m_a, &m_b, 3, 1);
             return m_set->imageSlide;
         }},
        {"Whirl",
         [this]() -> CTransition& {
             m_set->whirl.Start(600, &m_dst, &m_a, &m_b, 1);
             return m_set->whirl;
         }},
        {"Zoom",
         [this]() -> CTransition& {
             m_set->zoom.Start(600, 300.0f, 2500.0f, &m_dst, &m_b, 1);
             return m_set->zoom;
         }},
        {"ZoomR",
         [this]() -> CTransition& {
             m_set->zoomRotate.Start(600, 2500.0f, 300.0f, &m_dst, &m_b, 1);
             return m_set->zoomRotate;
         }},
        {"AlphaC spinning",
         [this]() -> CTransition& {
             m_set->patternAlpha.Start(600, "gradient.bmp", 100.0f, 3000.0f, &m_dst, &m_a, &m_b, 1,
                                       1);
             return m_set->patternAlpha;
         }},
    };
    for (Size size : {Size{32, 24}, Size{33, 23}, Size{18, 7}}) {
        ASSERT_EQ(GetEffectTables().Build(size.w, size.h, ""), 0);
        // A gradient a little smaller than the screen, so that its edges show.
        AddPictures({{"gradient.bmp", GreyPicture(size.w - 3, size.h - 2, [](int32_t x, int32_t y) {
                          return (x * 37 + y * 11) & 255;
                      })}});
        for (BlendPath path : {BlendPath::kPlain, BlendPath::kMmx}) {
            SetBlendPath(path);
            for (const auto& [name, start] : cases) {
                const auto want = Frames(KernelLevel::kReference, size, start);
                ASSERT_GT(want.size(), 3u) << name;
                for (KernelLevel level : {KernelLevel::kSse2, KernelLevel::kAvx2, KernelLevel::kAvx512}) {
                    if (!KernelLevelSupported(level)) continue;
                    EXPECT_TRUE(Frames(level, size, start) == want)
                        << name << " " << size.w << "x" << size.h << " path " << int(path)
                        << " level " << int(level);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, KernelLevels, ::testing::ValuesIn(kAllFormats));

}  // namespace
