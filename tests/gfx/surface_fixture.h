// Shared set-up of the surface and front-end tests: a fresh drawing device in a given pixel
// format, and the colour a 24-bit pixel must show on the screen after a surface of that format
// has held it.
#pragma once

#include <gtest/gtest.h>

#include "gfx/direct_draw_manager.h"
#include "gfx/direct_draw_surface.h"
#include "platform/frame_sink.h"

using namespace tessaroy;

constexpr int32_t kAllFormats[] = {kPixelFormat555, kPixelFormat565, kPixelFormat888,
                                   kPixelFormat8888, kPixelFormatDib};

// 0x00RRGGBB as the screen shows a 24-bit colour held in the given format: 16-bit formats keep
// the high bits of each channel, and the screen repeats them in the low bits.
inline uint32_t ShownColour(int32_t format, uint8_t r, uint8_t g, uint8_t b) {
    auto e5 = [](uint32_t v) { return ((v >> 3) << 3) | (v >> 5); };
    auto e6 = [](uint32_t v) { return ((v >> 2) << 2) | (v >> 6); };
    if (format == kPixelFormat555) return (e5(r) << 16) | (e5(g) << 8) | e5(b);
    if (format == kPixelFormat565) return (e5(r) << 16) | (e6(g) << 8) | e5(b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

inline uint32_t PixelAt(const PixelView& view, int32_t x, int32_t y) {
    uint32_t out = 0;
    ConvertToXrgb8888(view, FrameRect{x, y, x + 1, y + 1}, &out, 1);
    return out;
}

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override { DirectDrawManager().Reset(); }
    void TearDown() override { DirectDrawManager().Reset(); }

    // The device in a format; format 0 is GDI mode. The primary is created outside GDI mode.
    void StartDevice(int32_t format) {
        CDirectDrawManager& dd = DirectDrawManager();
        m_primary.Release();
        dd.Reset();
        if (format == kPixelFormatDib) {
            ASSERT_EQ(dd.Init(nullptr, 1), 1);
            return;
        }
        dd.SetScreenFormat(format);
        ASSERT_EQ(dd.Init(nullptr, 0), 0);
        ASSERT_EQ(dd.CreatePrimary(m_primary), 0);
        ASSERT_EQ(dd.GetPixelFormat(), format);
    }

    CDirectDrawSurface m_primary;
};
