// The 8-bit plane: creation and its refusals, filling, and the clipped copy and saturating add
// checked against a reference written from the definition of the result.
#include "gfx/alpha_plane.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "gfx/picture_archive.h"
#include "support/bmp_writer.h"

using namespace tessaroy;

namespace {

// A fixed seed makes the bytes the same on every run, so a failing case can be repeated. Planes to
// be compared need different seeds, or a missed copy would go unnoticed.
void FillPattern(CAlphaPlane& p, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < p.Height(); ++y)
        for (int32_t x = 0; x < p.Width(); ++x) p.Row(y)[x] = static_cast<uint8_t>(rng());
}

// Takes a snapshot that later writes to the plane do not change. It reads the plane as one block,
// which holds because rows follow each other without padding.
std::vector<uint8_t> Bytes(const CAlphaPlane& p) {
    return std::vector<uint8_t>(p.Data(), p.Data() + p.Width() * p.Height());
}

}  // namespace

TEST(AlphaPlane, CreationRefusesHeldDataAndImpossibleSizes) {
    CAlphaPlane p;
    EXPECT_FALSE(p.HoldsData());
    EXPECT_EQ(p.Row(0), nullptr);
    ASSERT_EQ(p.Create(13, 7), CAlphaPlane::kCreated);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.Data()) % 8, 0u);
    // The row pitch is the width itself, 13, and is not rounded up for alignment; only the start
    // of the data is aligned to 8.
    EXPECT_EQ(p.Row(3), p.Data() + 3 * 13);
    for (uint8_t b : Bytes(p)) ASSERT_EQ(b, 0);

    // Marks the contents, so that the refused Create below can be seen to leave both size and
    // bytes alone. Release has to come before a new Create.
    p.FillAll(9);
    EXPECT_EQ(p.Create(4, 4), CAlphaPlane::kHoldsData);
    EXPECT_EQ(p.Width(), 13);
    EXPECT_EQ(p.Data()[50], 9);
    p.Release();
    EXPECT_EQ(p.Data(), nullptr);
    EXPECT_EQ(p.Width(), 0);
    EXPECT_EQ(p.Create(4, 4), CAlphaPlane::kCreated);

    // The size must be computed wider than 32 bits: 65536 x 65536 is 2^32, which would wrap to 0
    // and look like a tiny plane. Zero and negative sides get the same result code.
    for (auto [w, h] : {std::pair{-1, 5},
                        {5, -1},
                        {0, 5},
                        {5, 0},
                        {INT32_MAX, 1},
                        {65536, 65536},
                        {1, INT32_MAX}}) {
        CAlphaPlane bad;
        EXPECT_EQ(bad.Create(w, h), CAlphaPlane::kOutOfMemory) << w << "x" << h;
        EXPECT_FALSE(bad.HoldsData());
    }
}

TEST(AlphaPlane, CreateFromBytesTurnsRowsTopDownAndLoadFromPixelsTakesBlue) {
    const uint8_t bottomUp[] = {1, 2, 3, 4, 5, 6};  // 3 x 2, bottom row first
    CAlphaPlane p;
    ASSERT_EQ(p.CreateFromBytes(3, 2, bottomUp), CAlphaPlane::kCreated);
    EXPECT_EQ(Bytes(p), (std::vector<uint8_t>{4, 5, 6, 1, 2, 3}));

    // 2 x 2 pixels at a pitch of 8: the padding bytes must not shift the second row.
    const uint8_t pixels[] = {10, 0, 0, 11, 0, 0, 99, 99, 12, 0, 0, 13, 0, 0, 99, 99};
    CAlphaPlane q;
    // Pixels are three bytes with blue first, and a row of 6 bytes is padded to 8. Unlike
    // CreateFromBytes, this keeps the order of the rows.
    ASSERT_EQ(q.LoadFromPixels(pixels, 2, 2), CAlphaPlane::kCreated);
    EXPECT_EQ(Bytes(q), (std::vector<uint8_t>{10, 11, 12, 13}));
}

TEST(AlphaPlane, LoadReadsTheBlueChannelOfAPaddedPicture) {
    // A row of 150 pixels takes 450 bytes and is padded to 452. Blue stays within a byte, at most
    // 149 + 100 = 249, while the constant red and green would expose a wrong channel.
    BmpPicture pic(150, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 150; ++x)
            pic.SetPixel(x, y, 200, 100, static_cast<uint8_t>(x + y * 50));
    PictureArchive arc({{"mask.bmp", WriteBmp(pic)}});
    CAlphaPlane p;
    ASSERT_EQ(p.Load("mask.bmp", arc.get()), 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 150; ++x)
            ASSERT_EQ(p.Row(y)[x], uint8_t(x + y * 50)) << x << "," << y;
    EXPECT_EQ(p.Load("mask.bmp", arc.get()), 1);  // holds data
    CAlphaPlane missing;
    EXPECT_EQ(missing.Load("none.bmp", arc.get()), 1);
    EXPECT_FALSE(missing.HoldsData());
}

TEST(AlphaPlane, SetBytesFillAllAndFillRect) {
    CAlphaPlane empty;
    const uint8_t src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(empty.SetBytes(src, 12), 1);
    EXPECT_EQ(empty.FillAll(1), 1);
    EXPECT_EQ(empty.FillRect(0, 0, 1, 1, 1), 1);

    CAlphaPlane p;
    ASSERT_EQ(p.Create(4, 3), 0);
    // One byte short of 4 x 3 is refused as a whole: nothing is written, not even the part that
    // was supplied.
    EXPECT_EQ(p.SetBytes(src, 11), 2);
    for (uint8_t b : Bytes(p)) ASSERT_EQ(b, 0);
    EXPECT_EQ(p.SetBytes(src, 12), 0);
    EXPECT_EQ(Bytes(p), std::vector<uint8_t>(src, src + 12));

    CAlphaPlane f;
    ASSERT_EQ(f.Create(30, 8), 0);
    // Clipping keeps the right edge in place: columns -10 to 9 become 0 to 9, and the width is not
    // moved inwards.
    ASSERT_EQ(f.FillRect(-10, 0, 20, 5, 77), 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(f.Row(y)[x], (x < 10 && y < 5) ? 77 : 0);
    // Three ways to cover nothing: starting just past the last column, ending just before column 0
    // (-5 + 5 = 0), and having no width.
    EXPECT_EQ(f.FillRect(30, 0, 5, 5, 1), 1);
    EXPECT_EQ(f.FillRect(-5, 0, 5, 5, 1), 1);
    EXPECT_EQ(f.FillRect(0, 0, 0, 5, 1), 1);
}

TEST(AlphaPlane, BltPlaneMatchesTheReferenceForEveryClippingCase) {
    // Destination 23 x 9, source 17 x 6; rectangles straddling every edge of both.
    const int32_t starts[] = {-30, -10, -1, 0, 3, 15, 22, 40};
    const int32_t sizes[] = {1, 4, 10, 40};
    for (int32_t mode : {0, 1}) {
        for (int32_t dstX : starts)
            for (int32_t srcX : starts)
                for (int32_t w : sizes) {
                    // The vertical values are derived from the horizontal ones to keep the number
                    // of cases down. srcY takes the opposite sign to srcX, so the two axes are
                    // clipped on different sides: srcX 15 gives -3, and -30 gives 7, below the 6
                    // source rows.
                    const int32_t dstY = dstX / 3, srcY = -srcX / 4, h = w / 2 + 1;
                    CAlphaPlane dst, src;
                    ASSERT_EQ(dst.Create(23, 9), 0);
                    ASSERT_EQ(src.Create(17, 6), 0);
                    FillPattern(dst, 1);
                    FillPattern(src, 2);
                    std::vector<uint8_t> expect = Bytes(dst);
                    bool any = false;
                    for (int32_t Y = 0; Y < 9; ++Y)
                        for (int32_t X = 0; X < 23; ++X) {
                            // Walks the destination and maps each pixel back to the source. With
                            // dstX -10, srcX 3 and w 40, sx is X + 13, so only X 0 to 3 fall
                            // inside the 17 source columns.
                            const int32_t sx = X - dstX + srcX, sy = Y - dstY + srcY;
                            if (X < dstX || X >= dstX + w || Y < dstY || Y >= dstY + h) continue;
                            if (sx < 0 || sx >= 17 || sy < 0 || sy >= 6) continue;
                            any = true;
                            uint8_t& d = expect[Y * 23 + X];
                            const int s = src.Row(sy)[sx];
                            d = static_cast<uint8_t>(mode == 0 ? s : std::min(255, d + s));
                        }
                    const int32_t r = dst.BltPlane(dstX, dstY, w, h, src, srcX, srcY, mode);
                    ASSERT_EQ(r, any ? CAlphaPlane::kBltDone : CAlphaPlane::kBltNothingVisible)
                        << dstX << "," << dstY << " " << w << "x" << h << " from " << srcX << ","
                        << srcY;
                    // The whole plane is compared, so a write outside the clipped rectangle fails
                    // too.
                    ASSERT_EQ(Bytes(dst), expect) << dstX << "," << dstY << " " << w << "x" << h
                                                  << " from " << srcX << "," << srcY;
                }
    }
}

TEST(AlphaPlane, SaturatingAddIsExactInWordsAndInTheTail) {
    // Width 7: four bytes through the word path, three through the byte tail.
    CAlphaPlane dst, src;
    ASSERT_EQ(dst.Create(7, 256), 0);
    ASSERT_EQ(src.Create(7, 256), 0);
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            // With 256 rows, the destination takes every byte value in each column, against source
            // bytes that vary with row and column.
            dst.Row(y)[x] = static_cast<uint8_t>(y);
            src.Row(y)[x] = static_cast<uint8_t>((x * 37 + y * 3) & 0xFF);
        }
    // Sums that overflow are placed in both paths, columns 0 and 1 for words and 5 and 6 for the
    // tail. 200 + 100 must give 255 rather than 44, and 128 + 128 must not wrap to 0.
    dst.Row(0)[0] = 200, src.Row(0)[0] = 100;
    dst.Row(0)[5] = 200, src.Row(0)[5] = 100;
    dst.Row(1)[1] = 128, src.Row(1)[1] = 128;
    dst.Row(1)[6] = 128, src.Row(1)[6] = 128;
    std::vector<uint8_t> expect(7 * 256);
    // Worked out before the call, because the add overwrites the destination it reads from.
    for (int32_t i = 0; i < 7 * 256; ++i) expect[i] = std::min(255, dst.Data()[i] + src.Data()[i]);
    ASSERT_EQ(dst.BltPlane(0, 0, 7, 256, src, 0, 0, CAlphaPlane::kModeAdd), 0);
    EXPECT_EQ(Bytes(dst), expect);
    EXPECT_EQ(dst.Row(0)[0], 255);
    EXPECT_EQ(dst.Row(1)[6], 255);
}

TEST(AlphaPlane, BltPlaneRefusals) {
    CAlphaPlane a, b, empty;
    ASSERT_EQ(a.Create(8, 8), 0);
    ASSERT_EQ(b.Create(8, 8), 0);
    b.FillAll(50);
    EXPECT_EQ(a.BltPlane(0, 0, 8, 8, b, 0, 0, 2), CAlphaPlane::kBltUnknownMode);
    for (uint8_t v : Bytes(a)) ASSERT_EQ(v, 0);
    // Visibility is decided before the mode: the same unknown mode reports nothing visible once
    // the rectangle lies outside the plane.
    EXPECT_EQ(a.BltPlane(20, 0, 8, 8, b, 0, 0, 2), CAlphaPlane::kBltNothingVisible);
    EXPECT_EQ(empty.BltPlane(0, 0, 8, 8, b, 0, 0, 0), CAlphaPlane::kBltDestEmpty);
    EXPECT_EQ(a.BltPlane(0, 0, 8, 8, empty, 0, 0, 0), CAlphaPlane::kBltSourceEmpty);
    // Overlapping copy within one plane.
    for (int32_t i = 0; i < 64; ++i) a.Data()[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(a.BltPlane(1, 0, 7, 8, a, 0, 0, 0), 0);
    // Row 2 held 16 to 23 and moves right by one. A plain forward byte copy would read what it had
    // just written and smear 16 along the row.
    EXPECT_EQ(a.Row(2)[1], 16);
    EXPECT_EQ(a.Row(2)[7], 22);
    for (int32_t i = 0; i < 64; ++i) a.Data()[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(a.BltPlane(0, 1, 8, 7, a, 0, 0, 0), 0);
    // Moving down by one row needs the rows copied from the bottom up. From the top down, row 0
    // would be repeated to the end and this byte would be 3 instead of 51.
    EXPECT_EQ(a.Row(7)[3], 6 * 8 + 3);
    EXPECT_EQ(a.Row(1)[3], 3);
}
