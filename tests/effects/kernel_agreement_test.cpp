// Every vector kernel gives the reference kernel's bytes exactly, on raw random rows (every bit
// pattern, the unused bit 15 of 555 included), at every width up to several vectors and from
// unaligned starts, with weight runs that make whole vectors and groups clear, opaque or mixed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "effects/pixel_kernels.h"

using namespace tessaroy;

namespace {

// The buffers for one kernel call. d, s and u hold pixels, while a and m hold one byte per pixel.
// Only d is compared afterwards, so a kernel's output has to go there.
struct Rows {
    std::vector<uint8_t> d, s, a, m, u;  // u: a picture under the blend
};

Rows MakeRows(std::mt19937& rng, int32_t bytes, int32_t pixels) {
    Rows r;
    auto fill = [&](std::vector<uint8_t>& v, int32_t n) {
        // The 37 spare bytes are random too and take part in the comparison, so a vector kernel
        // that writes a little past its row is caught.
        v.resize(size_t(n) + 37);
        for (auto& b : v) b = uint8_t(rng());
    };
    fill(r.d, bytes);
    fill(r.s, bytes);
    fill(r.u, bytes);
    fill(r.a, pixels);
    fill(r.m, pixels);
    // Runs of clear and opaque weights.
    std::uniform_int_distribution<int> kind(0, 2), run(1, 40);
    // Walks the weights in runs of 1 to 40 pixels: kind 0 makes the run clear, 1 makes it opaque,
    // and 2 leaves the random weights. The inner loop advances i, and a run is never empty, so the
    // walk always ends.
    for (int32_t i = 0; i < pixels;) {
        const int k = kind(rng);
        for (int n = run(rng); n > 0 && i < pixels; --n, ++i)
            if (k < 2) r.a[i] = k ? 255 : 0;
    }
    return r;
}

// Compares one vector level's kernel table with the reference table. Each test wraps a kernel in a
// small function that picks its arguments out of Rows, and Check runs that function twice on equal
// data. A new kernel needs only another Check call.
class KernelAgreement : public ::testing::TestWithParam<KernelLevel> {
protected:
    // Skipping in SetUp keeps the test body from running, which matters because unsupported
    // instructions would end the whole program.
    void SetUp() override {
        if (!KernelLevelSupported(GetParam())) GTEST_SKIP() << "processor lacks this level";
    }
    // Runs `call` with the reference and the tested table on copies of the same rows and
    // compares the destinations.
    void Check(const std::string& name, int32_t bpp,
               const std::function<void(const PixelKernels&, Rows&, int32_t, int32_t)>& call) {
        // The fixed seed gives each Check the same sequence of rows, so a failure can be repeated.
        std::mt19937 rng(77);
        for (int32_t w = 1; w <= 140; ++w)
            for (int32_t offset : {0, 1, 3}) {
                // The rows are longer by the offset, so starting that many pixels in still leaves
                // w pixels. For three-byte pixels, offsets 1 and 3 start 3 and 9 bytes in.
                Rows base = MakeRows(rng, (w + offset) * bpp, w + offset);
                // Each run needs its own copy, since kernels write to d and some wrappers change s
                // first.
                Rows want = base, got = base;
                call(kReferenceKernels, want, w, offset);
                call(KernelsFor(GetParam()), got, w, offset);
                // The whole buffer is compared, including the bytes before the offset and after
                // the row. A failure leaves only Check, so the calling test goes on to its next
                // kernel.
                ASSERT_EQ(got.d, want.d) << name << " width " << w << " offset " << offset;
            }
    }
};

TEST_P(KernelAgreement, SixteenBitKernels) {
    for (int32_t f : {555, 565}) {
        const std::string n = std::to_string(f);
        // Pixel rows advance by 2 bytes per pixel of offset, the weights by 1.
        Check("alpha16 " + n, 2, [f](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.alpha16(r.d.data() + 2 * o, r.s.data() + 2 * o, r.a.data() + o, w, f);
        });
        // The destination is also the first input, so a kernel must load its pixels before it
        // stores over them.
        Check("map16 " + n, 2, [f](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.map16(r.d.data() + 2 * o, r.d.data() + 2 * o, r.s.data() + 2 * o, r.a.data() + o, w,
                    f);
        });
        // Rates just inside both ends and one between; 0 and 255 are not exercised here.
        for (int32_t rate : {1, 100, 254}) {
            Check("cross16 " + n, 2,
                  [f, rate](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                      k.cross16Plain(r.d.data() + 2 * o, r.d.data() + 2 * o, r.s.data() + 2 * o, w,
                                     rate, f);
                  });
            Check("cross16mmx " + n, 2,
                  [f, rate](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                      k.cross16Mmx(r.d.data() + 2 * o, r.d.data() + 2 * o, r.s.data() + 2 * o, w,
                                   rate, f);
                  });
        }
        Check("key16 " + n, 2, [f](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            // Some source pixels are the key.
            for (int32_t i = 0; i < w; i += 3) {
                // The key is a full green field with red and blue at 0, which sits at different
                // bits in the two formats. The wrapper changes both copies in the same way, so the
                // two runs still start from equal rows.
                const uint16_t key = f == 565 ? 0x07E0 : 0x03E0;
                std::memcpy(r.s.data() + 2 * (o + i), &key, 2);
            }
            k.key16(r.d.data() + 2 * o, r.s.data() + 2 * o, w, f);
        });
        // The first argument after the width comes from the weight row, so it changes with every
        // width and offset and is often 0 or 255.
        Check("tint16 " + n, 2, [f](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.tint16(r.d.data() + 2 * o, w, r.a[0], 200, 30, 90, f);
        });
        // Levels whose grey fields are 0, 1 and the maximum; from another row and in place.
        for (int32_t level : {0, 7, 8, 100, 247, 255}) {
            Check("bright16 " + n, 2,
                  [f, level](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                      k.bright16(r.d.data() + 2 * o, r.s.data() + 2 * o, w, level, f);
                  });
            Check("bright16 in place " + n, 2,
                  [f, level](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                      k.bright16(r.d.data() + 2 * o, r.d.data() + 2 * o, w, level, f);
                  });
        }
    }
}

TEST_P(KernelAgreement, ByteKernels) {
    // Three-byte pixels do not divide a vector evenly, so the loads and the spreading of weights
    // differ from the four-byte case.
    for (int32_t bpp : {3, 4}) {
        const std::string n = std::to_string(bpp);
        Check("alphaPlain " + n, bpp, [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.alphaPlain(r.d.data() + bpp * o, r.s.data() + bpp * o, r.a.data() + o, w, bpp);
        });
        Check("alphaMmx " + n, bpp, [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.alphaMmx(r.d.data() + bpp * o, r.s.data() + bpp * o, r.a.data() + o, w, bpp);
        });
        // Blends s over a separate picture u and writes to d; the next check passes d as that
        // picture as well.
        Check("alphaMmxOver " + n, bpp,
              [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                  k.alphaMmxOver(r.d.data() + bpp * o, r.u.data() + bpp * o, r.s.data() + bpp * o,
                                 r.a.data() + o, w, bpp);
              });
        Check("alphaMmxOver in place " + n, bpp,
              [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                  k.alphaMmxOver(r.d.data() + bpp * o, r.d.data() + bpp * o, r.s.data() + bpp * o,
                                 r.a.data() + o, w, bpp);
              });
        Check("mapPlain " + n, bpp, [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.mapPlain(r.d.data() + bpp * o, r.d.data() + bpp * o, r.s.data() + bpp * o,
                       r.a.data() + o, w, bpp);
        });
        Check("mapMmx " + n, bpp, [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.mapMmx(r.d.data() + bpp * o, r.d.data() + bpp * o, r.s.data() + bpp * o,
                     r.a.data() + o, w, bpp);
        });
        for (int32_t rate : {1, 77, 254}) {
            Check("crossPlain " + n, bpp,
                  [bpp, rate](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                      k.crossPlain(r.d.data() + bpp * o, r.d.data() + bpp * o, r.s.data() + bpp * o,
                                   w, rate, bpp);
                  });
            Check("crossMmx " + n, bpp,
                  [bpp, rate](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                      k.crossMmx(r.d.data() + bpp * o, r.d.data() + bpp * o, r.s.data() + bpp * o,
                                 w, rate, bpp);
                  });
        }
        // Takes no weights, and its length is in bytes, w * bpp, rather than in pixels.
        // brightBytes below counts the same way.
        Check("mapMmxClear " + n, bpp, [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.mapMmxClear(r.d.data() + bpp * o, r.s.data() + bpp * o, w * bpp);
        });
        Check("mapMmxClear in place " + n, bpp,
              [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                  k.mapMmxClear(r.d.data() + bpp * o, r.d.data() + bpp * o, w * bpp);
              });
        Check("tintBytes " + n, bpp, [bpp](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
            k.tintBytes(r.d.data() + bpp * o, w, r.a[0], 250, 3, 128, bpp);
        });
        for (int32_t level : {0, 1, 128, 255})
            Check("brightBytes " + n, bpp,
                  [bpp, level](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
                      uint8_t* d = r.d.data() + bpp * o;
                      // Odd levels, 1 and 255, work in place; even ones, 0 and 128, read from the
                      // other row.
                      k.brightBytes(d, level & 1 ? d : r.s.data() + bpp * o, w * bpp, level);
                  });
    }
    Check("key32", 4, [](const PixelKernels& k, Rows& r, int32_t w, int32_t o) {
        // Every second pixel gets the key colour in its lower three bytes and keeps a random
        // fourth byte, so the kernels must also agree on how that byte counts.
        for (int32_t i = 0; i < w; i += 2)
            r.s[4 * (o + i) + 0] = 0, r.s[4 * (o + i) + 1] = 0xFF, r.s[4 * (o + i) + 2] = 0;
        k.key32(r.d.data() + 4 * o, r.s.data() + 4 * o, w);
    });
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores. Any level
// not named here is called Sse2, so a new one needs its own branch.
std::string LevelName(const ::testing::TestParamInfo<KernelLevel>& info) {
    return info.param == KernelLevel::kAvx512 ? "Avx512"
           : info.param == KernelLevel::kAvx2 ? "Avx2"
                                              : "Sse2";
}

INSTANTIATE_TEST_SUITE_P(Vector, KernelAgreement,
                         ::testing::Values(KernelLevel::kSse2, KernelLevel::kAvx2, KernelLevel::kAvx512), LevelName);

}  // namespace
