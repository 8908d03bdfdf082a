// The vector kernels work in blocks (one vector of weights, or of 24-bit pixels) and take
// shortcuts for blocks that are wholly clear, wholly opaque or free of the key: these cases put
// the weight and key patterns that switch between the shortcuts exactly at block edges and
// compare every vector level with the reference kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "effects/pixel_kernels.h"

using namespace tessaroy;

namespace {

// One weight pattern: `runs` lists (length, weight) pairs repeated over the row, weight -1 being
// a random byte in 1..254.
struct Pattern {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> runs;
};

const Pattern kPatterns[] = {
    {"clear", {{1, 0}}},
    {"opaque", {{1, 255}}},
    {"translucent", {{1, -1}}},
    {"clear and opaque blocks of 16", {{16, 0}, {16, 255}}},
    {"clear and translucent blocks of 32", {{32, 0}, {32, -1}}},
    {"opaque and translucent blocks of 32", {{32, 255}, {32, -1}}},
    {"one opaque pixel in 31 translucent", {{31, -1}, {1, 255}}},
    {"one clear pixel in 31 translucent", {{31, -1}, {1, 0}}},
    {"one opaque pixel in 15 translucent", {{15, -1}, {1, 255}}},
    {"one clear pixel in 17 translucent", {{17, -1}, {1, 0}}},
    {"two clear pixels every 8", {{6, -1}, {2, 0}}},
    {"two opaque pixels every 8", {{6, -1}, {2, 255}}},
    {"clear and opaque blocks of 64", {{64, 0}, {64, 255}}},
    {"translucent and clear blocks of 64", {{64, -1}, {64, 0}}},
    {"one opaque pixel in 63 translucent", {{63, -1}, {1, 255}}},
};

std::vector<uint8_t> Weights(const Pattern& p, int32_t n, std::mt19937& rng) {
    std::uniform_int_distribution<int> mid(1, 254);
    std::vector<uint8_t> w;
    while (static_cast<int32_t>(w.size()) < n)
        for (auto [length, weight] : p.runs)
            for (int32_t k = 0; k < length; ++k)
                w.push_back(static_cast<uint8_t>(weight < 0 ? mid(rng) : weight));
    w.resize(static_cast<size_t>(n) + 40);
    return w;
}

std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n + 160);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

using WeightKernel = std::function<void(const PixelKernels&, uint8_t* d, const uint8_t* s,
                                        const uint8_t* a, int32_t w, int32_t bpp)>;

class KernelBlocks : public ::testing::TestWithParam<KernelLevel> {
protected:
    void SetUp() override {
        if (!KernelLevelSupported(GetParam())) GTEST_SKIP() << "processor lacks this level";
    }
};

TEST_P(KernelBlocks, WeightBlendsAtBlockEdges) {
    const std::pair<const char*, WeightKernel> kernels[] = {
        {"alphaPlain", [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t* a,
                          int32_t w, int32_t bpp) { k.alphaPlain(d, s, a, w, bpp); }},
        {"alphaMmx", [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t* a,
                        int32_t w, int32_t bpp) { k.alphaMmx(d, s, a, w, bpp); }},
        {"mapPlain", [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t* a,
                        int32_t w, int32_t bpp) { k.mapPlain(d, d, s, a, w, bpp); }},
        {"mapMmx", [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t* a,
                      int32_t w, int32_t bpp) { k.mapMmx(d, d, s, a, w, bpp); }},
    };
    std::mt19937 rng(11);
    for (const Pattern& p : kPatterns)
        for (int32_t bpp : {3, 4})
            for (int32_t w : {31, 32, 33, 64, 95, 97, 130, 191, 257})
                for (int32_t shift : {0, 1, 15, 16, 31}) {
                    // The pattern starts `shift` pixels before the row, moving its edges
                    // across the blocks.
                    const std::vector<uint8_t> a = Weights(p, w + shift, rng);
                    const std::vector<uint8_t> s = RandomBytes(size_t(w) * bpp, rng);
                    const std::vector<uint8_t> d = RandomBytes(size_t(w) * bpp, rng);
                    for (const auto& [name, kernel] : kernels) {
                        std::vector<uint8_t> want = d, got = d;
                        kernel(kReferenceKernels, want.data(), s.data(), a.data() + shift, w, bpp);
                        kernel(KernelsFor(GetParam()), got.data(), s.data(), a.data() + shift, w,
                               bpp);
                        ASSERT_EQ(got, want) << name << " " << p.name << " bpp " << bpp << " width "
                                             << w << " shift " << shift;
                    }
                }
}

// Every destination and source byte pair at every weight, through the blocks of uniform weight
// and through the fast arithmetic of translucent blocks.
TEST_P(KernelBlocks, AlphaBlendsEveryBytePairAtEveryWeight) {
    for (int32_t bpp : {3, 4}) {
        const int32_t w = 65536 / bpp / 32 * 32;  // whole blocks, nearly every pair
        std::vector<uint8_t> d(size_t(w) * bpp + 8), s(d.size());
        for (size_t j = 0; j < d.size(); ++j) {
            d[j] = static_cast<uint8_t>(j);
            s[j] = static_cast<uint8_t>(j >> 8);
        }
        for (int32_t weight = 0; weight < 256; ++weight) {
            const std::vector<uint8_t> a(size_t(w), static_cast<uint8_t>(weight));
            for (bool mmx : {false, true}) {
                std::vector<uint8_t> want = d, got = d;
                const auto run = [&](const PixelKernels& k, std::vector<uint8_t>& out) {
                    (mmx ? k.alphaMmx : k.alphaPlain)(out.data(), s.data(), a.data(), w, bpp);
                };
                run(kReferenceKernels, want);
                run(KernelsFor(GetParam()), got);
                ASSERT_EQ(got, want)
                    << (mmx ? "alphaMmx" : "alphaPlain") << " bpp " << bpp << " weight " << weight;
            }
        }
    }
}

// The 16-bit kernels from every even start in a 64-byte line, so that the part vectors before
// the first line and after the last whole vector take every length.
TEST_P(KernelBlocks, SixteenBitKernelsFromEveryStartInALine) {
    // d is the destination (read too where the kernel works in place), s a source and u a
    // picture under the blend, read only by the kernels that blend two other rows.
    using Kernel16 = std::function<void(const PixelKernels&, uint8_t* d, const uint8_t* s,
                                        const uint8_t* u, const uint8_t* a, int32_t w, int32_t f)>;
    const std::pair<const char*, Kernel16> kernels[] = {
        {"alpha16", [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t*,
                       const uint8_t* a, int32_t w, int32_t f) { k.alpha16(d, s, a, w, f); }},
        {"map16 in place",
         [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t*, const uint8_t* a,
            int32_t w, int32_t f) { k.map16(d, d, s, a, w, f); }},
        {"map16", [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t* u,
                     const uint8_t* a, int32_t w, int32_t f) { k.map16(d, u, s, a, w, f); }},
        {"cross16Mmx in place",
         [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t*, const uint8_t*,
            int32_t w, int32_t f) { k.cross16Mmx(d, s, d, w, 77, f); }},
        {"cross16Mmx",
         [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t* u, const uint8_t*,
            int32_t w, int32_t f) { k.cross16Mmx(d, u, s, w, 77, f); }},
        {"cross16Plain",
         [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t* u, const uint8_t*,
            int32_t w, int32_t f) { k.cross16Plain(d, u, s, w, 77, f); }},
        {"tint16",
         [](const PixelKernels& k, uint8_t* d, const uint8_t*, const uint8_t*, const uint8_t*,
            int32_t w, int32_t f) { k.tint16(d, w, 150, 10, 200, 90, f); }},
        {"key16", [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t*,
                     const uint8_t*, int32_t w, int32_t f) { k.key16(d, s, w, f); }},
        {"bright16", [](const PixelKernels& k, uint8_t* d, const uint8_t* s, const uint8_t*,
                        const uint8_t*, int32_t w, int32_t f) { k.bright16(d, s, w, 100, f); }},
        {"bright16 in place",
         [](const PixelKernels& k, uint8_t* d, const uint8_t*, const uint8_t*, const uint8_t*,
            int32_t w, int32_t f) { k.bright16(d, d, w, 100, f); }},
    };
    std::mt19937 rng(13);
    const Pattern& runs = kPatterns[4];  // clear and translucent blocks of 32
    for (int32_t f : {555, 565})
        for (int32_t w : {1, 31, 32, 33, 63, 64, 65, 100})
            for (int32_t start = 0; start < 32; ++start) {
                // Rows of w pixels that begin `start` pixels into a 64-byte line.
                const size_t bytes = size_t(w) * 2;
                std::vector<uint8_t> s = RandomBytes(bytes, rng), d = RandomBytes(bytes, rng),
                                     u = RandomBytes(bytes, rng);
                // Every third source pixel the key, for the keyed copy.
                for (size_t i = 0; i + 1 < bytes; i += 6) s[i] = 0xE0, s[i + 1] = 0x03;
                const std::vector<uint8_t> a = Weights(runs, w, rng);
                struct Row {
                    std::vector<uint8_t> storage;
                    uint8_t* p;
                    Row(const std::vector<uint8_t>& from, size_t n, int32_t start)
                        : storage(n + 128) {
                        const auto at = reinterpret_cast<uintptr_t>(storage.data());
                        p = storage.data() + (64 - at % 64) % 64 + 2 * start;
                        std::copy(from.begin(), from.begin() + n, p);
                    }
                    std::vector<uint8_t> Bytes(size_t n) const { return {p, p + n}; }
                };
                const Row source(s, bytes, start), under(u, bytes, start);
                for (const auto& [name, kernel] : kernels) {
                    Row want(d, bytes, start), got(d, bytes, start);
                    kernel(kReferenceKernels, want.p, source.p, under.p, a.data(), w, f);
                    kernel(KernelsFor(GetParam()), got.p, source.p, under.p, a.data(), w, f);
                    ASSERT_EQ(got.Bytes(bytes), want.Bytes(bytes))
                        << name << " " << f << " width " << w << " start " << start;
                }
            }
}

// 24-bit keyed copy with pixels that are the key, miss it by one byte (each of the three), or
// are random, so that partial matches meet at pixel and vector edges.
TEST_P(KernelBlocks, KeyedCopyOf24BitPixelsAtBlockEdges) {
    const uint8_t kKey[3] = {0x00, 0xFF, 0x00};
    std::mt19937 rng(12);
    // share 0: no key; 1, 2: near misses, keys and random pixels mixed; 3: all key.
    for (int32_t share : {0, 1, 2, 3})
        for (int32_t w = 1; w <= 100; ++w)
            for (int32_t offset : {0, 1, 2}) {
                std::vector<uint8_t> s = RandomBytes(size_t(w + offset) * 3, rng);
                const std::vector<uint8_t> d = RandomBytes(size_t(w + offset) * 3, rng);
                for (int32_t i = 0; i < w + offset; ++i) {
                    const int32_t kind = share == 3 ? 3 : static_cast<int32_t>(rng() % 6);
                    if (share == 0 || kind >= 3 + share) continue;  // random
                    for (int32_t c = 0; c < 3; ++c) s[3 * i + c] = kKey[c];
                    if (kind < 3) s[3 * i + kind] ^= 0x10;  // a near miss in byte `kind`
                }
                std::vector<uint8_t> want = d, got = d;
                kReferenceKernels.key24(want.data() + 3 * offset, s.data() + 3 * offset, w);
                KernelsFor(GetParam()).key24(got.data() + 3 * offset, s.data() + 3 * offset, w);
                ASSERT_EQ(got, want) << "share " << share << " width " << w << " offset " << offset;
            }
}

std::string LevelName(const ::testing::TestParamInfo<KernelLevel>& info) {
    return info.param == KernelLevel::kAvx512 ? "Avx512"
           : info.param == KernelLevel::kAvx2 ? "Avx2"
                                              : "Sse2";
}

INSTANTIATE_TEST_SUITE_P(Vector, KernelBlocks,
                         ::testing::Values(KernelLevel::kSse2, KernelLevel::kAvx2,
                                           KernelLevel::kAvx512),
                         LevelName);

}  // namespace
