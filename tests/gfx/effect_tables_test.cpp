// The effect tables' pinned values, their cache file, and the float vector and matrix.
#include "gfx/effect_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "gfx/vector_math.h"

using namespace tessaroy;

namespace {

// Checks the effect tables against pinned numbers, against the map formula worked out pixel by
// pixel, and against a cache file the tests write themselves; the last test checks the row-vector
// conventions of the vector and matrix. One 800 x 600 set, built at the first call with an empty
// cache path, serves the tests that only read, while tests that depend on a size or a file build
// their own. The contents of the tables then tell whether the file or the computation filled them.
const EffectTables& Screen() {
    static EffectTables t = [] {
        EffectTables e;
        e.Build(800, 600, "");
        return e;
    }();
    return t;
}

int16_t AngleAt(int x, int y) {
    return Screen().AngleMap[size_t(y) * 800 + x];
}
int16_t RadialAt(int x, int y) {
    return Screen().RadialMap[size_t(y) * 800 + x];
}

// The centre is (400, 300). One row further on, atan2 gives pi / 2, which divided by pi is 0.5,
// and 1024 * sin(0.5) = 490.9 is cut to 490. One row before the centre the value is -490.9, which
// wraps to 533.1 and is cut to 533.
TEST(EffectTables, MapsHoldThePinnedValues) {
    EXPECT_EQ(AngleAt(401, 300), 0);
    EXPECT_EQ(AngleAt(400, 301), 490);
    EXPECT_EQ(AngleAt(400, 299), 533);
    EXPECT_EQ(AngleAt(399, 300), 861);
    EXPECT_EQ(AngleAt(400, 300), 0);
    // Within pi * pi = 9.87 pixels of the centre the ring is held at 2 * pi, so the value stays
    // 1024 * sin(1) = 861.7. Distance 9 is still inside that limit; at 10 the ring is 6.37 and the
    // value drops to 854.
    EXPECT_EQ(RadialAt(400, 300), 861);
    EXPECT_EQ(RadialAt(409, 300), 861);
    EXPECT_EQ(RadialAt(410, 300), 854);
    EXPECT_EQ(RadialAt(500, 300), 100);
    EXPECT_EQ(RadialAt(400, 0), 33);
    EXPECT_EQ(RadialAt(0, 0), 20);
    EXPECT_EQ(RadialAt(799, 599), 20);
    for (size_t i = 0; i < Screen().AngleMap.size(); ++i) {
        ASSERT_GE(Screen().AngleMap[i], 0);
        ASSERT_LE(Screen().AngleMap[i], 1023);
        ASSERT_GE(Screen().RadialMap[i], 0);
        ASSERT_LE(Screen().RadialMap[i], 1023);
    }
}

// The maps are computed in bands of rows on several threads: every pixel equals the formula
// evaluated alone, whatever the size (bands of one row, sizes that do not divide evenly).
TEST(EffectTables, MapsEqualThePixelFormulaAtEverySize) {
    const double pi = std::numbers::pi;
    // The wrap has to come before the truncation: cutting -490.9 to -490 first would give 534
    // instead of 533.
    auto wrap = [](double v) { return v < 0 ? v + 1024 : std::fmod(v, 1024); };
    for (auto [w, h] : {std::pair{1, 1}, {3, 31}, {17, 65}, {640, 480}, {801, 601}}) {
        EffectTables t;
        ASSERT_EQ(t.Build(w, h, ""), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The halves are integer divisions, so an odd size also has its centre on a whole
                // pixel: 801 gives 400.
                const double dx = x - w / 2, dy = y - h / 2;
                const size_t i = size_t(y) * w + x;
                // The lower limit also keeps the division below from meeting a zero ring at the
                // centre pixel.
                const double ring = std::max(std::hypot(dx, dy) * 2 / pi, 2 * pi);
                ASSERT_EQ(t.AngleMap[i],
                          int16_t(std::trunc(wrap(1024 * std::sin(std::atan2(dy, dx) / pi)))))
                    << w << "x" << h << " at " << x << "," << y;
                ASSERT_EQ(t.RadialMap[i], int16_t(std::trunc(wrap(1024 * std::sin(2 * pi / ring)))))
                    << w << "x" << h << " at " << x << "," << y;
            }
    }
}

// Start-up only names the screen size; the global maps appear, the same as built at once, when
// something first asks for the tables.
TEST(EffectTables, TheGlobalMapsAreBuiltOnFirstUse) {
    BuildEffectTablesOnFirstUse(64, 48);
    const EffectTables& g = GetEffectTables();
    EffectTables now;
    ASSERT_EQ(now.Build(64, 48, ""), 0);
    EXPECT_EQ(g.width, 64);
    EXPECT_EQ(g.height, 48);
    EXPECT_EQ(g.AngleMap, now.AngleMap);
    EXPECT_EQ(g.RadialMap, now.RadialMap);
    EXPECT_EQ(g.RampTable, now.RampTable);
    EXPECT_EQ(&GetEffectTables(), &g);
    EXPECT_EQ(GetEffectTables().width, 64) << "built once";
}

TEST(EffectTables, SineCosineRampAndFloatSine) {
    const auto& t = Screen();
    EXPECT_EQ(t.SinTable[0], 0);
    EXPECT_EQ(t.SinTable[256], 1024);
    EXPECT_EQ(t.SinTable[512], 0);
    EXPECT_EQ(t.SinTable[768], -1024);
    // 1024 * sin gives -6.28 here and the fraction is dropped towards zero; rounding down would
    // give -7.
    EXPECT_EQ(t.SinTable[1023], -6);
    EXPECT_EQ(t.CosTable[0], 1024);
    EXPECT_EQ(t.CosTable[256], 0);
    EXPECT_EQ(t.CosTable[512], -1024);
    EXPECT_EQ(t.CosTable[768], 0);
    EXPECT_EQ(t.SinTable[128], 724);
    EXPECT_EQ(t.CosTable[128], 724);
    // Rows 512 and 513 both give 0, 514 gives 1, and 1022 and 1023 both give 255, the most a byte
    // holds. The first and last columns are read because a row has one value throughout.
    for (int row : {0, 511, 512, 513, 514, 1022, 1023}) {
        const int want = row < 512 ? 0 : (row - 512) >> 1;
        EXPECT_EQ(t.RampTable[size_t(row) * 1024], want) << row;
        EXPECT_EQ(t.RampTable[size_t(row) * 1024 + 1023], want) << row;
    }
    EXPECT_EQ(t.FloatSinTable[1024], 1.0f);
    // A full turn is 4096 steps, so this entry is the sine at its end: a tiny rounding residue
    // below zero, not an exact 0.
    EXPECT_LT(t.FloatSinTable[4096], 0.0f);
    EXPECT_GT(t.FloatSinTable[4096], -1e-5f);
}

TEST(EffectTables, FloatSineIndexFollowsTheTruncationAndWraps) {
    EXPECT_EQ(FloatSinIndex(-0.001), 0);  // trunc(-0.65) is 0
    // -0.01 * 651.9 = -6.5 is cut to -6, and -6 & 4095 = 4090, so negative angles wrap to the end
    // of the turn.
    EXPECT_EQ(FloatSinIndex(-0.01), 4090);
    EXPECT_EQ(FloatSinIndex(std::numbers::pi / 2), 1024);
    // The product is about 6.5e14, too large for 32 bits, so the mask must be applied to a 64-bit
    // integer.
    EXPECT_EQ(FloatSinIndex(1e12),
              static_cast<int32_t>(int64_t(std::trunc(1e12 * 651.898782528094)) & 4095));
    // Converting NaN or infinity to an integer is undefined in C++, so these need a fixed answer.
    EXPECT_EQ(FloatSinIndex(NAN), 0);
    EXPECT_EQ(FloatSinIndex(INFINITY), 0);
}

// The test name is part of the path, which keeps the tests of this fixture off each other's file.
// Removing a file that was never written does no harm.
class EffectCache : public ::testing::Test {
protected:
    static constexpr int kW = 16, kH = 8;
    void SetUp() override {
        m_path =
            (std::filesystem::temp_directory_path() /
             ("tessaroy_cr_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat"))
                .string();
    }
    void TearDown() override { std::remove(m_path.c_str()); }

    // A cache whose values differ from the computed ones, so that a read is visible.
    std::vector<uint8_t> MakeCache(int16_t radialValue) {
        std::vector<uint8_t> f;
        auto put16 = [&](int16_t v) {
            f.push_back(uint8_t(v & 0xFF));
            f.push_back(uint8_t((v >> 8) & 0xFF));
        };
        f.insert(f.end(), kW * kH, 0x11);
        f.insert(f.end(), 1024 * 1024, 0x22);                  // ramp
        for (int i = 0; i < kW * kH; ++i) put16(int16_t(i));   // angle map
        for (int i = 0; i < kW * kH; ++i) put16(0);            // unused
        for (int i = 0; i < kW * kH; ++i) put16(radialValue);  // radial map
        // -5 is outside the 0 to 1023 allowed in the maps, yet the file must still be accepted:
        // the range check may not cover these blocks.
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < kW * kH; ++i) put16(-5);    // unused
        for (int i = 0; i < 1024; ++i) put16(int16_t(7));   // sine
        for (int i = 0; i < 1024; ++i) put16(int16_t(-7));  // cosine
        EXPECT_EQ(f.size(), EffectTables::CacheFileSize(kW, kH));
        return f;
    }
    void Write(const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are written
        // out before Build opens the file.
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string m_path;
};

TEST_F(EffectCache, ScreenSizeGivesTheDocumentedFileSize) {
    // 480000 + 1048576 + 6 * 960000 + 4096 = 7292672.
    EXPECT_EQ(EffectTables::CacheFileSize(800, 600), 7292672u);
}

TEST_F(EffectCache, ACompleteFileReplacesTheComputation) {
    Write(MakeCache(1023));
    EffectTables t;
    ASSERT_EQ(t.Build(kW, kH, m_path), 0);
    EXPECT_TRUE(t.fromCache);
    EXPECT_EQ(t.RampTable[5], 0x22);
    EXPECT_EQ(t.AngleMap[77], 77);
    EXPECT_EQ(t.RadialMap[3], 1023);
    EXPECT_EQ(t.SinTable[256], 7);
    EXPECT_EQ(t.CosTable[0], -7);
}

TEST_F(EffectCache, ShortOrOutOfRangeFilesAreIgnored) {
    // 5 is a valid value, so that file fails by its length alone; -1 and 1024 lie just outside the
    // range at either end.
    for (int16_t radial : {int16_t(5), int16_t(-1), int16_t(1024)}) {
        auto bytes = MakeCache(radial);
        if (radial == 5) bytes.pop_back();  // one byte short
        Write(bytes);
        EffectTables t;
        ASSERT_EQ(t.Build(kW, kH, m_path), 0);
        EXPECT_FALSE(t.fromCache) << radial;
        // A refused file may not fill any table: sine and ramp are computed too, though only the
        // radial values were out of range.
        EXPECT_EQ(t.SinTable[256], 1024) << radial;
        EXPECT_EQ(t.RampTable[5], 0) << radial;
        for (int16_t v : t.RadialMap) ASSERT_TRUE(v >= 0 && v <= 1023);
    }
}

TEST_F(EffectCache, MissingFileComputesAndBadSizesAreRefused) {
    EffectTables t;
    EXPECT_EQ(t.Build(kW, kH, m_path), 0);
    EXPECT_FALSE(t.fromCache);
    EXPECT_EQ(t.Build(0, 600, m_path), 1);
    EXPECT_EQ(t.Build(-800, 600, m_path), 1);
    // 2^40 pixels; multiplied in 32 bits the count would wrap to 0.
    EXPECT_EQ(t.Build(1 << 20, 1 << 20, m_path), 1);
}

void ExpectNear(const CVector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(VectorMath, TranslateRotateAndTransformUseRowVectors) {
    CMatrix4 m;
    m.Translate(10, 20, 30);
    ExpectNear(CVector3(1, 2, 3).Transform(m), 11, 22, 33);

    // A quarter turn about z takes x to y.
    CMatrix4 r;
    r.Rotate(0, 0, float(std::numbers::pi / 2));
    ExpectNear(CVector3(1, 0, 0).Transform(r), 0, 1, 0);

    // Translation first, then rotation: the point is moved, then turned.
    CMatrix4 tr;
    tr.Translate(1, 0, 0);
    tr.Rotate(0, 0, float(std::numbers::pi / 2));
    // In the opposite order the origin would stay put under the turn and end at (1, 0, 0).
    ExpectNear(CVector3(0, 0, 0).Transform(tr), 0, 1, 0);

    // Rotate applies z, then x, then y; RotateInverse y, then x, then z.
    const float ax = 0.3f, ay = -0.7f, az = 1.1f;
    CMatrix4 a, b;
    a.Rotate(ax, ay, az);
    b = CMatrix4::RotationZ(az) * CMatrix4::RotationX(ax) * CMatrix4::RotationY(ay);
    // Compared exactly, without a tolerance, so Rotate must multiply the same matrices in the same
    // order.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(a.m[i][j], b.m[i][j]);
    const CVector3 p(0.5f, -2, 3);
    const CVector3 there = p.Transform(a);
    // The inverse-order rotation with negated angles undoes the rotation.
    CMatrix4 undo;
    undo.RotateInverse(-ax, -ay, -az);
    ExpectNear(there.Transform(undo), p.x, p.y, p.z);
    EXPECT_EQ(p.Negate().x, -0.5f);
    CVector3 z = p;
    z.Zero();
    ExpectNear(z, 0, 0, 0);
}

}  // namespace
