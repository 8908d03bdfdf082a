// Where finished frames go: the window's streaming texture, or the headless runner that keeps
// them for screenshots. The drawing front end hands over its back buffer and dirty rectangle.
#pragma once

#include <cstdint>

#include "platform/pixel_view.h"

namespace tessaroy {

struct FrameRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

class IFrameSink {
public:
    virtual ~IFrameSink() = default;
    // Copies the rectangle of the frame (any of the pixel formats) and shows the frame.
    virtual void Present(const PixelView& frame, const FrameRect& dirty) = 0;
};

// Converts a rectangle of a frame in any pixel format to 0x00RRGGBB pixels at dst (dstPitch in
// pixels), with the rectangle's top-left corner at dst. The 16-bit formats expand each channel
// by replicating its high bits, so white stays white. The top byte is always 0.
void ConvertToXrgb8888(const PixelView& frame, const FrameRect& rect, uint32_t* dst,
                       int32_t dstPitch);

// Writes the frame as an 8-bit RGB PNG. Returns false on failure.
bool WriteFramePng(const PixelView& frame, const char* nativePath);

}  // namespace tessaroy
