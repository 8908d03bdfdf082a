// Feeds arbitrary bytes to the picture reader, so that a damaged picture file can only ever be
// refused; an accepted one is read to its last byte and converted to a 16-bit format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/alpha_plane.h"
#include "gfx/device_context.h"
#include "gfx/dib.h"

using namespace tessaroy;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDIB dib;
    if (dib.CreateFromMemory(data, size) != CDIB::kOk) return 0;
    // A picture that was accepted must be readable to its last byte, alpha included.
    const PixelView view = dib.GetPixelView();
    uint32_t sum = 0;
    for (int32_t y = 0; y < view.height; ++y)
        for (int32_t i = 0; i < view.width * 3; ++i) sum += view.Row(y)[i];
    const CAlphaPlane& alpha = dib.AlphaPlane();
    for (int32_t y = 0; y < alpha.Height(); ++y)
        for (int32_t x = 0; x < alpha.Width(); ++x) sum += alpha.Row(y)[x];
    // And convertible into a 16-bit surface's memory.
    if (int64_t{view.width} * view.height <= 1 << 20) {
        std::vector<uint8_t> wide(static_cast<size_t>(view.width) * 2 * view.height);
        CDeviceContext dst(
            PixelView{wide.data(), view.width, view.height, view.width * 2, kPixelFormat565});
        BitBlt(dst, 0, 0, view.width, view.height, dib.MemoryDC(), 0, 0);
    }
    return static_cast<int>(sum & 0);
}
