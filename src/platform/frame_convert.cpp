// Frame conversion to the window's texture format, and PNG frame dumps.
#include <emmintrin.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/frame_sink.h"

namespace tessaroy {

namespace {

// Converts pixel rows to 0x00RRGGBB and writes whole frames as PNG through the same conversion.
// ConvertToXrgb8888 clips the rectangle to the frame and passes each remaining row to ConvertRow,
// which picks the loop for the pixel format. WriteFramePng owns the file, the libpng structures
// and two one-row buffers, while WriteRows drives libpng and fills those buffers row by row.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
// Six bits become eight by repeating the top two at the bottom: 63 gives 252 | 3 = 255, and 32
// gives 128 | 2 = 130.
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// One row of any format to 0x00RRGGBB.
void ConvertRow(const uint8_t* src, int32_t format, int32_t count, uint32_t* dst) {
    switch (format) {
        case kPixelFormat8888: {
            // Four pixels at a time: the plain loop is not vectorised at -O2.
            const __m128i mask = _mm_set1_epi32(0x00FFFFFF);
            // i carries over from the vector loop to the plain one: a count of 10 takes two steps
            // of four, then two single pixels.
            int32_t i = 0;
            for (; i + 4 <= count; i += 4) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(v, mask));
            }
            const uint32_t* s = reinterpret_cast<const uint32_t*>(src);
            for (; i < count; ++i) dst[i] = s[i] & 0x00FFFFFFu;
            break;
        }
        case kPixelFormat565: {
            const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
            for (int32_t i = 0; i < count; ++i) {
                uint32_t p = s[i];
                // Red is the top five bits, green the middle six, blue the low five: 0xF800 gives
                // 0x00FF0000.
                dst[i] = (Expand5(p >> 11) << 16) | (Expand6((p >> 5) & 0x3F) << 8) | Expand5(p & 0x1F);
            }
            break;
        }
        case kPixelFormat555: {
            const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
            for (int32_t i = 0; i < count; ++i) {
                // Bit 15 carries no colour here; the masks below drop it.
                uint32_t p = s[i];
                dst[i] = (Expand5((p >> 10) & 0x1F) << 16) | (Expand5((p >> 5) & 0x1F) << 8) |
                         Expand5(p & 0x1F);
            }
            break;
        }
        default:  // 888 and the 24-bit bitmap: bytes blue, green, red
            for (int32_t i = 0; i < count; ++i)
                dst[i] = (uint32_t(src[3 * i + 2]) << 16) | (uint32_t(src[3 * i + 1]) << 8) | src[3 * i];
            break;
    }
}

}  // namespace

void ConvertToXrgb8888(const PixelView& frame, const FrameRect& rect, uint32_t* dst,
                       int32_t dstPitch) {
    FrameRect r = rect;
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > frame.width) r.right = frame.width;
    if (r.bottom > frame.height) r.bottom = frame.height;
    if (r.Empty() || frame.Empty()) return;
    const int bpp = BytesPerPixel(frame.format);
    // The source starts at the clipped corner, but dst still stands for the corner of the
    // unclipped rect. With rect.left = -2 the first pixel goes to dst + 2, and the pixels outside
    // the frame are left unwritten.
    for (int32_t y = r.top; y < r.bottom; ++y)
        ConvertRow(frame.Row(y) + r.left * bpp, frame.format, r.right - r.left,
                   dst + static_cast<intptr_t>(y - rect.top) * dstPitch + (r.left - rect.left));
}

namespace {
// libpng reports errors by longjmp, so the rows are written in a frame that owns nothing.
bool WriteRows(png_structp png, png_infop info, FILE* f, const PixelView& frame, uint32_t* xrgb,
               uint8_t* rgb) {
    // setjmp returns 0 at first; an error in a later libpng call jumps back here with a non-zero
    // value. The jump skips destructors, which is why the buffers come from the caller.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < frame.height; ++y) {
        // A rectangle one row high puts row y at the start of xrgb, so one buffer serves the whole
        // frame.
        ConvertToXrgb8888(frame, FrameRect{0, y, frame.width, y + 1}, xrgb, frame.width);
        for (int32_t x = 0; x < frame.width; ++x) {
            rgb[3 * x] = static_cast<uint8_t>(xrgb[x] >> 16);
            rgb[3 * x + 1] = static_cast<uint8_t>(xrgb[x] >> 8);
            rgb[3 * x + 2] = static_cast<uint8_t>(xrgb[x]);
        }
        png_write_row(png, rgb);
    }
    png_write_end(png, nullptr);
    return true;
}
}  // namespace

bool WriteFramePng(const PixelView& frame, const char* nativePath) {
    if (frame.Empty()) return false;
    FILE* f = std::fopen(nativePath, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint32_t> xrgb(static_cast<size_t>(frame.width));
    std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * 3);
    bool ok = png && info && WriteRows(png, info, f, frame, xrgb.data(), rgb.data());
    // Runs on success and failure alike, before the file libpng writes to is closed. It accepts
    // the null pointers left by a failed creation.
    png_destroy_write_struct(&png, &info);
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace tessaroy
