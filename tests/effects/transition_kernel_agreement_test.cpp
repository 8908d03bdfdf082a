// The vector levels of the whole-frame transition kernels give the reference's bytes exactly:
// in every pixel format, at odd and even sizes, with rows padded beyond the picture (the padding
// must stay as it was), with shifts and sums that run past the edges and clamps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "effects/pixel_kernels.h"
#include "effects/transition_kernels.h"

using namespace tessaroy;

namespace {

// A picture or plane of random bytes whose rows are `pad` bytes longer than needed.
struct Buffer {
    // Holds the padding as well as the picture. The tests copy a buffer before the kernels run and
    // compare whole vectors afterwards, so a stray write into the padding fails like a wrong
    // pixel.
    std::vector<uint8_t> bytes;
    int32_t pitch = 0;
    // The pitch is rarely a multiple of a vector or even of a pixel: 3 pixels of 3 bytes give 9 +
    // 5 = 14. One more byte follows the last row, and it is compared too.
    Buffer(std::mt19937& rng, int32_t rowBytes, int32_t rows, int32_t pad = 5)
        : bytes(size_t(rowBytes + pad) * size_t(rows) + 1), pitch(rowBytes + pad) {
        for (auto& b : bytes) b = uint8_t(rng());
    }
    // The view borrows the bytes, so the buffer must outlive it. Nothing checks the size against
    // the allocation; the caller passes one that fits the row bytes and rows it was built with.
    PixelView Pixels(int32_t w, int32_t h, int32_t format) {
        return {bytes.data(), w, h, pitch, format};
    }
    PlaneView Plane(int32_t w, int32_t h) { return {bytes.data(), w, h, pitch}; }
};

class TransitionKernelAgreement : public ::testing::TestWithParam<KernelLevel> {
protected:
    void SetUp() override {
        // A skip during set-up keeps the test body from running, so no kernel of a level the
        // processor lacks is ever called.
        if (!KernelLevelSupported(GetParam())) GTEST_SKIP() << "processor lacks this level";
    }
    const TransitionKernels& Tested() const { return TransitionKernelsFor(GetParam()); }
    const TransitionKernels& Reference() const { return kReferenceTransitionKernels; }
    // Every test instance starts from the same seed, so each level meets the same data. Adding or
    // moving a draw changes all the data after it.
    std::mt19937 rng{2024};
};

const int32_t kFormats[] = {kPixelFormat555, kPixelFormat565, kPixelFormat888, kPixelFormat8888,
                            kPixelFormatDib};

TEST_P(TransitionKernelAgreement, NoiseMakesTheSameGreysAndLeavesTheSameState) {
    for (int32_t format : kFormats)
        for (int32_t w : {1, 2, 3, 7, 8, 9, 16, 17, 31, 33, 64, 67})
            for (int32_t h : {1, 3}) {
                // Both kernels must start from the same state, since the greys follow from it.
                const uint32_t state = uint32_t(rng());
                Buffer want(rng, w * BytesPerPixel(format), h);
                // Copied before the reference writes, so both start from the same random
                // background and a pixel left unwritten shows up as a difference.
                Buffer got = want;
                const uint32_t wantState = Reference().noise(want.Pixels(w, h, format), state);
                const uint32_t gotState = Tested().noise(got.Pixels(w, h, format), state);
                ASSERT_EQ(got.bytes, want.bytes) << format << " " << w << "x" << h;
                // The returned state is compared as well as the picture: a kernel could draw this
                // frame correctly and still hand on a state from which the next one would differ.
                ASSERT_EQ(gotState, wantState) << format << " " << w << "x" << h;
            }
}

// The water's sine and offset tables.
struct WaterTables {
    // One full turn in 1024 steps, moved up to 0..254 so that a value can serve as a row number of
    // the offset table: entry 0 is 127, entry 256 is 254 and entry 768 is 0.
    std::vector<int32_t> sine = std::vector<int32_t>(1024);
    // Indexed by sine value * 256 + amplitude, giving a signed offset of at most 128 pixels either
    // way.
    std::vector<int16_t> offsets = std::vector<int16_t>(256 * 256);
    WaterTables() {
        for (int32_t i = 0; i < 1024; ++i)
            sine[size_t(i)] =
                int32_t(std::trunc((std::sin(i * 2 * std::numbers::pi / 1024) + 1) * 127));
        for (int32_t s = 0; s < 256; ++s)
            for (int32_t a = 0; a < 256; ++a)
                offsets[size_t(s) * 256 + a] = int16_t(a * (s - 128) / 255);
    }
};

TEST_P(TransitionKernelAgreement, RippleCopiesTheSameBlocks) {
    const WaterTables tables;
    const std::vector<int32_t>& sine = tables.sine;
    const std::vector<int16_t>& offsets = tables.offsets;
    // One format for each pixel size of two, three and four bytes.
    for (int32_t format : {kPixelFormat565, kPixelFormat888, kPixelFormat8888})
        for (int32_t w : {2, 3, 5, 16, 17, 40, 101})
            for (int32_t h : {1, 2, 5})
                for (bool multiplesOf32 : {false, true}) {
                    // Ring numbers of either sign and beyond 1023, or multiples of 32 as the
                    // water's rings are (some vector steps of those take another table look-up); a
                    // source larger than the screen.
                    std::vector<int32_t> rings(size_t(w) * h);
                    for (auto& r : rings)
                        r = multiplesOf32 ? 32 * (int32_t(rng() % 200) - 100)
                                          : int32_t(rng() % 5000) - 2500;
                    // The same rings as the blocks' top-left numbers AND 1023.
                    std::vector<uint16_t> blocks;
                    // One entry per block of 2x2 pixels, row by row. An odd width or height still
                    // gets an entry for its cut-off last block, so w = 3 makes two per block row.
                    // The mask also brings negative rings into range: -32 & 1023 is 992.
                    for (int32_t y = 0; y < h; y += 2)
                        for (int32_t x = 0; x < w; x += 2)
                            blocks.push_back(uint16_t(rings[size_t(y) * w + x] & 1023));
                    const int32_t bpp = BytesPerPixel(format);
                    Buffer src(rng, (w + 3) * bpp, h + 2);
                    for (int32_t amplitude : {0, 1, 130, 255})
                        for (int32_t phase : {0, -7, -100000, 4321}) {
                            RippleInput in;
                            in.sine = sine.data();
                            in.offsets = offsets.data();
                            in.rings = rings.data();
                            in.amplitude = amplitude;
                            in.phase = phase;
                            int32_t shifts[1024];
                            // The shifts depend on the amplitude and the phase, so they are made
                            // after those are set and again for each pair. The array has one entry
                            // for each ring number from 0 to 1023.
                            RippleShifts(in, shifts);
                            Buffer want(rng, w * bpp, h);
                            // Keeps the random background, because the reference overwrites want
                            // while three more runs have to start from the same bytes.
                            Buffer start = want;
                            Reference().ripple(want.Pixels(w, h, format),
                                               src.Pixels(w + 3, h + 2, format), in);
                            // The fast kernel from the full rings, from the block numbers, and from
                            // those with the shifts made beforehand.
                            for (int32_t given = 0; given < 3; ++given) {
                                Buffer got = start;
                                // The three rounds pass no blocks, then blocks alone, then blocks
                                // with shifts. The full rings stay set throughout, and all three
                                // must give the reference's one result.
                                in.blocks = given > 0 ? blocks.data() : nullptr;
                                in.shifts = given > 1 ? shifts : nullptr;
                                Tested().ripple(got.Pixels(w, h, format),
                                                src.Pixels(w + 3, h + 2, format), in);
                                ASSERT_EQ(got.bytes, want.bytes)
                                    << format << " " << w << "x" << h << " a " << amplitude << " p "
                                    << phase << " given " << given << " multiples of 32 "
                                    << multiplesOf32;
                            }
                        }
                }
}

// The one-pass water frame against the reference's cross-fade into a picture, then its ripple.
TEST_P(TransitionKernelAgreement, CrossRippleIsTheRippleOfTheCrossFade) {
    // The entry is null at levels without such a kernel, so it has to be tested before the call.
    if (!Tested().crossRippleMmx32) GTEST_SKIP() << "no one-pass water frame at this level";
    const WaterTables tables;
    for (int32_t w : {2, 3, 17, 32, 33, 40, 101})
        for (int32_t h : {1, 2, 5})
            for (bool multiplesOf32 : {false, true})
                for (int32_t rate : {1, 100, 254}) {
                    // The reference reads the rings of the blocks' top-left pixels.
                    std::vector<int32_t> rings(size_t(w) * h);
                    std::vector<uint16_t> blocks;
                    for (int32_t y = 0; y < h; y += 2)
                        for (int32_t x = 0; x < w; x += 2) {
                            // Both kinds stay within 0..1023, the first at most 32 * 31 = 992, so
                            // the same number serves as ring and as block entry without a mask.
                            const uint16_t ring =
                                uint16_t(multiplesOf32 ? 32 * (rng() % 32) : rng() % 1024);
                            rings[size_t(y) * w + x] = ring;
                            blocks.push_back(ring);
                        }
                    RippleInput in;
                    in.sine = tables.sine.data();
                    in.offsets = tables.offsets.data();
                    in.rings = rings.data();
                    in.blocks = blocks.data();
                    in.amplitude = int32_t(rng() % 256);
                    // The cast comes before the minus so that the phase is a true negative number,
                    // from -4999 to 0.
                    in.phase = -int32_t(rng() % 5000);
                    // Both sources are two pixels wider and one row taller than the frame, so
                    // their pitch differs from that of the destination and of the mixed picture.
                    Buffer a(rng, (w + 2) * 4, h + 1), b(rng, (w + 2) * 4, h + 1);
                    Buffer mixed(rng, w * 4, h), want(rng, w * 4, h);
                    Buffer got = want;
                    // The reference goes in two steps: A and B are faded row by row into a picture
                    // of exactly the frame's size, then that picture is rippled. The kernel under
                    // test gets A and B themselves and must arrive at the same bytes.
                    for (int32_t y = 0; y < h; ++y)
                        kReferenceKernels.crossMmx(mixed.bytes.data() + size_t(y) * mixed.pitch,
                                                   a.bytes.data() + size_t(y) * a.pitch,
                                                   b.bytes.data() + size_t(y) * b.pitch, w, rate,
                                                   4);
                    Reference().ripple(want.Pixels(w, h, kPixelFormat8888),
                                       mixed.Pixels(w, h, kPixelFormat8888), in);
                    Tested().crossRippleMmx32(got.Pixels(w, h, kPixelFormat8888),
                                              a.Pixels(w + 2, h + 1, kPixelFormat8888),
                                              b.Pixels(w + 2, h + 1, kPixelFormat8888), rate, in);
                    ASSERT_EQ(got.bytes, want.bytes) << w << "x" << h << " rate " << rate
                                                     << " multiples of 32 " << multiplesOf32;
                }
}

TEST_P(TransitionKernelAgreement, CircleMapGivesEveryBlockTheSameWeight) {
    // Room for 1024 weights three bytes apart. The bytes between them are random too, so a kernel
    // that steps by the wrong stride picks up other values.
    std::vector<uint8_t> ramp(1024 * 3);
    for (auto& b : ramp) b = uint8_t(rng());
    for (int32_t w : {1, 3, 4, 5, 9, 17})
        for (int32_t h : {1, 4, 6, 11}) {
            // Entries over the whole 16-bit range, so that sums fall below 0 and above 1023.
            std::vector<int16_t> source(size_t(w) * h);
            for (auto& s : source) s = int16_t(rng());
            for (int64_t v : {int64_t(-1) << 40, int64_t(-40000), int64_t(-600), int64_t(0),
                              int64_t(300), int64_t(1023), int64_t(50000), int64_t(1) << 40})
                for (int32_t kind = 0; kind < 3; ++kind) {
                    // A table with its ramp, a table without one, no table at all.
                    CircleMapInput in;
                    // The value is 64 bits wide, and the largest ones catch a kernel that cuts it
                    // short: the low 32 bits of 1 << 40 are all 0, so it would behave as if v were
                    // 0.
                    in.v = v;
                    // Kind 0 sets the table and the ramp, kind 1 the table alone, and kind 2
                    // leaves both as RippleInput's counterpart here starts them.
                    if (kind < 2) in.source = source.data();
                    if (kind == 0) in.ramp = ramp.data(), in.rampStride = 3;
                    Buffer want(rng, w, h);
                    Buffer got = want;
                    Reference().circleMap(want.Plane(w, h), in);
                    Tested().circleMap(got.Plane(w, h), in);
                    ASSERT_EQ(got.bytes, want.bytes) << w << "x" << h << " v " << v << " " << kind;
                }
        }
}

TEST_P(TransitionKernelAgreement, SlideMapPlacesTheGradientTheSameWay) {
    struct Size {
        int32_t w, h;
    };
    for (Size map : {Size{1, 1}, Size{7, 5}, Size{16, 9}, Size{33, 4}})
        // A gradient smaller than the map, larger, and none.
        for (Size grad : {Size{map.w - 1, map.h - 1}, Size{map.w + 2, map.h + 3}, Size{0, 0}}) {
            // The buffer keeps at least one row and one byte even when the gradient has no size;
            // the empty view below is what tells the kernels that there is none.
            Buffer gradient(rng, std::max(grad.w, 1), std::max(grad.h, 1));
            const PlaneView g =
                grad.w > 0 && grad.h > 0 ? gradient.Plane(grad.w, grad.h) : PlaneView{};
            for (bool horizontal : {false, true})
                for (bool forward : {false, true}) {
                    // The gradient moves along one axis only, so the offsets are measured against
                    // that side of the map.
                    const int32_t span = horizontal ? map.w : map.h;
                    // The offsets run past both ends, so the gradient is also tried wholly outside
                    // the map: a span of 16 gives -18 to 18.
                    for (int32_t o = -span - 2; o <= span + 2; ++o) {
                        Buffer want(rng, map.w, map.h);
                        Buffer got = want;
                        Reference().slideMap(want.Plane(map.w, map.h), g, o, horizontal, forward);
                        Tested().slideMap(got.Plane(map.w, map.h), g, o, horizontal, forward);
                        ASSERT_EQ(got.bytes, want.bytes)
                            << map.w << "x" << map.h << " gradient " << grad.w << "x" << grad.h
                            << " o " << o << " h " << horizontal << " f " << forward;
                    }
                }
        }
}

TEST_P(TransitionKernelAgreement, GuideMapGivesEveryGuideByteTheSameWeight) {
    struct Size {
        int32_t w, h;
    };
    // A map wide enough for every guide byte in one row, and small odd ones.
    for (Size map : {Size{300, 2}, Size{17, 3}, Size{1, 1}})
        for (Size guide : {Size{map.w - 1, map.h - 1}, Size{map.w + 9, map.h + 1}, Size{0, 0}}) {
            Buffer bytes(rng, std::max(guide.w, 1), std::max(guide.h, 1));
            // The first row counts upwards so that no byte value is left to chance. The map 300
            // wide has guides of 299 and 309 columns, which hold all 256 values; narrower guides
            // get only the first few.
            for (int32_t i = 0; i < std::min(guide.w, 256); ++i)
                bytes.bytes[size_t(i)] = uint8_t(i);
            const PlaneView g =
                guide.w > 0 && guide.h > 0 ? bytes.Plane(guide.w, guide.h) : PlaneView{};
            // Each value of v is tried with both settings of the mmx flag, and reference and
            // tested kernel get the same flag.
            for (uint32_t v = 0; v < 512; ++v)
                for (bool mmx : {false, true}) {
                    Buffer want(rng, map.w, map.h);
                    Buffer got = want;
                    Reference().guideMap(want.Plane(map.w, map.h), g, v, mmx);
                    Tested().guideMap(got.Plane(map.w, map.h), g, v, mmx);
                    ASSERT_EQ(got.bytes, want.bytes)
                        << map.w << "x" << map.h << " guide " << guide.w << "x" << guide.h << " v "
                        << v << " mmx " << mmx;
                }
        }
}

// The pattern fade's row against the map blend of the MMX path over a row of weights read one
// by one: widths around the 16- and 32-pixel steps, spans that start and end anywhere (none, one
// pixel, the whole row), patterns grown, shrunk and turned, positions along the pattern's edges
// and last bytes, with and without the paired rows.
TEST_P(TransitionKernelAgreement, PatternRowBlendsLikeTheMapBlendOfItsWeights) {
    // The kernel is optional at a level, and its entry is null where it does not exist.
    if (!Tested().patternRowMmx32) GTEST_SKIP() << "no pattern row kernel at this level";
    struct Size {
        int32_t w, h;
    };
    for (Size size : {Size{1, 1}, Size{3, 2}, Size{9, 5}, Size{40, 33}, Size{256, 3}}) {
        Buffer plane(rng, size.w, size.h, 3);
        const PlaneView pattern = plane.Plane(size.w, size.h);
        std::vector<uint16_t> blocks;
        // The paired rows are derived from this pattern, so they are made anew for each size and
        // handed over only together with it.
        PatternBlocks(pattern, blocks);
        for (int32_t trial = 0; trial < 400; ++trial) {
            const int32_t widths[] = {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 131};
            const int32_t w = widths[rng() % std::size(widths)];
            // Steps of up to a fifth of a pixel, half, exactly one and beyond (shrunk).
            const double scales[] = {0.2, 0.5, 1.0, 1.7};
            const double scale = scales[rng() % std::size(scales)];
            const double angle = double(rng() % 1024) * 2 * std::numbers::pi / 1024;
            // Steps are 16.16 fixed point, kept unsigned so that sums may wrap. Half a pixel at
            // angle 0 is 32768; turned half way round it is -32768, stored as 0xFFFF8000, and
            // adding that moves the position back by the same amount.
            uint32_t du = uint32_t(int32_t(std::lround(65536 * scale * std::cos(angle))));
            uint32_t dv = uint32_t(int32_t(std::lround(65536 * scale * std::sin(angle))));
            // Some of the trials at scale 1 are forced to an exact step of one pixel along the
            // row, which a random angle would seldom give.
            if (trial % 7 == 0) du = scale == 1.0 ? 65536u : du, dv = scale == 1.0 ? 0u : dv;
            // The start always lies inside the pattern, fraction included, so a span that begins
            // within the row has at least one valid position before it is cut.
            const uint32_t u = uint32_t(rng() % (uint32_t(size.w) << 16));
            const uint32_t v = uint32_t(rng() % (uint32_t(size.h) << 16));
            // x may equal w, which leaves no room for a span and tests the empty one at the end of
            // the row.
            const int32_t x = int32_t(rng() % uint32_t(w + 1));
            // The longest span from x whose positions stay inside, sometimes cut shorter.
            int32_t n = 0;
            while (x + n < w) {
                const uint32_t t = uint32_t(n);
                const int64_t pu = int64_t(int32_t(u + t * du)), pv = int64_t(int32_t(v + t * dv));
                // The signed view of the sum makes a step off the left or top edge negative. In a
                // pattern 9 wide, u = 8.5 with a step of 1 reads column 8, then reaches 9.5 and
                // stops, so n is 1.
                if (pu < 0 || pv < 0 || (pu >> 16) >= size.w || (pv >> 16) >= size.h) break;
                ++n;
            }
            // The remainder can be 0, so empty spans also turn up in the middle of a row.
            if (trial % 3 == 0) n = int32_t(rng() % uint32_t(n + 1));
            if (n == 1) du = dv = 0;  // as the spans of one pixel come
            // Pixels outside the span keep weight 0, so the reference blends the whole row and
            // also fixes what the kernel must leave there.
            std::vector<uint8_t> weights(size_t(w), 0);
            for (int32_t i = x; i < x + n; ++i) {
                const uint32_t t = uint32_t(i - x);
                // The top 16 bits are the whole pixel and the fraction is dropped, so the nearest
                // lower row and column are read without smoothing.
                weights[size_t(i)] = pattern.Row(int32_t((v + t * dv) >> 16))[(u + t * du) >> 16];
            }
            Buffer a(rng, w * 4, 1), b(rng, w * 4, 1), want(rng, w * 4, 1);
            Buffer got = want;
            kReferenceKernels.mapMmx(want.bytes.data(), a.bytes.data(), b.bytes.data(),
                                     weights.data(), w, 4);
            // Passing null for the paired rows must change nothing in the result. Each round
            // starts from the untouched copy in got.
            for (bool paired : {false, true}) {
                Buffer out = got;
                Tested().patternRowMmx32(out.bytes.data(), a.bytes.data(), b.bytes.data(), w,
                                         {pattern, paired ? blocks.data() : nullptr}, x, n, u, v,
                                         du, dv);
                ASSERT_EQ(out.bytes, want.bytes)
                    << "pattern " << size.w << "x" << size.h << " w " << w << " x " << x << " n "
                    << n << " du " << int32_t(du) << " dv " << int32_t(dv) << " paired " << paired;
            }
        }
    }
}

// Gives the test instances readable names instead of numbers. Any level not listed is called Sse2,
// so a new one needs its own branch here, or two instances would share a name.
std::string LevelName(const ::testing::TestParamInfo<KernelLevel>& info) {
    return info.param == KernelLevel::kAvx512 ? "Avx512"
           : info.param == KernelLevel::kAvx2 ? "Avx2"
                                              : "Sse2";
}

// All three levels are listed on every machine; those the processor lacks show up as skipped.
INSTANTIATE_TEST_SUITE_P(Vector, TransitionKernelAgreement,
                         ::testing::Values(KernelLevel::kSse2, KernelLevel::kAvx2,
                                           KernelLevel::kAvx512),
                         LevelName);

}  // namespace
