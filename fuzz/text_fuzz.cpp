// Arbitrary text (scripts and names are outside data) drawn with arbitrary renderer state onto a
// small picture in each pixel format and into a device context. The first six bytes are the
// state: style, pitch, height, x, y (signed, in units of 4 pixels) and the format; the rest is
// the text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text_draw.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CTextDraw text;
    static const bool ready = text.Init();
    if (!ready || size < 6) return 0;
    static constexpr int32_t kFormats[] = {0, 555, 565, 888, 8888};
    const int32_t format = kFormats[data[5] % 5];
    const int32_t w = 48, h = 32;
    std::vector<uint8_t> pixels(size_t(w) * h * 4), alpha(size_t(w) * h);
    const PixelView view{pixels.data(), w, h, w * BytesPerPixel(format), format};
    const PlaneView plane{alpha.data(), w, h, w};
    text.SetStyle(data[0] % 8);
    // Sizes now and then far beyond the scratch bitmaps.
    text.SetSize(data[1] & 0x80 ? (data[1] << 12) : data[1] % 40,
                 data[2] & 0x80 ? (data[2] << 12) : data[2] % 40);
    text.SetPos(static_cast<int8_t>(data[3]) * 4, static_cast<int8_t>(data[4]) * 4);
    const std::string_view body(reinterpret_cast<const char*>(data + 6), size - 6);
    text.DrawString(view, plane, body);
    CDeviceContext dc(view);
    text.DrawStringDC(dc, body);
    return 0;
}
