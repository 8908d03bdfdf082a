// Copies between device contexts of different pixel formats.
#include "gfx/device_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tessaroy;

namespace {
// Checks BitBlt and StretchBlt by reading the destination bytes back after a copy. The tests fill
// plain memory buffers, wrap their views in device contexts, copy between them, and compare with
// the source or with values worked out independently. A buffer's view points into its own byte
// vector, so a copied buffer would still view the first one's memory. Rows carry four bytes beyond
// their pixels, so code that mistakes width for pitch goes wrong from the second row on. The row
// copy level is shared by the whole process, so the test that changes it must restore it.
struct Buffer {
    std::vector<uint8_t> bytes;
    PixelView view;
    Buffer(int32_t w, int32_t h, int32_t format) {
        const int32_t pitch = w * BytesPerPixel(format) + 4;
        bytes.assign(static_cast<size_t>(pitch) * h, 0);
        view = PixelView{bytes.data(), w, h, pitch, format};
    }
};
}  // namespace

TEST(DeviceContext, SixteenBitColoursSurviveARoundTripThroughTwentyFourBits) {
    for (int32_t format : {kPixelFormat555, kPixelFormat565}) {
        Buffer wide(256, 256, format), bitmap(256, 256, kPixelFormatDib), back(256, 256, format);
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                // Row and column together count through all 65536 values once, from 0 at the first
                // pixel to 255 * 256 + 255 = 65535 at the last.
                uint16_t v = static_cast<uint16_t>(y * 256 + x);
                // Bit 15 carries no colour in 555 and cannot come back from 24 bits, so it is
                // cleared before the copy; rows 128 to 255 then repeat rows 0 to 127.
                if (format == kPixelFormat555) v &= 0x7FFF;
                std::memcpy(wide.view.Row(y) + 2 * x, &v, 2);
            }
        CDeviceContext a(wide.view), b(bitmap.view), c(back.view);
        ASSERT_EQ(BitBlt(b, 0, 0, 256, 256, a, 0, 0), 1);
        ASSERT_EQ(BitBlt(c, 0, 0, 256, 256, b, 0, 0), 1);
        // 512 bytes are the 256 two-byte pixels; the four spare bytes at the end of the row are
        // left out.
        for (int32_t y = 0; y < 256; ++y)
            ASSERT_EQ(std::memcmp(wide.view.Row(y), back.view.Row(y), 512), 0)
                << format << " row " << y;
    }
}

TEST(DeviceContext, TwentyFourBitsToOtherFormats) {
    Buffer src(2, 1, kPixelFormatDib);
    // Bytes lie blue, green, red, so the first pixel has blue 0x0F, green 0xF3 and red 0x87; the
    // second is white.
    const uint8_t bgr[] = {0x0F, 0xF3, 0x87, 0xFF, 0xFF, 0xFF};
    std::memcpy(src.view.Row(0), bgr, 6);
    CDeviceContext s(src.view);
    Buffer d565(2, 1, kPixelFormat565), d555(2, 1, kPixelFormat555), d8888(2, 1, kPixelFormat8888);
    // The nonzero fill shows whether the copy writes the unused top byte of a 32-bit pixel or
    // leaves it as it was.
    std::memset(d8888.bytes.data(), 0xEE, d8888.bytes.size());
    for (Buffer* d : {&d565, &d555, &d8888}) {
        CDeviceContext dc(d->view);
        ASSERT_EQ(BitBlt(dc, 0, 0, 2, 1, s, 0, 0), 1);
    }
    uint16_t v;
    std::memcpy(&v, d565.view.Row(0), 2);
    // 16, 60 and 1 packed as 5, 6 and 5 bits give 0x8781.
    EXPECT_EQ(v, ((0x87 >> 3) << 11) | ((0xF3 >> 2) << 5) | (0x0F >> 3));
    std::memcpy(&v, d555.view.Row(0), 2);
    // Green keeps only five bits here, 0xF3 >> 3 = 30, so the result is 0x43C1.
    EXPECT_EQ(v, ((0x87 >> 3) << 10) | ((0xF3 >> 3) << 5) | (0x0F >> 3));
    uint32_t w;
    std::memcpy(&w, d8888.view.Row(0) + 4, 4);
    EXPECT_EQ(w, 0x00FFFFFFu);
}

// The bit rules of each format, from the formulas.
uint32_t Expected(int32_t format, uint8_t b, uint8_t g, uint8_t r) {
    switch (format) {
        case kPixelFormat555:
            return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        case kPixelFormat565:
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        default:
            return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
    }
}

// Every width (the four-, eight- and sixteen-pixel steps of each processor level and their
// remainders), from any column, at every level the processor has: each pixel as the formula
// says, nothing written past the copied span.
TEST(DeviceContext, TwentyFourBitRowsConvertExactlyAtEveryWidth) {
    const int32_t kMax = 70;
    Buffer src(kMax + 3, 2, kPixelFormatDib);
    // The multiplication scatters the byte values, so swapped channels or a shift by a pixel show
    // up as a mismatch.
    for (size_t i = 0; i < src.bytes.size(); ++i)
        src.bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    CDeviceContext s(src.view);
    // The level in force before is put back however the test ends.
    struct Restore {
        RowCopyLevel level = ActiveRowCopyLevel();
        ~Restore() { SetRowCopyLevel(level); }
    } restore;
    for (RowCopyLevel level : {RowCopyLevel::kPlain, RowCopyLevel::kSsse3, RowCopyLevel::kAvx2})
        for (int32_t format : {kPixelFormat555, kPixelFormat565, kPixelFormat8888}) {
            // The setter returns the level now in force, which differs from the request when the
            // processor lacks it.
            if (SetRowCopyLevel(level) != level) continue;  // not on this processor
            const int bpp = BytesPerPixel(format);
            for (int32_t w = 1; w <= kMax; ++w) {
                for (int32_t srcX : {0, 3}) {
                    // Two columns more than the widest copy leave a guard pixel on both sides even
                    // at width 70: columns 0 and 71.
                    Buffer d(kMax + 2, 2, format);
                    std::memset(d.bytes.data(), 0xA5, d.bytes.size());
                    CDeviceContext dc(d.view);
                    ASSERT_EQ(BitBlt(dc, 1, 0, w, 2, s, srcX, 0), 1);
                    for (int32_t y = 0; y < 2; ++y) {
                        const uint8_t* row = d.view.Row(y);
                        for (int32_t x = 0; x < kMax + 2; ++x) {
                            // Two-byte formats fill only the low half, so the rest must start at
                            // zero.
                            uint32_t got = 0;
                            std::memcpy(&got, row + x * bpp, bpp);
                            uint32_t want = bpp == 2 ? 0xA5A5u : 0xA5A5A5A5u;
                            if (x >= 1 && x <= w) {
                                // Destination column 1 takes source column srcX; with srcX = 3
                                // that is byte 9 of the row.
                                const uint8_t* p = src.view.Row(y) + (srcX + x - 1) * 3;
                                want = Expected(format, p[0], p[1], p[2]);
                            }
                            ASSERT_EQ(got, want)
                                << "level " << static_cast<int>(level) << " format " << format
                                << " width " << w << " from " << srcX << " at " << x << "," << y;
                        }
                    }
                }
            }
        }
}

TEST(DeviceContext, CopiesAreClippedToBothContexts) {
    Buffer src(4, 4, kPixelFormat8888), dst(4, 4, kPixelFormat8888);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // Adding 1 keeps the values above zero, so a zero in the destination means nothing was
            // copied there.
            const uint32_t v = 0x100u * y + x + 1;
            std::memcpy(src.view.Row(y) + 4 * x, &v, 4);
        }
    CDeviceContext s(src.view), d(dst.view);
    ASSERT_EQ(BitBlt(d, 2, -1, 10, 10, s, -1, 0), 1);
    auto at = [&](int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, dst.view.Row(y) + 4 * x, 4);
        return v;
    };
    // Destination (X, Y) takes source (X - 3, Y + 1) where both exist.
    EXPECT_EQ(at(2, 0), 0u);
    EXPECT_EQ(at(3, 0), 0x100u * 1 + 0 + 1);
    EXPECT_EQ(at(3, 2), 0x100u * 3 + 0 + 1);
    // Row 3 would need source row 4, one past the last.
    EXPECT_EQ(at(3, 3), 0u);
    EXPECT_EQ(BitBlt(d, 0, 0, 0, 4, s, 0, 0), 0);
    CDeviceContext none;
    EXPECT_EQ(BitBlt(d, 0, 0, 4, 4, none, 0, 0), 0);

    // Doubling by nearest pixel.
    Buffer big(8, 8, kPixelFormat8888);
    CDeviceContext b(big.view);
    ASSERT_EQ(StretchBlt(b, 0, 0, 8, 8, s, 0, 0, 4, 4), 1);
    uint32_t v;
    // Destination (7, 5) halves to source (3, 2), whose value is 0x204.
    std::memcpy(&v, big.view.Row(5) + 4 * 7, 4);
    EXPECT_EQ(v, 0x100u * 2 + 3 + 1);
}
